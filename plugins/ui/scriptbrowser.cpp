/*
 * Builds the objects a plug-in's script uses for its user interface: dock panels of the main
 * window, a tree of the script's global names, visible web pages and a hidden JavaScript runner.
 * InstallBrowserScriptObjects puts a factory into the plug-in's engine as __ui, adds small script
 * wrappers, and the factory creates each object and hands it to the script through Wrap. Messages
 * from a page pass from its bridge object to DataPipe, which finds the channel's subscriber.
 * Subscribers are per-plug-in TPluginBridgeScript receivers that call a named script function and
 * return its result as a variant. The panel, web control and tree objects watch their widgets
 * through QPointer, and once a widget is gone they throw an error into the calling engine instead
 * of acting.
 */
#include "scriptbrowser.h"

#include "mainform.h"
#include "jsexecuter.h"
#include "pagebridge.h"
#include "textfile.h"
#include "pluginscript.h"
#include "webengine.h"

#include <QApplication>
#include <QDockWidget>
#include <QDir>
#include <QFileInfo>
#include <QUuid>
#include <QMainWindow>
#include <QJSEngine>
#include <QMap>
#include <QSet>
#include <QTemporaryFile>
#include <QTimer>
#include <QTreeWidget>
#include <QJSValueIterator>
#include <QUrl>
#include <QVBoxLayout>
#include <QWebEngineView>

namespace {

// Error text thrown into the calling script engine in three cases: a wrapper's widget has been
// freed, the plug-in's engine has been freed, or an owner passed in is not a widget.
const QString NoObject = QStringLiteral("The object no longer exists.");

// A plug-in as the receiver of page messages on a channel.
class TPluginBridgeScript : public QObject, public IBridgeScript
{
public:
    explicit TPluginBridgeScript(TPluginScript *PS) : FPS(PS) {}
    // DataPipe calls this for a channel the receiver subscribed to. Each parameter is converted to
    // a script value, the plug-in's function named Method runs, and its result comes back as a
    // variant. A freed plug-in, a missing engine or a failed call each yield an invalid QVariant.
    QVariant CallFunction(const QString &Method, const QVariantList &Params) override
    {
        if (!FPS || !FPS->Engine())
            return QVariant();
        QJSValueList args;
        for (const QVariant &v : Params)
            args << FPS->ToScript(v);
        QJSValue r;
        if (!FPS->CallFunction(Method, args, &r))
            return QVariant();
        return TPluginScript::FromScript(r);
    }

private:
    // Guarded pointer that becomes null when the plug-in is destroyed, which is the first thing
    // CallFunction checks.
    QPointer<TPluginScript> FPS;
};

// One receiver per plug-in, freed with it (its subscriptions go then).
QMap<TPluginScript *, TPluginBridgeScript *> &Bridges()
{
    // A function-local static, so the map is built on first use. It maps each plug-in to the
    // receiver created for it.
    static QMap<TPluginScript *, TPluginBridgeScript *> bridges;
    return bridges;
}

// Its receiver; null when it has none and Create is false.
TPluginBridgeScript *BridgeOf(TPluginScript *PS, bool Create = true)
{
    QMap<TPluginScript *, TPluginBridgeScript *> &bridges = Bridges();
    // An existing receiver is returned even when Create is false.
    if (TPluginBridgeScript *b = bridges.value(PS))
        return b;
    // A null PS gives null here, whatever Create says.
    if (!Create || !PS)
        return nullptr;
    auto *b = new TPluginBridgeScript(PS);
    bridges.insert(PS, b);
    // When the plug-in is destroyed, each channel still bound to this receiver is unsubscribed,
    // then the map entry and the receiver are removed. auto deduces a value type, so the loop runs
    // over a copy of the list while Unsubscribe changes the original.
    QObject::connect(PS, &QObject::destroyed, [PS, b] {
        const auto subscribers = DataPipe().Subscribers();
        for (const TChromiumDataListener &l : subscribers)
            if (l.FS == b)
                DataPipe().Unsubscribe(b, l.Channel);
        Bridges().remove(PS);
        delete b;
    });
    return b;
}

// Converts a script value to a variant, then to the text form the bridge sends to a page.
QString TextOf(const QJSValue &V) { return BridgeVariantToText(TPluginScript::FromScript(V)); }

// Callers test the result for null before using it.
QMainWindow *MainWindow() { return TQuarnfold::Instance(); }

} // namespace

// ---------------------------------------------------------------------------
// TScriptDockPanel

