/*
 * Supplies completion and hint items for JavaScript. It maps HTML tags to DOM interface names and
 * reads a page into a flat element list, where an open form collects the elements that follow it
 * until "</form>". It loads an object's members from a definition file by following its
 * "%inheritance" parents, and keeps a single static hint dictionary keyed by lower-case
 * "object.member" that is rebuilt when the definition file changes. ResolveJsExpression ties these
 * together: it walks the dot-separated segments of an expression, tracks a type through the
 * definitions and the page's elements, follows the parsed script tree in parallel, and fills Items
 * with what may follow the last segment. When the first segment is a variable with a known
 * ObjClass, it rewrites Segments, sets Changed and returns false, so the caller can run it again.
 */
#include "jstypes.h"

#include "datafile.h"
#include "langutil_markup.h"
#include "langutil_scan.h"

#include <QDateTime>
#include <QFileInfo>
#include <QHash>
#include <QSet>

// Called by AddLibraryJsItems with the expression's object name; while it is unset, no library
// items are ever added.
std::function<void(const QString &ObjectName, TPArrJsItems &Items)> LibraryJsItemsHook;

namespace {

using enum TJsItemType;

// Used by LeadingName to cut a segment's name off before any "(", "[", quote or space.
const TCharSet NameChars = CharSets::LettersDigits + TCharSet("$-_");

// One row of the tag table: Key is a lower-case tag, or "tag!type" for an input of a given type.
struct TTagInterface
{
    const char *Key;
    const char *Interface;
};

// Searched linearly in table order. Several keys share one interface, so a reverse lookup returns
// the first key listed for it: HTMLButtonElement gives "button" (before "input!button"), and
// HTMLTableColElement gives "col".
const TTagInterface TagInterfaces[] = {
    {"a", "HTMLAnchorElement"},
    {"applet", "HTMLAppletElement"},
    {"area", "HTMLAreaElement"},
    {"audio", "HTMLAudioElement"},
    {"base", "HTMLBaseElement"},
    {"body", "HTMLBodyElement"},
    {"br", "HTMLBRElement"},
    {"button", "HTMLButtonElement"},
    {"canvas", "HTMLCanvasElement"},
    {"caption", "HTMLTableCaptionElement"},
    {"col", "HTMLTableColElement"},
    {"colgroup", "HTMLTableColElement"},
    {"data", "HTMLDataElement"},
    {"form", "HTMLFormElement"},
    {"frame", "HTMLFrameElement"},
    {"frameset", "HTMLFrameSetElement"},
    {"iframe", "HTMLIFrameElement"},
    {"img", "HTMLImageElement"},
    {"input!button", "HTMLButtonElement"},
    {"input!checkbox", "HTMLInputElement"},
    {"input!file", "HTMLInputElement"},
    {"input!hidden", "HTMLInputElement"},
    {"input!password", "HTMLInputElement"},
    {"input!radio", "HTMLInputElement"},
    {"input!reset", "HTMLButtonElement"},
    {"input!submit", "HTMLButtonElement"},
    {"input!text", "HTMLInputElement"},
    {"input!image", "HTMLInputElement"},
    {"label", "HTMLLabelElement"},
    {"link", "HTMLLinkElement"},
    {"meta", "HTMLMetaElement"},
    {"object", "HTMLObjectElement"},
    {"option", "HTMLOptionElement"},
    {"script", "HTMLScriptElement"},
    {"select", "HTMLSelectElement"},
    {"table", "HTMLTableElement"},
    {"td", "HTMLTableCellElement"},
    {"tr", "HTMLTableRowElement"},
    {"textarea", "HTMLTextAreaElement"},
    {"video", "HTMLVideoElement"},
};

// Drops one pair of surrounding quotes only when both ends hold the same quote character; "'a\""
// is returned trimmed but still quoted.
QString Unquote(QString Value)
{
    Value = Value.trimmed();
    if (Value.size() >= 2 && (Value.front() == u'"' || Value.front() == u'\'') && Value.back() == Value.front())
        Value = Value.mid(1, Value.size() - 2);
    return Value;
}

// The leading run of letters, digits, "$", "-" and "_".
QString LeadingName(const QString &Segment)
{
    // For "getElementById('x')" this gives "getElementById"; for "[0]" or "%%%" it gives an empty
    // name.
    int i = 0;
    while (i < Segment.size() && NameChars.Has(Segment.at(i)))
        ++i;
    return Segment.left(i);
}

// An interface with no "%inheritance" entry gives an empty parent, and that empty result ends
// every parent walk in this file.
QString ParentOf(const TMemDataFile &Defs, const QString &Interface)
{
    return Defs.ReadString(QStringLiteral("%inheritance"), Interface, QString()).trimmed();
}

// A name containing "%" never counts as a type, so the file's own list sections such as "%objects"
// or "%inheritance" are not mistaken for objects.
bool HasSection(const TMemDataFile &Defs, const QString &Name)
{
    return !Name.isEmpty() && !Name.contains(u'%') && Defs.SectionExists(Name);
}

// The item kinds that own a body and therefore a Start..Start+Length range.
bool IsCodeBlock(TJsItemType T)
{
    return T == jitFunction || T == jitMethod || T == jitClass;
}

// True as soon as one item is not a mere reference; an empty list gives false.
bool HoldsNonRef(const TPArrJsItems &Items)
{
    for (const auto &i : Items)
        if (!i->IsRef)
            return true;
    return false;
}

// The hint dictionary: built for one definition file at a time.
struct THintDictionary
{
    // Address of the definition file the records came from; it is compared together with the name,
    // time and size, because a reloaded file may reuse the same address.
    const TMemDataFile *Owner = nullptr;
    QString FileName;
    QDateTime Modified; // of the file the dictionary was built from
    // -1 until the first build, so the first call never matches and always builds.
    qint64 Size = -1;
    // Keys are lower-case: "object.member", ".member", and "interface.member" for members an
    // object inherits.
    QHash<QString, THintLookupRecord> Records;
};

// One dictionary for the whole program; building it for a second definition file replaces the
// first file's records.
THintDictionary &Dictionary()
{
    static THintDictionary d;
    return d;
}

void BuildJsHintDictionary(const TMemDataFile &Defs)
{
    THintDictionary &d = Dictionary();
    // A file read again (edited) may come at the same address: its time
    // and size tell.
    const QFileInfo info(Defs.FileName());
    if (d.Owner == &Defs && d.FileName == Defs.FileName() && d.Modified == info.lastModified()
        && d.Size == info.size())
        return;
    // Rebuilt from scratch, so records of members removed from the file do not survive.
    d.Records.clear();
    d.Owner = &Defs;
    d.FileName = Defs.FileName();
    d.Modified = info.lastModified();
    d.Size = info.size();
    // Each "%objects" line is "object=..." or a bare object name; only the part before "=" is
    // used.
    QStringList objects;
    Defs.ReadSectionValues(QStringLiteral("%objects"), objects);
    for (const QString &line : objects) {
        const QString object = line.section(u'=', 0, 0).trimmed();
        if (object.isEmpty() || object.contains(u'%'))
            continue;
        QString section = object;
        // Caps the walk at 64 sections, so a cycle in "%inheritance" cannot loop forever.
        int guard = 0;
        while (!section.isEmpty() && guard++ < 64) {
            QStringList members;
            Defs.ReadSectionValues(section, members);
            for (const QString &m : members) {
                const int eq = int(m.indexOf(u'='));
                if (eq <= 0)
                    continue;
                const QString member = m.left(eq);
                if (member.contains(u'%'))
                    continue;
                const QStringList f = m.mid(eq + 1).split(u';');
                // A member needs at least three ";" fields. Missing fields 5 and 6 read as empty
                // through value().
                if (f.size() <= 2)
                    continue;
                const QString ret = f.value(5);
                // For object "document" and a member "foo=1;0;(x);a;b;T;desc", the hint is
                // "foo(x)", a line break, then "[document] desc Returns: T", and the return type
                // is T.
                THintLookupRecord r{member + f.at(2) + QStringLiteral("\r\n[") + object + QStringLiteral("] ") +
                                        f.value(6) + QStringLiteral(" Returns: ") + ret,
                                    ret};
                const QString key = (object + u'.' + member).toLower();
                // The object's own section is read before its parents, so its definition wins for
                // "object.member". The ".member" key is replaced by every later object that adds
                // the member, so it holds the last one.
                if (!d.Records.contains(key)) {
                    d.Records.insert(key, r);
                    d.Records.insert((u'.' + member).toLower(), r);
                }
                // Also under the interface that defines it, so that a chain
                // reaching that interface finds its return types.
                if (section.compare(object, Qt::CaseInsensitive) != 0) {
                    const QString own = (section + u'.' + member).toLower();
                    if (!d.Records.contains(own))
                        d.Records.insert(own, r);
                }
            }
            // Moves to the parent interface; an empty parent ends this object's walk.
            section = ParentOf(Defs, section);
        }
    }
}

// The element named Name: inside forms first, then anywhere.
const TDomElement *FindElement(const TPDomElements &Elements, const QString &Name, bool FormsOnly, bool ById)
{
    // Each top-level element's children are checked before the element itself. With FormsOnly,
    // only elements that have children are searched and top-level elements are never matched. An
    // empty Name never matches.
    for (const auto &e : Elements) {
        if (!FormsOnly || !e->Childs.empty()) {
            for (const auto &c : e->Childs)
                if (!Name.isEmpty() && (ById ? c->AttrId : c->AttrName) == Name)
                    return c.get();
        }
        if (!FormsOnly && !Name.isEmpty() && (ById ? e->AttrId : e->AttrName) == Name)
            return e.get();
    }
    return nullptr;
}

// The interface of the form element named Name; empty unless it is a
// specific one.
QString NamedFormElementType(const TPDomElements &Elements, const QString &Name)
{
    if (Name.isEmpty())
        return QString();
    // A form field of that name wins over a top-level element of the same name.
    const TDomElement *e = FindElement(Elements, Name, true, false);
    if (!e)
        e = FindElement(Elements, Name, false, false);
    if (!e)
        return QString();
    const QString t = TagToInterface(e->TagType, e->AttrType);
    // The "HTMLElement#tag" fallback of TagToInterface means no specific interface, so the caller
    // gets an empty string.
    return t.startsWith(QLatin1String("HTMLElement")) ? QString() : t;
}

// Start is 0 and the Text reads "% tag name from source%". The item is inserted in sorted position
// rather than appended.
void AddNamedElementItem(const TDomElement &E, bool InString, const QString &FilePath, TPArrJsItems &Items)
{
    TJsItem item;
    item.Name = E.AttrName;
    item.Text = QStringLiteral("% ") + E.TagType + QStringLiteral(" name from source%");
    // Inside a string literal the name is offered as string content; otherwise it is offered as a
    // parameter.
    item.ItemType = InString ? jitString : jitParameter;
    item.Start = 0;
    item.FilePath = FilePath;
    InsertJsItemSorted(Items, item);
}

// The named elements whose tag is one of Tags (compared without case).
void ListNamedElementsOfTags(const TPDomElements &Elements, const QStringList &Tags, bool InString,
                             const QString &FilePath, TPArrJsItems &Items)
{
    // Recurses into every element's children, so named fields inside forms are listed too.
    for (const auto &e : Elements) {
        if (!e->AttrName.isEmpty() && Tags.contains(e->TagType.toLower()))
            AddNamedElementItem(*e, InString, FilePath, Items);
        ListNamedElementsOfTags(e->Childs, Tags, InString, FilePath, Items);
    }
}

// Only the form's direct children that carry a name attribute are listed.
void ListFormFields(const TDomElement &Form, bool InString, const QString &FilePath, TPArrJsItems &Items)
{
    for (const auto &c : Form.Childs)
        if (!c->AttrName.isEmpty())
            AddNamedElementItem(*c, InString, FilePath, Items);
}

// The form given by index or name among the page's forms.
const TDomElement *FormByArgument(const TPDomElements &Elements, const QString &Argument, int Index)
{
    // Only forms are counted, so Index 1 is the second top-level form whatever other elements come
    // between. Forms nested inside a form are its children and are not counted.
    int n = 0;
    for (const auto &e : Elements) {
        if (e->TagType.compare(QLatin1String("form"), Qt::CaseInsensitive) != 0)
            continue;
        // A negative Index means the argument was not numeric, and the form is then matched by its
        // name or id.
        if (Index >= 0 ? n == Index : (e->AttrName == Argument || e->AttrId == Argument))
            return e.get();
        ++n;
    }
    return nullptr;
}

// The first quoted argument of a segment.
QString FirstQuotedArgument(const QString &Segment)
{
    // For "setAttribute('class', v)" this gives class. An unquoted first argument gives empty, and
    // an unterminated quote gives the rest of the segment.
    const int open = int(Segment.indexOf(u'('));
    if (open < 0)
        return QString();
    for (int i = open + 1; i < Segment.size(); ++i) {
        const QChar q = Segment.at(i);
        if (q == u'"' || q == u'\'') {
            const int e = int(Segment.indexOf(q, i + 1));
            return Segment.mid(i + 1, (e < 0 ? int(Segment.size()) : e) - i - 1);
        }
        if (q == u',' || q == u')')
            break;
    }
    return QString();
}

// The tag part of a type ("HTMLElement#div" gives div), or the tag of the
// interface.
QString TagOfType(const QString &Type)
{
    // "HTMLInputElement" gives input through the reverse table lookup. An interface that is not in
    // the table gives an empty tag.
    const int hash = int(Type.indexOf(u'#'));
    if (hash >= 0)
        return Type.mid(hash + 1);
    return TagToInterface(Type, QString(), true);
}

// "HTMLElement#div" gives HTMLElement; a type without "#" is returned as it is.
QString InterfaceOfType(const QString &Type)
{
    const int hash = int(Type.indexOf(u'#'));
    return hash >= 0 ? Type.left(hash) : Type;
}

// The segment before Index names an unindexed collection.
bool IsUnindexedCollection(const QStringList &Segments, int Index)
{
    // Lower-case names of members that give collections; the previous segment's leading name is
    // compared against them.
    static const QStringList collections{
        QStringLiteral("getelementsbytagname"), QStringLiteral("elements"), QStringLiteral("links"),
        QStringLiteral("frames"),       QStringLiteral("plugins"),      QStringLiteral("anchors"),
        QStringLiteral("cssstylesheet"), QStringLiteral("forms"),       QStringLiteral("images"),
        QStringLiteral("options"),      QStringLiteral("cells"),        QStringLiteral("rows"),
        QStringLiteral("tbodies"),      QStringLiteral("childnodes")};
    if (Index < 1)
        return false;
    const QString prev = Segments.at(Index - 1);
    // For ["document","forms","length"] at index 2 this is true. For "forms[0]" it is false,
    // because a segment ending in "]" already picked one entry.
    return !prev.endsWith(u']') && collections.contains(LeadingName(prev).toLower());
}

// The first item named Name (kinds other than jitExternal; "this" and
// "prototype" passed over) anywhere in the tree.
const TJsItem *FindItemInTree(const TPArrJsItems &Tree, const QString &Name)
{
    // A whole level is checked before any child level, so a top-level item wins over a nested one
    // of the same name. Searching for "this" or "prototype" always gives nullptr.
    for (const auto &i : Tree) {
        if (i->ItemType != jitExternal && i->Name == Name && Name != QLatin1String("this")
            && Name != QLatin1String("prototype"))
            return i.get();
    }
    // Depth-first through the children in order; the first match found is returned.
    for (const auto &i : Tree)
        if (const TJsItem *f = FindItemInTree(i->Childs, Name))
            return f;
    return nullptr;
}

// Flattens the tree in pre-order: each item is added before its descendants.
void AddWithDescendants(const TPArrJsItems &From, TPArrJsItems &Items)
{
    for (const auto &i : From) {
        AddJsItem(Items, *i);
        AddWithDescendants(i->Childs, Items);
    }
}

// The variable or property named Name with a known type: among the
// visible items first, then in the tree.
const TJsItem *FindTypedVariable(const TPArrJsItems &Items, const QString &Name, bool Deep)
{
    // Only variables, properties and parameters with a non-empty ObjClass qualify, because the
    // caller replaces the name by that ObjClass.
    for (const auto &i : Items) {
        if ((i->ItemType == jitLocalVariable || i->ItemType == jitGlobalVariable || i->ItemType == jitProperty
             || i->ItemType == jitParameter)
            && i->Name == Name && !i->ObjClass.isEmpty())
            return i.get();
    }
    // With Deep set, children are searched depth-first, only after the whole current level has
    // been checked.
    if (Deep)
        for (const auto &i : Items)
            if (const TJsItem *f = FindTypedVariable(i->Childs, Name, true))
                return f;
    return nullptr;
}

} // namespace

