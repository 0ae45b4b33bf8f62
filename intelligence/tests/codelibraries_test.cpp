// Code libraries: the catalogue, the registry switches, the reading of
// entries files, the gathering per document type and the item sources
// over it (JavaScript members of a library object, HTML names, PHP items of
// the shared library database).
#include "codelibraries.h"

#include "codeindexdb.h"
#include "codeindexitems.h"
#include "docwords.h"
#include "../../foundation/appfolders.h"
#include "jstypes.h"
#include "sqlitedb.h"

#include "../../foundation/constants.h"
#include "../../foundation/programfolder.h"
#include "../../platform/registry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Fixture that points the settings folder, the document-type table, the registry file and the
// library folder into one temporary folder, so every test starts without libraries, switches or
// catalogues of its own.
class CodeLibrariesTest : public ::testing::Test
{
protected:
    // The globals are saved before they are overwritten so that TearDown can put them back; a
    // failed ASSERT on the temporary folder leaves SetUp before anything is changed.
    void SetUp() override
    {
        ASSERT_TRUE(Dir.isValid());
        SavedSettings = SettingsFolder;
        SavedTypes = SupportedFileTypes;
        SettingsFolder = Dir.path() + QStringLiteral("/settings/");
        // Only four types are known here; a document type outside this table, such as 77 below, is
        // what makes a request fall back to libraries of type "default".
        SupportedFileTypes = {{QStringLiteral("HTML"), QStringLiteral("html"), dtHTML},
                              {QStringLiteral("CSS"), QStringLiteral("css"), dtCSS},
                              {QStringLiteral("JavaScript"), QStringLiteral("js"), dtJavaScript},
                              {QStringLiteral("PHP"), QStringLiteral("php"), dtPHP}};
        // Every registry read and write in the tests, including the ones done by Switch, goes to
        // this file inside the temporary folder.
        SetRegistryFilePath(Dir.path() + QStringLiteral("/registry.dat"));
        // The trailing slash matters because WriteLib and the tests join file names to this path
        // by plain concatenation.
        Libs.LibrariesFolder = Dir.path() + QStringLiteral("/lib/");
        QDir().mkpath(Libs.LibrariesFolder);
    }
    // Clearing the registry path and restoring the two globals keeps later suites from seeing this
    // test's folder, which QTemporaryDir deletes once the fixture is destroyed.
    void TearDown() override
    {
        SetRegistryFilePath(QString());
        SettingsFolder = SavedSettings;
        SupportedFileTypes = SavedTypes;
    }
    // Parent folders are created first, so nested paths such as "library_data/libraries.ini" can
    // be written. Truncate makes a rewrite replace the old text, which the mended-library test
    // relies on. An ASSERT here only leaves this helper, not the calling test.
    void Write(const QString &Path, const QString &Text)
    {
        QDir().mkpath(QFileInfo(Path).absolutePath());
        QFile F(Path);
        ASSERT_TRUE(F.open(QIODevice::WriteOnly | QIODevice::Truncate));
        F.write(Text.toUtf8());
    }
    void WriteLib(const QString &Name, const QString &Text) { Write(Libs.LibrariesFolder + Name, Text); }
    // Opens the frameworks key, creating it when needed, and stores the library's switch as a
    // Boolean named after the library.
    static void Switch(const QString &Name, bool On)
    {
        TRegistry R;
        ASSERT_TRUE(R.OpenKey(FrameworksRegistryKey(), true));
        R.WriteBool(Name, On);
    }
    // Collects item names in their stored order so that a whole result can be compared with one
    // list.
    static QStringList Names(const TDefaultACItems &Items)
    {
        QStringList Out;
        for (const TDefaultACItem &I : Items)
            Out << I.itName;
        return Out;
    }
    static QStringList Names(const TPArrJsItems &Items)
    {
        QStringList Out;
        for (const auto &I : Items)
            Out << I->Name;
        return Out;
    }
    // A catalogue of an HTML library "boot" (CSS names), a second HTML
    // library "icons" and a JavaScript library "jq".
    void StandardCatalogue()
    {
        WriteLib(QStringLiteral("libraries.ini"),
                 QStringLiteral("[%ext_libraries]\n1=boot#icons\n2=jq\n"
                                "[%boot]\nentries=boot.ini\nfiletype=HTML\n"
                                "[%icons]\nentries=icons.ini\nfiletype=HTML\n"
                                "[%jq]\nentries=jq.ini\nobjects=jq-objects.ini\nfiletype=JavaScript\n"));
        // "names" gives two items, "btn" and "row", that share the description "Boot".
        WriteLib(QStringLiteral("boot.ini"),
                 QStringLiteral("[a]\nittype=css-class\nnames=btn,row\ndescription=Boot\n"
                                "[b]\nittype=html-tag\nname=b-card\n"));
        WriteLib(QStringLiteral("icons.ini"), QStringLiteral("[a]\nittype=css-class\nname=icon\n"
                                                             "[b]\nittype=html-attribute\nname=data-icon\n"));
        // The "[Counter]" section is never turned into an item, as JavaScriptItemsReading shows.
        // "jQuery.ajax" is a dotted method, so it is left out of top-level completion.
        WriteLib(QStringLiteral("jq.ini"),
                 QStringLiteral("[Counter]\nname=never\n"
                                "[jQuery]\nittype=class\nname=$\nsignatureCount=1\ncasename1=$\n"
                                "ittype1=class\nsignaturereturns1=jQuery\nsignatureversion1=3.7\n"
                                "[ajax]\nittype=method\nname=jQuery.ajax\nsignatureCount=1\n"
                                "ittype1=method\nargument1_2=settings\nargument1_1=url\n"
                                "signaturedescr1=Performs a request\nsignatureversion1=1.5\n"
                                "[each]\nittype=function\nname=each\n"
                                "[tag]\nittype=html-tag\nname=jq-tag\n"));
        Libs.LoadExtLibraries();
    }