TScriptDockPanel::TScriptDockPanel(TPluginScript *PS, QDockWidget *Dock) : FPS(PS), FDock(Dock)
{
    // C++ ownership stops the engine's garbage collector from deleting the panel when the script
    // drops its last handle. The dock, its parent, frees it instead.
    QJSEngine::setObjectOwnership(this, QJSEngine::CppOwnership);
    // Showing the dock calls the script function named by OnShow, and hiding it calls the one
    // named by OnHide, with the panel as the argument. An empty name or a freed plug-in calls
    // nothing.
    connect(Dock, &QDockWidget::visibilityChanged, this, [this](bool Visible) {
        const QString fn = Visible ? OnShow : OnHide;
        if (!fn.isEmpty() && FPS)
            FPS->CallFunction(fn, {FPS->Wrap(this)});
    });
}

// True while the dock exists. Otherwise it throws NoObject into the engine that wraps this object
// (if there is one) and returns false, so each script-facing member can stop early.
bool TScriptDockPanel::Alive() const
{
    if (FDock)
        return true;
    if (QJSEngine *e = qjsEngine(this))
        e->throwError(NoObject);
    return false;
}

// AShowParentForm also shows the main window. The panel is then docked if needed, shown, and
// raised to the front of its tab group.
void TScriptDockPanel::Activate(bool AShowParentForm)
{
    if (!Alive())
        return;
    if (AShowParentForm && MainWindow())
        MainWindow()->show();
    Show();
    FDock->raise();
}

void TScriptDockPanel::Deactivate()
{
    // Moves keyboard focus away from the panel to the main window.
    if (Alive() && MainWindow())
        MainWindow()->setFocus();
}

void TScriptDockPanel::Close()
{
    if (Alive())
        FDock->close();
}

void TScriptDockPanel::Show()
{
    if (!Alive())
        return;
    ReDock();
    FDock->show();
}

bool TScriptDockPanel::Active() const
{
    // Does not throw for a freed dock, unlike most members; it just answers false. With no focus
    // widget at all the answer is also false.
    return FDock && FDock->isVisible() && FDock->isAncestorOf(QApplication::focusWidget());
}

void TScriptDockPanel::ReDock()
{
    // A dock that is already in a dock area and not floating stays where it is. Otherwise it is
    // tabbed into the area of the zone dock when that dock is placed in the window, else added to
    // the right area. setFloating(false) comes last so a floating dock settles into the area it
    // was just added to.
    QMainWindow *w = MainWindow();
    if (!Alive() || !w)
        return;
    if (w->dockWidgetArea(FDock) != Qt::NoDockWidgetArea && !FDock->isFloating())
        return;
    auto *zone = w->findChild<QDockWidget *>(DefaultZoneName);
    if (zone && zone != FDock && w->dockWidgetArea(zone) != Qt::NoDockWidgetArea) {
        // Example: if the zone dock sits in the left area, this dock is added to the left area and
        // then tabbed with it.
        w->addDockWidget(w->dockWidgetArea(zone), FDock);
        w->tabifyDockWidget(zone, FDock);
    } else {
        w->addDockWidget(Qt::RightDockWidgetArea, FDock);
    }
    FDock->setFloating(false);
}

void TScriptDockPanel::JoinZone()
{
    QMainWindow *w = MainWindow();
    // Unlike ReDock, this never throws and never moves a floating dock. It only tabs, and does
    // nothing when the zone is absent, undocked, this dock itself, or already tabbed with it.
    if (!FDock || !w || FDock->isFloating() || DefaultZoneName.isEmpty())
        return;
    auto *zone = w->findChild<QDockWidget *>(DefaultZoneName);
    if (!zone || zone == FDock || w->dockWidgetArea(zone) == Qt::NoDockWidgetArea
        || w->tabifiedDockWidgets(zone).contains(FDock))
        return;
    w->tabifyDockWidget(zone, FDock);
}

// Reading the caption never throws: a freed dock gives an empty caption, while SetCaption throws
// through Alive.
QString TScriptDockPanel::Caption() const { return FDock ? FDock->windowTitle() : QString(); }
void TScriptDockPanel::SetCaption(const QString &Value)
{
    if (Alive())
        FDock->setWindowTitle(Value);
}
bool TScriptDockPanel::Visible() const { return FDock && FDock->isVisible(); }

// ---------------------------------------------------------------------------
// TScriptWebControl

TScriptWebControl::TScriptWebControl(QWebEnginePage *Page, QWidget *View, QObject *Parent)
    : QObject(Parent), FPage(Page), FView(View)
{
    // Owned by C++, so the engine never collects it. Its QObject parent frees it.
    QJSEngine::setObjectOwnership(this, QJSEngine::CppOwnership);
}

// QTemporaryFile removes its file by default when deleted, so the file of a long page goes with
// this object.
TScriptWebControl::~TScriptWebControl() { delete FLargePage; }

bool TScriptWebControl::Alive() const
{
    if (FPage)
        return true;
    if (QJSEngine *e = qjsEngine(this))
        e->throwError(NoObject);
    return false;
}

// Returns the view only when the page is alive and a view was given. For a hidden page (View null)
// it returns null without an error. For a freed page it also throws through Alive.
QWidget *TScriptWebControl::ViewOrNone() const { return Alive() ? FView.data() : nullptr; }

