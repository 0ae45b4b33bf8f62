// The tool runner's hidden page: tool outputs equal node running the same
// packages, answers in order, early requests, a killed render process, the
// lint size limit.
#include "jsexecuter.h"
#include "toolrunner.h"
#include "webengine.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <signal.h>

namespace {

// Runs PrepareWebEngine during static initialization, before any test body starts; the comma
// operator turns the call into the value true, so a test can assert that it happened.
const bool Prepared = (PrepareWebEngine(), true);
// Ends in a slash so fixture names are appended directly, e.g. ToolData + "sample.js".
const QString ToolData = QStringLiteral(TEST_DATA_DIR "/tools/");
// Four folders above the test data, cleaned of the "..". Node uses it as working directory, so
// each node script's require(process.cwd()+'/node_modules/...') resolves there, and ToolsPlaced
// looks for terser under it.
const QString RepoRoot = QDir::cleanPath(QStringLiteral(TEST_DATA_DIR "/../../../.."));

// Polls every 10 ms through QTest::qWait, which keeps the Qt event loop running so the page's
// replies and queued signals can be delivered while waiting. After Ms (30 s by default) it stops
// and returns one last evaluation of Condition, so a condition that turns true during the final
// wait still counts.
template <typename F> bool WaitFor(F Condition, int Ms = 30000)
{
    QElapsedTimer T;
    T.start();
    while (!Condition() && T.elapsed() < Ms)
        QTest::qWait(10);
    return Condition();
}

// Reads the fixture as UTF-8 and splits it on '\n'. A trailing newline leaves an empty last piece,
// which is dropped, so "a\nb\n" gives {"a", "b"}. A file that will not open records a test failure
// and yields an empty list, because the empty text splits into one empty piece and that piece is
// removed.
QStringList FixtureLines(const QString &Name)
{
    QFile F(ToolData + Name);
    EXPECT_TRUE(F.open(QIODevice::ReadOnly));
    QStringList Lines = QString::fromUtf8(F.readAll()).split(QLatin1Char('\n'));
    if (!Lines.isEmpty() && Lines.last().isEmpty())
        Lines.removeLast();
    return Lines;
}

// node running Script with the source in a file named by argv[1].
QString Node(const QString &Script, const QString &Source)
{
    // The source reaches node through a temporary file instead of the command line. The folder and
    // its file are deleted when Dir leaves scope, which happens after node has finished. Both
    // failure paths return non-empty marker text: the caller's isEmpty assertion passes, and the
    // output comparison then fails and shows the marker.
    QTemporaryDir Dir;
    const QString In = Dir.filePath(QStringLiteral("in.txt"));
    QFile F(In);
    if (!F.open(QIODevice::WriteOnly))
        return QStringLiteral("<no temp file>");
    F.write(Source.toUtf8());
    F.close();
    QProcess P;
    P.setWorkingDirectory(RepoRoot);
    // With -e, node puts the first extra argument at process.argv[1], which is where every
    // reference script reads its input path.
    P.start(QStringLiteral("node"), {QStringLiteral("-e"), Script, In});
    // Waits up to 60 s. Only standard output is returned, so a script that throws yields an empty
    // string, which the callers reject with ASSERT_FALSE(isEmpty()).
    if (!P.waitForFinished(60000))
        return QStringLiteral("<node did not finish>");
    return QString::fromUtf8(P.readAllStandardOutput());
}

// Tests that compare against node skip unless three things exist: node on PATH, the terser package
// under RepoRoot, and the bundled terser in the tool scripts folder.
bool ToolsPlaced()
{
    return !QStandardPaths::findExecutable(QStringLiteral("node")).isEmpty() &&
           QFile::exists(RepoRoot + QStringLiteral("/node_modules/terser/package.json")) &&
           QFile::exists(ToolScriptsFolder() + QStringLiteral("/terser/bundle.min.js"));
}

// One recorded reply: the results channel it arrived on, the tool's output, and the error text.
// Every test here treats an empty Error as success.
struct TAnswer
{
    QString Channel, Value, Error;
};

} // namespace

