// Syntax-checker output: recorded "php -l" outputs (intelligence/tests/data/
// phpcheck, made with PHP 8.2 on a file named vellumo-check.php), the real
// checker when php is installed, a missing checker, and script checker
// messages.
#include "docwords.h"

#include "uitexts.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

QString Fixture(const QString &Name)
{
    // An unreadable fixture gives an empty string, which the loop's ASSERT_FALSE turns into a
    // failure.
    QFile f(QStringLiteral(TEST_DATA_DIR "/phpcheck/") + Name);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// One fixture row: the file, the strip flag passed to the parser, and the expected line and
// message.
struct PhpCase
{
    const char *File;
    bool Strip;
    int Line;
    const char *Message;
};

TEST(SyntaxCheckOutput, PhpLintOutputs)
{
    const PhpCase cases[] = {
        {"parse-error.out", true, 2, "Syntax error, unexpected token \"\\{\", expecting variable on line 2"},
        {"parse-error.out", false, 2,
         "Syntax error, unexpected token \"{\", expecting variable in /site/index.php on line 2"},
        {"parse-error-html.out", true, 2, "Syntax error, unexpected token &quot;\\{&quot;, expecting variable on line 2"},
        // Without "Parse error:" the text through "error:" goes, and the
        // message's own " in " stays.
        {"fatal-error.out", true, 3, "'break' not in the 'loop' or 'switch' context on line 3"},
    };
    for (const PhpCase &c : cases) {
        const QString out = Fixture(QString::fromUtf8(c.File));
        ASSERT_FALSE(out.isEmpty()) << c.File;
        int line = -1;
        QString message;
        bool found = false, passed = true;
        // The braced argument is the process state: started, crashed, exit code, as the real run
        // below fills it in.
        ParsePhpSyntaxCheckOutput(out, QStringLiteral("vellumo-check.php"), QStringLiteral("/site/index.php"), c.Strip,
                                  {true, false, 255}, line, message, found, passed);
        EXPECT_TRUE(found) << c.File;
        EXPECT_FALSE(passed) << c.File;
        EXPECT_EQ(line, c.Line) << c.File;
        EXPECT_EQ(message, QString::fromUtf8(c.Message)) << c.File;
    }
    int line = 42;
    QString message = QStringLiteral("kept");
    bool found = false, passed = false;
    // Clean output sets found and passed but leaves line and message as they were.
    ParsePhpSyntaxCheckOutput(Fixture(QStringLiteral("clean.out")), {}, {}, true, {}, line, message, found, passed);
    EXPECT_TRUE(found);
    EXPECT_TRUE(passed);
    EXPECT_EQ(line, 42);
    EXPECT_EQ(message, QStringLiteral("kept"));
    // An empty temporary name replaces nothing.
    ParsePhpSyntaxCheckOutput(QStringLiteral("PHP Parse error:  x in a.php on line 1"), {}, QStringLiteral("b.php"),
                              false, {}, line, message, found, passed);
    // The "PHP Parse error:" prefix and its blanks are gone and the first letter is raised to "X".
    // "a.php" stays because no temporary name was given.
    EXPECT_EQ(message, QStringLiteral("X in a.php on line 1"));
    // The phrase of a missing program library, any case.
    ParsePhpSyntaxCheckOutput(QStringLiteral("The Specified Module Could Not Be Found."), {}, {}, true, {}, line,
                              message, found, passed);
    // That phrase means the checker itself could not run, so nothing counts as found.
    EXPECT_FALSE(found);
}

TEST(SyntaxCheckOutput, MissingOrRealPhp)
{
    QProcess missing;
    missing.start(QStringLiteral("/nonexistent/php"), {QStringLiteral("-l"), QStringLiteral("x.php")});
    EXPECT_FALSE(missing.waitForStarted(5000));
    int line = -1;
    QString message;
    bool found = true, passed = true;
    ParsePhpSyntaxCheckOutput(QString(), {}, {}, true, {missing.error() != QProcess::FailedToStart, false, 0}, line,
                              message, found, passed);
    EXPECT_FALSE(found);
    EXPECT_FALSE(passed);
    EXPECT_EQ(line, 0);
    EXPECT_EQ(message, strPHPExeNotFound);

    const QString php = QStandardPaths::findExecutable(QStringLiteral("php"));
    if (php.isEmpty())
        GTEST_SKIP() << "php is not installed";
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("check.php"));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("<?php\n$a = ;\n");
    f.close();
    QProcess p;
    // Channels are merged so that the checker's message is read whichever stream it goes to.
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(php, {QStringLiteral("-l"), file});
    ASSERT_TRUE(p.waitForFinished(30000));
    // The temporary file's path must not appear in the message; the page name stands in its place.
    ParsePhpSyntaxCheckOutput(QString::fromUtf8(p.readAll()), file, QStringLiteral("page.php"), true,
                              {true, p.exitStatus() == QProcess::CrashExit, p.exitCode()}, line, message, found,
                              passed);
    EXPECT_TRUE(found);
    EXPECT_FALSE(passed);
    EXPECT_EQ(line, 2);
    EXPECT_TRUE(message.startsWith(QStringLiteral("Syntax error"))) << message.toStdString();
    EXPECT_FALSE(message.contains(QStringLiteral("check.php")));
}

