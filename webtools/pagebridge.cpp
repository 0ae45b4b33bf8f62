/*
 * Builds the JavaScript that the program runs in its own pages, and keeps the bridge's state on
 * the program side. Caller text reaches a script only as a JsStringLiteral. The one exception is
 * the page function name in SendResScript, which must first pass IsDottedIdentifier. A "send"
 * works together with TBridgeCallbacks: Register gives out a recipient number, SendScript hands
 * that number to the shim's SetCallback, and the shim's SendCompleted returns it so that Take can
 * look up the stored name once. TPageScroll holds one stored scroll pair until TakeRestoreScript
 * uses it, and DataPipe gives the program's only subscription list.
 */
#include "pagebridge.h"

#include <QJsonArray>
#include <QLocale>
#include <QJsonDocument>
#include <QRegularExpression>

#include <cmath>

QString BridgeVariantToText(const QVariant &V)
{
    // Invalid and null variants give "" before the type switch is reached. Only string, integer
    // and floating-point types are converted; a bool, a list or any other type falls to the
    // default case and also gives "".
    if (!V.isValid() || V.isNull())
        return {};
    switch (V.typeId()) {
    case QMetaType::QString:
        return V.toString();
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        return V.toString();
    case QMetaType::Double:
    case QMetaType::Float: {
        const double D = V.toDouble();
        // A whole-number double below 9e15 in magnitude is printed through qint64, so 1e15 gives
        // "1000000000000000" and not the exponent form that 'g' would produce. Below 2^53 (about
        // 9.007e15) every integer is exact in a double, so the cast keeps the exact value.
        if (D == double(qint64(D)) && std::abs(D) < 9e15)
            return QString::number(qint64(D));
        return QString::number(D, 'g', QLocale::FloatingPointShortest); // "." whatever the locale
    }
    default:
        return {};
    }
}

QString JsStringLiteral(const QString &Text)
{
    // A one-element JSON array gives the quoted, escaped string.
    QString Json = QString::fromUtf8(QJsonDocument(QJsonArray{Text}).toJson(QJsonDocument::Compact));
    // A compact one-element array serialises as ["..."]. Removing the first and last characters
    // leaves just the quoted, escaped literal, with its quotes.
    Json = Json.mid(1, Json.size() - 2);
    // JSON allows raw U+2028 and U+2029 inside strings, but older JavaScript treats them as line
    // terminators, so they are written as escapes.
    Json.replace(QChar(0x2028), QLatin1String("\\u2028"));
    Json.replace(QChar(0x2029), QLatin1String("\\u2029"));
    // Splitting "</" keeps a literal inside an inline script element from ending it early:
    // "</script>" becomes "<\/script>", which JavaScript still reads as the same string.
    Json.replace(QLatin1String("</"), QLatin1String("<\\/"));
    return Json;
}

bool IsDottedIdentifier(const QString &Name)
{
    // The pattern is compiled once and anchored at both ends. "app.onResult" and "$x._y" match;
    // "a..b", ".a", "a." and "1a" do not.
    static const QRegularExpression Re(
        QStringLiteral("^[A-Za-z_$][A-Za-z0-9_$]*(\\.[A-Za-z_$][A-Za-z0-9_$]*)*$"));
    return Re.match(Name).hasMatch();
}

QString SendNoWaitScript(const QString &Channel, const QString &Payload)
{
    // The channel and payload are stored in the shim's out variables and read back through its
    // getters, so Quarnfold_OnData always receives text. No answer is collected and SendCompleted
    // is not called.
    return QStringLiteral("QuarnfoldData.SetOutTransferVariable1(") + JsStringLiteral(Channel) +
           QStringLiteral(");QuarnfoldData.SetOutTransferVariable2(") + JsStringLiteral(Payload) +
           QStringLiteral(");if(Quarnfold_OnData){var d1 = QuarnfoldData.GetOutTransferVariable1();"
                          "var d2 = QuarnfoldData.GetOutTransferVariable2();Quarnfold_OnData(d1, d2);}");
}

