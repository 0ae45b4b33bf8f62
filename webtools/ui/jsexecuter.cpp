/*
 * Runs JavaScript tools in a hidden web engine page, owned by a single global executer. Each
 * request carries script text, a channel and a payload. Submit counts it as outstanding under
 * ResultsChannel of its channel, and queues it until the page's first load finishes. Send then
 * runs the libraries and script and posts the payload; answers come back through the page bridge
 * to Deliver, which calls the event registered for that channel. BuildToolScript adds the handler,
 * libraries and driver only once per page. If the render process ends abnormally, every
 * outstanding request is failed, the loaded-script record is cleared and a new page replaces the
 * old one.
 */
#include "jsexecuter.h"

#include "pagebridge.h"
#include "programfolder.h"
#include "textfile.h"
#include "toolrunner.h"
#include "webengine.h"

#include <QFileInfo>
#include <QPointer>

namespace {
// QPointer turns null once the executer is destroyed, so GetJsExecuter then returns null and
// CreateJsExecuter can make a new one.
QPointer<TChromiumJsExecuter> GlobalExecuter;
} // namespace

QString ToolScriptsFolder()
{
    return ProgramDataFolder() + QStringLiteral("/scripts");
}

TChromiumJsExecuter::TChromiumJsExecuter(QObject *Parent, const QString &DefaultUrl)
    : QObject(Parent), FDefaultUrl(DefaultUrl.isEmpty() ? QStringLiteral("about:blank") : DefaultUrl)
{
    CreatePage();
}

void TChromiumJsExecuter::CreatePage()
{
    FPage = new TOwnPage(this);
    connect(FPage->Bridge(), &TPageBridgeObject::sendToBrowserNative, this,
            [this](const QString &Channel, const QString &Value, const QString &Extra) { Deliver(Channel, Value, Extra); });
    connect(FPage, &QWebEnginePage::loadFinished, this, [this](bool) {
        // loadFinished can fire again for the same page; only the first one flushes the queue.
        if (FReady)
            return;
        FReady = true;
        // The queue is emptied before sending, and requests go out in the order they were
        // submitted.
        const QList<TRequest> Waiting = std::exchange(FWaiting, {});
        for (const TRequest &R : Waiting)
            Send(R);
        emit Ready();
    });
    connect(FPage, &QWebEnginePage::renderProcessTerminated, this,
            [this](QWebEnginePage::RenderProcessTerminationStatus Status, int) {
                if (Status == QWebEnginePage::NormalTerminationStatus)
                    return;
                // Everything sent to the page is gone with it; a new page
                // (with a new channel) takes its place.
                FReady = false;
                FLoaded.clear();
                // Each outstanding count becomes that many failures; for example, {"r": 2} calls
                // the event for "r" twice with the error.
                const QHash<QString, int> Outstanding = std::exchange(FOutstanding, {});
                for (auto It = Outstanding.begin(); It != Outstanding.end(); ++It)
                    for (int i = 0; i < It.value(); ++i)
                        Fail(It.key(), QStringLiteral("The tool page stopped before it answered; please try again."));
                TOwnPage *Old = FPage;
                // The old page is replaced from a queued call rather than inside its own signal.
                // disconnect stops further signals from it reaching this executer. Requests made
                // meanwhile queue, because FReady is false.
                QMetaObject::invokeMethod(this, [this, Old] {
                    Old->disconnect(this);
                    Old->deleteLater();
                    CreatePage();
                }, Qt::QueuedConnection);
            });
    FPage->load(QUrl(FDefaultUrl));
}

TChromiumJsExecuter::~TChromiumJsExecuter() = default;

void TChromiumJsExecuter::RegisterEvent(const QString &ChannelName, TJSExecuterResponseEvent Event,
                                        std::shared_ptr<void> ExtraData)
{
    // Registering a channel again replaces its event and extra object.
    FEvents.insert(ChannelName, std::move(Event));
    FExtra.insert(ChannelName, std::move(ExtraData));
}

void TChromiumJsExecuter::UnregisterEvent(const QString &ChannelName)
{
    FEvents.remove(ChannelName);
    FExtra.remove(ChannelName);
}

void TChromiumJsExecuter::Submit(TRequest Request)
{
    // Counted whether the request is sent now or queued.
    FOutstanding[ResultsChannel(Request.Channel)] += 1;
    if (!FReady) {
        FWaiting << std::move(Request);
        return;
    }
    Send(Request);
}