    QTemporaryDir Dir;
    QString SavedSettings;
    QList<TSupportedFileType> SavedTypes;
    TCodeLibraries Libs;
};

} // namespace

// The catalogue's list lines are ordered by key without regard to case (Alpha, mid, zeta). Each
// value is split at "#", so "mid=c##d#" yields "c", "", "d".
TEST_F(CodeLibrariesTest, CatalogueLinesAreSortedAndSplitAtHashes)
{
    WriteLib(QStringLiteral("libraries.ini"),
             QStringLiteral("[%ext_libraries]\nzeta=last\nAlpha=b#a\nmid=c##d#\n"
                            "[%a]\nentries=a.ini\nobjects=a-obj.ini\nfiletype=PHP\nother=x\n"
                            "[%b]\nENTRIES=not a key\n"));
    Libs.LoadExtLibraries();
    QStringList All, WithObjects;
    Libs.ListExtLibraryNames(All, false);
    // With true, only libraries whose section has an "objects" key are listed; "a" is the only one
    // here.
    Libs.ListExtLibraryNames(WithObjects, true);
    // lines in text order without case; inner empty names stay, a trailing "#" adds none
    EXPECT_EQ(All, (QStringList{"b", "a", "c", "", "d", "last"}));
    EXPECT_EQ(WithObjects, QStringList{"a"});
    QString Objects, Entries;
    // The lookup fills both file names from the library's section and returns true when the
    // library is catalogued.
    ASSERT_TRUE(Libs.GetExtLibraryIniFiles(QStringLiteral("a"), Objects, Entries));
    EXPECT_EQ(Objects, QStringLiteral("a-obj.ini"));
    EXPECT_EQ(Entries, QStringLiteral("a.ini"));
    EXPECT_EQ(Libs.Catalogue()[1].documentType, QStringLiteral("PHP"));
    // keys compare exactly; no "filetype" serves "default"
    EXPECT_EQ(Libs.Catalogue()[0].entriesINIpath, QString());
    EXPECT_EQ(Libs.Catalogue()[0].documentType, QStringLiteral("default"));
    // Names are matched with case. The failed lookup also empties both output strings, which still
    // held "a-obj.ini" and "a.ini" from the call above.
    EXPECT_FALSE(Libs.GetExtLibraryIniFiles(QStringLiteral("A"), Objects, Entries));
    EXPECT_TRUE(Objects.isEmpty() && Entries.isEmpty());
    // The index is the position in the flattened name list, so the empty name between "c" and "d"
    // counts and "d" lands at 4.
    EXPECT_EQ(Libs.IndexOfExtLibrary(QStringLiteral("d")), 4);
    EXPECT_EQ(Libs.IndexOfExtLibrary(QStringLiteral("D")), -1);

    // the settings folder's catalogue wins over the shipped one
    Write(SettingsFolder + QStringLiteral("library_data/libraries.ini"),
          QStringLiteral("[%ext_libraries]\nx=own\n"));
    Libs.LoadExtLibraries();
    All.clear();
    Libs.ListExtLibraryNames(All, false);
    EXPECT_EQ(All, QStringList{"own"});
    // no catalogue at all: empty
    QFile::remove(SettingsFolder + QStringLiteral("library_data/libraries.ini"));
    QFile::remove(Libs.LibrariesFolder + QStringLiteral("libraries.ini"));
    Libs.LoadExtLibraries();
    EXPECT_TRUE(Libs.Catalogue().empty());
}

