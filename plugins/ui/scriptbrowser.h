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

#include "pluginscript.h"

class TOwnPage;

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

private:
    void Call(const QString &Function, const QJSValueList &Args);
    QPointer<TPluginScript> FPS;
    QPointer<QWebEngineView> FView;
    TOwnPage *FPage = nullptr;
    QStringList FSubscribedChannels;
    QString FLastStatus;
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
    QString OnCreated, OnLoadEnd, OnStatusMessage, OnConsoleMessage;

private:
    void Call(const QString &Function, const QJSValueList &Args);
    QPointer<TPluginScript> FPS;
    class TChromiumJsExecuter *FExec = nullptr;
    QString FDefaultChannelName, FLastStatus;
    QStringList FSubscribedChannels;
};

// Adds TDockPanel, Script.CreateScriptableWebkit and
// Script.CreateScriptableJsExecuter to a plug-in.
void InstallBrowserScriptObjects(TPluginScript &PS);
