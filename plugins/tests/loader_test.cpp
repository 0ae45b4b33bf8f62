/*
 * Checks how plug-in folders are listed, loaded, run and copied into place. Each test lays out
 * folders with the fixture's Plugin and Write helpers, calls LoadPlugin, LoadAllPlugins,
 * CheckPluginManifest or InstallShippedPlugins, and then inspects the shared lists PluginInfos,
 * PluginScripts, ScriptActions and ScriptActionEvents. The fixture gathers script output as
 * "category | text" lines in Output, records questions in Questions and answers them with the
 * preset Answer. These lists outlive a single load, so the table-driven tests unload everything,
 * clear Output and remove the folder before each row.
 */
#include "pluginfixture.h"
#include "pluginscript.h"

#include <QFileInfo>
#include <QJSEngine>
#include <QProcess>

#include <pwd.h>
#include <unistd.h>

// Which folders are listed, and what their manifests give.
TEST_F(PluginFolderTest, ManifestsDecideWhatIsListed)
{
    // Each row pairs a manifest with the file name the script is written under, and Listed tells
    // whether exactly one entry results. lang must be absent or exactly fs, since FS and js both
    // fail, so case counts. A name is required, the entry file must exist, and enabled=0 is still
    // listed.
    const struct
    {
        const char *Manifest;
        const char *Entry;
        bool Listed;
    } table[] = {
        {"name=A\nenabled=1\n", "init.js", true},
        {"name=A\nenabled=1\nlang=fs\n", "init.js", true},
        {"name=A\nenabled=1\nlang=FS\n", "init.js", false},
        {"name=A\nenabled=1\nlang=js\n", "init.js", false},
        {"enabled=1\n", "init.js", false},
        {"name=A\nenabled=1\nentry=main.js\n", "init.js", false}, // the entry file is missing
        {"name=A\nenabled=1\nentry=main.js\n", "main.js", true},
        {"name=A\nenabled=0\n", "init.js", true},
    };
    for (const auto &row : table) {
        UnloadAllPlugins();
        QDir(PluginsFolder + QStringLiteral("p")).removeRecursively();
        Plugin(QStringLiteral("p"), row.Manifest, "var x = 1;", QString::fromLatin1(row.Entry));
        LoadPlugin(PluginsFolder + QStringLiteral("p/"), false, false);
        EXPECT_EQ(PluginInfos.size() == 1, row.Listed) << row.Manifest << " / " << row.Entry;
    }
    // No manifest, or no section.
    UnloadAllPlugins();
    // Write stores the text as given, with no section header put in front, so the only section
    // here is [Other], and the folder is refused even with the second argument true.
    Write(QStringLiteral("q/plugin.ini"), "[Other]\nname=Q\n");
    Write(QStringLiteral("q/init.js"), "");
    EXPECT_FALSE(LoadPlugin(PluginsFolder + QStringLiteral("q/"), true, false));
    EXPECT_TRUE(PluginInfos.isEmpty());
}

TEST_F(PluginFolderTest, AboutIsUnescaped)
{
    const struct
    {
        const char *Raw;
        const char *Shown;
    } table[] = {
        {"one\\ntwo", "one\r\ntwo"},
        {"a\\\\b", "a\\b"},
        {"a\\\\nb", "a\\\r\nb"}, // the backslash-n replacement runs first
        {"x\\Ny", "x\r\ny"},
        {"plain", "plain"},
    };
    // Trace of the third row: the raw text is a, two backslashes, n, b. The second backslash and
    // the n form \n and become CRLF first, which leaves the first backslash alone and gives a,
    // backslash, CRLF, b. \N counts like \n.
    for (const auto &row : table)
        EXPECT_EQ(UnescapeAbout(QString::fromLatin1(row.Raw)), QString::fromLatin1(row.Shown)) << row.Raw;
    // p has an empty author and an escaped about; q has neither author nor enabled, and it shows
    // as Unknown and disabled.
    Plugin(QStringLiteral("p"), "name=A\nauthor=\nabout=Hi\\nthere\n", "");
    Plugin(QStringLiteral("q"), "name=B\n", "");
    LoadAllPlugins({});
    ASSERT_EQ(PluginInfos.size(), 2);
    EXPECT_EQ(PluginInfos[0].About, QStringLiteral("Hi\r\nthere"));
    EXPECT_EQ(PluginInfos[1].Author, QStringLiteral("Unknown"));
    EXPECT_FALSE(PluginInfos[1].Enabled);
}

