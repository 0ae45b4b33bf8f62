#pragma once
// What a script expression stands for: the resolver that walks an
// expression such as document.forms[0]. or el.style. segment by segment,
// deciding a type (an interface or object of "javascr.ini", or an element of
// the page) and filling the completion items with the members of the last
// one, the members of a code item of the document or elements of the page;
// in hint mode it gives the hint text of the called member instead.
//
// Also here: the page's element model, the table from markup tags to DOM
// interfaces, the loaders of definition-file sections into items and the
// hint dictionary (main thread only; rebuilt when "javascr.ini" changes).
//
// Positions are 1-based character indexes into the parsed text.
#include "jsmodel.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class TMemDataFile;

struct TDomElement;
using TPDomElements = std::vector<std::unique_ptr<TDomElement>>;

// One element of the page.
struct TDomElement
{
    QString TagType;  // the tag name as written (without "<")
    QString AttrName; // its name attribute
    QString AttrId;   // its id attribute
    QString AttrType; // its type attribute
    TPDomElements Childs; // the elements inside a form (only forms have children)
};

// Every start tag of the page in order: an element (name, id, type); while a
// form is open the elements go to its children.
void BuildDomElements(const QString &PageText, TPDomElements &Elements);
void FreeDomElements(TPDomElements &Elements);

// True for Node, HTMLElement, Element, EventTarget and CharacterData.
bool IsBaseDomInterface(const QString &Name);

// The DOM interface of a tag ("img" gives HTMLImageElement; an input by its
// type: "submit" gives HTMLButtonElement, other types HTMLInputElement); a
// tag without an entry gives "HTMLElement#" + tag. Keys match exactly. With
// Reverse, Tag is an interface and the result its tag ("" when none).
QString TagToInterface(const QString &Tag, const QString &InputType, bool Reverse = false);

// Appends the members of a section as items (field 0: "0" property, "1"
// function, "2" event, else object; field 1 "1": bold; a function's
// parameter list from field 2 is appended to its name; "%" field 5 "%" as
// Text), then those of its parents by "%inheritance" (a name already
// present is not added again).
void LoadObjectMembers(const TMemDataFile &Defs, const QString &Section, TPArrJsItems &Items, bool Inherited = false);
// The keywords of "%keywords" as jitKeyword items; with ExpressionOnly only
// those of kind "expression".
void LoadJsKeywords(const TMemDataFile &Defs, bool ExpressionOnly, TPArrJsItems &Items);

// The JavaScript items of the enabled code libraries for an object name
// (empty: all). Installed by the code libraries; the default adds none.
extern std::function<void(const QString &ObjectName, TPArrJsItems &Items)> LibraryJsItemsHook;
// Appends the library items of ObjectName (see LibraryJsItemsHook).
void AddLibraryJsItems(const QString &ObjectName, TPArrJsItems &Items);

struct THintLookupRecord
{
    QString Hint;    // "name(params)" CR LF "[object] description Returns: type"
    QString RetType; // the member's return type
};
// The hint dictionary of Defs (built on first use, again when Defs is
// another file). Keys, compared without letter case: "object.member" and
// ".member" (the latter of the last object that has the member).
bool LookupJsHint(const TMemDataFile &Defs, const QString &Object, const QString &Member, THintLookupRecord &Record);
// The hint of member M of type T (its parents followed by "%inheritance"),
// and the library functions of the object expression Expression named M.
// Hint receives the text (pairs of lines); true when anything was found.
bool GetJsMemberHint(const TMemDataFile &Defs, const QString &Type, const QString &Member, const QString &Expression,
                     QString &Hint);

// Copies (without children) the items visible at Caret into Result:
// properties and global variables (with theirs), in scope the parameters and
// the local variables not deeper than CaretLevel (those into Locals), and
// the functions, methods and classes of the owner's range or of level 0
// ("function" ones only with IncludeAnonymous). A function that holds the
// caret is walked in scope; its later siblings out of scope.
void CollectScopeItems(const TPArrJsItems &Tree, const TJsItem *Owner, TPArrJsItems &Locals, bool IncludeAnonymous,
                       int CaretLevel, int Caret, bool InScope, TPArrJsItems &Result);

// Appends (sorted) the elements having a non-empty attribute Attribute ("id"
// or "name"), form fields included: Name the value, Text " - [tag type <- form]".
void ListDomElements(const TPDomElements &Elements, const QString &Attribute, const QString &LabelSuffix,
                     bool InString, const QString &FilePath, TPArrJsItems &Items);

// The state of one completion or hint request that the resolver reads and
// writes.
struct TJsResolveRequest
{
    const TMemDataFile *Defs = nullptr;
    const TPArrJsItems *Parsed = nullptr;  // the whole parsed tree
    const TPArrJsItems *Visible = nullptr; // the items visible at the caret
    const TPDomElements *Elements = nullptr;
    QString FilePath;
    bool HintMode = false;
    bool InArgument = false;    // the caret stands in a call or index argument
    bool FirstArgument = false; // ... in its first argument
    QString Member;             // hint mode: the called member
    QString Expression;         // hint mode: the object expression
    // Out: the word (a tag, "tag#attribute", a style property, or in hint
    // mode the hint text) and the completion kind (10 + 3 .. 7).
    QString Word;
    int ACType = 10;
};

// Resolves the segments (the placeholder "%%%" is the member completed).
// Returns true for a final answer; Changed tells that the first segment was
// replaced by a variable's type, so the caller runs the resolver again.
bool ResolveJsExpression(QStringList &Segments, TPArrJsItems &Items, bool ResolveTypes, bool LastAttempt,
                         TJsResolveRequest &Request, bool &Changed);

// The text between the first "(" or "[" and the next ")" or "]", brackets
// and quotes removed; Index is its number when it is all digits, else -1.
QString ParseIndexArgument(const QString &Segment, int &Index);
