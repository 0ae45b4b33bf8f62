/*
 * Tests the language browser's loaders on small INI-style files written into a temporary folder,
 * and once on the javascr.ini in the program data folder. TDataText writes the text to disk and
 * opens it as a TMemDataFile. Texts, Groups and Shape flatten the returned TBrowserNodes trees
 * into single strings, so a whole tree is checked with one comparison. The tests cover markup
 * views (tags and attributes), script views (objects, inheritance and member groups), library
 * views (category trees and member groups) and PHP items sorted into classes and member kinds.
 */
#include "datafile.h"
#include "languagebrowser.h"
#include "programfolder.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

namespace {

// A data file made from its text.
struct TDataText
{
    // Declared before File, so members are destroyed in reverse order and File goes before the
    // folder that holds its path.
    QTemporaryDir Dir;
    std::unique_ptr<TMemDataFile> File;
    explicit TDataText(const QByteArray &Text)
    {
        // The fixed name d.ini never clashes, because each TDataText has its own temporary folder.
        const QString path = Dir.filePath(QStringLiteral("d.ini"));
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(Text);
        f.close();
        // Created only after the text is written and the file closed, so the path already holds
        // the full contents when the data file gets it.
        File = std::make_unique<TMemDataFile>(path);
    }
};

// Reads one level only and ignores children. This lets one level of a tree be compared with a
// QStringList.
QStringList Texts(const TBrowserNodes &Nodes)
{
    QStringList out;
    for (const TBrowserNode &n : Nodes)
        out << n.Text;
    return out;
}

// "Group: a b | Group2: c" for grouped members.
QString Groups(const TBrowserNodes &Nodes)
{
    // Each top node is a group heading and its children are its members. An empty group gives
    // "Name: " with a trailing space, as in "Properties: " in the library test.
    QStringList parts;
    for (const TBrowserNode &g : Nodes)
        parts << g.Text + QStringLiteral(": ") + Texts(g.Children).join(QLatin1Char(' '));
    return parts.join(QStringLiteral(" | "));
}

// The tree as "a(b(c) d)".
QString Shape(const TBrowserNodes &Nodes)
{
    QStringList parts;
    for (const TBrowserNode &n : Nodes)
        parts << (n.Children.isEmpty() ? n.Text : n.Text + QLatin1Char('(') + Shape(n.Children) + QLatin1Char(')'));
    return parts.join(QLatin1Char(' '));
}

} // namespace

// The view kind comes from the view name and ignores letter case ("html 5", "javascript
// complete"). The plain "JavaScript" and the empty name give None.
TEST(LanguageBrowser, ViewKinds)
{
    struct Case
    {
        const char *View;
        TBrowserView Kind;
    } cases[] = {
        {"html 5", TBrowserView::Markup},         {"XHTML 1.1", TBrowserView::Markup},
        {"WML 1.1", TBrowserView::Markup},        {"javascript complete", TBrowserView::Script},
        {"ASP", TBrowserView::Script},            {"JavaScript", TBrowserView::None},
        {"", TBrowserView::None},
    };
    for (const Case &c : cases)
        EXPECT_EQ(GetViewKind(QString::fromLatin1(c.View), nullptr), c.Kind) << c.View;
    // In these cases both script views share javascr.ini, and a markup view maps to a file under
    // mldefs named after the view with .ini added.
    EXPECT_EQ(BrowserViewFile(QStringLiteral("JavaScript Common")), QStringLiteral("javascr.ini"));
    EXPECT_EQ(BrowserViewFile(QStringLiteral("HTML 5")), QStringLiteral("mldefs/HTML 5.ini"));
}

TEST(LanguageBrowser, MarkupTagsAndAttributes)
{
    // [%tags] lists the tag names. Each tag section lists attributes, with flags after commas and
    // a value kind after "=". Keys starting with "%" are not listed as attributes, and "#" lines
    // pull in a shared attribute section.
    TDataText d("[%tags]\nimg\na\n\n[IMG]\nsrc,r=<url>\nismap=<boolean>\n%private=x\n#global\n\n"
                "[A]\n%endtag=1\nhref,r,d=<url>\n#events\n\n[#global]\nid=\n\n[#events]\nonclick=<event>\n");
    const TBrowserNodes tags = LoadMarkupTags(*d.File);
    ASSERT_EQ(Texts(tags), QStringList({"img", "a"}));
    // img has no %endtag key and gets EmptyTag. a, which has %endtag=1, gets Property.
    EXPECT_EQ(tags[0].Image, BrowserImage::EmptyTag);
    EXPECT_EQ(tags[1].Image, BrowserImage::Property);
    const TBrowserNodes img = LoadTagAttributes(*d.File, QStringLiteral("img"));
    // Attributes come back sorted, with id merged in from [#global] and %private left out. src,
    // which carries flags after its name, gets Class, and ismap, without flags, gets Property.
    EXPECT_EQ(Texts(img), QStringList({"id", "ismap", "src"}));
    EXPECT_EQ(img[1].Image, BrowserImage::Property);
    EXPECT_EQ(img[2].Image, BrowserImage::Class);
    const TBrowserNodes a = LoadTagAttributes(*d.File, QStringLiteral("a"));
    EXPECT_EQ(Texts(a), QStringList({"href", "onclick"})); // events last
    // Attributes pulled in from the #events section get the Event image.
    EXPECT_EQ(a[1].Image, BrowserImage::Event);
    // Returns the text after "=" as written. The tag is passed as "img" and still finds section
    // [IMG].
    EXPECT_EQ(TagAttributeValueKind(*d.File, QStringLiteral("img"), QStringLiteral("ismap")),
              QStringLiteral("<boolean>"));
}

