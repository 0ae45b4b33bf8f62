// The code index database: schema, upgrade, round trips of the three item
// kinds, damaged files, file comparison and job transactions.
#include "codeindexdb.h"
#include "sqlitedb.h"

#include "../../foundation/constants.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class CodeIndexDb : public ::testing::Test
{
protected:
    // SettingsFolder is redirected into the temporary folder, so every database the code under
    // test creates lands there and goes away with it.
    void SetUp() override
    {
        ASSERT_TRUE(Dir.isValid());
        SavedSettings = SettingsFolder;
        SettingsFolder = Dir.path() + QStringLiteral("/settings/");
    }
    // Restoring the global keeps this fixture from changing what later tests see.
    void TearDown() override { SettingsFolder = SavedSettings; }

    // Source files go under "src/", with any missing parent folders created, and the full path is
    // returned for use as an index key.
    QString Write(const QString &Name, const QByteArray &Data)
    {
        const QString Path = Dir.path() + QStringLiteral("/src/") + Name;
        QDir().mkpath(QFileInfo(Path).absolutePath());
        QFile F(Path);
        EXPECT_TRUE(F.open(QIODevice::WriteOnly));
        F.write(Data);
        return Path;
    }
    // The file is opened read-only, so checking a database never changes it; each row comes back
    // as its columns joined with "|", with NULL as empty text.
    static QStringList Rows(const QString &File, const QString &Sql)
    {
        QStringList Out;
        TSqlDatabase Db;
        Db.Open(File, TSqlDatabase::omReadOnly);
        TSqlStatement Q(Db.Handle(), Sql);
        while (Q.Step()) {
            QStringList Cols;
            for (int i = 0; i < Q.ColumnCount(); ++i)
                Cols << Q.ColumnText(i);
            Out << Cols.join(QLatin1Char('|'));
        }
        return Out;
    }
    // The stored age and size come from the same GetFileStamp that the comparison uses later.
    static TIndexedFileEntry Entry(const QString &Path)
    {
        const TFileStamp S = GetFileStamp(Path);
        return {Path, S.Age, S.Size};
    }

    QTemporaryDir Dir;
    QString SavedSettings;
};

// Builds a bare JS item whose Text is the name plus "()" and whose CodeLevel is 1; children are
// added by the caller.
std::unique_ptr<TJsItem> Js(TJsItemType Type, const QString &Name, const QString &File, int Start)
{
    auto I = std::make_unique<TJsItem>();
    I->ItemType = Type;
    I->Name = Name;
    I->Text = Name + QStringLiteral("()");
    I->FilePath = File;
    I->Start = Start;
    I->CodeLevel = 1;
    return I;
}

// Prints one line per item as "Name@Start", with " ref" for reference items, indented two spaces
// for each level of nesting.
QString Shape(const TPArrJsItems &Items, int Depth = 0)
{
    QString Out;
    for (const auto &I : Items) {
        Out += QString(Depth * 2, QLatin1Char(' ')) + I->Name + QStringLiteral("@%1%2\n").arg(I->Start).arg(I->IsRef ? QStringLiteral(" ref") : QString());
        Out += Shape(I->Childs, Depth + 1);
    }
    return Out;
}

} // namespace

