// Terminal panels in the running program: docked as a tab beside AI Chat,
// their programs ended with the main window, file links opened in the
// editor, and red text on the dark and the light background.
#include "programharness.h"

#include "agentlog.h"
#include "childform.h"
#include "easyedit.h"
#include "easyeditwidget.h"
#include "mainform.h"
#include "terminalpanel.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDockWidget>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMessageBox>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <csignal>

namespace {

// Builds a profile that runs Script through "sh -c" in WorkDir. CommandLine repeats Program and
// Arguments as one string. The Id also names the dock: "e2e-term" gives dockPanelTerm_e2e_term.
TTerminalProfile ShellProfile(const QString &Id, const QString &Script, const QString &WorkDir)
{
    TTerminalProfile p;
    p.Id = Id;
    p.Title = QStringLiteral("Shell");
    p.Program = QStringLiteral("sh");
    p.Arguments = {QStringLiteral("-c"), Script};
    p.CommandLine = QStringLiteral("sh -c ") + Script;
    p.WorkDir = WorkDir;
    return p;
}

// runJavaScript answers asynchronously. The callback stores the value, and WaitFor runs events for
// up to 10 seconds. Without an answer in that time an invalid QVariant is returned.
QVariant PageScript(TProgramHarness &H, TpnTerminal *Panel, const QString &Script)
{
    QVariant result;
    bool done = false;
    Panel->Browser()->page()->runJavaScript(Script, [&](const QVariant &V) {
        result = V;
        done = true;
    });
    H.WaitFor([&] { return done; }, 10000);
    return result;
}

// Reads every line of the page terminal's active buffer, with trailing blanks trimmed, and joins
// them with "\n". The result is the visible text plus scrollback, which the tests search for their
// output.
QString Screen(TProgramHarness &H, TpnTerminal *Panel)
{
    return PageScript(H, Panel,
                      QStringLiteral("(function(){var b=qfTerminal.buffer.active,o=[];for(var y=0;y<b.length;y++)"
                                     "o.push(b.getLine(y).translateToString(true));return o.join('\\n');})()"))
        .toString();
}

// A message from the page, through the page's own bridge.
void PageSends(TProgramHarness &H, TpnTerminal *Panel, const QString &Command, const QString &Text)
{
    // Command and text are packed into a JSON array, so quotes or backslashes in Text stay intact
    // when the array is spliced into the script as a literal.
    const QString json = QString::fromUtf8(QJsonDocument(QJsonArray{Command, Text}).toJson(QJsonDocument::Compact));
    PageScript(H, Panel,
               QStringLiteral("var a=%1;QuarnfoldData.Send('Terminal Channel',JSON.stringify({command:a[0],text:a[1]}))")
                   .arg(json));
}

// Signal 0 only checks that the process exists. A Pid of 0 or below is rejected first, because
// kill would then address a process group.
bool Alive(qint64 Pid) { return Pid > 0 && ::kill(pid_t(Pid), 0) == 0; }

} // namespace

TEST(TerminalE2E, DocksBesideAIChatAndEndsWithTheWindow)
{
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    // The AI Chat panel is open: the terminal becomes a tab beside it.
    QDockWidget *chat = h.Window().DockByName(QStringLiteral("dockPanelAIChat"));
    ASSERT_NE(chat, nullptr);
    // The AI Chat dock is shown, so the terminal has a visible dock to join as a tab.
    chat->show();
    // The shell prints its own pid after HELLO- and then execs sleep. The sleeping process keeps
    // that pid, so Pid() names the process that must end with the window.
    const TTerminalProfile p = ShellProfile(QStringLiteral("e2e-term"), QStringLiteral("echo HELLO-$$; exec sleep 1000"), h.Home());
    TpnTerminal *panel = ShowTerminalForProfile(p, false);
    ASSERT_NE(panel, nullptr);
    auto *dock = h.Window().findChild<QDockWidget *>(QStringLiteral("dockPanelTerm_e2e_term"));
    ASSERT_NE(dock, nullptr);
    EXPECT_EQ(dock->widget(), panel);
    EXPECT_TRUE(dock->isVisible());
    EXPECT_EQ(dock->windowTitle(), QStringLiteral("Shell"));
    EXPECT_EQ(h.Window().dockWidgetArea(dock), h.Window().dockWidgetArea(chat));
    EXPECT_TRUE(h.Window().tabifiedDockWidgets(chat).contains(dock));
    // Up to 30 seconds for the page to load, the session to start and the output to appear.
    ASSERT_TRUE(h.WaitFor([&] { return panel->SessionRunning() && Screen(h, panel).contains(QStringLiteral("HELLO-")); }, 30000));
    const qint64 pid = panel->Session()->Pid();
    EXPECT_TRUE(Alive(pid));

    // Shown again while busy: the same panel, the program untouched.
    EXPECT_EQ(ShowTerminalForProfile(p, true), panel);
    EXPECT_EQ(panel->Session()->Pid(), pid);
    // The upper-case id still finds the panel, so profile ids are matched without regard to case.
    EXPECT_EQ(FindTerminalByProfileId(QStringLiteral("E2E-TERM")), panel);

    // Closing the main window must end the sleeping process within 5 seconds, and the agent log
    // must record the shutdown of the one panel.
    ASSERT_TRUE(h.Close());
    EXPECT_TRUE(h.WaitFor([&] { return !Alive(pid); }, 5000));
    QFile log(AgentLogFile());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QByteArray text = log.readAll();
    EXPECT_TRUE(text.contains("terminals shutdown: 1 panel(s)"));
    EXPECT_TRUE(text.contains("terminals shutdown done"));
}