TEST(ToolRunner, OutputsEqualNodeAndEarlyRequestsWait)
{
    // Fails here if PrepareWebEngine never ran at static initialization.
    ASSERT_TRUE(Prepared);
    if (!ToolsPlaced())
        GTEST_SKIP() << "node, node_modules or the placed tool files are missing (scripts/test places them)";
    TChromiumJsExecuter Runner;
    QList<TAnswer> Answers;
    // Both channels feed one list, so the test can check the order in which the answers arrive.
    // The extra shared pointer is ignored.
    auto Record = [&](const QString &C, const QString &V, const QString &E, const std::shared_ptr<void> &) {
        Answers << TAnswer{C, V, E};
    };
    Runner.RegisterEvent(QStringLiteral("QF_EXEC_TERSER_RESULTS"), Record);
    Runner.RegisterEvent(QStringLiteral("QF_EXEC_HTMLBEAUTIFY_RESULTS"), Record);
    // Checked right after construction, while the page is still loading, so the two requests below
    // are made before the page can take them.
    ASSERT_FALSE(Runner.IsReady());
    // Sent before the page exists: they wait for it.
    const QStringList Js = FixtureLines(QStringLiteral("sample.js"));
    const QStringList Html = FixtureLines(QStringLiteral("sample.html"));
    // Terser is requested before the HTML beautifier; the assertions below expect the answers in
    // that same order.
    Runner.ExecTerser(ToolScriptsFolder() + QStringLiteral("/terser/script.js"), Js);
    Runner.ExecHTMLBeautify(ToolScriptsFolder() + QStringLiteral("/beautifyhtml/script.js"),
                            ToolData + QStringLiteral("beautify.json"), Html, QStringLiteral("/site/sample.html"));
    ASSERT_TRUE(WaitFor([&] { return Answers.size() >= 2; }));
    ASSERT_EQ(Answers[0].Channel, QStringLiteral("QF_EXEC_TERSER_RESULTS"));
    EXPECT_EQ(Answers[0].Error, QString());
    // The reference output comes from node running the terser package on LinesPayload(Js), the
    // same joined text the runner receives. minify returns a promise, so its code is written from
    // .then.
    const QString TerserNode = Node(
        QStringLiteral("const fs=require('fs');require(process.cwd()+'/node_modules/terser').minify("
                       "fs.readFileSync(process.argv[1],'utf8')).then(r=>process.stdout.write(r.code))"),
        LinesPayload(Js));
    ASSERT_FALSE(TerserNode.isEmpty());
    // Compared as std::string so that gtest prints both texts in full on a mismatch.
    EXPECT_EQ(Answers[0].Value.toStdString(), TerserNode.toStdString());

    ASSERT_EQ(Answers[1].Channel, QStringLiteral("QF_EXEC_HTMLBEAUTIFY_RESULTS"));
    // The node side passes js-beautify's html options inline: indent of 2, no line wrapping, and
    // indented inner html.
    const QString BeautifyNode = Node(
        QStringLiteral("const fs=require('fs');process.stdout.write(require(process.cwd()+'/node_modules/js-beautify')"
                       ".html(fs.readFileSync(process.argv[1],'utf8'),{indent_size:2,wrap_line_length:0,"
                       "indent_inner_html:true}))"),
        LinesPayload(Html));
    ASSERT_FALSE(BeautifyNode.isEmpty());
    EXPECT_EQ(Answers[1].Value.toStdString(), BeautifyNode.toStdString());
    // Checks that non-ASCII characters from the fixture survive the trip through the page and back
    // as UTF-8.
    EXPECT_TRUE(Answers[1].Value.contains(QStringLiteral("Ünïcödé — ✓")));

    // The next request of the same tool sends only the handler and the text.
    Answers.clear();
    // A single line goes in; terser folds the constant 1 + 2, so the minified answer is "var
    // a=3;".
    Runner.ExecTerser(ToolScriptsFolder() + QStringLiteral("/terser/script.js"), {QStringLiteral("var a = 1 + 2;")});
    ASSERT_TRUE(WaitFor([&] { return Answers.size() >= 1; }));
    EXPECT_EQ(Answers[0].Value, QStringLiteral("var a=3;"));
}

