/*
 * Tests that export a settings folder to a zip archive and import it back. Each fixture builds a
 * settings folder with account values, a lock file, plain ini files and a snippets subfolder. The
 * archive is read back through python3's zipfile module, and crafted archives come from a helper
 * script in the test data folder. Hash listings of the whole temporary tree, taken before and
 * after, prove that a refused import changed nothing.
 */
#include "settingsarchive.h"

#include "inisections.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

void Write(const QString &Path, const QByteArray &Bytes)
{
    // Parent folders are made first, so nested paths such as snippets/x.xml can be written
    // directly.
    QDir().mkpath(QFileInfo(Path).absolutePath());
    QFile f(Path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(Bytes);
}

QByteArray Read(const QString &Path)
{
    QFile f(Path);
    // A missing or unreadable file gives empty bytes, which any content comparison treats as a
    // mismatch.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Every file below Folder (also outside, for the parent) with a hash of its
// bytes, one line each.
QString Snapshot(const QString &Folder)
{
    QStringList lines;
    // Folders, hidden and system entries are all listed, so a stray folder or dot file also
    // changes the snapshot.
    QDirIterator it(Folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QFileInfo fi = it.fileInfo();
        // Each line is the relative path and the SHA-1 of the file's bytes, or "dir". A changed
        // byte, a new file or a new folder all change the text.
        lines << QDir(Folder).relativeFilePath(fi.absoluteFilePath()) + u' ' +
                     (fi.isFile() ? QString::fromLatin1(
                                        QCryptographicHash::hash(Read(fi.absoluteFilePath()), QCryptographicHash::Sha1).toHex())
                                  : QStringLiteral("dir"));
    }
    // Sorting removes any dependence on the order the iterator returns entries in.
    lines.sort();
    return lines.join(u'\n');
}

// The entry names of an archive as unzip lists them.
QStringList ZipNames(const QString &Archive)
{
    QProcess p;
    p.start(QStringLiteral("python3"), {QStringLiteral("-c"),
                                        QStringLiteral("import sys,zipfile; print('\\n'.join(zipfile.ZipFile(sys.argv[1]).namelist()))"),
                                        Archive});
    // If python3 is absent or the read fails, the output is empty. The name list then comes back
    // empty and fails the comparison.
    p.waitForFinished(30000);
    QStringList names = QString::fromUtf8(p.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    names.sort();
    return names;
}

QByteArray ZipEntry(const QString &Archive, const QString &Name)
{
    QProcess p;
    p.start(QStringLiteral("python3"),
            {QStringLiteral("-c"),
             QStringLiteral("import sys,zipfile; sys.stdout.buffer.write(zipfile.ZipFile(sys.argv[1]).read(sys.argv[2]))"),
             Archive, Name});
    p.waitForFinished(30000);
    return p.readAllStandardOutput();
}

bool MakeZip(const QString &Kind, const QString &Out)
{
    QProcess p;
    p.start(QStringLiteral("python3"), {QStringLiteral(TEST_DATA_DIR "/hostilezip.py"), Kind, Out});
    // Succeeds only if the script ends within two minutes with exit code 0. The kind names one of
    // the archive shapes the script builds.
    return p.waitForFinished(120000) && p.exitCode() == 0;
}

class SettingsArchive : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Root.isValid());
        Settings = Root.path() + QStringLiteral("/settings");
        // The settings file holds a Common section and a program section with three account keys.
        // The export must drop those keys.
        Write(Settings + QStringLiteral("/settings.dat"),
              "[HKEY_CURRENT_USER\\Software\\Dorwen Harrowmere\\Common]\nEditorExportMode=1\n"
              "[HKEY_CURRENT_USER\\Software\\Dorwen Harrowmere\\Vellumo\\14.0\\Settings]\n"
              "DocType=CSS\nAccountPassword=secret\nAccountToken=tok\nAIServiceKey=scrambledkey\n");
        // The lock file sits beside settings.dat but is not in the expected archive listing.
        Write(Settings + QStringLiteral("/settings.dat.lock"), "");
        Write(Settings + QStringLiteral("/keyboard.ini"), "[keys]\nmine=1\n");
        Write(Settings + QStringLiteral("/memory.ini"), "[a.html]\nCaret=3\n");
        Write(Settings + QStringLiteral("/snippets/x.xml"), "<snippet>x</snippet>\n");
    }
    QTemporaryDir Root;
    QString Settings;
};

