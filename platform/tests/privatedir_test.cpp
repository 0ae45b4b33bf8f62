/*
 * Checks that EnsurePrivateFolder creates missing folders, parents included, with owner-only mode
 * 0700, tightens a looser existing folder to 0700, and refuses a symbolic link, a regular file and
 * an empty path, reporting an error text for the link. It also checks that PrivateTempFolder
 * returns a non-empty folder with that same mode.
 */
#include "privatedir.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

mode_t ModeOf(const QString &p)
{
    struct stat st {};
    ::lstat(QFile::encodeName(p).constData(), &st);
    return st.st_mode & 0777;
}

TEST(PrivateFolder, CreatesWithOwnerOnlyModeAndTightensLooseOnes)
{
    QTemporaryDir tmp;
    const QString fresh = tmp.path() + "/a/b/private";
    ASSERT_TRUE(EnsurePrivateFolder(fresh));
    EXPECT_EQ(ModeOf(fresh), 0700u);

    const QString loose = tmp.path() + "/loose";
    ASSERT_TRUE(QDir().mkdir(loose));
    ::chmod(QFile::encodeName(loose).constData(), 0777);
    ASSERT_TRUE(EnsurePrivateFolder(loose));
    EXPECT_EQ(ModeOf(loose), 0700u);
}

TEST(PrivateFolder, RefusesLinksAndFiles)
{
    QTemporaryDir tmp;
    const QString target = tmp.path() + "/target";
    ASSERT_TRUE(QDir().mkdir(target));
    const QString link = tmp.path() + "/link";
    ASSERT_TRUE(QFile::link(target, link));
    QString error;
    EXPECT_FALSE(EnsurePrivateFolder(link, &error));
    EXPECT_FALSE(error.isEmpty());

    const QString file = tmp.path() + "/file";
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    EXPECT_FALSE(EnsurePrivateFolder(file));
    EXPECT_FALSE(EnsurePrivateFolder(QString()));
}

TEST(PrivateFolder, TempFolderIsPrivate)
{
    const QString t = PrivateTempFolder();
    ASSERT_FALSE(t.isEmpty());
    EXPECT_EQ(ModeOf(t), 0700u);
}

} // namespace