// The rows read from this file show the type numbers: css-class 2, css-id 3, css-var 4, html-tag
// 5, html-attribute 6, and 0 for no type or an unknown one. "Names"/"S1" supply names and "s2"
// supplies the description, whatever their case.
TEST_F(CodeLibrariesTest, DefaultItemsReading)
{
    WriteLib(QStringLiteral("d.ini"), QStringLiteral("[one]\nittype=css-class\nNames=btn,,card\ns2=Grid\n"
                                                     "[two]\nS1=main\nittype=css-id\n"
                                                     "[three]\nname=plain\ndescription=untyped\n"
                                                     "[four]\nunknown=1\n"
                                                     "[five]\nittype=css-var\ns2,=--a,--b\n"
                                                     "[six]\nittype=html-tag\nname=x-tag\n"
                                                     "[seven]\nittype=html-attribute\nname=x-attr\n"
                                                     "[eight]\nittype=weird\nname=odd\n"));
    struct
    {
        bool TypedOnly;
        // Each expected entry is name, numeric type and description joined by colons; an empty
        // field means an empty string.
        QStringList Expected; // name:type:description
    } Cases[] = {
        {false,
         {"btn:2:Grid", ":2:Grid", "card:2:Grid", "main:3:", "plain:0:untyped", "--a:4:", "--b:4:", "x-tag:5:",
          "x-attr:6:", "odd:0:"}},
        {true, {"btn:2:Grid", ":2:Grid", "card:2:Grid", "main:3:", "--a:4:", "--b:4:", "x-tag:5:", "x-attr:6:"}},
    };
    for (const auto &C : Cases) {
        SCOPED_TRACE(C.TypedOnly);
        TDefaultACItems Items;
        ReadLibraryDefaultItems(Libs.LibrariesFolder + QStringLiteral("d.ini"), C.TypedOnly, Items);
        QStringList Got;
        for (const TDefaultACItem &I : Items)
            Got << QStringLiteral("%1:%2:%3").arg(I.itName).arg(int(I.itType)).arg(I.description);
        EXPECT_EQ(Got, C.Expected);
    }
    TDefaultACItems None;
    // A missing file and a path that names a folder both add nothing and raise no error.
    ReadLibraryDefaultItems(Libs.LibrariesFolder + QStringLiteral("missing.ini"), false, None);
    ReadLibraryDefaultItems(Libs.LibrariesFolder, false, None); // a folder
    EXPECT_TRUE(None.empty());
}

