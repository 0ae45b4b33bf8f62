#pragma once
// The vocabulary the "Language Browser" panel shows, read from the
// program's data files into plain trees: the tags and attributes of a markup
// dialect ("mldefs/<dialect>.ini"), the objects and members of JavaScript
// ("javascr.ini") and ASP ("asp.ini"), and the categories, classes and
// functions of a catalogued code library (its objects file, or the PHP items
// of a library kept in the code index). Also the texts the panel inserts.
#include "phpmodel.h"

#include <QList>
#include <QString>
#include <QStringList>

class TCustomDataFile;
class TCodeLibraries;

// Image numbers of the panel's two image lists.
namespace BrowserImage {
inline constexpr int Group = 0;      // main: "Objects", categories, functions item; members: groups
inline constexpr int Class = 1;      // main: a class; members: a plain attribute or member
inline constexpr int Method = 2;     // members: a method
inline constexpr int Event = 3;      // members: an event
inline constexpr int Property = 4;   // members: a property or Boolean attribute; main: a tag with an end tag
inline constexpr int EmptyTag = 5;   // main: a tag without an end tag
} // namespace BrowserImage

struct TBrowserNode
{
    QString Text;
    int Image = 0;
    QString Hint;        // a member's tool tip
    QString Section;     // script views: the data section holding the object's members
    QList<TBrowserNode> Children;
};
using TBrowserNodes = QList<TBrowserNode>;

enum class TBrowserView { None, Script, Markup, Library };

// Script views: "ASP", "JavaScript Common", "JavaScript Complete"; markup
// views: "HTML 4.01", "HTML 5", "XHTML 1.0", "XHTML 1.1", "WML 1.1"; a
// catalogued library (Libraries may be null); anything else None. Without
// regard to case.
TBrowserView GetViewKind(const QString &View, const TCodeLibraries *Libraries);

// The views of the drop-down: the lines of DataFolder + "/mldefs/markup.dat"
// (when it exists), "JavaScript Common", "JavaScript Complete", then the
// catalogued libraries that have an objects file.
QStringList BrowserViewNames(const QString &DataFolder, const TCodeLibraries *Libraries);
// The data file of a markup or script view, relative to the data folder.
QString BrowserViewFile(const QString &View);

// Markup: one node per "%tags" line, image 4 with an end tag ("%endtag" > 0
// in the tag's section), 5 without.
TBrowserNodes LoadMarkupTags(const TCustomDataFile &File);
bool TagHasEndTag(const TCustomDataFile &File, const QString &Tag);
// The tag's attributes ("#" references expanded, events last, names with "%"
// skipped), named without ",r" and ",d": image 4 "<boolean>", 3 "<event>",
// 1 otherwise.
TBrowserNodes LoadTagAttributes(const TCustomDataFile &File, const QString &Tag);
// The value kind ("<boolean>", "<url>" ...) of a tag's attribute.
QString TagAttributeValueKind(const TCustomDataFile &File, const QString &Tag, const QString &Attribute);

// Script: "Objects" with one child per object ("%objects", or
// "%objects_common" for "JavaScript Common"; image "%type" + 1 of the
// object's section), then one top-level node per "%SimpleSections" line.
// An object line "name=fields" whose sixth field names a type keeps that
// type's section for its members.
TBrowserNodes LoadScriptObjects(const TCustomDataFile &File, const QString &View);
// The members of Section and its ancestors ("%inheritance"; each section
// once, never "Node", "HTMLElement", "Element", "EventTarget",
// "CharacterData"), in groups "Properties", "Methods", "Events" (empty ones
// dropped) or, for a simple section, flat.
TBrowserNodes LoadObjectMembers(const TCustomDataFile &File, const QString &Section, bool IsSimple);
bool IsSimpleSection(const TCustomDataFile &File, const QString &Name);
// The "%type" of a section (0 when missing).
int ScriptObjectType(const TCustomDataFile &File, const QString &Section);
// What a double-click on a member inserts: the member alone when the
// object's type is not 0 and the member is not a property, else
// Object + "." + member.
QString ScriptMemberText(const QString &Object, int ObjectType, const QString &Member, int MemberImage);

// Library objects file: the categories and classes as a tree (each name
// placed once; a parent that is missing, or whose chain leads back to the
// name, puts it at the top level), the functions item LibName + " functions"
// when "%functions" has lines, sorted at every level. Expand is set when the
// tree should open fully (fewer than 200 lines in all).
TBrowserNodes BuildCategoryTree(const TCustomDataFile &File, const QString &LibName, bool *ExpandAll = nullptr);
// The member groups of a library node: "%entrytypes" groups in order, each
// member in the group of its kind (the first when none fits) with the
// "%icons" image (1 when missing). FunctionsItem: the node is the library's
// functions item ("%Functions" lines).
TBrowserNodes LoadLibraryMembers(const TCustomDataFile &File, const QString &Node, bool FunctionsItem);
// PHP library (items from the code index): "<lib> classes" with the sorted
// class names and, when there are functions, "<lib> functions".
TBrowserNodes PhpLibraryTree(const TPhpItems &Items, const QString &LibName);
// The members of a PHP library class (ClassName) or of its functions item
// (ClassName empty): groups Variables, Functions, Constants, members sorted
// by name (one per name) with hints.
TBrowserNodes PhpLibraryMembers(const TPhpItems &Items, const QString &ClassName);
// True for the functions item of a library tree: a top-level node without
// children whose lower-cased text ends with "functions".
bool IsFunctionsItem(const QString &Text, bool TopLevel, bool HasChildren);
