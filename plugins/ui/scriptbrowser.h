#pragma once
// Script objects of plug-in user interfaces: dock panels of the main window
// ("new TDockPanel(Name, DefaultZoneName)") and web pages that talk with the
// plug-in (Script.CreateScriptableWebkit): the plug-in sends values to the
// page's Quarnfold_OnData, the page sends values on channels to script
// functions that subscribed to them.
//
// The host may free what a script still holds (a panel closed with the
// main window, a page freed with its panel): the script's handle then
// raises "The object no longer exists.".
#include <QDockWidget>
#include <QJSValue>
#include <QObject>
#include <QWebEngineView>
#include <QPointer>
#include <QStringList>
#include <QTreeWidget>

#include "pluginscript.h"

class TOwnPage;
class QTemporaryFile;
class QWebEnginePage;

// A browser of a plug-in as the script sees it (the page object's Webkit,
// the runner's WebkitOSR): Load goes to an address, LoadString shows a text
// as the page under an address. A visible browser is also placed like any
// control (Left, Top, Width, Height, Visible). Once the browser is freed,
// every member raises "The object no longer exists.".
class TScriptWebControl : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int Left READ Left WRITE SetLeft)
    Q_PROPERTY(int Top READ Top WRITE SetTop)
    Q_PROPERTY(int Width READ Width WRITE SetWidth)
    Q_PROPERTY(int Height READ Height WRITE SetHeight)
    Q_PROPERTY(bool Visible READ Visible WRITE SetVisible)

public:
    // View: the window showing Page, none for a hidden page.
    TScriptWebControl(QWebEnginePage *Page, QWidget *View, QObject *Parent);
    ~TScriptWebControl() override;

    Q_INVOKABLE void Load(const QString &Url);
    // Texts up to LoadStringLimit bytes (UTF-8) go to the page directly with
    // Url as their address (the page takes them as an address of at most
    // 2 MB, base64-encoded); a longer one is shown from a private temporary
    // file, which then is the page's address.
    Q_INVOKABLE void LoadString(const QString &Str, const QString &Url);
    static constexpr qsizetype LoadStringLimit = 1536 * 1024 - 4096;

    int Left() const;
    int Top() const;
    int Width() const;
    int Height() const;
    bool Visible() const;
    void SetLeft(int Value);
    void SetTop(int Value);
    void SetWidth(int Value);
    void SetHeight(int Value);
    void SetVisible(bool Value);

private:
    bool Alive() const;
    QWidget *ViewOrNone() const;
    QPointer<QWebEnginePage> FPage;
    QPointer<QWidget> FView;
    QTemporaryFile *FLargePage = nullptr;
};

// A dock panel named "ScriptDock" + its name, owned by the main window:
// tabbed with the dock named DefaultZoneName, else docked on the right.
class TScriptDockPanel : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
    Q_PROPERTY(bool Visible READ Visible)
    Q_PROPERTY(QString OnShow MEMBER OnShow)
    Q_PROPERTY(QString OnHide MEMBER OnHide)
    Q_PROPERTY(QString DefaultZoneName MEMBER DefaultZoneName)

public:
    TScriptDockPanel(TPluginScript *PS, QDockWidget *Dock);
    QDockWidget *Dock() const { return FDock; }

    Q_INVOKABLE void Activate(bool AShowParentForm);
    Q_INVOKABLE void Deactivate();
    Q_INVOKABLE bool CloseQuery() { return true; }
    Q_INVOKABLE void Close();
    Q_INVOKABLE void Show();
    Q_INVOKABLE bool Active() const;
    Q_INVOKABLE void ReDock();
    // Tabs the panel with the panel named DefaultZoneName when that exists
    // now and the panel is docked elsewhere.
    void JoinZone();

    QString Caption() const;
    void SetCaption(const QString &Value);
    bool Visible() const;
    QString OnShow, OnHide, DefaultZoneName;

private:
    bool Alive() const;
    QPointer<TPluginScript> FPS;
    QPointer<QDockWidget> FDock;
};

// A web page in a plug-in's panel; freed with its parent widget.
class TScriptableChromium : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString Url READ Url WRITE SetUrl)
    Q_PROPERTY(QString Status READ Status)
    Q_PROPERTY(QString OnLoadEnd MEMBER OnLoadEnd)
    Q_PROPERTY(QString OnStatusMessage MEMBER OnStatusMessage)
    Q_PROPERTY(QString OnConsoleMessage MEMBER OnConsoleMessage)
    Q_PROPERTY(QJSValue Webkit READ Webkit)

public:
    TScriptableChromium(TPluginScript *PS, QWidget *Parent, const QString &StartUrl, const QString &OnCreated);
    ~TScriptableChromium() override;

    Q_INVOKABLE void Subscribe(const QString &ChannelName, const QString &Method);
    Q_INVOKABLE void Unsubscribe(const QString &ChannelName);
    Q_INVOKABLE void Send(const QJSValue &V1, const QJSValue &V2);
    Q_INVOKABLE void SendWithCallback(const QJSValue &V1, const QJSValue &V2, const QJSValue &Callback);
    Q_INVOKABLE void ExecuteJavaScript(const QString &Js);
    Q_INVOKABLE void GetSource(const QString &Callback);

    QString Url() const;
    void SetUrl(const QString &Value);
    QString Status() const { return FLastStatus; }
    QString OnLoadEnd, OnStatusMessage, OnConsoleMessage;
    QWebEngineView *View() const { return FView; }
    QJSValue Webkit();

