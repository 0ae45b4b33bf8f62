#pragma once
// The PHP code model: a flat list of the classes, functions, methods,
// properties, constants, variables, includes and `use` aliases of a PHP file
// or page, with the small procedures on names and lists that go with it.
//
// Positions (Start) are 1-based character indexes into the text that was
// parsed; code intelligence parses the CR LF code text of an editor
// (codetext.h), so a Start is an editor position.
//
// Enum ordinals are stored by the code index: keep their order.
#include <QList>
#include <QString>

enum TPhpItemType : int {
    pitInclude = 0,
    pitRequire = 1,
    pitClass = 2, // class, interface, trait, enum
    pitFunction = 3,
    pitVariable = 4,
    pitProperty = 5,
    pitConstant = 6, // const, enum case, define, use const
    pitSourceTextItem = 7,
    pitNamespaceDeclaration = 8,
    pitFunctionAlias = 9,
    pitNamespaceOrClassAlias = 10,
};

enum TPhpItemScope : int {
    pscUnknown = 0,
    pscPrivate = 1,
    pscPublic = 2,
    pscProtected = 3,
    pscAbstract = 4,
    pscFinal = 5,
    pscTrait = 6,
    pscInterface = 7,
};

struct TPhpItem;
using TPhpItems = QList<TPhpItem>;

struct TPhpItem
{
    QString Name; // as written; global functions, classes and constants carry the namespace
    TPhpItemType ItemType = pitInclude;
    TPhpItemScope ItemScope = pscUnknown;
    bool isStatic = false;
    int Start = 0;  // 1-based position of the keyword or the "$"
    int Length = 0; // to just after the closing brace of a body; name length for variables
    QString Contents;    // function: name and parameters; alias: full name; variable: assignment chain
    QString Description; // first line of the docblock
    QString ClassName;   // owning class (qualified); the enum of an enum case
    QString ClassExtends; // class: parent, then "," and each trait
    QString LibName;      // set by the code index
    QString Returns;      // return type or variable type
    QString FilePath;     // set by callers reading other files
    TPhpItems Occurrs;    // occurrences (grouping mode)
    QString inheritanceInfo;
};

// Qualifies Name: a leading "\" is dropped; a name that begins with an alias
// of Items is expanded; any other non-empty name gets Namespace + "\" in
// front when Namespace is not empty.
void ResolvePhpName(QString &Name, const QString &Namespace, const TPhpItems &Items);
// True when an alias record's Name is the whole name or its first segment
// (followed by "\"). Aliases are never empty.
bool StartsWithPhpAlias(const QString &Name, const TPhpItems &Items);
// Name with its leading alias replaced by the alias's full name.
QString ExpandPhpAlias(const QString &Name, const TPhpItems &Items);
void AppendPhpItem(const TPhpItem &Item, TPhpItems &Items);
// The namespace declarations of a PHP text up to the first file-level
// namespace statement (one without "{").
void ListPhpNamespaces(const QString &Text, TPhpItems &Items);

// The duplicate filter of the code index: an item's key is its kind's
// ordinal, Name and ClassName, compared exactly.
QString PhpItemKey(const TPhpItem &Item);
// Keeps the first item of every key, in order.
void RemoveDuplicatePhpItems(TPhpItems &Items);
// Dest becomes the unique items of Dest followed by those of Source.
void MergePhpItemsUnique(TPhpItems &Dest, const TPhpItems &Source);