TEST(ToolRunner, AnswersInOrderAThrowingEventStallsNothingExtrasOutliveReplies)
{
    TChromiumJsExecuter Runner;
    // The QfEchoSetUp guard installs the page handler only once. The handler sends the data back
    // on c+'_RESULTS' with an empty error, so "ECHO" answers on "ECHO_RESULTS". Only the first
    // request carries this script; the next two pass an empty script and rely on the handler
    // already being in the page.
    const QString Echo = QStringLiteral(
        "window.QfEchoSetUp||(window.QfEchoSetUp=1,window.Quarnfold_OnData=function(c,d){"
        "QuarnfoldData.SendNative(c+'_RESULTS',d,'');});");
    QStringList Got;
    int Calls = 0;
    std::weak_ptr<void> FirstExtra;
    {
        // Only this block and the runner's registration own Extra. Once the block ends, the
        // registration is the only owner, so FirstExtra shows whether the runner still holds it.
        auto Extra = std::make_shared<QString>(QStringLiteral("block 0"));
        FirstExtra = Extra;
        Runner.RegisterEvent(QStringLiteral("ECHO_RESULTS"),
                             [&](const QString &, const QString &V, const QString &, const std::shared_ptr<void> &X) {
                                 ++Calls;
                                 // Each reply is recorded as value + "/" + the extra passed with
                                 // the registration, e.g. "two/block 0".
                                 Got << V + QLatin1Char('/') + (X ? *static_cast<QString *>(X.get()) : QString());
                                 // Throws on the first delivery. The expectation below still
                                 // requires the second and third replies, in order.
                                 if (Calls == 1)
                                     throw std::runtime_error("event failed");
                             },
                             Extra);
    }
    Runner.ExecJavaScript(Echo, QStringLiteral("ECHO"), QStringLiteral("one"));
    Runner.ExecJavaScript(QString(), QStringLiteral("ECHO"), QStringLiteral("two"));
    Runner.ExecJavaScript(QString(), QStringLiteral("ECHO"), QStringLiteral("three"));
    ASSERT_TRUE(WaitFor([&] { return Got.size() >= 3; }));
    EXPECT_EQ(Got, (QStringList{QStringLiteral("one/block 0"), QStringLiteral("two/block 0"),
                                QStringLiteral("three/block 0")}));
    // The extra stays alive as long as the event is registered; unregistering releases the
    // runner's copy, and the weak pointer then expires.
    EXPECT_FALSE(FirstExtra.expired());
    Runner.UnregisterEvent(QStringLiteral("ECHO_RESULTS"));
    EXPECT_TRUE(FirstExtra.expired());
}

TEST(ToolRunner, AKilledRenderProcessAnswersWaitingRequestsAndComesBack)
{
    TChromiumJsExecuter Runner;
    QList<TAnswer> Answers;
    Runner.RegisterEvent(QStringLiteral("SILENT_RESULTS"),
                         [&](const QString &C, const QString &V, const QString &E, const std::shared_ptr<void> &) {
                             Answers << TAnswer{C, V, E};
                         });
    // The render process ID is read only after the page has loaded.
    ASSERT_TRUE(WaitFor([&] { return Runner.IsReady(); }));
    // A page function that never answers.
    Runner.ExecJavaScript(QStringLiteral("window.Quarnfold_OnData=function(){};"), QStringLiteral("SILENT"),
                          QStringLiteral("x"));
    // Gives the request time to reach the page before the renderer is killed.
    QTest::qWait(200);
    // QWebEnginePage::renderProcessPid returns 0 when there is no render process, so the assertion
    // below requires a live one.
    const qint64 Pid = Runner.Page()->renderProcessPid();
    ASSERT_GT(Pid, 0);
    ::kill(pid_t(Pid), SIGKILL);
    ASSERT_TRUE(WaitFor([&] { return !Answers.isEmpty(); }));
    // The waiting request is answered with a non-empty error rather than being left unanswered.
    EXPECT_FALSE(Answers[0].Error.isEmpty());
    // The page comes back and answers again.
    ASSERT_TRUE(WaitFor([&] { return Runner.IsReady(); }));
    Answers.clear();
    // Sends an echoing handler along with the request to the page that came back; a reply of
    // "back" shows that requests flow again.
    Runner.ExecJavaScript(QStringLiteral("window.Quarnfold_OnData=function(c,d){QuarnfoldData.SendNative(c+'_RESULTS',d,'');};"),
                          QStringLiteral("SILENT"), QStringLiteral("back"));
    ASSERT_TRUE(WaitFor([&] { return !Answers.isEmpty(); }));
    EXPECT_EQ(Answers[0].Value, QStringLiteral("back"));
}