TEST(LanguageBrowser, ScriptObjectsAndInheritance)
{
    // An object entry is a list of semicolon-separated fields, and the sixth field names the
    // section that holds its members. %inheritance maps a section to its base, and %objects_common
    // is the object list for the Common view.
    TDataText d("[%objects]\ndocument=0;;;;;Document;\nMath=0;;;;;Math;\nlonely=0;;;;;;\n\n"
                "[%objects_common]\nMath=0;;;;;Math;\n\n[%SimpleSections]\nGlobal Functions\n\n"
                "[%inheritance]\nDocument=Node\nHTMLDivElement=Mid\nMid=HTMLElement\nHTMLElement=Element\n"
                "Loop1=Loop2\nLoop2=Loop1\n\n"
                "[Document]\n%type=0\ncreateElement=1;1;(tag);;;Element;\nbody=0;1;;;;HTMLElement;\n"
                "hidden=0;0;;;;x;\nonload=2;1;;;;;\n\n[Node]\nappendChild=1;1;(n);;;Node;\n\n"
                "[Math]\n%type=0\nPI=0;1;;;;Number;\n\n[HTMLDivElement]\n%type=1\nalign=0;1;;;;String;\n\n"
                "[Mid]\nmidProp=0;1;;;;String;\n\n[HTMLElement]\nclick=1;1;();;;;\n\n"
                "[Loop1]\na=0;1;\n\n[Loop2]\nb=1;1;\n\n[Global Functions]\nparseInt=1;1;(s);;;Number;\n");
    const TBrowserNodes complete = LoadScriptObjects(*d.File, QStringLiteral("JavaScript Complete"));
    // Objects are listed in file order, not sorted. Each [%SimpleSections] name becomes a top node
    // beside Objects.
    EXPECT_EQ(Shape(complete), QStringLiteral("Objects(document Math lonely) Global Functions"));
    EXPECT_EQ(complete[0].Children[0].Section, QStringLiteral("Document"));
    EXPECT_EQ(complete[0].Children[0].Image, 1);
    // An empty sixth field falls back to the object's own name as its section.
    EXPECT_EQ(complete[0].Children[2].Section, QStringLiteral("lonely"));
    // The Common view reads only [%objects_common], so document and lonely are absent.
    EXPECT_EQ(Shape(LoadScriptObjects(*d.File, QStringLiteral("JavaScript Common"))),
              QStringLiteral("Objects(Math) Global Functions"));

    struct Case
    {
        const char *Section;
        bool Simple;
        const char *Members;
    } cases[] = {
        // Hidden members and base interfaces stay out.
        {"Document", false, "Properties: body | Methods: createElement | Events: onload"},
        // Intermediate ancestors are merged, the chain stops at HTMLElement.
        {"HTMLDivElement", false, "Properties: align midProp"},
        // A cycle in the inheritance ends after each section once.
        {"Loop1", false, "Properties: a | Methods: b"},
        {"Global Functions", true, ""},
    };
    for (const Case &c : cases) {
        // The first field of a member entry picks its group: in these cases 0 gives Properties, 1
        // Methods and 2 Events. A second field of 0 hides the member. Groups without members are
        // left out, which is why HTMLDivElement shows only Properties.
        const TBrowserNodes m = LoadObjectMembers(*d.File, QString::fromLatin1(c.Section), c.Simple);
        // A simple section returns its members flat, with no group nodes.
        if (c.Simple)
            EXPECT_EQ(Texts(m), QStringList({"parseInt"}));
        else
            EXPECT_EQ(Groups(m), QString::fromLatin1(c.Members)) << c.Section;
    }
    // The simple section's name matches even when its letter case differs.
    EXPECT_TRUE(IsSimpleSection(*d.File, QStringLiteral("global functions")));
    // Reads the %type key of the section.
    EXPECT_EQ(ScriptObjectType(*d.File, QStringLiteral("HTMLDivElement")), 1);

    struct Insert
    {
        int Type;
        int Image;
        const char *Text;
    } inserts[] = {
        {0, BrowserImage::Method, "Math.floor"},
        {0, BrowserImage::Property, "Math.floor"},
        {1, BrowserImage::Property, "Math.floor"},
        {1, BrowserImage::Method, "floor"},
    };
    // For a type 0 object such as Math, every insert is prefixed with the object name. For a type
    // 1 object only a method is inserted bare, while a property still gets the prefix.
    for (const Insert &i : inserts)
        EXPECT_EQ(ScriptMemberText(QStringLiteral("Math"), i.Type, QStringLiteral("floor"), i.Image),
                  QString::fromLatin1(i.Text));
}

