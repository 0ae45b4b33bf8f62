// The account client: every cell of the answer table, the request bodies and
// the start-up check, against the stand-in account service.
#include "appfolders.h"
#include "constants.h"
#include "qf_account.h"
#include "standinserver.h"
#include "uitexts.h"

#include <gtest/gtest.h>

namespace {

} // namespace

// Fixture for the account tests: SetUp sets the token to "tok-old", turns the auto-login flag off
// and attaches hooks that record each message in Boxes and count page refreshes and agent checks;
// TearDown detaches the hooks and puts the token and service URL back, so no test inherits
// another's global state.
class Account : public ::testing::Test
{
protected:
    void SetUp() override
    {
        AccountToken = QStringLiteral("tok-old");
        AutoLoginIfLoggedOut = false;
        // Each message is stored as "Kind:Text", so kind 0 with text T gives "0:T", the form that
        // Err builds for the expected rows.
        AccountMessageHook = [this](int Kind, const QString &Text) { Boxes << QStringLiteral("%1:%2").arg(Kind).arg(Text); };
        AccountChangedHook = [this] { ++Refreshed; };
        UpdateAgentCliAvailabilityHook = [this] { ++AgentChecks; };
    }
    void TearDown() override
    {
        AccountMessageHook = nullptr;
        AccountChangedHook = nullptr;
        UpdateAgentCliAvailabilityHook = nullptr;
        AccountToken.clear();
        // RequestsAgainstTheService points the service URL at the local test server, so it is
        // reset here after each test.
        AccountServiceUrl = QStringLiteral("https://account.vellumo.app");
    }
    QStringList Boxes;
    int Refreshed = 0;
    int AgentChecks = 0;
};

namespace {

// Builds the expected message for kind 0, for example Err("x") gives "0:x".
QString Err(const QString &T) { return QStringLiteral("0:") + T; }

} // namespace

