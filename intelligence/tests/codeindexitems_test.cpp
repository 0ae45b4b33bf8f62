// The item sources over the index: CSS names merged with library names,
// PHP class members with their ancestors, cache reloads and scan requests.
#include "codeindexitems.h"

#include "docwords.h"

#include "../../foundation/constants.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

namespace {

// Builds a PHP item from Latin-1 literals. The empty defaults leave ClassName and inheritanceInfo
// empty, which marks a top-level item in these tests.
TPhpItem Php(TPhpItemType Type, const char *Name, const char *Class = "", const char *Inheritance = "")
{
    TPhpItem I;
    I.ItemType = Type;
    I.Name = QString::fromLatin1(Name);
    I.ClassName = QString::fromLatin1(Class);
    I.inheritanceInfo = QString::fromLatin1(Inheritance);
    return I;
}

// Builds a CSS item. An empty Ctx means the item has no context element.
TCSSItem Css(TCSSItemType Type, const char *Name, const char *Ctx = "")
{
    TCSSItem I;
    I.ItemType = Type;
    I.Name = QString::fromLatin1(Name);
    I.ContextElement = QString::fromLatin1(Ctx);
    return I;
}

// Each test writes its project databases under a fresh temporary settings folder, and Project
// names the current project.
class CodeIndexItems : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Dir.isValid());
        // SettingsFolder is a global, so its value is kept here and put back in TearDown.
        // Otherwise later tests would keep pointing into this test's deleted temporary folder.
        SavedSettings = SettingsFolder;
        SettingsFolder = Dir.path() + QStringLiteral("/settings/");
        Project.Name = QStringLiteral("proj");
        // The hook returns Project by value on every call, so a test that changes Project.Name
        // switches the current project for the next lookup. It captures this, which is why
        // TearDown clears it before the fixture is destroyed.
        CurrentProjectHook = [this] { return Project; };
    }
    void TearDown() override
    {
        SettingsFolder = SavedSettings;
        // All three hooks are globals; clearing them keeps one test's lambdas from running in the
        // next.
        CurrentProjectHook = nullptr;
        LibraryPhpItemsHook = nullptr;
        DocumentLibraryItemsHook = nullptr;
    }
    // Writes an index for project Name through CommitIndexJob. On failure an ASSERT inside this
    // void helper ends only the helper, though gtest still marks the test failed.
    void Store(const QString &Name, const TPhpItems &PhpItems, const TCSSItems &CssItems = {})
    {
        TIndexJobData Job;
        Job.PhpItems = PhpItems;
        Job.CssItems = CssItems;
        ASSERT_TRUE(CommitIndexJob(Name, Job));
    }
    // Flattens items to "Name/ClassName", so a top-level function "helper" reads "helper/" and a
    // member "own" of Child reads "own/Child". The order is kept, so the expectations also check
    // ordering.
    static QStringList Names(const TPhpItems &Items)
    {
        QStringList Out;
        for (const TPhpItem &I : Items)
            Out << I.Name + QLatin1Char('/') + I.ClassName;
        return Out;
    }
    QTemporaryDir Dir;
    QString SavedSettings;
    TCodeIndexProject Project;
};

} // namespace

