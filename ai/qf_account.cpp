/*
 * Sends the account requests (log in, register, log out, token check) to the account service.
 * Start builds each request as a self-deleting worker thread, which POSTs a JSON body built by
 * OrderedJson and queues the result back to the main thread. There, HandleAccountAnswer updates
 * the shared AccountToken and AutoLoginIfLoggedOut, reports problems through AccountMessageHook,
 * refreshes the agent availability and finally runs AccountChangedHook. The caller's Done callback
 * runs only after all of that.
 */
#include "qf_account.h"

#include "appfolders.h"
#include "constants.h"
#include "uitexts.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>

std::function<void(int Kind, const QString &Text)> AccountMessageHook;
std::function<void()> AccountChangedHook;
std::function<void()> UpdateAgentCliAvailabilityHook;

namespace {

// Writes members in the given order (QJsonObject would sort them).
QString OrderedJson(const QList<std::pair<QString, QString>> &Members)
{
    // Each member is serialised as a one-member object and its braces are cut off. For example
    // ("user","a"),("pass","b") gives the pieces "user":"a" and "pass":"b", joined as
    // {"user":"a","pass":"b"}; out.size() > 1 keeps a comma out before the first member.
    QString out = QStringLiteral("{");
    for (const auto &[name, value] : Members) {
        if (out.size() > 1)
            out += u',';
        QJsonObject one;
        one.insert(name, value);
        QString piece = QString::fromUtf8(QJsonDocument(one).toJson(QJsonDocument::Compact));
        out += piece.mid(1, piece.size() - 2);
    }
    return out + u'}';
}

// Nothing is shown when Silent is true or when no message hook is installed, so background
// requests stay quiet.
void Message(bool Silent, int Kind, const QString &Text)
{
    if (!Silent && AccountMessageHook)
        AccountMessageHook(Kind, Text);
}

QString AccountUrl(const QString &Method)
{
    QString base = AccountServiceUrl.trimmed();
    // Trailing slashes are stripped so the join has exactly one slash: a base of "svc//" with
    // method "auth" becomes "svc/api/auth.php".
    while (base.endsWith(u'/'))
        base.chop(1);
    return base + QStringLiteral("/api/") + Method + QStringLiteral(".php");
}

// The thread is not kept: a request started here cannot be cancelled, and it frees itself when
// finished. The handler runs before Done, so Done sees the updated token and flags.
void Start(const QString &Method, const QString &Json, TAccountMethod Kind, bool Silent, std::function<void()> Done)
{
    auto *t = new qf_account::THttpGetThread(Method, Json, nullptr, [Kind, Silent, Done](const THttpRequestResult &R) {
        HandleAccountAnswer(Kind, R, Silent);
        if (Done)
            Done();
    });
    t->start();
}

} // namespace

namespace qf_account {

THttpGetThread::THttpGetThread(const QString &ApiMethod, const QString &Json, PHttpRequestResult AResultRequest,
                               TLoginServerRequestCallback Callback)
    : FJson(Json), FCallback(std::move(Callback))
{
    connect(this, &QThread::finished, this, &QObject::deleteLater);
    // Starting at -1 means a cancelled request keeps code -1. HandleAccountAnswer ignores that
    // code entirely.
    FResultRequest = AResultRequest ? AResultRequest : &TmpResultRequest;
    *FResultRequest = THttpRequestResult{-1, QString()};
    FUrl = AccountUrl(ApiMethod);
}

void THttpGetThread::CancelRequest()
{
    FCancelled = true;
    FHttp.Abort();
}

// Waits at most 60 s for the answer and restricts the connection to TLS 1.2. After a cancel the
// result record is left untouched at -1. A transport error becomes code 0, anything else the HTTP
// status with the body.
void THttpGetThread::run()
{
    TAIHttpRequest q;
    q.Url = FUrl;
    q.Body = FJson.toUtf8();
    q.ReadTimeoutMs = 60000;
    q.Tls12Only = true;
    q.Abort = &FHttp;
    const TAIHttpResult r = AIHttpPost(q);
    FResult = QString::fromUtf8(r.Body);
    if (!FCancelled) {
        if (!r.Error.isEmpty())
            *FResultRequest = THttpRequestResult{0, r.Error};
        else
            *FResultRequest = THttpRequestResult{int(r.Status), FResult};
    }
    // The callback gets a copy of the result because the record may belong to this thread, which
    // deletes itself after finishing. Without an application instance the callback never runs.
    if (FCallback) {
        const THttpRequestResult copy = *FResultRequest;
        TLoginServerRequestCallback callback = FCallback;
        if (auto *app = QCoreApplication::instance())
            QMetaObject::invokeMethod(app, [callback, copy] { callback(copy); }, Qt::QueuedConnection);
    }
}

} // namespace qf_account

QString AccountLoginJson(const QString &User, const QString &Password, const QString &Product)
{
    return OrderedJson({{QStringLiteral("user"), User},
                        {QStringLiteral("pass"), Password},
                        {QStringLiteral("product"), Product},
                        {QStringLiteral("comp"), GetInstallationIdent()}});
}

