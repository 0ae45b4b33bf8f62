/*
 * Checks how style and script blocks are found in page text and put back. FindTextBlocks returns
 * each block's content span and Padding, the indentation before its opening tag as BlockPadding
 * computes it, and IsJavaScriptScriptTag decides which script elements count. After
 * ReplacementText is set, MergeTextBlocks writes the results back, FirstBlockError reports the
 * first block with an Error, and FindTextBlockAt picks the block for a caret position.
 */
#include <gtest/gtest.h>

#include "codeblocks.h"

// Padding covers the text after the last \n or \r up to TagStart: in "a\n\t <p><style>" with
// TagStart 7 that is tab, blank and "<p>", giving a tab and four blanks.
TEST(CodeBlocks, PaddingKeepsTabsAndTurnsOtherCharactersToBlanks)
{
    const struct
    {
        const char *Text;
        int TagStart;
        const char *Padding;
    } cases[] = {
        {"<style>", 0, ""},
        {"    <style>", 4, "    "},
        {"a\r\n\t<style>", 4, "\t"},
        {"a\n\t <p><style>", 7, "\t    "},
        {"x\r<b><style>", 5, "   "},
    };
    for (const auto &c : cases)
        EXPECT_EQ(BlockPadding(QString::fromLatin1(c.Text), c.TagStart), QString::fromLatin1(c.Padding)) << c.Text;
}

// A missing or empty type, or any JavaScript type, is accepted regardless of case, but template
// and JSON types are not. In the page only the uppercase element holding code gives a block,
// spanning from after its > to before </SCRIPT>.
TEST(CodeBlocks, OnlyScriptElementsHoldingJavaScriptAreSent)
{
    const struct
    {
        const char *Tag;
        bool Sent;
    } cases[] = {
        {"<script>", true},
        {"<script type=\"\">", true},
        {"<script type='text/javascript'>", true},
        {"<script TYPE=Module>", true},
        {"<script type=\"application/javascript\" defer>", true},
        {"<script data-type=\"x\">", true},
        {"<script type=\"text/template\">", false},
        {"<script type=\"application/json\">", false},
        {"<script type=\"application/ld+json\">", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(IsJavaScriptScriptTag(QString::fromLatin1(c.Tag)), c.Sent) << c.Tag;
    const QString page = QStringLiteral("<script src=\"a.js\"></script>\r\n<script type=\"text/x-tmpl\">\r\n<b>{{x}}</b>\r\n"
                                        "</script>\r\n<script>\r\n<?php echo 1 ?>\r\n</script>\r\n<script>\r\n  \r\n</script>\r\n"
                                        "  <SCRIPT>\r\nvar a;\r\n</SCRIPT>");
    const QVector<TTextBlock> blocks = FindTextBlocks(page, QStringLiteral("script"));
    ASSERT_EQ(blocks.size(), 1);
    EXPECT_EQ(page.mid(blocks[0].Start, blocks[0].Length), QStringLiteral("\r\nvar a;\r\n"));
    EXPECT_EQ(blocks[0].Padding, QStringLiteral("  "));
}

// Newlines in the replacement become CRLF and every line, the closing tag's too, takes the block's
// padding, so the one-line second block is spread over lines. FirstBlockError gives -1 with no
// error, else the index.
TEST(CodeBlocks, ResultsArePutBackFromTheLastBlockIndentedLikeTheirTags)
{
    const QString page = QStringLiteral("<p>x</p>\r\n    <style>\r\na{color:red}\r\n    </style>\r\n\t<style>b{}</style>\r\n");
    QVector<TTextBlock> blocks = FindTextBlocks(page, QStringLiteral("style"));
    ASSERT_EQ(blocks.size(), 2);
    EXPECT_EQ(blocks[0].Padding, QStringLiteral("    "));
    EXPECT_EQ(blocks[1].Padding, QStringLiteral("\t"));
    blocks[0].ReplacementText = QStringLiteral("a {\n  color: red;\n}\n");
    blocks[1].ReplacementText = QStringLiteral("b {\r\n}\r\n");
    EXPECT_EQ(MergeTextBlocks(page, blocks),
              QStringLiteral("<p>x</p>\r\n    <style>\r\n    a {\r\n      color: red;\r\n    }\r\n    </style>\r\n"
                             "\t<style>\r\n\tb {\r\n\t}\r\n\t</style>\r\n"));
    EXPECT_EQ(FirstBlockError(blocks), -1);
    blocks[1].Error = QStringLiteral("[1] x");
    EXPECT_EQ(FirstBlockError(blocks), 1);
}

// A position in a block or its tags returns that block, a position before it the next one, and a
// position after the last block none.
TEST(CodeBlocks, TheBlockAroundThePositionElseTheNextOne)
{
    const QString page = QStringLiteral("<p>a</p><script>var a;</script><p>b</p><script>var b;</script><p>c</p>");
    TTextBlock block;
    const struct
    {
        int Position;
        const char *Contents; // nullptr: none
    } cases[] = {
        {2, "var a;"}, {int(page.indexOf("a;")), "var a;"}, {int(page.indexOf("<p>b")), "var b;"},
        {int(page.indexOf("b;")), "var b;"}, {int(page.indexOf("<p>c")), nullptr},
    };
    for (const auto &c : cases) {
        const bool found = FindTextBlockAt(page, QStringLiteral("script"), c.Position, c.Position, block);
        EXPECT_EQ(found, c.Contents != nullptr) << c.Position;
        if (found && c.Contents)
            EXPECT_EQ(page.mid(block.Start, block.Length), QString::fromLatin1(c.Contents)) << c.Position;
    }
}
