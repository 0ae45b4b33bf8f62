/*
 * Builds the node trees of a language browser from the data files of its views. These cover markup
 * tags and their attributes, script objects and their members, the categories, classes and members
 * of external libraries, and PHP libraries from parsed items. GetViewKind decides which family a
 * view name belongs to, and BrowserViewFile names the file to read for script and markup views.
 * The Load functions read sections of a TCustomDataFile into TBrowserNode lists. Section lines are
 * "name=value" pairs split at the first "=".
 */
#include "languagebrowser.h"

#include "codelibraries.h"
#include "datafile.h"
#include "langutil_markup.h"

#include <QFile>
#include <QHash>
#include <QMap>
#include <QSet>

#include <algorithm>

namespace {

// View names are matched against these lists in any case through ContainsName. A name in neither
// list is looked up as an external library.
const QStringList ScriptViews = {QStringLiteral("ASP"), QStringLiteral("JavaScript Common"),
                                 QStringLiteral("JavaScript Complete")};
const QStringList MarkupViews = {QStringLiteral("HTML 4.01"), QStringLiteral("HTML 5"), QStringLiteral("XHTML 1.0"),
                                 QStringLiteral("XHTML 1.1"), QStringLiteral("WML 1.1")};

QStringList SectionLines(const TCustomDataFile &File, const QString &Section)
{
    QStringList lines;
    File.ReadSectionValues(Section, lines);
    return lines;
}

// Without "=" the whole line is the name and the value is empty; "a=b=c" gives the name "a" and
// the value "b=c".
QString NameOf(const QString &Line)
{
    const qsizetype eq = Line.indexOf(QLatin1Char('='));
    return eq < 0 ? Line : Line.left(eq);
}

QString ValueOf(const QString &Line)
{
    const qsizetype eq = Line.indexOf(QLatin1Char('='));
    return eq < 0 ? QString() : Line.mid(eq + 1);
}

bool ContainsName(const QStringList &List, const QString &Name)
{
    return std::any_of(List.cbegin(), List.cend(),
                       [&](const QString &L) { return L.compare(Name, Qt::CaseInsensitive) == 0; });
}

// Each level is sorted stably and case-insensitively, so equal texts keep file order. Children are
// pushed only after their own list is sorted, so the stored pointers refer to elements that no
// longer move.
void SortNodes(TBrowserNodes &Nodes)
{
    // Iterative over the levels.
    QList<TBrowserNodes *> todo{&Nodes};
    while (!todo.isEmpty()) {
        TBrowserNodes *n = todo.takeLast();
        std::stable_sort(n->begin(), n->end(), [](const TBrowserNode &A, const TBrowserNode &B) {
            return A.Text.compare(B.Text, Qt::CaseInsensitive) < 0;
        });
        for (TBrowserNode &c : *n)
            todo << &c.Children;
    }
}

} // namespace

TBrowserView GetViewKind(const QString &View, const TCodeLibraries *Libraries)
{
    if (ContainsName(ScriptViews, View))
        return TBrowserView::Script;
    if (ContainsName(MarkupViews, View))
        return TBrowserView::Markup;
    QString objects, entries;
    // A library counts only when its ini files are found; a null Libraries means no library view.
    if (Libraries && Libraries->GetExtLibraryIniFiles(View, objects, entries))
        return TBrowserView::Library;
    return TBrowserView::None;
}