// Two projects never share one database: names that a file name can hold
// stay as they are, the others are escaped so that no escaped key equals a
// plain one.
TEST(CodeIndexDbKey, EveryProjectNameHasADatabaseOfItsOwn)
{
    // "%" itself is escaped, so "a%2Fb" becomes "a%252Fb" and cannot collide with the escaped
    // "a/b"; "site" and "Site" stay apart because case is kept.
    const struct
    {
        const char16_t *Name;
        const char16_t *Key;
    } Cases[] = {
        {u"site", u"site"},       {u"a_b", u"a_b"},           {u"a/b", u"a%2Fb"},
        {u"_x", u"_x"},           {u"\\x", u"%5Cx"},          {u"a%2Fb", u"a%252Fb"},
        {u"50%", u"50%25"},       {u"t\tab", u"t%09ab"},      {u"caf\u00e9", u"caf\u00e9"},
        {u"q?*:", u"q%3F%2A%3A"}, {u"Site", u"Site"},
    };
    QSet<QString> Keys;
    for (const auto &C : Cases) {
        const QString Name = QString::fromUtf16(C.Name);
        EXPECT_EQ(ProjectDatabaseKey(Name), QString::fromUtf16(C.Key)) << Name.toStdString();
        EXPECT_TRUE(IsValidFileName(ProjectDatabaseKey(Name))) << Name.toStdString();
        Keys.insert(ProjectDatabaseKey(Name));
    }
    // An equal count proves that no two of the eleven names share a key.
    EXPECT_EQ(Keys.size(), qsizetype(std::size(Cases)));
}

TEST_F(CodeIndexDb, FileNamesAndSchema)
{
    // The key is placed between "lib_" and ".sqlite" in "library_data"; "/" becomes %2F and ":"
    // becomes %3A.
    EXPECT_EQ(GetProjectDatabaseFile(QStringLiteral("my/site:v2")),
              SettingsFolder + QStringLiteral("library_data/lib_my%2Fsite%3Av2.sqlite"));
    EXPECT_EQ(GetProjectLibraryXmlFile(QStringLiteral("p")), SettingsFolder + QStringLiteral("library_data/phplib_p.xml"));
    bool Rebuilt = true;
    ASSERT_TRUE(CreateProjectDatabase(QStringLiteral("p"), &Rebuilt));
    // A fresh database is created, not rebuilt, so Rebuilt is set back to false.
    EXPECT_FALSE(Rebuilt);
    const QStringList Sql = Rows(GetProjectDatabaseFile(QStringLiteral("p")),
                                 QStringLiteral("SELECT sql FROM sqlite_master ORDER BY rowid"));
    // The stored SQL must match the schema in creation order; only the index statements lose their
    // "IF NOT EXISTS".
    EXPECT_EQ(Sql, QStringList(ProjectDatabaseSchema()).replaceInStrings(QStringLiteral("CREATE INDEX IF NOT EXISTS"),
                                                                         QStringLiteral("CREATE INDEX")));
    // Opening in read-write mode leaves the project database in WAL mode.
    EXPECT_EQ(Rows(GetProjectDatabaseFile(QStringLiteral("p")), QStringLiteral("PRAGMA journal_mode")),
              QStringList{QStringLiteral("wal")});
}