TEST(TerminalE2E, FileLinksOpenInTheEditor)
{
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    QByteArray js;
    for (int i = 1; i <= 300; ++i)
        js += "const line" + QByteArray::number(i) + " = " + QByteArray::number(i) + ";\n";
    const QString file = h.WriteFile(QStringLiteral("site/src/app.js"), js);
    // The terminal works in site/, so "src/app.js" resolves against that folder.
    TpnTerminal *panel = ShowTerminalForProfile(
        ShellProfile(QStringLiteral("links"), QStringLiteral("echo 'at f (src/app.js:42).'; sleep 1000"), h.Path(QStringLiteral("site"))),
        false);
    ASSERT_TRUE(h.WaitFor([&] { return panel->PageReady() && Screen(h, panel).contains(QStringLiteral("app.js")); }, 30000));

    PageSends(h, panel, QStringLiteral("OpenFile"), QStringLiteral("src/app.js:42)."));
    ASSERT_TRUE(h.WaitFor([&] { return h.Active() && h.Active()->FName == file; }, 10000));
    EXPECT_EQ(h.Caret(), QPoint(0, 41));
    // Never on the top edge: lines above it are in sight.
    EXPECT_LT(h.Editor()->Editor().FirstVisibleLine(), 41);
    PageSends(h, panel, QStringLiteral("OpenFile"), QStringLiteral("src/app.js:250"));
    ASSERT_TRUE(h.WaitFor([&] { return h.Caret() == QPoint(0, 249); }, 10000));
    EXPECT_LT(h.Editor()->Editor().FirstVisibleLine(), 249);
    // Back up to a line above the view: five lines above it show too.
    PageSends(h, panel, QStringLiteral("OpenFile"), QStringLiteral("src/app.js:200"));
    ASSERT_TRUE(h.WaitFor([&] { return h.Caret() == QPoint(0, 199); }, 10000));
    EXPECT_EQ(h.Editor()->Editor().FirstVisibleLine(), 194);

    // ":0" is no line: the name with it does not exist.
    h.AnswerPrompts(QMessageBox::Ok);
    PageSends(h, panel, QStringLiteral("OpenFile"), QStringLiteral("src/app.js:0"));
    ASSERT_TRUE(h.WaitFor([&] { return h.Prompts() == 1; }, 10000));
    EXPECT_TRUE(h.PromptTexts().first().contains(QStringLiteral("File app.js:0 could not be opened.")))
        << h.PromptTexts().first().toStdString();
    EXPECT_EQ(h.Caret(), QPoint(0, 199));
}