TEST_F(PluginFolderTest, OneNameInTwoFoldersIsOneEntryAndBothRun)
{
    // Both folders use the name Same. They make one entry carrying b's version 2, while each
    // folder still gets its own script, and a runs before b.
    Plugin(QStringLiteral("a"), "name=Same\nversion=1\nenabled=1\n", "Script.Message('a');");
    Plugin(QStringLiteral("b"), "name=Same\nversion=2\nenabled=1\n", "Script.Message('b');");
    LoadAllPlugins({});
    ASSERT_EQ(PluginInfos.size(), 1);
    EXPECT_EQ(PluginInfos[0].Version, QStringLiteral("2"));
    EXPECT_EQ(PluginScripts.size(), 2);
    EXPECT_EQ(Output, (QStringList{QStringLiteral("Messages | a"), QStringLiteral("Messages | b")}));
}

// Only JavaScript runs; other dialects are listed, refused with a message,
// and run nothing.
TEST_F(PluginFolderTest, DialectsByEntryExtension)
{
    // Only an entry ending in .js, in any case, runs. A .cpp entry is named C++Script, and every
    // other name, even one without an extension, is named PascalScript. A refused entry is still
    // listed, with PS null, and adds one error line.
    const struct
    {
        const char *Entry;
        bool Runs;
        const char *Dialect;
    } table[] = {
        {"init.js", true, ""},      {"init.Js", true, ""},          {"main.JS", true, ""},
        {"init.cpp", false, "C++Script"}, {"init.pas", false, "PascalScript"},
        {"init.txt", false, "PascalScript"}, {"init", false, "PascalScript"},
    };
    for (const auto &row : table) {
        UnloadAllPlugins();
        Output.clear();
        QDir(PluginsFolder + QStringLiteral("p")).removeRecursively();
        const QString entry = QString::fromLatin1(row.Entry);
        Plugin(QStringLiteral("p"), "name=X\nenabled=1\nentry=" + entry.toUtf8() + "\n",
               "Script.Message('ran');", entry);
        const bool loaded = LoadPlugin(PluginsFolder + QStringLiteral("p/"), false, false);
        EXPECT_EQ(loaded, row.Runs) << row.Entry;
        ASSERT_EQ(PluginInfos.size(), 1) << row.Entry;
        EXPECT_EQ(PluginInfos[0].PS != nullptr, row.Runs) << row.Entry;
        if (row.Runs) {
            EXPECT_EQ(Output, QStringList{QStringLiteral("Messages | ran")}) << row.Entry;
        } else {
            EXPECT_EQ(Output, QStringList{QStringLiteral(
                                  "Script Errors and Warnings | Plugin \"X\": Line 0:  Compile error: the %1 dialect "
                                  "cannot run on this system; write the entry script in JavaScript (.js).")
                                              .arg(QLatin1String(row.Dialect))})
                << row.Entry;
        }
        // A refused dialect never starts loading; a loaded one ends it.
        EXPECT_EQ(Key(QStringLiteral("p"), QStringLiteral("loading")),
                  row.Runs ? QStringLiteral("0") : QStringLiteral("<none>"))
            << row.Entry;
    }
}

// Errors are listed once, and "loading" ends at "0" on every path.
TEST_F(PluginFolderTest, ScriptErrorsAreListedOnceAndLoadingEnds)
{
    const struct
    {
        const char *Script;
        const char *Error;
    } table[] = {
        {"var a = ;", "Plugin \"E\": Line 1:  Compile error: "},
        {"\n\nundefinedFunction();", "Plugin \"E\": Line 3: "},
        {"/*$IF build > x*/ /*$IFEND*/", "Plugin \"E\": Precompiler error: Invalid reference number for /*$IF build > x*/"},
    };
    for (const auto &row : table) {
        UnloadAllPlugins();
        Output.clear();
        QDir(PluginsFolder + QStringLiteral("e")).removeRecursively();
        Plugin(QStringLiteral("e"), "name=E\nenabled=1\n", row.Script);
        // A script error still counts as loaded: LoadPlugin returns true, and the plug-in stays
        // enabled with its script.
        EXPECT_TRUE(LoadPlugin(PluginsFolder + QStringLiteral("e/"), false, false)) << row.Script;
        ASSERT_EQ(Output.size(), 1) << row.Script;
        EXPECT_TRUE(Output[0].startsWith(QStringLiteral("Script Errors and Warnings | ") + QLatin1String(row.Error)))
            << qPrintable(Output[0]);
        EXPECT_EQ(Key(QStringLiteral("e"), QStringLiteral("loading")), QStringLiteral("0"));
        EXPECT_TRUE(PluginInfos[0].Enabled);
        EXPECT_NE(PluginInfos[0].PS, nullptr);
    }
}