// "[Counter]" with that exact case is skipped even though it has a name, while "[counter]" is
// read. "argument9_1" lies outside the three signatures and is ignored.
TEST_F(CodeLibrariesTest, JavaScriptItemsReading)
{
    WriteLib(QStringLiteral("j.ini"),
             QStringLiteral("[Counter]\nname=skipped\nsignatureCount=0\n"
                            "[counter]\nname=kept\n"
                            "[Obj]\nittype=class\nname=Obj\n"
                            "[draw]\nname=draw\nSignatureCount=3\n"
                            "signatureversion1=2.0\nsignaturedescr1=Draws\nsignaturereturns1=Canvas\n"
                            "argument1_2=b\nargument1_1=a\nargument1_10=c\n"
                            "casename2=drawAt\nittype2=method\nargument2_1=x\n"
                            "ittype3=bogus\nargument9_1=out of range\n"
                            "[nameless]\nsignatureCount=2\nsignaturedescr1=lost\ncasename2=found\n"
                            "[empty]\nittype=property\n"
                            "[nothing]\nother=1\n"));
    TPArrJsItems Items;
    ReadLibraryJsItems(Libs.LibrariesFolder + QStringLiteral("j.ini"), QStringLiteral("lib"), Items);
    QStringList Got;
    for (const auto &I : Items)
        Got << QStringLiteral("%1|%2|%3|%4").arg(I->Name).arg(int(I->ItemType)).arg(I->Text, I->ObjClass);
    EXPECT_EQ(Got, (QStringList{
                       "kept|14|[lib ] - |",
                       "Obj|15|[lib ] - |",
                       // arguments in number order, 10 after 2
                       "draw(a, b, c)|0|[lib 2.0] - Draws|Canvas",
                       "drawAt(x)|17|[lib ] - |",
                       "draw|14|[lib ] - |",
                       "found|0|[lib ] - |",
                   }));

    // a damaged count does not make millions of items
    WriteLib(QStringLiteral("huge.ini"), QStringLiteral("[a]\nname=x\nsignatureCount=50000000\ncasename1=first\n"));
    TPArrJsItems Huge;
    ReadLibraryJsItems(Libs.LibrariesFolder + QStringLiteral("huge.ini"), QStringLiteral("lib"), Huge);
    ASSERT_EQ(Huge.size(), size_t(LibrarySignatureLimit));
    EXPECT_EQ(Huge[0]->Name, QStringLiteral("first"));
    EXPECT_EQ(Huge[1]->Name, QStringLiteral("x"));

    // Each text has a number that does not parse: the count, a signature number or an argument
    // number. Reading it must throw ELibraryFileError rather than skip the key.
    struct
    {
        const char *Name;
        const char *Text;
    } Bad[] = {
        {"count not a number", "[a]\nname=a\nsignatureCount=two\n"},
        {"signature number not a number", "[a]\nname=a\nsignatureCount=1\ncasenameX=b\n"},
        {"argument number not a number", "[a]\nname=a\nsignatureCount=1\nargumentA_1=b\n"},
    };
    for (const auto &C : Bad) {
        SCOPED_TRACE(C.Name);
        WriteLib(QStringLiteral("bad.ini"), QString::fromLatin1(C.Text));
        TPArrJsItems Out;
        EXPECT_THROW(ReadLibraryJsItems(Libs.LibrariesFolder + QStringLiteral("bad.ini"), QStringLiteral("x"), Out),
                     ELibraryFileError);
    }
}

// The registry writes are in their own scope, so that TRegistry is closed before
// IsFrameworkEnabled reads the key.
TEST_F(CodeLibrariesTest, SwitchesComeFromTheRegistry)
{
    StandardCatalogue();
    {
        TRegistry R;
        ASSERT_TRUE(R.OpenKey(FrameworksRegistryKey(), true));
        R.WriteBool(QStringLiteral("boot"), true);
        // A string value, even "yes", is not taken as on. A library with no value at all (jq) is
        // off too.
        R.WriteString(QStringLiteral("icons"), QStringLiteral("yes")); // not a Boolean: off
    }
    EXPECT_TRUE(Libs.IsFrameworkEnabled(QStringLiteral("boot")));
    EXPECT_FALSE(Libs.IsFrameworkEnabled(QStringLiteral("icons")));
    EXPECT_FALSE(Libs.IsFrameworkEnabled(QStringLiteral("jq"))); // missing
    TRegistry R;
    EXPECT_TRUE(R.KeyExists(FrameworksRegistryKey()));
}