void TChromiumJsExecuter::Send(const TRequest &R)
{
    // The libraries run as their own call before the script.
    if (!R.SeparateLib.isEmpty())
        FPage->runJavaScript(R.SeparateLib);
    if (!R.Script.isEmpty())
        FPage->runJavaScript(R.Script + QStringLiteral("\n//# sourceURL=jsexec"));
    // The answer doesn't come back here; it arrives later through Deliver.
    FPage->SendNoWait(R.Channel, R.Payload);
}

void TChromiumJsExecuter::Deliver(const QString &Channel, const QString &Value, const QString &Error)
{
    auto Count = FOutstanding.find(Channel);
    // The entry is removed at zero, so a crash fails only unanswered requests. Answers on
    // uncounted channels still reach their event.
    if (Count != FOutstanding.end() && --Count.value() <= 0)
        FOutstanding.erase(Count);
    // The event registered now; the extra object is held for the call.
    const auto It = FEvents.constFind(Channel);
    if (It == FEvents.constEnd() || !It.value())
        return;
    // Copies are taken, so the event may unregister or replace its own channel during the call.
    const TJSExecuterResponseEvent Event = It.value();
    const std::shared_ptr<void> Extra = FExtra.value(Channel);
    try {
        Event(Channel, Value, Error, Extra);
    } catch (...) {
        // A failing event must not keep the answers after it waiting.
    }
}

void TChromiumJsExecuter::Fail(const QString &Results, const QString &Error)
{
    // Reported later, like an answer.
    QMetaObject::invokeMethod(this, [this, Results, Error] {
        const auto It = FEvents.constFind(Results);
        if (It == FEvents.constEnd() || !It.value())
            return;
        const TJSExecuterResponseEvent Event = It.value();
        try {
            Event(Results, QString(), Error, FExtra.value(Results));
        } catch (...) {
        }
    }, Qt::QueuedConnection);
}

bool TChromiumJsExecuter::BuildToolScript(const QString &Tool, const QString &DriverFile, const QStringList &Libraries,
                                          bool Separate, TRequest &Request, const QString &Results, bool DriverEveryTime)
{
    try {
        // Scripts are kept by the page until it is made anew (which clears
        // FLoaded): each is sent once, and counted as sent only when the
        // whole request could be built.
        QStringList sending;
        const QString handler = ToolScriptsFolder() + QStringLiteral("/handler.js");
        // Example: the first htmlbeautify request on a fresh page gets the handler, bundle.js
        // (kept separate) and the driver, and FLoaded gains the handler, "htmlbeautify" and the
        // driver path. The next such request adds no script at all, only its payload.
        if (!FLoaded.contains(handler)) {
            Request.Script = ReadToolFile(handler);
            sending << handler;
        }
        // When the tool is already loaded but this driver path is new, only the driver is added. A
        // repeated path is still sent once.
        if (DriverEveryTime && FLoaded.contains(Tool) && !FLoaded.contains(DriverFile)) {
            Request.Script += QLatin1Char('\n') + ReadToolFile(DriverFile);
            sending << DriverFile;
        }
        if (!FLoaded.contains(Tool)) {
            // Libraries are read from the driver's folder.
            const QString Folder = QFileInfo(DriverFile).absolutePath();
            QString Libs;
            for (const QString &Lib : Libraries)
                Libs += ReadToolFile(Folder + QLatin1Char('/') + Lib) + QLatin1Char('\n');
            if (Separate)
                Request.SeparateLib = Libs;
            else
                Request.Script += QLatin1Char('\n') + Libs;
            Request.Script += QLatin1Char('\n') + ReadToolFile(DriverFile);
            sending << Tool << DriverFile;
        }
        // Names are recorded only after every read has succeeded. A read error throws
        // ETextFileError before this point, so the next request tries every file again.
        for (const QString &name : std::as_const(sending))
            FLoaded.insert(name);
        return true;
    } catch (const ETextFileError &E) {
        // The error goes to the results channel, and the caller returns without submitting.
        Fail(Results, QString::fromStdString(E.what()));
        return false;
    }
}

void TChromiumJsExecuter::ExecJavaScript(const QString &Script, const QString &ChannelName, const QString &Params)
{
    TRequest R;
    R.Script = Script;
    R.Channel = ChannelName;
    R.Payload = Params;
    Submit(std::move(R));
}

void TChromiumJsExecuter::ExecHTMLBeautify(const QString &FileName, const QString &SettingsFile,
                                           const QStringList &Strings, const QString &DocumentFileName)
{
    ExecHTMLBeautifyWithOptions(FileName, ToolOptionsText(SettingsFile), Strings, DocumentFileName);
}