void TScriptWebControl::Load(const QString &Url)
{
    // fromUserInput turns a bare host name or a local path into a full URL, so scripts need not
    // add a scheme.
    if (Alive())
        FPage->setUrl(QUrl::fromUserInput(Url));
}

void TScriptWebControl::LoadString(const QString &Str, const QString &Url)
{
    if (!Alive())
        return;
    const QByteArray bytes = Str.toUtf8();
    // The limit counts UTF-8 bytes, not characters. The limit is 1536*1024-4096 = 1,568,768 bytes.
    // A text of 1,000,000 two-byte characters is 2,000,000 bytes, so it goes through the file
    // path.
    if (bytes.size() <= LoadStringLimit) {
        FPage->setContent(bytes, QStringLiteral("text/html;charset=UTF-8"), QUrl::fromUserInput(Url));
        return;
    }
    // The page's direct load stops near 2 MB: a longer text is shown from a
    // file of this object's own, replaced by the next one.
    delete FLargePage;
    // QTemporaryFile replaces the XXXXXX with a unique suffix, and the file sits in the system
    // temp directory.
    FLargePage = new QTemporaryFile(QDir::tempPath() + QStringLiteral("/vellumo-page-XXXXXX.html"));
    // Open, a complete write and flush must all succeed. On any failure the script gets an error
    // and the page keeps its current content.
    if (!FLargePage->open() || FLargePage->write(bytes) != bytes.size() || !FLargePage->flush()) {
        if (QJSEngine *e = qjsEngine(this))
            e->throwError(QStringLiteral("The page could not be written to a temporary file."));
        return;
    }
    // Closing keeps the file on disk, since removal comes only with the object. The page then
    // loads it by its file URL, so Url plays no part on this path.
    FLargePage->close();
    FPage->setUrl(QUrl::fromLocalFile(FLargePage->fileName()));
}

// With no view, the geometry getters return 0 and Visible returns false, and the setters below do
// nothing.
int TScriptWebControl::Left() const { return ViewOrNone() ? FView->x() : 0; }
int TScriptWebControl::Top() const { return ViewOrNone() ? FView->y() : 0; }
int TScriptWebControl::Width() const { return ViewOrNone() ? FView->width() : 0; }
int TScriptWebControl::Height() const { return ViewOrNone() ? FView->height() : 0; }
bool TScriptWebControl::Visible() const { return ViewOrNone() && FView->isVisible(); }
void TScriptWebControl::SetLeft(int Value)
{
    if (QWidget *v = ViewOrNone())
        v->move(Value, v->y());
}
void TScriptWebControl::SetTop(int Value)
{
    if (QWidget *v = ViewOrNone())
        v->move(v->x(), Value);
}
void TScriptWebControl::SetWidth(int Value)
{
    // Negative sizes are clamped to 0: for example, Width = -5 makes the view 0 wide and keeps its
    // height.
    if (QWidget *v = ViewOrNone())
        v->resize(std::max(0, Value), v->height());
}
void TScriptWebControl::SetHeight(int Value)
{
    if (QWidget *v = ViewOrNone())
        v->resize(v->width(), std::max(0, Value));
}
void TScriptWebControl::SetVisible(bool Value)
{
    if (QWidget *v = ViewOrNone())
        v->setVisible(Value);
}

// ---------------------------------------------------------------------------
// TScriptTree

TScriptGlobalNames ScriptGlobalNames(QJSEngine &Engine)
{
    // The language's own globals: those of an engine nobody added to.
    static const QSet<QString> builtIn = [] {
        // Built once per process from a fresh engine's global object, plus a fixed list of
        // standard names that are added whatever the iteration yields.
        QSet<QString> names;
        QJSEngine bare;
        // The console extension is installed on the bare engine so that its name counts as built
        // in. The engine is destroyed when the lambda returns.
        bare.installExtensions(QJSEngine::ConsoleExtension);
        const QJSValue global = bare.globalObject();
        for (QJSValueIterator it(global); it.hasNext();) {
            it.next();
            names << it.name();
        }
        for (const char *n : {"Object", "Function", "Array", "String", "Number", "Boolean", "Symbol", "Math", "JSON",
                              "Date", "RegExp", "Error", "Promise", "Proxy", "Reflect", "Map", "Set", "console",
                              "globalThis", "undefined", "NaN", "Infinity"})
            names << QString::fromLatin1(n);
        return names;
    }();
    TScriptGlobalNames r;
    for (QJSValueIterator it(Engine.globalObject()); it.hasNext();) {
        it.next();
        const QString name = it.name();
        // Names starting with an underscore, such as the __ui factory, are left out.
        if (builtIn.contains(name) || name.startsWith(u'_'))
            continue;
        const QJSValue v = it.value();
        // A callable with its own Create property counts as a class, which is how TDockPanel and
        // TScriptTree are set up below. Any other callable is a function. Everything else, objects
        // included, is a variable.
        if (v.isCallable())
            (v.hasOwnProperty(QStringLiteral("Create")) ? r.Classes : r.Functions) << name;
        else
            r.Variables << name;
    }
    // Each list is sorted ignoring letter case, for example alpha, Beta, gamma.
    for (QStringList *l : {&r.Classes, &r.Functions, &r.Variables})
        l->sort(Qt::CaseInsensitive);
    return r;
}