// Members inherited from these generic interfaces are not shown in bold by LoadObjectMembers.
bool IsBaseDomInterface(const QString &Name)
{
    return Name == QLatin1String("Node") || Name == QLatin1String("HTMLElement") || Name == QLatin1String("Element")
           || Name == QLatin1String("EventTarget") || Name == QLatin1String("CharacterData");
}

QString TagToInterface(const QString &Tag, const QString &InputType, bool Reverse)
{
    // Reverse: interface to tag, with any "!type" suffix cut off; an interface that is not in the
    // table gives an empty string.
    if (Reverse) {
        for (const auto &e : TagInterfaces)
            if (Tag == QLatin1String(e.Interface))
                return QString::fromLatin1(e.Key).section(u'!', 0, 0);
        return QString();
    }
    const QString tag = Tag.toLower();
    const QString type = InputType.toLower();
    // The "tag!type" key comes first, so ("INPUT","Submit") gives HTMLButtonElement, while
    // ("input","email") falls through to the plain input fallback.
    if (!type.isEmpty()) {
        const QString key = tag + u'!' + type;
        for (const auto &e : TagInterfaces)
            if (key == QLatin1String(e.Key))
                return QString::fromLatin1(e.Interface);
    }
    for (const auto &e : TagInterfaces)
        if (tag == QLatin1String(e.Key))
            return QString::fromLatin1(e.Interface);
    // An input whose type has no entry of its own is a plain input.
    if (tag == QLatin1String("input"))
        return QStringLiteral("HTMLInputElement");
    // Keeps the tag in its original case after "#", so TagOfType can recover it; "div" gives
    // "HTMLElement#div".
    return QStringLiteral("HTMLElement#") + Tag;
}