TEST(SyntaxCheckOutput, ScriptCheckerMessages)
{
    // Two messages, each a "file(line): Kind: text" line followed by the source line and a marker
    // line, then a stray "rest".
    const QString out = QStringLiteral("app.js(12): Warning: unused x\nvar x;\n^^^\n"
                                       "app.js(30): SyntaxError: Unexpected token\n  if (a {\n  -----^\nrest");
    // pos starts at 1 and each successful call moves it past the message it read.
    int pos = 1;
    TVldtnMsg msg;
    // MsgToShow is the kind, three blanks and the text. Start is the line in parentheses, str1 is
    // the source line, and Length equals the marker line's length: 3 for "^^^", 8 for "  -----^".
    ASSERT_TRUE(ParseScriptCheckMessage(pos, out, false, msg));
    EXPECT_EQ(msg.MsgType, msgWarning);
    EXPECT_EQ(msg.Start, 12);
    EXPECT_EQ(msg.MsgToShow, QStringLiteral("Warning:   unused x"));
    EXPECT_EQ(msg.str1, QStringLiteral("var x;"));
    EXPECT_EQ(msg.Length, 3);
    ASSERT_TRUE(ParseScriptCheckMessage(pos, out, false, msg));
    EXPECT_EQ(msg.MsgType, msgError);
    EXPECT_EQ(msg.Start, 30);
    EXPECT_EQ(msg.MsgToShow, QStringLiteral("SyntaxError:   Unexpected token"));
    EXPECT_EQ(msg.str1, QStringLiteral("  if (a {"));
    EXPECT_EQ(msg.Length, 8);
    // "rest" is not a message, so the third call fails.
    EXPECT_FALSE(ParseScriptCheckMessage(pos, out, false, msg));

    TVldtnMsg m;
    EXPECT_FALSE(ScriptSyntaxCheckPassed(m, out));
    EXPECT_EQ(m.Start, 30);
    EXPECT_TRUE(ScriptSyntaxCheckPassed(m, QStringLiteral("x.js(1): warning: only a warning\n")));
    EXPECT_TRUE(ScriptSyntaxCheckPassed(m, QString()));
    // Not started, crashed, or failed without a message: not passed.
    EXPECT_FALSE(ScriptSyntaxCheckPassed(m, QString(), {false, false, 0}));
    EXPECT_FALSE(ScriptSyntaxCheckPassed(m, QString(), {true, true, 0}));
    EXPECT_FALSE(ScriptSyntaxCheckPassed(m, QStringLiteral("internal failure"), {true, false, 2}));
    // Letters whose lower case is longer ("İ") before the message leave its
    // pieces where they are.
    pos = 1;
    // The marker "  ---^" gives Length 6 here as well, so the wide letters shift nothing.
    ASSERT_TRUE(ParseScriptCheckMessage(
        pos, QStringLiteral("İİ.js(7): SyntaxError: Missing ; İİ\n  a b\n  ---^\n"), false, msg));
    EXPECT_EQ(msg.MsgType, msgError);
    EXPECT_EQ(msg.Start, 7);
    EXPECT_EQ(msg.MsgToShow, QStringLiteral("SyntaxError:   Missing ; İİ"));
    EXPECT_EQ(msg.str1, QStringLiteral("  a b"));
    EXPECT_EQ(msg.Length, 6);
    // A long kind text is cut.
    pos = 1;
    // With the flag true, the kind is cut to its first 30 characters plus "..", and no blanks are
    // padded.
    ASSERT_TRUE(ParseScriptCheckMessage(
        pos, QStringLiteral("x: AVeryLongPrefixThatGoesOnAndOnSyntaxError: bad"), true, msg));
    EXPECT_EQ(msg.MsgToShow, QStringLiteral("AVeryLongPrefixThatGoesOnAndOn..: bad"));
}

} // namespace