TScriptTree::TScriptTree(TPluginScript *PS, QWidget *Parent) : QObject(Parent), FPS(PS)
{
    QJSEngine::setObjectOwnership(this, QJSEngine::CppOwnership);
    // The tree widget is a child of Parent. A dock takes it as its widget. Another widget takes it
    // in its layout, and a zero-margin vertical layout is created if it has none. A null Parent
    // leaves the tree without a parent, so this object frees it.
    FTree = new QTreeWidget(Parent);
    FTree->setObjectName(QStringLiteral("ScriptTree"));
    FTree->setHeaderHidden(true);
    if (auto *dock = qobject_cast<QDockWidget *>(Parent)) {
        dock->setWidget(FTree);
    } else if (Parent) {
        if (!Parent->layout())
            new QVBoxLayout(Parent);
        Parent->layout()->setContentsMargins(0, 0, 0, 0);
        Parent->layout()->addWidget(FTree);
    }
    Refresh();
}

TScriptTree::~TScriptTree()
{
    // A tree without an owner control is this object's alone.
    if (FTree && !FTree->parent())
        delete FTree;
}

bool TScriptTree::Alive() const
{
    // Needs both the tree and the plug-in's engine. A tree freed with its parent, or an unloaded
    // plug-in, makes every member throw NoObject.
    if (FTree && FPS && FPS->Engine())
        return true;
    if (QJSEngine *e = qjsEngine(this))
        e->throwError(NoObject);
    return false;
}

// Rebuilds from scratch: three top nodes, Classes, Functions and Variables, each holding its
// sorted names, all expanded. An empty group still gets its node.
void TScriptTree::Refresh()
{
    if (!Alive())
        return;
    const TScriptGlobalNames names = ScriptGlobalNames(*FPS->Engine());
    FTree->clear();
    const std::pair<const char *, const QStringList *> groups[] = {
        {"Classes", &names.Classes}, {"Functions", &names.Functions}, {"Variables", &names.Variables}};
    for (const auto &[title, list] : groups) {
        auto *node = new QTreeWidgetItem(FTree, {QString::fromLatin1(title)});
        for (const QString &n : *list)
            new QTreeWidgetItem(node, {n});
    }
    FTree->expandAll();
}

bool TScriptTree::Visible() const { return Alive() && FTree->isVisible(); }

void TScriptTree::SetVisible(bool Value)
{
    if (Alive())
        FTree->setVisible(Value);
}

// ---------------------------------------------------------------------------
// TScriptableChromium

