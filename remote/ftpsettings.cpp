/*
 * Holds the global FTP settings and moves them to and from the settings store through
 * TRegistryAPI. General values sit under one key and each site under a subkey of its Connections
 * key, with passwords passing through ReverseXorText in both directions. Loading prefers the newer
 * key and falls back to the older one, while saving always writes the newer one. Sites are looked
 * up by exact name, new names are made distinct without regard to case, and a key file's
 * passphrase is settled by trying the stored one, then a cached one, then prompts.
 */
#include "ftpsettings.h"

#include "settingsstore.h"
#include "sftpsession.h"
#include "stringprocs.h"

#include <QFileInfo>

#include <algorithm>
#include <memory>

// This is the object that GetFtpData, RememberSitePassword and ApplyFtpConnectionSettings read;
// LoadFtpSettings fills whichever object it is given.
TFtpSettings FtpSettings;
// Filled by ResolveKeyPassphrase and keyed by key-file path.
QHash<QString, QString> KeyPassphraseCache;
// A false return means no passphrase was given, and ResolveKeyPassphrase then gives back the
// stored one.
std::function<bool(QString &Passphrase)> KeyPassphrasePromptHook;
std::function<void()> InvalidPassphraseHook;

QString FtpDefaultAsciiExts()
{
    return QStringLiteral("ASP,CFM,CGI,CSS,HTM,HTML,INC,INI,JS,JSP,PHP,PL,TXT,VBS,WML,XML,XSL,XSLT");
}

QString FtpSettingsKey()
{
    return QStringLiteral("\\Software\\Dorwen Harrowmere\\Common\\BuiltInFtp");
}

QString FtpSettingsOlderKey()
{
    return QStringLiteral("\\Software\\Dorwen Harrowmere\\Common\\FtpExt\\6.0");
}

namespace {

// A missing value leaves Field as it was, so callers preset the defaults. Scrambled values pass
// through ReverseXorText.
void ReadStr(TRegistryAPI &R, const char *Name, QString &Field, bool Scrambled = false)
{
    const QString n = QString::fromLatin1(Name);
    if (R.ValueExists(n))
        Field = Scrambled ? ReverseXorText(R.ReadString(n)) : R.ReadString(n);
}

void ReadInt(TRegistryAPI &R, const char *Name, int &Field)
{
    const QString n = QString::fromLatin1(Name);
    if (R.ValueExists(n)) {
        // A value that cannot be read as an integer is ignored, leaving the default in place.
        try {
            Field = R.ReadInteger(n);
        } catch (...) {
        }
    }
}

void ReadBoolValue(TRegistryAPI &R, const char *Name, bool &Field)
{
    const QString n = QString::fromLatin1(Name);
    if (R.ValueExists(n)) {
        try {
            Field = R.ReadBool(n);
        } catch (...) {
        }
    }
}

template <typename E> void ReadEnum(TRegistryAPI &R, const char *Name, E &Field, int Max)
{
    // The current value acts as the default, and a stored number outside 0..Max is dropped in
    // favour of it.
    int v = int(Field);
    ReadInt(R, Name, v);
    if (v >= 0 && v <= Max)
        Field = E(v);
}

} // namespace

