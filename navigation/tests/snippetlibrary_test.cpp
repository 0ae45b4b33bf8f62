/*
 * Tests the snippet library, its tree of folders and snippets, and the language code collections
 * through the files they write. TLibraryFiles works on library.xml and its library.xml.bak copy in
 * a temporary folder. A library saved by one instance is checked by loading it in another, and by
 * reading the raw XML for header and element order. The cases also cover fallback to the backup
 * when the main file is empty or damaged, keeping the backup on failed or empty saves, and
 * prompt-field expansion through a scripted answer callback. They further check how renames and
 * moves reject duplicate sibling titles, and cycles in the tree, while keeping item pointers.
 */
#include "snippetlibrary.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace {

// Backup() is the main path plus ".bak", the copy the library falls back to and refreshes on save.
struct TLibraryFiles : ::testing::Test
{
    QTemporaryDir Dir;
    QString Path() const { return Dir.filePath(QStringLiteral("library.xml")); }
    QString Backup() const { return Path() + QStringLiteral(".bak"); }
    static void Write(const QString &File, const QByteArray &Bytes)
    {
        QFile f(File);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(Bytes);
    }
    static QByteArray Read(const QString &File)
    {
        QFile f(File);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // A library with one folder "Name" holding one snippet "S".
    QByteArray LibraryWith(const QString &Name)
    {
        QTemporaryDir d;
        const QString f = d.filePath(QStringLiteral("x.xml"));
        TSnippetLibrary lib(f);
        lib.Folders().AddFolder(Name)->Snippets.AddSnippet(QStringLiteral("S"), QStringLiteral("<b>"), 0, QString(),
                                                           QStringLiteral("</b>"));
        EXPECT_TRUE(lib.SaveToFile());
        return Read(f);
    }
};

// Runs ExpandSnippetPrompts with a callback that records every prompt as "Prompt|Default" and
// hands out Answers in order. An answer of "<cancel>" makes the callback return false. Once
// Answers runs out, each further prompt gets an empty answer.
QString PromptAnswers(const QString &Text, const QStringList &Answers, QStringList *Asked, bool &Cancelled)
{
    int next = 0;
    return ExpandSnippetPrompts(
        Text,
        [&](const QString &Prompt, const QString &Default, QString &Answer) {
            Asked->append(Prompt + QLatin1Char('|') + Default);
            const QString a = next < Answers.size() ? Answers[next++] : QString();
            if (a == u"<cancel>")
                return false;
            Answer = a;
            return true;
        },
        Cancelled);
}

} // namespace

// A field is written %[Prompt]% or %[Prompt]=[Default]%. In the first case "Name" and "name" are
// one prompt, asked at its first place with that place's default (none), and the single answer "Z"
// fills both places.
TEST(SnippetPrompts, Table)
{
    const QString nul(QChar(0));
    struct Case
    {
        QString Text;
        QStringList Answers;
        QString Result;
        QStringList Asked;
        bool Cancelled;
    } cases[] = {
        // Asked once, case-insensitively, inserted at both places.
        {"a%[Name]%b%[name]=[x]%c", {"Z"}, "aZbZc", {"Name|"}, false},
        // A default is offered; "=" may be in the prompt.
        {"%[a=b]=[dflt]%!", {"v"}, "v!", {"a=b|dflt"}, false},
        // The first prompt cancelled: the second is still asked.
        {"%[One]% %[Two]%", {"<cancel>", "2"}, " 2", {"One|", "Two|"}, true},
        // An answer holding a field is inserted as it is.
        {"[%[P]%]", {"%[Q]%"}, "[%[Q]%]", {"P|"}, false},
        // An unterminated field stays literally, with what follows.
        {"x%[Open and %[y", {}, "x%[Open and %[y", {}, false},
        // Snippet halves joined by NUL share one answer.
        {"<%[Tag]%>" + nul + "</%[Tag]%>", {"ul"}, "<ul>" + nul + "</ul>", {"Tag|"}, false},
        {"no fields", {}, "no fields", {}, false},
    };
    for (const Case &c : cases) {
        QStringList asked;
        // Reset for each case, so only the expansion can set it.
        bool cancelled = false;
        EXPECT_EQ(PromptAnswers(c.Text, c.Answers, &asked, cancelled), c.Result) << c.Text.toStdString();
        EXPECT_EQ(asked, c.Asked) << c.Text.toStdString();
        EXPECT_EQ(cancelled, c.Cancelled) << c.Text.toStdString();
    }
}

