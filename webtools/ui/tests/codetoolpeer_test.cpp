// The code tools' front ends beside their packages under node: for each
// tool, option file and text, our reply is byte for byte the package's
// output, and a failing text fails on both sides at the same line.
#include "../../../documents/ui/tests/docwindowfixture.h"
#include "codetooldialogs.h"
#include "codetoolhooks.h"
#include "codetoolrunners.h"
#include "constants.h"
#include "jsexecuter.h"
#include "qf_editor.h"
#include "easyedit.h"
#include "webengine.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Calling PrepareWebEngine inside a namespace-scope initialiser runs it during static
// initialisation, before any test starts; the comma operator turns the void call into a value a
// test can assert on.
const bool PeerRunnerPrepared = (PrepareWebEngine(), true);

// WEBTOOLS_TEST_DATA is a string-literal macro, so the path is joined to it at compile time.
QString PeerScript() { return QStringLiteral(WEBTOOLS_TEST_DATA "/tools/peer.mjs"); }

// The peer tests skip rather than fail when this is false: node must be on the PATH and all four
// packaged scripts must sit in the tool scripts folder.
bool PeerToolsPlaced()
{
    return !QStandardPaths::findExecutable(QStringLiteral("node")).isEmpty() &&
           QFile::exists(ToolScriptsFolder() + QStringLiteral("/prettier/standalone.js")) &&
           QFile::exists(ToolScriptsFolder() + QStringLiteral("/csso/csso.js")) &&
           QFile::exists(ToolScriptsFolder() + QStringLiteral("/terser/bundle.min.js")) &&
           QFile::exists(ToolScriptsFolder() + QStringLiteral("/beautifyhtml/bundle.js"));
}

// One side's answer: Output is the tool's text, an empty Error means success, and an ErrorLine of
// 0 means no line was reported.
struct TPeerAnswer
{
    QString Output, Error;
    int ErrorLine = 0;
};

// The package under node on Text (sent as the program sends it: each line
// ended by a line feed).
TPeerAnswer RunPeer(const QString &Tool, const QString &OptionsFile, const QString &Text, QTemporaryDir &Dir)
{
    // The text goes to input.txt in Dir, and Truncate makes each call overwrite the previous row's
    // text.
    const QString input = Dir.filePath(QStringLiteral("input.txt"));
    QFile f(input);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(Text.toUtf8());
    f.close();
    QProcess node;
    // An empty OptionsFile is passed to peer.mjs as "-".
    node.start(QStringLiteral("node"), {PeerScript(), Tool, OptionsFile.isEmpty() ? QStringLiteral("-") : OptionsFile, input});
    // On a timeout the expectation fails, but the function still reads whatever output the process
    // left.
    EXPECT_TRUE(node.waitForFinished(120000));
    TPeerAnswer a;
    a.Output = QString::fromUtf8(node.readAllStandardOutput());
    if (node.exitCode() != 0) {
        const QString error = QString::fromUtf8(node.readAllStandardError());
        a.ErrorLine = error.section(u'\t', 0, 0).toInt();
        a.Error = error.section(u'\t', 1);
        if (a.Error.isEmpty())
            a.Error = QStringLiteral("node failed");
    }
    return a;
}

// One case of the table, run once for each of its option files.
struct TPeerRow
{
    const char *Name;
    const char *Tool;       // peer.mjs's tool
    const char *Options;    // option file of the tool's folder ("" none)
    QString Text;           // each line ended by a line feed
    QString ChangedOptions; // JSON of a changed option file ("" none)
};