TEST_F(CodeIndexDb, UpgradeAddsColumnsAndAsksForRescan)
{
    // Expected is the answer of UpgradeProjectDatabase, read as a request to rescan.
    struct
    {
        const char *Name;
        bool DropIsRef, DropStart;
        int Files;
        bool Expected;
    } Cases[] = {
        {"no isref", true, false, 3, true},
        {"no start", false, true, 3, true},
        {"9999 files", false, false, 9999, true},
        {"10000 files", false, false, 10000, false},
        {"10000 files, old columns", true, true, 10000, true},
    };
    // Each case writes an old-style database by hand, with a missing column and a given number of
    // file rows.
    for (const auto &C : Cases) {
        SCOPED_TRACE(C.Name);
        const QString Project = QString::fromLatin1(C.Name);
        const QString File = GetProjectDatabaseFile(Project);
        QDir().mkpath(QFileInfo(File).absolutePath());
        {
            TSqlDatabase Db;
            Db.Open(File, TSqlDatabase::omReadWrite);
            QStringList Schema = ProjectDatabaseSchema();
            // Schema[2] is taken to hold the jsitems table and Schema[1] cssitems, as the column
            // checks after the upgrade confirm.
            if (C.DropIsRef)
                Schema[2].replace(QStringLiteral(", isref INTEGER"), QString());
            if (C.DropStart)
                Schema[1].replace(QStringLiteral(", start INTEGER"), QString());
            Db.Begin();
            for (const QString &S : Schema)
                Db.Exec(S);
            TSqlStatement Ins(Db.Handle(), QStringLiteral("INSERT INTO files (filename, fileage, filesize) VALUES (:f, 5, 77)"));
            for (int i = 0; i < C.Files; ++i) {
                Ins.Bind("f", QStringLiteral("/p/%1.php").arg(i));
                Ins.Exec();
            }
            Db.Commit();
        }
        // Per the table, a rescan is requested when a column is missing or when there are fewer
        // than 10000 file rows: 9999 answers true and 10000 answers false.
        EXPECT_EQ(UpgradeProjectDatabase(Project), C.Expected);
        EXPECT_EQ(Rows(File, QStringLiteral("SELECT COUNT(*) FROM pragma_table_info('jsitems') WHERE name='isref'")),
                  QStringList{QStringLiteral("1")});
        EXPECT_EQ(Rows(File, QStringLiteral("SELECT COUNT(*) FROM pragma_table_info('cssitems') WHERE name='start'")),
                  QStringList{QStringLiteral("1")});
        // With the start column missing, the upgrade leaves 0 in every filesize; otherwise the
        // stored 77 survives.
        EXPECT_EQ(Rows(File, QStringLiteral("SELECT DISTINCT filesize FROM files")),
                  QStringList{C.DropStart ? QStringLiteral("0") : QStringLiteral("77")});
    }
    // A project without a database gives false and no items, and neither call creates the file.
    EXPECT_FALSE(UpgradeProjectDatabase(QStringLiteral("missing")));
    TPhpItems Php;
    LoadPhpItemsFromDatabase(Php, true, QStringLiteral("missing"));
    EXPECT_TRUE(Php.isEmpty());
    EXPECT_FALSE(QFile::exists(GetProjectDatabaseFile(QStringLiteral("missing"))));
}

