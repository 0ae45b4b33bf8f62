// Stored sites and settings: registry round trips, the older key, names
// unique without regard to case, the per-attempt password savers and the
// hand-over of proxy settings to a worker.
#include "ftpsettings.h"
#include "registry.h"
#include "settingsstore.h"
#include "stringprocs.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {


} // namespace

// Each test gets a temporary XDG_CONFIG_HOME, an empty registry-path setting and a fresh global
// FtpSettings. No test therefore sees another test's stored sites. TearDown empties the registry
// path again.
class FtpSettingsStore : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // The registry file written by these tests is expected under the temporary directory,
        // which is removed together with the fixture.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_dir.path()));
        SetRegistryFilePath(QString());
        FtpSettings = TFtpSettings();
    }
    void TearDown() override { SetRegistryFilePath(QString()); }
    // Every stored field gets a value derived from the name, so a round trip can check each field.
    // Each site also gets secrets of its own, such as "phrase-Beta", that can be looked for in the
    // raw file.
    static TFtpSite Site(const QString &Name, const QString &Password = QString())
    {
        TFtpSite s;
        s.Name = Name;
        s.Host = Name.toLower() + QStringLiteral(".example");
        s.Port = 2121;
        s.Username = QStringLiteral("u-") + Name;
        s.Password = Password;
        s.ServerType = fstFTPSExplicit;
        s.Passive = true;
        s.InitialDir = QStringLiteral("/www");
        s.RemDir = true;
        s.KeyFile = QStringLiteral("/k/") + Name;
        s.KeyPassPhrase = QStringLiteral("phrase-") + Name;
        s.RemoteBookmarks = QStringLiteral("/a|/b");
        s.CertSha256 = QStringLiteral("AB:CD");
        return s;
    }
    // FlushRegistry comes first so that pending writes reach the file before it is read. A file
    // that cannot be opened yields an empty array, which the caller rejects.
    static QByteArray RegistryBytes()
    {
        FlushRegistry();
        QFile f(RegistryFilePath());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QTemporaryDir m_dir;
};

