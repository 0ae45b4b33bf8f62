#pragma once
// The built-in FTP client's settings and stored sites: one process-wide
// value, FtpSettings, loaded when the main window is created and saved when
// it is destroyed (see the main window's remote-settings hooks), stored in
// the settings store under "\Software\Dorwen Harrowmere\Common\BuiltInFtp"
// (read from the older "...\Common\FtpExt\6.0" while the main key does not
// exist). Passwords are stored scrambled with ReverseXorText; the passwords
// typed at connect time are kept for the run only.
#include "ftpthread.h"
#include "ftptypes.h"

#include <QHash>
#include <QList>
#include <QString>

#include <functional>

struct TFtpSite
{
    QString Name;          // unique without regard to case; the key name
    QString Host;
    int Port = 0;
    QString Username;
    QString Password;      // stored password, empty when none
    TFtpServerType ServerType = fstFTP;
    bool Passive = false;
    QString InitialDir;
    bool RemDir = false;   // stored as "RememberDir"
    QString KeyFile;
    QString KeyPassPhrase;
    QString RememberedPassword; // typed at connect time; never stored
    QString RemoteBookmarks;
    QString CertSha256;    // an accepted untrusted FTPS certificate
};

struct TFtpSettings
{
    bool Loaded = false;
    QString AsciiExts;
    QList<TFtpSite> FtpSites;
    bool OverwritePrompt = true;
    bool SafeOverwrite = true;
    int UseProxy = 0; // 0 direct, 1 FTP proxy, 2 SOCKS
    QString ProxyHost;
    int ProxyPort = 8000;
    QString ProxyUser;
    QString ProxyPassword;
    TFtpProxyType ProxyType = proxUserPass;
    QString SocksHost;
    int SocksPort = 1080;
    QString SocksUser;
    QString SocksPassword;
    bool SocksAuth = false;
    TFtpProxyType SocksType = proxSocks4;
    QString ListFilter = QStringLiteral("-al");
    QString LocalBookmarks;
};

struct TFtpData
{
    QString Host;
    int Port = 0;
    QString Username;
    QString Password;
    TFtpServerType ServerType = fstFTP;
    bool Passive = false;
    QString InitialDir;
    QString KeyFile;
    QString KeyPassPhrase;
    QString RememberedPassword;
    QString CertSha256;
};

extern TFtpSettings FtpSettings;
// Key file -> the passphrase that opened it, for the run.
extern QHash<QString, QString> KeyPassphraseCache;

QString FtpDefaultAsciiExts();
QString FtpSettingsKey();      // "\Software\Dorwen Harrowmere\Common\BuiltInFtp"
QString FtpSettingsOlderKey(); // "\Software\Dorwen Harrowmere\Common\FtpExt\6.0"

void LoadFtpSettings(TFtpSettings &Settings, bool UseFile);
void SaveFtpSettings(const TFtpSettings &Settings, bool UseFile);
// Index of the site named exactly Name (the last of several); -1 for none.
int FindFtpSite(const QString &Name, const TFtpSettings &Settings);
void GetFtpData(const QString &SiteName, TFtpData &Data);
void RememberSitePassword(const QString &SiteName, const QString &Password);
// A name for a site that no other site has, compared without regard to
// case: an empty label becomes "Untitled", "\" becomes "_", a taken name
// gets " (1)", " (2)"...; OwnIndex is the edited site's index, -1 for a new one.
QString MakeUniqueSiteName(const QString &Label, int OwnIndex, const TFtpSettings &Settings);

// Remembers a typed password for a site once its connection succeeds: one
// saver per connection attempt, installed as the worker's OnConnectedOnce.
class TFtpPasswordSaver
{
public:
    QString ConnectionName;
    QString PasswordToSave;
    void PasswordSaveEvent(TFtpThread *Sender);
};
// The OnConnectedOnce handler of one connection attempt.
TNotifyEvent MakePasswordSaveEvent(const QString &SiteName, const QString &Password);

// Asks for a key's passphrase (the "Key passphrase" dialog): true with the
// text on OK, false on Cancel. Installed by the remote dialogs.
extern std::function<bool(QString &Passphrase)> KeyPassphrasePromptHook;
// Shows "Invalid passphrase". Installed by the remote dialogs.
extern std::function<void()> InvalidPassphraseHook;
// The passphrase to hand to the worker for KeyFile: the stored one when it
// opens the key (or the file is missing or no key), else the cached one,
// else what the user types (asked again after a wrong one; Cancel keeps the
// stored one).
QString ResolveKeyPassphrase(const QString &KeyFile, const QString &StoredPassphrase);
// The worker's proxy and listing settings from FtpSettings.
void ApplyFtpConnectionSettings(TFtpThread *Worker);