// Round trip of PHP, JS and CSS items through one committed job, including the items that the
// commit or the load leaves out.
TEST_F(CodeIndexDb, ItemsRoundTrip)
{
    const QString A = Write(QStringLiteral("a.php"), "<?php");
    TIndexJobData Job;
    Job.Files << Entry(A);
    TPhpItem P;
    P.Name = QStringLiteral("Shop\\Cart");
    P.ItemType = pitClass;
    P.ItemScope = pscFinal;
    P.isStatic = true;
    P.Start = 7;
    P.Length = 99;
    P.Description = QStringLiteral("A cart ü");
    P.ClassExtends = QStringLiteral("Base,Countable");
    P.inheritanceInfo = QStringLiteral("note");
    P.Returns = QStringLiteral("int");
    P.Contents = QStringLiteral("Cart()");
    P.FilePath = A;
    Job.PhpItems << P;
    // The orphan's file is not among Job.Files, so it has no file row to point to.
    TPhpItem Orphan;
    Orphan.Name = QStringLiteral("lost");
    Orphan.ItemType = pitFunction;
    Orphan.FilePath = Dir.path() + QStringLiteral("/nowhere.php");
    Job.PhpItems << Orphan;

    // class > method > property of an object in the method; filtered items
    auto Cls = Js(TJsItemType::jitClass, QStringLiteral("Shape"), A, 1);
    auto Method = Js(TJsItemType::jitMethod, QStringLiteral("draw"), A, 2);
    Method->Childs.push_back(Js(TJsItemType::jitProperty, QStringLiteral("color"), A, 3));
    // The nested plain function "inner", the local variable "tmp" and the function named
    // "function" are expected to be dropped, as Shape below shows.
    Method->Childs.push_back(Js(TJsItemType::jitFunction, QStringLiteral("inner"), A, 4)); // nested plain function
    Cls->Childs.push_back(std::move(Method));
    Job.JsItems.push_back(std::move(Cls));
    Job.JsItems.push_back(Js(TJsItemType::jitLocalVariable, QStringLiteral("tmp"), A, 5));
    Job.JsItems.push_back(Js(TJsItemType::jitFunction, QStringLiteral("function"), A, 6));
    auto Ref = Js(TJsItemType::jitGlobalVariable, QStringLiteral("jQuery"), A, 8);
    Ref->IsRef = true;
    Job.JsItems.push_back(std::move(Ref));

    for (const auto &[Name, Ctx, Type] : {std::tuple{"zeta", "DIV", TCSSItemType::citCSSClass},
                                          std::tuple{"Alpha", "", TCSSItemType::citCSSId},
                                          std::tuple{"--main", "", TCSSItemType::citCssVar}}) {
        TCSSItem C;
        C.Name = QString::fromLatin1(Name);
        C.ContextElement = QString::fromLatin1(Ctx);
        C.ItemType = Type;
        C.FilePath = A;
        C.Start = 11;
        Job.CssItems << C;
    }
    QString Error;
    ASSERT_TRUE(CommitIndexJob(QStringLiteral("p"), Job, &Error)) << Error.toStdString();

    TPhpItems Php;
    LoadPhpItemsFromDatabase(Php, true, QStringLiteral("p"));
    ASSERT_EQ(Php.size(), 2);
    EXPECT_EQ(Php[0].Name, P.Name);
    EXPECT_EQ(Php[0].ItemType, pitClass);
    EXPECT_EQ(Php[0].ItemScope, pscFinal);
    EXPECT_TRUE(Php[0].isStatic);
    EXPECT_EQ(Php[0].Start, 7);
    // Length does not survive storage; it comes back as 0 while Start is kept.
    EXPECT_EQ(Php[0].Length, 0);
    EXPECT_EQ(Php[0].Description, P.Description);
    EXPECT_EQ(Php[0].ClassExtends, P.ClassExtends);
    EXPECT_EQ(Php[0].inheritanceInfo, P.inheritanceInfo);
    EXPECT_EQ(Php[0].Returns, P.Returns);
    EXPECT_EQ(Php[0].Contents, P.Contents);
    EXPECT_EQ(Php[0].FilePath, A);
    EXPECT_TRUE(Php[0].LibName.isEmpty());
    EXPECT_EQ(Php[1].Name, QStringLiteral("lost"));
    // The orphan's filepath is stored as 0, which loads back as an empty path.
    EXPECT_TRUE(Php[1].FilePath.isEmpty());
    EXPECT_EQ(Rows(GetProjectDatabaseFile(QStringLiteral("p")), QStringLiteral("SELECT filepath FROM phpitems WHERE name='lost'")),
              QStringList{QStringLiteral("0")});

    TPArrJsItems JsRead;
    LoadJsItemsFromDatabase(JsRead, QStringLiteral("p"));
    EXPECT_EQ(Shape(JsRead), QStringLiteral("Shape@1\n  draw@2\n    color@3\njQuery@8 ref\n"));
    // Levels follow nesting depth in insertion order: class 1, method 2, property 3, then the
    // reference jQuery at 1.
    EXPECT_EQ(Rows(GetProjectDatabaseFile(QStringLiteral("p")), QStringLiteral("SELECT level FROM jsitems ORDER BY id")),
              (QStringList{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("1")}));
    ASSERT_FALSE(JsRead.empty());
    EXPECT_EQ(JsRead[0]->FilePath, A);

    TCSSItems Css;
    LoadCssItemsFromDatabase(Css, QStringLiteral("p"));
    ASSERT_EQ(Css.size(), 3);
    // The CSS items come back in a different order from the one written, "--main", "Alpha",
    // "zeta", and the context element "DIV" is lowered to "div".
    EXPECT_EQ(Css[0].Name, QStringLiteral("--main"));
    EXPECT_EQ(Css[0].ItemType, TCSSItemType::citCssVar);
    EXPECT_EQ(Css[1].Name, QStringLiteral("Alpha"));
    EXPECT_EQ(Css[1].ItemType, TCSSItemType::citCSSId);
    EXPECT_EQ(Css[2].ContextElement, QStringLiteral("div"));
    EXPECT_EQ(Css[2].Start, 11);
    EXPECT_EQ(Css[2].FilePath, A);
}