void BuildDomElements(const QString &PageText, TPDomElements &Elements)
{
    // Lower-case copy used only to find closing "</script" or "</style" without regard to case.
    const QString lower = LowerCopy(PageText);
    TDomElement *form = nullptr;
    TMarkupTag tag;
    // The scan position is 1-based: it starts at 1 and is turned into a 0-based index for indexOf
    // by subtracting 1.
    int from = 1;
    while (FindNextTag(PageText, from, QString(), false, tag)) {
        // Always advances by at least one character, so an empty tag cannot stall the loop.
        from = tag.Position + std::max(1, tag.Length);
        const QString name = tag.Name.toLower();
        if (name.isEmpty())
            continue;
        if (name.startsWith(u'/')) {
            // Only "</form>" matters among closing tags: it ends the current form, so the elements
            // after it are top-level again.
            if (name == QLatin1String("/form"))
                form = nullptr;
            continue;
        }
        // Names that do not start with a letter, such as comments or processing instructions,
        // produce no element.
        if (!name.at(0).isLetter())
            continue;
        TTagData data;
        QStringList params;
        data.Params = &params;
        data.TagStart = tag.Position;
        // An element is made only when the tag's attributes parse; the form state and the
        // script/style skip below do not depend on this.
        if (ParseTagParams(PageText, data)) {
            auto e = std::make_unique<TDomElement>();
            e->TagType = tag.Name;
            e->AttrName = Unquote(GetTagParamValue(data, QStringLiteral("name")));
            e->AttrId = Unquote(GetTagParamValue(data, QStringLiteral("id")));
            e->AttrType = Unquote(GetTagParamValue(data, QStringLiteral("type")));
            TDomElement *made = e.get();
            // Elements inside an open form become its children. Ownership moves into the tree, and
            // the raw pointer made is used only to remember the form.
            if (form)
                form->Childs.push_back(std::move(e));
            else
                Elements.push_back(std::move(e));
            // A form inside a form becomes a child and does not replace the form that is already
            // open.
            if (name == QLatin1String("form") && !form)
                form = made;
        }
        // Script and style bodies hold no elements.
        if (name == QLatin1String("script") || name == QLatin1String("style")) {
            // Jumps past the script or style body to its closing tag. Without a closing tag the
            // position moves past the end of the page, and the scan stops.
            const int close = int(lower.indexOf(QStringLiteral("</") + name, from - 1));
            from = close < 0 ? int(PageText.size()) + 1 : close + 1;
        }
    }
}