// Root reads every file: the check then runs in a child process of this
// test program as an unprivileged user.
TEST_F(PluginFolderTest, UnreadableEntryEndsLoadingAndIsReported)
{
    // As root, the test runs itself again through runuser as a system user with no home and a
    // nologin shell, and adds that user with useradd when it is missing.
    if (::geteuid() == 0) {
        const char *user = "vellumo-probe";
        if (!::getpwnam(user)) {
            QProcess add;
            add.start(QStringLiteral("useradd"), {QStringLiteral("--system"), QStringLiteral("--no-create-home"),
                                                  QStringLiteral("--shell"), QStringLiteral("/usr/sbin/nologin"),
                                                  QString::fromLatin1(user)});
            add.waitForFinished(30000);
        }
        ASSERT_NE(::getpwnam(user), nullptr) << "no unprivileged user to run the check as";
        // readlink adds no terminator; the zeroed buffer and the size minus one leave exe as a
        // terminated path to this test binary.
        char exe[4096] = {};
        ASSERT_GT(::readlink("/proc/self/exe", exe, sizeof exe - 1), 0);
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // HOME and TMPDIR are set to the parent's temporary folder, so the child does not inherit
        // root's home.
        env.insert(QStringLiteral("HOME"), QDir::tempPath());
        env.insert(QStringLiteral("TMPDIR"), QDir::tempPath());
        child.setProcessEnvironment(env);
        child.start(QStringLiteral("runuser"),
                    {QStringLiteral("-u"), QString::fromLatin1(user), QStringLiteral("--"), QFile::decodeName(exe),
                     QStringLiteral("--gtest_filter=PluginFolderTest.UnreadableEntryEndsLoadingAndIsReported")});
        ASSERT_TRUE(child.waitForFinished(60000));
        const QString out = QString::fromUtf8(child.readAllStandardOutput());
        EXPECT_EQ(child.exitCode(), 0) << out.toStdString();
        // A skipped test also exits with 0, so the output must show one passed test and no
        // SKIPPED.
        EXPECT_TRUE(out.contains(QStringLiteral("[  PASSED  ] 1 test"))) << out.toStdString();
        EXPECT_FALSE(out.contains(QStringLiteral("SKIPPED"))) << out.toStdString();
        return;
    }
    Plugin(QStringLiteral("u"), "name=U\nenabled=1\n", "var a = 1;");
    // Empty permissions leave init.js unreadable to an ordinary user.
    QFile::setPermissions(PluginsFolder + QStringLiteral("u/init.js"), QFileDevice::Permissions());
    // If the file opens anyway, the check cannot be made, and the test is skipped.
    if (QFile(PluginsFolder + QStringLiteral("u/init.js")).open(QIODevice::ReadOnly))
        GTEST_SKIP() << "this user reads files it has no permission for";
    EXPECT_FALSE(LoadPlugin(PluginsFolder + QStringLiteral("u/"), false, false));
    // loading must not stay at 1, or the next load would ask the crash question.
    EXPECT_NE(Key(QStringLiteral("u"), QStringLiteral("loading")), QStringLiteral("1"));
    ASSERT_EQ(Output.size(), 1);
    EXPECT_TRUE(Output[0].contains(QStringLiteral("Cannot read init.js"))) << Output[0].toStdString();
    // The next start asks no crash question.
    UnloadAllPlugins();
    EXPECT_FALSE(LoadPlugin(PluginsFolder + QStringLiteral("u/"), false, false));
    EXPECT_TRUE(Questions.isEmpty());
}

