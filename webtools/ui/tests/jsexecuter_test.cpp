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

const bool Prepared = (PrepareWebEngine(), true);
const QString ToolData = QStringLiteral(TEST_DATA_DIR "/tools/");
const QString RepoRoot = QDir::cleanPath(QStringLiteral(TEST_DATA_DIR "/../../../.."));

template <typename F> bool WaitFor(F Condition, int Ms = 30000)
{
    QElapsedTimer T;
    T.start();
    while (!Condition() && T.elapsed() < Ms)
        QTest::qWait(10);
    return Condition();
}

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
    QTemporaryDir Dir;
    const QString In = Dir.filePath(QStringLiteral("in.txt"));
    QFile F(In);
    if (!F.open(QIODevice::WriteOnly))
        return QStringLiteral("<no temp file>");
    F.write(Source.toUtf8());
    F.close();
    QProcess P;
    P.setWorkingDirectory(RepoRoot);
    P.start(QStringLiteral("node"), {QStringLiteral("-e"), Script, In});
    if (!P.waitForFinished(60000))
        return QStringLiteral("<node did not finish>");
    return QString::fromUtf8(P.readAllStandardOutput());
}

bool ToolsPlaced()
{
    return !QStandardPaths::findExecutable(QStringLiteral("node")).isEmpty() &&
           QFile::exists(RepoRoot + QStringLiteral("/node_modules/terser/package.json")) &&
           QFile::exists(ToolScriptsFolder() + QStringLiteral("/terser/bundle.min.js"));
}

struct TAnswer
{
    QString Channel, Value, Error;
};

} // namespace

TEST(ToolRunner, OutputsEqualNodeAndEarlyRequestsWait)
{
    ASSERT_TRUE(Prepared);
    if (!ToolsPlaced())
        GTEST_SKIP() << "node, node_modules or the placed tool files are missing (scripts/test places them)";
    TChromiumJsExecuter Runner;
    QList<TAnswer> Answers;
    auto Record = [&](const QString &C, const QString &V, const QString &E, const std::shared_ptr<void> &) {
        Answers << TAnswer{C, V, E};
    };
    Runner.RegisterEvent(QStringLiteral("QF_EXEC_TERSER_RESULTS"), Record);
    Runner.RegisterEvent(QStringLiteral("QF_EXEC_HTMLBEAUTIFY_RESULTS"), Record);
    ASSERT_FALSE(Runner.IsReady());
    // Sent before the page exists: they wait for it.
    const QStringList Js = FixtureLines(QStringLiteral("sample.js"));
    const QStringList Html = FixtureLines(QStringLiteral("sample.html"));
    Runner.ExecTerser(ToolScriptsFolder() + QStringLiteral("/terser/driver.js"), Js);
    Runner.ExecHTMLBeautify(ToolScriptsFolder() + QStringLiteral("/htmlbeautify/driver.js"),
                            ToolData + QStringLiteral("beautify.json"), Html, QStringLiteral("/site/sample.html"));
    ASSERT_TRUE(WaitFor([&] { return Answers.size() >= 2; }));
    ASSERT_EQ(Answers[0].Channel, QStringLiteral("QF_EXEC_TERSER_RESULTS"));
    EXPECT_EQ(Answers[0].Error, QString());
    const QString TerserNode = Node(
        QStringLiteral("const fs=require('fs');require(process.cwd()+'/node_modules/terser').minify("
                       "fs.readFileSync(process.argv[1],'utf8')).then(r=>process.stdout.write(r.code))"),
        LinesPayload(Js));
    ASSERT_FALSE(TerserNode.isEmpty());
    EXPECT_EQ(Answers[0].Value.toStdString(), TerserNode.toStdString());

    ASSERT_EQ(Answers[1].Channel, QStringLiteral("QF_EXEC_HTMLBEAUTIFY_RESULTS"));
    const QString BeautifyNode = Node(
        QStringLiteral("const fs=require('fs');process.stdout.write(require(process.cwd()+'/node_modules/js-beautify')"
                       ".html(fs.readFileSync(process.argv[1],'utf8'),{indent_size:2,wrap_line_length:0,"
                       "indent_inner_html:true}))"),
        LinesPayload(Html));
    ASSERT_FALSE(BeautifyNode.isEmpty());
    EXPECT_EQ(Answers[1].Value.toStdString(), BeautifyNode.toStdString());
    EXPECT_TRUE(Answers[1].Value.contains(QStringLiteral("Ünïcödé — ✓")));

    // The next request of the same tool sends only the handler and the text.
    Answers.clear();
    Runner.ExecTerser(ToolScriptsFolder() + QStringLiteral("/terser/driver.js"), {QStringLiteral("var a = 1 + 2;")});
    ASSERT_TRUE(WaitFor([&] { return Answers.size() >= 1; }));
    EXPECT_EQ(Answers[0].Value, QStringLiteral("var a=3;"));
}