// SetUp points SettingsFolder at the temporary FSettings, so the preview option files RunOurs
// writes never touch the real settings; TearDown restores it and replaces the hooks with a default
// TCodeToolHooks, undoing InstallCodeToolRunners before the base fixture is torn down.
class CodeToolPeers : public DocWindowTest
{
protected:
    void SetUp() override
    {
        DocWindowTest::SetUp();
        InstallCodeToolRunners();
        FOldSettings = SettingsFolder;
        SettingsFolder = FSettings.path();
    }
    void TearDown() override
    {
        SettingsFolder = FOldSettings;
        CodeToolHooks() = TCodeToolHooks();
        DocWindowTest::TearDown();
    }
    // Our reply for the row, its options written where the front end reads
    // its preview options.
    TPeerAnswer RunOurs(const TPeerRow &Row, const QString &OptionsFile)
    {
        const QString tool = QString::fromLatin1(Row.Tool);
        // QFile::copy does not overwrite an existing file, so any file a previous run placed is
        // removed first.
        auto place = [&](const QString &Name) {
            QFile::remove(UserOptionsFile(Name));
            EXPECT_TRUE(QFile::copy(OptionsFile, UserOptionsFile(Name)));
        };
        // Text always ends in a line feed, so splitting leaves an empty last element that
        // removeLast drops: "a\nb\n" becomes ["a","b"], and "\n" becomes one empty line.
        QStringList lines = Row.Text.split(u'\n');
        lines.removeLast();
        bool done = false;
        TPeerAnswer ours;
        // The handler only records the reply; the block argument is not looked at here.
        TToolResultHandler handler = [&](const QString &R, const QString &E, const TToolBlock &) {
            ours.Output = R;
            ours.Error = E;
            done = true;
        };
        // Only RunTerser takes this flag.
        bool started = true;
        // Each front end reads a different preview option file name, so the row's option file is
        // copied to the one its tool reads; csso and terser get no option file.
        if (tool == u"prettier-css") {
            place(QStringLiteral(".preview.prettierrc.json"));
            EXPECT_TRUE(CodeToolHooks().RunPrettierCss(1, handler, lines, QString(), false));
        } else if (tool == u"prettier-js") {
            place(QStringLiteral(".preview.jsprettierrc.json"));
            EXPECT_TRUE(CodeToolHooks().RunPrettierJs(0, handler, lines, false));
        } else if (tool == u"html") {
            place(QStringLiteral(".preview.jsbeautifyrc"));
            EXPECT_TRUE(CodeToolHooks().RunHTMLBeautify(0, handler, lines));
        } else if (tool == u"csscomb") {
            place(QStringLiteral(".preview.csscomb.json"));
            EXPECT_TRUE(CodeToolHooks().RunCSSComb(1, handler, lines, false));
        } else if (tool == u"csso") {
            EXPECT_TRUE(CodeToolHooks().RunCSSO(handler, lines, false));
        } else if (tool == u"terser") {
            EXPECT_TRUE(CodeToolHooks().RunTerser(handler, lines, false, started));
        }
        // The reply arrives asynchronously, so the event loop is pumped in 10 ms steps for at most
        // 120 s.
        QElapsedTimer t;
        t.start();
        while (!done && t.elapsed() < 120000)
            QTest::qWait(10);
        EXPECT_TRUE(done) << Row.Name;
        // Our error carries its line as a leading "[n]" prefix: "[2] Unclosed block" gives
        // ErrorLine 2, and an error without the prefix keeps 0.
        const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("^\\[([0-9]+)\\]")).match(ours.Error);
        if (m.hasMatch())
            ours.ErrorLine = m.captured(1).toInt();
        return ours;
    }
    // Both folders are made when the fixture is built and removed with it, so each test starts
    // with empty settings and work files.
    QTemporaryDir FSettings, FWork;
    QString FOldSettings;
};

// About 1 MB of minified style rules.
QString BigSheet()
{
    // Each pass adds one rule named by i, with i mod 4096 as three hex digits (i = 10 gives
    // color:#00a); the loop stops once the text reaches 1048576 UTF-16 units, so it ends a little
    // past that.
    QString s;
    for (int i = 0; s.size() < 1024 * 1024; ++i)
        s += QStringLiteral(".c%1>a:hover{color:#%2;margin:0 auto;content:\"\\u00e9\"}").arg(i).arg(i % 4096, 3, 16, QLatin1Char('0'));
    // The final line feed keeps the rows' rule that every line ends in one.
    return s + u'\n';
}

} // namespace