TEST(ToolRunner, LintLimitAndJsHint)
{
    TChromiumJsExecuter Runner;
    QList<TAnswer> Answers;
    Runner.RegisterEvent(QStringLiteral("QF_EXEC_JSHINT_RESULTS"),
                         [&](const QString &C, const QString &V, const QString &E, const std::shared_ptr<void> &) {
                             Answers << TAnswer{C, V, E};
                         });
    const QString Driver = ToolScriptsFolder() + QStringLiteral("/jshint/script.js");
    // Over the limit with an error-limit override: not sent, an error instead.
    Runner.ExecJsLint(Driver, QString(), {QString(LintPayloadLimit + 10, QLatin1Char('a'))}, 50);
    ASSERT_TRUE(WaitFor([&] { return !Answers.isEmpty(); }));
    EXPECT_EQ(Answers[0].Error, LintTooLongError());
    EXPECT_TRUE(Answers[0].Value.isEmpty());
    // Only the second half needs the placed jshint.js.
    if (!QFile::exists(ToolScriptsFolder() + QStringLiteral("/jshint/jshint.js")))
        GTEST_SKIP() << "jshint.js is not placed (scripts/test places it)";
    Answers.clear();
    Runner.ExecJsLint(Driver, QString(), {QStringLiteral("var a = 1"), QStringLiteral("b == null")}, 50);
    ASSERT_TRUE(WaitFor([&] { return !Answers.isEmpty(); }));
    EXPECT_TRUE(Answers[0].Error.isEmpty()) << Answers[0].Error.toStdString();
    EXPECT_TRUE(Answers[0].Value.contains(QLatin1String("\"errors\":[{\"line\":1"))) << Answers[0].Value.toStdString();
}

namespace {

// Builds the full path of a file in the tool scripts folder from its relative path.
QString Script(const QString &Relative)
{
    return ToolScriptsFolder() + QLatin1Char('/') + Relative;
}

// Extends ToolsPlaced with the Prettier, csso and csscomb bundles that the formatter tests load.
bool FormattersPlaced()
{
    return ToolsPlaced() && QFile::exists(Script(QStringLiteral("prettier/standalone.js"))) &&
           QFile::exists(Script(QStringLiteral("csso/csso.js"))) &&
           QFile::exists(Script(QStringLiteral("csscomb/bundle.js")));
}

// Registers a recorder on every results channel in Channels.
void RecordOn(TChromiumJsExecuter &Runner, const QStringList &Channels, QList<TAnswer> &Answers)
{
    // Each lambda captures Answers by reference, so the list must outlive every reply the runner
    // delivers.
    for (const QString &C : Channels)
        Runner.RegisterEvent(C, [&Answers](const QString &Ch, const QString &V, const QString &E,
                                           const std::shared_ptr<void> &) { Answers << TAnswer{Ch, V, E}; });
}

// Returns the first answer that came on Channel, or nullptr if none did. The pointer points into
// Answers and is valid only while the list stays unchanged.
const TAnswer *AnswerOn(const QList<TAnswer> &Answers, const QString &Channel)
{
    for (const TAnswer &A : Answers)
        if (A.Channel == Channel)
            return &A;
    return nullptr;
}

} // namespace