// Every setting and every site field must survive a save and a load. No secret may appear in the
// file in clear text, even though all of them are restored.
TEST_F(FtpSettingsStore, RoundTripKeepsEveryValueAndNoClearPassword)
{
    TFtpSettings s;
    s.AsciiExts = QStringLiteral("HTML,CSS");
    s.OverwritePrompt = false;
    s.SafeOverwrite = false;
    s.UseProxy = 2;
    s.ProxyHost = QStringLiteral("proxy");
    s.ProxyPort = 3128;
    s.ProxyUser = QStringLiteral("pu");
    s.ProxyPassword = QStringLiteral("proxy-pass-7");
    s.ProxyType = proxSite;
    s.SocksHost = QStringLiteral("socks");
    s.SocksPort = 1081;
    s.SocksUser = QStringLiteral("su");
    s.SocksPassword = QStringLiteral("socks-pass-7");
    s.SocksAuth = true;
    s.SocksType = proxSocks5;
    s.ListFilter = QStringLiteral("-a");
    s.LocalBookmarks = QStringLiteral("/home|/tmp");
    s.FtpSites = {Site(QStringLiteral("Beta"), QStringLiteral("site-pass-7")), Site(QStringLiteral("alpha"))};
    // RememberedPassword holds a password typed at a prompt for this session only. It must come
    // back empty after a load.
    s.FtpSites[0].RememberedPassword = QStringLiteral("typed-pass-7");
    SaveFtpSettings(s, false);

    TFtpSettings r;
    LoadFtpSettings(r, false);
    EXPECT_TRUE(r.Loaded);
    EXPECT_EQ(r.AsciiExts, s.AsciiExts);
    EXPECT_EQ(r.OverwritePrompt, false);
    EXPECT_EQ(r.SafeOverwrite, false);
    EXPECT_EQ(r.UseProxy, 2);
    EXPECT_EQ(r.ProxyHost, s.ProxyHost);
    EXPECT_EQ(r.ProxyPort, 3128);
    EXPECT_EQ(r.ProxyUser, s.ProxyUser);
    EXPECT_EQ(r.ProxyPassword, s.ProxyPassword);
    EXPECT_EQ(r.ProxyType, proxSite);
    EXPECT_EQ(r.SocksHost, s.SocksHost);
    EXPECT_EQ(r.SocksPort, 1081);
    EXPECT_EQ(r.SocksUser, s.SocksUser);
    EXPECT_EQ(r.SocksPassword, s.SocksPassword);
    EXPECT_TRUE(r.SocksAuth);
    EXPECT_EQ(r.SocksType, proxSocks5);
    EXPECT_EQ(r.ListFilter, s.ListFilter);
    EXPECT_EQ(r.LocalBookmarks, s.LocalBookmarks);
    ASSERT_EQ(r.FtpSites.size(), 2);
    // Loaded in case-insensitive order of the names.
    EXPECT_EQ(r.FtpSites[0].Name, QStringLiteral("alpha"));
    const TFtpSite &b = r.FtpSites[1], &e = s.FtpSites[0];
    EXPECT_EQ(b.Name, e.Name);
    EXPECT_EQ(b.Host, e.Host);
    EXPECT_EQ(b.Port, e.Port);
    EXPECT_EQ(b.Username, e.Username);
    EXPECT_EQ(b.Password, e.Password);
    EXPECT_EQ(b.ServerType, e.ServerType);
    EXPECT_EQ(b.Passive, e.Passive);
    EXPECT_EQ(b.InitialDir, e.InitialDir);
    EXPECT_EQ(b.RemDir, e.RemDir);
    EXPECT_EQ(b.KeyFile, e.KeyFile);
    EXPECT_EQ(b.KeyPassPhrase, e.KeyPassPhrase);
    EXPECT_EQ(b.RemoteBookmarks, e.RemoteBookmarks);
    EXPECT_EQ(b.CertSha256, e.CertSha256);
    EXPECT_TRUE(b.RememberedPassword.isEmpty());
    const QByteArray file = RegistryBytes();
    ASSERT_FALSE(file.isEmpty());
    // The file holds passwords: only its owner reads it.
    EXPECT_EQ(QFile::permissions(RegistryFilePath()) & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther), 0);
    // The passwords and the passphrase are still read back above, so they are stored, but in a
    // form in which none of these byte strings appears.
    for (const char *secret : {"site-pass-7", "proxy-pass-7", "socks-pass-7", "typed-pass-7", "phrase-Beta"})
        EXPECT_FALSE(file.contains(secret)) << secret;
}

// Settings found only under the older key are loaded. Once a save has written the main key, later
// changes under the older key are no longer read.
TEST_F(FtpSettingsStore, OlderKeyIsReadUntilTheMainKeyExists)
{
    {
        TRegistryAPI reg(false);
        ASSERT_TRUE(reg.OpenKey(FtpSettingsOlderKey(), true));
        reg.WriteString(QStringLiteral("ListFilter"), QStringLiteral("-l"));
        reg.WriteBool(QStringLiteral("Passive"), true);
        reg.CloseKey();
        ASSERT_TRUE(reg.OpenKey(FtpSettingsOlderKey() + QStringLiteral("\\Connections\\Old site"), true));
        reg.WriteString(QStringLiteral("Host"), QStringLiteral("old.example"));
        // The older key holds the password through ReverseXorText, and loading turns it back into
        // "pw".
        reg.WriteString(QStringLiteral("Password"), ReverseXorText(QStringLiteral("pw")));
        reg.CloseKey();
    }
    TFtpSettings r;
    LoadFtpSettings(r, false);
    EXPECT_EQ(r.ListFilter, QStringLiteral("-l"));
    // AsciiExts is absent from the older key, so it takes the default value.
    EXPECT_EQ(r.AsciiExts, FtpDefaultAsciiExts());
    ASSERT_EQ(r.FtpSites.size(), 1);
    EXPECT_EQ(r.FtpSites[0].Host, QStringLiteral("old.example"));
    EXPECT_EQ(r.FtpSites[0].Password, QStringLiteral("pw"));
    EXPECT_TRUE(r.FtpSites[0].Passive) << "a site without Passive takes the main key's";
    // This save creates the main key. From then on the "-changed" value written below under the
    // older key must be ignored, and ListFilter stays "-l".
    SaveFtpSettings(r, false);
    {
        TRegistryAPI reg(false);
        // The key already exists, so it is opened without being created.
        ASSERT_TRUE(reg.OpenKey(FtpSettingsOlderKey(), false));
        reg.WriteString(QStringLiteral("ListFilter"), QStringLiteral("-changed"));
    }
    TFtpSettings again;
    LoadFtpSettings(again, false);
    EXPECT_EQ(again.ListFilter, QStringLiteral("-l"));
    ASSERT_EQ(again.FtpSites.size(), 1);
    EXPECT_TRUE(again.FtpSites[0].Passive);
}

