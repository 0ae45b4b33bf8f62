// Decisions of the code-editing and printing commands without an editor:
// comments by code context, the PHP insertions, the include name at the
// caret, where Open Linked File sends a target, and the arithmetic of
// printing and of the preview's zoom.
#include "cmd_editing.h"
#include "printlayout.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Turns a QString into std::string, so EXPECT_EQ can compare it with C strings and print a failure
// readably.
std::string S(const QString &T) { return T.toStdString(); }

TEST(EditingCommands, CommentsFollowTheCodeContext)
{
    struct Case
    {
        int Kind;
        const char *Line;
        TBlockCommentStyle Block;
    };
    // Rows give the code-context kind, its line-comment prefix and its block-comment style. Kinds
    // 0, 7 and 9 have neither a prefix nor a block style.
    const Case cases[] = {
        {0, "", TBlockCommentStyle::None},         {1, "", TBlockCommentStyle::Markup},
        {2, "", TBlockCommentStyle::Markup},       {3, "", TBlockCommentStyle::Block},
        {4, "//", TBlockCommentStyle::Block},      {5, "", TBlockCommentStyle::Markup},
        {6, "//", TBlockCommentStyle::Block},      {7, "", TBlockCommentStyle::None},
        {8, "#", TBlockCommentStyle::HashLine},    {9, "", TBlockCommentStyle::None},
        {10, "//", TBlockCommentStyle::Block},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(S(LineCommentPrefix(c.Kind)), c.Line) << c.Kind;
        EXPECT_EQ(BlockCommentStyle(c.Kind), c.Block) << c.Kind;
    }
    // The toggle removes a comment around the caret only for its own style.
    EXPECT_TRUE(CaretInComment(TBlockCommentStyle::Markup, QStringLiteral("tcomment")));
    EXPECT_TRUE(CaretInComment(TBlockCommentStyle::Markup, QStringLiteral("sxmlcomment")));
    EXPECT_FALSE(CaretInComment(TBlockCommentStyle::Markup, QStringLiteral("tcsscomment")));
    for (const char *t : {"tcsscomment", "tjscomment", "tphpcomment", "tcshcomment"})
        EXPECT_TRUE(CaretInComment(TBlockCommentStyle::Block, QString::fromLatin1(t))) << t;
    // Block rejects the markup token tcomment and the non-comment token tjsstring.
    EXPECT_FALSE(CaretInComment(TBlockCommentStyle::Block, QStringLiteral("tcomment")));
    EXPECT_FALSE(CaretInComment(TBlockCommentStyle::Block, QStringLiteral("tjsstring")));
}

TEST(EditingCommands, PhpInsertionsFollowThePhpTagSetting)
{
    struct Case
    {
        const char *Action;
        bool PhpTag, InHtml;
        const char *Before, *After;
    };
    // Rows give action, PHP tag setting, inside HTML, and the text before and after. The setting
    // picks "<?php" or "<?". Outside HTML, include and require drop the tags, while ActPHPTag and
    // ActPHPBlock keep them. Blocks break lines with CRLF, and ActPHPVar inserts nothing.
    const Case cases[] = {
        {"ActPHPTag", true, false, "<?php ", " ?>"},
        {"ActPHPTag", false, false, "<? ", " ?>"},
        {"ActPHPOutput", false, true, "<?= ", " ?>"},
        {"ActPHPBlock", true, false, "<?php\r\n", "\r\n?>"},
        {"ActPHPBlock", false, false, "<?\r\n", "\r\n?>"},
        {"ActPHPInclude", true, true, "<?php include(\"", "\"); ?>"},
        {"ActPHPInclude", false, true, "<? include(\"", "\"); ?>"},
        {"ActPHPInclude", true, false, "include(\"", "\");"},
        {"ActPHPRequire", true, true, "<?php require(\"", "\"); ?>"},
        {"ActPHPRequire", false, false, "require(\"", "\");"},
        {"ActPHPVar", true, true, "", ""},
    };
    for (const Case &c : cases) {
        const TWrapPair p = PhpInsertion(QString::fromLatin1(c.Action), c.PhpTag, c.InHtml);
        EXPECT_EQ(S(p.Before), c.Before) << c.Action << c.PhpTag << c.InHtml;
        EXPECT_EQ(S(p.After), c.After) << c.Action << c.PhpTag << c.InHtml;
    }
}