TEST_F(TLibraryFiles, RoundTripKeepsBlanksAndLineBreaks)
{
    {
        // The first library lives in its own block, so it is destroyed before the file is
        // reopened.
        TSnippetLibrary lib(Path());
        TFolderCollectionItem *f = lib.Folders().AddFolder(QStringLiteral("a\\b"));
        ASSERT_TRUE(f);
        // Backslash separates folders in a path (see FolderPath below), so a folder title drops
        // it: "a\b" becomes "ab".
        EXPECT_EQ(f->Title, QStringLiteral("ab"));
        ASSERT_TRUE(f->Snippets.AddSnippet(QStringLiteral("List"), QStringLiteral("\r\n<ul>  "), 0x4055,
                                           QStringLiteral("ul"), QStringLiteral("  </ul>\r\n")));
        // A second snippet titled "List" in the same folder is refused with a null result.
        EXPECT_FALSE(f->Snippets.AddSnippet(QStringLiteral("List"), QStringLiteral("x"), 0, QString(), QString()));
        EXPECT_TRUE(lib.SaveToFile());
    }
    TSnippetLibrary again(Path());
    ASSERT_EQ(again.Folders().Count(), 1);
    TSnippetCollectionItem *s = FindSnippetByTitle(again.Folders().At(0)->Snippets, QStringLiteral("List"));
    ASSERT_TRUE(s);
    // Leading CR LF and the blanks at both ends come back unchanged.
    EXPECT_EQ(s->Contents1, QStringLiteral("\r\n<ul>  "));
    EXPECT_EQ(s->Contents2, QStringLiteral("  </ul>\r\n"));
    EXPECT_EQ(s->ShCut, 0x4055);
    EXPECT_EQ(s->CallWord, QStringLiteral("ul"));
    const QByteArray xml = Read(Path());
    // The header is matched byte for byte, spaces around "=" included.
    EXPECT_TRUE(xml.startsWith("<?xml version = \"1.0\"?><Folder-list>"));
    // Element order: the published properties sorted by name.
    const qsizetype c1 = xml.indexOf("<Contents1>"), c1x = xml.indexOf("<Contents1Ex>"), t = xml.indexOf("<Title>List");
    // In this order CallWord comes before Contents1, then Contents1Ex, then Contents2, and ShCut
    // comes before the snippet's Title.
    EXPECT_TRUE(xml.indexOf("<CallWord>") < c1 && c1 < c1x && c1x < xml.indexOf("<Contents2>") && xml.indexOf("<ShCut>") < t);
    EXPECT_LT(xml.indexOf("<Expanded>"), xml.indexOf("<Snippets>"));
    EXPECT_LT(xml.indexOf("<Snippets>"), xml.indexOf("<SubFolders>"));
}

TEST_F(TLibraryFiles, FilesWithoutDottedCopiesStillLoad)
{
    // This file has only plain Contents1 and Title elements for the snippet, with no Contents1Ex.
    Write(Path(), "<?xml version = \"1.0\"?><Folder-list>\r\n<Folder><Expanded>True</Expanded><Snippets><Snippet>"
                  "<Contents1>  old  </Contents1><Title>T</Title></Snippet></Snippets><SubFolders></SubFolders>"
                  "<Title>F</Title></Folder>\r\n</Folder-list>\r\n");
    TSnippetLibrary lib(Path());
    ASSERT_EQ(lib.Folders().Count(), 1);
    EXPECT_TRUE(lib.Folders().At(0)->Expanded);
    // The blanks around "old" survive even without the extra elements.
    EXPECT_EQ(lib.Folders().At(0)->Snippets.At(0)->Contents1, QStringLiteral("  old  "));
    EXPECT_TRUE(lib.LoadMessage().isEmpty());
}

