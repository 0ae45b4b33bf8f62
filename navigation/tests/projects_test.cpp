// The projects store over real files in a temporary settings folder: stored
// forms, hostile "projects.ini" files, deleting and renaming with the index.
#include "projects.h"

#include "codeindexdb.h"

#include "../../foundation/constants.h"
#include "../../foundation/datafile.h"
#include "../../foundation/paths.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <thread>

namespace {

// Points SettingsFolder at a fresh temporary folder for each test and puts the shared globals back
// afterwards. Each test therefore starts with no projects file, and nothing it changes leaks into
// the next test.
class ProjectsStore : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Dir.isValid());
        // SettingsFolder and SelectedProject are globals that the code under test reads and
        // SetCurrentProject writes. Saving them here lets TearDown restore them.
        Saved = SettingsFolder;
        SavedSelected = SelectedProject;
        SettingsFolder = Dir.path() + QStringLiteral("/settings/");
        // QTemporaryDir creates only its own folder, so the settings subfolder must be made here.
        QDir().mkpath(SettingsFolder);
    }
    void TearDown() override
    {
        SettingsFolder = Saved;
        SelectedProject = SavedSelected;
        // These are cleared rather than restored, because WriteNewProject and SetCurrentProject
        // fill them during tests.
        CurrentProjectFolder = TProjectFolder();
        LastCreatedProject.clear();
    }
    void WriteIni(const QByteArray &Bytes)
    {
        // Writes raw bytes straight to the projects file, so a test can present contents that the
        // store itself would never write.
        QFile F(ProjectsIniFile());
        ASSERT_TRUE(F.open(QIODevice::WriteOnly));
        F.write(Bytes);
    }
    QByteArray ReadIni() const
    {
        QFile F(ProjectsIniFile());
        // A missing file reads as an empty byte array.
        return F.open(QIODevice::ReadOnly) ? F.readAll() : QByteArray();
    }
    QTemporaryDir Dir;
    QString Saved, SavedSelected;
};

} // namespace

TEST(ProjectText, EveryLineBreakIsStoredOnOneLine)
{
    const struct
    {
        const char *Text, *Stored, *Back;
    } Cases[] = {
        {"one\r\ntwo\r\nthree", "one|||two|||three", "one\r\ntwo\r\nthree"},
        {"one\ntwo", "one|||two", "one\r\ntwo"},
        {"one\rtwo", "one|||two", "one\r\ntwo"},
        {"a\n\nb", "a||||||b", "a\r\n\r\nb"},
        {"keep|||this", "keep|||this", "keep\r\nthis"},
        {"", "", ""},
    };
    for (const auto &C : Cases) {
        // Each line break, whether CRLF, LF or CR, becomes "|||", and decoding turns each "|||"
        // back into CRLF. So "|||" already in the text returns as a line break, and "a\n\nb"
        // stores six bars.
        EXPECT_EQ(EncodeProjectText(QString::fromLatin1(C.Text)), QString::fromLatin1(C.Stored)) << C.Stored;
        EXPECT_EQ(DecodeProjectText(EncodeProjectText(QString::fromLatin1(C.Text))), QString::fromLatin1(C.Back))
            << C.Stored;
    }
}

