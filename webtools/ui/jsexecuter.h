#pragma once
// The JavaScript tool runner: one hidden page (no view) in the profile of
// the program's own pages runs the code tools. Requests travel as
// "sendnowait" on a tool channel; the page answers with SendNative on the
// channel + "_RESULTS", and the answer goes, later and in arrival order on
// the main thread, to the event registered for that channel.
//
// Requests made before the page has loaded wait for it. When the page's
// render process ends abnormally the page is loaded again (libraries are
// sent again) and every request still waiting for its answer gets an
// error. A throwing event does not stop the answers after it; the extra
// object registered with a channel lives as long as an answer that refers
// to it is queued.
#include <QHash>
#include <QObject>
#include <QSet>
#include <QStringList>

#include <functional>
#include <memory>

class TOwnPage;

using TJSExecuterResponseEvent = std::function<void(const QString &Channel, const QString &Value,
                                                    const QString &Error, const std::shared_ptr<void> &Extra)>;

class TChromiumJsExecuter : public QObject
{
    Q_OBJECT
public:
    // DefaultUrl: the page loaded first ("about:blank" when empty).
    explicit TChromiumJsExecuter(QObject *Parent = nullptr, const QString &DefaultUrl = QString());
    ~TChromiumJsExecuter() override;

    void RegisterEvent(const QString &ChannelName, TJSExecuterResponseEvent Event, std::shared_ptr<void> ExtraData = {});
    void UnregisterEvent(const QString &ChannelName);

    void ExecJavaScript(const QString &Script, const QString &ChannelName, const QString &Params);
    // DocumentFileName: the active document's name in the header payload.
    void ExecHTMLBeautify(const QString &FileName, const QString &SettingsFile, const QStringList &Strings,
                          const QString &DocumentFileName = QString());
    // The same with the options' JSON text itself.
    void ExecHTMLBeautifyWithOptions(const QString &FileName, const QString &OptionsText, const QStringList &Strings,
                                     const QString &DocumentFileName = QString());
    void ExecTerser(const QString &FileName, const QStringList &Strings);
    // The formatters (header form) and CSSO (lines form) answer on
    // ResultsChannel(DataChannelName); FileName is the tool's script, its
    // folder holds the libraries.
    void ExecCSSComb(const QString &FileName, const QString &SettingsFile, const QStringList &Strings,
                     const QString &DataChannelName, const QString &DocumentFileName = QString());
    void ExecPrettier(const QString &FileName, const QString &SettingsFile, const QStringList &Strings,
                      const QString &DataChannelName, const QString &DocumentFileName = QString());
    void ExecCSSO(const QString &FileName, const QStringList &Strings, const QString &DataChannelName);
    // Lint requests over LintPayloadLimit characters (with an error limit
    // override) are answered with an error at once; JSX elements of the
    // script are blanked (BlankJsxTags). With a ChannelTag the request goes
    // on "QF_EXEC_JSHINT:tag" and is answered on "QF_EXEC_JSHINT_RESULTS:tag"
    // (a reply for that caller alone).
    void ExecJsLint(const QString &FileName, const QString &SettingsFile, const QStringList &Strings, int OverrideMaxErr,
                    const QString &DocumentFileName = QString(), const QString &ChannelTag = QString());

    bool IsReady() const { return FReady; }
    TOwnPage *Page() const { return FPage; }

signals:
    // The page finished loading (first time and after a restart).
    void Ready();

private:
    struct TRequest
    {
        QString Script;       // run first (may be empty)
        QString SeparateLib;  // a library run as a script of its own before
        QString Channel;
        QString Payload;
    };
    void CreatePage();
    void Submit(TRequest Request);
    void Send(const TRequest &Request);
    void Deliver(const QString &Channel, const QString &Value, const QString &Error);
    void Fail(const QString &ResultsChannel, const QString &Error);
    // The request script for a tool: handler.js, the library and the driver,
    // each the first time the page needs it (a request after that carries
    // no script). False (error reported) when a file cannot be read.
    // DriverEveryTime: the driver is looked at apart from the library (the
    // two Prettier drivers share one set of libraries).
    bool BuildToolScript(const QString &Tool, const QString &DriverFile, const QStringList &Libraries, bool Separate,
                         TRequest &Request, const QString &ResultsChannelName, bool DriverEveryTime = false);

    TOwnPage *FPage = nullptr;
    QString FDefaultUrl;
    bool FReady = false;
    QList<TRequest> FWaiting;
    QSet<QString> FLoaded; // tools whose library, and scripts, that are in the page
    QHash<QString, TJSExecuterResponseEvent> FEvents;
    QHash<QString, std::shared_ptr<void>> FExtra;
    QHash<QString, int> FOutstanding; // results channel -> answers awaited
};

// The program-wide runner (null before CreateJsExecuter).
void CreateJsExecuter(QObject *Owner);
TChromiumJsExecuter *GetJsExecuter();
// The program's scripts folder (data/scripts).
QString ToolScriptsFolder();
