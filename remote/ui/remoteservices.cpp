#include "remoteservices.h"

#include "constants.h"
#include "ftplog.h"
#include "ftpsettings.h"
#include "ftpthread.h"
#include "passwordprompt.h"
#include "remotesettingshooks.h"
#include "startup.h"

#include <QApplication>
#include <QMessageBox>

void InstallRemoteServices()
{
    RemoteSettingsHooks.Load = [] {
        FtpLogEnabled = FtpLog;
        LoadFtpSettings(FtpSettings, IsPortable);
    };
    RemoteSettingsHooks.Save = [] {
        // No worker outlives the window: each is stopped, waiting 3 s at most.
        AbortAllFtpThreads(3000);
        if (FtpSettings.Loaded)
            SaveFtpSettings(FtpSettings, IsPortable);
    };
    KeyPassphrasePromptHook = [](QString &Passphrase) {
        return ShowKeyPassphraseQuery(QApplication::activeWindow(), Passphrase);
    };
    InvalidPassphraseHook = [] {
        QMessageBox::warning(QApplication::activeWindow(), ApplicationTitle(), QObject::tr("Invalid passphrase"));
    };
}