TScriptableChromium::TScriptableChromium(TPluginScript *PS, QWidget *Parent, const QString &StartUrl,
                                         const QString &OnCreated)
    : QObject(Parent), FPS(PS)
{
    QJSEngine::setObjectOwnership(this, QJSEngine::CppOwnership);
    // The view is a child of Parent and the page a child of the view, so both are freed with the
    // parent widget. The page is set before any URL loads.
    FView = new QWebEngineView(Parent);
    FPage = new TOwnPage(FView);
    FView->setPage(FPage);
    if (Parent) {
        if (auto *dock = qobject_cast<QDockWidget *>(Parent)) {
            dock->setWidget(FView);
        } else {
            if (!Parent->layout())
                new QVBoxLayout(Parent);
            Parent->layout()->setContentsMargins(0, 0, 0, 0);
            Parent->layout()->addWidget(FView);
        }
    }
    TPageBridgeObject *bridge = FPage->Bridge();
    // Page messages arrive on the main thread through the event queue; no
    // lock is held while a script runs.
    connect(bridge, &TPageBridgeObject::sendToBrowser, this, [](const QString &Channel, const QString &Value) {
        // The subscriber found for the channel receives the channel and the value. A negative
        // index means there is none, and the message is dropped.
        const int i = DataPipe().GetSubscriberIndex(Channel);
        if (i >= 0)
            DataPipe().CallSubscriberMethod(i, {Channel, Value});
    });
    connect(bridge, &TPageBridgeObject::sendToBrowserWithCallback, this,
            [this](const QString &Channel, const QString &Value, const QString &PageFunction) {
                const int i = DataPipe().GetSubscriberIndex(Channel);
                if (i < 0)
                    return;
                // For a message with a callback, the subscriber's result is turned into text and
                // sent back to the page function named by PageFunction. Without a subscriber the
                // page gets no answer.
                const QVariant r = DataPipe().CallSubscriberMethod(i, {Channel, Value});
                if (FPage)
                    FPage->SendRes(BridgeVariantToText(r), PageFunction);
            });
    // The page's answer to SendWithCallback calls the script function named in Callback, with the
    // result text as its argument.
    connect(FPage, &TOwnPage::Answered, this,
            [this](const QString &Callback, const QString &Result) { Call(Callback, {Result}); });
    // A finished load calls OnLoadEnd with five arguments: the page handle, 0, a frame object with
    // Url and an empty Source, 200 on success or 0 on failure, and 0.
    connect(FPage, &QWebEnginePage::loadFinished, this, [this](bool Ok) {
        if (OnLoadEnd.isEmpty() || !FPS)
            return;
        QJSValue frame = FPS->Engine()->newObject();
        frame.setProperty(QStringLiteral("Url"), Url());
        frame.setProperty(QStringLiteral("Source"), QString());
        Call(OnLoadEnd, {FPS->Wrap(this), 0, frame, Ok ? 200 : 0, 0});
    });
    connect(FPage, &QWebEnginePage::titleChanged, this, [this](const QString &Title) {
        // The title serves as the status. It is stored for Status even when no OnStatusMessage is
        // set.
        FLastStatus = Title;
        if (!OnStatusMessage.isEmpty() && FPS)
            Call(OnStatusMessage, {FPS->Wrap(this), 0, Title, 0, 0});
    });
    // A console message from the page calls OnConsoleMessage, with the message as the third
    // argument and true as the last.
    FPage->OnConsoleMessage = [this](const QString &Message) {
        if (!OnConsoleMessage.isEmpty() && FPS)
            Call(OnConsoleMessage, {FPS->Wrap(this), 0, Message, QString(), 0, true});
    };
    // An empty start address loads about:blank.
    FView->setUrl(QUrl::fromUserInput(StartUrl.isEmpty() ? QStringLiteral("about:blank") : StartUrl));
    // OnCreated goes through the event queue, so it runs after the constructor returns and the
    // script already holds its handle. The QPointer skips the call if the object was freed first.
    if (!OnCreated.isEmpty()) {
        QPointer<TScriptableChromium> self(this);
        QMetaObject::invokeMethod(
            this,
            [self, OnCreated] {
                if (self && self->FPS)
                    self->Call(OnCreated, {self->FPS->Wrap(self), 0});
            },
            Qt::QueuedConnection);
    }
}

TScriptableChromium::~TScriptableChromium()
{
    // Only the channels recorded by this page are unsubscribed. BridgeOf with Create false does
    // not make a receiver just to unsubscribe.
    if (TPluginBridgeScript *b = BridgeOf(FPS, false))
        for (const QString &c : std::as_const(FSubscribedChannels))
            DataPipe().Unsubscribe(b, c);
}

void TScriptableChromium::Call(const QString &Function, const QJSValueList &Args)
{
    if (!Function.isEmpty() && FPS && FPS->Engine())
        FPS->CallFunction(Function, Args);
}

void TScriptableChromium::Subscribe(const QString &ChannelName, const QString &Method)
{
    // The receiver is shared by all of the plug-in's objects. The channel name is recorded so the
    // destructor can unsubscribe it. Method names the script function that DataPipe calls.
    FSubscribedChannels << ChannelName;
    DataPipe().Subscribe(BridgeOf(FPS), ChannelName, Method);
}

void TScriptableChromium::Unsubscribe(const QString &ChannelName) { DataPipe().Unsubscribe(BridgeOf(FPS), ChannelName); }

void TScriptableChromium::Send(const QJSValue &V1, const QJSValue &V2)
{
    // Both values are converted to text, and no answer is awaited.
    if (FPage)
        FPage->SendNoWait(TextOf(V1), TextOf(V2));
}

void TScriptableChromium::SendWithCallback(const QJSValue &V1, const QJSValue &V2, const QJSValue &Callback)
{
    // Callback is converted to text as well. It names the script function that receives the page's
    // answer through the Answered connection.
    if (FPage)
        FPage->Send(TextOf(V1), TextOf(V2), TextOf(Callback));
}

void TScriptableChromium::ExecuteJavaScript(const QString &Js)
{
    if (FPage)
        FPage->runJavaScript(Js);
}

void TScriptableChromium::GetSource(const QString &Callback)
{
    if (!FPage)
        return;
    QPointer<TScriptableChromium> self(this);
    // toHtml is asynchronous: the HTML arrives later, and the QPointer drops it if this object is
    // gone by then.
    FPage->toHtml([self, Callback](const QString &Html) {
        if (self)
            self->Call(Callback, {Html});
    });
}