TEST_F(CodeIndexDb, LibraryItemsComeWithTheirLibraryName)
{
    // A shared libraries database, filled by hand with items from two libraries and set back to a
    // rollback journal.
    const QString File = SettingsFolder + QStringLiteral("library_data/libraries.sqlite");
    QDir().mkpath(QFileInfo(File).absolutePath());
    {
        TSqlDatabase Db;
        Db.Open(File, TSqlDatabase::omReadWrite);
        Db.Exec(ProjectDatabaseSchema().first());
        Db.Exec(QStringLiteral("INSERT INTO phpitems (itemtype, name, start, libname, filepath) VALUES "
                               "(2, 'Model', 55, 'laravel', 3), (2, 'Other', 1, 'zend', 0)"));
        Db.Exec(QStringLiteral("PRAGMA journal_mode=DELETE"));
    }
    EXPECT_EQ(GetIndexDatabaseFile(false, QString()), File);
    TPhpItems Items;
    // Only the "laravel" row matches; library items get their name in brackets, Start -1 and no
    // file path even though filepath is 3.
    LoadPhpItemsFromDatabase(Items, false, QStringLiteral("laravel"));
    ASSERT_EQ(Items.size(), 1);
    EXPECT_EQ(Items[0].Name, QStringLiteral("Model"));
    EXPECT_EQ(Items[0].LibName, QStringLiteral("[laravel]"));
    EXPECT_EQ(Items[0].Start, -1);
    EXPECT_TRUE(Items[0].FilePath.isEmpty());
    // Loading library items leaves no log file beside the database.
    EXPECT_FALSE(QFile::exists(File + QStringLiteral("-wal")));
}

