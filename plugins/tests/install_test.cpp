// Installing plug-ins from zip files: refused archives leave nothing, the
// same version is refused, an update keeps the user's values, a failed or
// refused update leaves the old version working, and the zips waiting in the
// pending folder install.
#include "pluginfixture.h"
#include "plugininstall.h"
#include "pluginscript.h"

#include "datafile.h"

#include <QDirIterator>
#include <QProcess>

namespace {

// Every row of the refused-archive table must raise exactly this message and no other, whatever
// its defect, so the check is on the outcome rather than on a text specific to the cause.
const QString InstallError = QStringLiteral("Error while trying to install plugin.");

// Runs Body (Python, the open ZipFile is `z`, the file name `path`) to
// write the zip file Path.
void MakeZip(const QString &Path, const QByteArray &Body)
{
    // The prelude takes the target from sys.argv[1] and defines entry(), a ZipInfo marked as made
    // on Unix (create_system 3) with the mode in the high 16 bits of external_attr, which lets a
    // body write symbolic links. Body is copied because replace works in place. Each of its lines
    // gets four spaces so that it runs inside the with block where z is open; a body may close z
    // itself and then rewrite the bytes at path.
    const QByteArray script = "import sys, zipfile, zlib\n"
                              "path = sys.argv[1]\n"
                              "def entry(name, mode=0o644):\n"
                              "    i = zipfile.ZipInfo(name)\n"
                              "    i.create_system = 3\n"
                              "    i.external_attr = mode << 16\n"
                              "    i.compress_type = zipfile.ZIP_DEFLATED\n"
                              "    return i\n"
                              "with zipfile.ZipFile(path, 'w', zipfile.ZIP_DEFLATED) as z:\n"
                              "    "
                              + QByteArray(Body).replace("\n", "\n    ") + "\n";
    // The -W ignore option keeps notices that zipfile may print, for instance on a duplicate name,
    // off stderr. The zip path is passed after the -c script, so it arrives as sys.argv[1].
    QProcess p;
    p.start(QStringLiteral("python3"), {QStringLiteral("-W"), QStringLiteral("ignore"), QStringLiteral("-c"),
                                        QString::fromUtf8(script), Path});
    // The two minutes leave room for the 1 GB row, which pushes 1024 blocks of 1 MiB through
    // deflate. A failing ASSERT here only returns from MakeZip: the test is marked failed, but the
    // caller goes on.
    ASSERT_TRUE(p.waitForFinished(120000));
    // Python's traceback is attached, so a broken body shows why it failed.
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
}

// Text as a Python string literal.
QByteArray Literal(QByteArray Text)
{
    // Backslashes are doubled first, so the backslashes added for quotes and newlines are not
    // doubled again. For the text a'b followed by a newline, the result is 'a\'b\n', where \n is a
    // backslash and an n.
    return "'" + Text.replace("\\", "\\\\").replace("'", "\\'").replace("\n", "\\n") + "'";
}

// A zip of a plug-in: its manifest, script and optionally settings.
QByteArray PluginZip(const QByteArray &Manifest, const QByteArray &Script, const QByteArray &Properties = {})
{
    // The section header is put in front of Manifest, so callers pass only key=value lines.
    // properties.ini is written only for a non-empty Properties, so an empty argument means no
    // settings file at all rather than an empty one.
    QByteArray body = "z.writestr('plugin.ini', " + Literal("[Harrowmere Quarnfold Plugin]\n" + Manifest) + ")\n"
                      + "z.writestr('init.js', " + Literal(Script) + ")\n";
    if (!Properties.isEmpty())
        body += "z.writestr('properties.ini', " + Literal(Properties) + ")\n";
    return body;
}

// Every file and folder below Folder (hidden ones too), relative.
QStringList Tree(const QString &Folder)
{
    QStringList names;
    // Hidden and System bring in dot files and special files, so nothing an install leaves behind
    // escapes the check. Folders are listed as entries themselves, so an empty leftover folder
    // also counts.
    QDirIterator it(Folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        names << QDir(Folder).relativeFilePath(it.next());
    // QDirIterator gives no fixed order, so the names are sorted before they are compared with the
    // expected lists.
    names.sort();
    return names;
}

QString Value(const QString &PropertiesFile, const QString &Key)
{
    TMemDataFile ini(PropertiesFile);
    return ini.ReadString(QStringLiteral("Values"), Key, QStringLiteral("<none>"));
}

// The fixture adds helpers that build zips apart from the plug-ins folder and look up a loaded
// plug-in by its manifest name.
class PluginInstallTest : public PluginFolderTest
{
protected:
    QString Zip(const QString &Name, const QByteArray &Body)
    {
        // The zips sit under their own zips folder, not in PluginsFolder, which is why
        // Tree(PluginsFolder) can be expected to be empty while they exist.
        const QString path = FDir.path() + QStringLiteral("/zips/") + Name;
        QDir().mkpath(QFileInfo(path).absolutePath());
        // Removing an older file first means that a row reusing a name, as bad.zip does in the
        // table loop, cannot pick up the previous row's zip if MakeZip fails.
        QFile::remove(path);
        MakeZip(path, Body);
        return path;
    }
    // The loaded plug-in named Name (nullptr when none).
    TPluginScript *Loaded(const QString &Name)
    {
        // FindPluginInfoByName gives a negative index when no entry has that name. An entry that
        // is listed but not running has PS null, which also yields nullptr here.
        const int k = FindPluginInfoByName(Name);
        return k >= 0 ? PluginInfos[k].PS : nullptr;
    }
};

} // namespace

TEST_F(PluginInstallTest, RefusedArchivesWriteNothingAndLeaveNoFolder)
{
    // The escaping names in the table aim at outside, and it must stay empty, so no entry may be
    // written past the extraction folder.
    const QString outside = FDir.path() + QStringLiteral("/outside");
    // On its own, good is a valid plug-in whose script would print ran. Each row adds one defect
    // to it, so the refusal and the empty Output show that this defect alone stopped it before the
    // script ran.
    const QByteArray good = PluginZip("name=Bad\nenabled=1\n", "Script.Message('ran');");
    // The encryption flag of the entry (local and central header) is set
    // after the zip is written.
    const QByteArray encrypt = "z.close()\n"
                               "b = bytearray(open(path, 'rb').read())\n"
                               "for sig, off in ((b'PK\\x03\\x04', 6), (b'PK\\x01\\x02', 8)):\n"
                               "    i = b.find(sig)\n"
                               "    while i >= 0:\n"
                               "        b[i + off] |= 1\n"
                               "        i = b.find(sig, i + 4)\n"
                               "open(path, 'wb').write(bytes(b))\n";
    // The second entry's compressed bytes are spoilt: the first one is
    // already extracted when the error shows.
    const QByteArray broken = "z.writestr('init.js', 'Script.Message(1);' * 1000)\n"
                              "z.close()\n"
                              "b = bytearray(open(path, 'rb').read())\n"
                              "i = b.find(b'PK\\x03\\x04', 4)\n"
                              "for k in range(i + 60, i + 90):\n"
                              "    b[k] ^= 0x55\n"
                              "open(path, 'wb').write(bytes(b))\n";
    // The encrypted row sets bit 0 of the flag at offset 6 of each local header and at offset 8 of
    // each central header, searching on from i + 4 so that every entry is patched. The broken row
    // starts its search at byte 4 to skip the first local header. It flips 30 bytes from 60 past
    // the second one, beyond that header's 30 fixed bytes and the 7-byte name init.js.
    const struct
    {
        // Case names the row in the SCOPED_TRACE output.
        const char *Case;
        // In the link row, mode 0o120777 is the Unix link type with all permissions, and the
        // entry's content is its target. In the entries row, good's two files plus
        // PluginZipMaxEntries more exceed the limit by two.
        QByteArray Body;
    } table[] = {
        {"a parent folder", good + "z.writestr('../outside/evil.js', 'x')\n"},
        {"a deeper parent folder", good + "z.writestr('lib/../../outside/evil.js', 'x')\n"},
        {"an absolute name", good + "z.writestr('" + outside.toUtf8() + "/abs.js', 'x')\n"},
        {"a backslash", good + "z.writestr('lib\\\\..\\\\..\\\\evil.js', 'x')\n"},
        {"a symbolic link", good + "z.writestr(entry('lib', 0o120777), '" + outside.toUtf8() + "')\n"},
        {"a duplicate", good + "z.writestr('init.js', 'Script.Message(2);')\n"},
        {"an encrypted entry", good + encrypt},
        {"more entries than allowed",
         good + "for n in range(" + QByteArray::number(PluginZipMaxEntries) + "):\n    z.writestr('f%d' % n, '')\n"},
        {"a 1 GB bomb", good + "with z.open(entry('big'), 'w', force_zip64=True) as f:\n"
                               "    block = bytes(1 << 20)\n"
                               "    for n in range(1024):\n        f.write(block)\n"},
        {"a broken archive", "z.writestr('plugin.ini', '[Harrowmere Quarnfold Plugin]\\nname=Bad\\nenabled=1\\n')\n"
                                 + broken},
        {"not a zip", "z.close()\nopen(path, 'wb').write(b'PK\\x03\\x04 not really')\n"},
    };
    // Each row recreates outside and clears Messages and Output, so every expectation sees only
    // that row's install.
    for (const auto &row : table) {
        SCOPED_TRACE(row.Case);
        QDir().mkpath(outside);
        Messages.clear();
        Output.clear();
        const QString zip = Zip(QStringLiteral("bad.zip"), row.Body);
        EXPECT_FALSE(InstallPluginFromZip(zip, false));
        EXPECT_EQ(Messages, QStringList{InstallError});
        // An empty tree shows that no target folder is left, not even an empty one, and no partly
        // extracted plugin.ini either, as in the broken row.
        EXPECT_EQ(Tree(PluginsFolder), QStringList());
        EXPECT_EQ(Tree(outside), QStringList());
        EXPECT_TRUE(PluginInfos.isEmpty());
        EXPECT_TRUE(Output.isEmpty());
        QFile::remove(zip);
    }
}

TEST_F(PluginInstallTest, InstallsIntoAFreeFolderAndRefusesTheSameVersion)
{
    // A folder of that name is taken already (by something that is no
    // plug-in): the next free name is used.
    QDir().mkpath(PluginsFolder + QStringLiteral("tool"));
    const QString zip = Zip(QStringLiteral("tool.zip"), PluginZip("name=Tool\nversion=1.0\n",
                                                                  "Script.Message('tool ' + Script.GetPath());"));
    EXPECT_TRUE(InstallPluginFromZip(zip, false));
    EXPECT_EQ(Messages, QStringList());
    // The folder tool is taken, so the install goes to tool1, and Script.GetPath reports that
    // folder with a trailing slash.
    EXPECT_EQ(Output, QStringList{QStringLiteral("Messages | tool ") + PluginsFolder + QStringLiteral("tool1/")});
    // The zip's manifest has no enabled line, yet the installed manifest has enabled=1.
    EXPECT_EQ(Key(QStringLiteral("tool1"), QStringLiteral("enabled")), QStringLiteral("1"));
    ASSERT_NE(Loaded(QStringLiteral("Tool")), nullptr);

    // The same zip again gives the same name and version, so it is refused by name. The tree shows
    // that nothing was added and that the non-plug-in tool folder is untouched, and the first copy
    // keeps running.
    EXPECT_FALSE(InstallPluginFromZip(zip, false));
    EXPECT_EQ(Messages, QStringList{QStringLiteral("Installation failed: plugin \"Tool\" is already installed.")});
    EXPECT_EQ(Tree(PluginsFolder),
              (QStringList{QStringLiteral("tool"), QStringLiteral("tool1"), QStringLiteral("tool1/init.js"),
                           QStringLiteral("tool1/plugin.ini")}));
    EXPECT_NE(Loaded(QStringLiteral("Tool")), nullptr);

    // A zip without a plug-in in it.
    Messages.clear();
    // Without plugin.ini the zip holds no plug-in; the message names the zip file, and no folder
    // named after it is made.
    const QString empty = Zip(QStringLiteral("notes.zip"), "z.writestr('readme.txt', 'hi')\n");
    EXPECT_FALSE(InstallPluginFromZip(empty, false));
    EXPECT_EQ(Messages, QStringList{QStringLiteral("File notes.zip does not contain valid plugin.")});
    EXPECT_FALSE(QFileInfo::exists(PluginsFolder + QStringLiteral("notes")));
}

TEST_F(PluginInstallTest, UpdateKeepsTheUserValuesAndAddsNewSettings)
{
    // The new version changes the default of color from red to blue and adds size, so the expected
    // output tells where each value came from.
    const QByteArray oldProps = "[Properties]\ncolor=string\n[Values]\ncolor=red\n";
    const QByteArray newProps = "[Properties]\ncolor=string\nsize=integer\n[Values]\ncolor=blue\nsize=12\n";
    EXPECT_TRUE(InstallPluginFromZip(
        Zip(QStringLiteral("pick.zip"),
            PluginZip("name=Pick\nversion=1.9\n", "Script.Message('1.9 ' + Script.ReadSetting('color', ''));",
                      oldProps)),
        false));
    // green is the user's own value, stored in the installed properties.ini.
    Loaded(QStringLiteral("Pick"))->WriteSetting(QStringLiteral("color"), QStringLiteral("green"));
    Output.clear();
    // Yes answers the update question checked below.
    Answer = TPluginAnswer::Yes;
    // Version 1.10 counts as newer than 1.9 because the parts compare as numbers (10 > 9);
    // compared as text it would sort lower.
    EXPECT_TRUE(InstallPluginFromZip(
        Zip(QStringLiteral("pick-new.zip"),
            PluginZip("name=Pick\nversion=1.10\n",
                      "Script.Message('1.10 ' + Script.ReadSetting('color', '') + ' ' + "
                      "Script.ReadSetting('size', ''));",
                      newProps)),
        false));
    EXPECT_EQ(Questions,
              QStringList{QStringLiteral("Plugin \"Pick\" has older version installed.\n\rWould you like to update it?")});
    EXPECT_EQ(Messages, QStringList());
    // green 12: the user's color wins over the new default blue, while the new setting size takes
    // its default.
    EXPECT_EQ(Output, QStringList{QStringLiteral("Messages | 1.10 green 12")});
    // One folder, the old one, holding the new version.
    EXPECT_EQ(Tree(PluginsFolder),
              (QStringList{QStringLiteral("pick"), QStringLiteral("pick/init.js"), QStringLiteral("pick/plugin.ini"),
                           QStringLiteral("pick/properties.ini")}));
    EXPECT_EQ(Value(PluginsFolder + QStringLiteral("pick/properties.ini"), QStringLiteral("color")),
              QStringLiteral("green"));
    EXPECT_EQ(Value(PluginsFolder + QStringLiteral("pick/properties.ini"), QStringLiteral("size")),
              QStringLiteral("12"));
    // One entry and one script: the old script was unloaded, not left running beside the new one.
    ASSERT_EQ(PluginInfos.size(), 1);
    EXPECT_EQ(PluginInfos[0].Version, QStringLiteral("1.10"));
    EXPECT_EQ(PluginScripts.size(), 1);
}

TEST_F(PluginInstallTest, AFailedOrRefusedUpdateLeavesTheOldVersionWorking)
{
    // There are three ways for the update to 2.0 to end without installing. The new script's
    // installed handler returns a text, which is shown after the fixed prefix. The manifest names
    // an entry file the zip lacks. Or the update question is answered No, which shows no message.
    const struct
    {
        const char *Case;
        QByteArray Manifest, Script;
        TPluginAnswer Answer;
        QString Message;
    } table[] = {
        {"refused by the new version", "name=Keep\nversion=2.0\n",
         "Script.ConnectSignal('installed', 'no');\nfunction no() { return 'not here'; }\n", TPluginAnswer::Yes,
         QStringLiteral("Plugin refused to install.\r\n\r\nnot here")},
        {"no entry script", "name=Keep\nversion=2.0\nentry=missing.js\n", "", TPluginAnswer::Yes,
         QStringLiteral("File keep-new.zip does not contain valid plugin.")},
        {"the user says no", "name=Keep\nversion=2.0\n", "Script.Message('new');", TPluginAnswer::No, QString()},
    };
    for (const auto &row : table) {
        SCOPED_TRACE(row.Case);
        // Each row starts from an empty plug-ins folder with nothing loaded, installs 1.0 with
        // Yes, and then stores mine as the user's value.
        UnloadAllPlugins();
        QDir(PluginsFolder).removeRecursively();
        QDir().mkpath(PluginsFolder);
        Answer = TPluginAnswer::Yes;
        ASSERT_TRUE(InstallPluginFromZip(
            Zip(QStringLiteral("keep.zip"),
                PluginZip("name=Keep\nversion=1.0\n", "Script.Message('old ' + Script.ReadSetting('k', ''));",
                          "[Properties]\nk=string\n[Values]\nk=default\n")),
            false));
        Loaded(QStringLiteral("Keep"))->WriteSetting(QStringLiteral("k"), QStringLiteral("mine"));
        // before is the tree with 1.0 installed; any leftover, missing or swapped file after the
        // failed update would change it.
        const QStringList before = Tree(PluginsFolder);
        Output.clear();
        Messages.clear();
        Answer = row.Answer;
        EXPECT_FALSE(InstallPluginFromZip(Zip(QStringLiteral("keep-new.zip"), PluginZip(row.Manifest, row.Script)),
                                          false));
        EXPECT_EQ(Messages, row.Message.isEmpty() ? QStringList() : QStringList{row.Message});
        EXPECT_EQ(Tree(PluginsFolder), before);
        EXPECT_EQ(Value(PluginsFolder + QStringLiteral("keep/properties.ini"), QStringLiteral("k")),
                  QStringLiteral("mine"));
        ASSERT_EQ(PluginInfos.size(), 1);
        EXPECT_EQ(PluginInfos[0].Version, QStringLiteral("1.0"));
        ASSERT_NE(Loaded(QStringLiteral("Keep")), nullptr);
        EXPECT_EQ(PluginScripts.size(), 1);
        // Only for Yes is the old version expected to print again at the end, with the kept value
        // mine; endsWith allows other lines before it.
        if (row.Answer == TPluginAnswer::Yes)
            EXPECT_TRUE(Output.endsWith(QStringLiteral("Messages | old mine"))) << Output.join(u'\n').toStdString();
    }
}

TEST_F(PluginInstallTest, PendingZipsInstallAndGo)
{
    // With no pending folder there is nothing to install, and the result is false.
    EXPECT_FALSE(InstallPendingPlugins());
    QDir().mkpath(PluginsToInstallFolder);
    MakeZip(PluginsToInstallFolder + QStringLiteral("one.zip"), PluginZip("name=One\n", "Script.Message('one');"));
    // two.zip is refused for its ../x name.
    MakeZip(PluginsToInstallFolder + QStringLiteral("two.zip"), "z.writestr('../x', 'x')\n");
    // The result is true because one.zip installed, even though two.zip was refused.
    EXPECT_TRUE(InstallPendingPlugins());
    // Silent: no message, the refused one only gone.
    EXPECT_EQ(Messages, QStringList());
    EXPECT_EQ(Output, QStringList{QStringLiteral("Messages | one")});
    EXPECT_NE(Loaded(QStringLiteral("One")), nullptr);
    // The pending folder ends up empty: the refused zip is removed as well as the installed one.
    EXPECT_EQ(Tree(PluginsToInstallFolder), QStringList());
    EXPECT_EQ(Tree(PluginsFolder), (QStringList{QStringLiteral("one"), QStringLiteral("one/init.js"),
                                                QStringLiteral("one/plugin.ini")}));
}