void LoadFtpSettings(TFtpSettings &Settings, bool UseFile)
{
    TRegistryAPI reg(UseFile);
    // AsciiExts is reset to the built-in list before reading, so a store without the value gives
    // the defaults rather than a leftover.
    Settings.Loaded = true;
    Settings.AsciiExts = FtpDefaultAsciiExts();
    // The older key is read only when the newer one is absent. SaveFtpSettings always writes the
    // newer key, so from then on it is the one read.
    const QString base = reg.KeyExists(FtpSettingsKey()) ? FtpSettingsKey() : FtpSettingsOlderKey();
    bool passiveDefault = false;
    if (reg.OpenKey(base, false)) {
        ReadStr(reg, "Ascii", Settings.AsciiExts);
        ReadBoolValue(reg, "OverwritePrompt", Settings.OverwritePrompt);
        ReadBoolValue(reg, "SafeOverwrite", Settings.SafeOverwrite);
        ReadInt(reg, "UseProxy", Settings.UseProxy);
        ReadStr(reg, "ProxyHost", Settings.ProxyHost);
        ReadInt(reg, "ProxyPort", Settings.ProxyPort);
        ReadStr(reg, "ProxyUser", Settings.ProxyUser);
        ReadStr(reg, "ProxyPassword", Settings.ProxyPassword, true);
        ReadEnum(reg, "ProxyType", Settings.ProxyType, int(proxSocks5));
        ReadStr(reg, "SocksHost", Settings.SocksHost);
        ReadInt(reg, "SocksPort", Settings.SocksPort);
        ReadStr(reg, "SocksUser", Settings.SocksUser);
        ReadStr(reg, "SocksPassword", Settings.SocksPassword, true);
        ReadBoolValue(reg, "SocksAuth", Settings.SocksAuth);
        ReadEnum(reg, "SocksType", Settings.SocksType, int(proxSocks5));
        ReadStr(reg, "ListFilter", Settings.ListFilter);
        ReadStr(reg, "LocalBookmarks", Settings.LocalBookmarks);
        // The general Passive value serves as each site's default below.
        ReadBoolValue(reg, "Passive", passiveDefault);
        reg.CloseKey();
    }
    const QString connections = base + QStringLiteral("\\Connections");
    // Without a Connections key, the site list is left as it was rather than cleared.
    if (!reg.OpenKey(connections, false))
        return;
    QStringList names;
    reg.GetKeyNames(names);
    reg.CloseKey();
    // Sites are ordered by name without regard to case.
    std::sort(names.begin(), names.end(), [](const QString &A, const QString &B) { return A.compare(B, Qt::CaseInsensitive) < 0; });
    Settings.FtpSites.clear();
    for (const QString &name : std::as_const(names)) {
        if (!reg.OpenKey(connections + u'\\' + name, false))
            continue;
        TFtpSite s;
        s.Name = name;
        ReadStr(reg, "Host", s.Host);
        ReadInt(reg, "Port", s.Port);
        ReadEnum(reg, "ServerType", s.ServerType, int(fstFTPSExplicit));
        ReadStr(reg, "Username", s.Username);
        ReadStr(reg, "Password", s.Password, true);
        // Set before reading, so a site without its own Passive value takes the general one.
        s.Passive = passiveDefault;
        ReadBoolValue(reg, "Passive", s.Passive);
        ReadStr(reg, "InitialDir", s.InitialDir);
        ReadBoolValue(reg, "RememberDir", s.RemDir);
        ReadStr(reg, "KeyFile", s.KeyFile);
        ReadStr(reg, "KeyPassPhrase", s.KeyPassPhrase, true);
        ReadStr(reg, "RemoteBookmarks", s.RemoteBookmarks);
        ReadStr(reg, "CertSha256", s.CertSha256);
        reg.CloseKey();
        Settings.FtpSites.append(s);
    }
}