// Each GetLibraryItems call replaces the three outputs rather than appending to them: repeated
// calls return the same list, not a growing one.
TEST_F(CodeLibrariesTest, GatheringPerDocumentType)
{
    StandardCatalogue();
    Switch(QStringLiteral("boot"), true);
    TDefaultACItems Default;
    TPArrJsItems Js;
    TPhpItems Php;

    // icons is off: only boot's names
    Libs.GetLibraryItems(QString(), {dtHTML}, Default, Js, Php);
    EXPECT_EQ(Names(Default), (QStringList{"btn", "row", "b-card"}));
    EXPECT_TRUE(Js.empty());
    // One loaded entry is kept for the HTML request. Later requests for the same type are answered
    // from it.
    ASSERT_EQ(Libs.LoadedEntries().size(), 1u);

    // a second request reuses the gathered entry: a library switched on
    // meanwhile is not read yet
    Switch(QStringLiteral("icons"), true);
    Libs.GetLibraryItems(QString(), {dtHTML}, Default, Js, Php);
    EXPECT_EQ(Names(Default), (QStringList{"btn", "row", "b-card"}));
    // after unloading one library of the type, every enabled one is gathered again
    Libs.UnloadExtLibrary(QStringLiteral("boot"));
    Libs.UnloadExtLibrary(QStringLiteral("not catalogued"));
    Libs.GetLibraryItems(QString(), {dtHTML}, Default, Js, Php);
    EXPECT_EQ(Names(Default), (QStringList{"btn", "row", "b-card", "icon", "data-icon"}));
    EXPECT_EQ(Libs.LoadedEntries().size(), 1u);

    // off in the registry, yet TempEnabled: gathered once, then cleared
    Libs.Catalogue()[size_t(Libs.IndexOfExtLibrary(QStringLiteral("jq")))].TempEnabled = true;
    Libs.GetLibraryItems(QString(), {dtJavaScript}, Default, Js, Php);
    EXPECT_EQ(Names(Default), QStringList{"jq-tag"}); // typed items only
    // With empty text, the dotted method "jQuery.ajax" and the skipped "[Counter]" are absent. The
    // html-tag item appears both in the JavaScript list and among the typed default items.
    EXPECT_EQ(Names(Js), (QStringList{"$", "each", "jq-tag"}));
    EXPECT_FALSE(Libs.Catalogue()[size_t(Libs.IndexOfExtLibrary(QStringLiteral("jq")))].TempEnabled);
    Libs.UnloadExtLibrary(QStringLiteral("jq"));
    Libs.GetLibraryItems(QString(), {dtJavaScript}, Default, Js, Php);
    EXPECT_TRUE(Names(Js).isEmpty());

    // a type no library serves
    Libs.GetLibraryItems(QString(), {dtCSS}, Default, Js, Php);
    EXPECT_TRUE(Default.empty());
    // a type the table does not name serves "default" libraries; its
    // entry is found again, so the list does not grow
    WriteLib(QStringLiteral("libraries.ini"),
             QStringLiteral("[%ext_libraries]\n1=plain\n[%plain]\nentries=plain.ini\n"));
    WriteLib(QStringLiteral("plain.ini"), QStringLiteral("[a]\nname=word\n"));
    Libs.LoadExtLibraries();
    Switch(QStringLiteral("plain"), true);
    for (int i = 0; i < 3; ++i)
        Libs.GetLibraryItems(QString(), {77}, Default, Js, Php);
    EXPECT_EQ(Names(Default), QStringList{"word"});
    EXPECT_EQ(Libs.LoadedEntries().size(), 1u);
}

