#pragma once
// The snippet library: the user's tree of folders holding text snippets
// ("library.xml" in the settings folder), the two flat lists of code
// structures (PHP and JavaScript, "snippets/php.xml" and "snippets/js.xml"),
// and the prompt fields "%[Prompt]%" / "%[Prompt]=[Default]%" that any of
// their texts may hold.
//
// Every item keeps its identity while it is renamed or moved (the trees of
// the panel and the organiser hold the items themselves), and no collection
// takes a second item of a title it already has: adding, renaming and moving
// refuse a duplicate.
//
// Files are XML collections (xmlcollection.h). The texts before and after the
// caret are written twice, the second time between dots ("Contents1Ex",
// "Code1Ex" ...), because element values are trimmed on reading: the dotted
// copy, read after the plain one, brings back leading and trailing blanks and
// line breaks. Files without the dotted copies still load.
#include "xmlcollection.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class TFolderCollection;
class TFolderCollectionItem;

// "\" separates the titles of a folder path, so titles never hold it.
QString StripPathDelimiters(const QString &Title);

class TSnippetCollectionItem : public TXMLCollectionItem
{
public:
    QString Title;
    QString Contents1; // inserted before the caret or selection
    QString Contents2; // inserted after it
    int ShCut = 0;     // 16-bit shortcut (key | modifier flags); 0: none
    QString CallWord;  // empty: none

    QString ClassName() const override { return QStringLiteral("TSnippetCollectionItem"); }
    const QList<PropertyDescriptor> &Properties() const override;
    // The folder holding the snippet (null while it is in no collection).
    TFolderCollectionItem *Folder() const;
};

class TSnippetCollection : public TXMLCollection
{
public:
    TSnippetCollection() : TXMLCollection(TXMLCollectionItemClass::Of<TSnippetCollectionItem>()) {}
    QString ClassName() const override { return QStringLiteral("TSnippetCollection"); }
    TSnippetCollectionItem *At(int i) const { return static_cast<TSnippetCollectionItem *>(GetXMLCollectionItem(i)); }
    // Exact, case-sensitive comparison of titles.
    bool SnippetExists(const QString &Title) const;
    // Null when a snippet of that title exists; the title loses "\".
    TSnippetCollectionItem *AddSnippet(const QString &Title, const QString &Contents1, int ShCut,
                                       const QString &CallWord, const QString &Contents2);
    TFolderCollectionItem *Owner = nullptr;
};

class TFolderCollectionItem : public TXMLCollectionItem
{
public:
    TFolderCollectionItem();
    ~TFolderCollectionItem() override;
    QString Title;
    bool Expanded = false;
    std::unique_ptr<TFolderCollection> SubFolders;
    TSnippetCollection Snippets;

    QString ClassName() const override { return QStringLiteral("TFolderCollectionItem"); }
    const QList<PropertyDescriptor> &Properties() const override;
    // The folder this one is a subfolder of (null at the top level).
    TFolderCollectionItem *Parent() const;
    // True when Other is this folder or lies inside it.
    bool Contains(const TFolderCollectionItem *Other) const;
};

class TFolderCollection : public TXMLCollection
{
public:
    TFolderCollection();
    QString ClassName() const override { return QStringLiteral("TFolderCollection"); }
    TFolderCollectionItem *At(int i) const { return static_cast<TFolderCollectionItem *>(GetXMLCollectionItem(i)); }
    bool FolderExists(const QString &Title) const;
    // Null when a folder of that title exists; the title loses "\".
    TFolderCollectionItem *AddFolder(const QString &Title);
    TFolderCollectionItem *Owner = nullptr; // null: the top level
};

TFolderCollectionItem *FindFolderByTitle(const TFolderCollection &Collection, const QString &Title);
TSnippetCollectionItem *FindSnippetByTitle(const TSnippetCollection &Collection, const QString &Title);
// Path: titles separated by "\" (a trailing "\" is ignored); null for an
// empty path or as soon as a part is missing.
TFolderCollectionItem *FindFolderByPath(const TFolderCollection &Folders, const QString &Path);
// The titles from the top down to the folder, each followed by "\".
QString FolderPath(const TFolderCollectionItem *Folder);