void SaveFtpSettings(const TFtpSettings &Settings, bool UseFile)
{
    TRegistryAPI reg(UseFile);
    if (reg.OpenKey(FtpSettingsKey(), true)) {
        reg.WriteString(QStringLiteral("Ascii"), Settings.AsciiExts);
        reg.WriteBool(QStringLiteral("OverwritePrompt"), Settings.OverwritePrompt);
        reg.WriteBool(QStringLiteral("SafeOverwrite"), Settings.SafeOverwrite);
        reg.WriteInteger(QStringLiteral("UseProxy"), Settings.UseProxy);
        reg.WriteString(QStringLiteral("ProxyHost"), Settings.ProxyHost);
        reg.WriteInteger(QStringLiteral("ProxyPort"), Settings.ProxyPort);
        reg.WriteString(QStringLiteral("ProxyUser"), Settings.ProxyUser);
        reg.WriteString(QStringLiteral("ProxyPassword"), ReverseXorText(Settings.ProxyPassword));
        reg.WriteInteger(QStringLiteral("ProxyType"), int(Settings.ProxyType));
        reg.WriteString(QStringLiteral("SocksHost"), Settings.SocksHost);
        reg.WriteInteger(QStringLiteral("SocksPort"), Settings.SocksPort);
        reg.WriteString(QStringLiteral("SocksUser"), Settings.SocksUser);
        reg.WriteString(QStringLiteral("SocksPassword"), ReverseXorText(Settings.SocksPassword));
        reg.WriteBool(QStringLiteral("SocksAuth"), Settings.SocksAuth);
        reg.WriteInteger(QStringLiteral("SocksType"), int(Settings.SocksType));
        reg.WriteString(QStringLiteral("ListFilter"), Settings.ListFilter);
        reg.WriteString(QStringLiteral("LocalBookmarks"), Settings.LocalBookmarks);
        reg.CloseKey();
    }
    const QString connections = FtpSettingsKey() + QStringLiteral("\\Connections");
    if (!reg.OpenKey(connections, true))
        return;
    QStringList old;
    reg.GetKeyNames(old);
    reg.CloseKey();
    // Key names are matched without regard to case: two sites whose names
    // differ only so would share one key, and the second would wipe the
    // first. The later one is written under a name of its own.
    QStringList written;
    for (const TFtpSite &site : Settings.FtpSites) {
        QString key = site.Name;
        // An empty name, or one already written in another case, gets a fresh name from
        // MakeUniqueSiteName, checked only against the names written so far.
        if (key.isEmpty() || written.contains(key, Qt::CaseInsensitive)) {
            TFtpSettings taken;
            for (const QString &w : std::as_const(written)) {
                TFtpSite t;
                t.Name = w;
                taken.FtpSites << t;
            }
            key = MakeUniqueSiteName(site.Name, -1, taken);
        }
        written << key;
        // Each name written is struck from the old keys, so the loop at the end deletes only the
        // sites no longer present.
        for (qsizetype i = old.size() - 1; i >= 0; --i)
            if (old[i].compare(key, Qt::CaseInsensitive) == 0)
                old.removeAt(i);
        const QString path = connections + u'\\' + key;
        // The key is deleted before writing so that values not written now, such as an empty
        // CertSha256, do not linger.
        reg.DeleteKey(path);
        if (!reg.OpenKey(path, true))
            continue;
        reg.WriteString(QStringLiteral("Host"), site.Host);
        reg.WriteInteger(QStringLiteral("Port"), site.Port);
        reg.WriteInteger(QStringLiteral("ServerType"), int(site.ServerType));
        reg.WriteString(QStringLiteral("Username"), site.Username);
        reg.WriteString(QStringLiteral("Password"), ReverseXorText(site.Password));
        reg.WriteBool(QStringLiteral("Passive"), site.Passive);
        reg.WriteString(QStringLiteral("InitialDir"), site.InitialDir);
        reg.WriteBool(QStringLiteral("RememberDir"), site.RemDir);
        reg.WriteString(QStringLiteral("KeyFile"), site.KeyFile);
        reg.WriteString(QStringLiteral("KeyPassPhrase"), ReverseXorText(site.KeyPassPhrase));
        reg.WriteString(QStringLiteral("RemoteBookmarks"), site.RemoteBookmarks);
        if (!site.CertSha256.isEmpty())
            reg.WriteString(QStringLiteral("CertSha256"), site.CertSha256);
        reg.CloseKey();
    }
    for (const QString &gone : std::as_const(old))
        reg.DeleteKey(connections + u'\\' + gone);
}

int FindFtpSite(const QString &Name, const TFtpSettings &Settings)
{
    // The match is exact and case-sensitive, and the search runs from the end, so with duplicates
    // the last site wins.
    for (qsizetype i = Settings.FtpSites.size() - 1; i >= 0; --i)
        if (Settings.FtpSites[i].Name == Name)
            return int(i);
    return -1;
}

void GetFtpData(const QString &SiteName, TFtpData &Data)
{
    // Reset first, so an unknown site name yields a default TFtpData.
    Data = TFtpData();
    const int i = FindFtpSite(SiteName, FtpSettings);
    if (i < 0)
        return;
    const TFtpSite &s = FtpSettings.FtpSites[i];
    Data.Host = s.Host;
    Data.Port = s.Port;
    Data.Username = s.Username;
    Data.Password = s.Password;
    Data.ServerType = s.ServerType;
    Data.InitialDir = s.InitialDir;
    Data.Passive = s.Passive;
    Data.KeyFile = s.KeyFile;
    Data.KeyPassPhrase = s.KeyPassPhrase;
    // SaveFtpSettings does not write RememberedPassword; it is set by RememberSitePassword.
    Data.RememberedPassword = s.RememberedPassword;
    Data.CertSha256 = s.CertSha256;
}

void RememberSitePassword(const QString &SiteName, const QString &Password)
{
    const int i = FindFtpSite(SiteName, FtpSettings);
    if (i >= 0)
        FtpSettings.FtpSites[i].RememberedPassword = Password;
}