TEST(ToolRunner, AnswersInOrderAThrowingEventStallsNothingExtrasOutliveReplies)
{
    TChromiumJsExecuter Runner;
    const QString Echo = QStringLiteral(
        "window.QfEchoSetUp||(window.QfEchoSetUp=1,window.Quarnfold_OnData=function(c,d){"
        "QuarnfoldData.SendNative(c+'_RESULTS',d,'');});");
    QStringList Got;
    int Calls = 0;
    std::weak_ptr<void> FirstExtra;
    {
        auto Extra = std::make_shared<QString>(QStringLiteral("block 0"));
        FirstExtra = Extra;
        Runner.RegisterEvent(QStringLiteral("ECHO_RESULTS"),
                             [&](const QString &, const QString &V, const QString &, const std::shared_ptr<void> &X) {
                                 ++Calls;
                                 Got << V + QLatin1Char('/') + (X ? *static_cast<QString *>(X.get()) : QString());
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
    ASSERT_TRUE(WaitFor([&] { return Runner.IsReady(); }));
    // A page function that never answers.
    Runner.ExecJavaScript(QStringLiteral("window.Quarnfold_OnData=function(){};"), QStringLiteral("SILENT"),
                          QStringLiteral("x"));
    QTest::qWait(200);
    const qint64 Pid = Runner.Page()->renderProcessPid();
    ASSERT_GT(Pid, 0);
    ::kill(pid_t(Pid), SIGKILL);
    ASSERT_TRUE(WaitFor([&] { return !Answers.isEmpty(); }));
    EXPECT_FALSE(Answers[0].Error.isEmpty());
    // The page comes back and answers again.
    ASSERT_TRUE(WaitFor([&] { return Runner.IsReady(); }));
    Answers.clear();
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
    const QString Driver = ToolScriptsFolder() + QStringLiteral("/jshint/driver.js");
    // Over the limit with an error-limit override: not sent, an error instead.
    Runner.ExecJsLint(Driver, QString(), {QString(LintPayloadLimit + 10, QLatin1Char('a'))}, 50);
    ASSERT_TRUE(WaitFor([&] { return !Answers.isEmpty(); }));
    EXPECT_EQ(Answers[0].Error, LintTooLongError());
    EXPECT_TRUE(Answers[0].Value.isEmpty());
    if (!QFile::exists(ToolScriptsFolder() + QStringLiteral("/jshint/jshint.js")))
        GTEST_SKIP() << "jshint.js is not placed (scripts/test places it)";
    Answers.clear();
    Runner.ExecJsLint(Driver, QString(), {QStringLiteral("var a = 1"), QStringLiteral("b == null")}, 50);
    ASSERT_TRUE(WaitFor([&] { return !Answers.isEmpty(); }));
    EXPECT_TRUE(Answers[0].Error.isEmpty()) << Answers[0].Error.toStdString();
    EXPECT_TRUE(Answers[0].Value.contains(QLatin1String("\"errors\":[{\"line\":1"))) << Answers[0].Value.toStdString();
}