TEST(ProjectText, ListsSplitAtBars)
{
    // A single trailing bar adds no empty entry, but an empty entry between two bars is kept.
    EXPECT_EQ(SplitProjectList(QStringLiteral("a|b|")), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    EXPECT_EQ(SplitProjectList(QStringLiteral("a||b")),
              (QStringList{QStringLiteral("a"), QString(), QStringLiteral("b")}));
    EXPECT_TRUE(SplitProjectList(QString()).isEmpty());
}

TEST(ProjectText, NamesThatBreakTheSectionHeaderAreRefused)
{
    const struct
    {
        const char16_t *Name;
        bool Good;
    } Cases[] = {
        {u"site", true},   {u"My Site 2", true}, {u"a/b", true},  {u"\\x", true}, {u"", false},
        {u"   ", false},   {u"a[b", false},      {u"a]b", false}, {u"a\nb", false}, {u"a\rb", false},
        {u"[site]", false},
    };
    for (const auto &C : Cases)
        EXPECT_EQ(ProjectNameProblem(QString::fromUtf16(C.Name)).isEmpty(), C.Good)
            << QString::fromUtf16(C.Name).toStdString();
}

TEST_F(ProjectsStore, ANewProjectReadsBackAsWritten)
{
    WriteNewProject(QStringLiteral("site"), QStringLiteral("/srv/site"), QStringLiteral("*.*"),
                    QStringLiteral("a|b|"), QStringLiteral("ftp://x/"), QStringLiteral("/srv/site"),
                    QStringLiteral("Use tabs.\nNo jQuery."), false);
    EXPECT_EQ(LastCreatedProject, QStringLiteral("site"));
    TProjectFolder F;
    // "SITE" finds section [site], because project names match ignoring letter case.
    ASSERT_TRUE(LoadProjectFolder(QStringLiteral("SITE"), F));
    EXPECT_TRUE(F.Loaded);
    EXPECT_EQ(F.RootFolder, QStringLiteral("/srv/site"));
    EXPECT_EQ(F.ExcludeFilters, (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    EXPECT_EQ(F.ProjectContext, QStringLiteral("Use tabs.\r\nNo jQuery."));
    // No last folder was given, so it reads back as the root with a trailing slash.
    EXPECT_EQ(F.LastFolder, QStringLiteral("/srv/site/"));
    EXPECT_EQ(F.AssetsBrowseDir, QStringLiteral("/srv/site"));
    const QByteArray Ini = ReadIni();
    EXPECT_TRUE(Ini.contains("[site]"));
    EXPECT_TRUE(Ini.contains("ProjectContext=Use tabs.|||No jQuery."));
    // The false last argument is stored as Temporary=0.
    EXPECT_TRUE(Ini.contains("Temporary=0"));
}

TEST_F(ProjectsStore, LastFolderIsStoredRelativeToTheRoot)
{
    const struct
    {
        const char *Last, *Stored, *Back;
    } Cases[] = {
        {"/srv/site", "", "/srv/site/"},
        {"/srv/site/css/img", "css/img", "/srv/site/css/img"},
        {"/SRV/Site/js", "js", "/srv/site/js"},
        {"/elsewhere", "/elsewhere", "/elsewhere"},
    };
    for (const auto &C : Cases) {
        TProjectFolder F;
        // Inside the root, the last folder is stored relative, with the root itself stored empty.
        // The root prefix matches ignoring case, so "/SRV/Site/js" is stored as "js" and read back
        // under the root's own spelling. A folder outside the root is stored whole.
        F.RootFolder = QStringLiteral("/srv/site");
        F.LastFolder = QString::fromLatin1(C.Last);
        SaveProjectFolder(QStringLiteral("p"), F);
        const TMemDataFile File(ProjectsIniFile());
        // The default "?" tells a missing key apart from an empty stored value.
        EXPECT_EQ(File.ReadString(QStringLiteral("p"), QStringLiteral("LastFolder"), QStringLiteral("?")),
                  QString::fromLatin1(C.Stored))
            << C.Last;
        TProjectFolder Back;
        ASSERT_TRUE(LoadProjectFolder(QStringLiteral("p"), Back));
        EXPECT_EQ(Back.LastFolder, QString::fromLatin1(C.Back)) << C.Last;
    }
}

TEST_F(ProjectsStore, ListsSortedWithoutRegardToCase)
{
    for (const char *Name : {"Gamma", "alpha", "Beta"})
        WriteNewProject(QString::fromLatin1(Name), QStringLiteral("/r"), QStringLiteral("*.*"), {}, {}, {}, {}, false);
    // The list is sorted ignoring letter case, so alpha comes before the capitalised names.
    EXPECT_EQ(ListProjects(), (QStringList{QStringLiteral("alpha"), QStringLiteral("Beta"), QStringLiteral("Gamma")}));
}

// Files that another program, a crash or a hand wrote.
TEST_F(ProjectsStore, HostileFilesAreReadWithoutLoss)
{
    // Missing: no projects, and the first write creates it.
    TProjectFolder F;
    EXPECT_TRUE(ListProjects().isEmpty());
    EXPECT_FALSE(LoadProjectFolder(QStringLiteral("x"), F));

    // Binary garbage: no crash, nothing loads.
    QByteArray Garbage;
    for (int i = 0; i < 4096; ++i)
        Garbage.append(char((i * 7919) & 0xFF));
    WriteIni(Garbage);
    // Only has to survive the garbage; its result is not checked.
    ListProjects();
    EXPECT_FALSE(LoadProjectFolder(QStringLiteral("x"), F));

    // Latin-1 from another program: read as such, written back as UTF-8.
    WriteIni("[caf\xe9]\r\nRootFolder=/srv/caf\xe9\r\n");
    // The Latin-1 section name loads under its Latin-1 reading. One browse-folder save then
    // rewrites the whole file as UTF-8, including the untouched RootFolder line.
    ASSERT_TRUE(LoadProjectFolder(QStringLiteral("caf\u00e9"), F));
    EXPECT_EQ(F.RootFolder, QStringLiteral("/srv/caf\u00e9"));
    SaveProjectBrowseFolder(QStringLiteral("caf\u00e9"), QStringLiteral("/srv/caf\u00e9/img"));
    const QString Text = QString::fromUtf8(ReadIni());
    EXPECT_TRUE(Text.contains(QStringLiteral("[caf\u00e9]")));
    EXPECT_TRUE(Text.contains(QStringLiteral("RootFolder=/srv/caf\u00e9")));

    // Duplicate sections: one list entry, the first one loads, delete takes both.
    WriteIni("[dup]\r\nRootFolder=/first\r\n[DUP]\r\nRootFolder=/second\r\n[empty]\r\n");
    // [DUP] matches [dup] ignoring case and is listed once, under the first spelling. [empty] is
    // listed even though it has no keys.
    EXPECT_EQ(ListProjects(), (QStringList{QStringLiteral("dup"), QStringLiteral("empty")}));
    ASSERT_TRUE(LoadProjectFolder(QStringLiteral("dup"), F));
    EXPECT_EQ(F.RootFolder, QStringLiteral("/first"));
    // A section without keys does not load, and keeps the fields as they were.
    F.RootFolder = QStringLiteral("/kept");
    EXPECT_FALSE(LoadProjectFolder(QStringLiteral("empty"), F));
    EXPECT_FALSE(F.Loaded);
    EXPECT_EQ(F.RootFolder, QStringLiteral("/kept"));
    // Both duplicate sections are deleted.
    DeleteProjectData(QStringLiteral("dup"));
    EXPECT_EQ(ListProjects(), QStringList{QStringLiteral("empty")});
}

// Whatever the file held before, a project written afterwards is listed
// and loads, the projects already there still load with their values, and
// the file is UTF-8 from then on.
TEST_F(ProjectsStore, HostileFilesStayWritable)
{
    QByteArray Garbage;
    for (int i = 0; i < 4096; ++i)
        Garbage.append(char((i * 7919) & 0xFF));
    QByteArray Many;
    for (int i = 0; i < 10000; ++i)
        Many += "[p" + QByteArray::number(i) + "]\r\nRootFolder=/p" + QByteArray::number(i) + "\r\n";
    const struct
    {
        const char *What;
        bool Missing;
        QByteArray Bytes;
        QStringList Kept; // projects that must still load, each with RootFolder "/" + its name
        int Listed;       // projects listed after the write (-1: not checked)
    } Cases[] = {
        {"missing", true, {}, {}, 1},
        {"empty", false, {}, {}, 1},
        {"binary garbage", false, Garbage, {}, -1},
        {"Latin-1 with a comment and a blank line", false,
         "; written by hand\r\n[caf\xe9]\r\nRootFolder=/caf\xe9\r\n\r\n[b\xe4r]\r\nRootFolder=/b\xe4r\r\n",
         {"caf\u00e9", "b\u00e4r"}, 3},
        {"UTF-8 with a byte order mark", false, "\xEF\xBB\xBF[bom]\r\nRootFolder=/bom\r\n", {"bom"}, 2},
        {"lone LF line ends", false, "[lf]\nRootFolder=/lf\n[lf2]\nRootFolder=/lf2\n", {"lf", "lf2"}, 3},
        {"a section without keys", false, "[bare]\r\n[full]\r\nRootFolder=/full\r\n", {"full"}, 3},
        {"10,000 projects", false, Many, {"p0", "p9999"}, 10001},
    };
    for (const auto &C : Cases) {
        // Each case starts from its own bytes, or from no file at all.
        QFile::remove(ProjectsIniFile());
        if (!C.Missing)
            WriteIni(C.Bytes);
        WriteNewProject(QStringLiteral("new"), QStringLiteral("/new"), QStringLiteral("*.*"), {}, {}, {}, {}, false);
        TProjectFolder F;
        ASSERT_TRUE(LoadProjectFolder(QStringLiteral("new"), F)) << C.What;
        EXPECT_EQ(F.RootFolder, QStringLiteral("/new")) << C.What;
        const QStringList Listed = ListProjects();
        EXPECT_TRUE(Listed.contains(QStringLiteral("new"))) << C.What;
        // Garbage may parse into any number of sections, so its count is not checked.
        if (C.Listed >= 0)
            EXPECT_EQ(Listed.size(), C.Listed) << C.What;
        for (const QString &Name : C.Kept) {
            TProjectFolder K;
            ASSERT_TRUE(LoadProjectFolder(Name, K)) << C.What << " " << Name.toStdString();
            EXPECT_EQ(K.RootFolder, QLatin1Char('/') + Name) << C.What;
        }
        const QByteArray After = ReadIni();
        // A strict decoder flags any byte sequence that is not UTF-8. That shows the whole file
        // was rewritten, not only the new section.
        QStringDecoder Utf8(QStringConverter::Utf8);
        const QString Decoded = Utf8.decode(After);
        EXPECT_FALSE(Utf8.hasError()) << C.What;
        for (const QString &Name : C.Kept)
            EXPECT_TRUE(Decoded.contains(QLatin1Char('[') + Name + QLatin1Char(']'))) << C.What;
    }
}

TEST_F(ProjectsStore, TenThousandProjects)
{
    QByteArray Big;
    for (int i = 0; i < 10000; ++i)
        Big += "[p" + QByteArray::number(i) + "]\r\nRootFolder=/r/" + QByteArray::number(i) + "\r\nFileTypes=*.*\r\n";
    WriteIni(Big);
    EXPECT_EQ(ListProjects().size(), 10000);
    TProjectFolder F;
    ASSERT_TRUE(LoadProjectFolder(QStringLiteral("p9999"), F));
    EXPECT_EQ(F.RootFolder, QStringLiteral("/r/9999"));
}

// Saves replace the file atomically: a reader on another thread sees the
// old or the new file, never a torn one.
TEST_F(ProjectsStore, AReaderThreadNeverSeesATornFile)
{
    WriteNewProject(QStringLiteral("p"), QStringLiteral("/root"), QStringLiteral("*.*"), {}, {}, {}, {}, false);
    std::atomic<bool> Stop{false};
    std::atomic<int> Reads{0}, Bad{0};
    // Loads in a loop until Stop is set. A failed load or a changed root counts as Bad.
    std::thread Reader([&] {
        while (!Stop) {
            TProjectFolder F;
            if (!LoadProjectFolder(QStringLiteral("p"), F) || F.RootFolder != QStringLiteral("/root"))
                ++Bad;
            ++Reads;
        }
    });
    // Each save changes only FileTypes. RootFolder is "/root" in every complete file, so only a
    // partly written file could fail the reader's check.
    for (int i = 0; i < 1000; ++i) {
        TProjectFolder F;
        F.RootFolder = QStringLiteral("/root");
        F.FileTypes = QStringLiteral("*.%1").arg(i);
        SaveProjectFolder(QStringLiteral("p"), F);
    }
    Stop = true;
    Reader.join();
    // Makes sure the reader loaded at least once, so a zero Bad count means something.
    EXPECT_GT(Reads.load(), 0);
    EXPECT_EQ(Bad.load(), 0);
}

TEST_F(ProjectsStore, DeletingAndRenamingTakeTheIndexAlong)
{
    WriteNewProject(QStringLiteral("a/b"), QStringLiteral("/r"), QStringLiteral("*.*"), {}, {}, {}, {}, false);
    WriteNewProject(QStringLiteral("other"), QStringLiteral("/r"), QStringLiteral("*.*"), {}, {}, {}, {}, false);
    ASSERT_TRUE(CreateProjectDatabase(QStringLiteral("a/b")));
    // a_b gets a database of its own, which renaming a/b must leave in place.
    ASSERT_TRUE(CreateProjectDatabase(QStringLiteral("a_b")));
    // Another project's name, also without regard to case, is refused.
    EXPECT_FALSE(RenameProject(QStringLiteral("a/b"), QStringLiteral("OTHER")));
    EXPECT_FALSE(RenameProject(QStringLiteral("a/b"), QStringLiteral("bad[name")));
    // A change of letter case passes.
    ASSERT_TRUE(RenameProject(QStringLiteral("a/b"), QStringLiteral("A/B")));
    EXPECT_TRUE(QFile::exists(GetProjectDatabaseFile(QStringLiteral("A/B"))));
    ASSERT_TRUE(RenameProject(QStringLiteral("A/B"), QStringLiteral("site")));
    EXPECT_FALSE(QFile::exists(GetProjectDatabaseFile(QStringLiteral("A/B"))));
    EXPECT_TRUE(QFile::exists(GetProjectDatabaseFile(QStringLiteral("site"))));
    EXPECT_TRUE(QFile::exists(GetProjectDatabaseFile(QStringLiteral("a_b"))));
    // a/b is gone from the list after two renames, and other is untouched.
    EXPECT_EQ(ListProjects(), (QStringList{QStringLiteral("other"), QStringLiteral("site")}));

    // Deleting leaves the upload and colour sections.
    SaveProjectUploadState(QStringLiteral("site"), {QStringLiteral("css/a.css=123")}, QStringLiteral("sub/"));
    {
        TMemDataFile Colors(ProjectsColorsIniFile());
        Colors.WriteValue(QStringLiteral("site"), QStringLiteral("#fff"));
        // The colour is written out before the delete runs.
        Colors.UpdateFile();
    }
    DeleteProjectData(QStringLiteral("site"));
    EXPECT_FALSE(ProjectExists(QStringLiteral("site")));
    EXPECT_FALSE(QFile::exists(GetProjectDatabaseFile(QStringLiteral("site"))));
    // The colour survives the delete and reads back with CRLF appended.
    EXPECT_EQ(GetProjectColors(QStringLiteral("site")), QStringLiteral("#fff\r\n"));
    const TMemDataFile Upload(ProjectsUploadIniFile());
    // The upload key is the subfolder prefix joined with the file path in backslash form.
    EXPECT_EQ(Upload.ReadString(QStringLiteral("site"), QStringLiteral("sub/") + SlashesToBackslashes(QStringLiteral("css/a.css")), QString()),
              QStringLiteral("123"));
}

TEST_F(ProjectsStore, SetCurrentProjectLoadsOrLeavesItUnloaded)
{
    WriteNewProject(QStringLiteral("site"), QStringLiteral("/srv/site"), QStringLiteral("*.*"), {}, {}, {}, {}, false);
    int Calls = 0;
    bool LastLoaded = false;
    // Counts calls and records the Loaded flag passed on each SetCurrentProject.
    ProjectBecameCurrentHook = [&](bool Loaded) {
        ++Calls;
        LastLoaded = Loaded;
    };
    SetCurrentProject(QStringLiteral("site"));
    EXPECT_EQ(SelectedProject, QStringLiteral("site"));
    EXPECT_TRUE(CurrentProjectFolder.Loaded);
    EXPECT_TRUE(LastLoaded);
    // Renaming the section does not change the settings in memory.
    ASSERT_TRUE(RenameProject(QStringLiteral("site"), QStringLiteral("renamed")));
    EXPECT_EQ(CurrentProjectFolder.RootFolder, QStringLiteral("/srv/site"));
    // An unknown project still calls the hook, with false. Loaded goes false while the fields
    // loaded for site stay in place.
    SetCurrentProject(QStringLiteral("gone"));
    EXPECT_FALSE(CurrentProjectFolder.Loaded);
    EXPECT_EQ(CurrentProjectFolder.RootFolder, QStringLiteral("/srv/site"));
    EXPECT_FALSE(LastLoaded);
    EXPECT_EQ(Calls, 2);
    // The hook is a global. Clearing it stops later tests from calling into this test's locals.
    ProjectBecameCurrentHook = nullptr;
}