// Two names that differ only in case stay two separate sites. Saving after a removal must delete
// the removed site's stored key, so "Gone" does not come back on load.
TEST_F(FtpSettingsStore, NamesDifferingInCaseStayTwoAndRemovedSitesLoseTheirKeys)
{
    TFtpSettings s;
    s.FtpSites = {Site(QStringLiteral("Site")), Site(QStringLiteral("Gone"))};
    // With own index -1 the name has no site of its own to ignore. "site" clashes with "Site" when
    // case is ignored and becomes "site (1)".
    s.FtpSites << Site(MakeUniqueSiteName(QStringLiteral("site"), -1, s));
    EXPECT_EQ(s.FtpSites[2].Name, QStringLiteral("site (1)"));
    SaveFtpSettings(s, false);
    // "Gone" is removed between the two saves; the second save must delete its key.
    s.FtpSites.removeAt(1);
    // Even names made elsewhere that differ only in case are kept apart.
    s.FtpSites << Site(QStringLiteral("SITE"));
    SaveFtpSettings(s, false);
    TFtpSettings r;
    LoadFtpSettings(r, false);
    QStringList names;
    for (const TFtpSite &x : std::as_const(r.FtpSites))
        names << x.Name;
    EXPECT_EQ(names.size(), 3) << names.join(u',').toStdString();
    EXPECT_FALSE(names.contains(QStringLiteral("Gone")));
    EXPECT_TRUE(names.contains(QStringLiteral("Site")));
    EXPECT_TRUE(names.contains(QStringLiteral("site (1)")));
}

TEST(FtpSiteNames, MakeUniqueSiteNameTable)
{
    TFtpSettings s;
    for (const char *n : {"Untitled", "Untitled (1)", "Work", "a_b"}) {
        TFtpSite x;
        x.Name = QString::fromUtf8(n);
        s.FtpSites << x;
    }
    // An empty label becomes "Untitled" and takes the next free number, 2, because "Untitled" and
    // "Untitled (1)" exist. "untitled" keeps its own case but counts as a clash. A backslash turns
    // into "_", so "a\\b" clashes with "a_b". The own index 2 lets "Work" and "WORK" stand because
    // the only clash is that site itself. With -1, "work" clashes.
    struct Row { const char *label; int own; const char *name; } rows[] = {
        {"", -1, "Untitled (2)"}, {"untitled", -1, "untitled (2)"}, {"a\\b", -1, "a_b (1)"},
        {"Work", 2, "Work"}, {"WORK", 2, "WORK"}, {"work", -1, "work (1)"}, {"New", -1, "New"},
    };
    for (const Row &r : rows)
        EXPECT_EQ(MakeUniqueSiteName(QString::fromUtf8(r.label), r.own, s), QString::fromUtf8(r.name)) << r.label;
    // FindFtpSite compares case-sensitively, so "work" is not found.
    EXPECT_EQ(FindFtpSite(QStringLiteral("work"), s), -1);
    s.FtpSites << s.FtpSites[2];
    // "Work" now sits at indexes 2 and 4, and the search returns the last match, 4.
    EXPECT_EQ(FindFtpSite(QStringLiteral("Work"), s), 4);
    EXPECT_EQ(FindFtpSite(QStringLiteral("Work"), TFtpSettings()), -1);
}