TEST(LanguageBrowser, ShippedJavaScriptData)
{
    // Reads the javascr.ini that ships in the program data folder, so this checks the real data
    // and not only the loader.
    TMemDataFile f(ProgramDataFolder() + QStringLiteral("/javascr.ini"));
    const TBrowserNodes common = LoadScriptObjects(f, QStringLiteral("JavaScript Common"));
    ASSERT_FALSE(common.isEmpty());
    const QStringList names = Texts(common[0].Children);
    for (const char *n : {"Math", "JSON", "window", "document", "navigator", "location", "history", "screen",
                          "console", "localStorage"})
        EXPECT_TRUE(names.contains(QString::fromLatin1(n))) << n;
    // Element interfaces are only in the Complete view's object list.
    EXPECT_FALSE(names.contains(QStringLiteral("HTMLDivElement")));
    const TBrowserNodes complete = LoadScriptObjects(f, QStringLiteral("JavaScript Complete"));
    // Finds document by its listed text, then loads its members through Section, which need not
    // equal the text.
    const auto doc = std::find_if(complete[0].Children.cbegin(), complete[0].Children.cend(),
                                  [](const TBrowserNode &N) { return N.Text == u"document"; });
    ASSERT_NE(doc, complete[0].Children.cend());
    const QString members = Groups(LoadObjectMembers(f, doc->Section, false));
    // The leading space keeps a name that merely ends in createElement from counting as a match.
    EXPECT_TRUE(members.contains(QStringLiteral(" createElement"))) << members.left(200).toStdString();
    // Base-interface members stay out, as in the small file above.
    EXPECT_FALSE(members.contains(QStringLiteral("appendChild")));
    EXPECT_EQ(ScriptObjectType(f, QStringLiteral("Math")), 0);

    // Every name of the outer window lists the members of Window, and every
    // everyday object of "JavaScript Common" lists some member.
    const QStringList windowNames = {QStringLiteral("window"), QStringLiteral("self"), QStringLiteral("top"),
                                     QStringLiteral("parent"), QStringLiteral("frames")};
    int windows = 0;
    // Every object in Common must list some member. In Complete only the window names are checked.
    for (const TBrowserNodes *view : {&common, &complete}) {
        for (const TBrowserNode &object : (*view)[0].Children) {
            const bool isWindow = windowNames.contains(object.Text);
            if (view != &common && !isWindow)
                continue;
            const QString listed = Groups(LoadObjectMembers(f, object.Section, false));
            EXPECT_FALSE(listed.isEmpty()) << object.Text.toStdString() << " -> " << object.Section.toStdString();
            if (isWindow) {
                ++windows;
                // Each window name must reach the Window members, and alert stands for them.
                EXPECT_TRUE(listed.contains(QStringLiteral(" alert"))) << object.Text.toStdString();
            }
        }
    }
    EXPECT_EQ(windows, 6); // window in both views, the other four in "JavaScript Complete"
}

