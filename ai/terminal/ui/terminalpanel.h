#pragma once
// The terminal panel: a console program in a pseudo terminal, shown by the
// terminal page (xterm.js) in a docked panel of the main window.
//
// The panel starts the session with a profile's settings, pumps the output
// to the page one acknowledged chunk at a time, passes the page's keys,
// size changes and commands back, and keeps the page's theme and font in
// step with the program. It also supervises its page: a page that stays
// silent is reloaded (twice, then its view is made anew), a crashed
// renderer is reloaded while the program runs on, and navigation away from
// the page is refused. Drops, pastes of file lists and images reach the
// program as text.
#include "ptysession.h"
#include "terminalcore.h"
#include "webengine.h"

#include <QPointer>
#include <QWebEngineView>
#include <QWidget>

#include <functional>
#include <memory>

class QDockWidget;
class QMimeData;
class QTimer;

// Calls into features that come later.
struct TTerminalHooks
{
    // "Restart" of the page: offered to the Codex launcher first (the
    // profile's Id and WorkDir); true when it took it.
    std::function<bool(const QString &Id, const QString &WorkDir)> RestartCodexForProfile;
};
TTerminalHooks &TerminalHooks();

class TpnTerminal : public QWidget
{
    Q_OBJECT
public:
    explicit TpnTerminal(QWidget *Parent = nullptr);
    ~TpnTerminal() override;

    // Takes the profile and starts it: at once when the page is ready (a
    // running session is replaced), else when the page reports "Ready".
    // A profile without a Program runs its CommandLine through sh -c.
    void RunProfile(const TTerminalProfile &Profile);
    void FocusTerminal();
    // Frees the session (its program is stopped).
    void FreeSession() { FSession.reset(); }
    bool SessionRunning() const;
    bool SessionBusy() const { return FPendingStart || SessionRunning(); }
    const TTerminalProfile &Profile() const { return FProfile; }
    void SetProfile(const TTerminalProfile &Profile) { FProfile = Profile; }
    // The dock panel's header menu: "Copy" and "Paste".
    void AttachHeaderMenu(QDockWidget *Panel);

    void CopySelection();
    void PasteClipboard();
    void PasteSpecial();
    // Dropped files (each quoted for sh, joined by blanks), else the text,
    // typed into the terminal.
    void PanelDrop(const QMimeData *Data);
    // Makes the page's view when it was never made.
    void EnsureBrowser();

    // What tests and the log look at.
    QWebEngineView *Browser() const { return FBrowser; }
    TConPtySession *Session() const { return FSession.get(); }
    bool PageReady() const { return FPageReady; }
    int Cols() const { return FCols; }
    int Rows() const { return FRows; }
    const TTerminalOutputFlow &Flow() const { return FFlow; }
    int ViewsMade() const { return FBrowserSerial; }
    // Sends a message to the page (dropped while there is no view).
    void SendToPage(const QString &Kind, const QString &Data);
    // Handles a message of the page as if it had come through the bridge.
    void HandlePageMessage(const QString &Json);
    // The ticks (seconds) a page may stay silent before it is reloaded.
    static constexpr int HandshakeTicks = 15;
    // The supervision's tick for panels made from now on: 1000 ms; tests
    // run the clock faster.
    static void SetSupervisionTick(int Ms);
    // Above this much output waiting for the page, the program is paused.
    static constexpr qint64 BacklogLimit = qint64(4) << 20;

protected:
    void dragEnterEvent(QDragEnterEvent *E) override;
    void dragMoveEvent(QDragMoveEvent *E) override;
    void dropEvent(QDropEvent *E) override;
    bool eventFilter(QObject *Watched, QEvent *E) override;
    void showEvent(QShowEvent *E) override;

private:
    void CreateBrowserControl();
    void RequestBrowser(const QString &Reason);
    void TimerTick();
    void RendererTerminated(int Status, int ExitCode);
    void SendInit();
    void Ready(const TTerminalPageMessage &M);
    void Pump();
    void StartSessionNow();
    void SessionEnded(int Code);
    void SendExitWhenShown();
    void SetCaption(const QString &Title);
    void OpenFileFromPage(const QString &Text);
    void ShowMenu(const QPoint &GlobalPos);
    bool ResolveDarkTheme() const;
    void Log(const QString &Text) const;

    QPointer<QWebEngineView> FBrowser;
    QPointer<TOwnPage> FPage;
    std::unique_ptr<TConPtySession> FSession;
    TTerminalProfile FProfile;
    bool FPageReady = false;
    bool FPendingStart = false;
    bool FResolvedDark = true;
    int FCols = 100;
    int FRows = 30;
    TTerminalOutputFlow FFlow;
    bool FBrowserRequested = false;
    QTimer *FRecreateTimer = nullptr;
    qint64 FCreateRequestTick = 0;
    int FHandshakeTicks = 0;
    int FReloads = 0;
    bool FRepaintOnReady = false;
    int FBrowserSerial = 0;
    // The exit code of an ended session, told to the page once all its
    // output was shown; -1 when none.
    int FPendingExit = -1;
};

// The folder of the terminal page: the program's data folder + "scripts/terminal/".
QString TerminalScriptsFolder();
// True when the pseudo terminal works here and "terminal.htm" and
// "xterm.min.js" exist in TerminalScriptsFolder().
bool TerminalAvailable();
// The first panel whose profile Id equals Id ignoring case, or null.
TpnTerminal *FindTerminalByProfileId(const QString &Id);
// Every living panel, in creation order.
QList<TpnTerminal *> TerminalPanels();
// Shows the profile's panel, made (docked as a tab beside the AI Chat panel)
// when needed, and runs the profile, unless ReuseIfBusy and the panel is
// busy. Then focuses it.
TpnTerminal *ShowTerminalForProfile(const TTerminalProfile &Profile, bool ReuseIfBusy);
// Frees every panel's session (program exit); later queued calls of those
// panels do nothing.
void ShutdownAllTerminals();
// The private folder of pasted clipboard images, with a trailing "/".
QString ClipFolder();
// Deletes clip_*.png files of ClipFolder older than 2 days.
void PurgeOldClips();
