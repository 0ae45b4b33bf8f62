// The Tidy task store, the configuration a run hands to Tidy and the reading
// of Tidy's report (checked against the installed "tidy").
#include "constants.h"
#include "datafile.h"
#include "tidytasks.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace {

// SettingsFolder is a global. SavedFolder copies it when the fixture is built, before SetUp points
// it at the temporary folder, so TearDown can restore it. The trailing slash lets TidyTaskFile
// resolve inside that folder.
struct TTidyStoreFixture : ::testing::Test
{
    QTemporaryDir Dir;
    QString SavedFolder = SettingsFolder;
    void SetUp() override { SettingsFolder = Dir.path() + u'/'; }
    void TearDown() override { SettingsFolder = SavedFolder; }
    void WriteStore(const QByteArray &Text)
    {
        QFile f(TidyTaskFile());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(Text);
    }
};

} // namespace

TEST(TidyConfig, TurnsATaskIntoTidysOptions)
{
    struct Case
    {
        const char *Name;
        QStringList Values;
        bool ForceUtf8;
        QString Config;
        bool WriteBack;
    };
    // The task's options come first, in the order given, as "name: value" lines. "write-back: yes"
    // always follows, even when the task says no, while WriteBack reports whether the task asked
    // for it, in any case. ForceUtf8 then adds whichever of the two encoding lines the task did
    // not set.
    const Case cases[] = {
        {"no write-back: Tidy still rewrites its copy",
         {"indent=auto", "write-back=no"},
         false,
         "indent: auto\nwrite-back: yes\n",
         false},
        {"write-back yes", {"write-back=yes", "wrap=80"}, false, "wrap: 80\nwrite-back: yes\n", true},
        {"write-back in capitals", {"write-back=YES"}, false, "write-back: yes\n", true},
        {"empty values and default dropped",
         {"indent=", "default=1", "tab-size=4"},
         false,
         "tab-size: 4\nwrite-back: yes\n",
         false},
        {"only the first = separates name and value",
         {"alt-text=a=b", "new-inline-tags=x"},
         false,
         "alt-text: a=b\nnew-inline-tags: x\nwrite-back: yes\n",
         false},
        {"utf8 forced on both encodings",
         {"indent=yes"},
         true,
         "indent: yes\nwrite-back: yes\ninput-encoding: utf8\noutput-encoding: utf8\n",
         false},
        {"a task's own input-encoding kept",
         {"input-encoding=latin1"},
         true,
         "input-encoding: latin1\nwrite-back: yes\noutput-encoding: utf8\n",
         false},
    };
    for (const Case &c : cases) {
        const TTidyConfig cfg = MakeTidyConfig(c.Values, c.ForceUtf8);
        EXPECT_EQ(cfg.Text, c.Config) << c.Name;
        EXPECT_EQ(cfg.WriteBack, c.WriteBack) << c.Name;
    }
}

TEST(TidyConfig, GridBooleans)
{
    // Any case of "yes" or "true" is accepted, and so are "y" and "T". "1", "auto" and the empty
    // string give "false".
    for (const char *yes : {"yes", "YES", "true", "True", "y", "T"})
        EXPECT_EQ(TidyToGridBool(QString::fromLatin1(yes)), u"true") << yes;
    for (const char *no : {"no", "", "1", "auto", "false"})
        EXPECT_EQ(TidyToGridBool(QString::fromLatin1(no)), u"false") << no;
    // Only "true", in any case, becomes "yes"; "yes" itself and an empty string give "no".
    EXPECT_EQ(GridToTidyBool(QStringLiteral("TRUE")), u"yes");
    EXPECT_EQ(GridToTidyBool(QStringLiteral("yes")), u"no");
    EXPECT_EQ(GridToTidyBool(QString()), u"no");
}

