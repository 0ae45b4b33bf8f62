/*
 * Fills RemoteSettingsHooks and the global remote hooks with lambdas that route the program's
 * settings load and save, running-transfer check, remote document open and save, comparison and
 * passphrase dialogs to the FTP code.
 */
#include "remoteservices.h"

#include "constants.h"
#include "ftplog.h"
#include "ftpsettings.h"
#include "ftpthread.h"
#include "cmd_preview.h"
#include "hooks.h"
#include "passwordprompt.h"
#include "projectremote.h"
#include "remotelocation.h"
#include "remoteops.h"
#include "transferwindow.h"
#include "remotesettingshooks.h"
#include "startup.h"

#include <QApplication>
#include <QMessageBox>

void InstallRemoteServices()
{
    RemoteSettingsHooks.Load = [] {
        // The log switch is copied to the worker's flag on each load.
        FtpLogEnabled = FtpLog;
        LoadFtpSettings(FtpSettings, IsPortable);
    };
    RemoteSettingsHooks.Save = [] {
        // No worker outlives the window: each is stopped, waiting 3 s at most.
        AbortAllFtpThreads(3000);
        // Settings are written only if they were loaded, so stored sites are not replaced by an
        // empty list.
        if (FtpSettings.Loaded)
            SaveFtpSettings(FtpSettings, IsPortable);
        DeleteFtpTempFiles();
    };
    // A transfer that runs or waits for its turn keeps the main window open.
    RemoteSettingsHooks.TransferRunning = [] { return FtpTransferRunning || TransferWindowCount() > 0; };
    // The hook's callback takes its arguments in another order: Quiet and Encoding are swapped
    // when forwarded, and an empty Callback is skipped.
    OpenTextFromFtpHook = [](const QString &Location, TFtpOpenCallback Callback, bool Silent) {
        DownloadTextFromFtp(
            Location,
            [Callback](const QString &Id, const QString &Text, bool Quiet, const TEncoding *Encoding) {
                if (Callback)
                    Callback(Id, Text, Encoding, Quiet);
            },
            Silent);
    };
    SaveTextToFtpHook = [](const QString &Location, const QString &Text, const TEncoding *Encoding, TFtpSaveCallback Done) {
        UploadTextToFtp(Location, Text, Encoding, [Done](const QString &Name) {
            if (Done)
                Done(Name);
        });
        // Returns true as soon as the upload is started; the result arrives later through Done.
        return true;
    };
    CompareWithRemoteHook = [](const QString &FileName) { CompareWithRemote(FileName); };
    KeyPassphrasePromptHook = [](QString &Passphrase) {
        return ShowKeyPassphraseQuery(RemoteDialogOwner(), Passphrase);
    };
    InvalidPassphraseHook = [] {
        QMessageBox::warning(RemoteDialogOwner(), ApplicationTitle(), QObject::tr("Invalid passphrase"));
    };
}
