// The coding agents from the AI menu of the running program, each a node
// stand-in ("claude", "codex" in tests/data/agents) first on the PATH that
// connects with the MCP SDK's own clients: Claude Code finds the agent server
// through its lock file and the HTTP server through --mcp-config, Codex
// through its "-c" override and the token variable. Their openDiff calls
// open the AI Code Preview; the answers, the edit note and the post-hook's
// output are what the agent receives.
#include "agentfeatures.h"
#include "agentcli.h"
#include "agentlauncher.h"
#include "agentreview.h"
#include "aichangepreview.h"
#include "constants.h"
#include "frmaipreview.h"
#include "programharness.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QWebEnginePage>

namespace {

// The node stand-ins linked into a folder first on the PATH, the calls they
// are to make, and the records they leave.
class TNodeAgents
{
public:
    TNodeAgents() : FOldPath(qgetenv("PATH"))
    {
        QDir().mkpath(FDir.path() + QStringLiteral("/bin"));
        QDir().mkpath(Records());
        for (const char *name : {"claude", "codex"})
            QFile::link(QStringLiteral(TEST_DATA_DIR "/agents/") + QLatin1String(name),
                        FDir.path() + QStringLiteral("/bin/") + QLatin1String(name));
        qputenv("PATH", (FDir.path() + QStringLiteral("/bin:/usr/bin:/bin")).toUtf8());
        qputenv("VELLUMO_STANDIN_RECORDS", Records().toUtf8());
        qputenv("VELLUMO_STANDIN_CALLS", (FDir.path() + QStringLiteral("/calls.json")).toUtf8());
    }
    ~TNodeAgents()
    {
        qputenv("PATH", FOldPath);
        qunsetenv("VELLUMO_STANDIN_RECORDS");
        qunsetenv("VELLUMO_STANDIN_CALLS");
    }
    QString Records() const { return FDir.path() + QStringLiteral("/records"); }
    void SetCalls(const QJsonArray &Calls)
    {
        QFile f(FDir.path() + QStringLiteral("/calls.json"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QJsonDocument(Calls).toJson());
    }
    // The record of the agent's run once it holds Results results (or an
    // error); empty while there is none.
    QJsonObject Record(const QString &Agent, int Results) const
    {
        for (const QFileInfo &fi : QDir(Records()).entryInfoList({Agent + QStringLiteral("-*.json")}, QDir::Files)) {
            QFile f(fi.filePath());
            if (!f.open(QIODevice::ReadOnly))
                continue;
            const QJsonObject r = QJsonDocument::fromJson(f.readAll()).object();
            if (r.contains(u"error") || r[u"results"].toArray().size() >= Results)
                return r;
        }
        return {};
    }

private:
    QTemporaryDir FDir;
    QByteArray FOldPath;
};

QJsonObject OpenDiffCall(const QString &File, const QString &Contents, bool PostHook = false)
{
    return {{"tool", "openDiff"},
            {"postHook", PostHook},
            {"args", QJsonObject{{"old_file_path", File},
                                 {"new_file_path", File},
                                 {"new_file_contents", Contents},
                                 {"tab_name", QFileInfo(File).fileName()}}}};
}

QStringList ResultTexts(const QJsonValue &Result)
{
    QStringList texts;
    for (const QJsonValue &c : Result[u"content"].toArray())
        texts << c[u"text"].toString();
    return texts;
}

// The review of File shown, its diff page drawn.
TfmAIPreview *ReviewOf(const QString &File, bool Page)
{
    TfmAIPreview *f = ShownAIChangePreview();
    if (!f || !f->isVisible() || !f->windowTitle().endsWith(QStringLiteral(": ") + QFileInfo(File).fileName()))
        return nullptr;
    if (Page && (!f->PageLoaded() || !f->Page()->title().startsWith(u"diff-ready")))
        return nullptr;
    return f;
}

QVariant PageEval(TfmAIPreview *Form, const QString &Script)
{
    // The answer may come after the wait gave up: it then lands in the
    // shared state, never in a gone frame.
    auto state = std::make_shared<std::pair<bool, QVariant>>(false, QVariant());
    Form->Page()->runJavaScript(Script, [state](const QVariant &V) {
        state->second = V;
        state->first = true;
    });
    QElapsedTimer t;
    t.start();
    while (!state->first && t.elapsed() < 10000)
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    return state->second;
}

QByteArray FileBytesOf(const QString &File)
{
    QFile f(File);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<none>");
}

void AllowAgentsForTest()
{
    AccountToken = QStringLiteral("tok-agents");
    AccountUsername = AgentAccountNames().value(0);
    UpdateAgentCliAvailability();
}

} // namespace

// AI ▸ Open Claude Code: the stand-in reaches both servers; its first
// proposal (CR LF, trailing blanks) is accepted as proposed on "Diff" and
// answered byte for byte, and the post-hook then prints nothing; its second
// is edited on the page and answered with the edit and its LF line ends, and
// the edit note reaches the agent through the post-hook, which deletes it.
// The IDE writes neither file: the agent does.
TEST(AgentReviewLaunch, OpenClaudeCodesProposalsAreReviewedOnTheDiffPage)
{
    TNodeAgents agents;
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    const QString script = h.WriteFile(QStringLiteral("site/app.js"), "const a = 1;\nconst b = 2;\n");
    const QString style = h.WriteFile(QStringLiteral("site/style.css"), "p {\n  margin: 0;\n}\n");
    const QString proposal = QStringLiteral("const a = 1;\r\nconst b = 20;  \r\n");
    const QString styleProposal = QStringLiteral("p {\n  margin: 1em;\n}\n");
    agents.SetCalls({OpenDiffCall(script, proposal, true), OpenDiffCall(style, styleProposal, true)});
    AllowAgentsForTest();

    bool onDiff = false;
    TModalSteps steps({[&] {
                           TfmAIPreview *f = ReviewOf(script, true);
                           if (!f)
                               return false;
                           onDiff = f->PageControl->currentWidget() == f->tsDiff &&
                                    f->windowTitle() == QStringLiteral("Update File: app.js");
                           f->btnAcceptFile->click();
                           return true;
                       },
                       [&] {
                           TfmAIPreview *f = ReviewOf(style, true);
                           if (!f)
                               return false;
                           PageEval(f, QStringLiteral(
                                           "(function(){var v=DiffKit.EditorView.findFromDOM(document.querySelector("
                                           "'.cm-merge-b'));v.dispatch({changes:{from:v.state.doc.length,"
                                           "insert:'a {\\n  color: red;\\n}\\n'}});})()"));
                           f->btnAcceptFile->click();
                           return true;
                       }},
                      60000);
    ASSERT_TRUE(h.Run(QStringLiteral("ActAIClaudeCode")));
    QJsonObject r;
    ASSERT_TRUE(h.WaitFor([&] { return !(r = agents.Record(QStringLiteral("claude"), 2)).isEmpty(); }, 90000));
    ASSERT_FALSE(r.contains(u"error")) << r[u"error"].toString().toStdString();
    EXPECT_FALSE(steps.Failed);
    EXPECT_TRUE(onDiff);

    // Started from an argv with both launch files; its variables in its own
    // environment only.
    const QJsonArray argv = r[u"argv"].toArray();
    EXPECT_TRUE(argv.contains(QJsonValue(QStringLiteral("--mcp-config"))));
    EXPECT_TRUE(argv.contains(QJsonValue(AgentMcpConfigFile())));
    EXPECT_TRUE(argv.contains(QJsonValue(AgentSettingsFile())));
    EXPECT_EQ(r[u"env"][u"ENABLE_IDE_INTEGRATION"].toString(), QStringLiteral("true"));
    EXPECT_FALSE(r[u"env"][u"CLAUDE_CODE_SSE_PORT"].toString().isEmpty());
    EXPECT_FALSE(qEnvironmentVariableIsSet("CLAUDE_CODE_SSE_PORT"));
    EXPECT_TRUE(r[u"servers"][u"ide"].toArray().contains(QJsonValue(QStringLiteral("openDiff"))));
    EXPECT_FALSE(r[u"servers"][u"config"].toArray().isEmpty());

    const QJsonArray results = r[u"results"].toArray();
    ASSERT_EQ(results.size(), 2);
    EXPECT_EQ(ResultTexts(results[0]), (QStringList{QStringLiteral("FILE_SAVED"), proposal}));
    EXPECT_EQ(ResultTexts(results[1]),
              (QStringList{QStringLiteral("FILE_SAVED"), styleProposal + QStringLiteral("a {\n  color: red;\n}\n")}));
    const QJsonArray hooks = r[u"hooks"].toArray();
    ASSERT_EQ(hooks.size(), 2);
    EXPECT_EQ(hooks[0].toString(), QString());
    const QJsonObject post = QJsonDocument::fromJson(hooks[1].toString().toUtf8()).object();
    EXPECT_EQ(post[u"hookSpecificOutput"][u"hookEventName"].toString(), QStringLiteral("PostToolUse"));
    EXPECT_EQ(post[u"hookSpecificOutput"][u"additionalContext"].toString(), UserEditNote(style));
    EXPECT_FALSE(QFileInfo::exists(EditNoteFile()));
    EXPECT_EQ(FileBytesOf(script), QByteArray("const a = 1;\nconst b = 2;\n"));
    EXPECT_EQ(FileBytesOf(style), QByteArray("p {\n  margin: 0;\n}\n"));
}

// The Codex command: the stand-in reads its server from the "-c" override
// and its token from the variable the override names; the bridge saves each
// accepted proposal itself, a new file into a folder that does not exist yet
// (reviewed on "Complete" only) as well as an open file reviewed on "Diff".
TEST(AgentReviewLaunch, CodexProposalsAreSavedByTheBridge)
{
    TNodeAgents agents;
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    const QString existing = h.WriteFile(QStringLiteral("site/main.js"), "let x = 1;\n");
    const QString fresh = h.Path(QStringLiteral("site/lib/new/util.js"));
    const QString proposal = QStringLiteral("let x = 2;\r\nlet y = 3;  \r\n");
    agents.SetCalls({OpenDiffCall(fresh, QStringLiteral("export const y = 2;\n")), OpenDiffCall(existing, proposal)});
    AllowAgentsForTest();

    bool onlyComplete = false;
    TModalSteps steps({[&] {
                           TfmAIPreview *f = ReviewOf(fresh, false);
                           if (!f)
                               return false;
                           onlyComplete = f->PageControl->currentWidget() == f->tsNormal &&
                                          !f->PageControl->isTabVisible(f->PageControl->indexOf(f->tsDiff));
                           f->btnAcceptFile->click();
                           return true;
                       },
                       [&] {
                           TfmAIPreview *f = ReviewOf(existing, true);
                           if (!f)
                               return false;
                           f->btnAcceptFile->click();
                           return true;
                       }},
                      60000);
    ASSERT_TRUE(h.Run(QStringLiteral("ActAICodex")));
    QJsonObject r;
    ASSERT_TRUE(h.WaitFor([&] { return !(r = agents.Record(QStringLiteral("codex"), 2)).isEmpty(); }, 90000));
    ASSERT_FALSE(r.contains(u"error")) << r[u"error"].toString().toStdString();
    EXPECT_FALSE(steps.Failed);
    EXPECT_TRUE(onlyComplete);
    EXPECT_FALSE(r[u"env"][u"HARROWMERE_CODEX_IDE_TOKEN"].toString().isEmpty());
    EXPECT_FALSE(qEnvironmentVariableIsSet("HARROWMERE_CODEX_IDE_TOKEN"));

    const QJsonArray results = r[u"results"].toArray();
    ASSERT_EQ(results.size(), 2);
    EXPECT_EQ(ResultTexts(results[0]).mid(0, 2),
              (QStringList{QStringLiteral("FILE_SAVED"), QStringLiteral("export const y = 2;\n")}));
    EXPECT_EQ(ResultTexts(results[1]).mid(0, 2), (QStringList{QStringLiteral("FILE_SAVED"), proposal}));
    EXPECT_EQ(FileBytesOf(fresh), QByteArray("export const y = 2;\n"));
    EXPECT_EQ(FileBytesOf(existing), proposal.toUtf8());
}

// A proposal for a file of thousands of lines is reviewed change by change:
// the diff page compares lines first, so thirty changes spread over the file
// stay thirty changes (not one stretch from the first to the last), the
// first is in sight, and an untouched line between two is not marked.
TEST(AgentReviewLaunch, ALongFilesChangesAreShownApart)
{
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    QStringList lines;
    for (int i = 1; i <= 3000; ++i)
        lines << QStringLiteral("  const value%1 = compute(%1);").arg(i);
    const QString current = lines.join(u'\n') + u'\n';
    for (int i = 100; i <= 3000; i += 100)
        lines[i - 1] += QStringLiteral(" // checked");
    const QString proposal = lines.join(u'\n') + u'\n';
    QString title, firstChanged, between;
    TModalSteps steps({[&] {
                           TfmAIPreview *f = ReviewOf(QStringLiteral("long.js"), true);
                           if (!f)
                               return false;
                           title = f->Page()->title();
                           firstChanged = PageEval(f, QStringLiteral("(document.querySelector('.cm-merge-b "
                                                                     ".cm-changedLine')||{}).textContent||''"))
                                              .toString();
                           PageEval(f, QStringLiteral("(function(){var v=DiffKit.EditorView.findFromDOM("
                                                      "document.querySelector('.cm-merge-b'));v.dispatch({effects:"
                                                      "DiffKit.EditorView.scrollIntoView(v.state.doc.line(1050).from,"
                                                      "{y:'center'})});})()"));
                           return true;
                       },
                       [&] {
                           TfmAIPreview *f = ShownAIChangePreview();
                           between = PageEval(f, QStringLiteral(
                                                     "Array.from(document.querySelectorAll('.cm-merge-b .cm-line'))"
                                                     ".filter(function(e){return e.textContent.indexOf("
                                                     "'compute(1050)')>=0;}).map(function(e){return e.className;})"
                                                     ".join('|')"))
                                         .toString();
                           if (between.isEmpty())
                               return false;
                           f->btnDenyFile->click();
                           return true;
                       }});
    QString message, final;
    EXPECT_EQ(ShowAIChangePreview(QStringLiteral("long.js"), current, proposal, true, nullptr, message, final, false),
              AIPreviewDenied);
    EXPECT_FALSE(steps.Failed);
    EXPECT_EQ(title, QStringLiteral("diff-ready 30"));
    EXPECT_EQ(firstChanged, QStringLiteral("  const value100 = compute(100); // checked"));
    EXPECT_FALSE(between.contains(QStringLiteral("cm-changedLine"))) << between.toStdString();
}