TEST_F(Account, AnswerTable)
{
    using M = TAccountMethod;
    // One answer case. Per the row names, Code 0 means a failed connection and -1 a cancelled
    // request. Token, Boxes, AutoLogin and AgentChecks are the expected state after
    // HandleAccountAnswer runs.
    struct Row
    {
        const char *Name;
        M Method;
        int Code;
        const char *Body;
        bool Silent;
        QString Token;     // the token after the answer
        QStringList Boxes;
        bool AutoLogin;
        int AgentChecks;
    };
    const QString old = QStringLiteral("tok-old");
    // Worked case: "login validated" has code 200 and a body carrying "tok-new", so the token
    // becomes "tok-new", there is one agent check and one refresh. An empty or missing token keeps
    // "tok-old" and skips the check. For logout and the token check, a failed connection shows the
    // server-response error rather than the connection error that login and register show.
    const Row rows[] = {
        {"login validated", M::Login, 200, R"({"response":"Validated","token":"tok-new"})", false, QStringLiteral("tok-new"), {}, false, 1},
        {"login validated, empty token", M::Login, 200, R"({"response":"Validated","token":""})", false, old, {}, false, 0},
        {"login validated, no token", M::Login, 200, R"({"response":"Validated"})", false, old, {}, false, 0},
        {"login no account", M::Login, 200, R"({"response":"No account"})", false, old, {Err(strInvalidLoginCredentials)}, false, 0},
        {"login no account, silent", M::Login, 200, R"({"response":"No account"})", true, old, {}, false, 0},
        {"login unverified", M::Login, 200, R"({"response":"Unverified email"})", false, old,
         {QStringLiteral("1:") + strYourEmailNotVerified}, false, 0},
        {"login other", M::Login, 200, R"({"response":"Maybe"})", false, old, {}, false, 0},
        {"login not an object", M::Login, 200, R"([1])", false, old, {Err(strServerResponseError)}, false, 0},
        {"login no response member", M::Login, 200, R"({"x":1})", false, old, {}, false, 0},
        {"login connection", M::Login, 0, "Could not connect", false, old, {Err(strConnectionError)}, false, 0},
        {"login 500", M::Login, 500, "{}", false, old, {Err(strServerResponseError)}, false, 0},
        {"login cancelled", M::Login, -1, "", false, old, {}, false, 0},
        {"register ok", M::Register, 200, R"({"response":"Registered"})", false, old,
         {QStringLiteral("2:") + strRegistrationAlmostComplete}, true, 0},
        {"register error text", M::Register, 200, R"({"response":"Taken","error_message":"Address in use"})", false, old,
         {Err(QStringLiteral("Address in use"))}, false, 0},
        {"register empty error text", M::Register, 200, R"({"response":"Taken","error_message":""})", false, old,
         {Err(strInvalidCredentials)}, false, 0},
        {"register without error text", M::Register, 200, R"({"response":"Taken"})", false, old, {}, false, 0},
        {"register not an object", M::Register, 200, "nope", false, old, {Err(strServerResponseError)}, false, 0},
        {"register connection", M::Register, 0, "x", false, old, {Err(strConnectionError)}, false, 0},
        {"register 404", M::Register, 404, "{}", false, old, {Err(strServerResponseError)}, false, 0},
        {"logout ok", M::Logout, 200, R"({"response":"OK"})", false, QString(), {}, false, 1},
        {"logout other keeps the token", M::Logout, 200, R"({"response":"Later"})", false, old, {}, false, 0},
        {"logout not an object", M::Logout, 200, "nope", false, old, {Err(strServerResponseError)}, false, 0},
        {"logout connection", M::Logout, 0, "x", false, old, {Err(strServerResponseError)}, false, 0},
        {"logout 503", M::Logout, 503, "{}", false, old, {Err(strServerResponseError)}, false, 0},
        {"check not authenticated", M::CheckToken, 200, R"({"response":"Not authenticated"})", true, QString(), {}, false, 1},
        {"check ok", M::CheckToken, 200, R"({"response":"OK"})", true, old, {}, false, 0},
        {"check not an object", M::CheckToken, 200, "nope", false, old, {Err(strServerResponseError)}, false, 0},
        {"check not an object, silent", M::CheckToken, 200, "nope", true, old, {}, false, 0},
        {"check connection", M::CheckToken, 0, "x", false, old, {Err(strServerResponseError)}, false, 0},
        {"check 500", M::CheckToken, 500, "x", false, old, {Err(strServerResponseError)}, false, 0},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.Name);
        // Every row starts from the same state, because HandleAccountAnswer changes these globals
        // and a row would otherwise see the token or flag left by the row before it.
        AccountToken = old;
        AutoLoginIfLoggedOut = false;
        Boxes.clear();
        Refreshed = 0;
        AgentChecks = 0;
        // The body is decoded from UTF-8 into the result. Silent is passed through, and the
        // "silent" rows expect no message for the same answer.
        HandleAccountAnswer(row.Method, THttpRequestResult{row.Code, QString::fromUtf8(row.Body)}, row.Silent);
        EXPECT_EQ(AccountToken, row.Token);
        EXPECT_EQ(Boxes, row.Boxes);
        EXPECT_EQ(AutoLoginIfLoggedOut, row.AutoLogin);
        EXPECT_EQ(AgentChecks, row.AgentChecks);
        // The page is refreshed after every answer but a cancelled one.
        EXPECT_EQ(Refreshed, row.Code == -1 ? 0 : 1);
    }
}

