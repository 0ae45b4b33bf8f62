// What the JavaScript check sends (the script block at the caret, columns
// and line numbers kept), which options file it uses and how it reads the
// checker's reply.
#include "jslint.h"

#include "constants.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Flat position (line breaks count two) of the first occurrence of Mark.
int FlatOf(const QStringList &Lines, const QString &Mark)
{
    const QString text = Lines.join(QStringLiteral("\r\n"));
    // indexOf gives -1 when Mark is absent; every mark used below occurs in the page.
    return int(text.indexOf(Mark));
}

} // namespace

// The result has as many lines as the page. Every line outside the chosen script block is empty,
// and the text before the block's code is turned into spaces. An error's line and column therefore
// point into the page itself.
TEST(JsLintText, ScriptBlockAtTheCaretKeepsLineAndColumnNumbers)
{
    const QStringList page{
        QStringLiteral("<html><body>"),
        QStringLiteral("<p>text</p>"),
        QStringLiteral("<div><script type=\"a>b\">var a = 1;"),
        QStringLiteral("  f(a);</script><p>after</p>"),
        QStringLiteral("<script>var second;</script>"),
        QStringLiteral("</body></html>"),
    };
    struct Case
    {
        const char *Name;
        int DocType;
        QString CaretAt; // the caret is put at this text
        bool Started;
        QStringList Lines;
    };
    // The quoted ">" does not end the opening tag.
    const QStringList firstBlock{QString(), QString(), QString(page[2].indexOf(QStringLiteral("var")), u' ') + QStringLiteral("var a = 1;"),
                                 QStringLiteral("  f(a);"), QString(), QString()};
    // "<script>" is 8 characters, so "var second;" is preceded by 8 spaces. The closing tag and
    // everything after it are dropped.
    const QStringList secondBlock{QString(), QString(), QString(), QString(),
                                  QStringLiteral("        var second;"), QString()};
    // A caret outside any block selects the next block below it. Past the last block nothing
    // starts and no lines are sent. A JavaScript document is sent unchanged, whatever the caret.
    const Case cases[] = {
        {"caret in the first block", dtHTML, QStringLiteral("var a"), true, firstBlock},
        {"caret on the block's last line", dtHTML, QStringLiteral("f(a)"), true, firstBlock},
        {"caret before any block: the next one", dtHTML, QStringLiteral("<p>text"), true, firstBlock},
        {"caret between blocks: the next one", dtHTML, QStringLiteral("<p>after"), true, secondBlock},
        {"caret after the last block", dtHTML, QStringLiteral("</body>"), false, {}},
        {"JavaScript document: every line", dtJavaScript, QStringLiteral("</body>"), true, page},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        const TJsLintText t = JsLintText(c.DocType, page, FlatOf(page, c.CaretAt), 0, true);
        EXPECT_EQ(t.Started, c.Started);
        EXPECT_EQ(t.Lines, c.Lines);
    }
}

// Offset 10 is the start of the second line ("<script>" is 8 characters plus 2 for the break).
// With true as the last argument, a PHP document's block holding PHP is skipped; with false it is
// sent. In that case the opening line becomes 8 spaces and the closing line is empty.
TEST(JsLintText, APhpBlockHoldingPhpIsLintedOnlyByTheCommand)
{
    const QStringList page{QStringLiteral("<script>"), QStringLiteral("var a = <?php echo 1; ?>;"),
                           QStringLiteral("</script>")};
    EXPECT_FALSE(JsLintText(dtPHP, page, 10, 0, true).Started);
    const TJsLintText command = JsLintText(dtPHP, page, 10, 0, false);
    EXPECT_TRUE(command.Started);
    EXPECT_EQ(command.Lines, (QStringList{QStringLiteral("        "), page[1], QString()}));
    // An HTML page is linted in the background whatever its script holds.
    EXPECT_TRUE(JsLintText(dtHTML, page, 10, 0, true).Started);
}

