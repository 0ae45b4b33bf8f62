#pragma once
// The page bridge: how the program and the JavaScript of its own pages talk.
//
// Program to page: scripts run in the page's main world, every argument
// JSON-encoded (never spliced in as code). The page side is a shim that
// defines the object QuarnfoldData (four transfer variables kept in the
// page, so its getters answer at once) and forwards its send functions to
// the program's bridge object over the web channel, queued until the
// channel is up. The shim is given only to the program's own pages (tool
// runner, plug-in pages), never to previews of the user's pages.
//
// Page to program: the bridge object's slots; every message is handed on
// later through the event queue, never inside the sender.
//
// Messages: "sendnowait" (channel, payload), "senddirect" (script), "send"
// (channel, payload, callback, recipient), "sendres" (result, page
// function), "store_scroll", "restore_scroll"; from the page
// "sendtobrowser" (channel, value), "sendtobrowserwithcallback" (channel,
// value, page function), "sendcallback" (result, recipient, callback),
// "sendtobrowsernative" (channel, value, extra).
#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>

// Variant to text: null and empty give "", a text stays, an integer gives
// its decimal text, a floating-point value its shortest text with "." as
// the decimal point (whatever the locale); anything else "".
QString BridgeVariantToText(const QVariant &V);

// A text as a JavaScript string literal (JSON, with U+2028/U+2029 and "</"
// escaped so the literal is safe anywhere).
QString JsStringLiteral(const QString &Text);
// True for a dotted identifier path such as "app.onResult" (letters, digits,
// "_" and "$", no part starting with a digit).
bool IsDottedIdentifier(const QString &Name);

// Scripts sent to a page. Empty when the message is refused.
QString SendNoWaitScript(const QString &Channel, const QString &Payload);
QString SendScript(const QString &Channel, const QString &Payload, const QString &Callback, int Recipient);
// Refused (empty) unless FunctionName is a dotted identifier.
QString SendResScript(const QString &Result, const QString &FunctionName);
// Evaluates to [pageYOffset, pageXOffset].
QString StoreScrollScript();
// Scrolls to (Left, Top); empty when both are 0.
QString RestoreScrollScript(int Top, int Left);

// The page-side shim (defines QuarnfoldData over the web channel object
// "quarnfoldBridge"); to be run after qwebchannel.js.
QString BridgeShimScript();

// The scroll pair a page keeps across a reload: stored by "store_scroll",
// used once by "restore_scroll".
struct TPageScroll
{
    int Top = 0;
    int Left = 0;
    void Store(int ATop, int ALeft) { Top = ATop; Left = ALeft; }
    // The restore script, then the pair goes back to 0; empty when 0, 0.
    QString TakeRestoreScript();
};

// The callbacks a "send" stored: the recipient numbers the program gave out
// and the callback names that go with them. A "sendcallback" is accepted
// only for a recipient given out and not yet answered, and the name called
// is the one stored here, never one the page names.
class TBridgeCallbacks
{
public:
    int Register(const QString &Callback);
    // True (with the stored name) when Recipient is waiting; it is then
    // answered.
    bool Take(int Recipient, QString &Callback);
    int Pending() const { return int(FPending.size()); }

private:
    int FNext = 1;
    QHash<int, QString> FPending;
};

// A plug-in script that can be called by name.
class IBridgeScript
{
public:
    virtual ~IBridgeScript() = default;
    virtual QVariant CallFunction(const QString &Method, const QVariantList &Params) = 0;
};

struct TChromiumDataListener
{
    QString Channel;
    QString Method;
    IBridgeScript *FS = nullptr;
};

// The plug-in subscriptions: at most one per channel (names compare with
// their case).
class TChromiumDataPipe
{
public:
    void Subscribe(IBridgeScript *FS, const QString &ChannelName, const QString &Method);
    void Unsubscribe(IBridgeScript *FS, const QString &ChannelName);
    int GetSubscriberIndex(const QString &ChannelName) const;
    QVariant CallSubscriberMethod(int Index, const QVariantList &V);
    const QList<TChromiumDataListener> &Subscribers() const { return FSubscribers; }

private:
    QList<TChromiumDataListener> FSubscribers;
};

// The one pipe of the program.
TChromiumDataPipe &DataPipe();
