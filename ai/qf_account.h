#pragma once
// The account client: log in, register, log out and the start-up check of
// the stored token. Each request POSTs one JSON document to the account
// service (AccountServiceUrl + "/api/" + method + ".php") on a worker thread
// of its own; the answer is handled on the main thread, where it stores or
// clears AccountToken and tells the user what went wrong.
#include "aihttp.h"

#include <QString>
#include <QThread>

#include <functional>

using TLoginServerRequestCallback = std::function<void(const THttpRequestResult &Result)>;

// Message boxes of the account client. Kind: 0 error, 1 warning,
// 2 information. Default (core): nothing is shown.
extern std::function<void(int Kind, const QString &Text)> AccountMessageHook;
// Runs after every handled answer (the Preferences page shows the state).
extern std::function<void()> AccountChangedHook;
// Whether the coding agents may be offered (they need a login).
extern std::function<void()> UpdateAgentCliAvailabilityHook;

namespace qf_account {

class THttpGetThread : public QThread
{
    Q_OBJECT

public:
    // Always self-freeing. AResultRequest null: the thread's own record.
    THttpGetThread(const QString &ApiMethod, const QString &Json, PHttpRequestResult AResultRequest,
                   TLoginServerRequestCallback Callback);
    void CancelRequest();
    QString Url() const { return FUrl; }

protected:
    void run() override;

private:
    QString FUrl;
    QString FJson;
    QString FResult;
    TAIHttpAbort FHttp;
    std::atomic_bool FCancelled{false};
    PHttpRequestResult FResultRequest = nullptr;
    TLoginServerRequestCallback FCallback;
    THttpRequestResult TmpResultRequest;
};

} // namespace qf_account

// Done (may be empty) runs after the answer was handled.
void LoginRequest(const QString &User, const QString &Password, bool Silent, const QString &Product,
                  std::function<void()> Done = nullptr);
void RegisterRequest(const QString &User, const QString &Password, const QString &Product,
                     std::function<void()> Done = nullptr);
void LogoutRequest(std::function<void()> Done = nullptr);
void CheckTokenRequest(const QString &Product, bool Silent, std::function<void()> Done = nullptr);
// The first show: the token check, or the silent login after a registration.
void AccountStartupLogin(const QString &Product);

// The handling of one answer (main thread), as the requests run it.
enum class TAccountMethod { Login, Register, Logout, CheckToken };
void HandleAccountAnswer(TAccountMethod Method, const THttpRequestResult &Result, bool Silent);

// The request bodies, members in the order the service reads them.
QString AccountLoginJson(const QString &User, const QString &Password, const QString &Product);
QString AccountTokenJson(const QString &Token, const QString &Product, bool WithProduct);