// The bodies go to "/api/<method>.php" with their members in order.
TEST_F(Account, RequestsAgainstTheService)
{
    // Local test server that records each request. The test stops at once if it did not start.
    TStandIn s;
    ASSERT_TRUE(s.Ok());
    // The trailing slash lets the client add "api/<method>.php" to the base URL.
    AccountServiceUrl = s.Url() + QStringLiteral("/");
    // The installation ident is expected as the "comp" member of the login and check bodies.
    const QString ident = GetInstallationIdent();
    int done = 0;
    AccountToken.clear();
    // The test server answers a login for a user with the token "tok-" plus that user, as the next
    // check expects.
    LoginRequest(QStringLiteral("me@example.com"), QStringLiteral("secret"), false, QStringLiteral("Vellumo"), [&] { ++done; });
    ASSERT_TRUE(PumpUntil([&] { return done == 1; }));
    EXPECT_EQ(AccountToken, QStringLiteral("tok-me@example.com"));
    const QList<QJsonObject> auth = s.RequestsTo(QStringLiteral("/api/auth.php"));
    ASSERT_EQ(auth.size(), 1);
    // The body is compared as a string, so both the order of the members and their values must
    // match exactly.
    EXPECT_EQ(auth[0].value(QStringLiteral("body")).toString(),
              QStringLiteral("{\"user\":\"me@example.com\",\"pass\":\"secret\",\"product\":\"Vellumo\",\"comp\":\"%1\"}").arg(ident));
    EXPECT_TRUE(auth[0].value(QStringLiteral("headers")).toObject().value(QStringLiteral("Content-Type")).toString()
                    .startsWith(QStringLiteral("application/json; charset=utf-8")));

    // A second login with an unknown user gets the "no account" answer. The token from the first
    // login stays, and one message is shown.
    LoginRequest(QStringLiteral("no@example.com"), QStringLiteral("x"), false, QStringLiteral("Vellumo"), [&] { ++done; });
    ASSERT_TRUE(PumpUntil([&] { return done == 2; }));
    EXPECT_EQ(Boxes, QStringList{Err(strInvalidLoginCredentials)});

    CheckTokenRequest(QStringLiteral("Vellumo"), true, [&] { ++done; });
    ASSERT_TRUE(PumpUntil([&] { return done == 3; }));
    // The check sends the token kept from the first login, because the failed second login did not
    // replace it.
    EXPECT_EQ(s.RequestsTo(QStringLiteral("/api/checktoken.php")).first().value(QStringLiteral("body")).toString(),
              QStringLiteral("{\"token\":\"tok-me@example.com\",\"product\":\"Vellumo\",\"comp\":\"%1\"}").arg(ident));

    AutoLoginIfLoggedOut = true;
    LogoutRequest([&] { ++done; });
    // LogoutRequest clears the auto-login flag synchronously, so it is already false before the
    // event loop runs.
    EXPECT_FALSE(AutoLoginIfLoggedOut); // before anything is sent
    ASSERT_TRUE(PumpUntil([&] { return done == 4; }));
    // A logout answered with "OK" empties the token, matching the "logout ok" row.
    EXPECT_TRUE(AccountToken.isEmpty());
    EXPECT_EQ(s.RequestsTo(QStringLiteral("/api/logout.php")).first().value(QStringLiteral("body")).toString(),
              QStringLiteral("{\"token\":\"tok-me@example.com\"}"));

    // No token: the check sends nothing and refreshes nothing.
    const int before = int(s.Requests().size());
    // Reset so that any refresh caused by the token-less check can be detected.
    Refreshed = 0;
    CheckTokenRequest(QStringLiteral("Vellumo"), true, [&] { ++done; });
    // Runs the event loop for the full 300 with a predicate that never succeeds, giving a stray
    // request time to reach the server.
    PumpUntil([] { return false; }, 300);
    EXPECT_EQ(int(s.Requests().size()), before);
    EXPECT_EQ(Refreshed, 0);

    // Start-up after a registration: a silent login with the stored values.
    AccountUsername = QStringLiteral("nobody@example.com");
    // The wrong password makes the server answer "no account".
    AccountPassword = QStringLiteral("wrong");
    AutoLoginIfLoggedOut = true;
    Boxes.clear();
    AccountStartupLogin(QStringLiteral("Vellumo"));
    // Waits for the third auth request, after the two earlier logins, and for the refresh that
    // follows its answer.
    ASSERT_TRUE(PumpUntil([&] { return s.RequestsTo(QStringLiteral("/api/auth.php")).size() == 3 && Refreshed == 1; }));
    // The start-up login is silent, so the failed answer shows no message and leaves the token
    // empty.
    EXPECT_TRUE(Boxes.isEmpty());
    EXPECT_TRUE(AccountToken.isEmpty());
    // Cleared so that later tests do not start with stored credentials.
    AccountUsername.clear();
    AccountPassword.clear();
}
