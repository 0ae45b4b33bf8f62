// Caret synchronisation: the scripts sent to the page and the page's
// commands read back.
#include "caretsync.h"

#include <gtest/gtest.h>

TEST(CaretSync, ActiveOnlyInSplitTabsForHtmlSvgMarkdown)
{
    struct TCase { bool On; int Tab; int Type; bool Active; };
    // Only HTML-like types 1, 22 and 23 in tabs 2 and 3 with sync on are active. Tabs 0 and 1,
    // types 3 and 9, or sync off are not.
    const TCase Cases[] = {
        {true, 2, 1, true}, {true, 3, 22, true}, {true, 3, 23, true},
        {false, 3, 1, false}, {true, 1, 1, false}, {true, 0, 1, false}, {true, 3, 3, false}, {true, 3, 9, false},
    };
    for (const TCase &C : Cases)
        EXPECT_EQ(IsPreviewSyncActive(C.On, C.Tab, C.Type), C.Active) << C.On << C.Tab << C.Type;
}

TEST(CaretSync, TagAtCaretAndItsOccurrence)
{
    const QString Text = QStringLiteral("<ul>\n<li>one</li>\n<li>two</li>\n<LI>three</LI>\n</ul><!-- <li> -->");
    struct TCase { int Pos; const char *Tag; int Occurrence; };
    // Positions are 0-based: 1 is the "u" of "<ul>", 24 the last "o" of "two", 35 the first letter
    // of "three" and 60 the space after "<li>" in the comment.
    const TCase Cases[] = {
        {1, "ul", 1},
        {6, "li", 1},
        {8, "li", 1},
        {24, "li", 2},   // inside "two"
        {35, "LI", 1},   // names compare with their case
        {60, "LI", 1},   // a tag inside a comment is not one
    };
    for (const TCase &C : Cases) {
        QString Tag;
        int N = 0;
        ASSERT_TRUE(TagAtCaret(Text, C.Pos, Tag, N)) << C.Pos;
        EXPECT_EQ(Tag.toStdString(), C.Tag) << C.Pos;
        EXPECT_EQ(N, C.Occurrence) << C.Pos;
    }
    QString Tag;
    int N = 0;
    EXPECT_FALSE(TagAtCaret(QStringLiteral("plain <"), 3, Tag, N));
    // The caret in "two" names the second li element, so the script addresses "(//li)[2]".
    EXPECT_EQ(XRaySyncScript(Text, 24, false, QStringLiteral("/*xray*/")),
              QStringLiteral("if (window.hideAll2) {hideAll2();}\r\n/*xray*/\r\nxRayElementByXPath(\"(//li)[2]\", 2);"));
    // With no tag at the caret the script depends on the flag. Set, it is the script followed by
    // xRayInit. Clear, it is empty.
    EXPECT_EQ(XRaySyncScript(QStringLiteral("text"), 2, true, QStringLiteral("/*xray*/")),
              QStringLiteral("/*xray*/\r\nxRayInit(2);"));
    EXPECT_TRUE(XRaySyncScript(QStringLiteral("text"), 2, false, QStringLiteral("/*xray*/")).isEmpty());
}

TEST(CaretSync, MarkdownLines)
{
    EXPECT_EQ(MarkdownPageLine(5, 5), 1);
    EXPECT_EQ(MarkdownPageLine(0, 5), 1); // in the front matter
    EXPECT_EQ(MarkdownPageLine(9, 0), 10);
    EXPECT_EQ(SyncMarkdownScript(7, 5, true), QStringLiteral("syncMarkdownToElement(3, true);"));
    EXPECT_EQ(SyncMarkdownScript(7, 5, false), QStringLiteral("syncMarkdownToElement(3, false);"));
    EXPECT_TRUE(ScrollMarkdownScript(7, 5).endsWith(QStringLiteral("})(3);}catch(x){}")));
}

TEST(CaretSync, PageCommands)
{
    struct TCase { const char *Message; TPageCommand::TKind Kind; int Number; const char *Rest; };
    // Prefixes compare with their case, and the second colon is required. A number that does not
    // parse gives 1 for MD Sync and 0 for QF Sync.
    const TCase Cases[] = {
        {"MD Sync:12:", TPageCommand::MdSync, 12, ""},
        {"MD Sync:x:", TPageCommand::MdSync, 1, ""},  // not a number: 1
        {"MD Sync:12", TPageCommand::None, 0, ""},     // no second colon
        {"QF Sync:3:P", TPageCommand::QfSync, 3, "P"},
        {"QF Sync:x:p", TPageCommand::QfSync, 0, "p"},
        {"qf sync:3:p", TPageCommand::None, 0, ""},
        {"hello", TPageCommand::None, 0, ""},
    };
    for (const TCase &C : Cases) {
        const TPageCommand Cmd = ParsePageCommand(QString::fromUtf8(C.Message));
        EXPECT_EQ(Cmd.Kind, C.Kind) << C.Message;
        if (Cmd.Kind != TPageCommand::None) {
            EXPECT_EQ(Cmd.Number, C.Number) << C.Message;
            EXPECT_EQ(Cmd.Rest.toStdString(), C.Rest) << C.Message;
        }
    }
    EXPECT_EQ(MarkdownCommandLine(1, 5, 20), 5); // paragraph 1 after five lines of front matter
    EXPECT_EQ(MarkdownCommandLine(0, 5, 20), -1);
    EXPECT_EQ(MarkdownCommandLine(16, 5, 20), -1); // beyond the text
}

TEST(CaretSync, ElementCommandsFindTheStartTag)
{
    const QString Text = QStringLiteral("<p>a</p>\r\n<P class=\"x\">b</P>\r\n<p>c</p>");
    // The end of the start tag ("\">" of the third: position of its ">").
    EXPECT_EQ(ElementCommandPosition(Text, 3, QStringLiteral("P")), 33);
    // "p" finds the second start tag, the upper-case P, so start tags are counted without their
    // case, unlike TagAtCaret.
    EXPECT_EQ(ElementCommandPosition(Text, 2, QStringLiteral("p")), 23);
    EXPECT_EQ(ElementCommandPosition(Text, 9, QStringLiteral("p")), 33); // fewer: the last
    EXPECT_EQ(ElementCommandPosition(Text, 0, QStringLiteral("p")), 0);
    EXPECT_EQ(ElementCommandPosition(Text, 1, QStringLiteral("div")), 0);
    int Line = -1, Column = -1;
    LineColumnOfCaretOffset(Text, 33, Line, Column);
    EXPECT_EQ(Line, 2);
    EXPECT_EQ(Column, 3); // after "<p>"
    EXPECT_EQ(TextPosOfLineColumn(Text, 1, 2), 13);
    EXPECT_EQ(TextPosOfLineColumn(Text, 1, 99), 11 + 18); // limited to the line
}