TEST_F(CodeIndexDb, BrokenDatabasesAreRebuilt)
{
    // A valid database to cut short for the truncated case.
    ASSERT_TRUE(CreateProjectDatabase(QStringLiteral("model")));
    {
        TIndexJobData Job;
        // Three hundred items of 200 characters make a file well past 8192 bytes, and the
        // checkpoint puts them into the main file so that cutting it in half damages real pages.
        for (int i = 0; i < 300; ++i) {
            TPhpItem P;
            P.Name = QStringLiteral("item%1").arg(i);
            P.Description = QString(200, QLatin1Char('x'));
            Job.PhpItems << P;
        }
        ASSERT_TRUE(CommitIndexJob(QStringLiteral("model"), Job));
        TSqlDatabase Db;
        Db.Open(GetProjectDatabaseFile(QStringLiteral("model")), TSqlDatabase::omReadWrite);
        Db.Exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    }
    QFile Model(GetProjectDatabaseFile(QStringLiteral("model")));
    ASSERT_TRUE(Model.open(QIODevice::ReadOnly));
    const QByteArray Valid = Model.readAll();
    ASSERT_GT(Valid.size(), 8192);

    struct
    {
        const char *Name;
        QByteArray Data;
        QByteArray Wal; // a stray -wal beside it
    } Cases[] = {
        {"zero", QByteArray(), QByteArray()},
        {"text", QByteArray("not a database at all\n"), QByteArray()},
        {"truncated", Valid.left(Valid.size() / 2), QByteArray()},
        {"stray wal", QByteArray(), QByteArray(4096, 'w')},
        {"foreign", QByteArray(), QByteArray()},
    };
    // Every case (empty, text, half a file, a stray log, or foreign tables) must load as empty and
    // then accept a new commit that reads back with one item.
    for (const auto &C : Cases) {
        SCOPED_TRACE(C.Name);
        const QString Project = QString::fromLatin1(C.Name);
        const QString File = GetProjectDatabaseFile(Project);
        if (Project == QLatin1String("foreign")) {
            TSqlDatabase Db;
            Db.Open(File, TSqlDatabase::omReadWrite);
            Db.Exec(QStringLiteral("CREATE TABLE phpitems (x TEXT); CREATE TABLE files (y)"));
        } else {
            QFile F(File);
            ASSERT_TRUE(F.open(QIODevice::WriteOnly));
            F.write(C.Data);
        }
        if (!C.Wal.isEmpty()) {
            QFile W(File + QStringLiteral("-wal"));
            ASSERT_TRUE(W.open(QIODevice::WriteOnly));
            W.write(C.Wal);
        }
        TPhpItems Php;
        LoadPhpItemsFromDatabase(Php, true, Project);
        TCSSItems Css;
        LoadCssItemsFromDatabase(Css, Project);
        TPArrJsItems JsItems;
        LoadJsItemsFromDatabase(JsItems, Project);
        EXPECT_TRUE(Php.isEmpty());
        EXPECT_TRUE(Css.isEmpty());
        EXPECT_TRUE(JsItems.empty());

        TIndexJobData Job;
        TPhpItem P;
        P.Name = QStringLiteral("fresh");
        Job.PhpItems << P;
        EXPECT_TRUE(CommitIndexJob(Project, Job));
        LoadPhpItemsFromDatabase(Php, true, Project);
        ASSERT_EQ(Php.size(), 1);
        EXPECT_EQ(Php[0].Name, QStringLiteral("fresh"));
    }
    bool Rebuilt = false;
    // A zero-length file; the temporary QFile closes it at the end of the statement.
    QFile(GetProjectDatabaseFile(QStringLiteral("again"))).open(QIODevice::WriteOnly);
    EXPECT_TRUE(CreateProjectDatabase(QStringLiteral("again"), &Rebuilt));
    EXPECT_TRUE(Rebuilt);

    // A database found sound earlier in this run and then damaged by another
    // writer (same size, same inode) is checked again, not trusted.
    ASSERT_TRUE(CreateProjectDatabase(QStringLiteral("model"), &Rebuilt));
    EXPECT_FALSE(Rebuilt);
    {
        QFile F(GetProjectDatabaseFile(QStringLiteral("model")));
        ASSERT_TRUE(F.open(QIODevice::ReadWrite));
        // Page-sized garbage at offset 4096 keeps the file's size and inode unchanged.
        ASSERT_TRUE(F.seek(4096));
        F.write(QByteArray(4096, 'x'));
    }
    ASSERT_TRUE(CreateProjectDatabase(QStringLiteral("model"), &Rebuilt));
    // The damaged content is found even though the file's size and identity did not change.
    EXPECT_TRUE(Rebuilt);
}