QJSValue TScriptableChromium::Webkit()
{
    if (!FPS || !FView)
        return QJSValue(QJSValue::NullValue);
    // Created once and cached. Its parent is this object, so it is freed with the page, and the
    // QPointer field clears if it is freed earlier.
    if (!FWebkit)
        FWebkit = new TScriptWebControl(FPage, FView, this);
    return FPS->Wrap(FWebkit);
}

QString TScriptableChromium::Url() const { return FView ? FView->url().toString() : QString(); }

void TScriptableChromium::SetUrl(const QString &Value)
{
    if (FView)
        FView->setUrl(QUrl::fromUserInput(Value));
}

// ---------------------------------------------------------------------------

// ---------------------------------------------------------------------------
// TScriptableJsExecuter

TScriptableJsExecuter::TScriptableJsExecuter(TPluginScript *PS, const QString &DefaultUrl)
    : QObject(PS), FPS(PS), FDefaultChannelName(QUuid::createUuid().toString(QUuid::WithBraces))
{
    // The plug-in is the QObject parent, so the runner is freed with it. The default channel is a
    // fresh UUID in braces, so each runner has its own.
    QJSEngine::setObjectOwnership(this, QJSEngine::CppOwnership);
    // The runner object is a child of this one. Its Ready signal stands in for the end of a page
    // load and always reports status 200.
    FExec = new TChromiumJsExecuter(this, DefaultUrl);
    TOwnPage *page = FExec->Page();
    connect(FExec, &TChromiumJsExecuter::Ready, this, [this] {
        if (!OnLoadEnd.isEmpty() && FPS) {
            QJSValue frame = FPS->Engine()->newObject();
            frame.setProperty(QStringLiteral("Url"), Url());
            frame.setProperty(QStringLiteral("Source"), QString());
            Call(OnLoadEnd, {FPS->Wrap(this), 0, frame, 200, 0});
        }
    });
    // Without a page, no page signals are connected, so status changes, channel messages and
    // answers never arrive.
    if (page) {
        connect(page, &QWebEnginePage::titleChanged, this, [this](const QString &Title) {
            FLastStatus = Title;
            if (!OnStatusMessage.isEmpty() && FPS)
                Call(OnStatusMessage, {FPS->Wrap(this), 0, Title, 0, 0});
        });
        connect(page->Bridge(), &TPageBridgeObject::sendToBrowser, this, [](const QString &Channel, const QString &Value) {
            const int i = DataPipe().GetSubscriberIndex(Channel);
            if (i >= 0)
                DataPipe().CallSubscriberMethod(i, {Channel, Value});
        });
        connect(page->Bridge(), &TPageBridgeObject::sendToBrowserWithCallback, this,
                [this](const QString &Channel, const QString &Value, const QString &PageFunction) {
                    const int i = DataPipe().GetSubscriberIndex(Channel);
                    // The runner and its page are checked before the subscriber is called, so a
                    // message that arrives after the page is gone calls nothing.
                    if (i < 0 || !FExec || !FExec->Page())
                        return;
                    const QVariant r = DataPipe().CallSubscriberMethod(i, {Channel, Value});
                    FExec->Page()->SendRes(BridgeVariantToText(r), PageFunction);
                });
        connect(page, &TOwnPage::Answered, this,
                [this](const QString &Callback, const QString &Result) { Call(Callback, {Result}); });
    }
    // OnCreated is read when the queued call runs, not now, so a script that sets it right after
    // creating the runner is still called. The only argument is the handle.
    QPointer<TScriptableJsExecuter> self(this);
    QMetaObject::invokeMethod(
        this,
        [self] {
            if (self && !self->OnCreated.isEmpty() && self->FPS)
                self->Call(self->OnCreated, {self->FPS->Wrap(self)});
        },
        Qt::QueuedConnection);
}

TScriptableJsExecuter::~TScriptableJsExecuter()
{
    // As with the visible page, only this runner's recorded channels are unsubscribed, and no
    // receiver is created for that.
    if (TPluginBridgeScript *b = BridgeOf(FPS, false))
        for (const QString &c : std::as_const(FSubscribedChannels))
            DataPipe().Unsubscribe(b, c);
}

void TScriptableJsExecuter::Call(const QString &Function, const QJSValueList &Args)
{
    if (!Function.isEmpty() && FPS && FPS->Engine())
        FPS->CallFunction(Function, Args);
}

void TScriptableJsExecuter::Subscribe(const QString &ChannelName, const QString &Method)
{
    FSubscribedChannels << ChannelName;
    DataPipe().Subscribe(BridgeOf(FPS), ChannelName, Method);
}

void TScriptableJsExecuter::Unsubscribe(const QString &ChannelName) { DataPipe().Unsubscribe(BridgeOf(FPS), ChannelName); }

void TScriptableJsExecuter::Send(const QJSValue &V1, const QJSValue &V2)
{
    if (FExec && FExec->Page())
        FExec->Page()->SendNoWait(TextOf(V1), TextOf(V2));
}