// A relative link the terminal's folder does not hold is taken against the
// active document's folder, as the AI's file links are, and never against
// the process's current folder.
TEST(TerminalE2E, RelativeLinksResolveAgainstTheDocumentsFolder)
{
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    const QString file = h.WriteFile(QStringLiteral("site/src/app.js"), "const a = 1;\n");
    const QString notes = h.WriteFile(QStringLiteral("site/src/notes.txt"), "in the project\n");
    // Both files in elsewhere/ are decoys in the folder that is made current below.
    h.WriteFile(QStringLiteral("elsewhere/notes.txt"), "in the current folder\n");
    h.WriteFile(QStringLiteral("elsewhere/only-here.txt"), "in the current folder\n");
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(h.Path(QStringLiteral("elsewhere"))));
    // The active document's folder, site/src, holds notes.txt; the terminal's folder, site/, does
    // not.
    ASSERT_TRUE(h.Open(file));
    TpnTerminal *panel = ShowTerminalForProfile(
        ShellProfile(QStringLiteral("rel"), QStringLiteral("echo 'see notes.txt'; sleep 1000"), h.Path(QStringLiteral("site"))),
        false);
    ASSERT_TRUE(h.WaitFor([&] { return panel->PageReady() && Screen(h, panel).contains(QStringLiteral("notes.txt")); }, 30000));

    PageSends(h, panel, QStringLiteral("OpenFile"), QStringLiteral("notes.txt"));
    EXPECT_TRUE(h.WaitFor([&] { return h.Active() && h.Active()->FName != file; }, 10000));
    // The notes.txt of site/src must open, not the copy in the current folder.
    EXPECT_EQ((h.Active() ? h.Active()->FName : QString()).toStdString(), notes.toStdString());

    // A name that lives only in the current folder names nothing.
    h.AnswerPrompts(QMessageBox::Ok);
    PageSends(h, panel, QStringLiteral("OpenFile"), QStringLiteral("only-here.txt"));
    EXPECT_TRUE(h.WaitFor([&] { return h.Prompts() == 1; }, 10000));
    EXPECT_EQ((h.Active() ? h.Active()->FName : QString()).toStdString(), notes.toStdString());
    // The process's current folder is put back for the tests that follow.
    QDir::setCurrent(before);
}

// Red text on the terminal's dark and light backgrounds, as the user sees
// it (screenshots go to the build folder).
TEST(TerminalE2E, RedTextInBothThemes)
{
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    // Each theme gets its own profile id and so its own panel.
    for (TTerminalThemeMode mode : {TTerminalThemeMode::ttmDark, TTerminalThemeMode::ttmLight}) {
        const bool dark = mode == TTerminalThemeMode::ttmDark;
        SCOPED_TRACE(dark ? "dark" : "light");
        TTerminalProfile p = ShellProfile(dark ? QStringLiteral("red-dark") : QStringLiteral("red-light"),
                                          QStringLiteral("printf '\\033[31mred red red\\033[0m'; sleep 1000"), h.Home());
        p.ThemeMode = mode;
        TpnTerminal *panel = ShowTerminalForProfile(p, false);
        ASSERT_TRUE(h.WaitFor([&] { return panel->PageReady() && Screen(h, panel).contains(QStringLiteral("red red")); }, 30000));
        // The pause lets the page finish painting before the grab.
        h.Wait(800);
        // Converting to RGB32 makes each pixel an opaque colour, so alpha plays no part in the
        // compare.
        const QImage shot = panel->Browser()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        shot.save(QStringLiteral(SCREENSHOT_DIR "/terminal-red-%1.png").arg(dark ? u"dark" : u"light"));
        const QColor background = dark ? QColor(0x1e, 0x1e, 0x1e) : QColor(Qt::white);
        const QColor red(0xcd, 0x31, 0x31);
        // Every channel must lie within Tolerance.
        auto near = [](QColor A, QColor B, int Tolerance) {
            return std::abs(A.red() - B.red()) <= Tolerance && std::abs(A.green() - B.green()) <= Tolerance &&
                   std::abs(A.blue() - B.blue()) <= Tolerance;
        };
        int redPixels = 0, backgroundPixels = 0;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x) {
                const QColor c = shot.pixelColor(x, y);
                // Red gets a tolerance of 24 to allow for smoothed glyph edges, and the background
                // only 2.
                redPixels += near(c, red, 24);
                backgroundPixels += near(c, background, 2);
            }
        // More than 20 red pixels proves the text shows. Background on more than half the image
        // proves the theme, for example more than 160000 pixels in an 800x400 grab.
        EXPECT_GT(redPixels, 20);
        EXPECT_GT(backgroundPixels, shot.width() * shot.height() / 2);
        h.Grab().save(QStringLiteral(SCREENSHOT_DIR "/terminal-window-%1.png").arg(dark ? u"dark" : u"light"));
    }
}