// Class "O" returns "C", so the members written as "C.open" and "C.size" belong to it. "D.other"
// belongs to no known object, and "plainMethod" has no object prefix.
TEST_F(CodeLibrariesTest, JavaScriptMembersOfALibraryObject)
{
    WriteLib(QStringLiteral("libraries.ini"),
             QStringLiteral("[%ext_libraries]\n1=jq\n[%jq]\nentries=jq.ini\nfiletype=JavaScript\n"));
    WriteLib(QStringLiteral("jq.ini"), QStringLiteral("[o]\nsignatureCount=1\ncasename1=O\nittype1=class\n"
                                                      "signaturereturns1=C\n"
                                                      "[m]\nsignatureCount=1\ncasename1=C.open\nittype1=method\n"
                                                      "argument1_1=url\n"
                                                      "[p]\nsignatureCount=1\ncasename1=C.size\nittype1=property\n"
                                                      "[q]\nsignatureCount=1\ncasename1=D.other\nittype1=method\n"
                                                      "[f]\nsignatureCount=1\ncasename1=helper\n"
                                                      "ittype1=function\n"
                                                      "[l]\nname=loose\n"
                                                      "[n]\nsignatureCount=1\ncasename1=plainMethod\n"
                                                      "ittype1=method\n"));
    Libs.LoadExtLibraries();
    Switch(QStringLiteral("jq"), true);
    struct
    {
        const char *Text;
        QStringList Expected;
    } Cases[] = {
        // top level: no methods or properties
        {"", {"O", "helper", "loose"}},
        // the object: its members under their bare names, not the object itself
        {"O", {"open(url)", "size"}},
        // an unknown object: no objects or functions, no dotted members
        {"X", {"loose", "plainMethod"}},
    };
    for (const auto &C : Cases) {
        SCOPED_TRACE(C.Text);
        TDefaultACItems Default;
        TPArrJsItems Js;
        TPhpItems Php;
        Libs.GetLibraryItems(QString::fromLatin1(C.Text), {dtJavaScript}, Default, Js, Php);
        EXPECT_EQ(Names(Js), C.Expected);
    }
    TPArrJsItems Methods;
    // The type filter and the object name narrow the result to O's one method. Its text still
    // carries the library name and an empty version.
    Libs.GetLibraryJsItems({TJsItemType::jitExtMethod}, Methods, QStringLiteral("O"));
    EXPECT_EQ(Names(Methods), QStringList{"open(url)"});
    EXPECT_EQ(Methods[0]->Text, QStringLiteral("[jq ] - "));
}

// AddLibraryJsItems takes no library set as an argument. Here it answers from the libraries of the
// TCodeIndex alive in this scope, which was given the fixture's folder.
TEST_F(CodeLibrariesTest, TheProgramsIndexAnswersScriptCompletionWithLibraryMembers)
{
    TCodeIndex Index;
    Index.Libraries.LibrariesFolder = Libs.LibrariesFolder;
    WriteLib(QStringLiteral("libraries.ini"),
             QStringLiteral("[%ext_libraries]\n1=jq\n[%jq]\nentries=jq.ini\nfiletype=JavaScript\n"));
    WriteLib(QStringLiteral("jq.ini"), QStringLiteral("[o]\nsignatureCount=1\ncasename1=O\nittype1=class\n"
                                                      "signaturereturns1=C\n"
                                                      "[m]\nsignatureCount=1\ncasename1=C.open\nittype1=method\n"
                                                      "argument1_1=url\n"));
    Index.Libraries.LoadExtLibraries();
    Switch(QStringLiteral("jq"), true);
    TPArrJsItems Found;
    AddLibraryJsItems(QStringLiteral("O"), Found);
    EXPECT_EQ(Names(Found), QStringList{"open(url)"});
}

TEST_F(CodeLibrariesTest, WithoutTheProgramsIndexScriptCompletionGetsNoLibraryItems)
{
    { TCodeIndex Gone; }
    TPArrJsItems Found;
    AddLibraryJsItems(QStringLiteral("O"), Found);
    EXPECT_TRUE(Found.empty());
}

// The hook is called while the log is off. The malformed file is then not reported in any file,
// and the exception does not leave the hook, since the call is not expected to throw.
TEST_F(CodeLibrariesTest, AMalformedLibraryIsReportedInTheIndexLogOnlyWhileTheLogIsOn)
{
    TCodeIndex Index;
    Index.Libraries.LibrariesFolder = Libs.LibrariesFolder;
    WriteLib(QStringLiteral("libraries.ini"),
             QStringLiteral("[%ext_libraries]\n1=bad\n[%bad]\nentries=bad.ini\nfiletype=JavaScript\n"));
    WriteLib(QStringLiteral("bad.ini"), QStringLiteral("[a]\nname=x\nsignatureCount=many\n"));
    Index.Libraries.LoadExtLibraries();
    Switch(QStringLiteral("bad"), true);
    const QString log = Dir.path() + QStringLiteral("/logs/library.log");
    QDir().mkpath(QFileInfo(log).absolutePath());
    TDefaultACItems Found;
    ASSERT_TRUE(DocumentLibraryItemsHook);
    DocumentLibraryItemsHook(dtJavaScript, QString(), Found);
    EXPECT_FALSE(QFileInfo::exists(log)); // the log is off
    ASSERT_TRUE(CodeIndexLogFileHook);
    // After the log file is set through its hook, the same request writes a line naming the unread
    // file.
    CodeIndexLogFileHook(log);
    DocumentLibraryItemsHook(dtJavaScript, QString(), Found);
    QFile f(log);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(f.readAll());
    EXPECT_TRUE(text.contains(QStringLiteral("Code library file not read: "))) << qPrintable(text);
    EXPECT_TRUE(text.contains(QStringLiteral("bad.ini"))) << qPrintable(text);
}