TEST(LanguageBrowser, LibraryCategoriesWithCycles)
{
    // [%categories] maps each category to its parent, and [%classes] puts classes under
    // categories. [%entrytypes] maps group headings to entry types, and [%icons] maps entry types
    // to image numbers.
    TDataText d("[%categories]\nCore=\nDom=Core\nA=B\nB=A\nOrphan=Missing\nSelf=Self\n\n"
                "[%classes]\nNode=Dom\nzeta=Core\n\n[%functions]\nf=method\n\n"
                "[%entrytypes]\nMethods=method\nProperties=property\n\n[%icons]\nmethod=2\nproperty=x\n\n"
                "[Node]\nappend=method\nname=property\nodd=unknown\n\n[%Functions]\nf=method\n");
    bool expand = false;
    // The flag is written through the pointer. It comes back true here and false for the long
    // chain below, which starts it at true.
    const TBrowserNodes tree = BuildCategoryTree(*d.File, QStringLiteral("Lib"), &expand);
    // Every name once; the cycle A<->B is cut, the missing parent puts Orphan at the top.
    EXPECT_EQ(Shape(tree), QStringLiteral("B(A) Core(Dom(Node) zeta) Lib functions Orphan Self"));
    EXPECT_TRUE(expand);
    const TBrowserNodes members = LoadLibraryMembers(*d.File, QStringLiteral("Node"), false);
    // Groups follow [%entrytypes] order. odd, whose type is unknown, still lands under Methods
    // beside append.
    EXPECT_EQ(Groups(members), QStringLiteral("Methods: append odd | Properties: name"));
    EXPECT_EQ(members[0].Children[0].Image, 2);
    // A non-numeric icon falls back to image 1, while method's "2" is used as given.
    EXPECT_EQ(members[1].Children[0].Image, 1); // icon not a number
    // With true as the last argument, the functions entries are read, and an empty group still
    // appears.
    EXPECT_EQ(Groups(LoadLibraryMembers(*d.File, QStringLiteral("Lib functions"), true)),
              QStringLiteral("Methods: f | Properties: "));
    // The second argument decides: with false, even the exact text "Lib functions" is refused.
    // With true, "Lib Functions" passes despite the capital F.
    EXPECT_TRUE(IsFunctionsItem(QStringLiteral("Lib Functions"), true, false));
    EXPECT_FALSE(IsFunctionsItem(QStringLiteral("Lib functions"), false, false));
}

TEST(LanguageBrowser, LongCategoryChainsNeedNoRecursion)
{
    // Builds c1 to c19999, each the child of the one before, a chain 20,000 levels deep. Building
    // it must not use one stack frame per level.
    QByteArray text = "[%categories]\nc0=\n";
    for (int i = 1; i < 20000; ++i)
        text += "c" + QByteArray::number(i) + "=c" + QByteArray::number(i - 1) + "\n";
    TDataText d(text);
    bool expand = true;
    const TBrowserNodes tree = BuildCategoryTree(*d.File, QStringLiteral("L"), &expand);
    EXPECT_FALSE(expand);
    int depth = 0;
    // Walks first children in a loop rather than with Shape, which recurses and would go as deep
    // as the chain.
    for (const TBrowserNodes *n = &tree; !n->isEmpty(); n = &n->first().Children)
        ++depth;
    EXPECT_EQ(depth, 20000);
}

TEST(LanguageBrowser, PhpLibraryItems)
{
    TPhpItems items;
    const auto add = [&](const char *Name, TPhpItemType Type, const char *Class, const char *Contents = "",
                         const char *Desc = "", const char *Returns = "") {
        TPhpItem i;
        i.Name = QString::fromLatin1(Name);
        i.ItemType = Type;
        i.ClassName = QString::fromLatin1(Class);
        i.Contents = QString::fromLatin1(Contents);
        i.Description = QString::fromLatin1(Desc);
        i.Returns = QString::fromLatin1(Returns);
        items << i;
    };
    // Classes have no class name. Functions and properties with a class name belong to that class,
    // and helper, with none, is a free function.
    add("Zed", pitClass, "");
    add("Alpha", pitClass, "");
    add("run", pitFunction, "Alpha", "($x)", "Runs it.", "int");
    add("stop", pitFunction, "Alpha", "()", "Stops.", "void");
    add("$count", pitProperty, "Alpha", "", "How many.");
    add("helper", pitFunction, "", "($a)", "Helps.");
    // Classes go under a "<library> classes" node and are sorted, so Alpha comes before Zed.
    EXPECT_EQ(Shape(PhpLibraryTree(items, QStringLiteral("Lib"))), QStringLiteral("Lib classes(Alpha Zed) Lib functions"));
    const TBrowserNodes m = PhpLibraryMembers(items, QStringLiteral("Alpha"));
    // The groups come in a fixed order (Variables, Functions, Constants) and are kept even when
    // empty.
    EXPECT_EQ(Groups(m), QStringLiteral("Variables: $count | Functions: run stop | Constants: "));
    // The hint is the name followed by Contents, then the description, then "Returns: " only when
    // Returns is not empty, with the parts joined by "\n".
    EXPECT_EQ(m[1].Children[0].Hint, QStringLiteral("run($x)\nRuns it.\nReturns: int"));
    EXPECT_EQ(m[1].Children[1].Hint, QStringLiteral("stop()\nStops."));
    EXPECT_EQ(m[0].Children[0].Hint, QStringLiteral("$count\nHow many."));
    // An empty class name selects the free functions.
    EXPECT_EQ(Groups(PhpLibraryMembers(items, QString())), QStringLiteral("Variables:  | Functions: helper | Constants: "));
}
