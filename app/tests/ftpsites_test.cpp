// The stored FTP sites follow the main window's life: read when it is
// created (from the older key while the main key does not exist), written
// under the main key when it is destroyed, read back at the next start.
#include "programharness.h"

#include "ftpsettings.h"
#include "registry.h"
#include "settingsstore.h"
#include "stringprocs.h"

#include <gtest/gtest.h>

TEST(FtpSites, OlderKeyAtStartMainKeyAtExitReadAgainAtTheNextStart)
{
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    ASSERT_TRUE(h.Close());
    // Only the older key, as an earlier version left it.
    {
        TRegistryAPI reg(false);
        reg.DeleteKey(FtpSettingsKey());
        ASSERT_TRUE(reg.OpenKey(FtpSettingsOlderKey(), true));
        reg.WriteString(QStringLiteral("ListFilter"), QStringLiteral("-la"));
        reg.CloseKey();
        for (const char *name : {"Work", "work copy", "Home"}) {
            ASSERT_TRUE(reg.OpenKey(FtpSettingsOlderKey() + QStringLiteral("\\Connections\\") + QString::fromUtf8(name), true));
            reg.WriteString(QStringLiteral("Host"), QString::fromUtf8(name).toLower().remove(u' ') + QStringLiteral(".example"));
            reg.WriteString(QStringLiteral("Password"), ReverseXorText(QStringLiteral("pw-") + QString::fromUtf8(name)));
            reg.CloseKey();
        }
        ASSERT_TRUE(FlushRegistry());
    }
    FtpSettings = TFtpSettings();
    ASSERT_TRUE(h.Restart());
    ASSERT_EQ(FtpSettings.FtpSites.size(), 3) << "the main window's creation reads the stored sites";
    EXPECT_EQ(FtpSettings.ListFilter, QStringLiteral("-la"));
    ASSERT_TRUE(h.Close());
    {
        TRegistryAPI reg(false);
        ASSERT_TRUE(reg.KeyExists(FtpSettingsKey())) << "the exit writes the main key";
        ASSERT_TRUE(reg.OpenKey(FtpSettingsKey() + QStringLiteral("\\Connections"), false));
        QStringList names;
        reg.GetKeyNames(names);
        names.sort(Qt::CaseInsensitive);
        EXPECT_EQ(names, QStringList({QStringLiteral("Home"), QStringLiteral("Work"), QStringLiteral("work copy")}));
        reg.CloseKey();
        ASSERT_TRUE(reg.OpenKey(FtpSettingsKey() + QStringLiteral("\\Connections\\Home"), false));
        EXPECT_EQ(reg.ReadString(QStringLiteral("Password")), ReverseXorText(QStringLiteral("pw-Home")));
    }
    FtpSettings = TFtpSettings();
    ASSERT_TRUE(h.Restart());
    ASSERT_EQ(FtpSettings.FtpSites.size(), 3);
    EXPECT_EQ(FtpSettings.FtpSites[0].Name, QStringLiteral("Home"));
    EXPECT_EQ(FtpSettings.FtpSites[0].Password, QStringLiteral("pw-Home"));
}