// Tags come from both HTML libraries and the JavaScript library, in catalogue order. The one
// attribute comes from icons, and each item's type matches the list it was asked for.
TEST_F(CodeLibrariesTest, HtmlNamesOfHtmlAndJavaScriptLibraries)
{
    StandardCatalogue();
    Switch(QStringLiteral("boot"), true);
    Switch(QStringLiteral("icons"), true);
    Switch(QStringLiteral("jq"), true);
    THtmlItems Tags, Attributes;
    EXPECT_TRUE(Libs.GetLibItemsHTML(true, false, Tags));
    EXPECT_TRUE(Libs.GetLibItemsHTML(false, true, Attributes));
    ASSERT_EQ(Tags.size(), 2u);
    EXPECT_EQ(Tags[0].Text, QStringLiteral("b-card"));
    EXPECT_EQ(Tags[1].Text, QStringLiteral("jq-tag"));
    EXPECT_EQ(Tags[0].ItemType, THtmlItemType::htTag);
    ASSERT_EQ(Attributes.size(), 1u);
    EXPECT_EQ(Attributes[0].Text, QStringLiteral("data-icon"));
    EXPECT_EQ(Attributes[0].ItemType, THtmlItemType::htAttribute);
    // requests for two types do not add loaded entries
    const size_t Entries = Libs.LoadedEntries().size();
    for (int i = 0; i < 3; ++i)
        Libs.GetLibItemsHTML(true, false, Tags);
    EXPECT_EQ(Libs.LoadedEntries().size(), Entries);
}

// The database is built in its own scope, so it is closed before the library code opens it. The
// DELETE journal mode leaves no write-ahead files beside it.
TEST_F(CodeLibrariesTest, PhpLibraryItemsComeFromTheSharedDatabase)
{
    {
        TSqlDatabase Db;
        QDir().mkpath(SettingsFolder + QStringLiteral("library_data"));
        Db.Open(SettingsFolder + QStringLiteral("library_data/libraries.sqlite"), TSqlDatabase::omReadWrite);
        Db.Exec(QStringLiteral("PRAGMA journal_mode=DELETE"));
        // The first statement of the project schema creates the phpitems table the library query
        // reads.
        Db.Exec(ProjectDatabaseSchema().first());
        Db.Exec(QStringLiteral("INSERT INTO phpitems (itemtype, name, classname, start, libname) VALUES "
                               "(%1, 'Model', '', 5, 'orm'), (%2, 'save', 'Model', 9, 'orm'), "
                               "(%1, 'Other', '', 1, 'elsewhere')")
                    .arg(int(pitClass))
                    .arg(int(pitFunction)));
    }
    WriteLib(QStringLiteral("libraries.ini"),
             QStringLiteral("[%ext_libraries]\n1=orm\n[%orm]\nentries=orm.ini\nfiletype=PHP\n"));
    WriteLib(QStringLiteral("orm.ini"), QStringLiteral("[a]\nname=untyped\n[b]\nittype=css-class\nname=orm-x\n"));
    Libs.LoadExtLibraries();
    Switch(QStringLiteral("orm"), true);
    TDefaultACItems Default;
    TPArrJsItems Js;
    TPhpItems Php;
    Libs.GetLibraryItems(QString(), {dtPHP}, Default, Js, Php);
    // Only rows whose libname is the enabled library "orm" are returned; "elsewhere" is left out.
    // The name comes back bracketed as "[orm]", and Start is -1 instead of the stored 5.
    ASSERT_EQ(Php.size(), 2);
    EXPECT_EQ(Php[0].Name, QStringLiteral("Model"));
    EXPECT_EQ(Php[0].LibName, QStringLiteral("[orm]"));
    EXPECT_EQ(Php[0].Start, -1);
    EXPECT_EQ(Php[1].ClassName, QStringLiteral("Model"));
    // The PHP library's entries file still supplies default items; only its typed item is kept.
    EXPECT_EQ(Names(Default), QStringList{"orm-x"});

    // without the database: no PHP items, no failure
    QFile::remove(SettingsFolder + QStringLiteral("library_data/libraries.sqlite"));
    Libs.LoadExtLibraries();
    Libs.GetLibraryItems(QString(), {dtPHP}, Default, Js, Php);
    EXPECT_TRUE(Php.isEmpty());
}

