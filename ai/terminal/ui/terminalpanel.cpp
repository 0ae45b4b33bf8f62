/*
 * Runs a console program in a pseudo terminal and shows it through a web page in a docked panel,
 * with a registry of living panels and the free functions that find, show and shut them down. Each
 * TpnTerminal makes its view lazily, on first show or on RunProfile, loads the terminal page and
 * talks to it over the page bridge. The page reports "Loaded" and gets "init", then reports
 * "Ready", and only then does a pending session start. Program output collects in FFlow, and Pump
 * hands the page one chunk per "Ack". A supervision timer reloads or rebuilds a page that stays
 * silent, and a crashed renderer gets a fresh view while the session runs on.
 */
#include "terminalpanel.h"

#include "agentlog.h"
#include "childformmanager.h"
#include "constants.h"
#include "interfacestyles.h"
#include "mainform.h"
#include "openfilelink.h"
#include "privatedir.h"
#include "programfolder.h"
#include "ptysession.h"
#include "webengine.h"

#include <QClipboard>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QDockWidget>
#include <QDragEnterEvent>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMenu>
#include <QMimeData>
#include <QSysInfo>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <QWebEngineLoadingInfo>
#include <QWebEngineView>

// The page of a terminal panel: the program's own page with the bridge,
// which never navigates away from the terminal page and opens no windows.
class TTerminalPage : public TOwnPage
{
public:
    using TOwnPage::TOwnPage;

protected:
    // Any URL whose lowercased text contains "terminal.htm" passes, so the first load, a "light=1"
    // query and reloads all go through, while a link to any other address is refused and the page
    // stays.
    bool acceptNavigationRequest(const QUrl &Url, NavigationType, bool) override
    {
        return Url.toString().toLower().contains(QLatin1String("terminal.htm"));
    }
    // Returning null means window.open and similar calls get no window at all.
    QWebEnginePage *createWindow(WebWindowType) override { return nullptr; }
};

namespace {

// Bridge messages on any other channel are ignored by the handler connected in
// CreateBrowserControl.
const QString Channel = QStringLiteral("Terminal Channel");
// Read only in the constructor, so a new value reaches panels made afterwards, never running
// timers.
int SupervisionTickMs = 1000;

// The registry of living panels in creation order: the constructor appends, and the destructor and
// ShutdownAllTerminals remove. Queued handlers test membership so they do nothing for a panel that
// has been shut down.
QList<TpnTerminal *> &List()
{
    static QList<TpnTerminal *> list;
    return list;
}

// Milliseconds on a monotonic clock that starts at the first call; only differences are used, to
// log how long a view took to be made.
qint64 TickMs()
{
    static QElapsedTimer clock;
    if (!clock.isValid())
        clock.start();
    return clock.elapsed();
}

QString BoolText(bool B) { return B ? QStringLiteral("True") : QStringLiteral("False"); }

QString JsonText(const QJsonObject &O) { return QString::fromUtf8(QJsonDocument(O).toJson(QJsonDocument::Compact)); }

bool MainWindowClosing() { return ApplicationClosing; }

// The local files of a drop or a clipboard, each quoted for sh.
QString QuotedFiles(const QMimeData *Data)
{
    // Non-local URLs such as web addresses are skipped, so an empty result means "no local files",
    // and callers then fall back to text or an image.
    QStringList names;
    if (Data && Data->hasUrls())
        for (const QUrl &u : Data->urls())
            if (u.isLocalFile())
                names << QuoteIfNeeded(u.toLocalFile());
    return names.join(u' ');
}

} // namespace

// One instance per process; its function stays empty until something sets it, and a "Restart" then
// falls back to RunProfile.
TTerminalHooks &TerminalHooks()
{
    static TTerminalHooks hooks;
    return hooks;
}

QString TerminalScriptsFolder() { return ProgramDataFolder() + QStringLiteral("/scripts/terminal/"); }