QString AccountTokenJson(const QString &Token, const QString &Product, bool WithProduct)
{
    if (!WithProduct)
        return OrderedJson({{QStringLiteral("token"), Token}});
    return OrderedJson({{QStringLiteral("token"), Token},
                        {QStringLiteral("product"), Product},
                        {QStringLiteral("comp"), GetInstallationIdent()}});
}

void LoginRequest(const QString &User, const QString &Password, bool Silent, const QString &Product,
                  std::function<void()> Done)
{
    Start(QStringLiteral("auth"), AccountLoginJson(User, Password, Product), TAccountMethod::Login, Silent,
          std::move(Done));
}

void RegisterRequest(const QString &User, const QString &Password, const QString &Product, std::function<void()> Done)
{
    Start(QStringLiteral("register"), AccountLoginJson(User, Password, Product), TAccountMethod::Register, false,
          std::move(Done));
}

void LogoutRequest(std::function<void()> Done)
{
    // Cleared before the answer arrives, so a later start-up does not log in again on its own even
    // if the logout fails.
    AutoLoginIfLoggedOut = false;
    Start(QStringLiteral("logout"), AccountTokenJson(AccountToken, QString(), false), TAccountMethod::Logout, false,
          std::move(Done));
}

void CheckTokenRequest(const QString &Product, bool Silent, std::function<void()> Done)
{
    // Without a stored token nothing is sent and Done never runs.
    if (AccountToken.isEmpty())
        return;
    Start(QStringLiteral("checktoken"), AccountTokenJson(AccountToken, Product, true), TAccountMethod::CheckToken,
          Silent, std::move(Done));
}

void AccountStartupLogin(const QString &Product)
{
    // A stored token is checked silently. Otherwise, only after a registration (which sets
    // AutoLoginIfLoggedOut) and with both stored credentials set, a silent login is tried.
    if (!AccountToken.isEmpty())
        CheckTokenRequest(Product, true);
    else if (AutoLoginIfLoggedOut && !AccountUsername.isEmpty() && !AccountPassword.isEmpty())
        LoginRequest(AccountUsername, AccountPassword, true, Product);
}

void HandleAccountAnswer(TAccountMethod Method, const THttpRequestResult &Result, bool Silent)
{
    // Code -1 (cancelled or never answered) ends here, before even AccountChangedHook.
    if (Result.Code == -1)
        return;
    const bool loginLike = Method == TAccountMethod::Login || Method == TAccountMethod::Register;
    auto agents = [] {
        if (UpdateAgentCliAvailabilityHook)
            UpdateAgentCliAvailabilityHook();
    };
    // Code 0 is a transport failure: for login and register it reads as a connection error, for
    // the others as a server response error.
    if (Result.Code == 0) {
        Message(Silent, 0, loginLike ? strConnectionError : strServerResponseError);
    } else if (Result.Code != 200) {
        Message(Silent, 0, strServerResponseError);
    } else {
        const QJsonDocument doc = QJsonDocument::fromJson(Result.Content.toUtf8());
        if (!doc.isObject()) {
            Message(Silent, 0, strServerResponseError);
        } else {
            const QJsonObject answer = doc.object();
            // A member missing where it is read ends the handling silently.
            const QJsonValue responseValue = answer.value(QStringLiteral("response"));
            // A missing or non-string "response" shows no message, though AccountChangedHook still
            // runs below.
            if (responseValue.isString()) {
                const QString response = responseValue.toString();
                switch (Method) {
                case TAccountMethod::Login:
                    if (response == u"Validated") {
                        const QJsonValue token = answer.value(QStringLiteral("token"));
                        // A "Validated" answer without a non-empty token changes nothing.
                        if (token.isString() && !token.toString().isEmpty()) {
                            AccountToken = token.toString();
                            agents();
                        }
                    } else if (response == u"No account") {
                        Message(Silent, 0, strInvalidLoginCredentials);
                    } else if (response == u"Unverified email") {
                        Message(Silent, 1, strYourEmailNotVerified);
                    }
                    break;
                case TAccountMethod::Register:
                    if (response == u"Registered") {
                        // Sets the flag that lets AccountStartupLogin later log in silently with
                        // the stored credentials.
                        AutoLoginIfLoggedOut = true;
                        Message(Silent, 2, strRegistrationAlmostComplete);
                    } else {
                        const QJsonValue error = answer.value(QStringLiteral("error_message"));
                        if (error.isString())
                            Message(Silent, 0, error.toString().isEmpty() ? strInvalidCredentials : error.toString());
                    }
                    break;
                case TAccountMethod::Logout:
                    if (response == u"OK") {
                        AccountToken.clear();
                        agents();
                    }
                    break;
                case TAccountMethod::CheckToken:
                    if (response == u"Not authenticated") {
                        AccountToken.clear();
                        agents();
                    }
                    break;
                }
            }
        }
    }
    if (AccountChangedHook)
        AccountChangedHook();
}