TEST(ToolRunner, FormattersAndCssoEqualNodeRunningThePackages)
{
    if (!FormattersPlaced())
        GTEST_SKIP() << "node, node_modules or the placed tool files are missing (scripts/test places them)";
    TChromiumJsExecuter Runner;
    QList<TAnswer> Answers;
    // A request on a numbered channel answers on the same name with _RESULTS placed before the
    // number: CssoChannel + ":1" answers on "QF_EXEC_CSSO_RESULTS:1".
    RecordOn(Runner,
             {QStringLiteral("QF_EXEC_PRETTIER_RESULTS"), QStringLiteral("QF_EXEC_CSSPRETTIER_RESULTS"),
              QStringLiteral("QF_EXEC_CSSO_RESULTS:1"), QStringLiteral("QF_EXEC_CSSCOMB_RESULTS")},
             Answers);
    const QStringList Js = FixtureLines(QStringLiteral("sample.js"));
    const QStringList Css = FixtureLines(QStringLiteral("sample.css"));
    // Both Prettier drivers share the libraries sent with the first request.
    Runner.ExecPrettier(Script(QStringLiteral("prettier/scriptcss.js")), QString(), Css,
                        QString::fromLatin1(CssPrettierChannel), QStringLiteral("/site/style.css"));
    Runner.ExecPrettier(Script(QStringLiteral("prettier/script.js")), ToolData + QStringLiteral("prettier.json"), Js,
                        QString::fromLatin1(PrettierChannel), QStringLiteral("/site/app.js"));
    // A block of a page answers on its own numbered channel.
    Runner.ExecCSSO(Script(QStringLiteral("csso/script.js")), Css, QString::fromLatin1(CssoChannel) + QStringLiteral(":1"));
    Runner.ExecCSSComb(Script(QStringLiteral("csscomb/script.js")), ToolData + QStringLiteral("csscomb.json"), Css,
                       QString::fromLatin1(CssCombChannel), QStringLiteral("/site/style.css"));
    // Allows 60 s for all four answers. Arrival order is not checked; each answer is found by its
    // channel.
    ASSERT_TRUE(WaitFor([&] { return Answers.size() >= 4; }, 60000));

    // Pairs a results channel with the node script that makes the expected output and the text
    // that script is given.
    struct TPeer
    {
        const char *Results;
        QString NodeScript;
        QString Source;
    };
    const TPeer Peers[] = {
        {"QF_EXEC_CSSPRETTIER_RESULTS",
         QStringLiteral("const fs=require('fs');require(process.cwd()+'/node_modules/prettier').format("
                        "fs.readFileSync(process.argv[1],'utf8'),{parser:'css'}).then(s=>process.stdout.write(s))"),
         LinesPayload(Css)},
        {"QF_EXEC_PRETTIER_RESULTS",
         QStringLiteral("const fs=require('fs');const o=JSON.parse(fs.readFileSync('" TEST_DATA_DIR
                        "/tools/prettier.json','utf8'));require(process.cwd()+'/node_modules/prettier').format("
                        "fs.readFileSync(process.argv[1],'utf8'),o).then(s=>process.stdout.write(s))"),
         LinesPayload(Js)},
        {"QF_EXEC_CSSO_RESULTS:1",
         QStringLiteral("const fs=require('fs');process.stdout.write(require(process.cwd()+'/node_modules/csso')"
                        ".minify(fs.readFileSync(process.argv[1],'utf8')).css)"),
         LinesPayload(Css)},
        {"QF_EXEC_CSSCOMB_RESULTS",
         QStringLiteral("const fs=require('fs');const C=require(process.cwd()+'/node_modules/csscomb');"
                        "new C(JSON.parse(fs.readFileSync('" TEST_DATA_DIR "/tools/csscomb.json','utf8')))"
                        ".processString(fs.readFileSync(process.argv[1],'utf8'),{syntax:'css'})"
                        ".then(s=>process.stdout.write(s))"),
         LinesPayload(Css)},
    };
    for (const TPeer &P : Peers) {
        const TAnswer *A = AnswerOn(Answers, QString::fromLatin1(P.Results));
        ASSERT_NE(A, nullptr) << P.Results;
        EXPECT_EQ(A->Error, QString()) << P.Results;
        // A new node process runs for each peer, and its output must equal the answer byte for
        // byte.
        const QString Expected = Node(P.NodeScript, P.Source);
        ASSERT_FALSE(Expected.isEmpty()) << P.Results;
        EXPECT_EQ(A->Value.toStdString(), Expected.toStdString()) << P.Results;
    }
    // The options were read: no semicolons, single quotes, four blanks.
    EXPECT_TRUE(AnswerOn(Answers, QStringLiteral("QF_EXEC_PRETTIER_RESULTS"))->Value.contains(
        QStringLiteral("    console.log(greet('Ünïcödé wörld', 3))\n")));
}