// Checks for the pseudo-terminal multiplexer device plus the two page files; any one missing makes
// the terminal unavailable.
bool TerminalAvailable()
{
    const QString dir = TerminalScriptsFolder();
    return QFileInfo::exists(QStringLiteral("/dev/ptmx")) && QFileInfo::exists(dir + QStringLiteral("terminal.htm")) &&
           QFileInfo::exists(dir + QStringLiteral("xterm.min.js"));
}

// Linear scan of the registry; with duplicate Ids the earliest-made panel wins.
TpnTerminal *FindTerminalByProfileId(const QString &Id)
{
    for (TpnTerminal *t : List())
        if (t->Profile().Id.compare(Id, Qt::CaseInsensitive) == 0)
            return t;
    return nullptr;
}

QList<TpnTerminal *> TerminalPanels() { return List(); }

// Empty when there is no private temp folder, and every caller treats that as "nowhere to save".
QString ClipFolder()
{
    const QString base = PrivateTempFolder();
    return base.isEmpty() ? QString() : base + QStringLiteral("/qf_terminal_clip/");
}

void PurgeOldClips()
{
    const QString dir = ClipFolder();
    if (dir.isEmpty())
        return;
    // Cutoff two days before now: a clip last modified three days ago is deleted, one from
    // yesterday stays. Only clip_*.png files are considered.
    const QDateTime limit = QDateTime::currentDateTime().addDays(-2);
    QDirIterator it(dir, {QStringLiteral("clip_*.png")}, QDir::Files);
    while (it.hasNext()) {
        const QString f = it.next();
        if (QFileInfo(f).lastModified() < limit)
            QFile::remove(f);
    }
}

// ---------------------------------------------------------------------------