// The elements are held by unique pointers, so clearing the list frees the whole tree.
void FreeDomElements(TPDomElements &Elements)
{
    Elements.clear();
}

// Reads Section, then each "%inheritance" parent, and adds every member as a built-in item. From
// the second section on, members are treated as inherited.
void LoadObjectMembers(const TMemDataFile &Defs, const QString &Section, TPArrJsItems &Items, bool Inherited)
{
    // The parents are followed iteratively; a cycle in "%inheritance" ends.
    QString section = Section;
    bool inherited = Inherited;
    QStringList seen;
    // The seen list is compared without case and stops a cycle; an empty parent stops the walk.
    while (!section.isEmpty() && !seen.contains(section, Qt::CaseInsensitive)) {
        seen << section;
        const bool objects = section == QLatin1String("%objects");
        QStringList lines;
        Defs.ReadSectionValues(section, lines);
        // Names present before this section is read, including those from earlier sections; with
        // Inherited false the first section skips nothing.
        QSet<QString> present;
        if (inherited)
            for (const auto &i : Items)
                present.insert(i->Name);
        const bool base = inherited && IsBaseDomInterface(section);
        for (const QString &line : lines) {
            const int eq = int(line.indexOf(u'='));
            // In "%objects" a line without "=" is a bare object name. Elsewhere the whole line is
            // the name.
            const QString name = objects && eq < 0 ? line : line.left(eq < 0 ? line.size() : eq);
            if (name.isEmpty() || name.contains(u'%'))
                continue;
            const QStringList f = eq < 0 ? QStringList() : line.mid(eq + 1).split(u';');
            TJsItem item;
            const QString kind = f.value(0);
            // The global objects are objects whatever their fields say.
            item.ItemType = objects                      ? jitBuiltInObj
                            : kind == QLatin1String("0")   ? jitBuiltInProperty
                            : kind == QLatin1String("1") ? jitBuiltInFunc
                            : kind == QLatin1String("2") ? jitBuiltInEvent
                                                         : jitBuiltInObj;
            // Field 1 equal to "1" makes the member bold, unless it is inherited from a base DOM
            // interface.
            item.Formatting = !base && f.value(1) == QLatin1String("1") ? QStringLiteral("#BOLD#") : QString();
            item.Name = name;
            // A function's name gets field 2 appended, so it is compared and shown with that text.
            if (item.ItemType == jitBuiltInFunc && f.size() >= 3)
                item.Name += f.at(2);
            if (f.size() >= 6)
                item.Text = u'%' + f.at(5) + u'%';
            // An inherited member is skipped when one of the same full name is already present, so
            // an override from a subclass is kept.
            if (inherited && present.contains(item.Name))
                continue;
            AddJsItem(Items, item);
        }
        // "%objects" has no parents to follow.
        if (objects)
            break;
        section = ParentOf(Defs, section);
        inherited = true;
    }
}

