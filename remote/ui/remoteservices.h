#pragma once
// The remote-site services of the running program: the stored FTP sites
// loaded when the main window is created and saved (after every worker was
// stopped) when it is destroyed, the "-ftplog" switch handed to the worker,
// the key passphrase dialogs, remote documents (open and save through the
// File Transfer window), the comparison with a project file's remote copy,
// and the clean-up of the transfers' temporary files at the end.
void InstallRemoteServices();
