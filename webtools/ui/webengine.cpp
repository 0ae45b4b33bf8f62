/*
 * Sets up Qt WebEngine for the document previews and for the program's own pages. PrepareWebEngine
 * runs before the application object exists and leaves an uncreated shared GL context in place.
 * StartWebEngineGraphics creates that context once the GUI application exists; MakeProfile and the
 * preview constructor both call it before touching the engine. Two profiles are made lazily and
 * share the same request interceptor and settings; the own-pages profile also injects the web
 * channel library plus the shim at document creation. TWebEnginePreview wraps a view and a
 * TPreviewPage, carries the scroll position across loads and handles the zoom keys, while TOwnPage
 * adds the channel bridge and maps answer ids back to callback names.
 */
#include "webengine.h"

#include "markdown.h"
#include "zoom.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QGuiApplication>
#include <QLibraryInfo>
#include <QOpenGLContext>
#include <QWebChannel>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInfo>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineView>

#include <cmath>
#include <unistd.h>

// The GUI library's shared context, which the engine's views and its GPU
// thread share their textures with.
QT_BEGIN_NAMESPACE
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext *Context);
Q_GUI_EXPORT QOpenGLContext *qt_gl_global_share_context();
QT_END_NAMESPACE

namespace {

// Blocks file addresses that name another machine ("file://host/...").
class TFileHostInterceptor : public QWebEngineUrlRequestInterceptor
{
public:
    using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;
    void interceptRequest(QWebEngineUrlRequestInfo &Info) override
    {
        const QUrl Url = Info.requestUrl();
        if (Url.scheme() == QLatin1String("file") && !Url.host().isEmpty() &&
            Url.host().compare(QLatin1String("localhost"), Qt::CaseInsensitive) != 0)
            Info.block(true);
    }
};

// Applied to the profile's settings, which the profile's pages start from, so previews and own
// pages get the same attributes.
void ApplySafeSettings(QWebEngineSettings *S)
{
    // Local pages may load their own local images, styles and scripts, but
    // never read remote addresses' answers or run insecure content.
    S->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, true);
    S->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    S->setAttribute(QWebEngineSettings::AllowRunningInsecureContent, false);
    S->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    S->setAttribute(QWebEngineSettings::JavascriptCanAccessClipboard, false);
    S->setAttribute(QWebEngineSettings::PluginsEnabled, false);
}

// StartWebEngineGraphics runs first so that the shared GL context exists before the engine's first
// profile is made. The profile is parented to qApp and lives until the application ends. The
// interceptor is parented to the profile.
QWebEngineProfile *MakeProfile(const QString &Name)
{
    StartWebEngineGraphics();
    auto *Profile = new QWebEngineProfile(qApp); // off the record: nothing stored on disk
    Profile->setObjectName(Name);
    Profile->setUrlRequestInterceptor(new TFileHostInterceptor(Profile));
    ApplySafeSettings(Profile->settings());
    return Profile;
}

// Returns an empty string when the resource cannot be opened; the injected script is then only a
// newline followed by the shim.
QString ReadResource(const QString &Path)
{
    QFile F(Path);
    return F.open(QIODevice::ReadOnly) ? QString::fromUtf8(F.readAll()) : QString();
}

// A page made for a popup: it only learns the address, hands it to the
// desktop when the scheme allows, and goes away.
class TPopupCatcher : public QWebEnginePage
{
public:
    // Both urlChanged and navigation requests feed Take, which acts on the first non-empty address
    // only.
    explicit TPopupCatcher(QWebEngineProfile *Profile, QObject *Parent) : QWebEnginePage(Profile, Parent)
    {
        connect(this, &QWebEnginePage::urlChanged, this, [this](const QUrl &Url) { Take(Url); });
    }

protected:
    // Every navigation is refused, so the popup page loads nothing; its address is only passed to
    // Take.
    bool acceptNavigationRequest(const QUrl &Url, NavigationType, bool) override
    {
        Take(Url);
        return false;
    }

private:
    // FDone turns later calls into no-ops, because the same address can arrive through both
    // urlChanged and a navigation request. deleteLater is used because Take runs inside the page's
    // own signal or virtual call, where the page must still exist. An address with any other
    // scheme is dropped without notice.
    void Take(const QUrl &Url)
    {
        if (FDone || Url.isEmpty())
            return;
        FDone = true;
        if (IsDesktopScheme(Url.scheme()))
            QDesktopServices::openUrl(Url);
        deleteLater();
    }
    bool FDone = false;
};

