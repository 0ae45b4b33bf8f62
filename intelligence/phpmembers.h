#pragma once
// PHP member resolution: which class an object expression at the caret
// holds, and which methods, properties and constants that class and its
// ancestors offer, looking through the text, the files it includes, files
// guessed from namespaces, the project and library items and a data file of
// built-in classes.
//
// Positions are 1-based. Files named in a document are read only when they
// are regular files under 16 MB; unsaved documents ("*" names) and remote
// ones ("|" in the name) read none. Texts read get CR LF breaks, so that
// every Start is an editor position.
#include "phpmodel.h"

#include <QSet>
#include <QStringList>

class TCustomDataFile;

// The project and library items of the code index. The index installs its
// implementation; without one nothing comes from the project.
class TPhpItemSource
{
public:
    virtual ~TPhpItemSource() = default;
    // Appends the items of kinds Types (empty: every kind). ClassName not
    // empty: only members of that class; NoClassMembers: only items that
    // belong to no class. True when any item was found.
    virtual bool GetPhpItems(const QString &ClassName, const QSet<int> &Types, bool NoClassMembers,
                             TPhpItems &Items) const = 0;
};

// Where the resolution reads its outside items from; every member may be null.
struct TPhpLookupSources
{
    const TPhpItemSource *Index = nullptr;
    const TCustomDataFile *DataFile = nullptr; // built-in classes
};

// The text of a file named in a document, with CR LF breaks; empty when it
// is missing, not a regular file, 16 MB or larger, or remote.
QString ReadPhpIncludedFile(const QString &Path);

// Parses Text (index form) into its includes and the items of kinds Types;
// methods stay only with a caret inside their class (CaretPos -1: none).
void SplitPhpItemsByType(const QString &Text, TPhpItems &Includes, const QSet<int> &Types, TPhpItems &Items,
                         int CaretPos);
// The items of Text and of the files it includes before the caret, plus the
// project and library items of those kinds that belong to no class.
void GetPhpItemsWithIncludes(const QString &Text, const QString &FileName, const QSet<int> &Types, TPhpItems &Items,
                             bool SetFilePath, int CaretPos, const TPhpLookupSources &Sources);

// The class the expression (for example "$this->items->first()") yields;
// empty when it cannot be told.
QString ResolvePhpExpressionType(const QString &Expression, const QString &CurrentClass, const QString &KnownClass,
                                 const QString &Namespace, const TPhpItems &Items, const TPhpLookupSources &Sources);

// Appends the members of ClassName from the data file's section of that name.
bool LoadPhpClassFromDataFile(const QString &ClassName, const TCustomDataFile *DataFile, TPhpItems &Items);

// Appends the built-in functions and constants of Functions (the data file
// scripts/gen-phpfunctions writes: section "Functions" with lines
// "name=name(parameters): type", section "Constants" with lines
// "NAME=type") and a class item for every section of Classes (the built-in
// class file). Functions get Contents "name(parameters)" and Returns their
// type, constants Returns their type. Either file may be null.
void LoadPhpBuiltinItems(const TCustomDataFile *Functions, const TCustomDataFile *Classes, TPhpItems &Items);

// The program's built-in PHP data: the class file "phpclasses.ini" (for
// TPhpLookupSources::DataFile) and the items LoadPhpBuiltinItems reads from
// it and "phpfunctions.ini", both in the program data folder. Read once, on
// first use; main thread only.
struct TPhpBuiltins
{
    const TCustomDataFile *Classes = nullptr;
    TPhpItems Items;
};
const TPhpBuiltins &ProgramPhpBuiltins();

// The file that probably declares ClassName, relative to Folder: "../" for
// each namespace part not shared with the class, then the class path and
// ".php", in the class's own case (lower case only when that file is
// missing). Empty when it exists as an include already or not at all.
QString GuessPhpClassFile(const QString &ClassName, const QString &Namespace, const QString &Folder,
                          const TPhpItems &Includes);

// Appends the members the class's inheritance note names (code-library
// classes), each member key once.
void AddInheritedMembers(TPhpItems &Members, const TPhpItems &Items, const QString &ClassName,
                         QSet<QString> &MemberKeys);

// The members of the class of an object expression at CaretPos: VarName
// (without "$"), or ClassName when known, or Chain (as ReadPhpMemberChain
// reads it). ClassName receives the class found. True when any candidate
// class was found.
bool GetPhpObjectMembers(const QString &Text, int CaretPos, QString VarName, bool IncludeClassItems,
                         bool SetFilePath, QString &ClassName, const QString &FileName, TPhpItems &Members,
                         const QString &Chain, const TPhpLookupSources &Sources);