// Names come from markup.dat, one per non-blank trimmed line, then the two JavaScript views, then
// the external libraries. If markup.dat is missing, only the markup names are left out.
QStringList BrowserViewNames(const QString &DataFolder, const TCodeLibraries *Libraries)
{
    QStringList names;
    QFile f(DataFolder + QStringLiteral("/mldefs/markup.dat"));
    if (f.open(QIODevice::ReadOnly))
        for (const QString &line : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n')))
            if (!line.trimmed().isEmpty())
                names << line.trimmed();
    names << QStringLiteral("JavaScript Common") << QStringLiteral("JavaScript Complete");
    if (Libraries)
        Libraries->ListExtLibraryNames(names, true);
    return names;
}

// This comparison is case-sensitive. Any other name, library or not, maps to a file under
// "mldefs/" named after the view.
QString BrowserViewFile(const QString &View)
{
    if (View == u"JavaScript Common" || View == u"JavaScript Complete")
        return QStringLiteral("javascr.ini");
    if (View == u"ASP")
        return QStringLiteral("asp.ini");
    return QStringLiteral("mldefs/") + View + QStringLiteral(".ini");
}

// ---------------------------------------------------------------------------

bool TagHasEndTag(const TCustomDataFile &File, const QString &Tag)
{
    // The tag's section is the lower-cased tag name. A missing, non-numeric or non-positive
    // "%endtag" reads as no end tag.
    bool ok = false;
    const int v = File.ReadString(Tag.toLower(), QStringLiteral("%endtag"), QString()).trimmed().toInt(&ok);
    return ok && v > 0;
}

TBrowserNodes LoadMarkupTags(const TCustomDataFile &File)
{
    TBrowserNodes nodes;
    for (const QString &line : SectionLines(File, QStringLiteral("%tags"))) {
        const QString tag = line.trimmed();
        if (tag.isEmpty())
            continue;
        nodes.append({tag, TagHasEndTag(File, tag) ? BrowserImage::Property : BrowserImage::EmptyTag, {}, {}, {}});
    }
    return nodes;
}

// Referenced sections are expanded into the list and event attributes are moved to the end, so
// LoadTagAttributes and TagAttributeValueKind both see this same order.
static QStringList TagAttributeLines(const TCustomDataFile &File, const QString &Tag)
{
    QStringList lines = SectionLines(File, Tag);
    ExpandSectionReferences(File, lines);
    SortEventAttributesLast(lines);
    return lines;
}

TBrowserNodes LoadTagAttributes(const TCustomDataFile &File, const QString &Tag)
{
    TBrowserNodes nodes;
    for (const QString &line : TagAttributeLines(File, Tag)) {
        const QString name = NameOf(line);
        if (name.contains(QLatin1Char('%')) || name.trimmed().isEmpty())
            continue;
        const QString kind = ValueOf(line);
        // The value "<boolean>" gives the Property image, "<event>" gives Event, and any other
        // value gives Class.
        const int image = kind == u"<boolean>" ? BrowserImage::Property
                          : kind == u"<event>" ? BrowserImage::Event
                                               : BrowserImage::Class;
        nodes.append({StripAttributeFlags(name), image, {}, {}, {}});
    }
    return nodes;
}

QString TagAttributeValueKind(const TCustomDataFile &File, const QString &Tag, const QString &Attribute)
{
    // The first attribute whose flag-stripped name equals Attribute in any case wins; no match
    // gives an empty string.
    for (const QString &line : TagAttributeLines(File, Tag))
        if (StripAttributeFlags(NameOf(line)).compare(Attribute, Qt::CaseInsensitive) == 0)
            return ValueOf(line);
    return QString();
}

// ---------------------------------------------------------------------------

int ScriptObjectType(const TCustomDataFile &File, const QString &Section)
{
    bool ok = false;
    // A missing "%type" reads as "0", and a non-numeric one also gives 0.
    const int t = File.ReadString(Section, QStringLiteral("%type"), QStringLiteral("0")).trimmed().toInt(&ok);
    return ok ? t : 0;
}

bool IsSimpleSection(const TCustomDataFile &File, const QString &Name)
{
    return ContainsName(SectionLines(File, QStringLiteral("%SimpleSections")), Name);
}

TBrowserNodes LoadScriptObjects(const TCustomDataFile &File, const QString &View)
{
    TBrowserNode objects{QStringLiteral("Objects"), BrowserImage::Group, {}, {}, {}};
    // "JavaScript Common" lists its objects in "%objects_common"; every other view uses
    // "%objects".
    const QString list = View == u"JavaScript Common" ? QStringLiteral("%objects_common") : QStringLiteral("%objects");
    for (const QString &line : SectionLines(File, list)) {
        const QString name = NameOf(line).trimmed();
        if (name.isEmpty())
            continue;
        // The sixth ";"-separated field names a type section. If that field is empty or no such
        // section exists, the object's own name serves as the section. Example:
        // "img=a;b;c;d;e;Image" reads its members from Image when that section exists.
        const QStringList fields = ValueOf(line).split(QLatin1Char(';'));
        const QString type = fields.size() > 5 ? fields[5].trimmed() : QString();
        const QString section = type.isEmpty() || !File.SectionExists(type) ? name : type;
        // The image is the section's "%type" plus one, so type 0 gives image 1. The chosen section
        // is stored in the node.
        objects.Children.append({name, ScriptObjectType(File, section) + 1, {}, section, {}});
    }
    TBrowserNodes nodes{objects};
    // Each simple section becomes its own top-level group after Objects and carries its name as
    // the section.
    for (const QString &line : SectionLines(File, QStringLiteral("%SimpleSections")))
        if (!line.trimmed().isEmpty())
            nodes.append({line.trimmed(), BrowserImage::Group, {}, line.trimmed(), {}});
    return nodes;
}

TBrowserNodes LoadObjectMembers(const TCustomDataFile &File, const QString &Section, bool IsSimple)
{
    static const QStringList baseInterfaces = {QStringLiteral("Node"), QStringLiteral("HTMLElement"),
                                               QStringLiteral("Element"), QStringLiteral("EventTarget"),
                                               QStringLiteral("CharacterData")};
    TBrowserNodes groups;
    if (!IsSimple)
        groups = {{QStringLiteral("Properties"), BrowserImage::Group, {}, {}, {}},
                  {QStringLiteral("Methods"), BrowserImage::Group, {}, {}, {}},
                  {QStringLiteral("Events"), BrowserImage::Group, {}, {}, {}}};
    TBrowserNodes flat;
    QSet<QString> visited;
    QString section = Section;
    // Follows the "%inheritance" chain from Section and appends each ancestor's members after
    // those already collected. The visited set, keyed in lower case, ends a chain that loops. The
    // listed base interfaces also end it, so their members are never added.
    while (!section.isEmpty() && !visited.contains(section.toLower())) {
        visited.insert(section.toLower());
        for (const QString &line : SectionLines(File, section)) {
            const QString name = NameOf(line);
            const QString value = ValueOf(line);
            if (name.contains(QLatin1Char('%')) || name.trimmed().isEmpty())
                continue;
            // A value whose third character is '0' hides the member; "1;0" is a method that is
            // skipped.
            if (value.size() >= 3 && value[2] == u'0')
                continue;
            // The first character picks the kind: '0' property, '1' method, '2' event. Anything
            // else, or an empty value, gets the Class image and the Properties group.
            const QChar kind = value.isEmpty() ? QChar() : value[0];
            const int image = kind == u'0'   ? BrowserImage::Property
                              : kind == u'1' ? BrowserImage::Method
                              : kind == u'2' ? BrowserImage::Event
                                             : BrowserImage::Class;
            TBrowserNode member{name, image, {}, {}, {}};
            if (IsSimple)
                flat.append(member);
            else
                groups[kind == u'1' ? 1 : kind == u'2' ? 2 : 0].Children.append(member);
        }
        const QString parent = File.ReadString(QStringLiteral("%inheritance"), section, QString()).trimmed();
        if (parent.isEmpty() || baseInterfaces.contains(parent))
            break;
        section = parent;
    }
    if (IsSimple)
        return flat;
    // Groups that received no member are removed.
    groups.erase(std::remove_if(groups.begin(), groups.end(), [](const TBrowserNode &G) { return G.Children.isEmpty(); }),
                 groups.end());
    return groups;
}

// Example: Object "window", type 0 and Member "alert" give "window.alert". With a non-zero type a
// method gives just "alert", while a property still gets the prefix.
QString ScriptMemberText(const QString &Object, int ObjectType, const QString &Member, int MemberImage)
{
    if (ObjectType != 0 && MemberImage != BrowserImage::Property)
        return Member;
    return Object + QLatin1Char('.') + Member;
}

// ---------------------------------------------------------------------------

TBrowserNodes BuildCategoryTree(const TCustomDataFile &File, const QString &LibName, bool *ExpandAll)
{
    // Categories come before classes in lines, so when a name occurs in both, firstLine points at
    // the category.
    struct Line
    {
        QString Name;
        QString Parent;
        int Image;
    };
    QList<Line> lines;
    for (const QString &l : SectionLines(File, QStringLiteral("%categories")))
        lines.append({NameOf(l).trimmed(), ValueOf(l).trimmed(), BrowserImage::Group});
    for (const QString &l : SectionLines(File, QStringLiteral("%classes")))
        lines.append({NameOf(l).trimmed(), ValueOf(l).trimmed(), BrowserImage::Class});
    const QStringList functions = SectionLines(File, QStringLiteral("%functions"));

    // Each line is placed once. A parent is followed up its chain first
    // (iteratively); a chain that is missing or comes back to a line already
    // on it ends at the top level.
    QHash<QString, int> firstLine;
    // Only the first line with a given name can be a parent. Later lines with the same name are
    // still placed but never get children.
    for (int i = 0; i < lines.size(); ++i)
        if (!lines[i].Name.isEmpty() && !firstLine.contains(lines[i].Name))
            firstLine.insert(lines[i].Name, i);
    QList<int> parentOf(lines.size(), -2); // -2 not placed, -1 top level, else the parent line
    // Example: A has parent B and B has parent A. Starting at A, A gets parent B; B's parent A is
    // already on the chain, so B becomes top level and A sits under it. A line naming itself as
    // parent becomes top level at once.
    for (int i = 0; i < lines.size(); ++i) {
        if (parentOf[i] != -2)
            continue;
        QList<int> chain{i};
        QSet<int> onChain{i};
        for (;;) {
            const Line &l = lines[chain.last()];
            const int p = l.Parent.isEmpty() ? -1 : firstLine.value(l.Parent, -1);
            if (p < 0 || onChain.contains(p)) {
                parentOf[chain.last()] = -1;
                break;
            }
            // Reaching a line placed in an earlier walk attaches the chain there.
            if (parentOf[p] != -2) {
                parentOf[chain.last()] = p;
                break;
            }
            parentOf[chain.last()] = p; // provisional: p is placed next
            chain << p;
            onChain << p;
        }
        // Lines above the cut point keep their parents; a cut line became top level.
    }
    // Build the nodes from the parent table without recursion: children lists first.
    QList<QList<int>> children(lines.size());
    QList<int> roots;
    // Roots and children are collected in line order, so the tree is in file order until SortNodes
    // runs.
    for (int i = 0; i < lines.size(); ++i)
        (parentOf[i] < 0 ? roots : children[parentOf[i]]) << i;
    TBrowserNodes tree;
    // The extra slot holds the functions group appended after the fill.
    tree.reserve(roots.size() + 1);
    struct Work
    {
        int Line;
        TBrowserNodes *Into;
    };
    QList<Work> todo;
    for (int r : roots)
        todo << Work{r, &tree};
    // Reserve so that pointers into the lists stay valid while filling.
    for (int i = 0; i < todo.size(); ++i) {
        const Work w = todo[i];
        w.Into->append({lines[w.Line].Name, lines[w.Line].Image, {}, {}, {}});
        TBrowserNode &node = w.Into->last();
        node.Children.reserve(children[w.Line].size());
        for (int c : children[w.Line])
            todo << Work{c, &node.Children};
    }
    // The functions group has no children; IsFunctionsItem recognises it by its text.
    if (!functions.isEmpty())
        tree.append({LibName + QStringLiteral(" functions"), BrowserImage::Group, {}, {}, {}});
    SortNodes(tree);
    if (ExpandAll)
        *ExpandAll = lines.size() + functions.size() < 200;
    return tree;
}

TBrowserNodes LoadLibraryMembers(const TCustomDataFile &File, const QString &Node, bool FunctionsItem)
{
    TBrowserNodes groups;
    QStringList kinds;
    // Each "%entrytypes" line gives a group name and the entry kind it collects; kinds stays
    // index-aligned with groups.
    for (const QString &l : SectionLines(File, QStringLiteral("%entrytypes"))) {
        groups.append({NameOf(l).trimmed(), BrowserImage::Group, {}, {}, {}});
        kinds << ValueOf(l).trimmed();
    }
    // Without entry types nothing is listed, not even members.
    if (groups.isEmpty())
        return groups;
    QHash<QString, int> icons;
    for (const QString &l : SectionLines(File, QStringLiteral("%icons"))) {
        bool ok = false;
        const int n = ValueOf(l).trimmed().toInt(&ok);
        if (ok)
            icons.insert(NameOf(l).trimmed(), n);
    }
    // The functions item reads "%Functions"; any other node reads the section named Node.
    const QStringList members = SectionLines(File, FunctionsItem ? QStringLiteral("%Functions") : Node);
    for (const QString &l : members) {
        const QString kind = ValueOf(l).trimmed();
        // A kind that is not listed falls into the first group. The icon comes from "%icons" for
        // that kind, or Class when it is absent.
        const int g = std::max<int>(0, int(kinds.indexOf(kind)));
        groups[g].Children.append({NameOf(l).trimmed(), icons.value(kind, BrowserImage::Class), {}, {}, {}});
    }
    return groups;
}

bool IsFunctionsItem(const QString &Text, bool TopLevel, bool HasChildren)
{
    // Matches the " functions" groups built by BuildCategoryTree and PhpLibraryTree, in any case.
    // A node with children, or one below the top level, does not match.
    return TopLevel && !HasChildren && Text.toLower().endsWith(QStringLiteral("functions"));
}

TBrowserNodes PhpLibraryTree(const TPhpItems &Items, const QString &LibName)
{
    TBrowserNode classes{LibName + QStringLiteral(" classes"), BrowserImage::Group, {}, {}, {}};
    QStringList names;
    bool anyFunction = false;
    // Duplicate class names are listed once. The classes group is always present, while the
    // functions group is added only when a function outside any class exists.
    for (const TPhpItem &i : Items) {
        if (i.ItemType == pitClass && !names.contains(i.Name))
            names << i.Name;
        if (i.ItemType == pitFunction && i.ClassName.isEmpty())
            anyFunction = true;
    }
    std::sort(names.begin(), names.end(), [](const QString &A, const QString &B) {
        return A.compare(B, Qt::CaseInsensitive) < 0;
    });
    for (const QString &n : names)
        classes.Children.append({n, BrowserImage::Class, {}, {}, {}});
    TBrowserNodes tree{classes};
    if (anyFunction)
        tree.append({LibName + QStringLiteral(" functions"), BrowserImage::Group, {}, {}, {}});
    return tree;
}

TBrowserNodes PhpLibraryMembers(const TPhpItems &Items, const QString &ClassName)
{
    TBrowserNodes groups{{QStringLiteral("Variables"), BrowserImage::Group, {}, {}, {}},
                         {QStringLiteral("Functions"), BrowserImage::Group, {}, {}, {}},
                         {QStringLiteral("Constants"), BrowserImage::Group, {}, {}, {}}};
    // icons: constant=4, method=2, variable=1
    QMap<QString, TPhpItem> byName;
    for (const TPhpItem &i : Items) {
        const bool member = !i.ClassName.isEmpty();
        // An empty ClassName selects functions outside any class; otherwise only members of that
        // class qualify, compared case-sensitively. Class items and nameless ones are skipped, and
        // for a repeated name the first item wins.
        if (ClassName.isEmpty() ? (member || i.ItemType != pitFunction) : i.ClassName != ClassName)
            continue;
        if (i.ItemType == pitClass || i.Name.isEmpty())
            continue;
        if (!byName.contains(i.Name))
            byName.insert(i.Name, i);
    }
    // QMap iterates by name in case-sensitive order, so members come out sorted with upper-case
    // names first.
    for (const TPhpItem &i : std::as_const(byName)) {
        if (i.ItemType == pitFunction) {
            // The hint joins the name, Contents and Description, trimmed, and adds a "Returns:"
            // line unless the return type is empty or "void".
            QString hint = (i.Name + i.Contents + QLatin1Char('\n') + i.Description).trimmed();
            if (!i.Returns.isEmpty() && i.Returns != u"void")
                hint += QStringLiteral("\nReturns: ") + i.Returns;
            groups[1].Children.append({i.Name, BrowserImage::Method, hint, {}, {}});
        } else {
            const QString hint = i.Name + QLatin1Char('\n') + i.Description;
            groups[0].Children.append({i.Name, BrowserImage::Class, hint, {}, {}});
        }
    }
    return groups;
}