// The shared context, set before the application object exists and made
// when the engine is first used.
QOpenGLContext *SharedGl = nullptr;
// Set on the first attempt whether or not create succeeds, so a failed context is not retried.
bool SharedGlTried = false;

// Registered as a post routine. The global pointer is cleared only while it still points at this
// context, so a context set by someone else stays in place.
void DeleteSharedGl()
{
    if (qt_gl_global_share_context() == SharedGl)
        qt_gl_set_global_share_context(nullptr);
    delete SharedGl;
    SharedGl = nullptr;
}

} // namespace

// Must run before the GUI application object is constructed, because the sharing attribute has
// effect only then. If a global share context is already set, SharedGl stays null and
// StartWebEngineGraphics only reports on that other context.
void PrepareWebEngine()
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    // Making a GL context loads the GL driver (a software one starts a
    // thread per processor): a context that is set already keeps the GUI
    // library and the engine from making one while the application object
    // is made. StartWebEngineGraphics makes it.
    if (!qt_gl_global_share_context()) {
        SharedGl = new QOpenGLContext;
        qt_gl_set_global_share_context(SharedGl);
    }
    // Only when the effective user id is 0; a value the user already set for the variable is kept
    // as it is.
    if (::geteuid() == 0 && !qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
}

// There are three outcomes. With no context of our own, it reports the validity of any existing
// global context, or false if there is none. Before a GUI application exists, our context is not
// created yet, so it reports false. On the first call with the application present, it creates the
// context on the primary screen with the default format. After that it only reports validity.
bool StartWebEngineGraphics()
{
    if (!SharedGl)
        return qt_gl_global_share_context() && qt_gl_global_share_context()->isValid();
    if (!SharedGlTried && qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        SharedGlTried = true;
        SharedGl->setScreen(QGuiApplication::primaryScreen());
        SharedGl->setFormat(QSurfaceFormat::defaultFormat());
        SharedGl->create();
        qAddPostRoutine(DeleteSharedGl);
    }
    return SharedGl->isValid();
}

// The static QPointer makes one profile per process, and a new one is made if the old one has been
// deleted.
QWebEngineProfile *PreviewProfile()
{
    static QPointer<QWebEngineProfile> Profile;
    if (!Profile)
        Profile = MakeProfile(QStringLiteral("preview"));
    return Profile;
}

// The script is inserted once, when the profile is made. It runs at document creation in the main
// world of top-level frames only, so the page's own scripts find the channel library and the shim
// already present.
QWebEngineProfile *OwnPagesProfile()
{
    static QPointer<QWebEngineProfile> Profile;
    if (!Profile) {
        Profile = MakeProfile(QStringLiteral("program"));
        QWebEngineScript Script;
        Script.setName(QStringLiteral("quarnfold-bridge"));
        Script.setInjectionPoint(QWebEngineScript::DocumentCreation);
        Script.setWorldId(QWebEngineScript::MainWorld);
        Script.setRunsOnSubFrames(false);
        Script.setSourceCode(ReadResource(QStringLiteral(":/qtwebchannel/qwebchannel.js")) + QLatin1Char('\n') +
                             BridgeShimScript());
        Profile->scripts()->insert(Script);
    }
    return Profile;
}

// Compares in lower case, so "HTTPS" and "MailTo" are accepted, while "file" and an empty scheme
// are rejected.
bool IsDesktopScheme(const QString &Scheme)
{
    const QString S = Scheme.toLower();
    return S == QLatin1String("http") || S == QLatin1String("https") || S == QLatin1String("mailto");
}

// ---------------------------------------------------------------------------

TPreviewPage::TPreviewPage(QWebEngineProfile *Profile, QObject *Parent) : QWebEnginePage(Profile, Parent) {}