TEST(JsLintResults, RepliesAreReadEntryByEntry)
{
    QList<TLintMessage> m;
    ASSERT_TRUE(ParseJsLintResults(
        QStringLiteral(R"({"errors":[null,{"line":3,"character":5,"code":"E019","reason":"Unmatched '{'."},)"
                       R"({"code":"W033"},{"line":1,"code":"I001","reason":"info"},7]})"),
        m));
    ASSERT_EQ(m.size(), 3);
    EXPECT_EQ(m[0].Line, 3);
    EXPECT_EQ(m[0].Character, 5);
    EXPECT_EQ(m[0].Code, QStringLiteral("E019"));
    EXPECT_EQ(m[0].Reason, QStringLiteral("Unmatched '{'."));
    EXPECT_EQ(m[1].Line, 0);
    EXPECT_EQ(m[1].Character, 0);
    EXPECT_EQ(m[1].Reason, QString());
    EXPECT_EQ(m[2].Code, QStringLiteral("I001"));
    // Text that is no such object is read as no messages.
    for (const QString &s : {QStringLiteral("not json"), QStringLiteral("[1,2]"), QStringLiteral("{\"errors\":3}"),
                             QString()}) {
        // The list is seeded with one message to show that a reply read as empty clears it while
        // still returning true.
        m = {TLintMessage{}};
        EXPECT_TRUE(ParseJsLintResults(s, m)) << s.toStdString();
        EXPECT_TRUE(m.isEmpty());
    }
}

// At exactly JsLintReplyMaxChars characters the reply is read. One character more returns false
// and leaves the list empty. U+20AC needs three UTF-8 bytes, so the same character count fails a
// byte limit.
TEST(JsLintResults, LengthLimits)
{
    QList<TLintMessage> m;
    const QString head = QStringLiteral("{\"errors\":[{\"line\":1,\"code\":\"E1\",\"reason\":\"");
    const QString tail = QStringLiteral("\"}]}");
    auto reply = [&](int Length, QChar Fill) {
        // The fill is sized so that head, fill and tail together are exactly Length characters.
        return head + QString(Length - head.size() - tail.size(), Fill) + tail;
    };
    EXPECT_TRUE(ParseJsLintResults(reply(JsLintReplyMaxChars, u'x'), m));
    EXPECT_EQ(m.size(), 1);
    EXPECT_FALSE(ParseJsLintResults(reply(JsLintReplyMaxChars + 1, u'x'), m));
    EXPECT_TRUE(m.isEmpty());
    // Within the characters but over the bytes once encoded.
    EXPECT_FALSE(ParseJsLintResults(reply(JsLintReplyMaxChars, QChar(0x20AC)), m));
}

// Starting from project/src/deep/a.js, the .jshintrc two folders up is found. With false as the
// fourth argument, or with a pattern instead of a real file path, the program's path is returned
// even though no file exists there. Once the user's file exists it wins over the project's.
TEST(JsHintOptions, TheDocumentsFoldersAreSearchedAndTheUsersFileWins)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Creates the parent folders, writes an empty JSON object and returns the full path.
    auto write = [&](const QString &Rel) {
        const QString p = dir.filePath(Rel);
        QDir().mkpath(QFileInfo(p).absolutePath());
        QFile f(p);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("{}");
        return p;
    };
    const QString program = dir.filePath(QStringLiteral("prog/.jshintrc"));
    const QString projectRc = write(QStringLiteral("project/.jshintrc"));
    const QString doc = write(QStringLiteral("project/src/deep/a.js"));
    const QString user = dir.filePath(QStringLiteral("user/.jshintrc"));
    EXPECT_EQ(JsHintOptionsFile(program, user, doc, true), projectRc);
    EXPECT_EQ(JsHintOptionsFile(program, user, doc, false), program);
    EXPECT_EQ(JsHintOptionsFile(program, user, QStringLiteral("*.js"), true), program);
    write(QStringLiteral("user/.jshintrc"));
    EXPECT_EQ(JsHintOptionsFile(program, user, doc, true), user);
}