// What is on disk, and what the library loads and says.
TEST_F(TLibraryFiles, DamagedFilesFallBackToTheBackup)
{
    // The two libraries differ only in folder title, so the loaded title shows which file was
    // actually read.
    const QByteArray good = LibraryWith(QStringLiteral("FromBackup"));
    const QByteArray current = LibraryWith(QStringLiteral("Current"));
    // 10000 nested folders, well formed but deeper than the loader accepts.
    QByteArray deep = "<?xml version = \"1.0\"?><Folder-list>";
    for (int i = 0; i < 10000; ++i)
        deep += "<Folder><SubFolders>";
    for (int i = 0; i < 10000; ++i)
        deep += "</SubFolders><Title>d</Title></Folder>";
    deep += "</Folder-list>";
    struct Case
    {
        const char *Name;
        QByteArray File;
        const char *Loaded;
        bool Message;
    } cases[] = {
        {"only the root", "<?xml version = \"1.0\"?><Folder-list>\r\n</Folder-list>\r\n", "FromBackup", false},
        // Truncated after the first folder: it still holds one folder, yet it is not used.
        {"truncated", current.left(current.indexOf("</Folder>") + 9), "FromBackup", true},
        {"not XML", "\x89PNG\r\n\x1a\n binary", "FromBackup", true},
        {"another document", "<?xml version=\"1.0\"?><Macros-list></Macros-list>", "FromBackup", true},
        {"nested too deep", deep, "FromBackup", true},
        {"whole", current, "Current", false},
    };
    // Both files are rewritten for each case, so a save in one case cannot affect the next.
    for (const Case &c : cases) {
        Write(Path(), c.File);
        Write(Backup(), good);
        TSnippetLibrary lib(Path());
        ASSERT_EQ(lib.Folders().Count(), 1) << c.Name;
        EXPECT_EQ(lib.Folders().At(0)->Title, QString::fromLatin1(c.Loaded)) << c.Name;
        EXPECT_EQ(!lib.LoadMessage().isEmpty(), c.Message) << c.Name << " " << lib.LoadMessage().toStdString();
        // Saving never turns the damaged file into the backup.
        ASSERT_TRUE(lib.SaveToFile());
        // The freshly saved file must hold what was loaded, so a fallback library saves the
        // backup's content over the damaged file.
        TSnippetLibrary reread(Path());
        EXPECT_EQ(reread.Folders().At(0)->Title, QString::fromLatin1(c.Loaded)) << c.Name;
        // When the main file was unusable, its damaged bytes must not have been moved into the
        // backup by the save.
        if (c.Message)
            EXPECT_EQ(Read(Backup()), good) << c.Name;
    }
}

TEST_F(TLibraryFiles, LargeLibraryLoads)
{
    TSnippetLibrary lib(Path());
    TFolderCollectionItem *f = lib.Folders().AddFolder(QStringLiteral("Big"));
    const QString body(1000, QLatin1Char('x'));
    // 5000 snippets with 1000 characters on each side give about ten million characters of text
    // alone.
    for (int i = 0; i < 5000; ++i)
        f->Snippets.AddSnippet(QString::number(i), body, 0, QString(), body);
    ASSERT_TRUE(lib.SaveToFile());
    // Checks that the file really passed ten million bytes, so the reload below tests a genuinely
    // large file.
    EXPECT_GT(QFileInfo(Path()).size(), 10 * 1000 * 1000);
    TSnippetLibrary again(Path());
    ASSERT_EQ(again.Folders().Count(), 1);
    EXPECT_EQ(again.Folders().At(0)->Snippets.Count(), 5000);
}

TEST_F(TLibraryFiles, SavingKeepsThePreviousStateAsBackup)
{
    TSnippetLibrary lib(Path());
    lib.Folders().AddFolder(QStringLiteral("One"));
    ASSERT_TRUE(lib.SaveToFile());
    // The first save has no earlier file to keep, so no backup is made.
    EXPECT_FALSE(QFileInfo::exists(Backup()));
    lib.Folders().AddFolder(QStringLiteral("Two"));
    ASSERT_TRUE(lib.SaveToFile());
    // After the second save the backup holds the first state, with folder "One" only.
    TSnippetLibrary backup(Backup());
    EXPECT_EQ(backup.Folders().Count(), 1);
    // An empty library overwrites the file but leaves the backup alone.
    const QByteArray before = Read(Backup());
    lib.Folders().Clear();
    ASSERT_TRUE(lib.SaveToFile());
    EXPECT_EQ(Read(Backup()), before);
    // The empty main file is treated as unusable, and the loader falls back to the one-folder
    // backup.
    EXPECT_EQ(TSnippetLibrary(Path()).Folders().Count(), 1); // empty: falls back to the backup
}