// Lines are "name" or "name=value". With ExpressionOnly, only names whose value is exactly
// "expression" (after trimming) are kept. Every keyword is bold and its Text is its name.
void LoadJsKeywords(const TMemDataFile &Defs, bool ExpressionOnly, TPArrJsItems &Items)
{
    QStringList lines;
    Defs.ReadSectionValues(QStringLiteral("%keywords"), lines);
    for (const QString &line : lines) {
        const int eq = int(line.indexOf(u'='));
        const QString name = (eq < 0 ? line : line.left(eq)).trimmed();
        if (name.isEmpty())
            continue;
        if (ExpressionOnly && (eq < 0 || line.mid(eq + 1).trimmed() != QLatin1String("expression")))
            continue;
        TJsItem item;
        item.Name = name;
        item.Text = name;
        item.ItemType = jitKeyword;
        item.Formatting = QStringLiteral("#BOLD#");
        AddJsItem(Items, item);
    }
}

// Does nothing while no hook is set.
void AddLibraryJsItems(const QString &ObjectName, TPArrJsItems &Items)
{
    if (LibraryJsItemsHook)
        LibraryJsItemsHook(ObjectName, Items);
}

// Builds the dictionary on first use or after the file changed; the lookup ignores case. An empty
// Object looks up ".member", which holds the last object that added that member.
bool LookupJsHint(const TMemDataFile &Defs, const QString &Object, const QString &Member, THintLookupRecord &Record)
{
    BuildJsHintDictionary(Defs);
    const auto &records = Dictionary().Records;
    const auto it = records.constFind((Object + u'.' + Member).toLower());
    if (it == records.constEnd())
        return false;
    Record = *it;
    return true;
}

// Looks for the member on the type's interface and then up its parents. After that it appends a
// hint for each matching library function or method, one per line. Returns true when any hint text
// was produced.
bool GetJsMemberHint(const TMemDataFile &Defs, const QString &Type, const QString &Member, const QString &Expression,
                     QString &Hint)
{
    Hint.clear();
    if (!Member.isEmpty()) {
        QString type = InterfaceOfType(Type);
        THintLookupRecord r;
        QStringList seen;
        // The first interface that defines the member stops the walk; the seen list ends a cycle
        // in "%inheritance".
        for (;;) {
            if (LookupJsHint(Defs, type, Member, r)) {
                Hint = r.Hint;
                break;
            }
            // An empty type has already tried ".member" once, so it stops here.
            if (type.isEmpty() || seen.contains(type, Qt::CaseInsensitive))
                break;
            seen << type;
            type = ParentOf(Defs, type);
            if (type.isEmpty())
                break;
        }
    }
    TPArrJsItems lib;
    AddLibraryJsItems(Expression, lib);
    // Reference items and any kinds other than external functions and methods are skipped.
    for (const auto &i : lib) {
        if (i->IsRef || (i->ItemType != jitExtFunction && i->ItemType != jitExtMethod))
            continue;
        // Member "push" matches "push(x)" but not "pushAll(x)", because the "(" must follow the
        // member name directly.
        if (!i->Name.startsWith(Member + u'('))
            continue;
        if (!Hint.isEmpty())
            Hint += QStringLiteral("\r\n");
        Hint += i->Name + QStringLiteral("\r\n") + i->Text.trimmed() + QStringLiteral(" Returns: ") + i->ObjClass;
    }
    return !Hint.isEmpty();
}