void TScriptableJsExecuter::SendWithCallback(const QJSValue &V1, const QJSValue &V2, const QJSValue &Callback)
{
    if (FExec && FExec->Page())
        FExec->Page()->Send(TextOf(V1), TextOf(V2), TextOf(Callback));
}

void TScriptableJsExecuter::ExecuteJavaScriptRequest(const QString &Js, const QString &Channelname,
                                                     const QString &Params, const QString &Callback)
{
    if (!FExec)
        return;
    // The handler is registered before the script runs, so it is in place before the page can
    // answer. The callback receives value and extra as its two arguments, and the last handler
    // parameter is ignored.
    const QString channel = Channelname.isEmpty() ? FDefaultChannelName : Channelname;
    QPointer<TScriptableJsExecuter> self(this);
    FExec->RegisterEvent(channel, [self, Callback](const QString &, const QString &Value, const QString &Extra,
                                                  const std::shared_ptr<void> &) {
        if (self)
            self->Call(Callback, {Value, Extra});
    });
    FExec->ExecJavaScript(Js, channel, Params);
}

void TScriptableJsExecuter::ExecuteJavaScriptFileRequest(const QString &FileName, const QString &Channelname,
                                                         const QString &Params, const QString &Callback)
{
    // isFile is false for directories as well as for missing paths.
    ExecuteJavaScriptRequest(QFileInfo(FileName).isFile() ? TryReadTextFile(FileName) : QString(), Channelname, Params,
                             Callback);
}

void TScriptableJsExecuter::ExecuteJavaScriptSimple(const QString &Js)
{
    if (FExec && FExec->Page())
        FExec->Page()->runJavaScript(Js);
}

void TScriptableJsExecuter::ExecuteJavaScriptFileSimple(const QString &FileName)
{
    // A path that is not a file throws into the calling engine (when this object is wrapped) and
    // runs nothing.
    if (!QFileInfo(FileName).isFile()) {
        if (QJSEngine *e = qjsEngine(this))
            e->throwError(QStringLiteral("Cannot open file \"%1\"").arg(FileName));
        return;
    }
    ExecuteJavaScriptSimple(TryReadTextFile(FileName));
}

void TScriptableJsExecuter::GetSource(const QString &Callback)
{
    if (!FExec || !FExec->Page())
        return;
    QPointer<TScriptableJsExecuter> self(this);
    // Asynchronous, as on the visible page: the callback is skipped if the runner is gone when the
    // HTML arrives.
    FExec->Page()->toHtml([self, Callback](const QString &Html) {
        if (self)
            self->Call(Callback, {Html});
    });
}

QString TScriptableJsExecuter::Url() const
{
    return FExec && FExec->Page() ? FExec->Page()->url().toString() : QString();
}

void TScriptableJsExecuter::SetUrl(const QString &Value)
{
    if (FExec && FExec->Page())
        FExec->Page()->setUrl(QUrl::fromUserInput(Value));
}

// Created once without a view, so its geometry reads 0 and its setters do nothing. Load and
// LoadString still drive the hidden page.
QJSValue TScriptableJsExecuter::WebkitOSR()
{
    if (!FPS || !FExec || !FExec->Page())
        return QJSValue(QJSValue::NullValue);
    if (!FWebkitOSR)
        FWebkitOSR = new TScriptWebControl(FExec->Page(), nullptr, this);
    return FPS->Wrap(FWebkitOSR);
}

bool TScriptableJsExecuter::Ready() const { return FExec && FExec->IsReady(); }

// ---------------------------------------------------------------------------