TEST(ToolRunner, CssFormatterStyleOptionsAndLineNumberedErrors)
{
    if (!FormattersPlaced())
        GTEST_SKIP() << "the placed tool files are missing (scripts/test places them)";
    // Holds one options file per case for the whole test, so each file still exists when its
    // request is handled.
    QTemporaryDir Dir;
    struct TCase
    {
        const char *Options;
        QString Source;
        QString Expected;
    };
    const QString Rule = QStringLiteral("a,b>c{color:#abc}");
    // Each case pairs an options JSON with its input and the exact expected output. For example,
    // {} puts each selector of a group on its own line ("a,\nb > c {"), and openingBraceNewLine
    // moves the brace onto the next line.
    const TCase Cases[] = {
        {"{}", Rule, QStringLiteral("a,\nb > c {\n  color: #abc;\n}\n")},
        {"{\"openingBraceNewLine\": true}", Rule, QStringLiteral("a,\nb > c\n{\n  color: #abc;\n}\n")},
        {"{\"selectorGroupSpacing\": \"space\"}", Rule, QStringLiteral("a, b > c {\n  color: #abc;\n}\n")},
        {"{\"selectorGroupSpacing\": \"keep\"}", QStringLiteral("a,\nb, c{top:0}"),
         QStringLiteral("a,\nb, c {\n  top: 0;\n}\n")},
        {"{\"colorsUpperCase\": true}", QStringLiteral("a{color:#abc;content:'#abc'}"),
         QStringLiteral("a {\n  color: #ABC;\n  content: \"#abc\";\n}\n")},
        {"{\"printWidth\": 20}", QStringLiteral(".aaaa .bbbb > .cccc{top:0}"),
         QStringLiteral(".aaaa\n  .bbbb\n  > .cccc {\n  top: 0;\n}\n")},
        {"{\"printWidth\": 20, \"preventSplittingSelector\": true}", QStringLiteral(".aaaa .bbbb > .cccc{top:0}"),
         QStringLiteral(".aaaa .bbbb > .cccc {\n  top: 0;\n}\n")},
        {"{\"parser\": \"scss\", \"tabWidth\": 4}", QStringLiteral("a{ b{top:0} }"),
         QStringLiteral("a {\n    b {\n        top: 0;\n    }\n}\n")},
    };
    TChromiumJsExecuter Runner;
    QList<TAnswer> Answers;
    QStringList Results;
    // Case i answers on "QF_EXEC_CSSPRETTIER_RESULTS:i", so Results[i] lines up with Cases[i]. The
    // two error channels follow after the cases.
    for (int i = 0; i < int(std::size(Cases)); ++i)
        Results << QStringLiteral("QF_EXEC_CSSPRETTIER_RESULTS:%1").arg(i);
    Results << QStringLiteral("QF_EXEC_PRETTIER_RESULTS") << QStringLiteral("QF_EXEC_CSSCOMB_RESULTS");
    RecordOn(Runner, Results, Answers);
    for (int i = 0; i < int(std::size(Cases)); ++i) {
        const QString Options = Dir.filePath(QStringLiteral("o%1.json").arg(i));
        QFile F(Options);
        ASSERT_TRUE(F.open(QIODevice::WriteOnly));
        F.write(Cases[i].Options);
        F.close();
        // Case i is requested on "QF_EXEC_CSSPRETTIER:i", which is what gives each case its own
        // numbered results channel.
        Runner.ExecPrettier(Script(QStringLiteral("prettier/scriptcss.js")), Options, {Cases[i].Source},
                            QStringLiteral("QF_EXEC_CSSPRETTIER:%1").arg(i), QStringLiteral("/site/a.css"));
    }
    // Errors name the line of the text sent, for the editor's caret.
    Runner.ExecPrettier(Script(QStringLiteral("prettier/script.js")), QString(),
                        {QStringLiteral("var a = 1;"), QStringLiteral("var = ;")}, QString::fromLatin1(PrettierChannel));
    Runner.ExecCSSComb(Script(QStringLiteral("csscomb/script.js")), QString(),
                       {QStringLiteral("a { color: red; }"), QStringLiteral("b { $x: 1 ")},
                       QString::fromLatin1(CssCombChannel), QStringLiteral("/site/a.scss"));
    // Waits for one answer per case plus the two error answers, 10 in all.
    ASSERT_TRUE(WaitFor([&] { return Answers.size() >= int(std::size(Cases)) + 2; }, 60000));
    for (int i = 0; i < int(std::size(Cases)); ++i) {
        const TAnswer *A = AnswerOn(Answers, Results[i]);
        ASSERT_NE(A, nullptr) << Cases[i].Options;
        EXPECT_EQ(A->Error, QString()) << Cases[i].Options;
        EXPECT_EQ(A->Value.toStdString(), Cases[i].Expected.toStdString()) << Cases[i].Options;
    }
    const TAnswer *Js = AnswerOn(Answers, QStringLiteral("QF_EXEC_PRETTIER_RESULTS"));
    ASSERT_NE(Js, nullptr);
    EXPECT_TRUE(Js->Error.startsWith(QStringLiteral("[2] "))) << Js->Error.toStdString();
    const TAnswer *Comb = AnswerOn(Answers, QStringLiteral("QF_EXEC_CSSCOMB_RESULTS"));
    ASSERT_NE(Comb, nullptr);
    EXPECT_TRUE(Comb->Error.startsWith(QLatin1Char('['))) << Comb->Error.toStdString();
    EXPECT_TRUE(Comb->Value.isEmpty());
}