// Collects what is visible at Caret. Properties and globals are always taken, code blocks are
// taken when they lie inside Owner or at level 0, and parameters and locals are taken only inside
// the block that holds the caret. Every item is copied without its children.
void CollectScopeItems(const TPArrJsItems &Tree, const TJsItem *Owner, TPArrJsItems &Locals, bool IncludeAnonymous,
                       int CaretLevel, int Caret, bool InScope, TPArrJsItems &Result)
{
    bool inScope = InScope;
    for (const auto &x : Tree) {
        const TJsItem &i = *x;
        // Their children are walked with the same scope flag, so properties nested under a
        // property are found as well.
        if (i.ItemType == jitProperty || i.ItemType == jitGlobalVariable) {
            Result.push_back(i.CopyWithoutChilds());
            CollectScopeItems(i.Childs, Owner, Locals, IncludeAnonymous, CaretLevel, Caret, inScope, Result);
            continue;
        }
        if (inScope && i.ItemType == jitParameter) {
            Result.push_back(i.CopyWithoutChilds());
            continue;
        }
        // Locals go to a separate list, and only those at or above the caret's brace depth
        // (CodeLevel <= CaretLevel) are kept.
        if (inScope && i.ItemType == jitLocalVariable) {
            if (i.CodeLevel <= CaretLevel)
                Locals.push_back(i.CopyWithoutChilds());
            continue;
        }
        if (!IsCodeBlock(i.ItemType))
            continue;
        // Inside when its Start lies within Owner's Start..Start+Length, both ends included.
        const bool inOwner = Owner && i.Start >= Owner->Start && i.Start <= Owner->Start + Owner->Length;
        // Anonymous functions carry the name "function" and are taken only when IncludeAnonymous
        // is set.
        if ((inOwner || i.CodeLevel == 0) && (IncludeAnonymous || i.Name != QLatin1String("function")))
            Result.push_back(i.CopyWithoutChilds());
        // The caret must lie strictly inside: for Start 40 and Length 20, a caret from 41 to 59
        // enters the block.
        if (Caret > i.Start && Caret < i.Start + i.Length) {
            CollectScopeItems(i.Childs, &i, Locals, IncludeAnonymous, CaretLevel, Caret, true, Result);
            // Once the caret's block is found, parameters and locals that follow it at this level
            // are no longer taken.
            inScope = false;
        }
    }
}

// Lists, sorted, every element that has the id or name attribute, with Text such as " - [input
// text <- form 1]". The part after "<-" names the parent form, and a tag's type is shown only for
// inputs.
void ListDomElements(const TPDomElements &Elements, const QString &Attribute, const QString &LabelSuffix,
                     bool InString, const QString &FilePath, TPArrJsItems &Items)
{
    const bool byId = Attribute == QLatin1String("id");
    int formIndex = 0;
    for (const auto &e : Elements) {
        // Any Attribute other than "id" selects the name attribute.
        const QString value = byId ? e->AttrId : e->AttrName;
        if (!value.isEmpty()) {
            TJsItem item;
            item.Name = value;
            item.Text = QStringLiteral(" - [") + e->TagType;
            if (e->TagType.compare(QLatin1String("input"), Qt::CaseInsensitive) == 0 && !e->AttrType.isEmpty())
                item.Text += u' ' + e->AttrType;
            if (!LabelSuffix.isEmpty())
                item.Text += QStringLiteral(" <- ") + LabelSuffix;
            item.Text += u']';
            item.ItemType = InString ? jitString : jitDOMItem;
            item.FilePath = FilePath;
            InsertJsItemSorted(Items, item);
        }
        if (!e->Childs.empty()) {
            // The label is the parent's id, otherwise its name, otherwise its index among the
            // forms seen so far at this level; the second unnamed form gives "form 1".
            const QString label = !e->AttrId.isEmpty()     ? e->AttrId
                                  : !e->AttrName.isEmpty() ? e->AttrName
                                                           : QString::number(formIndex);
            ListDomElements(e->Childs, Attribute, e->TagType + u' ' + label, InString, FilePath, Items);
        }
        // Counted after its children are listed, so the label above holds this form's own 0-based
        // index.
        if (e->TagType.compare(QLatin1String("form"), Qt::CaseInsensitive) == 0)
            ++formIndex;
    }
}

// Returns the text between the first "(" or "[" and the next ")" or "]", with brackets and quotes
// removed. "forms[2]" gives "2" with Index 2, "getElementById('main')" gives "main" with Index -1,
// and a segment without brackets gives empty.
QString ParseIndexArgument(const QString &Segment, int &Index)
{
    Index = -1;
    int open = -1;
    for (int i = 0; i < Segment.size(); ++i)
        if (Segment.at(i) == u'(' || Segment.at(i) == u'[') {
            open = i;
            break;
        }
    if (open < 0)
        return QString();
    // An unclosed bracket takes the rest of the segment.
    int close = int(Segment.size());
    for (int i = open + 1; i < Segment.size(); ++i)
        if (Segment.at(i) == u')' || Segment.at(i) == u']') {
            close = i;
            break;
        }
    QString arg = Segment.mid(open + 1, close - open - 1);
    // Backticks are removed too, so template-string arguments compare like quoted ones.
    arg.remove(u'(').remove(u')').remove(u'[').remove(u']').remove(u'"').remove(u'\'').remove(u'`');
    // Only ASCII digits count, so fullwidth digits or "-1" leave Index at -1.
    bool digits = !arg.isEmpty();
    for (QChar c : arg)
        digits = digits && c.isDigit() && c.unicode() < 128;
    if (digits)
        Index = arg.toInt();
    return arg;
}