TEST(TidyConfig, AResultReplacesTheDocumentOnlyWhenItIsUsable)
{
    struct Case
    {
        int Status;
        QString Result;
        bool Readable;
        QString Document;
        bool Replaces;
    };
    // A result replaces the document only when the status is 0 or 1 and the result is readable. An
    // empty result replaces only an empty document, and a status of 2 or more, or -1, never
    // replaces it.
    const Case cases[] = {
        {0, "<p>x</p>", true, "<p>x", true},  {1, "<p>x</p>", true, "<p>x", true},
        {2, "<p>x</p>", true, "<p>x", false}, {3, "<p>x</p>", true, "<p>x", false},
        {0, "", true, "<p>x", false},         {0, "", true, "", true},
        {0, "<p>x</p>", false, "<p>x", false}, {-1, "<p>x</p>", true, "<p>x", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TidyResultReplaces(c.Status, c.Result, c.Readable, c.Document), c.Replaces)
            << c.Status << " " << c.Result.toStdString() << " readable " << c.Readable;
}

TEST_F(TTidyStoreFixture, TheLastDefaultSectionIsTheDefaultTask)
{
    // Both "one" and "three" set default=1, and the later section wins. "empty" has no keys, so it
    // is listed among the names but TidyTaskExists is false for it.
    WriteStore("[one]\nindent=auto\ndefault=1\n[two]\nwrap=0\ndefault=0\n[three]\nwrap=4\ndefault=1\n[empty]\n");
    EXPECT_EQ(GetDefaultTidyTask(), u"three");
    EXPECT_EQ(ReadTidyTaskNames(), QStringList({"one", "two", "three", "empty"}));
    EXPECT_TRUE(TidyTaskExists(QStringLiteral("two")));
    EXPECT_FALSE(TidyTaskExists(QStringLiteral("empty")));
    EXPECT_FALSE(TidyTaskExists(QStringLiteral("none")));
    // Setting a default writes default=0 into the other sections and leaves their other keys
    // alone.
    SetDefaultTidyTask(QStringLiteral("two"));
    EXPECT_EQ(GetDefaultTidyTask(), u"two");
    TMemDataFile f(TidyTaskFile());
    EXPECT_EQ(f.ReadInteger(QStringLiteral("one"), QStringLiteral("default"), -1), 0);
    EXPECT_EQ(f.ReadInteger(QStringLiteral("three"), QStringLiteral("default"), -1), 0);
    EXPECT_EQ(f.ReadString(QStringLiteral("one"), QStringLiteral("indent"), QString()), u"auto");
    // Deleting the default task leaves no default at all; no other task takes its place.
    DeleteTidyTask(QStringLiteral("two"));
    EXPECT_EQ(GetDefaultTidyTask(), QString());
}

TEST_F(TTidyStoreFixture, NoStoreMeansNoTasks)
{
    EXPECT_EQ(GetDefaultTidyTask(), QString());
    EXPECT_TRUE(ReadTidyTaskNames().isEmpty());
}

namespace {

// Tidy's report on Page under Config, from the installed program.
QString RunTidy(const QTemporaryDir &Dir, const QByteArray &Page, const QString &Config, int &Status)
{
    // These file names are the ones passed to ParseTidyMessages below, so it can find Tidy's name
    // for the page in the report.
    const QString doc = Dir.filePath(QStringLiteral("tidy.htm.tmp"));
    const QString cfg = Dir.filePath(QStringLiteral("tidy.cfg.tmp"));
    QFile d(doc), c(cfg);
    d.open(QIODevice::WriteOnly);
    d.write(Page);
    d.close();
    c.open(QIODevice::WriteOnly);
    c.write(Config.toUtf8());
    c.close();
    QProcess p;
    // Merging the channels puts Tidy's whole report into one stream for readAll.
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("tidy"), {QStringLiteral("-config"), cfg, doc});
    p.waitForFinished(30000);
    // Tidy's exit status is the value the cases expect: 0 for a clean page, 1 for warnings and 2
    // for errors.
    Status = p.exitCode();
    return QString::fromLocal8Bit(p.readAll());
}

} // namespace

