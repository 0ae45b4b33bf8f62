#include "scriptbrowser.h"

#include "mainform.h"
#include "jsexecuter.h"
#include "pagebridge.h"
#include "textfile.h"
#include "pluginscript.h"
#include "webengine.h"

#include <QApplication>
#include <QDockWidget>
#include <QFileInfo>
#include <QUuid>
#include <QMainWindow>
#include <QJSEngine>
#include <QMap>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <QWebEngineView>

namespace {

const QString NoObject = QStringLiteral("The object no longer exists.");

// A plug-in as the receiver of page messages on a channel.
class TPluginBridgeScript : public QObject, public IBridgeScript
{
public:
    explicit TPluginBridgeScript(TPluginScript *PS) : FPS(PS) {}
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
    QPointer<TPluginScript> FPS;
};

// One receiver per plug-in, freed with it (its subscriptions go then).
QMap<TPluginScript *, TPluginBridgeScript *> &Bridges()
{
    static QMap<TPluginScript *, TPluginBridgeScript *> bridges;
    return bridges;
}

// Its receiver; null when it has none and Create is false.
TPluginBridgeScript *BridgeOf(TPluginScript *PS, bool Create = true)
{
    QMap<TPluginScript *, TPluginBridgeScript *> &bridges = Bridges();
    if (TPluginBridgeScript *b = bridges.value(PS))
        return b;
    if (!Create || !PS)
        return nullptr;
    auto *b = new TPluginBridgeScript(PS);
    bridges.insert(PS, b);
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

QString TextOf(const QJSValue &V) { return BridgeVariantToText(TPluginScript::FromScript(V)); }

QMainWindow *MainWindow() { return TQuarnfold::Instance(); }

} // namespace

// ---------------------------------------------------------------------------
// TScriptDockPanel

TScriptDockPanel::TScriptDockPanel(TPluginScript *PS, QDockWidget *Dock) : FPS(PS), FDock(Dock)
{
    QJSEngine::setObjectOwnership(this, QJSEngine::CppOwnership);
    connect(Dock, &QDockWidget::visibilityChanged, this, [this](bool Visible) {
        const QString fn = Visible ? OnShow : OnHide;
        if (!fn.isEmpty() && FPS)
            FPS->CallFunction(fn, {FPS->Wrap(this)});
    });
}

bool TScriptDockPanel::Alive() const
{
    if (FDock)
        return true;
    if (QJSEngine *e = qjsEngine(this))
        e->throwError(NoObject);
    return false;
}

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
    return FDock && FDock->isVisible() && FDock->isAncestorOf(QApplication::focusWidget());
}

void TScriptDockPanel::ReDock()
{
    QMainWindow *w = MainWindow();
    if (!Alive() || !w)
        return;
    if (w->dockWidgetArea(FDock) != Qt::NoDockWidgetArea && !FDock->isFloating())
        return;
    auto *zone = w->findChild<QDockWidget *>(DefaultZoneName);
    if (zone && zone != FDock && w->dockWidgetArea(zone) != Qt::NoDockWidgetArea) {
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
    if (!FDock || !w || FDock->isFloating() || DefaultZoneName.isEmpty())
        return;
    auto *zone = w->findChild<QDockWidget *>(DefaultZoneName);
    if (!zone || zone == FDock || w->dockWidgetArea(zone) == Qt::NoDockWidgetArea
        || w->tabifiedDockWidgets(zone).contains(FDock))
        return;
    w->tabifyDockWidget(zone, FDock);
}

QString TScriptDockPanel::Caption() const { return FDock ? FDock->windowTitle() : QString(); }
void TScriptDockPanel::SetCaption(const QString &Value)
{
    if (Alive())
        FDock->setWindowTitle(Value);
}
bool TScriptDockPanel::Visible() const { return FDock && FDock->isVisible(); }

// ---------------------------------------------------------------------------
// TScriptableChromium

TScriptableChromium::TScriptableChromium(TPluginScript *PS, QWidget *Parent, const QString &StartUrl,
                                         const QString &OnCreated)
    : QObject(Parent), FPS(PS)
{
    QJSEngine::setObjectOwnership(this, QJSEngine::CppOwnership);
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
        const int i = DataPipe().GetSubscriberIndex(Channel);
        if (i >= 0)
            DataPipe().CallSubscriberMethod(i, {Channel, Value});
    });
    connect(bridge, &TPageBridgeObject::sendToBrowserWithCallback, this,
            [this](const QString &Channel, const QString &Value, const QString &PageFunction) {
                const int i = DataPipe().GetSubscriberIndex(Channel);
                if (i < 0)
                    return;
                const QVariant r = DataPipe().CallSubscriberMethod(i, {Channel, Value});
                if (FPage)
                    FPage->SendRes(BridgeVariantToText(r), PageFunction);
            });
    connect(FPage, &TOwnPage::Answered, this,
            [this](const QString &Callback, const QString &Result) { Call(Callback, {Result}); });
    connect(FPage, &QWebEnginePage::loadFinished, this, [this](bool Ok) {
        if (OnLoadEnd.isEmpty() || !FPS)
            return;
        QJSValue frame = FPS->Engine()->newObject();
        frame.setProperty(QStringLiteral("Url"), Url());
        frame.setProperty(QStringLiteral("Source"), QString());
        Call(OnLoadEnd, {FPS->Wrap(this), 0, frame, Ok ? 200 : 0, 0});
    });
    connect(FPage, &QWebEnginePage::titleChanged, this, [this](const QString &Title) {
        FLastStatus = Title;
        if (!OnStatusMessage.isEmpty() && FPS)
            Call(OnStatusMessage, {FPS->Wrap(this), 0, Title, 0, 0});
    });
    FPage->OnConsoleMessage = [this](const QString &Message) {
        if (!OnConsoleMessage.isEmpty() && FPS)
            Call(OnConsoleMessage, {FPS->Wrap(this), 0, Message, QString(), 0, true});
    };
    FView->setUrl(QUrl::fromUserInput(StartUrl.isEmpty() ? QStringLiteral("about:blank") : StartUrl));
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
    FSubscribedChannels << ChannelName;
    DataPipe().Subscribe(BridgeOf(FPS), ChannelName, Method);
}