namespace {

TEST(DocumentWords, WordObjectAndTheDocumentsMembers)
{
    const QString text = QStringLiteral("obj.beta();\r\nobj.alpha = 1; myobj.gamma; obj.alpha;\r\nobj.na");
    QString seenObject = QStringLiteral("unset");
    // A global hook that adds library items for the object before the caret. It is cleared at the
    // end so that other tests do not see it.
    DocumentLibraryItemsHook = [&](int DocType, const QString &Object, TDefaultACItems &Items) {
        seenObject = Object;
        EXPECT_EQ(DocType, 4);
        Items.push_back({QStringLiteral("zlib"), ditLibitem, QStringLiteral("lib")});
    };
    TDefaultACItems items;
    int offset = -1, length = 0, start = 0;
    QString word;
    // The fifth argument reaches the hook as DocType 4. The word is "na" after "obj.", start is
    // its 1-based position and length is 2.
    EXPECT_TRUE(GetDocumentWordContext(text, int(text.size()), 6, 6, 4, items, offset, length, start, word));
    EXPECT_EQ(word, QStringLiteral("na"));
    EXPECT_EQ(start, int(text.size()) - 1);
    EXPECT_EQ(length, 2);
    EXPECT_EQ(offset, 0);
    EXPECT_EQ(seenObject, QStringLiteral("obj"));
    QStringList names;
    for (const TDefaultACItem &i : items)
        names << i.itName;
    // Members of "obj" found in the text are listed once each, sorted. "beta(" keeps its "("
    // because it was called, "gamma" belongs to "myobj" and is left out, and the hook's "zlib"
    // joins them.
    EXPECT_EQ(names, (QStringList{"alpha", "beta(", "zlib"}));
    EXPECT_EQ(items[0].itType, ditSourceTextItem);
    EXPECT_EQ(items[0].description, QStringLiteral("source text item"));

    // "->" and "::" separate an object too.
    EXPECT_TRUE(GetDocumentWordContext(QStringLiteral("$db->query(); $db->q"), 20, 20, 20, 4, items, offset,
                                       length, start, word));
    EXPECT_EQ(seenObject, QStringLiteral("db"));

    // Virtual space: no word, the offset to the line end.
    EXPECT_TRUE(GetDocumentWordContext(QStringLiteral("abc"), 3, 7, 3, 4, items, offset, length, start, word));
    EXPECT_TRUE(word.isEmpty());
    EXPECT_EQ(offset, 4);
    EXPECT_EQ(start, 7);
    EXPECT_TRUE(seenObject.isEmpty());
    DocumentLibraryItemsHook = nullptr;
}

TEST(DocumentWords, SortedInsertKeepsTheFirst)
{
    TDefaultACItems items;
    for (const char *n : {"b", "a", "c", "B", "a"})
        InsertCompletionItemSorted({QString::fromUtf8(n), ditLibitem, {}}, items);
    QStringList names;
    for (const TDefaultACItem &i : items)
        names << i.itName;
    EXPECT_EQ(names, (QStringList{"B", "a", "b", "c"}));
}

} // namespace