// Level, line and source are dropped; only the text is forwarded, and only when a handler is set.
void TPreviewPage::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString &Message, int,
                                            const QString &)
{
    if (OnConsoleMessage)
        OnConsoleMessage(Message);
}

// Every request for a new window or tab gets a catcher on the same profile, parented to this page;
// the catcher removes itself after the first address it sees.
QWebEnginePage *TPreviewPage::createWindow(WebWindowType)
{
    return new TPopupCatcher(profile(), this);
}

// ---------------------------------------------------------------------------

TWebEnginePreview::TWebEnginePreview(QWidget *Parent) : FView((StartWebEngineGraphics(), new QWebEngineView(Parent)))
{
    FView->setObjectName(QStringLiteral("PreviewBrowser"));
    // The page is parented to the view, so deleting the view deletes the page. FPage is therefore
    // usable only while FView lives.
    FPage = new TPreviewPage(PreviewProfile(), FView);
    FView->setPage(FPage);
    FPage->OnConsoleMessage = [this](const QString &Message) {
        if (OnConsoleMessage)
            OnConsoleMessage(Message);
    };
    connect(FPage, &QWebEnginePage::linkHovered, this, [this](const QString &Url) {
        if (OnStatusText)
            OnStatusText(Url);
    });
    // The restore script is taken, so it is applied once, after the load that follows a stored
    // scroll. The focus proxy is re-filtered so the zoom keys keep reaching eventFilter.
    connect(FPage, &QWebEnginePage::loadFinished, this, [this](bool Ok) {
        const QString Restore = FScroll.TakeRestoreScript();
        if (!Restore.isEmpty())
            FPage->runJavaScript(Restore);
        WatchFocusProxy();
        if (OnLoadFinished)
            OnLoadFinished(Ok);
    });
    // The reload is queued so it does not run inside the engine's termination signal; a normal
    // termination causes no reload.
    connect(FPage, &QWebEnginePage::renderProcessTerminated, this,
            [this](QWebEnginePage::RenderProcessTerminationStatus Status, int) {
                if (Status != QWebEnginePage::NormalTerminationStatus)
                    QMetaObject::invokeMethod(this, [this] { FPage->triggerAction(QWebEnginePage::Reload); },
                                              Qt::QueuedConnection);
            });
    // The view is filtered as well as its focus proxy (see WatchFocusProxy), so key presses are
    // caught on either widget.
    FView->installEventFilter(this);
    // The preview's own menu (the host's) instead of the engine's, whose
    // Back would leave the document.
    FView->setContextMenuPolicy(Qt::CustomContextMenu);
    // The position is mapped to screen coordinates for the host's menu; the handler is skipped
    // once the view is gone.
    connect(FView, &QWidget::customContextMenuRequested, this, [this](const QPoint &Pos) {
        if (OnContextMenu && FView)
            OnContextMenu(FView->mapToGlobal(Pos));
    });
}

// The devtools page is detached first so the inspected page no longer refers to it. The devtools
// view and the preview view are then deleted explicitly, and a QPointer that is already null makes
// its delete do nothing. The page goes with its view.
TWebEnginePreview::~TWebEnginePreview()
{
    if (FDevTools)
        FPage->setDevToolsPage(nullptr);
    delete FDevTools.data();
    delete FView.data();
}

// The devtools view is created on the first call only, at 335×300 with the Parent given then;
// every call attaches it to the page again.
QWidget *TWebEnginePreview::ShowDevTools(QWidget *Parent)
{
    if (!FDevTools) {
        FDevTools = new QWebEngineView(Parent);
        FDevTools->setPage(new QWebEnginePage(PreviewProfile(), FDevTools));
        FDevTools->resize(335, 300);
    }
    FPage->setDevToolsPage(FDevTools->page());
    return FDevTools;
}

// Only detaches the devtools view; the view itself is kept for the next ShowDevTools.
void TWebEnginePreview::HideDevTools()
{
    if (FDevTools)
        FPage->setDevToolsPage(nullptr);
}

void TWebEnginePreview::InspectElement()
{
    // The element is the one of the page's last context menu; without one
    // there is nothing to inspect.
    if (FView && FView->lastContextMenuRequest())
        FPage->triggerAction(QWebEnginePage::InspectElement);
}