TEST_F(CodeIndexItems, CssNamesOfProjectAndLibraries)
{
    // The project holds two classes and one id. "card" carries the context "div", so it appears
    // only when the lookup text fits that context.
    Store(QStringLiteral("proj"), {},
          {Css(TCSSItemType::citCSSClass, "btn"), Css(TCSSItemType::citCSSClass, "card", "div"),
           Css(TCSSItemType::citCSSId, "main")});
    // Library items come from this hook, and the assertion pins that the CSS lookup asks for
    // document type 1.
    DocumentLibraryItemsHook = [](int DocType, const QString &, TDefaultACItems &Items) {
        ASSERT_EQ(DocType, 1);
        // The third field comes back as FilePath. Library "btn" collides with the project's "btn",
        // and the project one (empty path) is kept. The two "alert" rows collapse to the first,
        // "lib".
        Items = {{QStringLiteral("row"), ditCssClass, QStringLiteral("grid lib")},
                 {QStringLiteral("btn"), ditCssClass, QStringLiteral("lib")},
                 {QStringLiteral("alert"), ditCssClass, QStringLiteral("lib")},
                 {QStringLiteral("alert"), ditCssClass, QStringLiteral("lib 2")},
                 {QStringLiteral("nav"), ditCssId, QStringLiteral("lib")}};
    };
    TCodeIndexItems Source(nullptr);
    // Expected entries print the type as an int: in these cases citCSSClass shows as 0 and
    // citCSSId as 1.
    struct
    {
        const char *Name;
        const char *Text;
        QList<TCSSItemType> Types;
        bool Project, Libraries;
        QStringList Expected; // name:type:file
    } Cases[] = {
        {"project only", "", {TCSSItemType::citCSSClass}, true, false, {"btn:0:"}},
        {"context fits", "DIV", {TCSSItemType::citCSSClass}, true, false, {"btn:0:", "card:0:"}},
        {"both, project wins, library duplicates once",
         "",
         {TCSSItemType::citCSSClass},
         true,
         true,
         {"alert:0:lib", "btn:0:", "row:0:grid lib"}},
        {"library ids as ids", "", {TCSSItemType::citCSSId}, false, true, {"nav:1:lib"}},
        {"project ids", "", {TCSSItemType::citCSSId}, true, false, {"main:1:"}},
    };
    for (const auto &C : Cases) {
        SCOPED_TRACE(C.Name);
        TCSSItems Items;
        // The list starts with "stale", which no case expects, so GetLibItemsCSS replaces the list
        // rather than appending to it.
        Items << Css(TCSSItemType::citCSSClass, "stale");
        // Trace for "context fits": the text "DIV" matches the stored context "div" regardless of
        // case, so "card" joins "btn". With empty text "card" is left out.
        const bool Any = Source.GetLibItemsCSS(QString::fromLatin1(C.Text), C.Types, Items, C.Project, C.Libraries);
        QStringList Got;
        for (const TCSSItem &I : Items)
            Got << QStringLiteral("%1:%2:%3").arg(I.Name).arg(int(I.ItemType)).arg(I.FilePath);
        EXPECT_EQ(Got, C.Expected);
        EXPECT_EQ(Any, !C.Expected.isEmpty());
    }
}

TEST_F(CodeIndexItems, PhpMembersFollowEachAncestorOnce)
{
    // Child's inheritance text names Base, and Base's names Child back. A walk up the ancestors
    // that did not remember visited classes would therefore never end.
    Store(QStringLiteral("proj"),
          {Php(pitClass, "Child", "", "Base:extends"), Php(pitFunction, "own", "Child"),
           Php(pitClass, "Base", "", "Child"), // a cycle: Base names Child
           Php(pitFunction, "inherited", "Base"), Php(pitFunction, "helper"), Php(pitConstant, "LIMIT")});
    // Library classes list their parents in ClassExtends, comma separated. Model's members sit on
    // Model, Eloquent and Countable.
    LibraryPhpItemsHook = [](TPhpItems &Items) {
        TPhpItem Model = Php(pitClass, "Model");
        Model.ClassExtends = QStringLiteral("Eloquent,Countable");
        Model.LibName = QStringLiteral("[laravel]");
        Items << Model << Php(pitFunction, "save", "Model") << Php(pitFunction, "where", "Eloquent")
              << Php(pitClass, "Eloquent") << Php(pitFunction, "count", "Countable");
    };
    TCodeIndexItems Source(nullptr);
    // An empty Types set takes every item type, and NoMembers drops items that belong to a class.
    struct
    {
        const char *Name;
        QSet<int> Types;
        bool NoMembers;
        const char *ClassName;
        QStringList Expected;
    } Cases[] = {
        {"class and parent, as the class", {}, false, "Child",
         {"own/Child", "inherited/Child"}},
        {"no members", {}, true, "", {"Child/", "Base/", "helper/", "LIMIT/", "Model/", "Eloquent/"}},
        {"functions without class", {pitFunction}, true, "", {"helper/"}},
        // each member once, though both the walk and the extends list name Model
        {"library class through its extends list", {}, false, "Model",
         {"save/Model", "where/Model", "count/Model"}},
    };
    for (const auto &C : Cases) {
        SCOPED_TRACE(C.Name);
        TPhpItems Items;
        // Trace for "Child": its own "own" comes first, then Base's "inherited" relabelled as
        // Child. Following Base back to Child adds nothing more, so each name appears once.
        // Members found on an ancestor take the asked class as their ClassName.
        const bool Any = Source.GetPhpItems(C.Types, Items, C.NoMembers, QString::fromLatin1(C.ClassName), true, true);
        EXPECT_EQ(Names(Items), C.Expected);
        EXPECT_EQ(Any, !C.Expected.isEmpty());
    }
    // The interface of the member lookups appends.
    TPhpItems Items{Php(pitVariable, "$x")};
    // The const TPhpItemSource overload appends: "$x" stays, and Child's "own" and "inherited"
    // follow it, giving 3.
    EXPECT_TRUE(static_cast<const TPhpItemSource &>(Source).GetPhpItems(QStringLiteral("Child"), {}, false, Items));
    EXPECT_EQ(Items.size(), 3);
}