TEST_F(CodeToolPeers, RepliesAreThePackagesOutputUnderNode)
{
    // Fails here if the static initialiser above did not run.
    ASSERT_TRUE(PeerRunnerPrepared);
    if (!PeerToolsPlaced())
        GTEST_SKIP() << "node or the placed tool files are missing (scripts/test places them)";
    // A character outside the Basic Multilingual Plane, which QString holds as a surrogate pair,
    // so both sides must agree on UTF-8 for text beyond two-byte characters.
    const QString emoji = QStringLiteral("\U0001F600");
    const QString css = QStringLiteral("a{color:#FFF;content:'%1'}\n/* %1 */\nul>li,  ol>li  {margin:0 0 0 0}\n").arg(emoji);
    const QString scss = QStringLiteral("$c: #ABC;\n.a{ .b{color:$c} &:hover{color:red}}\n");
    const QString less = QStringLiteral("@c: #ABC;\n.a{ .b{color:@c} .m(); }\n");
    const QString js = QStringLiteral("var  s = \"%1\" ;\nfunction f( x ){return x*2}\nconst o={a:1,'b':2}\n").arg(emoji);
    const QString html = QStringLiteral("<div><p>%1 text</p><ul><li>one<li>two</ul>\n<script>var a=1</script></div>\n").arg(emoji);
    // The changed option files set values that differ from the shipped ones, so each row with one
    // is compared under two sets of options.
    const QString cssChanged = QStringLiteral(
        "{\"parser\":\"css\",\"openingBraceNewLine\":true,\"selectorGroupSpacing\":\"space\","
        "\"preventSplittingSelector\":true,\"colorsUpperCase\":true,\"tabWidth\":4,\"useTabs\":true,"
        "\"singleQuote\":false,\"printWidth\":60}");
    const QString jsChanged = QStringLiteral(
        "{\"parser\":\"babel\",\"quoteProps\":\"consistent\",\"bracketSpacing\":false,\"trailingComma\":\"all\","
        "\"semi\":false,\"arrowParens\":\"avoid\",\"singleQuote\":false,\"tabWidth\":4,\"useTabs\":true,\"printWidth\":40}");
    const QString htmlChanged = QStringLiteral(
        "{\"indent_size\":3,\"indent_with_tabs\":true,\"indent_char\":\"\\t\",\"preserve_newlines\":true,"
        "\"max_preserve_newlines\":2,\"indent_inner_html\":true,\"indent_scripts\":\"separate\"}");
    // Rows cover each tool on plain, empty, failing and about 1 MB input; the error rows end in an
    // unclosed construct so that both sides must fail.
    const std::vector<TPeerRow> rows = {
        {"prettier css", "prettier-css", "prettier/.prettierrc.json", css, cssChanged},
        {"prettier scss", "prettier-css", "", scss, QStringLiteral("{\"parser\":\"scss\",\"colorsUpperCase\":true}")},
        {"prettier less", "prettier-css", "", less, QStringLiteral("{\"parser\":\"less\",\"openingBraceNewLine\":true}")},
        {"prettier css empty", "prettier-css", "prettier/.prettierrc.json", QStringLiteral("\n"), {}},
        {"prettier css error", "prettier-css", "prettier/.prettierrc.json", QStringLiteral("a{}\nb{color:red\n"), {}},
        {"prettier css 1 MB", "prettier-css", "prettier/.prettierrc.json", BigSheet(), {}},
        {"prettier js", "prettier-js", "prettier/.jsprettierrc.json", js, jsChanged},
        {"prettier js error", "prettier-js", "prettier/.jsprettierrc.json", QStringLiteral("var a = 1;\n\nif (a {\n"), {}},
        {"csscomb", "csscomb", "csscomb/.csscomb.json", css,
         QStringLiteral("{\"remove-empty-rulesets\":true,\"space-before-opening-brace\":\"\",\"always-semicolon\":false,"
                        "\"sort-order-fallback\":\"abc\",\"color-case\":\"upper\",\"block-indent\":\"\\t\","
                        "\"unitless-zero\":true,\"strip-spaces\":true}")},
        {"csso", "csso", "", css, {}},
        {"csso empty", "csso", "", QStringLiteral("\n"), {}},
        {"csso 1 MB", "csso", "", BigSheet(), {}},
        {"terser", "terser", "", js, {}},
        {"terser error", "terser", "", QStringLiteral("var = ;\n"), {}},
        {"html", "html", "beautifyhtml/.jsbeautifyrc", html, htmlChanged},
        {"html empty", "html", "beautifyhtml/.jsbeautifyrc", QStringLiteral("\n"), {}},
    };
    for (const TPeerRow &row : rows) {
        QStringList optionFiles;
        // Options is a C string, and the test reads "" as no shipped option file.
        if (*row.Options)
            optionFiles << ToolScriptsFolder() + u'/' + QString::fromLatin1(row.Options);
        if (!row.ChangedOptions.isEmpty()) {
            // The number in the file name comes from the count so far plus the row name's hash, so
            // each row writes its changed options to its own file in FWork.
            const QString changed = FWork.filePath(QStringLiteral("changed-%1.json").arg(optionFiles.size() + qHash(QString::fromLatin1(row.Name))));
            QFile f(changed);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(row.ChangedOptions.toUtf8());
            f.close();
            optionFiles << changed;
        }
        // csso and terser rows have neither file and still run once; RunPeer sends "-" for the
        // empty path.
        if (optionFiles.isEmpty())
            optionFiles << QString();
        for (const QString &options : optionFiles) {
            SCOPED_TRACE(std::string(row.Name) + " " + options.toStdString());
            const TPeerAnswer peer = RunPeer(QString::fromLatin1(row.Tool), options, row.Text, FWork);
            const TPeerAnswer ours = RunOurs(row, options);
            // When node fails, ours must fail too, and the lines are compared only when node
            // reported one; the outputs of failing runs are not compared.
            if (!peer.Error.isEmpty()) {
                EXPECT_FALSE(ours.Error.isEmpty()) << "node: " << peer.Error.toStdString();
                if (peer.ErrorLine > 0)
                    EXPECT_EQ(ours.ErrorLine, peer.ErrorLine) << ours.Error.toStdString();
                continue;
            }
            EXPECT_EQ(ours.Error, QString());
            // EXPECT_TRUE on == is used instead of EXPECT_EQ so that a mismatch prints only the
            // first 400 characters of each side, not the whole megabyte.
            EXPECT_TRUE(ours.Output == peer.Output)
                << "ours:\n" << ours.Output.left(400).toStdString() << "\nnode:\n" << peer.Output.left(400).toStdString();
        }
    }
}