bool TWebEnginePreview::HasSelection() const
{
    return FPage->hasSelection();
}

void TWebEnginePreview::Copy()
{
    FPage->triggerAction(QWebEnginePage::Copy);
}

void TWebEnginePreview::SelectAll()
{
    FPage->triggerAction(QWebEnginePage::SelectAll);
}

QWidget *TWebEnginePreview::Widget()
{
    return FView;
}

// The script's answer is expected as a two-element list [x, y]. Any other shape leaves the stored
// position unchanged, but Next still runs. If the preview has been destroyed before the
// asynchronous answer arrives, Next does not run.
void TWebEnginePreview::StoreScrollThen(std::function<void()> Next)
{
    QPointer<TWebEnginePreview> Self(this);
    FPage->runJavaScript(StoreScrollScript(), [Self, Next](const QVariant &V) {
        if (!Self)
            return;
        const QVariantList Pair = V.toList();
        if (Pair.size() == 2)
            Self->FScroll.Store(Pair[0].toInt(), Pair[1].toInt());
        Next();
    });
}

// When KeepScroll is false, or the page is empty or on an about: address, the stored position is
// reset to 0,0 and the load starts at once. Otherwise the load waits until the current scroll has
// been read, and loadFinished later applies the restore script. For example, reloading an edited
// document after scrolling keeps its place.
void TWebEnginePreview::Navigate(const QUrl &Url, bool KeepScroll)
{
    if (!KeepScroll || FPage->url().isEmpty() || FPage->url().scheme() == QLatin1String("about")) {
        FScroll.Store(0, 0);
        FPage->load(Url);
        return;
    }
    QPointer<TPreviewPage> Page(FPage);
    StoreScrollThen([Page, Url] {
        if (Page)
            Page->load(Url);
    });
}

// A reload keeps the scroll position and bypasses the cache.
void TWebEnginePreview::Reload()
{
    QPointer<TPreviewPage> Page(FPage);
    StoreScrollThen([Page] {
        if (Page)
            Page->triggerAction(QWebEnginePage::ReloadAndBypassCache);
    });
}

QUrl TWebEnginePreview::Url() const
{
    return FPage->url();
}

void TWebEnginePreview::RunScript(const QString &Script)
{
    FPage->runJavaScript(Script);
}

// The step is clamped to -7…11, so SetZoomStep(20) uses 11. The status text shows the factor as a
// rounded percentage.
void TWebEnginePreview::SetZoomStep(int Step)
{
    FZoomStep = std::clamp(Step, -7, 11);
    FView->setZoomFactor(ZoomStepToFactor(FZoomStep));
    if (OnStatusText)
        OnStatusText(QStringLiteral("Zoom ") + QString::number(qRound(ZoomStepToFactor(FZoomStep) * 100)) +
                     QLatin1Char('%'));
}

void TWebEnginePreview::WatchFocusProxy()
{
    if (QWidget *Proxy = FView->focusProxy()) {
        Proxy->removeEventFilter(this);
        Proxy->installEventFilter(this);
    }
}

bool TWebEnginePreview::eventFilter(QObject *Watched, QEvent *Event)
{
    if (Event->type() == QEvent::KeyPress) {
        auto *Key = static_cast<QKeyEvent *>(Event);
        // The keypad modifier is masked out so that the numeric keypad's plus, minus and 0 also
        // zoom. At a limit the step stays the same, but the key is still consumed; other keys pass
        // on.
        const Qt::KeyboardModifiers Mods = Key->modifiers() & ~Qt::KeypadModifier;
        if (Mods == Qt::ControlModifier) {
            switch (Key->key()) {
            case Qt::Key_0:
                SetZoomStep(0);
                return true;
            case Qt::Key_Plus:
            case Qt::Key_Equal:
                SetZoomStep(FZoomStep < 11 ? FZoomStep + 1 : FZoomStep);
                return true;
            case Qt::Key_Minus:
                SetZoomStep(FZoomStep > -7 ? FZoomStep - 1 : FZoomStep);
                return true;
            default:
                break;
            }
        }
    }
    return QObject::eventFilter(Watched, Event);
}