TEST_F(CodeLibrariesTest, AMalformedLibraryFailsItsRequestAndIsReadAgainWhenMended)
{
    WriteLib(QStringLiteral("libraries.ini"),
             QStringLiteral("[%ext_libraries]\n1=good#bad\n"
                            "[%good]\nentries=good.ini\nfiletype=JavaScript\n"
                            "[%bad]\nentries=bad.ini\nfiletype=JavaScript\n"));
    WriteLib(QStringLiteral("good.ini"), QStringLiteral("[a]\nname=fine\n"));
    WriteLib(QStringLiteral("bad.ini"), QStringLiteral("[a]\nname=x\nsignatureCount=many\n"));
    Libs.LoadExtLibraries();
    Switch(QStringLiteral("good"), true);
    Switch(QStringLiteral("bad"), true);
    TDefaultACItems Default;
    TPArrJsItems Js;
    TPhpItems Php;
    // One malformed library makes the whole request throw, even though "good" reads cleanly.
    EXPECT_THROW(Libs.GetLibraryItems(QString(), {dtJavaScript}, Default, Js, Php), ELibraryFileError);
    // the half-gathered entry is not served as complete
    WriteLib(QStringLiteral("bad.ini"), QStringLiteral("[a]\nname=mended\n"));
    // The throwing request left no entry that is reused, so after the file is rewritten both
    // libraries are read in catalogue order.
    Libs.GetLibraryItems(QString(), {dtJavaScript}, Default, Js, Php);
    EXPECT_EQ(Names(Js), (QStringList{"fine", "mended"}));
}

TEST_F(CodeLibrariesTest, ShippedCatalogueAndDatabase)
{
    // This instance keeps its default LibrariesFolder. Its shipped catalogue file must exist, and
    // loading it is expected to give an empty catalogue.
    TCodeLibraries Shipped; // the program data folder's libraries
    EXPECT_TRUE(QFileInfo(Shipped.LibrariesFolder + QStringLiteral("libraries.ini")).isFile());
    Shipped.LoadExtLibraries();
    EXPECT_TRUE(Shipped.Catalogue().empty());
    // the shared database opens read-only and immutable and has the columns
    // the library query reads
    const QString File = ProgramDataFolder() + QStringLiteral("/libraries/libraries.sqlite");
    ASSERT_TRUE(QFileInfo(File).isFile());
    TSqlDatabase Db;
    // Opened immutable, the shipped database must still prepare a query over every column the PHP
    // library lookup reads. It is expected to have no rows.
    Db.Open(File, TSqlDatabase::omReadImmutable);
    TSqlStatement Q(Db.Handle(), QStringLiteral("SELECT itemtype, name, description, inheritance, scope, static, "
                                                "contents, classname, classextends, returns, libname FROM phpitems"));
    EXPECT_FALSE(Q.Step());
    // The journal mode is read back to check that it is not WAL.
    TSqlStatement Mode(Db.Handle(), QStringLiteral("PRAGMA journal_mode"));
    ASSERT_TRUE(Mode.Step());
    EXPECT_NE(Mode.ColumnText(0).toLower(), QStringLiteral("wal"));
}