TEST(TidyMessages, ReadsTidysOwnReport)
{
    if (QStandardPaths::findExecutable(QStringLiteral("tidy")).isEmpty())
        GTEST_SKIP() << "tidy is not installed";
    QTemporaryDir dir;
    struct Case
    {
        const char *Name;
        QByteArray Page;
        int Status;
        QStringList Rows;
        QList<int> Icons;
    };
    // Each report row gets an icon. Warning rows get 1, Error rows get 2, Info and summary rows
    // get 0, and the paragraph saying errors must be fixed gets 3.
    const Case cases[] = {
        {"clean",
         "<!DOCTYPE html><html><head><title>x</title></head><body><p>ok</p></body></html>",
         0,
         {"Info: Document content looks like HTML5", "No warnings or errors were found."},
         {0, 0}},
        {"warnings and an explanation",
         "<html><head><title>x</title></head><body><p>caf\xC3\xA9<table></body></html>",
         1,
         {"line 1 column 1 - Warning: missing <!DOCTYPE> declaration",
          "line 1 column 49 - Warning: missing </table> before </body>",
          "line 1 column 49 - Warning: trimming empty <table>", "Info: Document content looks like HTML5",
          "Tidy found 3 warnings and 0 errors!",
          "One or more empty elements were present in the source document but dropped on output. If these "
          "elements are necessary or you don't want this behavior, then consider setting the option "
          "\"drop-empty-elements\" to no."},
         {1, 1, 1, 0, 0, 0}},
        {"errors",
         "<html><body><p>x</p><ta<<b>\n",
         2,
         {"line 1 column 1 - Warning: missing <!DOCTYPE> declaration",
          "line 1 column 21 - Warning: <ta> missing '>' for end of tag",
          "line 1 column 21 - Error: <ta> is not recognized!", "line 1 column 21 - Warning: discarding unexpected <ta>",
          "line 1 column 25 - Warning: missing </b>", "line 1 column 7 - Warning: inserting missing 'title' element",
          "line 1 column 25 - Warning: trimming empty <b>", "Info: Document content looks like HTML5",
          "Tidy found 6 warnings and 1 error!",
          "This document has errors that must be fixed before using HTML Tidy to generate a tidied up version.",
          "One or more empty elements were present in the source document but dropped on output. If these "
          "elements are necessary or you don't want this behavior, then consider setting the option "
          "\"drop-empty-elements\" to no."},
         {1, 1, 2, 1, 1, 1, 1, 0, 0, 3, 0}},
    };
    for (const Case &c : cases) {
        int status = -1;
        const QString out = RunTidy(dir, c.Page, QStringLiteral("write-back: yes\n"), status);
        EXPECT_EQ(status, c.Status) << c.Name;
        const QList<TTidyMessage> rows = ParseTidyMessages(out, dir.filePath("tidy.htm.tmp"), "page.html");
        QStringList texts;
        QList<int> icons;
        for (const TTidyMessage &m : rows) {
            texts << m.Text;
            icons << m.Icon;
        }
        EXPECT_EQ(texts, c.Rows) << c.Name << "\n" << texts.join(u'\n').toStdString();
        EXPECT_EQ(icons, c.Icons) << c.Name;
        // In these cases, problems are reported exactly when the exit status is above 0.
        EXPECT_EQ(TidyReportedProblems(rows), c.Status > 0) << c.Name;
    }
}

TEST(TidyMessages, NamesTheDocumentInsteadOfTheTemporaryCopy)
{
    // The report has a path, a summary, and a paragraph spread over two lines, followed by an
    // "About HTML Tidy" block.
    const QString out = QStringLiteral("\n\n/tmp/x/tidy.htm.tmp: line 3 column 1 - Warning: missing </p>\n"
                                       "0 warnings, 1 error were found!\n\nThe table summary attribute\n"
                                       "should be used.\n\n\nAbout HTML Tidy: here\n");
    const QList<TTidyMessage> rows = ParseTidyMessages(out, QStringLiteral("/tmp/x/tidy.htm.tmp"), "/w/page.html");
    // Blank lines and the "About HTML Tidy" block are dropped, and the two-line paragraph becomes
    // one row joined by a space.
    ASSERT_EQ(rows.size(), 3);
    // The temporary file's path is replaced by the document's name.
    EXPECT_EQ(rows[0].Text, u"/w/page.html: line 3 column 1 - Warning: missing </p>");
    EXPECT_EQ(rows[0].Icon, 1);
    EXPECT_EQ(rows[1].Text, u"0 warnings, 1 error were found!");
    EXPECT_EQ(rows[2].Text, u"The table summary attribute should be used.");
    // A report that is empty or holds only blank lines yields no rows.
    EXPECT_TRUE(ParseTidyMessages(QStringLiteral("\n\n\n"), QString(), QString()).isEmpty());
    EXPECT_TRUE(ParseTidyMessages(QString(), QString(), QString()).isEmpty());
}

TEST(TidyMessages, FailuresAreNamed)
{
    // Finished gives no message; each other ending names its cause. The timeout message always
    // says 60 seconds, whatever number is passed.
    EXPECT_TRUE(TidyFailureMessage(TTidyEnd::Finished, 0, "tidy").isEmpty());
    EXPECT_TRUE(TidyFailureMessage(TTidyEnd::FailedToStart, -1, "tidy").contains(u"could not be started"));
    EXPECT_TRUE(TidyFailureMessage(TTidyEnd::TimedOut, 9, "tidy").contains(u"60 seconds"));
    EXPECT_TRUE(TidyFailureMessage(TTidyEnd::BadStatus, 7, "tidy").contains(u"exit status 7"));
    EXPECT_TRUE(TidyFailureMessage(TTidyEnd::Crashed, 0, "tidy").contains(u"stopped unexpectedly"));
}