// Walks Segments, in which the last one is being completed or is "%%%". Two passes run together:
// resolving tracks a DOM or definition type, and searching follows the parsed script items. Either
// pass may fill Items or return early. Returns false when there are no definitions.
bool ResolveJsExpression(QStringList &Segments, TPArrJsItems &Items, bool ResolveTypes, bool LastAttempt,
                         TJsResolveRequest &R, bool &Changed)
{
    Changed = false;
    if (!R.Defs)
        return false;
    const TMemDataFile &defs = *R.Defs;
    static const TPArrJsItems noItems;
    static const TPDomElements noElements;
    const TPArrJsItems &parsed = R.Parsed ? *R.Parsed : noItems;
    const TPArrJsItems &visible = R.Visible ? *R.Visible : noItems;
    const TPDomElements &elements = R.Elements ? *R.Elements : noElements;
    const QString placeholder = QStringLiteral("%%%");
    const int n = int(Segments.size());

    QString type;
    const TJsItem *current = nullptr;
    // Resolving is tried only when ResolveTypes is set; the loop ends once neither pass has
    // anything left to do.
    bool resolving = ResolveTypes;
    bool searching = true;

    // Used by getAttribute, removeAttribute and by setAttribute's first argument: the word becomes
    // the element's tag, for example "div" from "HTMLElement#div", and ACType is raised by 3.
    auto attributeNames = [&](const QString &Type) {
        R.Word = TagOfType(Type);
        R.ACType += 3;
        return true;
    };

    for (int i = 0; i < n && (resolving || searching); ++i) {
        const QString s = Segments.at(i);
        const QString name = LeadingName(s);
        const QString lname = name.toLower();
        const bool last = i == n - 1;
        if (resolving) {
            // A segment that names a page form field with a specific interface takes that type
            // first, at any position.
            const QString formType = NamedFormElementType(elements, name);
            if (!formType.isEmpty()) {
                type = formType;
            } else if (i == 0 && !last) {
                // A known global object hides script items of the same name, so the parsed-tree
                // search stops, except for Array.
                if (HasSection(defs, name)) {
                    type = name;
                    if (name != QLatin1String("Array"))
                        searching = false;
                } else if (!LastAttempt || HoldsNonRef(Items)) {
                    // An unknown first name stops resolving. On the last attempt with nothing but
                    // references found, resolving goes on with an empty type.
                    resolving = false;
                }
            } else if (!last && HasSection(defs, name)) {
                type = name;
            } else if (last && R.HintMode) {
                // For "document.forms.%%%" the hint is looked up on "array", because the
                // collection was not indexed.
                const QString t = IsUnindexedCollection(Segments, i) ? QStringLiteral("array") : type;
                QString hint;
                // Without a definition or library hint, a visible function, method or class named
                // as the member gives its Text.
                if (!GetJsMemberHint(defs, t, R.Member, R.Expression, hint)) {
                    for (const auto &v : visible)
                        if (IsCodeBlock(v->ItemType) && v->Name == R.Member) {
                            hint = v->Text;
                            break;
                        }
                }
                R.Word = hint;
                return !hint.isEmpty();
            } else if (last && s != placeholder) {
                if (lname == QLatin1String("getattribute") || lname == QLatin1String("removeattribute"))
                    return attributeNames(type);
                if (lname == QLatin1String("setattribute")) {
                    if (R.FirstArgument)
                        return attributeNames(type);
                    // "setAttribute('style', ...)" raises ACType by 6, and other attributes give
                    // "tag#attr" and raise it by 5.
                    const QString attr = FirstQuotedArgument(s);
                    R.Word = TagOfType(type);
                    if (attr.compare(QLatin1String("style"), Qt::CaseInsensitive) == 0) {
                        R.ACType += 6;
                    } else {
                        R.Word += u'#' + attr;
                        R.ACType += 5;
                    }
                    return true;
                }
                // Inside the call's argument, the page's names or ids are offered as strings.
                if (R.InArgument) {
                    if (lname == QLatin1String("forms") || lname == QLatin1String("images")
                        || lname == QLatin1String("links") || lname == QLatin1String("anchors")) {
                        const QStringList tags = lname == QLatin1String("forms")    ? QStringList{QStringLiteral("form")}
                                                 : lname == QLatin1String("images") ? QStringList{QStringLiteral("img")}
                                                 : lname == QLatin1String("links")
                                                     ? QStringList{QStringLiteral("link"), QStringLiteral("area")}
                                                     : QStringList{QStringLiteral("a")};
                        ListNamedElementsOfTags(elements, tags, true, R.FilePath, Items);
                        return true;
                    }
                    if (lname == QLatin1String("getelementbyid")) {
                        ListDomElements(elements, QStringLiteral("id"), QString(), true, R.FilePath, Items);
                        return true;
                    }
                    if (lname == QLatin1String("getelementsbyname")) {
                        ListDomElements(elements, QStringLiteral("name"), QString(), true, R.FilePath, Items);
                        return true;
                    }
                    if (lname == QLatin1String("getelementsbytagname")) {
                        R.ACType += 4;
                        return true;
                    }
                }
                // No completion is derived from the type for other names.
                resolving = false;
            } else if (last) {
                // A lone placeholder with no object before it lists HTMLElement's members.
                if (n == 1)
                    LoadObjectMembers(defs, QStringLiteral("HTMLElement"), Items);
                else if (IsUnindexedCollection(Segments, i))
                    LoadObjectMembers(defs, QStringLiteral("Array"), Items);
                else if (HasSection(defs, InterfaceOfType(type)))
                    LoadObjectMembers(defs, InterfaceOfType(type), Items);
            } else {
                // A middle segment: the type becomes what this member gives, for the next segment
                // to use.
                int index = -1;
                const QString arg = ParseIndexArgument(s, index);
                const bool indexed = s.contains(u'[');
                // True when the segment right after this one is the one being completed, so
                // elements are listed only for "document.forms.%%%" and not deeper.
                const bool nextIsLast = i + 1 == n - 1;
                static const QHash<QString, QString> collections{
                    {QStringLiteral("anchors"), QStringLiteral("anchor")},
                    {QStringLiteral("images"), QStringLiteral("image")},
                    {QStringLiteral("links"), QStringLiteral("link")},
                    {QStringLiteral("forms"), QStringLiteral("form")},
                    {QStringLiteral("stylesheets"), QStringLiteral("cssstylesheet")},
                    {QStringLiteral("options"), QStringLiteral("option")},
                    {QStringLiteral("cells"), QStringLiteral("TableCell")},
                    {QStringLiteral("rows"), QStringLiteral("TableRow")},
                    {QStringLiteral("frames"), QStringLiteral("frame")}};
                static const QHash<QString, QStringList> collectionTags{
                    {QStringLiteral("anchors"), {QStringLiteral("a")}},
                    {QStringLiteral("images"), {QStringLiteral("img")}},
                    {QStringLiteral("links"), {QStringLiteral("link"), QStringLiteral("area")}},
                    {QStringLiteral("forms"), {QStringLiteral("form")}}};
                // Collection names map to the type of one entry; for example "forms" gives "form".
                if (collections.contains(lname)) {
                    type = collections.value(lname);
                    // Named elements are listed only for an unindexed collection outside an
                    // argument, such as "document.forms.%%%".
                    if (collectionTags.contains(lname) && !indexed && nextIsLast && !R.InArgument)
                        ListNamedElementsOfTags(elements, collectionTags.value(lname), false, R.FilePath, Items);
                    // "forms[0].%%%" or "forms['f'].%%%" lists that form's named fields.
                    if (lname == QLatin1String("forms") && indexed && nextIsLast)
                        if (const TDomElement *f = FormByArgument(elements, arg, index))
                            ListFormFields(*f, false, R.FilePath, Items);
                } else if (lname == QLatin1String("getelementbyid")) {
                    const TDomElement *e = FindElement(elements, arg, false, true);
                    type = e ? TagToInterface(e->TagType, e->AttrType) : QStringLiteral("HTMLElement");
                    if (e && e->TagType.compare(QLatin1String("form"), Qt::CaseInsensitive) == 0 && nextIsLast)
                        ListFormFields(*e, false, R.FilePath, Items);
                } else if (lname == QLatin1String("getelementsbyname")) {
                    const TDomElement *e = FindElement(elements, arg, false, false);
                    type = e ? TagToInterface(e->TagType, e->AttrType) : QStringLiteral("HTMLElement");
                } else if (lname == QLatin1String("getelementsbytagname")
                           || lname == QLatin1String("createelement")) {
                    // The tag in the argument chooses the interface; "createElement('div')" gives
                    // "HTMLElement#div".
                    type = TagToInterface(arg, QString());
                } else if (lname == QLatin1String("queryselector")) {
                    type = QStringLiteral("HTMLElement");
                } else if (lname == QLatin1String("style")) {
                    type = QStringLiteral("style");
                } else {
                    // Any other member takes its return type from the hint dictionary, looked up
                    // first on the type and then on its parents.
                    THintLookupRecord r;
                    QString next;
                    if (!type.isEmpty() && LookupJsHint(defs, InterfaceOfType(type), name, r))
                        next = r.RetType;
                    if (next.isEmpty()) {
                        // Up the interface's parents.
                        QString t = ParentOf(defs, InterfaceOfType(type));
                        // Up to 32 parents are tried, which also ends a cycle.
                        for (int guard = 0; next.isEmpty() && !t.isEmpty() && guard < 32; ++guard) {
                            if (LookupJsHint(defs, t, name, r))
                                next = r.RetType;
                            t = ParentOf(defs, t);
                        }
                    }
                    // As a last resort a form field of that name gives its interface; otherwise
                    // the type becomes empty, and later lookups fall back to ".member" keys.
                    if (next.isEmpty())
                        next = NamedFormElementType(elements, name);
                    type = next;
                }
            }
        }
        // Follows script items by name: the first segment is looked up in the parsed tree, and
        // each middle segment descends into the child of that name.
        if (searching) {
            if (i == 0) {
                // A lone placeholder offers every visible item together with its descendants.
                if (s == placeholder) {
                    AddWithDescendants(visible, Items);
                    searching = false;
                } else {
                    // Uses the leading name, so "obj(1)" looks up "obj".
                    current = FindItemInTree(parsed, name);
                }
            } else if (current) {
                // At the last segment, properties and methods are offered. Members assigned under
                // "this" or "prototype" children are offered with their descendants.
                if (last) {
                    for (const auto &c : current->Childs) {
                        if (c->ItemType == jitProperty || c->ItemType == jitMethod)
                            AddJsItem(Items, *c);
                        // Children named "this" or "prototype" are expanded with all their
                        // descendants, since members declared through them sit one level down.
                        if (c->Name == QLatin1String("this") || c->Name == QLatin1String("prototype"))
                            AddWithDescendants(c->Childs, Items);
                    }
                } else {
                    // Only an exact-case child name continues the chain; no match ends the search.
                    const TJsItem *child = nullptr;
                    for (const auto &c : current->Childs)
                        if (c->Name == name) {
                            child = c.get();
                            break;
                        }
                    current = child;
                }
            }
            // An item without children has nothing more to offer, so the search stops.
            if (!current || current->Childs.empty())
                searching = false;
        }
    }
    // Before the last attempt, a first segment that is a variable with a known ObjClass is
    // replaced by that class path, and the caller is asked to try again.
    if (!LastAttempt && n > 0) {
        const QString first = Segments.at(0);
        const QString name = LeadingName(first);
        const TJsItem *v = FindTypedVariable(visible, name, false);
        if (!v)
            v = FindTypedVariable(parsed, name, true);
        if (v && !name.isEmpty()) {
            // Any suffix of the first segment is moved onto the last piece. For first "el[0]" and
            // ObjClass "document.forms", the segments become ["document","forms[0]",...].
            QStringList replaced = v->ObjClass.split(u'.');
            replaced.last() += first.mid(name.size());
            Segments.removeFirst();
            Segments = replaced + Segments;
            Changed = true;
            // Returning false with Changed set tells the caller that Segments were rewritten and
            // the expression should be resolved again.
            return false;
        }
    }
    // Success means at least one non-reference item was found.
    return HoldsNonRef(Items);
}