TEST(ToolRunner, MissingScriptIsReportedAndSentAgainLater)
{
    QTemporaryDir Dir;
    TChromiumJsExecuter Runner;
    QList<TAnswer> Answers;
    RecordOn(Runner, {QStringLiteral("QF_EXEC_CSSO_RESULTS")}, Answers);
    // The library is missing from the script's folder: an error, nothing sent.
    const QString Driver = Dir.filePath(QStringLiteral("script.js"));
    QFile F(Driver);
    ASSERT_TRUE(F.open(QIODevice::WriteOnly));
    // The driver defines the QF_EXEC_CSSO handler, which calls csso.minify and replies with its
    // css.
    F.write("QfTools.QF_EXEC_CSSO = function (c, p) { QfReply(c, csso.minify(p).css, ''); };");
    F.close();
    Runner.ExecCSSO(Driver, {QStringLiteral("a { color: red }")}, QString::fromLatin1(CssoChannel));
    ASSERT_TRUE(WaitFor([&] { return !Answers.isEmpty(); }));
    EXPECT_TRUE(Answers[0].Error.contains(QStringLiteral("csso.js"))) << Answers[0].Error.toStdString();
    // Once the library is there, the next request sends it.
    QFile Lib(Dir.filePath(QStringLiteral("csso.js")));
    ASSERT_TRUE(Lib.open(QIODevice::WriteOnly));
    // This stub strips all whitespace, so "a { color: red }" becomes "a{color:red}". The expected
    // value therefore comes from the stub rather than from the real csso.
    Lib.write("var csso = { minify: function (s) { return { css: s.replace(/\\s+/g, '') }; } };");
    Lib.close();
    Answers.clear();
    Runner.ExecCSSO(Driver, {QStringLiteral("a { color: red }")}, QString::fromLatin1(CssoChannel));
    ASSERT_TRUE(WaitFor([&] { return !Answers.isEmpty(); }));
    EXPECT_EQ(Answers[0].Error, QString());
    EXPECT_EQ(Answers[0].Value, QStringLiteral("a{color:red}"));
}
