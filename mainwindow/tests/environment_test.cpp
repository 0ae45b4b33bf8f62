// The environment lists: each loads in its own guard, and one that failed
// is not written back, so the user's stored entries survive.
#include "environment.h"

#include "appsettings.h"
#include "registry.h"
#include "settingsstore.h"
#include "storedlists.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <stdexcept>

namespace {

class Environment : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        SetRegistryFilePath(m_dir.filePath(QStringLiteral("registry.dat")));
    }
    void TearDown() override { SetRegistryFilePath(QString()); }
    QTemporaryDir m_dir;
};

TEST_F(Environment, DefaultsWhenNothingIsStoredAndAllListsSaved)
{
    TEnvironment env;
    EXPECT_TRUE(env.Load().isEmpty());
    EXPECT_EQ(env.FolderMappings.Items, QStringList{QStringLiteral("/var/www/html/=http://localhost/")});
    ASSERT_EQ(env.ExternalPrograms.Items.size(), 1);
    EXPECT_TRUE(env.ExternalPrograms.Items[0].startsWith(QStringLiteral("1=")));
    env.RecentFiles.Items = {QStringLiteral("/x/a.html"), QStringLiteral("/x/b.css")};
    for (int i = 0; i < 25; ++i)
        env.RecentUrls.Items << QStringLiteral("http://h/%1").arg(i);
    EXPECT_TRUE(env.Save().isEmpty());

    TEnvironment again;
    EXPECT_TRUE(again.Load().isEmpty());
    EXPECT_EQ(again.RecentFiles.Items, env.RecentFiles.Items);
    // Recent addresses keep the newest 20.
    ASSERT_EQ(again.RecentUrls.Items.size(), 20);
    EXPECT_EQ(again.RecentUrls.Items.last(), QStringLiteral("http://h/19"));
    EXPECT_EQ(again.ExternalPrograms.Items, env.ExternalPrograms.Items);
}

TEST_F(Environment, AListThatFailedToLoadIsNotSavedOverTheUsersEntries)
{
    {
        TEnvironment user;
        user.Load();
        user.ExternalPrograms.Items = {QStringLiteral("1=\"Lint\",/usr/bin/lint,\"%file\"")};
        user.Browsers.Items = {QStringLiteral("Mine=/opt/mine/browser")};
        user.WebLinks.Items = {QStringLiteral("Docs=https://example.org/")};
        ASSERT_TRUE(user.Save().isEmpty());
    }
    TEnvironment stored;
    stored.Load();
    // A run in which the browsers (an error) and the programs (a failed read)
    // could not be loaded: both keep their defaults for the run.
    TEnvironment broken;
    broken.Browsers.Load = [](TEnvironmentList &) -> bool { throw std::runtime_error("unreadable"); };
    broken.ExternalPrograms.Load = [](TEnvironmentList &Self) {
        Self.Items = {QStringLiteral("1=\"Terminal\",x-terminal-emulator,\"\"")};
        return false;
    };
    const QStringList failed = broken.Load();
    EXPECT_EQ(failed, (QStringList{QStringLiteral("Tools\\Programs"), QStringLiteral("Tools\\Browsers")}));
    EXPECT_FALSE(broken.Browsers.Loaded);
    EXPECT_TRUE(broken.WebLinks.Loaded);
    broken.WebLinks.Items << QStringLiteral("More=https://example.net/");
    EXPECT_TRUE(broken.Save().isEmpty());

    TEnvironment after;
    after.Load();
    EXPECT_EQ(after.ExternalPrograms.Items, stored.ExternalPrograms.Items);
    ASSERT_EQ(after.ExternalPrograms.Items.size(), 1);
    EXPECT_TRUE(after.ExternalPrograms.Items[0].contains(QStringLiteral("/usr/bin/lint")));
    EXPECT_TRUE(after.Browsers.Items.contains(QStringLiteral("Mine=/opt/mine/browser")));
    EXPECT_EQ(after.WebLinks.Items.size(), 2);
}

// The shipped defaults of the dialogs' types and the web links fill the
// lists; a list that stayed empty is not written, and an empty list stored
// by an earlier run gives way to the defaults.
TEST_F(Environment, EmptyListsNeverHideTheDefaults)
{
    TEnvironment env;
    ASSERT_TRUE(env.Load().isEmpty());
    EXPECT_FALSE(env.OpenDialogTypes.Items.isEmpty());
    EXPECT_FALSE(env.SaveDialogTypes.Items.isEmpty());
    EXPECT_FALSE(env.WebLinks.Items.isEmpty());
    EXPECT_FALSE(env.OpenDialogTypes.Stored);
    const QStringList shipped = env.OpenDialogTypes.Items;

    // Nothing found (a data file missing), nothing stored: nothing written.
    env.OpenDialogTypes.Items.clear();
    EXPECT_TRUE(env.Save().isEmpty());
    TRegistryAPI reg(false);
    EXPECT_FALSE(reg.KeyExists(ProductKey + QStringLiteral("Files\\Open Dialog Types")));

    // An empty key left by an earlier run: the defaults come back.
    SaveNameValueListToSettings({}, ProductKey + QStringLiteral("Files\\Open Dialog Types"), false, false);
    TEnvironment again;
    ASSERT_TRUE(again.Load().isEmpty());
    EXPECT_EQ(again.OpenDialogTypes.Items, shipped);

    // The user's own list is kept as it is.
    again.OpenDialogTypes.Items = {QStringLiteral("Pages (*.html)=*.html")};
    EXPECT_TRUE(again.Save().isEmpty());
    TEnvironment third;
    third.Load();
    EXPECT_EQ(third.OpenDialogTypes.Items, QStringList{QStringLiteral("Pages (*.html)=*.html")});
    EXPECT_TRUE(third.OpenDialogTypes.Stored);
}

TEST_F(Environment, ASaveErrorIsReportedAndTheOtherListsStillSave)
{
    TEnvironment env;
    env.Load();
    env.RecentFolders.Save = [](const TEnvironmentList &) -> bool { throw std::runtime_error("disk full"); };
    env.RecentFiles.Items = {QStringLiteral("/x/a.html")};
    env.RecentUrls.Items = {QStringLiteral("http://h/")};
    EXPECT_EQ(env.Save(), QStringList{QStringLiteral("MRU\\Folders")});
    TEnvironment after;
    after.Load();
    EXPECT_EQ(after.RecentFiles.Items, env.RecentFiles.Items);
    EXPECT_EQ(after.RecentUrls.Items, env.RecentUrls.Items);
}

} // namespace
