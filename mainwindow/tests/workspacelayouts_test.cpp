// Named workspace layouts in the layouts folder.
#include "workspacelayouts.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Creates or truncates a file holding one byte. A failed ASSERT returns from Touch only, not from
// the calling test.
void Touch(const QString &File)
{
    QFile f(File);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("x");
}

} // namespace

TEST(WorkspaceLayouts, NamesAreTheLayFilesSortedWithoutCase)
{
    QTemporaryDir dir;
    for (const char *name : {"beta.lay", "Alpha.lay", "alpha2.lay", "gamma.lmd", "delta.png", "notes.txt",
                             "Default.lay", "Default.lmd"})
        Touch(dir.filePath(QString::fromLatin1(name)));
    // A folder named with .lay must not count as a layout.
    QDir(dir.path()).mkdir(QStringLiteral("folder.lay"));
    // Only .lay files count, listed without their extension and sorted without regard to case, so
    // Alpha comes before alpha2 and beta before Default.
    EXPECT_EQ(WorkspaceLayoutNames(dir.path()),
              (QStringList{"Alpha", "alpha2", "beta", "Default"}));
    // A folder that does not exist, or an empty path, gives an empty list.
    EXPECT_TRUE(WorkspaceLayoutNames(dir.filePath(QStringLiteral("missing"))).isEmpty());
    EXPECT_TRUE(WorkspaceLayoutNames(QString()).isEmpty());
}

TEST(WorkspaceLayouts, DeleteRemovesItsThreeFilesOnly)
{
    QTemporaryDir dir;
    for (const char *name : {"web.lay", "web.lmd", "web.png", "web2.lay", "web2.lmd", "other.lay"})
        Touch(dir.filePath(QString::fromLatin1(name)));
    // Deleting web removes web.lay, web.lmd and web.png, but leaves web2, whose name only starts
    // with web.
    EXPECT_TRUE(DeleteWorkspaceLayout(dir.path(), QStringLiteral("web")));
    for (const char *gone : {"web.lay", "web.lmd", "web.png"})
        EXPECT_FALSE(QFile::exists(dir.filePath(QString::fromLatin1(gone)))) << gone;
    for (const char *kept : {"web2.lay", "web2.lmd", "other.lay"})
        EXPECT_TRUE(QFile::exists(dir.filePath(QString::fromLatin1(kept)))) << kept;
    // A layout without picture or dock file; an unknown one; no name.
    EXPECT_TRUE(DeleteWorkspaceLayout(dir.path(), QStringLiteral("other")));
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("other.lay"))));
    // An unknown layout still reports success; only an empty name reports failure.
    EXPECT_TRUE(DeleteWorkspaceLayout(dir.path(), QStringLiteral("none")));
    EXPECT_FALSE(DeleteWorkspaceLayout(dir.path(), QString()));
    EXPECT_EQ(WorkspaceLayoutNames(dir.path()), QStringList{"web2"});
    // The file path is the folder, the name and the given suffix, joined together.
    EXPECT_EQ(WorkspaceLayoutFile(dir.path(), QStringLiteral("web2"), QStringLiteral(".lmd")),
              dir.filePath(QStringLiteral("web2.lmd")));
}