TEST_F(SettingsArchive, ExportHoldsEveryFileWithoutAccountValues)
{
    const QString archive = Root.path() + QStringLiteral("/out.szip");
    QString error;
    ASSERT_TRUE(ExportSettingsArchive(Settings, archive, &error)) << qPrintable(error);
    // The sorted listing has no lock file, and the subfolder file is stored with a forward-slash
    // path.
    EXPECT_EQ(ZipNames(archive), (QStringList{QStringLiteral("keyboard.ini"), QStringLiteral("memory.ini"),
                                              QStringLiteral("settings.dat"), QStringLiteral("snippets/x.xml")}));
    // The stored settings.dat is passed through DecodeSettingsBytes before parsing, so the check
    // reads the same text the program would.
    const TIniSections ini = TIniSections::Parse(DecodeSettingsBytes(ZipEntry(archive, QStringLiteral("settings.dat"))));
    const TIniSection *s = ini.Section(QStringLiteral("HKEY_CURRENT_USER\\Software\\Dorwen Harrowmere\\Vellumo\\14.0\\Settings"));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(*s->Value(QStringLiteral("DocType")), QStringLiteral("CSS"));
    EXPECT_EQ(s->Value(QStringLiteral("AccountPassword")), nullptr);
    EXPECT_EQ(s->Value(QStringLiteral("AccountToken")), nullptr);
    EXPECT_EQ(s->Value(QStringLiteral("AIServiceKey")), nullptr);
    EXPECT_NE(ini.Section(QStringLiteral("HKEY_CURRENT_USER\\Software\\Dorwen Harrowmere\\Common")), nullptr);
    // The live file keeps its values.
    EXPECT_TRUE(Read(Settings + QStringLiteral("/settings.dat")).contains("AccountPassword=secret"));
    // No temporary file is left beside the archive.
    EXPECT_EQ(QDir(Root.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("out.szip")});
}

TEST_F(SettingsArchive, FailedExportKeepsTheOlderArchive)
{
    QString error;
    // A place nobody may write to (procfs refuses new files even to root).
    EXPECT_FALSE(ExportSettingsArchive(Settings, QStringLiteral("/proc/vellumo-test.szip"), &error));
    EXPECT_FALSE(error.isEmpty());
    const QString dir = Root.path() + QStringLiteral("/ro");
    const QString archive = dir + QStringLiteral("/old.szip");
    Write(archive, "older archive");
    // Root ignores permission bits, so the read-only folder case only runs for other users.
    if (::geteuid() != 0) {
        // Without write permission no new file can be made in the folder, yet the old archive
        // stays readable.
        QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        error.clear();
        EXPECT_FALSE(ExportSettingsArchive(Settings, archive, &error));
        EXPECT_FALSE(error.isEmpty());
        // Write permission comes back before the read, so QTemporaryDir can also remove the folder
        // afterwards.
        QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        EXPECT_EQ(Read(archive), QByteArray("older archive"));
    }
    // A failure while the archive is being made leaves the older one.
    EXPECT_FALSE(ExportSettingsArchive(Root.path() + QStringLiteral("/none"), archive, &error));
    EXPECT_EQ(Read(archive), QByteArray("older archive"));
    EXPECT_EQ(QDir(dir).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("old.szip")});
}