void TScriptableChromium::Unsubscribe(const QString &ChannelName) { DataPipe().Unsubscribe(BridgeOf(FPS), ChannelName); }

void TScriptableChromium::Send(const QJSValue &V1, const QJSValue &V2)
{
    if (FPage)
        FPage->SendNoWait(TextOf(V1), TextOf(V2));
}

void TScriptableChromium::SendWithCallback(const QJSValue &V1, const QJSValue &V2, const QJSValue &Callback)
{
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
    FPage->toHtml([self, Callback](const QString &Html) {
        if (self)
            self->Call(Callback, {Html});
    });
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
    QJSEngine::setObjectOwnership(this, QJSEngine::CppOwnership);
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
                    if (i < 0 || !FExec || !FExec->Page())
                        return;
                    const QVariant r = DataPipe().CallSubscriberMethod(i, {Channel, Value});
                    FExec->Page()->SendRes(BridgeVariantToText(r), PageFunction);
                });
        connect(page, &TOwnPage::Answered, this,
                [this](const QString &Callback, const QString &Result) { Call(Callback, {Result}); });
    }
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

bool TScriptableJsExecuter::Ready() const { return FExec && FExec->IsReady(); }

// ---------------------------------------------------------------------------

// The TDockPanel constructor and Script.CreateScriptableWebkit.
class TScriptUiFactory : public QObject
{
    Q_OBJECT

public:
    explicit TScriptUiFactory(TPluginScript *PS) : FPS(PS) {}
    Q_INVOKABLE QJSValue NewDockPanel(const QString &Name, const QString &DefaultZoneName)
    {
        QMainWindow *w = MainWindow();
        if (!w)
            return QJSValue(QJSValue::NullValue);
        const QString name = QStringLiteral("ScriptDock") + Name;
        auto *dock = w->findChild<QDockWidget *>(name, Qt::FindDirectChildrenOnly);
        const bool created = !dock;
        if (created) {
            dock = new QDockWidget(Name, w);
            dock->setObjectName(name);
            dock->setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable);
        }
        // One script object per panel and plug-in.
        auto *panel = dock->findChild<TScriptDockPanel *>(QString(), Qt::FindDirectChildrenOnly);
        if (!panel || panel->property("plugin").value<QObject *>() != FPS) {
            panel = new TScriptDockPanel(FPS, dock);
            panel->setParent(dock);
            panel->setProperty("plugin", QVariant::fromValue<QObject *>(FPS));
            panel->DefaultZoneName = DefaultZoneName;
        }
        if (created) {
            // Plug-ins load while the main window makes its panels: the
            // zone's panel may come later, so the panel joins it then.
            QPointer<TScriptDockPanel> later(panel);
            QTimer::singleShot(0, panel, [later] {
                if (later)
                    later->JoinZone();
            });
            // Closed when the plug-in unloads.
            QPointer<QDockWidget> guard(dock);
            connect(FPS, &QObject::destroyed, w, [guard] {
                if (guard)
                    guard->deleteLater();
            });
            panel->ReDock();
            dock->show();
        }
        return FPS->Wrap(panel);
    }
    Q_INVOKABLE QJSValue CreateScriptableWebkit(const QJSValue &Parent, const QString &Url, const QString &OnCreated)
    {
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
        return FPS->Wrap(new TScriptableChromium(FPS, parent, Url, OnCreated));
    }

private:
    TPluginScript *FPS;
};

void InstallBrowserScriptObjects(TPluginScript &PS)
{
    auto *factory = new TScriptUiFactory(&PS);
    QJSEngine::setObjectOwnership(factory, QJSEngine::CppOwnership);
    PS.AddGlobalObject(QStringLiteral("__ui"), factory);
    PS.Engine()->evaluate(QStringLiteral(
        "function TDockPanel(name, zone) { return __ui.NewDockPanel(name, zone === undefined ? '' : zone); }\n"
        "TDockPanel.Create = TDockPanel;\n"));
    PS.CreateScriptableWebkitFunction = [factory](const QJSValue &Parent, const QString &Url, const QString &OnCreated) {
        return factory->CreateScriptableWebkit(Parent, Url, OnCreated);
    };
    TPluginScript *ps = &PS;
    PS.CreateScriptableJsExecuterFunction = [ps](const QString &DefaultUrl) {
        return ps->Wrap(new TScriptableJsExecuter(ps, DefaultUrl));
    };
}

#include "scriptbrowser.moc"
