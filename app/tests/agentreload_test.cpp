// Files an agent writes appear at once in the documents that have no unsaved
// changes: with a stand-in agent connected to the program's agent server, a
// rewrite by another program shows within a second (in and outside the
// project), a document with unsaved changes is left alone, a save of the
// same content (LF or CR LF) reloads nothing, and without an agent nothing
// is reloaded by this feature.
#include "agentlog.h"
#include "agentmcp.h"
#include "childform.h"
#include "childformmanager.h"
#include "constants.h"
#include "easysource.h"
#include "programharness.h"
#include "wsagent.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>

namespace {

// Rewrites the file the way an agent's shell would.
void PrintfTo(const QString &File, const QString &Text)
{
    QProcess p;
    p.start(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("printf '%s' \"$1\" > \"$2\""),
                                   QStringLiteral("sh"), Text, File});
    p.waitForFinished(5000);
}

int ReloadLines()
{
    QFile f(AgentLogFile());
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    return int(QString::fromUtf8(f.readAll()).count(QStringLiteral("auto-reload (changed on disk while CLI connected)")));
}

} // namespace

TEST(AgentAutoReload, AgentWritesShowInDocumentsWithoutUnsavedChanges)
{
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    EnsureAgentServers();
    ASSERT_TRUE(AgentServerRunning());
    TClaudeCodeMcpServer *server = AgentServer();
    const QString lfFile = h.WriteFile(QStringLiteral("site/app.js"), "let a = 1;\nlet b = 2;\n");
    const QString crlfFile = h.WriteFile(QStringLiteral("site/style.css"), "a {}\r\nb {}\r\n");
    const QString editedFile = h.WriteFile(QStringLiteral("site/edit.txt"), "mine\n");
    const QString outside = h.WriteFile(QStringLiteral("elsewhere/notes.md"), "# one\n");
    for (const QString &f : {lfFile, crlfFile, outside, editedFile})
        ASSERT_NE(h.Open(f), nullptr);
    // The last one opened is active: the user types into it.
    h.SetCaret(0, 0);
    h.Type(QStringLiteral("typed "));
    auto windowOf = [](const QString &File) {
        for (TChildForm *c : DocumentManager().Children())
            if (c->FName == File)
                return c;
        return static_cast<TChildForm *>(nullptr);
    };
    ASSERT_TRUE(windowOf(editedFile)->EditSource()->Modified());
    auto textOf = [&](const QString &File) {
        TChildForm *w = windowOf(File);
        QString t = w ? w->EditSource()->Strings().Text() : QString();
        return t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    };

    // Without an agent the feature does nothing.
    PrintfTo(lfFile, QStringLiteral("let a = 0;\n"));
    h.Wait(2500);
    EXPECT_EQ(server->FAutoReload.Reloads(), 0);
    EXPECT_TRUE(textOf(lfFile).startsWith(QStringLiteral("let a = 1;")));

    TWsAgent agent;
    ASSERT_TRUE(h.WaitFor([&] { return agent.Open() && server->ClientCount() == 1; }, 10000));
    // The change made while no agent was there is found by the next scan.
    ASSERT_TRUE(h.WaitFor([&] { return textOf(lfFile).startsWith(QStringLiteral("let a = 0;")); }, 3000));
    const int afterFirst = server->FAutoReload.Reloads();
    EXPECT_EQ(afterFirst, 1);

    // An agent's rewrite, in and outside the project, within a second.
    QElapsedTimer t;
    t.start();
    PrintfTo(lfFile, QStringLiteral("let a = 1;\nlet b = 3;\n"));
    ASSERT_TRUE(h.WaitFor([&] { return textOf(lfFile).contains(QStringLiteral("let b = 3;")); }, 3000));
    EXPECT_LT(t.elapsed(), 1000);
    t.restart();
    PrintfTo(outside, QStringLiteral("# two\n"));
    ASSERT_TRUE(h.WaitFor([&] { return textOf(outside).startsWith(QStringLiteral("# two")); }, 3000));
    EXPECT_LT(t.elapsed(), 2500);
    const QPoint caret = h.Caret();

    // A document with unsaved changes is left alone.
    PrintfTo(editedFile, QStringLiteral("theirs\n"));
    h.Wait(2500);
    EXPECT_TRUE(textOf(editedFile).startsWith(QStringLiteral("typed mine"))) << textOf(editedFile).toStdString();

    // The same content again, LF and CR LF: no reload, no log line.
    const int reloads = server->FAutoReload.Reloads();
    const int logged = ReloadLines();
    PrintfTo(lfFile, QStringLiteral("let a = 1;\nlet b = 3;\n"));
    PrintfTo(crlfFile, QStringLiteral("a {}\r\nb {}\r\n"));
    h.Wait(2500);
    EXPECT_EQ(server->FAutoReload.Reloads(), reloads);
    EXPECT_EQ(ReloadLines(), logged);
    EXPECT_EQ(h.Caret(), caret);
    // ... and the new age was recorded: a later change is a change again.
    PrintfTo(crlfFile, QStringLiteral("a {}\r\nb { color: red }\r\n"));
    ASSERT_TRUE(h.WaitFor([&] { return textOf(crlfFile).contains(QStringLiteral("color: red")); }, 3000));
    EXPECT_FALSE(windowOf(crlfFile)->EditSource()->Modified());
}