TEST_F(CodeIndexItems, CachesFollowTheCurrentProject)
{
    Store(QStringLiteral("proj"), {Php(pitFunction, "one")});
    Store(QStringLiteral("other"), {Php(pitFunction, "two")});
    TCodeIndexItems Source(nullptr);
    TPhpItems Items;
    // The first lookup loads the database of "proj".
    Source.GetPhpItems({}, Items, false, QString(), true, false);
    EXPECT_EQ(Names(Items), QStringList{QStringLiteral("one/")});
    // Only the hook's answer changes. The next lookup sees the new name, reloads from "other" and
    // replaces "one".
    Project.Name = QStringLiteral("other");
    Source.GetPhpItems({}, Items, false, QString(), true, false);
    EXPECT_EQ(Names(Items), QStringList{QStringLiteral("two/")});
    // With no current project the lookup leaves Items empty, so "two" from the previous call is
    // gone too.
    Project.Name.clear();
    Source.GetPhpItems({}, Items, false, QString(), true, false);
    EXPECT_TRUE(Items.isEmpty());
}

// Renaming a project keeps its completion; deleting one leaves nothing for
// the next project of that name; a stale database of the new name is replaced.
TEST_F(CodeIndexItems, RenamedAndDeletedProjectsTakeTheirIndexAlong)
{
    // The old name contains a slash. Its file still comes from GetProjectDatabaseFile, and the
    // test checks that this file is gone after the rename.
    Store(QStringLiteral("a/b"), {Php(pitFunction, "kept")});
    // A database already exists under the target name. After the rename only "kept" is listed, so
    // the renamed database took its place.
    Store(QStringLiteral("new"), {Php(pitFunction, "stale")});
    const QString OldFile = GetProjectDatabaseFile(QStringLiteral("a/b"));
    TCodeIndexItems Source(nullptr);
    Source.RenameProjectLibraryFile(QStringLiteral("a/b"), QStringLiteral("new"));
    EXPECT_FALSE(QFile::exists(OldFile));
    const QString NewFile = GetProjectDatabaseFile(QStringLiteral("new"));
    Project.Name = QStringLiteral("new");
    TPhpItems Items;
    Source.GetPhpItems({}, Items, false, QString(), true, false);
    EXPECT_EQ(Names(Items), QStringList{QStringLiteral("kept/")});

    // The journal files of a database in use go with it.
    for (const char *Suffix : {"-wal", "-shm"}) {
        // Empty companion files stand for the journal of a database in use. The renames below must
        // carry them along, there and back.
        QFile F(NewFile + QLatin1String(Suffix));
        ASSERT_TRUE(F.open(QIODevice::WriteOnly));
    }
    Source.RenameProjectLibraryFile(QStringLiteral("new"), QStringLiteral("newer"));
    EXPECT_TRUE(QFile::exists(GetProjectDatabaseFile(QStringLiteral("newer")) + QStringLiteral("-shm")));
    Source.RenameProjectLibraryFile(QStringLiteral("newer"), QStringLiteral("new"));
    EXPECT_TRUE(QFile::exists(NewFile + QStringLiteral("-wal")));

    // Deletion removes the database and both companions. The next lookup of "new" then finds no
    // items rather than the cached "kept".
    Source.DeleteProjectLibraryFile(QStringLiteral("new"));
    for (const char *Suffix : {"", "-wal", "-shm"})
        EXPECT_FALSE(QFile::exists(NewFile + QLatin1String(Suffix))) << Suffix;
    Source.GetPhpItems({}, Items, false, QString(), true, false);
    EXPECT_TRUE(Items.isEmpty());
}