// The TDockPanel constructor and Script.CreateScriptableWebkit.
class TScriptUiFactory : public QObject
{
    Q_OBJECT

public:
    explicit TScriptUiFactory(TPluginScript *PS) : FPS(PS) {}
    // Docks are found by object name among the main window's direct children, so equal names share
    // one dock, even across plug-ins. Example: Name "Log" gives the dock "ScriptDockLog".
    Q_INVOKABLE QJSValue NewDockPanel(const QString &Name, const QString &DefaultZoneName)
    {
        QMainWindow *w = MainWindow();
        if (!w)
            return QJSValue(QJSValue::NullValue);
        const QString name = QStringLiteral("ScriptDock") + Name;
        auto *dock = w->findChild<QDockWidget *>(name, Qt::FindDirectChildrenOnly);
        // Setup, zone joining, the unload hook and the first show happen only for a new dock. A
        // reused dock keeps its state.
        const bool created = !dock;
        if (created) {
            dock = new QDockWidget(Name, w);
            dock->setObjectName(name);
            dock->setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable);
        }
        // One script object per panel and plug-in.
        auto *panel = dock->findChild<TScriptDockPanel *>(QString(), Qt::FindDirectChildrenOnly);
        // A dock reused by another plug-in gets a new panel object for this one. The dynamic
        // property plugin records which plug-in owns it.
        if (!panel || panel->property("plugin").value<QObject *>() != FPS) {
            panel = new TScriptDockPanel(FPS, dock);
            // The constructor sets no parent. This line lets the findChild above find the panel
            // and makes the dock free it.
            panel->setParent(dock);
            panel->setProperty("plugin", QVariant::fromValue<QObject *>(FPS));
            panel->DefaultZoneName = DefaultZoneName;
        }
        if (created) {
            // Plug-ins load while the main window makes its panels: the
            // zone's panel may come later, so the panel joins it then.
            QPointer<TScriptDockPanel> later(panel);
            // A zero-delay timer runs on the next pass of the event loop. The QPointer skips the
            // call if the panel is gone by then.
            QTimer::singleShot(0, panel, [later] {
                if (later)
                    later->JoinZone();
            });
            // Closed when the plug-in unloads.
            QPointer<QDockWidget> guard(dock);
            // The main window is the connection's context, so the hook ends if the window goes
            // first. deleteLater lets the dock finish any event it is handling.
            connect(FPS, &QObject::destroyed, w, [guard] {
                if (guard)
                    guard->deleteLater();
            });
            // Docks at once: into the zone if it already exists, else on the right. The timer
            // above tabs it later if the zone appears.
            panel->ReDock();
            dock->show();
        }
        return FPS->Wrap(panel);
    }
    Q_INVOKABLE QJSValue NewScriptTree(const QJSValue &Owner)
    {
        // A panel handle stands for its dock, and any other widget handle is used as it is. A null
        // or undefined owner gives a tree without a parent. Any other value that is not a widget
        // throws NoObject.
        QObject *o = TPluginScript::ObjectOf(Owner);
        QWidget *parent = nullptr;
        if (auto *panel = qobject_cast<TScriptDockPanel *>(o))
            parent = panel->Dock();
        else
            parent = qobject_cast<QWidget *>(o);
        if (!parent && !Owner.isNull() && !Owner.isUndefined()) {
            FPS->Engine()->throwError(NoObject);
            return QJSValue();
        }
        auto *tree = new TScriptTree(FPS, parent);
        if (!parent)
            // Without an owner the tree is the plug-in's, freed with it.
            tree->setParent(FPS);
        return FPS->Wrap(tree);
    }
    Q_INVOKABLE QJSValue CreateScriptableWebkit(const QJSValue &Parent, const QString &Url, const QString &OnCreated)
    {
        // Unlike the tree, a page always needs a widget or panel as its parent; anything else
        // throws NoObject.
        QWidget *parent = nullptr;
        QObject *o = TPluginScript::ObjectOf(Parent);
        if (auto *panel = qobject_cast<TScriptDockPanel *>(o))
            parent = panel->Dock();
        else
            parent = qobject_cast<QWidget *>(o);
        if (!parent) {
            FPS->Engine()->throwError(NoObject);
            return QJSValue();
        }
        // The page's parent is that widget, so it is freed with it.
        return FPS->Wrap(new TScriptableChromium(FPS, parent, Url, OnCreated));
    }

private:
    TPluginScript *FPS;
};

void InstallBrowserScriptObjects(TPluginScript &PS)
{
    // One factory per plug-in, with no QObject parent. C++ ownership keeps the engine from
    // collecting it.
    auto *factory = new TScriptUiFactory(&PS);
    QJSEngine::setObjectOwnership(factory, QJSEngine::CppOwnership);
    PS.AddGlobalObject(QStringLiteral("__ui"), factory);
    // The script wrappers turn an omitted zone into '' and an omitted owner into null before
    // calling the factory. The Create property lets TDockPanel.Create(...) work and makes
    // ScriptGlobalNames list both as classes.
    PS.Engine()->evaluate(QStringLiteral(
        "function TDockPanel(name, zone) { return __ui.NewDockPanel(name, zone === undefined ? '' : zone); }\n"
        "TDockPanel.Create = TDockPanel;\n"
        "function TScriptTree(owner) { return __ui.NewScriptTree(owner === undefined ? null : owner); }\n"
        "TScriptTree.Create = TScriptTree;\n"));
    // The lambda keeps the factory pointer. The runner function below skips the factory and makes
    // a runner whose parent is the plug-in.
    PS.CreateScriptableWebkitFunction = [factory](const QJSValue &Parent, const QString &Url, const QString &OnCreated) {
        return factory->CreateScriptableWebkit(Parent, Url, OnCreated);
    };
    TPluginScript *ps = &PS;
    PS.CreateScriptableJsExecuterFunction = [ps](const QString &DefaultUrl) {
        return ps->Wrap(new TScriptableJsExecuter(ps, DefaultUrl));
    };
}

#include "scriptbrowser.moc"
