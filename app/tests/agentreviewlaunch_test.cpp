// AI ▸ Open Claude Code with a stand-in agent first on the PATH: the agent
// finds the program's agent server through its lock file, proposes a
// change with openDiff, the AI Code Preview opens on "Diff", and "Accept and
// Save" answers FILE_SAVED with the proposal byte for byte.
#include "agentfeatures.h"
#include "agentlauncher.h"
#include "constants.h"
#include "frmaipreview.h"
#include "programharness.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPushButton>
#include <QScopeGuard>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QWebEnginePage>

// The whole launch is driven from outside the program: a script on PATH stands in for the agent
// command, and environment variables tell it what to propose. The test then waits for the answer
// file that the script writes.
TEST(AgentReviewLaunch, OpenClaudeCodesProposalIsReviewedAndAccepted)
{
    // The temporary folder goes first on PATH, so the launch finds the script written here before
    // any installed command of the same name. The folder is removed when the test ends.
    QTemporaryDir bin;
    {
        QFile claude(bin.path() + QStringLiteral("/claude"));
        ASSERT_TRUE(claude.open(QIODevice::WriteOnly));
        // The compiler joins the string literals, so TEST_DATA_DIR has to be a string-literal
        // macro. The script only hands over to node with the test data script.
        claude.write(("#!/bin/sh\nexec node '" TEST_DATA_DIR "/claude-opendiff.js'\n"));
        claude.close();
        // Without the owner's execute bit, the shell's PATH lookup would pass over the file.
        claude.setPermissions(claude.permissions() | QFileDevice::ExeOwner);
    }
    const QByteArray oldPath = qgetenv("PATH");
    // The guard puts the old PATH back on every way out of the test, including a failed ASSERT, so
    // later tests see the usual search path.
    auto restore = qScopeGuard([&] { qputenv("PATH", oldPath); });
    // Only /usr/bin and /bin follow the temporary folder, so sh and node have to be found there.
    qputenv("PATH", (bin.path() + QStringLiteral(":/usr/bin:/bin")).toUtf8());
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    const QString file = h.WriteFile(QStringLiteral("site/app.js"), "const a = 1;\nconst b = 2;\n");
    // The proposal uses CR LF and a trailing space, unlike the file's LF text. Any line-end or
    // whitespace change made on accepting would then fail the byte-for-byte check at the end.
    const QString proposal = QStringLiteral("const a = 1;\r\nconst b = 20;  \r\n");
    const QString answerFile = bin.path() + QStringLiteral("/answer.json");
    // The launched child inherits these variables.
    qputenv("VELLUMO_STANDIN_FILE", file.toUtf8());
    qputenv("VELLUMO_STANDIN_TEXT", proposal.toUtf8());
    qputenv("VELLUMO_STANDIN_ANSWER", answerFile.toUtf8());
    AccountToken = QStringLiteral("tok-agents");
    AccountUsername = AgentAccountNames().value(0);
    // The token and account name are set first, so the availability check runs with a logged-in
    // account.
    UpdateAgentCliAvailability();

    bool onDiff = false;
    TModalSteps steps({[&] {
                           TfmAIPreview *f = ShownAIChangePreview();
                           // The step reports false until the preview is visible, its page has
                           // loaded and the page title starts with diff-ready. Only then does it
                           // look at the form and accept.
                           if (!f || !f->isVisible() || !f->PageLoaded() ||
                               !f->Page()->title().startsWith(u"diff-ready"))
                               return false;
                           // The preview's place is recorded before the click, while the form is
                           // still shown. It is true only if the Diff tab is current and the title
                           // names the edited file.
                           onDiff = f->PageControl->currentWidget() == f->tsDiff &&
                                    f->windowTitle() == QStringLiteral("Update File: app.js");
                           f->btnAcceptFile->click();
                           return true;
                       }},
                      60000);
    ASSERT_TRUE(h.Run(QStringLiteral("ActAIClaudeCode")));
    // Sixty seconds leaves room for node to start and for the preview page to load.
    ASSERT_TRUE(h.WaitFor([&] { return QFile::exists(answerFile); }, 60000));
    EXPECT_FALSE(steps.Failed);
    EXPECT_TRUE(onDiff);
    QFile f(answerFile);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Missing members give empty values here, so a malformed answer fails at the size check below
    // rather than crashing.
    const QJsonArray content = QJsonDocument::fromJson(f.readAll()).object()["result"].toObject()["content"].toArray();
    ASSERT_EQ(content.size(), 2);
    EXPECT_EQ(content[0].toObject()["text"].toString(), QStringLiteral("FILE_SAVED"));
    EXPECT_EQ(content[1].toObject()["text"].toString(), proposal);
}