TEST(EditingCommands, IncludeNameAroundTheCaret)
{
    struct Case
    {
        const char *Line;
        int Caret;
        const char *Name;
    };
    // The caret counts from 0. In the third row, caret 18 is the closing quote, so the character
    // to its left places the caret and the name is still found. In "a::b" at caret 2, both that
    // character and its left neighbour are ":", so the result is empty.
    const Case cases[] = {
        {"include('lib/a.php');", 12, "lib/a.php"},   // inside the name
        {"include('lib/a.php');", 9, "lib/a.php"},    // at its first character
        {"include('lib/a.php');", 18, "lib/a.php"},   // on the closing quote: one to the left
        {"require \"my%20b.php\";", 12, "my%20b.php"},
        {"x.php", 5, "x.php"},                        // at the end of the line
        {"include( );", 8, ""},                       // a blank between delimiters
        {"", 0, ""},
        {"a:b", 1, "a"},                              // ":" delimits: one to the left
        {"a::b", 2, ""},                              // ...which is a delimiter too
    };
    for (const Case &c : cases)
        EXPECT_EQ(S(PhpPathAtCaret(QString::fromLatin1(c.Line), c.Caret)), c.Name) << c.Line << " @" << c.Caret;
}

class LinkedFiles : public ::testing::Test
{
protected:
    // Builds a temporary folder holding page.html, other.html, inc.php, run.sh and img/a b.png.
    // Every test resolves its targets against Doc.
    void SetUp() override
    {
        ASSERT_TRUE(Dir.isValid());
        ASSERT_TRUE(QDir(Dir.path()).mkpath(QStringLiteral("img")));
        for (const char *f : {"page.html", "img/a b.png", "other.html", "inc.php", "run.sh"})
            Touch(QString::fromLatin1(f));
        Doc = Path(QStringLiteral("page.html"));
    }
    void Touch(const QString &Name)
    {
        QFile f(Path(Name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // One byte, so each file exists and is not empty.
        f.write("x");
    }
    QString Path(const QString &Name) const { return QDir(Dir.path()).filePath(Name); }
    QTemporaryDir Dir;
    QString Doc;
};

TEST_F(LinkedFiles, TargetsGoWhereTheirKindSays)
{
    struct Case
    {
        const char *Tag, *Value;
        TLinkedFileStep::TKind Kind;
        const char *Target; // relative to the folder unless it holds "://"
    };
    // Rows give tag, attribute value, expected step and target. Percent escapes are decoded before
    // the file is looked up, so "a%20b" finds "a b.png". An img opens the file, while a and script
    // open a document. http and https open a URL and other schemes are refused. A missing file is
    // NotFound and an empty value is Nothing.
    const Case cases[] = {
        {"img", "img/a%20b.png", TLinkedFileStep::OpenFile, "img/a b.png"},
        {"img", "img/missing.png", TLinkedFileStep::NotFound, "img/missing.png"},
        {"a", "other.html", TLinkedFileStep::OpenDocument, "other.html"},
        {"link", "none.css", TLinkedFileStep::NotFound, "none.css"},
        {"script", "run.sh", TLinkedFileStep::OpenDocument, "run.sh"}, // a script file is text, never run
        {"a", "https://example.org/x", TLinkedFileStep::OpenUrl, "https://example.org/x"},
        {"img", "http://example.org/i.png", TLinkedFileStep::OpenUrl, "http://example.org/i.png"},
        {"a", "ftp://example.org/x", TLinkedFileStep::Refused, "ftp://example.org/x"},
        {"a", "javascript://%0Aalert(1)", TLinkedFileStep::Refused, "javascript://%0Aalert(1)"},
        {"a", "", TLinkedFileStep::Nothing, ""},
    };
    for (const Case &c : cases) {
        const TLinkedFileStep s = LinkedFileStep(QString::fromLatin1(c.Tag), QString::fromLatin1(c.Value), Doc, {});
        EXPECT_EQ(s.Kind, c.Kind) << c.Tag << " " << c.Value;
        const QString want = QString::fromLatin1(c.Target);
        // An empty expected target is not compared. A target holding "://" is compared as it
        // stands, any other as a path inside the temporary folder.
        if (*c.Target)
            EXPECT_EQ(S(s.Target), S(want.contains(QLatin1String("://")) ? want : Path(want))) << c.Value;
    }
    // The attribute is chosen by tag without regard to letter case ("IMG" gives src); an unknown
    // tag gives an empty name.
    EXPECT_EQ(S(LinkedFileAttribute(QStringLiteral("IMG"))), "src");
    EXPECT_EQ(S(LinkedFileAttribute(QStringLiteral("script"))), "src");
    EXPECT_EQ(S(LinkedFileAttribute(QStringLiteral("a"))), "href");
    EXPECT_EQ(S(LinkedFileAttribute(QStringLiteral("link"))), "href");
    EXPECT_EQ(S(LinkedFileAttribute(QStringLiteral("div"))), "");
}

TEST_F(LinkedFiles, TheProjectReadingIsTakenOnlyWhenTheDocumentsFails)
{
    // The project lambda resolves each name inside img/.
    const auto project = [this](const QString &Name) { return Path(QStringLiteral("img/") + Name); };
    // "a b.png" is not beside the page but is in the project's folder.
    TLinkedFileStep s = LinkedFileStep(QStringLiteral("a"), QStringLiteral("a%20b.png"), Doc, project);
    EXPECT_EQ(s.Kind, TLinkedFileStep::OpenDocument);
    EXPECT_EQ(S(s.Target), S(Path(QStringLiteral("img/a b.png"))));
    // Beside the page wins over the project.
    s = LinkedFileStep(QStringLiteral("a"), QStringLiteral("other.html"), Doc, project);
    EXPECT_EQ(S(s.Target), S(Path(QStringLiteral("other.html"))));
    // PHP includes: the document first, then the project, else not found
    // with the document's reading.
    s = PhpLinkedFileStep(QStringLiteral("inc.php"), Doc, project);
    EXPECT_EQ(s.Kind, TLinkedFileStep::OpenDocument);
    EXPECT_EQ(S(s.Target), S(Path(QStringLiteral("inc.php"))));
    s = PhpLinkedFileStep(QStringLiteral("a%20b.png"), Doc, project);
    EXPECT_EQ(s.Kind, TLinkedFileStep::OpenDocument);
    EXPECT_EQ(S(s.Target), S(Path(QStringLiteral("img/a b.png"))));
    s = PhpLinkedFileStep(QStringLiteral("gone.php"), Doc, project);
    EXPECT_EQ(s.Kind, TLinkedFileStep::NotFound);
    EXPECT_EQ(S(s.Target), S(Path(QStringLiteral("gone.php"))));
    // An empty name gives Nothing even when a project is given.
    EXPECT_EQ(PhpLinkedFileStep(QString(), Doc, project).Kind, TLinkedFileStep::Nothing);
}

TEST(Printing, DarkSchemeThreshold)
{
    struct Case
    {
        int R, G, B;
        bool Dark;
    };
    // Rows give a colour and the expected dark flag. Grey 190 is light and grey 189 dark, so the
    // threshold lies between them. Yellow is light, while pure red and pure blue are dark.
    const Case cases[] = {
        {255, 255, 255, false}, {0, 0, 0, true},       {30, 30, 30, true},
        {190, 190, 190, false}, {189, 189, 189, true}, // the weights add up to 1
        {255, 255, 0, false},   {0, 0, 255, true},     {255, 0, 0, true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(IsDarkBackground(c.R, c.G, c.B), c.Dark) << c.R << "," << c.G << "," << c.B;
}

TEST(Printing, PageSizeInMillimetresAndPagesToPrint)
{
    // 4961 px / 600 dpi × 25.4 ≈ 210 mm and 7016 px ≈ 297 mm. Letter: 816 / 96 × 25.4 = 215.9,
    // shown as 216, and 1056 px gives 279.4, shown as 279.
    EXPECT_EQ(PrinterPageMillimetres(QSize(4961, 7016), 600, 600), QSize(210, 297)); // A4 at 600 dpi
    EXPECT_EQ(PrinterPageMillimetres(QSize(816, 1056), 96, 96), QSize(216, 279));    // Letter on screen
    // A zero size or a zero resolution yields an invalid size rather than a result.
    EXPECT_FALSE(PrinterPageMillimetres(QSize(0, 100), 96, 96).isValid());
    EXPECT_FALSE(PrinterPageMillimetres(QSize(100, 100), 0, 96).isValid());

    struct Case
    {
        TPrintRange Range;
        int From, To, Count, First, Last;
    };
    // Rows give range, from and to pages (from 1), page count, and the expected first and last
    // page (from 0). Pages 2-3 of 5 give 1..2, and from 0 means every page. 4-9 is clipped to
    // 3..4, 3-2 gives the empty span 2..1, and no pages give 0..-1. AllPages and Selection ignore
    // from and to.
    const Case cases[] = {
        {TPrintRange::AllPages, 2, 3, 5, 0, 4},  {TPrintRange::Selection, 0, 0, 2, 0, 1},
        {TPrintRange::PageRange, 2, 3, 5, 1, 2}, {TPrintRange::PageRange, 0, 0, 5, 0, 4},
        {TPrintRange::PageRange, 4, 9, 5, 3, 4}, {TPrintRange::PageRange, 3, 2, 5, 2, 1},
        {TPrintRange::AllPages, 1, 1, 0, 0, -1},
    };
    for (const Case &c : cases) {
        const TPrintSpan s = PrintPageSpan(c.Range, c.From, c.To, c.Count);
        EXPECT_EQ(s.First, c.First) << c.From << "-" << c.To << " of " << c.Count;
        EXPECT_EQ(s.Last, c.Last) << c.From << "-" << c.To << " of " << c.Count;
    }
    EXPECT_TRUE(PrintPageSpan(TPrintRange::PageRange, 3, 2, 5).IsEmpty());
}

TEST(Printing, ClickZoomStopsAtItsLimits)
{
    int scale = 100;
    QList<int> seen;
    // Zooming in steps by 50 from 100 and stops at 400; zooming out steps down and stops at 50.
    for (int i = 0; i < 8; ++i)
        seen << (scale = ClickZoomScale(scale, true));
    EXPECT_EQ(seen, QList<int>({150, 200, 250, 300, 350, 400, 400, 400}));
    seen.clear();
    for (int i = 0; i < 9; ++i)
        seen << (scale = ClickZoomScale(scale, false));
    EXPECT_EQ(seen, QList<int>({350, 300, 250, 200, 150, 100, 50, 50, 50}));
}

TEST_F(LinkedFiles, PublishOffersOnlyFilesInsideThePagesFolder)
{
    Touch(QStringLiteral("style.css"));
    QDir(Dir.path()).mkpath(QStringLiteral("sub"));
    Touch(QStringLiteral("sub/page.html"));
    Touch(QStringLiteral("out.png")); // beside, but outside sub/
    QDir(Dir.path()).mkpath(QStringLiteral("sub/img"));
    Touch(QStringLiteral("sub/img/a.png"));
    Touch(QStringLiteral("sub/img/B.png"));
    Touch(QStringLiteral("sub/s.js"));
    const QString page = Path(QStringLiteral("sub/page.html"));
    // Only existing files inside sub/ are offered. Skipped are an absolute path, a file above the
    // page's folder, a URL, a missing or empty src, a wrong-case name and a hyperlink.
    // img/../img/a.png reduces to img/a.png, which is listed only once.
    const QString text = QStringLiteral(
        "<link rel=\"stylesheet\" href=\"/x.css\">\n"
        "<link rel=\"stylesheet\" href=\"../style.css\">\n"
        "<script src=\"http://example.org/a.js\"></script>\n"
        "<img src=\"../out.png\"><img src=\"missing.png\"><img src=\"\">\n"
        "<img src=\"img/a.png\"><img src=\"img/../img/a.png\">\n"
        "<img src=\"img/b.png\">\n"   // the file is B.png: letter case counts
        "<a href=\"img/B.png\">link</a>\n" // a hyperlink is not a linked file
        "<script src=\"s.js\"></script>\n");
    EXPECT_EQ(PublishLinkedFiles(page, text), QStringList({"img/a.png", "s.js"}));
    // A page name that is not a file path ("*.html") yields no files.
    EXPECT_TRUE(PublishLinkedFiles(QStringLiteral("*.html"), text).isEmpty());
}

} // namespace