QString SendScript(const QString &Channel, const QString &Payload, const QString &Callback, int Recipient)
{
    // The in variable is cleared first and Callback and Recipient are recorded, so SendCompleted
    // reports this send's recipient. SendCompleted runs on every path: after the handler returns,
    // inside catch before the rethrow, and when there is no handler. In the last case the in
    // variable is still null and the shim reports "".
    return QStringLiteral("QuarnfoldData.SetOutTransferVariable1(") + JsStringLiteral(Channel) +
           QStringLiteral(");QuarnfoldData.SetOutTransferVariable2(") + JsStringLiteral(Payload) +
           QStringLiteral(");QuarnfoldData.SetInTransferVariable(null);QuarnfoldData.SetCallback(") +
           JsStringLiteral(Callback) + QLatin1Char(',') + QString::number(Recipient) +
           QStringLiteral(");if(Quarnfold_OnData){try {var d1 = QuarnfoldData.GetOutTransferVariable1();"
                          "var d2 = QuarnfoldData.GetOutTransferVariable2();"
                          "QuarnfoldData.SetInTransferVariable(Quarnfold_OnData(d1, d2));} "
                          "catch(e) {QuarnfoldData.SendCompleted();throw e;}}QuarnfoldData.SendCompleted();");
}

QString SendResScript(const QString &Result, const QString &FunctionName)
{
    // FunctionName is spliced in as code and not as a literal. Anything but a dotted identifier
    // path therefore gives an empty script, which callers take as a refusal.
    if (!IsDottedIdentifier(FunctionName))
        return {};
    return QStringLiteral("QuarnfoldData.SetInTransferVariable(") + JsStringLiteral(Result) + QStringLiteral(");") +
           FunctionName + QStringLiteral("(QuarnfoldData.GetInTransferVariable());");
}

QString StoreScrollScript()
{
    // The "| 0" truncates each rounded offset to a 32-bit integer, so the page returns two whole
    // numbers, top first.
    return QStringLiteral("[Math.round(window.pageYOffset) | 0, Math.round(window.pageXOffset) | 0]");
}

QString RestoreScrollScript(int Top, int Left)
{
    // 0,0 is where a freshly loaded page already is, so no script is needed.
    if (Top == 0 && Left == 0)
        return {};
    // window.scroll takes x before y, so Left is written first even though the parameters list Top
    // first.
    return QStringLiteral("try{window.scroll(") + QString::number(Left) + QLatin1Char(',') + QString::number(Top) +
           QStringLiteral(");}catch(e){}");
}

QString TPageScroll::TakeRestoreScript()
{
    // Resetting after the script is built makes each stored pair restore once; a second call
    // without a new Store returns "".
    const QString Script = RestoreScrollScript(Top, Left);
    Top = 0;
    Left = 0;
    return Script;
}

