#pragma once
// The browser engine of the previews and of the program's own pages, on Qt
// WebEngine.
//
// Two profiles: previews of the user's pages get no bridge, web security
// stays on, insecure content is refused, and file addresses that name
// another host are blocked; the program's own pages get qwebchannel.js and
// the QuarnfoldData shim (see pagebridge.h).
#include "pagebridge.h"
#include "previewhost.h"

#include <QObject>
#include <QPointer>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <memory>

class QWebEngineProfile;
class QWebChannel;

// Before the application object exists: shared GL contexts, and the
// sandbox switched off when running as root (the engine refuses to start
// otherwise). The shared context is only set here; it is made by
// StartWebEngineGraphics, so that a start loads no GL driver.
void PrepareWebEngine();
// Makes the shared GL context once (the application object must exist),
// before the engine's first profile or view; every maker of those calls it.
// True when the context is usable (else the engine draws without the GPU).
bool StartWebEngineGraphics();

QWebEngineProfile *PreviewProfile();
QWebEngineProfile *OwnPagesProfile();

// True for the URL schemes a page may hand to the desktop (a popup or a
// link opening a new window): http, https, mailto.
bool IsDesktopScheme(const QString &Scheme);

// A page of the preview: console messages, popups handed to the desktop.
class TPreviewPage : public QWebEnginePage
{
    Q_OBJECT
public:
    explicit TPreviewPage(QWebEngineProfile *Profile, QObject *Parent = nullptr);
    std::function<void(const QString &Message)> OnConsoleMessage;

protected:
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel Level, const QString &Message, int Line,
                                  const QString &Source) override;
    QWebEnginePage *createWindow(WebWindowType Type) override;
};

// The preview engine of a document window.
class TWebEnginePreview : public QObject, public IPreviewEngine
{
    Q_OBJECT
public:
    explicit TWebEnginePreview(QWidget *Parent);
    ~TWebEnginePreview() override;

    QWidget *Widget() override;
    void Navigate(const QUrl &Url, bool KeepScroll) override;
    void Reload() override;
    QUrl Url() const override;
    void RunScript(const QString &Script) override;
    void SetZoomStep(int Step) override;
    QWidget *ShowDevTools(QWidget *Parent) override;
    void HideDevTools() override;
    void InspectElement() override;
    bool HasSelection() const override;
    void Copy() override;
    void SelectAll() override;
    int ZoomStep() const { return FZoomStep; }
    QWebEngineView *View() const { return FView; }

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    void StoreScrollThen(std::function<void()> Next);
    void WatchFocusProxy();
    QPointer<QWebEngineView> FView;
    TPreviewPage *FPage = nullptr;
    TPageScroll FScroll;
    QPointer<QWebEngineView> FDevTools;
    int FZoomStep = 0;
};

// The program-side end of the bridge in one of the program's own pages.
// Page messages arrive through the web channel and are handed on later
// (queued), never inside the page's call.
class TPageBridgeObject : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    Q_INVOKABLE void send(const QString &Channel, const QString &Value);
    Q_INVOKABLE void sendNative(const QString &Channel, const QString &Value, const QString &Extra);
    Q_INVOKABLE void sendWithCallback(const QString &Channel, const QString &Value, const QString &Callback);
    Q_INVOKABLE void sendCompleted(const QString &Result, int Recipient, const QString &Callback);

signals:
    void sendToBrowser(const QString &Channel, const QString &Value);
    void sendToBrowserNative(const QString &Channel, const QString &Value, const QString &Extra);
    void sendToBrowserWithCallback(const QString &Channel, const QString &Value, const QString &Callback);
    void sendCallback(const QString &Result, int Recipient, const QString &Callback);
};

// One of the program's own pages with the bridge.
class TOwnPage : public TPreviewPage
{
    Q_OBJECT
public:
    explicit TOwnPage(QObject *Parent = nullptr);
    TPageBridgeObject *Bridge() const { return FBridge; }

    void SendNoWait(const QString &Channel, const QString &Payload);
    void SendDirect(const QString &Script);
    // The answer comes as Answered(Callback, Result) with the callback name
    // given here.
    void Send(const QString &Channel, const QString &Payload, const QString &Callback);
    // False (nothing sent) unless FunctionName is a dotted identifier.
    bool SendRes(const QString &Result, const QString &FunctionName);

signals:
    void Answered(const QString &Callback, const QString &Result);

private:
    QWebChannel *FChannel = nullptr;
    TPageBridgeObject *FBridge = nullptr;
    TBridgeCallbacks FCallbacks;
};

// Installs the engine factory of the previews, the Markdown processor and
// the engine start.
void InstallWebTools();