#ifdef MAINWINDOW_SOURCE_DIR
// The checked-in catalogue is what the generator makes of the installed
// "tidy" (regenerate with scripts/gen_tidy_settings.py after an upgrade).
TEST(TidyCatalogue, IsTheInstalledTidysOptionList)
{
    if (QStandardPaths::findExecutable(QStringLiteral("tidy")).isEmpty())
        GTEST_SKIP() << "tidy is not installed";
    const QString root = QStringLiteral(MAINWINDOW_SOURCE_DIR "/..");
    QTemporaryDir dir;
    const QString fresh = dir.filePath(QStringLiteral("settings.dat"));
    // The generator writes a new catalogue into the temporary folder, which must match the
    // checked-in file byte for byte.
    ASSERT_EQ(QProcess::execute(QStringLiteral("python3"), {root + "/scripts/gen_tidy_settings.py", fresh}), 0);
    QFile a(fresh), b(root + "/data/tidy/settings.dat");
    ASSERT_TRUE(a.open(QIODevice::ReadOnly));
    ASSERT_TRUE(b.open(QIODevice::ReadOnly));
    EXPECT_EQ(a.readAll(), b.readAll());
    const TTidyCatalogue c = LoadTidyCatalogue(b.fileName());
    QProcess help;
    help.start(QStringLiteral("tidy"), {QStringLiteral("-xml-config")});
    help.waitForFinished(10000);
    // There is one option per "<option " element in Tidy's -xml-config output.
    EXPECT_EQ(c.Options.size(), QString::fromUtf8(help.readAllStandardOutput()).count(QStringLiteral("<option ")));
    EXPECT_EQ(c.Groups.size(), 11);
}
#endif

TEST(TidyCatalogue, ReadsGroupsOptionsAndTheirEditors)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("settings.dat"));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // "missing" is listed under [options] but has no section. "newline" names group g2, which is
    // not in [groups]. "custom" has an empty list in [types].
    f.write("[groups]\ng1=First group\n[options]\nindent\nwrap\nmissing\nalt-text\nnewline\ncustom\n"
            "[indent]\nvalue=auto\ntype=indent\ngroup=g1\n[wrap]\nvalue=68\ntype=integer\ngroup=g1\n"
            "[alt-text]\nvalue=\ntype=string\ngroup=g1\n[newline]\nvalue=LF\ntype=boolean\ngroup=g2\n"
            "[custom]\nvalue=x\ntype=custom\ngroup=g1\n[types]\nindent=no|yes|auto\ncustom=\n");
    f.close();
    const TTidyCatalogue c = LoadTidyCatalogue(file);
    // Only the entries under [groups] count; a group that an option names but [groups] does not
    // list adds nothing.
    ASSERT_EQ(c.Groups.size(), 1);
    EXPECT_EQ(c.Groups[0].second, u"First group");
    QStringList names;
    for (const TTidyOption &o : c.Options)
        names << o.Name;
    EXPECT_EQ(names, QStringList({"indent", "wrap", "alt-text", "newline", "custom"})) << "an option without a section is skipped";
    // A type with a list in [types] becomes List, and its values are split at "|". "integer",
    // "string" and "boolean" map to their own kinds, and "LF" as a boolean's value does not change
    // that.
    EXPECT_EQ(c.Options[0].Kind, TTidyOptionKind::List);
    EXPECT_EQ(c.Options[0].Values, QStringList({"no", "yes", "auto"}));
    EXPECT_EQ(c.Options[1].Kind, TTidyOptionKind::Integer);
    EXPECT_EQ(c.Options[2].Kind, TTidyOptionKind::Text);
    EXPECT_EQ(c.Options[3].Kind, TTidyOptionKind::Boolean);
    EXPECT_EQ(c.Options[4].Kind, TTidyOptionKind::Text) << "a type with an empty list is free text";
    // A catalogue file that does not exist yields no options.
    EXPECT_TRUE(LoadTidyCatalogue(dir.filePath(QStringLiteral("none.dat"))).Options.isEmpty());
}