void TChromiumJsExecuter::ExecHTMLBeautifyWithOptions(const QString &FileName, const QString &OptionsText,
                                                      const QStringList &Strings, const QString &DocumentFileName)
{
    TRequest R;
    R.Channel = QString::fromLatin1(HtmlBeautifyChannel);
    if (!BuildToolScript(QStringLiteral("htmlbeautify"), FileName, {QStringLiteral("bundle.js")}, true, R,
                         ResultsChannel(R.Channel)))
        return;
    R.Payload = HeaderPayload(DocumentFileName, OptionsText, Strings);
    Submit(std::move(R));
}

void TChromiumJsExecuter::ExecTerser(const QString &FileName, const QStringList &Strings)
{
    TRequest R;
    R.Channel = QString::fromLatin1(TerserChannel);
    if (!BuildToolScript(QStringLiteral("terser"), FileName, {QStringLiteral("bundle.min.js")}, true, R,
                         ResultsChannel(R.Channel)))
        return;
    R.Payload = LinesPayload(Strings);
    Submit(std::move(R));
}

void TChromiumJsExecuter::ExecJsLint(const QString &FileName, const QString &SettingsFile, const QStringList &Strings,
                                     int OverrideMax, const QString &DocumentFileName, const QString &ChannelTag)
{
    TRequest R;
    R.Channel = QString::fromLatin1(JsHintChannel);
    // A tag gives separate lint requests separate channels; for example, the tag "a" gives
    // JsHintChannel + ":a".
    if (!ChannelTag.isEmpty())
        R.Channel += QLatin1Char(':') + ChannelTag;
    QString Options = ToolOptionsText(SettingsFile);
    // Only a positive OverrideMax changes the options and turns on the payload limit below.
    if (OverrideMax > 0)
        Options = OverrideMaxErr(Options, OverrideMax);
    R.Payload = HeaderPayload(DocumentFileName, Options, Strings);
    if (OverrideMax > 0 && R.Payload.size() > LintPayloadLimit) {
        // Not sent: an empty check would read as "no problems".
        Fail(ResultsChannel(R.Channel), LintTooLongError());
        return;
    }
    // Applied after the size check, to the whole payload including the header.
    BlankJsxTags(R.Payload);
    // For jshint the library joins the script rather than running separately.
    if (!BuildToolScript(QStringLiteral("jshint"), FileName, {QStringLiteral("jshint.js")}, false, R,
                         ResultsChannel(R.Channel)))
        return;
    Submit(std::move(R));
}

void TChromiumJsExecuter::ExecCSSComb(const QString &FileName, const QString &SettingsFile, const QStringList &Strings,
                                      const QString &DataChannelName, const QString &DocumentFileName)
{
    TRequest R;
    R.Channel = DataChannelName;
    if (!BuildToolScript(QStringLiteral("csscomb"), FileName, {QStringLiteral("bundle.js")}, false, R,
                         ResultsChannel(R.Channel)))
        return;
    R.Payload = HeaderPayload(DocumentFileName, ToolOptionsText(SettingsFile), Strings);
    Submit(std::move(R));
}

void TChromiumJsExecuter::ExecPrettier(const QString &FileName, const QString &SettingsFile, const QStringList &Strings,
                                       const QString &DataChannelName, const QString &DocumentFileName)
{
    TRequest R;
    R.Channel = DataChannelName;
    static const QStringList Libraries = {QStringLiteral("standalone.js"), QStringLiteral("babel.js"),
                                          QStringLiteral("estree.js"), QStringLiteral("postcss.js"),
                                          QStringLiteral("postcssextended.js")};
    // The final true lets a new driver path be added even when prettier is already loaded.
    if (!BuildToolScript(QStringLiteral("prettier"), FileName, Libraries, false, R, ResultsChannel(R.Channel), true))
        return;
    R.Payload = HeaderPayload(DocumentFileName, ToolOptionsText(SettingsFile), Strings);
    Submit(std::move(R));
}

void TChromiumJsExecuter::ExecCSSO(const QString &FileName, const QStringList &Strings, const QString &DataChannelName)
{
    TRequest R;
    R.Channel = DataChannelName;
    if (!BuildToolScript(QStringLiteral("csso"), FileName, {QStringLiteral("csso.js")}, false, R,
                         ResultsChannel(R.Channel)))
        return;
    R.Payload = LinesPayload(Strings);
    Submit(std::move(R));
}

void CreateJsExecuter(QObject *Owner)
{
    // Only the first call creates the executer; while one exists, later owners are ignored.
    if (!GlobalExecuter)
        GlobalExecuter = new TChromiumJsExecuter(Owner);
}

TChromiumJsExecuter *GetJsExecuter()
{
    // Returns null before CreateJsExecuter is called, or after the owner has destroyed the
    // executer.
    return GlobalExecuter;
}