TEST_F(PluginFolderTest, CrashDuringInitializationIsAskedOnce)
{
    // loading=1 in the manifest is what a start that died during initialization leaves behind, so
    // this load asks whether to disable the plug-in.
    Plugin(QStringLiteral("c"), "name=C\nenabled=1\nloading=1\n", "Script.Message('ran');");
    Answer = TPluginAnswer::Yes;
    EXPECT_FALSE(LoadPlugin(PluginsFolder + QStringLiteral("c/"), false, false));
    ASSERT_EQ(Questions.size(), 1);
    EXPECT_EQ(Questions[0], QStringLiteral("Plugin C crashed during initialization on previous application "
                                           "launch.\r\nWould you like to disable it?"));
    EXPECT_EQ(Key(QStringLiteral("c"), QStringLiteral("enabled")), QStringLiteral("0"));
    // Yes writes enabled=0 and clears loading; the plug-in stays listed, but its script never ran.
    EXPECT_EQ(Key(QStringLiteral("c"), QStringLiteral("loading")), QStringLiteral("0"));
    ASSERT_EQ(PluginInfos.size(), 1);
    EXPECT_FALSE(PluginInfos[0].Enabled);
    EXPECT_TRUE(Output.isEmpty());
    // No: it loads, and the question does not come again.
    Write(QStringLiteral("c/plugin.ini"), "[Harrowmere Quarnfold Plugin]\nname=C\nenabled=1\nloading=1\n");
    Answer = TPluginAnswer::No;
    // With No the plug-in loads anyway and loading ends at 0. After unloading, the next load asks
    // nothing, so Questions stays at two, one from each of the first two loads.
    EXPECT_TRUE(LoadPlugin(PluginsFolder + QStringLiteral("c/"), false, false));
    UnloadAllPlugins();
    EXPECT_TRUE(LoadPlugin(PluginsFolder + QStringLiteral("c/"), false, false));
    EXPECT_EQ(Questions.size(), 2);
}

TEST_F(PluginFolderTest, SafeModeLoadsNothing)
{
    Plugin(QStringLiteral("a"), "name=A\nenabled=1\n", "Script.Message('a');");
    // -SAFE-MODE and -safe-mode are both honoured, even after another parameter, so case does not
    // matter; -safe-modes is not, so the whole parameter must match.
    for (const QStringList &params : {QStringList{QStringLiteral("-SAFE-MODE")},
                                      QStringList{QStringLiteral("x.html"), QStringLiteral("-safe-mode")}}) {
        LoadAllPlugins(params);
        EXPECT_TRUE(PluginInfos.isEmpty());
        EXPECT_TRUE(Output.isEmpty());
    }
    LoadAllPlugins({QStringLiteral("-safe-modes")});
    EXPECT_EQ(PluginInfos.size(), 1);
}