TEST_F(TLibraryFiles, ReadOnlyFolderReportsAndLosesNothing)
{
    TSnippetLibrary lib(Path());
    lib.Folders().AddFolder(QStringLiteral("One"));
    ASSERT_TRUE(lib.SaveToFile());
    lib.Folders().AddFolder(QStringLiteral("Two"));
    ASSERT_TRUE(lib.SaveToFile());
    const QByteArray file = Read(Path()), backup = Read(Backup());
    // The folder loses write rights and both files become read only before the third folder is
    // added.
    QFile::setPermissions(Dir.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    QFile::setPermissions(Path(), QFileDevice::ReadOwner);
    QFile::setPermissions(Backup(), QFileDevice::ReadOwner);
    lib.Folders().AddFolder(QStringLiteral("Three"));
    QString error;
    const bool saved = lib.SaveToFile(&error);
    // Write rights return to the folder before any check, so the temporary folder can be deleted.
    // The file rights are left read only.
    QFile::setPermissions(Dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    if (saved) {
        // This user writes anyway (root): a backup that cannot be replaced
        // stands for the read-only folder.
        ASSERT_TRUE(lib.SaveToFile());
        const QByteArray now = Read(Path());
        QFile::remove(Backup());
        // A directory at the backup path cannot be replaced by any user.
        QDir().mkpath(Backup());
        lib.Folders().AddFolder(QStringLiteral("Four"));
        EXPECT_FALSE(lib.SaveToFile(&error));
        EXPECT_FALSE(error.isEmpty());
        // The failed save leaves the main file with the bytes of the previous save and keeps all
        // four folders in memory.
        EXPECT_EQ(Read(Path()), now);
        EXPECT_EQ(lib.Folders().Count(), 4);
        return;
    }
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(Read(Path()), file);
    EXPECT_EQ(Read(Backup()), backup);
    // Nothing is lost: both files keep their bytes and the unsaved third folder stays in memory.
    EXPECT_EQ(lib.Folders().Count(), 3);
}

TEST(SnippetLibraryTree, TemplateOrderAndPaths)
{
    QTemporaryDir d;
    TSnippetLibrary lib(d.filePath(QStringLiteral("l.xml")));
    TFolderCollectionItem *top = lib.Folders().AddFolder(QStringLiteral("Top"));
    TFolderCollectionItem *sub = top->SubFolders->AddFolder(QStringLiteral("Sub"));
    top->Snippets.AddSnippet(QStringLiteral("own"), QStringLiteral("1"), 0, QStringLiteral("own"), QString());
    top->Snippets.AddSnippet(QStringLiteral("nocall"), QStringLiteral("2"), 0, QString(), QString());
    sub->Snippets.AddSnippet(QStringLiteral("inner"), QStringLiteral("3"), 0, QStringLiteral("in"), QString());
    lib.Folders().AddFolder(QStringLiteral("Second"))->Snippets.AddSnippet(QStringLiteral("z"), QString(), 0,
                                                                            QStringLiteral("z"), QString());
    QStringList order;
    for (TSnippetCollectionItem *s : lib.GetTemplateSnippets())
        order << s->Title;
    // "nocall" has no call word, so it is not a template. The templates from both top folders and
    // the subfolder come back in this order.
    EXPECT_EQ(order, QStringList({"inner", "own", "z"}));
    EXPECT_EQ(lib.AllSnippets().size(), 4);
    // A folder path joins titles from the top down, each followed by a backslash. FindFolderByPath
    // accepts the same form and gives null for unknown or empty paths.
    EXPECT_EQ(FolderPath(sub), QStringLiteral("Top\\Sub\\"));
    EXPECT_EQ(FindFolderByPath(lib.Folders(), QStringLiteral("Top\\Sub\\")), sub);
    EXPECT_EQ(FindFolderByPath(lib.Folders(), QStringLiteral("Top\\Nope")), nullptr);
    EXPECT_EQ(FindFolderByPath(lib.Folders(), QString()), nullptr);
}

// Renames and moves never give two siblings one title, and items keep their identity.
TEST(SnippetLibraryTree, DuplicatesAreRefused)
{
    QTemporaryDir d;
    TSnippetLibrary lib(d.filePath(QStringLiteral("l.xml")));
    TFolderCollectionItem *a = lib.Folders().AddFolder(QStringLiteral("A"));
    TFolderCollectionItem *b = lib.Folders().AddFolder(QStringLiteral("B"));
    TSnippetCollectionItem *s1 = a->Snippets.AddSnippet(QStringLiteral("x"), QString(), 0, QString(), QString());
    TSnippetCollectionItem *s2 = a->Snippets.AddSnippet(QStringLiteral("y"), QString(), 0, QString(), QString());
    TSnippetCollectionItem *bx = b->Snippets.AddSnippet(QStringLiteral("x"), QString(), 0, QString(), QString());
    EXPECT_FALSE(lib.Folders().AddFolder(QStringLiteral("A")));
    // A rename to a title a sibling already has is refused and the title stays as it was.
    EXPECT_FALSE(RenameSnippet(*s2, QStringLiteral("x")));
    EXPECT_EQ(s2->Title, QStringLiteral("y"));
    EXPECT_TRUE(RenameSnippet(*s2, QStringLiteral("y\\2")));
    EXPECT_EQ(s2->Title, QStringLiteral("y2"));
    EXPECT_FALSE(RenameFolder(*b, QStringLiteral("A")));
    // Moving into a folder that already holds a snippet of the same title is refused, and the
    // snippet stays where it was.
    EXPECT_FALSE(MoveSnippetToFolder(*bx, *a));
    EXPECT_EQ(bx->Folder(), b);
    EXPECT_TRUE(MoveSnippetToFolder(*s2, *b));
    EXPECT_EQ(s2->Folder(), b);
    // A moved snippet goes to the end of its new folder, after "x", and keeps its pointer.
    EXPECT_EQ(b->Snippets.At(1), s2);
    // A folder never goes into itself or its own subfolder.
    TFolderCollectionItem *inner = a->SubFolders->AddFolder(QStringLiteral("Inner"));
    // Moving a folder into its own subfolder, or into itself, would make a cycle, so both are
    // refused.
    EXPECT_FALSE(MoveFolderTo(*a, inner, lib.Folders()));
    EXPECT_FALSE(MoveFolderTo(*a, a, lib.Folders()));
    EXPECT_TRUE(MoveFolderTo(*b, inner, lib.Folders()));
    EXPECT_EQ(b->Parent(), inner);
    EXPECT_EQ(FolderPath(b), QStringLiteral("A\\Inner\\B\\"));
    // A null target moves the folder back to the top level. There it is appended after "A", at
    // index 1.
    EXPECT_TRUE(MoveFolderTo(*b, nullptr, lib.Folders()));
    EXPECT_EQ(lib.Folders().At(1), b);
    // Up and down stop at the ends.
    EXPECT_FALSE(MoveItemBy(*s1, -1));
    a->Snippets.AddSnippet(QStringLiteral("w"), QString(), 0, QString(), QString());
    // Folder A now holds x and w, so moving x down by one puts it last, and a further move down
    // fails.
    EXPECT_TRUE(MoveItemBy(*s1, 1));
    EXPECT_EQ(a->Snippets.At(1), s1);
    EXPECT_FALSE(MoveItemBy(*s1, 1));
}

TEST(CodeCollection, TextsKeepTheirEdgesAndTemplatesFollowOrder)
{
    QTemporaryDir d;
    // The "snippets" subfolder does not exist yet, so Save must create it.
    const QString file = d.filePath(QStringLiteral("snippets/php.xml"));
    {
        TCodeCollection c(file, QStringLiteral("PHP"));
        EXPECT_EQ(c.Count(), 0);
        c.AddItem(QStringLiteral("Echo"), QStringLiteral("echo \"\";\r\n"), QString(), 0, QString());
        c.AddItem(QStringLiteral("If"), QStringLiteral("if ("), QStringLiteral(") {\r\n}\r\n"), 0x4049,
                  QStringLiteral("if"));
        // Unlike library folders, a code collection accepts a second "If".
        c.AddItem(QStringLiteral("If"), QStringLiteral("dup"), QString(), 0, QStringLiteral("if2"));
        ASSERT_TRUE(c.Save());
    }
    TCodeCollection c(file, QStringLiteral("PHP"));
    EXPECT_EQ(c.ListItems(), QStringList({"Echo", "If", "If"}));
    EXPECT_EQ(c.At(0)->Code1, QStringLiteral("echo \"\";\r\n"));
    EXPECT_EQ(c.At(1)->Code2, QStringLiteral(") {\r\n}\r\n"));
    EXPECT_EQ(c.At(1)->ShCut, 0x4049);
    // Only the two items with a call word count as templates.
    EXPECT_EQ(c.GetTemplateSnippets().size(), 2);
    // Index 3 is past the three items, so no item is returned.
    EXPECT_EQ(c.GetItem(3), nullptr);
    // Only confirms that the file exists and can be read.
    EXPECT_TRUE(QFile(file).open(QIODevice::ReadOnly));
    QFile f(file);
    f.open(QIODevice::ReadOnly);
    const QByteArray xml = f.readAll();
    EXPECT_TRUE(xml.startsWith("<?xml version = \"1.0\"?><Code-list>"));
    EXPECT_LT(xml.indexOf("<CallWord>"), xml.indexOf("<Code1>"));
    EXPECT_LT(xml.indexOf("<Code1Ex>"), xml.indexOf("<Code2>"));
    // A damaged file gives an empty collection.
    QFile w(file);
    w.open(QIODevice::WriteOnly);
    // Keeping only half the XML leaves it unterminated.
    w.write(xml.left(xml.size() / 2));
    w.close();
    // A collection has no backup to fall back on, so a damaged file loads as empty.
    EXPECT_EQ(TCodeCollection(file, QStringLiteral("PHP")).Count(), 0);
}