TEST_F(CodeIndexDb, ComparisonFindsChangedGoneAndNewFilesWithCase)
{
    const QString Same = Write(QStringLiteral("same.php"), "<?php");
    const QString Upper = Write(QStringLiteral("A_B.php"), "<?php 1");
    const QString Lower = Write(QStringLiteral("a_b.php"), "<?php 2");
    const QString Edited = Write(QStringLiteral("edited.js"), "var a;");
    const QString Gone = Write(QStringLiteral("gone.css"), ".x{}");
    TIndexJobData Job;
    for (const QString &P : {Same, Upper, Lower, Edited, Gone}) {
        Job.Files << Entry(P);
        TPhpItem I;
        I.Name = QFileInfo(P).fileName();
        I.FilePath = P;
        Job.PhpItems << I;
    }
    ASSERT_TRUE(CommitIndexJob(QStringLiteral("p"), Job));

    // Same size, new time: a same-size save is still seen.
    const TFileStamp Before = GetFileStamp(Edited);
    {
        QFile F(Edited);
        ASSERT_TRUE(F.open(QIODevice::WriteOnly));
        F.write("var b;");
    }
    // Age divided by 1000000 gives milliseconds here; one more makes the new time later than the
    // stored one.
    const QDateTime Later = QDateTime::fromMSecsSinceEpoch(Before.Age / 1000000 + 1);
    {
        QFile F(Edited);
        ASSERT_TRUE(F.open(QIODevice::ReadWrite));
        F.setFileTime(Later, QFileDevice::FileModificationTime);
    }
    QFile::remove(Gone);
    const QString Added = Write(QStringLiteral("new.php"), "<?php");

    QList<qint64> Changed;
    QStringList ToParse;
    ASSERT_TRUE(CompareIndexedFiles(QStringLiteral("p"), {Same, Upper, Lower, Edited, Added}, Changed, ToParse));
    // Files to parse again come back in the order given: the edited file, then the new one; the
    // three unchanged files are not listed.
    EXPECT_EQ(ToParse, (QStringList{Edited, Added}));
    // Two stored files differ from the list given, which matches the edited file and the removed
    // gone.css.
    EXPECT_EQ(Changed.size(), 2);

    // Saving one of two names differing in case touches only that one.
    TIndexJobData Save;
    // Deleting a_b.php must keep A_B.php, so paths are compared with case.
    Save.DeletePaths << Lower;
    Save.Files << Entry(Lower);
    ASSERT_TRUE(CommitIndexJob(QStringLiteral("p"), Save));
    TPhpItems Php;
    LoadPhpItemsFromDatabase(Php, true, QStringLiteral("p"));
    QStringList Names;
    for (const TPhpItem &I : Php)
        Names << I.Name;
    EXPECT_EQ(Names, (QStringList{QStringLiteral("same.php"), QStringLiteral("A_B.php"), QStringLiteral("edited.js"),
                                  QStringLiteral("gone.css")}));

    // An abort flag that is already set makes the comparison give up and answer false.
    std::atomic_bool Abort{true};
    Changed.clear();
    ToParse.clear();
    EXPECT_FALSE(CompareIndexedFiles(QStringLiteral("p"), {Same}, Changed, ToParse, &Abort));
}

TEST_F(CodeIndexDb, ALockedDatabaseRollsTheWholeJobBack)
{
    ASSERT_TRUE(CreateProjectDatabase(QStringLiteral("p")));
    const QString A = Write(QStringLiteral("a.php"), "<?php");
    TIndexJobData First;
    First.Files << Entry(A);
    TPhpItem I;
    I.Name = QStringLiteral("old");
    I.FilePath = A;
    First.PhpItems << I;
    ASSERT_TRUE(CommitIndexJob(QStringLiteral("p"), First));

    TSqlDatabase Holder;
    Holder.Open(GetProjectDatabaseFile(QStringLiteral("p")), TSqlDatabase::omReadWrite);
    // BEGIN IMMEDIATE holds the write lock, so the second job's commit waits out its busy timeout
    // and fails.
    Holder.Begin(true); // holds the write lock past the busy timeout

    TIndexJobData Second;
    Second.DeletePaths << A;
    Second.Files << Entry(A);
    I.Name = QStringLiteral("new");
    Second.PhpItems << I;
    QString Error;
    EXPECT_FALSE(CommitIndexJob(QStringLiteral("p"), Second, &Error));
    EXPECT_FALSE(Error.isEmpty());
    TPhpItems Php;
    LoadPhpItemsFromDatabase(Php, true, QStringLiteral("p"));
    ASSERT_EQ(Php.size(), 1);
    // The failed job changed nothing: its delete of a.php was rolled back along with its insert.
    EXPECT_EQ(Php[0].Name, QStringLiteral("old"));
    Holder.Rollback();
    Holder.Close();

    // With the lock released, the same job data commits and replaces "old" with "new".
    EXPECT_TRUE(CommitIndexJob(QStringLiteral("p"), Second));
    Php.clear();
    LoadPhpItemsFromDatabase(Php, true, QStringLiteral("p"));
    ASSERT_EQ(Php.size(), 1);
    EXPECT_EQ(Php[0].Name, QStringLiteral("new"));
}