QString BridgeShimScript()
{
    // The guard on window.QuarnfoldData makes a second injection do nothing. Calls made before the
    // channel connects wait in the waiting queue and are replayed in order once the bridge object
    // arrives; without QWebChannel or a transport they stay queued. text() turns null, undefined,
    // non-strings and non-finite numbers into "", so the program's slots receive only strings.
    // SetCallback forces the recipient to an integer with "| 0".
    return QStringLiteral(R"JS((function () {
  if (window.QuarnfoldData) return;
  var out1 = null, out2 = null, in1 = null, in2 = null, callback = "", recipient = 0;
  var bridge = null, waiting = [];
  function text(v) {
    if (v === null || v === undefined) return "";
    if (typeof v === "string") return v;
    if (typeof v === "number") return isFinite(v) ? String(v) : "";
    return "";
  }
  function call(name, args) {
    if (bridge) bridge[name].apply(bridge, args); else waiting.push([name, args]);
  }
  if (typeof QWebChannel !== "undefined" && window.qt && qt.webChannelTransport) {
    new QWebChannel(qt.webChannelTransport, function (channel) {
      bridge = channel.objects.quarnfoldBridge;
      var w = waiting; waiting = [];
      for (var i = 0; i < w.length; i++) bridge[w[i][0]].apply(bridge, w[i][1]);
    });
  }
  window.QuarnfoldData = {
    Send: function (c, v) { call("send", [text(c), text(v)]); },
    SendNative: function (c, v, x) { call("sendNative", [text(c), text(v), text(x)]); },
    SendWithCallback: function (c, v, f) { call("sendWithCallback", [text(c), text(v), text(f)]); },
    SendCompleted: function () { call("sendCompleted", [text(in1), recipient, callback]); },
    SetCallback: function (f, r) { callback = text(f); recipient = r | 0; },
    GetOutTransferVariable1: function () { return text(out1); },
    GetOutTransferVariable2: function () { return text(out2); },
    GetInTransferVariable: function () { return text(in1); },
    GetInTransferVariable2: function () { return text(in2); },
    SetOutTransferVariable1: function (v) { out1 = v; },
    SetOutTransferVariable2: function (v) { out2 = v; },
    SetInTransferVariable: function (v) { in1 = v; },
    SetInTransferVariable2: function (v) { in2 = v; }
  };
})();)JS");
}

int TBridgeCallbacks::Register(const QString &Callback)
{
    // Recipients are handed out in increasing order starting at 1, so a recipient that has been
    // answered is not given to a later send.
    const int Recipient = FNext++;
    FPending.insert(Recipient, Callback);
    return Recipient;
}

bool TBridgeCallbacks::Take(int Recipient, QString &Callback)
{
    // Take removes the entry it finds, so a second "sendcallback" for the same recipient returns
    // false.
    auto It = FPending.find(Recipient);
    if (It == FPending.end())
        return false;
    Callback = It.value();
    FPending.erase(It);
    return true;
}

void TChromiumDataPipe::Subscribe(IBridgeScript *FS, const QString &ChannelName, const QString &Method)
{
    // A second Subscribe to the same channel replaces both the method and the script object of the
    // first, whichever script held it.
    const int Index = GetSubscriberIndex(ChannelName);
    if (Index >= 0) {
        FSubscribers[Index].Method = Method;
        FSubscribers[Index].FS = FS;
        return;
    }
    FSubscribers.append({ChannelName, Method, FS});
}

void TChromiumDataPipe::Unsubscribe(IBridgeScript *FS, const QString &ChannelName)
{
    const int Index = GetSubscriberIndex(ChannelName);
    // Only the script that holds the subscription can remove it; the same call from another script
    // leaves the subscription in place.
    if (Index >= 0 && FSubscribers[Index].FS == FS)
        FSubscribers.removeAt(Index);
}

int TChromiumDataPipe::GetSubscriberIndex(const QString &ChannelName) const
{
    // Linear search with an exact, case-sensitive comparison; the result is -1 when no
    // subscription exists.
    for (int i = 0; i < FSubscribers.size(); ++i)
        if (FSubscribers[i].Channel == ChannelName)
            return i;
    return -1;
}

QVariant TChromiumDataPipe::CallSubscriberMethod(int Index, const QVariantList &V)
{
    // An index out of range, or a subscription with a null script, gives an invalid QVariant
    // instead of a call.
    if (Index < 0 || Index >= FSubscribers.size() || !FSubscribers[Index].FS)
        return {};
    return FSubscribers[Index].FS->CallFunction(FSubscribers[Index].Method, V);
}

TChromiumDataPipe &DataPipe()
{
    // A function-local static: it is built on first use (initialisation is thread-safe in C++11)
    // and lives until the program exits.
    static TChromiumDataPipe Pipe;
    return Pipe;
}
