#pragma once
// The remote-site services of the running program: the stored FTP sites
// loaded when the main window is created and saved (after every worker was
// stopped) when it is destroyed, the "-ftplog" switch handed to the worker,
// and the key passphrase dialogs.
void InstallRemoteServices();