// Each password-save event carries its own site name and password. A second prompt made before the
// first connection completes must not redirect the first save.
TEST(FtpPasswordSavers, EachConnectionAttemptRemembersItsOwnSite)
{
    FtpSettings = TFtpSettings();
    for (const char *n : {"A", "B"}) {
        TFtpSite x;
        x.Name = QString::fromUtf8(n);
        FtpSettings.FtpSites << x;
    }
    // A prompt for A, then one for B before A's connection completes.
    TNotifyEvent a = MakePasswordSaveEvent(QStringLiteral("A"), QStringLiteral("pa"));
    TNotifyEvent b = MakePasswordSaveEvent(QStringLiteral("B"), QStringLiteral("pb"));
    a(nullptr);
    EXPECT_EQ(FtpSettings.FtpSites[0].RememberedPassword, QStringLiteral("pa"));
    EXPECT_TRUE(FtpSettings.FtpSites[1].RememberedPassword.isEmpty());
    b(nullptr);
    EXPECT_EQ(FtpSettings.FtpSites[1].RememberedPassword, QStringLiteral("pb"));
    // An empty password remembers nothing; an unknown site changes nothing.
    MakePasswordSaveEvent(QStringLiteral("A"), QString())(nullptr);
    EXPECT_EQ(FtpSettings.FtpSites[0].RememberedPassword, QStringLiteral("pa"));
    RememberSitePassword(QStringLiteral("C"), QStringLiteral("x"));
    TFtpPasswordSaver saver;
    saver.ConnectionName = QStringLiteral("A");
    // After the saver's event runs, its ConnectionName is empty.
    saver.PasswordSaveEvent(nullptr);
    EXPECT_TRUE(saver.ConnectionName.isEmpty());
    TFtpData d;
    // GetFtpData hands the site's remembered password on with the rest of its connection data.
    GetFtpData(QStringLiteral("A"), d);
    EXPECT_EQ(d.RememberedPassword, QStringLiteral("pa"));
    // The global settings are reset so that later tests do not see sites A and B.
    FtpSettings = TFtpSettings();
}

TEST(FtpProxySettings, ApplyFtpConnectionSettingsTable)
{
    FtpSettings = TFtpSettings();
    FtpSettings.ProxyHost = QStringLiteral("fp");
    FtpSettings.ProxyPort = 21;
    FtpSettings.SocksHost = QStringLiteral("sp");
    FtpSettings.SocksAuth = true;
    FtpSettings.SocksType = proxSocks5;
    // UseProxy 0 means no proxy. 1 uses ProxyHost, with type proxUserPass and no authentication. 2
    // uses the SOCKS host, type and authentication. An out-of-range 7 falls back to no proxy.
    struct Row { int use; TFtpProxyType type; const char *server; bool auth; } rows[] = {
        {0, proxNone, "", false}, {1, proxUserPass, "fp", false}, {2, proxSocks5, "sp", true}, {7, proxNone, "", false}};
    for (const Row &r : rows) {
        FtpSettings.UseProxy = r.use;
        // The worker is never started. ApplyFtpConnectionSettings only stores settings, and
        // ConnectionSettings reads them back.
        TFtpThread w; // never started
        ApplyFtpConnectionSettings(&w);
        const TFtpConnectionSettings c = w.ConnectionSettings();
        EXPECT_EQ(c.ProxyType, r.type) << r.use;
        EXPECT_EQ(c.ProxyServer, QString::fromUtf8(r.server)) << r.use;
        EXPECT_EQ(c.ProxyAuth, r.auth) << r.use;
        // ListFilter is "-al" in every row, while the global settings' own ListFilter is left at
        // its initial value.
        EXPECT_EQ(c.ListFilter, QStringLiteral("-al"));
    }
    FtpSettings = TFtpSettings();
}