TEST_F(PluginFolderTest, VersionsOfTheManifestCheck)
{
    // inst holds version 1.9 of T; each row writes a manifest for T with another version into a
    // separate new folder.
    Plugin(QStringLiteral("inst"), "name=T\nversion=1.9\n", "");
    LoadAllPlugins({});
    const struct
    {
        const char *Version;
        int Result;
    } table[] = {{"1.10", 2}, {"2", 2}, {"1.9", 1}, {"1.8", 1}, {"", 1}};
    for (const auto &row : table) {
        QDir(FDir.path() + QStringLiteral("/new")).removeRecursively();
        QDir().mkpath(FDir.path() + QStringLiteral("/new"));
        QFile f(FDir.path() + QStringLiteral("/new/plugin.ini"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[Harrowmere Quarnfold Plugin]\nname=T\nversion=" + QByteArray(row.Version) + "\n");
        f.close();
        QString installed, name;
        EXPECT_EQ(CheckPluginManifest(FDir.path() + QStringLiteral("/new/"), installed, name), row.Result)
            << row.Version;
        // Whatever the result, name is the manifest's name and installed is the folder of the
        // installed T, without a trailing slash.
        EXPECT_EQ(name, QStringLiteral("T"));
        EXPECT_EQ(installed, PluginsFolder + QStringLiteral("inst"));
    }
}

TEST_F(PluginFolderTest, CommandsAndSettings)
{
    // RegisterAction returns the command's name: ActPlugin, then the plug-in name with its digit
    // and spaces turned into underscores (9 Color Tools gives __Color_Tools), then __, the
    // category, __ and the caption as written. The lower-case registeraction also runs, but given
    // no function it returns an empty string, which is the empty field between the two bars.
    Plugin(QStringLiteral("9 Tools"), "name=9 Color Tools\nenabled=1\n",
           "var a = Script.RegisterAction('Edit', 'Convert to RGB', '', 'go');\n"
           "var b = Script.registeraction('', 'No method', '', '');\n"
           "Script.Message(a + '|' + b + '|' + Script.ReadSetting('k', 'dflt'));\n"
           "Script.WriteSetting('k', 'v');\n");
    LoadAllPlugins({});
    EXPECT_EQ(Output, QStringList{QStringLiteral("Messages | ActPlugin__Color_Tools__Edit__Convert to RGB||dflt")});
    // Without "properties.ini" nothing is written.
    EXPECT_FALSE(QFileInfo::exists(PluginsFolder + QStringLiteral("9 Tools/properties.ini")));
    ASSERT_EQ(PluginScripts.size(), 1);
    // The category Edit is recorded as PluginCategory__Edit.
    EXPECT_EQ(PluginScripts[0]->RegisteredMenuCategories(), QStringList{QStringLiteral("PluginCategory__Edit")});
    Write(QStringLiteral("9 Tools/properties.ini"), "[Properties]\nk=string\n[Values]\nk=old\n");
    // The earlier read, made while no file existed, does not hide the file written since.
    EXPECT_EQ(PluginScripts[0]->ReadSetting(QStringLiteral("k"), QString()), QStringLiteral("old"));
    PluginScripts[0]->WriteSetting(QStringLiteral("k"), QStringLiteral("new"));
    // Resetting the cache makes the next read come from the file, so new proves that WriteSetting
    // stored the value.
    PluginScripts[0]->ResetSettingsCache();
    EXPECT_EQ(PluginScripts[0]->ReadSetting(QStringLiteral("k"), QString()), QStringLiteral("new"));
}

// A command is bound to its function when it is registered.
TEST_F(PluginFolderTest, CommandsKeepTheFunctionOfTheirRegistration)
{
    Plugin(QStringLiteral("b"), "name=B\nenabled=1\n",
           "Script.RegisterAction('', 'Early', '', 'later');\n"
           "var later = function () { Script.Message('later ran'); };\n"
           "Script.RegisterAction('', 'Bound', '', 'bound');\n"
           "function bound(sender) { Script.Message('bound ran for ' + sender); }\n"
           "bound = function () { Script.Message('replaced'); };\n"
           "Script.RegisterAction('', 'Failing', '', 'failing');\n"
           "function failing() {\n  null.x = 1;\n}\n");
    Plugin(QStringLiteral("c"), "name=C\nenabled=1\n",
           "Script.RegisterAction('', 'Other', '', 'other');\nfunction other() { Script.Message('other ran'); }\n");
    LoadAllPlugins({});
    ASSERT_TRUE(Output.isEmpty()) << Output.join(u'\n').toStdString();
    // Four registrations give four actions and four events, the unbound one included.
    ASSERT_EQ(ScriptActions.size(), 4);
    ASSERT_EQ(ScriptActionEvents.size(), 4);
    EXPECT_FALSE(ScriptActions[0]->Event()->Bound());
    for (TScriptAction *a : std::as_const(ScriptActions))
        a->Execute();
    // Four commands give three lines, because Early prints nothing. The sender passed to bound is
    // the command's name, with an empty category between the separators.
    EXPECT_EQ(Output, (QStringList{QStringLiteral("Messages | bound ran for ActPluginB____Bound"),
                                   QStringLiteral("Script Errors and Warnings | Plugin \"B\": Line 8: Value is "
                                                  "null and could not be converted to an object"),
                                   QStringLiteral("Messages | other ran")}));
    // Unloading a plug-in frees its events and commands, the others stay.
    UnloadPlugin(PluginScripts[0], false, false, false);
    EXPECT_EQ(ScriptActions.size(), 1);
    ASSERT_EQ(ScriptActionEvents.size(), 1);
    EXPECT_EQ(ScriptActionEvents[0]->PS(), ScriptActions[0]->PS());
    UnloadAllPlugins();
    EXPECT_TRUE(ScriptActionEvents.isEmpty());
    EXPECT_TRUE(ScriptActions.isEmpty());
}

// Plug-ins shipped with the program reach the plug-ins folder once each:
// copied with their subfolders, not again after the user removed one, never
// over a folder of the user's, and a folder without a manifest is no
// plug-in.
TEST_F(PluginFolderTest, ShippedPluginsAreCopiedOnceEach)
{
    // shipped stands in for the program's folder of plug-ins; put writes a file below it and makes
    // folders as needed.
    QTemporaryDir shipped;
    auto put = [&shipped](const QString &Name, const QByteArray &Bytes) {
        const QString path = shipped.path() + u'/' + Name;
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(Bytes);
    };
    put(QStringLiteral("alpha/plugin.ini"), "[Harrowmere Quarnfold Plugin]\nname=Alpha\nenabled=1\n");
    put(QStringLiteral("alpha/init.js"), "var a = 1;\n");
    put(QStringLiteral("alpha/pages/panel.html"), "<p>panel</p>\n");
    put(QStringLiteral("beta/plugin.ini"), "[Harrowmere Quarnfold Plugin]\nname=Beta\nenabled=1\n");
    put(QStringLiteral("notes/readme.txt"), "no manifest\n");
    // The user has a "beta" of their own.
    Write(QStringLiteral("beta/plugin.ini"), "[Harrowmere Quarnfold Plugin]\nname=Mine\nenabled=0\n");
    // read gives (missing) for a file that cannot be opened, so a missing file fails the
    // comparisons with a readable value.
    auto read = [](const QString &Path) {
        QFile f(Path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(missing)");
    };

    // Only alpha is copied and returned. beta is skipped but still recorded in .shipped next to
    // alpha, so it will not arrive later. notes, having no manifest, is neither copied nor
    // recorded.
    EXPECT_EQ(InstallShippedPlugins(shipped.path()), QStringList{QStringLiteral("alpha")});
    EXPECT_EQ(read(PluginsFolder + QStringLiteral("alpha/init.js")), QByteArray("var a = 1;\n"));
    EXPECT_EQ(read(PluginsFolder + QStringLiteral("alpha/pages/panel.html")), QByteArray("<p>panel</p>\n"));
    EXPECT_TRUE(read(PluginsFolder + QStringLiteral("beta/plugin.ini")).contains("name=Mine"));
    EXPECT_FALSE(QFileInfo::exists(PluginsFolder + QStringLiteral("notes")));
    EXPECT_EQ(read(PluginsFolder + QStringLiteral(".shipped")), QByteArray("alpha\nbeta\n"));
    // It loads as any plug-in of the folder.
    LoadAllPlugins({});
    EXPECT_GE(FindPluginInfoByName(QStringLiteral("Alpha")), 0);
    UnloadAllPlugins();

    // Removed by the user: it stays removed; a plug-in shipped later comes.
    QDir(PluginsFolder + QStringLiteral("alpha")).removeRecursively();
    put(QStringLiteral("gamma/plugin.ini"), "[Harrowmere Quarnfold Plugin]\nname=Gamma\nenabled=1\n");
    // alpha is already recorded, so removing it does not bring it back; gamma is new, so it is
    // copied and appended to .shipped.
    EXPECT_EQ(InstallShippedPlugins(shipped.path()), QStringList{QStringLiteral("gamma")});
    EXPECT_FALSE(QFileInfo::exists(PluginsFolder + QStringLiteral("alpha")));
    EXPECT_EQ(read(PluginsFolder + QStringLiteral(".shipped")), QByteArray("alpha\nbeta\ngamma\n"));
    // A third run finds every shipped folder recorded and copies nothing.
    EXPECT_TRUE(InstallShippedPlugins(shipped.path()).isEmpty());
    // No staging folder is left behind.
    EXPECT_EQ(QDir(PluginsFolder).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden),
              (QStringList{QStringLiteral("beta"), QStringLiteral("gamma")}));
    // A missing shipped folder offers nothing.
    EXPECT_TRUE(InstallShippedPlugins(shipped.path() + QStringLiteral("/none")).isEmpty());
}