// ---------------------------------------------------------------------------

void TPageBridgeObject::send(const QString &Channel, const QString &Value)
{
    // Each bridge method only queues its signal, so the program handles a page message after the
    // channel call has returned.
    QMetaObject::invokeMethod(this, [this, Channel, Value] { emit sendToBrowser(Channel, Value); },
                              Qt::QueuedConnection);
}

void TPageBridgeObject::sendNative(const QString &Channel, const QString &Value, const QString &Extra)
{
    QMetaObject::invokeMethod(this, [this, Channel, Value, Extra] { emit sendToBrowserNative(Channel, Value, Extra); },
                              Qt::QueuedConnection);
}

void TPageBridgeObject::sendWithCallback(const QString &Channel, const QString &Value, const QString &Callback)
{
    QMetaObject::invokeMethod(
        this, [this, Channel, Value, Callback] { emit sendToBrowserWithCallback(Channel, Value, Callback); },
        Qt::QueuedConnection);
}

void TPageBridgeObject::sendCompleted(const QString &Result, int Recipient, const QString &Callback)
{
    QMetaObject::invokeMethod(
        this, [this, Result, Recipient, Callback] { emit sendCallback(Result, Recipient, Callback); },
        Qt::QueuedConnection);
}

TOwnPage::TOwnPage(QObject *Parent) : TPreviewPage(OwnPagesProfile(), Parent)
{
    FChannel = new QWebChannel(this);
    FBridge = new TPageBridgeObject(this);
    FChannel->registerObject(QStringLiteral("quarnfoldBridge"), FBridge);
    setWebChannel(FChannel);
    // The page names a callback too; only the name stored with the
    // recipient is used.
    connect(FBridge, &TPageBridgeObject::sendCallback, this, [this](const QString &Result, int Recipient, const QString &) {
        // The id from the page is looked up in FCallbacks. An unknown id, or one already taken,
        // emits nothing.
        QString Callback;
        if (FCallbacks.Take(Recipient, Callback))
            emit Answered(Callback, Result);
    });
}

void TOwnPage::SendNoWait(const QString &Channel, const QString &Payload)
{
    runJavaScript(SendNoWaitScript(Channel, Payload));
}

void TOwnPage::SendDirect(const QString &Script)
{
    runJavaScript(Script);
}

// Register returns the recipient id, which is put into the script; the page answers through
// sendCompleted with that id.
void TOwnPage::Send(const QString &Channel, const QString &Payload, const QString &Callback)
{
    runJavaScript(SendScript(Channel, Payload, Callback, FCallbacks.Register(Callback)));
}

// SendResScript gives an empty text when it refuses the function name; nothing runs then.
bool TOwnPage::SendRes(const QString &Result, const QString &FunctionName)
{
    const QString Script = SendResScript(Result, FunctionName);
    if (Script.isEmpty())
        return false;
    runJavaScript(Script);
    return true;
}

// ---------------------------------------------------------------------------

void InstallWebTools()
{
    InstallMarkdownProcessor();
    // The start hook checks that the engine's helper program is executable. The environment
    // variable, when set, replaces the default path in the library executables folder.
    StartBrowserEngineHook = [] {
        // The engine runs its pages in a helper program; without it nothing
        // can be shown.
        const QString Helper = qEnvironmentVariableIsSet("QTWEBENGINEPROCESS_PATH")
                                   ? qEnvironmentVariable("QTWEBENGINEPROCESS_PATH")
                                   : QLibraryInfo::path(QLibraryInfo::LibraryExecutablesPath) +
                                         QStringLiteral("/QtWebEngineProcess");
        return QFileInfo(Helper).isExecutable();
    };
    // The preview factory runs the loader start first and returns null when the loader reports
    // failure.
    CreatePreviewEngineHook = [](QWidget *Parent) -> std::unique_ptr<IPreviewEngine> {
        StartWebView2Loader();
        if (WebView2LoaderFailed())
            return nullptr;
        return std::make_unique<TWebEnginePreview>(Parent);
    };
}