QString MakeUniqueSiteName(const QString &Label, int OwnIndex, const TFtpSettings &Settings)
{
    QString base = Label.isEmpty() ? QStringLiteral("Untitled") : Label;
    // Backslashes separate store keys, so they become "_" in a name.
    base.replace(u'\\', u'_');
    QString candidate = base;
    int counter = 1;
    bool changed = true;
    // Scanning repeats until a full pass finds no clash. With "home" and "Home (1)" taken, "Home"
    // becomes "Home (1)" and then "Home (2)".
    while (changed) {
        changed = false;
        for (int i = 0; i < Settings.FtpSites.size(); ++i) {
            // OwnIndex skips the site being renamed; -1 checks every site.
            if (i == OwnIndex)
                continue;
            if (Settings.FtpSites[i].Name.compare(candidate, Qt::CaseInsensitive) == 0) {
                candidate = base + QStringLiteral(" (") + QString::number(counter) + u')';
                ++counter;
                changed = true;
            }
        }
    }
    return candidate;
}

void TFtpPasswordSaver::PasswordSaveEvent(TFtpThread *)
{
    // The saved values are cleared afterwards, so a second call stores nothing.
    if (!ConnectionName.isEmpty() && !PasswordToSave.isEmpty())
        RememberSitePassword(ConnectionName, PasswordToSave);
    ConnectionName.clear();
    PasswordToSave.clear();
}

TNotifyEvent MakePasswordSaveEvent(const QString &SiteName, const QString &Password)
{
    // The shared pointer keeps the saver alive as long as any copy of the returned event exists.
    auto saver = std::make_shared<TFtpPasswordSaver>();
    saver->ConnectionName = SiteName;
    saver->PasswordToSave = Password;
    return [saver](TFtpThread *Sender) { saver->PasswordSaveEvent(Sender); };
}

QString ResolveKeyPassphrase(const QString &KeyFile, const QString &StoredPassphrase)
{
    QString result = StoredPassphrase;
    // Without a key file on disk, the stored passphrase is returned untried.
    if (!QFileInfo(KeyFile).isFile())
        return result;
    int state = TryLoadPrivateKey(KeyFile, result);
    // Only state 1 leads to a retry; any other result for the stored passphrase ends the search
    // with it.
    if (state != 1)
        return result;
    // A passphrase that opened this key before is tried next, before asking.
    if (KeyPassphraseCache.contains(KeyFile)) {
        result = KeyPassphraseCache.value(KeyFile);
        state = TryLoadPrivateKey(KeyFile, result);
    }
    while (state == 1) {
        QString entered;
        // No prompt hook, or a declined prompt, gives back StoredPassphrase even if a cached one
        // was tried.
        if (!KeyPassphrasePromptHook || !KeyPassphrasePromptHook(entered))
            return StoredPassphrase;
        state = TryLoadPrivateKey(KeyFile, entered);
        if (state == 1) {
            if (InvalidPassphraseHook)
                InvalidPassphraseHook();
            continue;
        }
        // Only a passphrase that ended state 1 is cached and returned.
        KeyPassphraseCache.insert(KeyFile, entered);
        result = entered;
    }
    return result;
}

void ApplyFtpConnectionSettings(TFtpThread *Worker)
{
    TFtpConnectionSettings c;
    // UseProxy 1 takes the proxy fields without authentication, and 2 takes the SOCKS fields with
    // SocksAuth. Any other value leaves the proxy fields of c at their defaults.
    if (FtpSettings.UseProxy == 1) {
        c.ProxyServer = FtpSettings.ProxyHost;
        c.ProxyPort = FtpSettings.ProxyPort;
        c.ProxyUsername = FtpSettings.ProxyUser;
        c.ProxyPassword = FtpSettings.ProxyPassword;
        c.ProxyType = FtpSettings.ProxyType;
        c.ProxyAuth = false;
    } else if (FtpSettings.UseProxy == 2) {
        c.ProxyServer = FtpSettings.SocksHost;
        c.ProxyPort = FtpSettings.SocksPort;
        c.ProxyUsername = FtpSettings.SocksUser;
        c.ProxyPassword = FtpSettings.SocksPassword;
        c.ProxyType = FtpSettings.SocksType;
        c.ProxyAuth = FtpSettings.SocksAuth;
    }
    // The list filter is passed on whatever the proxy choice.
    c.ListFilter = FtpSettings.ListFilter;
    Worker->SetConnectionSettings(c);
}