TEST_F(SettingsArchive, ExportThenImportRestoresTheFiles)
{
    const QString archive = Root.path() + QStringLiteral("/out.szip");
    ASSERT_TRUE(ExportSettingsArchive(Settings, archive));
    Write(Settings + QStringLiteral("/keyboard.ini"), "[keys]\nchanged=1\n");
    Write(Settings + QStringLiteral("/later.ini"), "kept");
    QFile::remove(Settings + QStringLiteral("/snippets/x.xml"));
    QString error;
    // Import overwrites files the archive holds, restores deleted ones, and leaves other files in
    // the folder as they are.
    ASSERT_TRUE(ImportSettingsArchive(archive, Settings, &error)) << qPrintable(error);
    EXPECT_EQ(Read(Settings + QStringLiteral("/keyboard.ini")), QByteArray("[keys]\nmine=1\n"));
    EXPECT_EQ(Read(Settings + QStringLiteral("/snippets/x.xml")), QByteArray("<snippet>x</snippet>\n"));
    // Files the archive does not hold stay.
    EXPECT_EQ(Read(Settings + QStringLiteral("/later.ini")), QByteArray("kept"));
    // The imported settings file carries no account values.
    EXPECT_FALSE(Read(Settings + QStringLiteral("/settings.dat")).contains("Account"));
    // Nothing is left beside the settings folder but the archive.
    EXPECT_EQ(QDir(Root.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              (QStringList{QStringLiteral("out.szip"), QStringLiteral("settings")}));
}

TEST_F(SettingsArchive, HostileArchivesAreRefusedWhole)
{
    const QString before = Snapshot(Root.path());
    // Each kind is built by the script. The tree snapshot must match before and after every
    // refused import.
    const char *kinds[] = {"dotdot", "absolute", "nested", "backslash", "drive", "symlink", "duplicate", "many", "huge"};
    for (const char *kind : kinds) {
        QTemporaryDir work;
        // Each archive is made in its own temporary folder outside Root. Only that folder may
        // change, and it must hold nothing but the archive afterwards.
        const QString archive = work.path() + QStringLiteral("/h.szip");
        ASSERT_TRUE(MakeZip(QString::fromLatin1(kind), archive)) << kind;
        QString error;
        EXPECT_FALSE(ImportSettingsArchive(archive, Settings, &error)) << kind;
        EXPECT_FALSE(error.isEmpty()) << kind;
        EXPECT_EQ(Snapshot(Root.path()), before) << kind;
        EXPECT_EQ(QDir(work.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                  QStringList{QStringLiteral("h.szip")})
            << kind;
    }
    // No entry named x exists in the root after all the imports were refused.
    EXPECT_FALSE(QFileInfo::exists(Root.path() + QStringLiteral("/x")));
    // Not an archive at all.
    Write(Root.path() + QStringLiteral("/bad.szip"), "not a zip");
    EXPECT_FALSE(ImportSettingsArchive(Root.path() + QStringLiteral("/bad.szip"), Settings));
    QFile::remove(Root.path() + QStringLiteral("/bad.szip"));
    // The snapshot taken before the loop must still match, so the failed parse of a non-zip file
    // wrote nothing either.
    EXPECT_EQ(Snapshot(Root.path()), before);
}

TEST_F(SettingsArchive, ArchiveFromAnotherWriterImports)
{
    const QString archive = Root.path() + QStringLiteral("/ok.szip");
    // The script's "ok" kind is an archive written by another tool.
    ASSERT_TRUE(MakeZip(QStringLiteral("ok"), archive));
    QString error;
    ASSERT_TRUE(ImportSettingsArchive(archive, Settings, &error)) << qPrintable(error);
    EXPECT_EQ(Read(Settings + QStringLiteral("/keyboard.ini")), QByteArray("[keys]\nimported=1\n"));
    // memory.ini still holds the fixture's text after the import.
    EXPECT_EQ(Read(Settings + QStringLiteral("/memory.ini")), QByteArray("[a.html]\nCaret=3\n"));
}

TEST(SettingsArchiveNames, EntryNameRules)
{
    // Names must be relative forward-slash paths with no drive prefix, no empty, "." or ".." part,
    // and no backslash. A trailing slash and a leading dot in a name are allowed.
    const struct { const char *Name; bool Safe; } cases[] = {
        {"settings.dat", true}, {"snippets/x.xml", true}, {"snippets/", true}, {".hidden", true},
        {"", false}, {"/tmp/x", false}, {"../x", false}, {"a/../../x", false}, {"a/..", false},
        {"a\\..\\x", false}, {"C:/x", false}, {"c:x", false}, {"a//b", false}, {"./a", false}, {"/", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(IsSafeArchiveEntryName(QString::fromUtf8(c.Name)), c.Safe) << c.Name;
}

} // namespace