// JSHint on a script and on a page's script block lists what node's jshint
// lists for the same script and options, page lines counted from the page.
TEST_F(CodeToolPeers, JsHintListsWhatJshintListsUnderNode)
{
    ASSERT_TRUE(PeerRunnerPrepared);
    if (!PeerToolsPlaced() || !QFile::exists(ToolScriptsFolder() + QStringLiteral("/jshint/jshint.js")))
        GTEST_SKIP() << "node or the placed tool files are missing (scripts/test places them)";
    // SetUp has pointed SettingsFolder at FSettings, so this .jshintrc lands in the temporary
    // folder; the same file is passed to node below.
    const QString options = UserOptionsFile(QStringLiteral(".jshintrc"));
    {
        QFile f(options);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The block closes the QFile, so the options are on disk before either checker reads them.
        f.write("{\"undef\": true, \"unused\": true, \"eqeqeq\": true, \"esversion\": 11}");
    }
    const QString script = QStringLiteral("var a = 1\nif (a == '1') { b = 2; }\nfunction f(x, y) { return x }\n"
                                          "const s = '\U0001F600';\nwith (a) {}\n");
    // The page: the script element's tag on line 39, its messages from line 40 on.
    QString page;
    for (int i = 1; i < 39; ++i)
        page += QStringLiteral("<p>line %1</p>\r\n").arg(i);
    page += QStringLiteral("<script>\r\n") + QString(script).replace(QStringLiteral("\n"), QStringLiteral("\r\n")) +
            QStringLiteral("</script>\r\n");
    struct TCase
    {
        const char *Name;
        QByteArray Bytes;
        int DocType;
        int FirstLine; // the page line of the script's first line
    };
    // FirstLine is 1 for the script file alone and 40 for the page, the line after the tag.
    const TCase cases[] = {{"s.js", script.toUtf8(), dtJavaScript, 1}, {"p.html", page.toUtf8(), dtHTML, 40}};
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        ASSERT_NE(Open(QString::fromLatin1(c.Name), c.Bytes), nullptr);
        // On the page the caret is put at the script's first statement so that the checker takes
        // that block.
        if (c.DocType == dtHTML)
            GetActiveEditor()->SetSelStart(int(c.Bytes.indexOf("var a")));
        bool done = false, started = false;
        QString result, error;
        ASSERT_TRUE(CodeToolHooks().RunJsHint(
            1,
            [&](const QString &R, const QString &E, const TToolBlock &) {
                result = R;
                error = E;
                done = true;
            },
            c.DocType, started));
        QElapsedTimer t;
        t.start();
        while (!done && t.elapsed() < 60000)
            QTest::qWait(10);
        ASSERT_TRUE(done);
        EXPECT_EQ(error, QString());
        QString ours;
        // Our messages reduced to "line,character,code" lines, in the order of the reply's
        // "errors" array.
        for (const QJsonValue &e : QJsonDocument::fromJson(result.toUtf8()).object().value(QStringLiteral("errors")).toArray()) {
            const QJsonObject o = e.toObject();
            ours += QStringLiteral("%1,%2,%3\n").arg(o.value(QStringLiteral("line")).toInt())
                        .arg(o.value(QStringLiteral("character")).toInt())
                        .arg(o.value(QStringLiteral("code")).toString());
        }
        // Node's list for the script alone, moved to the script's page lines.
        const TPeerAnswer peer = RunPeer(QStringLiteral("jshint"), options, script, FWork);
        ASSERT_EQ(peer.Error, QString());
        QString expected;
        // Node's lines have the same three fields; SkipEmptyParts drops the empty piece after the
        // last line feed.
        for (const QString &line : peer.Output.split(u'\n', Qt::SkipEmptyParts)) {
            QStringList parts = line.split(u',');
            parts[0] = QString::number(parts[0].toInt() + c.FirstLine - 1);
            expected += parts.join(u',') + u'\n';
        }
        // Requiring at least five messages keeps the test from passing when both sides list
        // nothing or fail alike.
        EXPECT_GE(expected.count(u'\n'), 5);
        EXPECT_EQ(ours, expected);
    }
}
