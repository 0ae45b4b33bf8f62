// The account and the AI page in the running program, against the stand-in
// services: the token check at start, Login, a wrong login, Register and
// Logout from the Preferences' Account page, the credits on the AI page.
#include "../../ai/tests/standinserver.h"
#include "constants.h"
#include "preferences.h"
#include "programharness.h"
#include "uitexts.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDirIterator>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

namespace {

// Runs Steps inside the open Preferences window, then closes it with Cancel.
void InPreferences(TProgramHarness &H, const std::function<void(TfmPreferences &P)> &Steps)
{
    TProgramHarness::AnswerNextDialog([&H, Steps](QWidget *Dialog) {
        auto *p = qobject_cast<TfmPreferences *>(Dialog);
        ASSERT_NE(p, nullptr);
        Steps(*p);
        p->reject();
    });
    ASSERT_TRUE(H.Run(QStringLiteral("ActPreferences")));
    ASSERT_TRUE(H.WaitFor([] { return QApplication::activeModalWidget() == nullptr; }));
}

template <typename T> T *Find(TfmPreferences &P, const char *Name)
{
    return P.findChild<T *>(QString::fromLatin1(Name));
}

} // namespace

TEST(AIAccount, LoginRegisterLogoutFromThePreferences)
{
    TStandIn s;
    ASSERT_TRUE(s.Ok());
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    AccountServiceUrl = s.Url();
    AIServiceUrl = s.Url();
    h.AnswerPrompts(QMessageBox::Ok);
    InPreferences(h, [&](TfmPreferences &P) {
        P.SelectPage(QStringLiteral("Account"));
        auto *email = Find<QLineEdit>(P, "edEmail");
        auto *password = Find<QLineEdit>(P, "edPassword");
        auto *status = Find<QLabel>(P, "lbAccountStatus");
        // A wrong password: "Invalid login credentials.", still logged out.
        email->setText(QStringLiteral("me@example.com"));
        password->setText(QStringLiteral("wrong"));
        Find<QPushButton>(P, "btnLogin")->click();
        ASSERT_TRUE(h.WaitFor([&] { return h.Prompts() == 1 && Find<QPushButton>(P, "btnLogin")->isEnabled(); }, 15000));
        EXPECT_EQ(h.PromptTexts().value(0), QStringLiteral("Invalid login credentials."));
        EXPECT_TRUE(AccountToken.isEmpty());
        EXPECT_EQ(status->text(), QStringLiteral("Not logged in"));
        // Register: the information box, and the next start logs in.
        email->setText(QStringLiteral("new@example.com"));
        password->setText(QStringLiteral("pw2"));
        Find<QPushButton>(P, "btnRegister")->click();
        ASSERT_TRUE(h.WaitFor([&] { return h.Prompts() == 2; }, 15000));
        EXPECT_EQ(h.PromptTexts().value(1), strRegistrationAlmostComplete);
        EXPECT_TRUE(AutoLoginIfLoggedOut);
        // Login with the right password.
        email->setText(QStringLiteral("me@example.com"));
        password->setText(QStringLiteral("secret"));
        Find<QPushButton>(P, "btnLogin")->click();
        ASSERT_TRUE(h.WaitFor([&] { return !AccountToken.isEmpty(); }, 15000));
        ASSERT_TRUE(h.WaitFor([&] { return status->text() == u"Logged in"; }));
        EXPECT_EQ(AccountToken, QStringLiteral("tok-me@example.com"));
        EXPECT_TRUE(Find<QPushButton>(P, "btnLogout")->isVisibleTo(&P));
        EXPECT_FALSE(Find<QPushButton>(P, "btnLogin")->isVisibleTo(&P));
        // The AI page shows the service's credits.
        P.SelectPage(QStringLiteral("AI"));
        ASSERT_TRUE(h.WaitFor([&] { return Find<QLabel>(P, "lbAICredits")->text() == u"4321"; }, 15000));
        P.grab().save(QStringLiteral(SCREENSHOT_DIR "/ai-credits.png"));
        // Logout.
        P.SelectPage(QStringLiteral("Account"));
        Find<QPushButton>(P, "btnLogout")->click();
        ASSERT_TRUE(h.WaitFor([&] { return AccountToken.isEmpty() && status->text() == u"Not logged in"; }, 15000));
        EXPECT_FALSE(AutoLoginIfLoggedOut);
    });
    EXPECT_EQ(h.Prompts(), 2);
    EXPECT_EQ(s.RequestsTo(QStringLiteral("/api/auth.php")).size(), 2);
    EXPECT_EQ(s.RequestsTo(QStringLiteral("/api/register.php")).size(), 1);
    EXPECT_EQ(s.RequestsTo(QStringLiteral("/api/logout.php")).size(), 1);
    EXPECT_EQ(s.RequestsTo(QStringLiteral("/remaining-credits")).size(), 1);
}

// The stored token is checked when the window first shows; a token the
// service no longer knows is dropped without a message.
TEST(AIAccount, StoredTokenIsCheckedAtStart)
{
    TStandIn s;
    ASSERT_TRUE(s.Ok());
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    AccountServiceUrl = s.Url();
    AIServiceKey = QStringLiteral("sk-never-plain");
    AccountToken = QStringLiteral("stale-token");
    ASSERT_TRUE(h.Restart());
    ASSERT_TRUE(h.WaitFor([&] { return !s.RequestsTo(QStringLiteral("/api/checktoken.php")).isEmpty(); }, 15000));
    const QJsonObject body = QJsonDocument::fromJson(s.RequestsTo(QStringLiteral("/api/checktoken.php")).first()
                                                         .value(QStringLiteral("body")).toString().toUtf8()).object();
    EXPECT_EQ(body.value(QStringLiteral("token")).toString(), QStringLiteral("stale-token"));
    ASSERT_TRUE(h.WaitFor([] { return AccountToken.isEmpty(); }, 15000));
    EXPECT_EQ(h.Prompts(), 0);
    // The key was kept across the restart, and no settings file holds it plain.
    EXPECT_EQ(AIServiceKey, QStringLiteral("sk-never-plain"));
    ASSERT_TRUE(h.Close());
    QDirIterator it(h.Home(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    int files = 0;
    while (it.hasNext()) {
        QFile f(it.next());
        if (f.size() > (64 << 20) || !f.open(QIODevice::ReadOnly))
            continue;
        ++files;
        EXPECT_FALSE(f.readAll().contains("sk-never-plain")) << it.filePath().toStdString();
    }
    EXPECT_GT(files, 0);
}