// Renames keeping siblings apart: false (nothing changed) when the new title,
// without "\", is empty or another item of the same collection has it.
bool RenameFolder(TFolderCollectionItem &Folder, const QString &Title);
bool RenameSnippet(TSnippetCollectionItem &Snippet, const QString &Title);
// Moves a snippet to the end of Target's snippets; false (nothing moved) when
// Target already holds another snippet of its title.
bool MoveSnippetToFolder(TSnippetCollectionItem &Snippet, TFolderCollectionItem &Target);
// Moves a folder to the end of Target's subfolders (Target null: the top
// level of Library's folders); false when Target is the folder or lies
// inside it, or a sibling there has its title.
bool MoveFolderTo(TFolderCollectionItem &Folder, TFolderCollectionItem *Target, TFolderCollection &TopLevel);
// One place up (Delta -1) or down (+1) within its collection; false at the end.
bool MoveItemBy(TXMLCollectionItem &Item, int Delta);

class TSnippetLibrary
{
public:
    // Deepest folder nesting a library file may have; a deeper file is not read.
    static constexpr int MaxFolderDepth = 200;

    // Loads FileName (a missing file gives an empty library). A file that
    // does not parse whole (truncated, not XML, nested too deeply) is not
    // used: the backup FileName + ".bak" is loaded instead and LoadMessage
    // says so. A file that parses but holds no folder also falls back to the
    // backup.
    explicit TSnippetLibrary(const QString &FileName);
    ~TSnippetLibrary();

    QString FileName() const { return FFileName; }
    TFolderCollection &Folders() { return FFolders; }
    const TFolderCollection &Folders() const { return FFolders; }
    // Empty, or what went wrong while loading and what was loaded instead.
    QString LoadMessage() const { return FLoadMessage; }

    // Writes the library. When it has a folder and the file on disk parses
    // whole, that file is first copied to FileName + ".bak"; the new text is
    // then written through a temporary file that replaces the old one only
    // when complete. False with Error set when either write fails; the file,
    // the backup and the library in memory are then as they were.
    bool SaveToFile(QString *Error = nullptr) const;

    // The snippets with a call word: for each folder in order, its
    // subfolders' (recursively) first, then its own.
    QList<TSnippetCollectionItem *> GetTemplateSnippets() const;
    // Every snippet in the same order.
    QList<TSnippetCollectionItem *> AllSnippets() const;

    // Whether Text is a whole library document (root "Folder-list", nesting
    // within MaxFolderDepth); Why says what is wrong.
    static bool ParsesWhole(const QString &Text, QString *Why = nullptr);

private:
    bool LoadFile(const QString &File, QString *Why);
    QString FFileName;
    QString FLoadMessage;
    TFolderCollection FFolders;
};

// ---------------------------------------------------------------------------
// Code structures

class TCodeCollectionItem : public TXMLCollectionItem
{
public:
    QString Title;
    QString Code1; // before the caret or selection
    QString Code2; // after it
    int ShCut = 0;
    QString CallWord;

    QString ClassName() const override { return QStringLiteral("TCodeCollectionItem"); }
    const QList<PropertyDescriptor> &Properties() const override;
};

class TCodeCollection : public TXMLCollection
{
public:
    TCodeCollection() : TXMLCollection(TXMLCollectionItemClass::Of<TCodeCollectionItem>()) {}
    // Keeps the file name and title and loads the file (a missing or
    // unreadable file gives an empty collection).
    TCodeCollection(const QString &FileName, const QString &Title);
    QString ClassName() const override { return QStringLiteral("TCodeCollection"); }
    TCodeCollectionItem *At(int i) const { return static_cast<TCodeCollectionItem *>(GetXMLCollectionItem(i)); }

    QString FileName() const { return FFileName; }
    QString Title() const { return FTitle; }
    // The items' titles in order.
    QStringList ListItems() const;
    // The items with a call word, in order.
    QList<TCodeCollectionItem *> GetTemplateSnippets() const;
    // Null when Index is not below the count.
    TCodeCollectionItem *GetItem(int Index) const;
    TCodeCollectionItem *AddItem(const QString &Title, const QString &Code1, const QString &Code2, int ShCut,
                                 const QString &CallWord);
    // Writes the file (creating its folder); false with Error when it fails.
    bool Save(QString *Error = nullptr) const;

private:
    QString FFileName;
    QString FTitle;
};

// ---------------------------------------------------------------------------
// Prompt fields

// Asks for the value of Prompt (Default filled in); false when cancelled.
using TSnippetPromptAsk = std::function<bool(const QString &Prompt, const QString &Default, QString &Answer)>;

// Replaces each prompt field of Text by its answer: every distinct prompt
// (compared without case) is asked once, the first time it occurs; an
// unterminated "%[" and the rest after it stay as they are; answers are
// never searched for fields. Cancelled is set when any prompt was
// cancelled (the other prompts are still asked; callers insert nothing).
QString ExpandSnippetPrompts(const QString &Text, const TSnippetPromptAsk &Ask, bool &Cancelled);