private:
    void Call(const QString &Function, const QJSValueList &Args);
    QPointer<TPluginScript> FPS;
    QPointer<QWebEngineView> FView;
    TOwnPage *FPage = nullptr;
    QStringList FSubscribedChannels;
    QString FLastStatus;
    QPointer<TScriptWebControl> FWebkit;
};

// A hidden page that runs JavaScript for the plug-in: a request runs a
// script in it and sends it parameters on a channel; the page's answer on
// that channel (QuarnfoldData.SendNative(channel, value, extra)) calls the
// request's script function with value and extra. Owned by the plug-in.
class TScriptableJsExecuter : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString Url READ Url WRITE SetUrl)
    Q_PROPERTY(QString Status READ Status)
    Q_PROPERTY(bool Ready READ Ready)
    Q_PROPERTY(bool Created READ Created)
    Q_PROPERTY(QString OnCreated MEMBER OnCreated)
    Q_PROPERTY(QJSValue WebkitOSR READ WebkitOSR)
    Q_PROPERTY(QString OnLoadEnd MEMBER OnLoadEnd)
    Q_PROPERTY(QString OnStatusMessage MEMBER OnStatusMessage)
    Q_PROPERTY(QString OnConsoleMessage MEMBER OnConsoleMessage)

public:
    TScriptableJsExecuter(TPluginScript *PS, const QString &DefaultUrl);
    ~TScriptableJsExecuter() override;

    // As the page object's, on the hidden page.
    Q_INVOKABLE void Subscribe(const QString &ChannelName, const QString &Method);
    Q_INVOKABLE void Unsubscribe(const QString &ChannelName);
    Q_INVOKABLE void Send(const QJSValue &V1, const QJSValue &V2);
    Q_INVOKABLE void SendWithCallback(const QJSValue &V1, const QJSValue &V2, const QJSValue &Callback);
    // An empty Channelname uses the runner's own channel (a GUID); a new
    // request on a channel replaces the callback of an earlier one.
    Q_INVOKABLE void ExecuteJavaScriptRequest(const QString &Js, const QString &Channelname, const QString &Params,
                                              const QString &Callback);
    // The file's text as the script; a missing file runs nothing and still
    // sends the parameters.
    Q_INVOKABLE void ExecuteJavaScriptFileRequest(const QString &FileName, const QString &Channelname,
                                                  const QString &Params, const QString &Callback);
    Q_INVOKABLE void ExecuteJavaScriptSimple(const QString &Js);
    // A missing file is a script error.
    Q_INVOKABLE void ExecuteJavaScriptFileSimple(const QString &FileName);
    Q_INVOKABLE void GetSource(const QString &Callback);

    QString Url() const;
    void SetUrl(const QString &Value);
    QString Status() const { return FLastStatus; }
    bool Ready() const;
    bool Created() const { return FExec != nullptr; }
    // The hidden browser; null without one.
    QJSValue WebkitOSR();
    QString OnCreated, OnLoadEnd, OnStatusMessage, OnConsoleMessage;

private:
    void Call(const QString &Function, const QJSValueList &Args);
    QPointer<TPluginScript> FPS;
    class TChromiumJsExecuter *FExec = nullptr;
    QString FDefaultChannelName, FLastStatus;
    QStringList FSubscribedChannels;
    QPointer<TScriptWebControl> FWebkitOSR;
};



// A tree of the plug-in's own script: its classes, functions and variables
// (the names it and the program put in its global scope, without the
// language's built-ins), made by "new TScriptTree(Owner)" inside a dock
// panel or another control of the script; Refresh lists them again.
class TScriptTree : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool Visible READ Visible WRITE SetVisible)

public:
    TScriptTree(TPluginScript *PS, QWidget *Parent);
    ~TScriptTree() override;
    QTreeWidget *Tree() const { return FTree; }
    Q_INVOKABLE void Refresh();
    bool Visible() const;
    void SetVisible(bool Value);

private:
    bool Alive() const;
    QPointer<TPluginScript> FPS;
    QPointer<QTreeWidget> FTree;
};

// The global names of a script engine by kind, each list sorted (letter
// case ignored); the language's own globals and the host's hidden helpers
// (names starting with "_") are left out.
struct TScriptGlobalNames
{
    QStringList Classes, Functions, Variables;
};
TScriptGlobalNames ScriptGlobalNames(QJSEngine &Engine);

// Adds TDockPanel, TScriptTree, Script.CreateScriptableWebkit and
// Script.CreateScriptableJsExecuter to a plug-in.
void InstallBrowserScriptObjects(TPluginScript &PS);
