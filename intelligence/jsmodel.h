#pragma once
// The JavaScript code model: a tree of items (functions, classes, variables,
// parameters, properties, methods, imported modules and, for completion,
// built-in objects, page items, library items and words of the document),
// and the operations every user of the tree shares.
//
// Positions (Start) are 1-based character indexes into the parsed text; 0
// means none. An array owns its items and, through Childs, their subtrees;
// copies never share children.
#include "langutil_scan.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class TEditorAccess;

// The kind of an item. The ordinals are stored in the code index: never
// change or reorder them.
enum class TJsItemType : uint8_t {
    jitExternal = 0,
    jitFunction = 1,
    jitLocalVariable = 2,
    jitGlobalVariable = 3,
    jitParameter = 4,
    jitBuiltInObj = 5,
    jitBuiltInEvent = 6,
    jitBuiltInProperty = 7,
    jitBuiltInFunc = 8,
    jitHTMLAttribute = 9,
    jitString = 10,
    jitDOMItem = 11,
    jitFunction2 = 12,
    jitSourceTextItem = 13,
    jitLibitem = 14,
    jitExtObj = 15,
    jitExtFunction = 16,
    jitExtMethod = 17,
    jitExtProperty = 18,
    jitKeyword = 19,
    jitProperty = 20,
    jitMethod = 21,
    jitClass = 22,
};

struct TJsItem;
using PTJsItem = TJsItem *;
using TPArrJsItems = std::vector<std::unique_ptr<TJsItem>>;

struct TJsItem
{
    QString Name;     // as written; for jitExternal the module name or path
    QString Text;     // display text, e.g. "draw(a, b)"
    QString ObjClass; // type of a variable or property where known
    TJsItemType ItemType = TJsItemType::jitGlobalVariable;
    int Start = 0;     // 1-based position of the name; 0: not from the text
    int Length = 0;    // characters from Start to the body's closing brace
    int CodeLevel = 0; // brace depth at which the item was found
    QString Formatting;
    QString VersionNumber;
    QString FilePath;
    bool IsRef = false;   // used but not declared in the text
    bool IsConst = false; // declared with const
    TPArrJsItems Childs;  // owned members

    TJsItem() = default;
    // Deep copy: the copy owns copies of the whole subtree.
    TJsItem(const TJsItem &Other);
    TJsItem &operator=(const TJsItem &Other);
    TJsItem(TJsItem &&) = default;
    TJsItem &operator=(TJsItem &&) = default;

    // A copy of the fields with no children.
    std::unique_ptr<TJsItem> CopyWithoutChilds() const;
};

// Appends a copy of Item (with no children); returns the copy.
PTJsItem AddJsItem(TPArrJsItems &Items, const TJsItem &Item);
// Inserts a copy of Item (with no children) into Items, kept in ascending
// ordinal order of Name. The key is the leading run of identifier characters
// ("$", "-", ".", digits, letters, "_") of Item's name, so "draw()" is looked
// up as "draw"; when an item named as the key exists nothing is inserted and
// nullptr is returned.
PTJsItem InsertJsItemSorted(TPArrJsItems &Items, const TJsItem &Item);
// InsertJsItemSorted for every item of Source in turn.
void InsertJsItemsSorted(TPArrJsItems &Items, const TPArrJsItems &Source);
// Frees the item with its subtree; nullptr is accepted.
void DisposeJsItem(std::unique_ptr<TJsItem> &Item);
// Frees every item of Items and empties it.
void FreeJsItems(TPArrJsItems &Items);
// Sorts Items[First..Last] (0-based, inclusive) by name ignoring case; of
// names equal ignoring case the one greater case-sensitively comes first
// ("abc" before "ABC").
void SortJsItemsByName(TPArrJsItems &Items, int First, int Last);
// Drops every item whose Name and Text both equal the last kept item's.
void RemoveDuplicateJsItems(TPArrJsItems &Items);
// Removes (recursively) the items named "removed__" with Text "removed!".
void PurgeRemovedJsItems(TPArrJsItems &Items);
// Removes (recursively) the reference items (IsRef) with their subtrees.
void PurgeJsReferenceItems(TPArrJsItems &Items);

// The token style name at a 1-based position of the code text (the
// syntax definition's name, e.g. "tjsident"). Bound by the program to the
// editor's token-style reader; an empty function counts every position as
// being of the caret's style.
using TTokenStyleNameAt = std::function<QString(int Position)>;

// The member names written after Prefix in Text: each occurrence of Prefix
// not preceded by a word character, not the one with
// (position after it) - length(Prefix) == Caret, and of the caret's token
// style or of StyleName; then a run of DotChars and a run of WordChars; a
// word followed by one of CallChars gets that character appended. Each word
// is listed once, in the order found.
void CollectMemberWords(const QString &Text, const QString &Prefix, int Caret, const QString &StyleName,
                        QStringList &Words, const TCharSet &CallChars, const TCharSet &DotChars,
                        const TCharSet &WordChars, const TTokenStyleNameAt &StyleAt = {});
// The same over an editor's code text (lines joined with CR LF).
void CollectMemberWords(const TEditorAccess &Editor, const QString &Prefix, int Caret, const QString &StyleName,
                        QStringList &Words, const TCharSet &CallChars, const TCharSet &DotChars,
                        const TCharSet &WordChars, const TTokenStyleNameAt &StyleAt = {});

// Turns the member words after Prefix (calls "(", dots ".", words of "$",
// "-", digits, letters and "_") into items: jitSourceTextItem, or
// jitFunction2 named "word()" for a word followed by "("; Text
// "%source text item%", FilePath as given; inserted sorted, a word whose name
// is already in Items is skipped. Returns whether any word was found.
bool AddSourceTextItems(const QString &Text, const QString &Prefix, int Caret, TPArrJsItems &Items,
                        const QString &StyleName, const QString &FilePath, const TTokenStyleNameAt &StyleAt = {});
bool AddSourceTextItems(const TEditorAccess &Editor, const QString &Prefix, int Caret, TPArrJsItems &Items,
                        const QString &StyleName, const QString &FilePath, const TTokenStyleNameAt &StyleAt = {});