TpnTerminal::TpnTerminal(QWidget *Parent) : QWidget(Parent)
{
    setObjectName(QStringLiteral("pnTerminal"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    setAcceptDrops(true);
    setAutoFillBackground(true);
    // Made here but not started; EnsureBrowser starts it once a view is first requested.
    FRecreateTimer = new QTimer(this);
    FRecreateTimer->setInterval(SupervisionTickMs);
    connect(FRecreateTimer, &QTimer::timeout, this, &TpnTerminal::TimerTick);
    List().append(this);
}

TpnTerminal::~TpnTerminal()
{
    // Leaving the registry first means lookups by profile stop finding this panel, and queued
    // calls that test membership do nothing.
    List().removeAll(this);
    // The session, and with it the program, goes before the view.
    FSession.reset();
    // The page goes before its view's profile.
    delete FBrowser;
}

void TpnTerminal::Log(const QString &Text) const { AgentLog(Text); }

void TpnTerminal::SetSupervisionTick(int Ms) { SupervisionTickMs = Ms; }

bool TpnTerminal::ResolveDarkTheme() const
{
    // ttmFollowIde falls out of the switch to the IDE-wide DarkMode flag.
    switch (FProfile.ThemeMode) {
    case TTerminalThemeMode::ttmDark: return true;
    case TTerminalThemeMode::ttmLight: return false;
    case TTerminalThemeMode::ttmFollowIde: break;
    }
    return DarkMode;
}

void TpnTerminal::CreateBrowserControl()
{
    StartWebEngineGraphics();
    auto *view = new QWebEngineView(this);
    view->setObjectName(QStringLiteral("TerminalBrowser"));
    auto *page = new TTerminalPage(view);
    view->setPage(page);
    view->setContextMenuPolicy(Qt::CustomContextMenu);
    // The view takes no drops itself; the event filter installed below sends them to PanelDrop
    // instead.
    view->setAcceptDrops(false);
    view->installEventFilter(this);
    layout()->addWidget(view);
    FBrowser = view;
    FPage = page;
    // Numbers the views one by one (ViewsMade reports it). Each lambda captures its own number, so
    // log lines still name the view they came from after it is replaced.
    const int serial = ++FBrowserSerial;
    connect(view, &QWidget::customContextMenuRequested, this,
            [this, view](const QPoint &P) { ShowMenu(view->mapToGlobal(P)); });
    connect(page->Bridge(), &TPageBridgeObject::sendToBrowser, this, [this](const QString &Ch, const QString &Value) {
        if (Ch == Channel)
            HandlePageMessage(Value);
    });
    connect(page, &QWebEnginePage::loadingChanged, this, [this, serial](const QWebEngineLoadingInfo &Info) {
        if (Info.status() == QWebEngineLoadingInfo::LoadSucceededStatus)
            Log(QStringLiteral("term page loaded browser#%1 status=%2").arg(serial).arg(200));
        else if (Info.status() == QWebEngineLoadingInfo::LoadFailedStatus && Info.errorCode() != -3)
            Log(QStringLiteral("term page LOAD ERROR browser#%1 code=%2 %3 url=%4")
                    .arg(serial)
                    .arg(Info.errorCode())
                    .arg(Info.errorString(), Info.url().toString()));
    });
    // Only titles starting "qf-" are logged as page reports here; the dock caption comes from the
    // page's "Title" message.
    connect(page, &QWebEnginePage::titleChanged, this, [this, serial](const QString &Title) {
        if (Title.startsWith(QLatin1String("qf-")))
            Log(QStringLiteral("term page reports browser#%1: %2").arg(serial).arg(Title));
    });
    connect(page, &QWebEnginePage::renderProcessTerminated, this,
            [this, serial](QWebEnginePage::RenderProcessTerminationStatus Status, int Code) {
                Log(QStringLiteral("term renderer TERMINATED browser#%1 status=%2").arg(serial).arg(int(Status)));
                // Handled after the engine's own signal has returned.
                QTimer::singleShot(0, this, [this, Status, Code] { RendererTerminated(int(Status), Code); });
            });
    connect(view, &QObject::destroyed, this, [this] { Log(QStringLiteral("term browser closed")); });
    // Drops on the view's inner widgets are the panel's (those made later
    // are caught as they are added).
    for (QWidget *w : view->findChildren<QWidget *>())
        w->installEventFilter(this);
    // Logs the time from the request stamped in RequestBrowser to this point.
    Log(QStringLiteral("term browser created [%1] browser#%2 after %3 ms")
            .arg(FProfile.Id)
            .arg(serial)
            .arg(TickMs() - FCreateRequestTick));
}

void TpnTerminal::EnsureBrowser()
{
    // Returns early only when a view exists, so after supervision has deleted the view a later
    // call requests a new one at once.
    if (FBrowserRequested && FBrowser)
        return;
    FBrowserRequested = true;
    // The page's own colour until it paints.
    QPalette p = palette();
    p.setColor(QPalette::Window, ResolveDarkTheme() ? QColor(0x1e, 0x1e, 0x1e) : QColor(Qt::white));
    setPalette(p);
    RequestBrowser(QStringLiteral("initial"));
    // Starts supervision; calling start on a running timer restarts its interval.
    FRecreateTimer->start();
}

// Reuses a view that still exists and only loads the page into it again. Readiness, the handshake
// count and the reload count all start over.
void TpnTerminal::RequestBrowser(const QString &Reason)
{
    FCreateRequestTick = TickMs();
    if (!FBrowser)
        CreateBrowserControl();
    QUrl url = QUrl::fromLocalFile(TerminalScriptsFolder() + QStringLiteral("terminal.htm"));
    // Light pages get "light=1"; the URL still contains "terminal.htm", so the navigation filter
    // lets it through.
    if (!ResolveDarkTheme())
        url.setQuery(QStringLiteral("light=1"));
    FPageReady = false;
    FHandshakeTicks = 0;
    FReloads = 0;
    Log(QStringLiteral("term browser requested [%1] %2").arg(FProfile.Id, Reason));
    FBrowser->setUrl(url);
}

// With 1000 ms ticks and HandshakeTicks 15, a page that never says "Ready" is reloaded at 15 s and
// 30 s. Its view is deleted at 45 s, and the next tick asks for a new one, provided the dock is
// visible.
void TpnTerminal::TimerTick()
{
    if (MainWindowClosing() || !FBrowserRequested)
        return;
    if (FBrowser) {
        // The handshake watch.
        if (FPageReady) {
            FHandshakeTicks = 0;
            return;
        }
        // A page that turned ready has its count reset above, so only consecutive silent ticks add
        // up.
        if (++FHandshakeTicks < HandshakeTicks)
            return;
        FHandshakeTicks = 0;
        // FReloads is 2 only after two reloads, so this third timeout gives up on the view instead
        // of reloading it once more.
        if (FReloads > 1) {
            Log(QStringLiteral("term page handshake TIMEOUT [%1] - closing the browser for recreation").arg(FProfile.Id));
            QWebEngineView *old = FBrowser;
            FBrowser = nullptr;
            FPage = nullptr;
            FPageReady = false;
            FFlow.DropInFlight();
            // Deleted at once: a timer tick does not run inside any of the view's own signals.
            delete old;
            return;
        }
        ++FReloads;
        Log(QStringLiteral("term page handshake TIMEOUT [%1] - reload #%2").arg(FProfile.Id).arg(FReloads));
        FRepaintOnReady = true;
        FPageReady = false;
        FFlow.DropInFlight();
        FBrowser->reload();
        return;
    }
    // No view: a new one, once the panel can be seen.
    auto *dock = qobject_cast<QDockWidget *>(parentWidget());
    if (dock && !dock->isVisible())
        return;
    // Set so that Ready makes the running program redraw into the new page.
    FRepaintOnReady = true;
    RequestBrowser(QStringLiteral("recreate"));
}

void TpnTerminal::RendererTerminated(int, int)
{
    // A queued call can arrive after ShutdownAllTerminals cleared the registry, or while the main
    // window closes; either way it does nothing.
    if (!List().contains(this) || MainWindowClosing())
        return;
    FPageReady = false;
    FFlow.DropInFlight();
    FRepaintOnReady = true;
    FHandshakeTicks = 0;
    FReloads = 0;
    if (!FBrowser)
        return;
    // The page's web channel does not survive its renderer: a reload would
    // bring a page that can never report back. The page comes back in a
    // new view at once (the program runs on; its output waits).
    QWebEngineView *old = FBrowser;
    FBrowser = nullptr;
    FPage = nullptr;
    old->deleteLater();
    auto *dock = qobject_cast<QDockWidget *>(parentWidget());
    // A hidden dock gets its new view later, from TimerTick, once it is visible again.
    if (!dock || dock->isVisible())
        RequestBrowser(QStringLiteral("recreate"));
}

void TpnTerminal::SendToPage(const QString &Kind, const QString &Data)
{
    if (FPage)
        FPage->SendDirect(TerminalPageScript(Kind, Data));
}

void TpnTerminal::SendInit()
{
    // Stored so that later status and exit notices use the same theme the page was started with.
    FResolvedDark = ResolveDarkTheme();
    Log(QStringLiteral("term init sent [%1] dark=%2 shiftEnterNewline=%3 font=%4")
            .arg(FProfile.Id, BoolText(FResolvedDark), BoolText(FProfile.ShiftEnterNewline), EditorFontName));
    SendToPage(QStringLiteral("init"),
               TerminalInitJson(FResolvedDark, EditorFontName, EditorFontSize, FProfile.ShiftEnterNewline));
}

void TpnTerminal::HandlePageMessage(const QString &Json)
{
    if (!List().contains(this))
        return;
    // Unparseable JSON and unknown commands are dropped without a trace.
    const TTerminalPageMessage m = ParseTerminalPageMessage(Json);
    if (!m.Valid)
        return;
    const QString &c = m.Command;
    if (c == u"Loaded") {
        // "Loaded" means the page script runs: the handshake count restarts and "init" is sent,
        // and the page answers with "Ready".
        FFlow.PageLoaded();
        FHandshakeTicks = 0;
        SendInit();
    } else if (c == u"Ready") {
        Ready(m);
    } else if (c == u"Ack") {
        // The page reports its running byte total n and checksum c. A mismatch is only logged, and
        // the flow goes on.
        if (!FFlow.Ack(m.N, m.C))
            Log(QStringLiteral("TERM STREAM MISMATCH [%1] sent=%2/%3 page=%4/%5 seq=%6")
                    .arg(FProfile.Id)
                    .arg(FFlow.SentBytes())
                    .arg(FFlow.SentSum())
                    .arg(m.N)
                    .arg(m.C)
                    .arg(FFlow.ChunkSeq()));
        // Each "Ack" releases the next chunk, so at most one chunk is with the page at a time.
        Pump();
    } else if (c == u"Input") {
        if (FSession)
            FSession->WriteInput(m.Text);
    } else if (c == u"Resize") {
        // Non-positive sizes are ignored and the last known size stays.
        if (m.Cols > 0)
            FCols = m.Cols;
        if (m.Rows > 0)
            FRows = m.Rows;
        if (FSession)
            FSession->Resize(FCols, FRows);
    } else if (c == u"Restart") {
        // The hook gets the first chance. When it is unset or returns false, the panel reruns its
        // own profile, which replaces a running session once the page is ready.
        const auto &restart = TerminalHooks().RestartCodexForProfile;
        if (!restart || !restart(FProfile.Id, FProfile.WorkDir))
            RunProfile(FProfile);
    } else if (c == u"Copy") {
        QGuiApplication::clipboard()->setText(m.Text);
    } else if (c == u"OpenFile") {
        OpenFileFromPage(m.Text);
    } else if (c == u"Drop") {
        // An empty drop is ignored, so focus does not move for nothing.
        if (!m.Text.isEmpty()) {
            SendToPage(QStringLiteral("paste"), m.Text);
            FocusTerminal();
        }
    } else if (c == u"PasteSpecial") {
        PasteSpecial();
    } else if (c == u"Title") {
        SetCaption(m.Text);
    } else if (c == u"Diag") {
        Log(QStringLiteral("term-diag [%1] %2").arg(FProfile.Id, m.Text));
    }
}

void TpnTerminal::Ready(const TTerminalPageMessage &M)
{
    FPageReady = true;
    FHandshakeTicks = 0;
    FReloads = 0;
    FFlow.DropInFlight();
    if (M.Cols > 0)
        FCols = M.Cols;
    if (M.Rows > 0)
        FRows = M.Rows;
    // A pending start returns before any resize because StartSessionNow already opens the session
    // at FCols x FRows.
    if (FPendingStart) {
        FPendingStart = false;
        StartSessionNow();
        return;
    }
    // Two size changes make the program see a change even though the final size equals the old
    // one, e.g. 100x30 becomes 100x29, then 100x30 again. FRows > 1 keeps the middle size at one
    // row or more.
    if (FRepaintOnReady && SessionRunning() && FRows > 1) {
        // The program draws its screen again into the new page.
        FSession->Resize(FCols, FRows - 1);
        FSession->Resize(FCols, FRows);
    } else if (FSession) {
        FSession->Resize(FCols, FRows);
    }
    FRepaintOnReady = false;
    Pump();
}

void TpnTerminal::Pump()
{
    if (!FBrowser)
        return;
    // An empty chunk means nothing to send now, which is also when a held exit notice may go.
    const QByteArray chunk = FFlow.TakeChunk(FPageReady);
    if (chunk.isEmpty()) {
        SendExitWhenShown();
        return;
    }
    // Tells the session how much left its backlog, against the limit set in StartSessionNow.
    if (FSession)
        FSession->Drained(chunk.size());
    // Base64 carries the raw bytes as text, even where a chunk splits a multi-byte character.
    SendToPage(QStringLiteral("term_data"), QString::fromLatin1(chunk.toBase64()));
}

bool TpnTerminal::SessionRunning() const { return FSession && FSession->Running(); }

void TpnTerminal::StartSessionNow()
{
    // The old session, if any, goes before the flow starts over, so none of its output mixes into
    // the new one.
    FSession.reset();
    FFlow.NewSession();
    // Clears an exit code still held from the previous session so it is never shown for the new
    // one.
    FPendingExit = -1;
    FSession = std::make_unique<TConPtySession>();
    TConPtySession *s = FSession.get();
    s->SetBacklogLimit(BacklogLimit);
    s->OnData = [this](const QByteArray &Chunk) {
        FFlow.Append(Chunk);
        Pump();
    };
    s->OnExit = [this](int Code) { SessionEnded(Code); };
    Log(QStringLiteral("term session start [%1] qf_conpty r2 (per-chunk closure capture fix) | OS: %2 %3")
            .arg(FProfile.Id, QSysInfo::prettyProductName(), QSysInfo::kernelVersion()));
    QString program = FProfile.Program;
    QStringList args = FProfile.Arguments;
    // A profile without a Program runs its CommandLine through sh -c.
    if (program.isEmpty()) {
        program = QStringLiteral("sh");
        args = {QStringLiteral("-c"), FProfile.CommandLine};
    }
    // The profile's variables go to the program only.
    if (s->Start(program, args, FProfile.WorkDir, FCols, FRows, FProfile.Environment())) {
        SendToPage(QStringLiteral("session_started"), QString());
        return;
    }
    // Shows the CommandLine when there is one, else the program and arguments, e.g.
    // "no-such-program-i62 --flag".
    const QString shown =
        FProfile.CommandLine.isEmpty() ? (program + u' ' + args.join(u' ')).trimmed() : FProfile.CommandLine;
    SendToPage(QStringLiteral("status"),
               JsonText({{QStringLiteral("text"), QStringLiteral("Failed to start: ") + shown},
                         {QStringLiteral("dark"), FResolvedDark}}));
    // Freed so that SessionRunning is false and Session() is null after a failed start.
    FSession.reset();
}

// Runs from the session's own exit callback, so the session must outlive this call.
void TpnTerminal::SessionEnded(int Code)
{
    FPendingExit = Code;
    // Freed once its own call has returned.
    std::shared_ptr<TConPtySession> old(FSession.release());
    QTimer::singleShot(0, [old] {});
    // Sent now if all output is shown; otherwise Pump sends it when its next chunk comes out
    // empty.
    SendExitWhenShown();
}

void TpnTerminal::SendExitWhenShown()
{
    // The notice comes after the program's last output, never amid it.
    if (FPendingExit < 0 || !FPageReady || FFlow.Waiting() > 0 || FFlow.AwaitingAck())
        return;
    const int code = FPendingExit;
    FPendingExit = -1;
    SendToPage(QStringLiteral("session_exited"),
               JsonText({{QStringLiteral("code"), code}, {QStringLiteral("dark"), FResolvedDark}}));
}

// Calls made before "Ready" only replace the stored profile, so the session starts once, with the
// latest profile.
void TpnTerminal::RunProfile(const TTerminalProfile &Profile)
{
    FProfile = Profile;
    if (FPageReady) {
        StartSessionNow();
        return;
    }
    FPendingStart = true;
    EnsureBrowser();
}

void TpnTerminal::FocusTerminal()
{
    if (FBrowser)
        FBrowser->setFocus();
    SendToPage(QStringLiteral("focus"), QString());
}

void TpnTerminal::SetCaption(const QString &Title)
{
    // Per the tests, a 61-character title becomes its first 57 characters plus "...", and a blank
    // one falls back to the profile's Title.
    if (auto *dock = qobject_cast<QDockWidget *>(parentWidget()))
        dock->setWindowTitle(TerminalCaption(Title, FProfile.Title));
}

void TpnTerminal::OpenFileFromPage(const QString &Text)
{
    // Relative names in terminal output are taken against the profile's WorkDir; text that yields
    // no link is ignored.
    const TTerminalFileLink link = ParseTerminalFileLink(Text, FProfile.WorkDir);
    if (!link.Empty)
        OpenFileLink(link.LinkText());
}

void TpnTerminal::CopySelection() { SendToPage(QStringLiteral("copy_selection"), QString()); }

void TpnTerminal::PasteClipboard()
{
    // Plain text is pasted only when the clipboard holds no local files; files and images go
    // through PasteSpecial.
    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    // Copied files come as names for sh even when text comes with them.
    if (data && data->hasText() && QuotedFiles(data).isEmpty() && !data->text().isEmpty()) {
        SendToPage(QStringLiteral("paste"), data->text());
        FocusTerminal();
        return;
    }
    PasteSpecial();
}

void TpnTerminal::PasteSpecial()
{
    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    if (!data)
        return;
    // Files take precedence over an image on the same clipboard.
    const QString files = QuotedFiles(data);
    if (!files.isEmpty()) {
        SendToPage(QStringLiteral("paste"), files);
        FocusTerminal();
        return;
    }
    if (!data->hasImage())
        return;
    const QString dir = ClipFolder();
    QString error;
    if (dir.isEmpty() || !EnsurePrivateFolder(dir, &error)) {
        Log(QStringLiteral("special paste failed [%1] %2").arg(FProfile.Id, error.isEmpty() ? QStringLiteral("no private folder") : error));
        return;
    }
    // Old clips are purged once per process, at the first image paste that has a folder.
    static bool purged = false;
    if (!purged) {
        purged = true;
        PurgeOldClips();
    }
    const QImage image = qvariant_cast<QImage>(data->imageData());
    // The name carries the time to the millisecond, so two pastes in the same second still get
    // different files.
    const QString file =
        dir + QStringLiteral("clip_") + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd_HHmmss_zzz")) +
        QStringLiteral(".png");
    if (image.isNull() || !image.save(file, "PNG")) {
        Log(QStringLiteral("special paste failed [%1] the image could not be saved as %2").arg(FProfile.Id, file));
        return;
    }
    // The path is quoted for sh like dropped files.
    SendToPage(QStringLiteral("paste"), QuoteIfNeeded(file));
    FocusTerminal();
}

void TpnTerminal::PanelDrop(const QMimeData *Data)
{
    if (!Data)
        return;
    // Dropped local files win over text carried with them.
    QString text = QuotedFiles(Data);
    if (text.isEmpty() && Data->hasText())
        text = Data->text();
    if (text.isEmpty())
        return;
    SendToPage(QStringLiteral("paste"), text);
    FocusTerminal();
}

void TpnTerminal::ShowMenu(const QPoint &GlobalPos)
{
    QMenu menu(this);
    menu.addAction(QStringLiteral("Copy"), this, &TpnTerminal::CopySelection);
    menu.addAction(QStringLiteral("Paste"), this, &TpnTerminal::PasteClipboard);
    menu.exec(GlobalPos);
}

void TpnTerminal::AttachHeaderMenu(QDockWidget *Panel)
{
    if (!Panel)
        return;
    Panel->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(Panel, &QWidget::customContextMenuRequested, this,
            [this, Panel](const QPoint &P) { ShowMenu(Panel->mapToGlobal(P)); });
}

void TpnTerminal::dragEnterEvent(QDragEnterEvent *E)
{
    if (E->mimeData()->hasUrls() || E->mimeData()->hasText())
        E->acceptProposedAction();
}

void TpnTerminal::dragMoveEvent(QDragMoveEvent *E)
{
    if (E->mimeData()->hasUrls() || E->mimeData()->hasText())
        E->acceptProposedAction();
}

void TpnTerminal::dropEvent(QDropEvent *E)
{
    PanelDrop(E->mimeData());
    E->acceptProposedAction();
}

bool TpnTerminal::eventFilter(QObject *Watched, QEvent *E)
{
    // Drags on the view and its inner widgets are claimed here and answered as the panel would, so
    // the web page never handles them.
    switch (E->type()) {
    case QEvent::ChildPolished:
        // The view's inner widget, made after the view (complete once polished).
        if (Watched == FBrowser)
            if (auto *w = qobject_cast<QWidget *>(static_cast<QChildEvent *>(E)->child()))
                w->installEventFilter(this);
        break;
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto *d = static_cast<QDragMoveEvent *>(E);
        if (d->mimeData()->hasUrls() || d->mimeData()->hasText())
            d->acceptProposedAction();
        else
            d->ignore();
        return true;
    }
    case QEvent::Drop: {
        auto *d = static_cast<QDropEvent *>(E);
        PanelDrop(d->mimeData());
        d->acceptProposedAction();
        return true;
    }
    default: break;
    }
    return QWidget::eventFilter(Watched, E);
}

// Each show calls EnsureBrowser, which does nothing more once a view exists.
void TpnTerminal::showEvent(QShowEvent *E)
{
    QWidget::showEvent(E);
    EnsureBrowser();
}

// ---------------------------------------------------------------------------

TpnTerminal *ShowTerminalForProfile(const TTerminalProfile &Profile, bool ReuseIfBusy)
{
    // One panel per profile Id, ignoring case; a second call shows the panel already made.
    TpnTerminal *panel = FindTerminalByProfileId(Profile.Id);
    QDockWidget *dock = panel ? qobject_cast<QDockWidget *>(panel->parentWidget()) : nullptr;
    TQuarnfold *main = TQuarnfold::Instance();
    if (!panel) {
        dock = new QDockWidget(Profile.Title, main);
        dock->setObjectName(TerminalDockPanelName(Profile.Id));
        // Closing the dock only hides it, so the panel and its program survive, and the next call
        // shows them again.
        dock->setAttribute(Qt::WA_DeleteOnClose, false);
        QDockWidget *chat = main ? main->DockByName(QStringLiteral("dockPanelAIChat")) : nullptr;
        if (main) {
            // Tabbed with the AI Chat dock when it exists, else at the bottom. A window 1200 wide
            // gives a side dock max(480, 400) = 480; one 900 high gives a bottom dock max(240,
            // 300) = 300.
            const Qt::DockWidgetArea area = chat ? main->dockWidgetArea(chat) : Qt::BottomDockWidgetArea;
            main->addDockWidget(area, dock);
            if (chat)
                main->tabifyDockWidget(chat, dock);
            // Room for a terminal's lines: a third of the window across, or
            // a third of its height at the top or bottom.
            if (area == Qt::LeftDockWidgetArea || area == Qt::RightDockWidgetArea)
                main->resizeDocks({dock}, {std::max(480, main->width() / 3)}, Qt::Horizontal);
            else
                main->resizeDocks({dock}, {std::max(240, main->height() / 3)}, Qt::Vertical);
        }
        panel = new TpnTerminal(dock);
        panel->SetProfile(Profile);
        panel->AttachHeaderMenu(dock);
        dock->setWidget(panel);
    }
    if (dock) {
        dock->show();
        dock->raise();
    } else {
        panel->show();
    }
    // With ReuseIfBusy, a running or pending session is kept as is.
    if (!(ReuseIfBusy && panel->SessionBusy()))
        panel->RunProfile(Profile);
    panel->FocusTerminal();
    return panel;
}

void ShutdownAllTerminals()
{
    QList<TpnTerminal *> &list = List();
    if (list.isEmpty())
        return;
    AgentLog(QStringLiteral("terminals shutdown: %1 panel(s)").arg(list.size()));
    // The registry is emptied before any session is freed, so callbacks and queued calls that test
    // membership do nothing from here on.
    const QList<TpnTerminal *> panels = list;
    list.clear();
    for (qsizetype i = panels.size() - 1; i >= 0; --i)
        panels[i]->FreeSession();
    AgentLog(QStringLiteral("terminals shutdown done"));
}