TEST_F(CodeIndexItems, SavedFilesAreQueuedOnlyUnderTheProjectFolders)
{
    const QString App = Dir.path() + QStringLiteral("/src/app");
    QDir().mkpath(App);
    // "app2" shares the prefix "app" with the library folder, so a plain string prefix test would
    // take out.php as inside the project.
    QDir().mkpath(Dir.path() + QStringLiteral("/src/app2"));
    auto Write = [](const QString &Path, const QByteArray &Data) {
        QFile F(Path);
        ASSERT_TRUE(F.open(QIODevice::WriteOnly));
        F.write(Data);
    };
    const QString Inside = App + QStringLiteral("/in.php");
    const QString Outside = Dir.path() + QStringLiteral("/src/app2/out.php");
    Write(Inside, "<?php function inside() {}\n");
    Write(Outside, "<?php function outside() {}\n");
    // SupportedFileTypes is global. It is narrowed to PHP alone here and restored once the scope
    // ends.
    const QList<TSupportedFileType> SavedTypes = SupportedFileTypes;
    SupportedFileTypes = {{QStringLiteral("PHP"), QStringLiteral("php"), dtPHP}};
    Project.LibraryPaths = {App};
    Project.FileTypes = QStringLiteral("*.*");
    {
        // Scanner is declared before Source, so Source is destroyed first and never holds a
        // destroyed scanner.
        TLibraryScannerThread Scanner;
        TCodeIndexItems Source(&Scanner);
        Source.QueueSavedFileScan(Outside);
        // The outside file never reaches the queue.
        EXPECT_EQ(Scanner.QueueLength(), 0);
        Source.QueueSavedFileScan(Inside);
        // Waits at most 2000 × 5 ms = 10 s for the background job to finish.
        for (int i = 0; i < 2000 && Scanner.IsScanning(); ++i)
            QThread::msleep(5);
        TPhpItems Items;
        Source.GetPhpItems({}, Items, false, QString(), true, false);
        // The lookup after the job sees the new item, so the cache was reloaded without any
        // explicit request.
        EXPECT_EQ(Names(Items), QStringList{QStringLiteral("inside/")});

        // A full scan from the request; the cache reloads after the pass.
        Write(App + QStringLiteral("/more.php"), "<?php function more() {}\n");
        Source.ScanProjectFiles(Project.Name, Project.FileTypes, App, QString(), {}, App, true);
        for (int i = 0; i < 2000 && Scanner.IsScanning(); ++i)
            QThread::msleep(5);
        Source.GetPhpItems({}, Items, false, QString(), true, false);
        QStringList N = Names(Items);
        // Sorted so the check does not depend on the order in which the scan lists files.
        N.sort();
        EXPECT_EQ(N, (QStringList{QStringLiteral("inside/"), QStringLiteral("more/")}));
    }
    SupportedFileTypes = SavedTypes;
}
