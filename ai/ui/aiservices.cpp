#include "aiservices.h"

#include "constants.h"
#include "frmaiprogress.h"
#include "preferences.h"
#include "qf_account.h"
#include "qf_ai.h"
#include "startup.h"

#include <QApplication>
#include <QMessageBox>

void InstallAiServices()
{
    PreferencesHooks.LoginRequest = [](const QString &Email, const QString &Password, std::function<void()> Done) {
        LoginRequest(Email, Password, false, ApplicationTitle(), std::move(Done));
    };
    PreferencesHooks.RegisterRequest = [](const QString &Email, const QString &Password, std::function<void()> Done) {
        RegisterRequest(Email, Password, ApplicationTitle(), std::move(Done));
    };
    PreferencesHooks.LogoutRequest = [](std::function<void()> Done) { LogoutRequest(std::move(Done)); };
    PreferencesHooks.RequestRemainingCredits = [](std::function<void(int Status, const QString &Content)> Done) {
        RequestRemainingCredits([Done](const THttpRequestResult &R) {
            if (Done)
                Done(R.Code, R.Content);
        });
    };
    FirstShowHooks.AccountLogin = [] { AccountStartupLogin(ApplicationTitle()); };
    AccountMessageHook = [](int Kind, const QString &Text) {
        QWidget *owner = QApplication::activeWindow();
        if (Kind == 0)
            QMessageBox::critical(owner, ApplicationTitle(), Text);
        else if (Kind == 1)
            QMessageBox::warning(owner, ApplicationTitle(), Text);
        else
            QMessageBox::information(owner, ApplicationTitle(), Text);
    };
    AccountChangedHook = [] {
        if (TfmPreferences *p = TfmPreferences::Current(); p && p->isVisible())
            p->AccountToControls();
    };
    // Partial texts are no longer handed over once the program ends, and the
    // running request is cancelled.
    if (auto *app = QCoreApplication::instance())
        QObject::connect(app, &QCoreApplication::aboutToQuit, [] {
            AIProgramClosing = true;
            CancelCurrentAIRequest();
        });
}
