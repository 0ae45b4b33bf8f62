// Script completion: the types of expressions (the page's elements, the
// definition file's interfaces and return types, the document's variables),
// the expression at the caret, parameter hints and the completion list, over
// a small definition file and the program's own syntax definitions.
#include "completionengine.h"
#include "datafile.h"
#include "jscompletion.h"
#include "jsparser.h"
#include "jsview.h"
#include "langdefs.h"
#include "langutil_scan.h"
#include "paramhints.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtCore/qtestsupport_core.h>

#include <gtest/gtest.h>

namespace {

using enum TJsItemType;

// Names keeps each item's Name in list order, so tests can compare whole lists or check
// membership.
QStringList Names(const TPArrJsItems &Items)
{
    QStringList n;
    for (const auto &i : Items)
        n << i->Name;
    return n;
}

// The ini-style definitions the fixture loads. [%objects] gives globals their types and
// [%inheritance] gives child=parent pairs. A chain such as HTMLInputElement, HTMLElement, Element,
// Node, EventTarget lets an input reach addEventListener four levels up. [%keywords] gives each
// keyword its kind. A section named by a type lists that type's members. Its fields include the
// parameter list appended to the name ("getElementById(elementId)"), the return type used to
// follow chains ("Element"), and a description that shows in hints.
const char *const SmallDefs = R"([%objects]
document=0;;;;;Document;
window=0;;;;;Window;
Date=0;;;;;Date;
[%inheritance]
HTMLInputElement=HTMLElement
HTMLFormElement=HTMLElement
HTMLElement=Element
Element=Node
Node=EventTarget
Document=Node
[%keywords]
new=expression
typeof=expression
if=statement
[Document]
getElementById=1;1;(elementId);;;Element;Returns the element
getElementsByName=1;1;(elementName);;;NodeList;
forms=0;1;;;;HTMLCollection;
body=0;1;;;;HTMLElement;
title=0;1;;;;String;
[Date]
getDate=1;1;();;;Number;
getFullYear=1;1;();;;Number;
[HTMLElement]
style=0;1;;;;CSSStyleDeclaration;
click=1;1;();;;;
title=0;1;;;;String;
[Element]
id=0;1;;;;String;
setAttribute=1;1;(qualifiedName, value);;;;
title=0;;;;;String;
[Node]
appendChild=1;;(node);;;Node;
[EventTarget]
addEventListener=1;;(type, callback, [options]);;;;
[HTMLInputElement]
value=0;1;;;;String;
[style]
color=0;1;;;;String;
[Array]
length=0;1;;;;Number;
push=1;1;(items...);;;Number;
[form]
submit=1;1;();;;;
)";

// The page has a form whose fields carry both ids and names, a named image, a div with an id, and
// a script with two functions, a Date variable and an object literal. Each test puts its own
// script on the "@@" line, with "|" marking the caret.
const char *const Page = R"(<html><body>
<form id="login" name="loginform">
<input type="text" id="user" name="username">
<input type="password" id="pw" name="pass">
</form>
<img name="logo" src="a.png">
<div id="box"></div>
<script>
function bar(x, y) { return x; }
function foo(a, b, c) { }
var d = new Date();
var o = {alpha: 1, beta: 2};
@@
</script>
</body></html>
)";

// Each test writes SmallDefs to "javascr.ini" in a fresh temporary directory and loads it. Dir
// lives as long as the fixture, so the file is still there when a test rewrites it and reads it
// again.
class JsCompletion : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Dir.isValid());
        const QString path = Dir.filePath(QStringLiteral("javascr.ini"));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(SmallDefs);
        f.close();
        Defs = DefinitionFile(path);
    }

    // The page with Script at the "@@" line.
    static QString PageWith(const char *Script)
    {
        return QString::fromUtf8(Page).replace(QStringLiteral("@@"), QString::fromUtf8(Script));
    }

    // Context calls GetJsCompletionContext with no extra text and the fixture's definitions. Its
    // second argument is true unless the view's DocumentType is 4.
    bool Context(JsView &View, bool Forced, bool Hint, TJsCompletionContext &C)
    {
        return GetJsCompletionContext(View, View.DocumentType() != 4, Forced, QString(), Hint, *Defs, C);
    }

    QTemporaryDir Dir;
    std::shared_ptr<const TMemDataFile> Defs;
};

// Tags are matched against whole keys only. "b" does not reach "base", and "t" does not reach
// "table" or "td". Both fall back to "HTMLElement#" plus the tag. For input, the type picks
// between the button and input interfaces regardless of case ("INPUT", "Reset"), and an unlisted
// type such as email stays HTMLInputElement. With the third argument true, the lookup runs from
// interface back to tag, and an unknown interface gives an empty string.
TEST(JsTypes, TagToInterfaceMatchesKeysExactly)
{
    struct Case
    {
        const char *Tag, *Type, *Expected;
    } cases[] = {
        {"img", "", "HTMLImageElement"},
        {"b", "", "HTMLElement#b"},          // not the entry "base"
        {"base", "", "HTMLBaseElement"},
        {"input", "submit", "HTMLButtonElement"},
        {"input", "text", "HTMLInputElement"},
        {"input", "email", "HTMLInputElement"}, // a type without an entry
        {"input", "", "HTMLInputElement"},
        {"INPUT", "Reset", "HTMLButtonElement"},
        {"span", "", "HTMLElement#span"},
        {"td", "", "HTMLTableCellElement"},
        {"t", "", "HTMLElement#t"},          // no prefix match (table, td ...)
    };
    for (const Case &c : cases)
        EXPECT_EQ(TagToInterface(QString::fromLatin1(c.Tag), QString::fromLatin1(c.Type)),
                  QString::fromLatin1(c.Expected))
            << c.Tag << " " << c.Type;
    EXPECT_EQ(TagToInterface(QStringLiteral("HTMLInputElement"), QString(), true), QStringLiteral("input"));
    EXPECT_EQ(TagToInterface(QStringLiteral("HTMLTableColElement"), QString(), true), QStringLiteral("col"));
    EXPECT_EQ(TagToInterface(QStringLiteral("Nothing"), QString(), true), QString());
}

// Form fields become Childs of their form. The script counts as one element, and the '<' and '>'
// in its body, along with the img inside a string, add nothing, so three top-level elements
// remain. Listing by "name" flattens the tree to 4 items: F, a, s and pic. A field's text names
// its tag, its type and its form's id ("<- form f"), and every item gets the given path as
// FilePath.
TEST(JsTypes, ElementModelNestsFormFieldsAndSkipsScriptBodies)
{
    TPDomElements e;
    BuildDomElements(QStringLiteral("<form id=f name='F'><input type=text name=a><select name=s></select></form>"
                                    "<script>if (a<b && c>d) x('<img name=no>');</script><img name=pic>"),
                     e);
    ASSERT_EQ(e.size(), 3u); // form, script, img
    EXPECT_EQ(e[0]->TagType, QStringLiteral("form"));
    EXPECT_EQ(e[0]->AttrId, QStringLiteral("f"));
    EXPECT_EQ(e[0]->AttrName, QStringLiteral("F"));
    ASSERT_EQ(e[0]->Childs.size(), 2u);
    EXPECT_EQ(e[0]->Childs[0]->AttrType, QStringLiteral("text"));
    EXPECT_EQ(e[0]->Childs[1]->AttrName, QStringLiteral("s"));
    EXPECT_EQ(e[2]->AttrName, QStringLiteral("pic"));

    TPArrJsItems items;
    ListDomElements(e, QStringLiteral("name"), QString(), false, QStringLiteral("/p/x.html"), items);
    ASSERT_EQ(Names(items).size(), 0u + 4);
    EXPECT_EQ(items[0]->Name, QStringLiteral("F"));
    EXPECT_EQ(items[0]->Text, QStringLiteral(" - [form]"));
    EXPECT_EQ(items[1]->Name, QStringLiteral("a"));
    EXPECT_EQ(items[1]->Text, QStringLiteral(" - [input text <- form f]"));
    EXPECT_EQ(items[1]->ItemType, jitDOMItem);
    EXPECT_EQ(items[1]->FilePath, QStringLiteral("/p/x.html"));
}

// Loading HTMLInputElement walks the whole parent chain. "title" is defined in both HTMLElement
// and Element but appears once, and the copy kept has no formatting. The type's own "value" is
// bold, a built-in property, and shows its type as "%String%". Keywords loaded with true are only
// those of kind expression (new, typeof). With false all three are loaded, each with type
// jitKeyword.
TEST_F(JsCompletion, SectionsLoadWithParentsOnceAndKeywordsByKind)
{
    TPArrJsItems items;
    LoadObjectMembers(*Defs, QStringLiteral("HTMLInputElement"), items);
    const QStringList names = Names(items);
    EXPECT_EQ(names.count(QStringLiteral("title")), 1);
    EXPECT_TRUE(names.contains(QStringLiteral("value")));
    EXPECT_TRUE(names.contains(QStringLiteral("setAttribute(qualifiedName, value)")));
    EXPECT_TRUE(names.contains(QStringLiteral("addEventListener(type, callback, [options])")));
    for (const auto &i : items) {
        if (i->Name == QLatin1String("title"))
            EXPECT_EQ(i->Formatting, QString()); // HTMLElement's own, a base interface loaded as a parent
        if (i->Name == QLatin1String("value")) {
            EXPECT_EQ(i->Formatting, QStringLiteral("#BOLD#"));
            EXPECT_EQ(i->ItemType, jitBuiltInProperty);
            EXPECT_EQ(i->Text, QStringLiteral("%String%"));
        }
    }
    TPArrJsItems keywords;
    LoadJsKeywords(*Defs, true, keywords);
    EXPECT_EQ(Names(keywords), (QStringList{QStringLiteral("new"), QStringLiteral("typeof")}));
    keywords.clear();
    LoadJsKeywords(*Defs, false, keywords);
    EXPECT_EQ(keywords.size(), 3u);
    EXPECT_EQ(keywords[2]->ItemType, jitKeyword);
}

// A hint is the signature, CRLF, then "[" plus the fourth argument plus "]", the description, and
// "Returns: " with the return type. The "#div" suffix of an element type does not stop the parent
// walk that finds EventTarget's addEventListener. An unknown member returns false and gives no
// hint.
TEST_F(JsCompletion, HintsComeFromTheDictionaryAndItsParents)
{
    QString hint;
    ASSERT_TRUE(GetJsMemberHint(*Defs, QStringLiteral("document"), QStringLiteral("getElementById"),
                                QStringLiteral("document"), hint));
    EXPECT_EQ(hint, QStringLiteral("getElementById(elementId)\r\n[document] Returns the element Returns: Element"));
    // A member of an ancestor, found through the parents of the type.
    ASSERT_TRUE(GetJsMemberHint(*Defs, QStringLiteral("HTMLElement#div"), QStringLiteral("addEventListener"),
                                QString(), hint));
    EXPECT_TRUE(hint.startsWith(QStringLiteral("addEventListener(type, callback, [options])\r\n")));
    EXPECT_FALSE(GetJsMemberHint(*Defs, QStringLiteral("Date"), QStringLiteral("nothing"), QString(), hint));
}

// The rewrite replaces HTMLElement with HTMLBodyElement, which makes the file 4 bytes longer.
// Calling DefinitionFile again on the same path then gives the new return type.
TEST_F(JsCompletion, AnEditedDefinitionFileGivesNewReturnTypes)
{
    THintLookupRecord r;
    ASSERT_TRUE(LookupJsHint(*Defs, QStringLiteral("document"), QStringLiteral("body"), r));
    EXPECT_EQ(r.RetType, QStringLiteral("HTMLElement"));
    // The file changes (another size): read again, the dictionary follows.
    const QString path = Defs->FileName();
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(SmallDefs).replace("body=0;1;;;;HTMLElement;", "body=0;1;;;;HTMLBodyElement;"));
    f.close();
    const auto again = DefinitionFile(path);
    ASSERT_TRUE(LookupJsHint(*again, QStringLiteral("document"), QStringLiteral("body"), r));
    EXPECT_EQ(r.RetType, QStringLiteral("HTMLBodyElement"));
}

// The hook is swapped out for this test and put back at its end. It adds items only for the object
// "$". The second item is a reference, so the hint still comes from the full signature. The hint's
// description is trimmed: "  Performs a request " becomes "Performs a request". The same hook also
// feeds the forced list after "$.".
TEST_F(JsCompletion, LibraryFunctionsJoinTheHintAndTheList)
{
    const auto saved = LibraryJsItemsHook;
    LibraryJsItemsHook = [](const QString &Object, TPArrJsItems &Items) {
        if (Object != QLatin1String("$"))
            return;
        TJsItem i;
        i.Name = QStringLiteral("ajax(url, [settings])");
        i.Text = QStringLiteral("  Performs a request ");
        i.ObjClass = QStringLiteral("jqXHR");
        i.ItemType = jitExtFunction;
        AddJsItem(Items, i);
        i.Name = QStringLiteral("ajax(url)");
        i.IsRef = true; // a reference is no signature
        AddJsItem(Items, i);
    };
    QString hint;
    EXPECT_TRUE(GetJsMemberHint(*Defs, QString(), QStringLiteral("ajax"), QStringLiteral("$"), hint));
    EXPECT_EQ(hint, QStringLiteral("ajax(url, [settings])\r\nPerforms a request Returns: jqXHR"));
    JsView view(QStringLiteral("$.|"), false);
    TJsCompletionContext ctx;
    ASSERT_TRUE(Context(view, true, false, ctx));
    EXPECT_TRUE(Names(ctx.Items).contains(QStringLiteral("ajax(url, [settings])")));
    LibraryJsItemsHook = saved;
}

// ACType is the kind of list expected. In the cases below, 10 is a member or word list, 13
// attribute names, 14 tag names, 15 an attribute value, 16 a style value inside a string and 17
// one outside a string. Replaced is the text from WordStart over WordLength. For "us|er\"" that is
// the whole quoted "\"user\"", not just the part typed.
struct ListCase
{
    const char *Name;
    const char *Script; // "|" the caret
    bool Forced;
    bool Answer;
    int ACType;
    const char *Word;     // the context's word
    const char *Replaced; // the replaced text
    const char *Has;      // names the items hold, ";"-separated
    const char *HasNot;
};

// Inside a string argument of getElementById or images[], the list holds the page's ids or names.
// Chains are typed through variables, "new", member return types, indexes and blanks before the
// dot. Style and attribute cases report in Word the property, tag or "tag#attribute" the values
// are for. An unforced request after white space gives no list.
const ListCase ListCases[] = {
    {"ids in a string argument", "document.getElementById(\"|", true, true, 10, "", "\"", "box;login;pw;user", "alpha"},
    {"ids with the typed part", "document.getElementById(\"us|er\")", true, true, 10, "", "\"user\"", "user", ""},
    {"a variable's type", "d.|", true, true, 10, "", "", "getDate();getFullYear()", "box"},
    {"typed member", "d.getF|", false, true, 10, "", "getF", "getFullYear()", ""},
    {"a word before the chain", "function f() { return d.|", true, true, 10, "", "", "getDate()", "box"},
    {"a constructed object", "x = new Date().|", true, true, 10, "", "", "getDate()", ""},
    {"a chain broken by blanks", "d .getF|", true, true, 10, "", "getF", "getFullYear()", ""},
    {"style value in a string", "el.style.color = \"|", true, true, 16, "color", "", "", ""},
    {"style value outside a string", "el.style.color = re|", true, true, 17, "color", "re", "", ""},
    {"named forms and Array", "document.forms.|", true, true, 10, "", "", "loginform;length;push(items...)", ""},
    {"fields of the first form", "document.forms[0].|", true, true, 10, "", "", "username;pass;submit()", "logo"},
    {"images by name in an argument", "document.images[\"|", true, true, 10, "", "\"", "logo", "username"},
    {"a form by id", "document.getElementById('login').|", true, true, 10, "", "", "username;pass", ""},
    {"an element's interface", "document.getElementById('user').|", true, true, 10, "", "",
     "value;title;setAttribute(qualifiedName, value)", "submit()"},
    {"style of an element", "document.getElementById('user').style.|", true, true, 10, "", "", "color", "value"},
    {"return type of a member", "document.body.|", true, true, 10, "", "", "click();style;appendChild(node)", ""},
    {"object literal members and words", "o.|", true, true, 10, "", "", "alpha;length", ""},
    {"attribute names", "document.getElementById('user').getAttribute('|", true, true, 13, "input", "'", "", ""},
    {"attribute value", "document.getElementById('user').setAttribute('type', '|", true, true, 15, "input#type",
     "'", "", ""},
    {"tag names", "document.getElementsByTagName('|", true, true, 14, "", "'", "", ""},
    {"one word: visible items, globals, keywords", "fo|", false, true, 10, "", "fo",
     "foo;bar;d;document;Date;if;new", ""},
    {"after white space, unforced", "x = |", false, false, 10, "", "", "", ""},
};

// Each case runs with crlf false and true, and the expected positions are the same either way.
// When the answer is wrong, the style names of the five positions ending at the caret are printed
// first to show how the caret was classed.
TEST_F(JsCompletion, ContextsOfAPage)
{
    for (const ListCase &c : ListCases) {
        for (bool crlf : {false, true}) {
            JsView view(PageWith(c.Script), true, crlf);
            TJsCompletionContext ctx;
            const bool answer = Context(view, c.Forced, false, ctx);
            if (answer != c.Answer)
                ADD_FAILURE() << view.FStyles.mid(view.SelStart() - 4, 5).join(u',').toStdString();
            EXPECT_EQ(answer, c.Answer) << c.Name;
            if (!answer)
                continue;
            EXPECT_EQ(ctx.ACType, c.ACType) << c.Name;
            EXPECT_EQ(ctx.Word, QString::fromUtf8(c.Word)) << c.Name;
            EXPECT_EQ(CopyText(view.Text(), ctx.WordStart, ctx.WordLength), QString::fromUtf8(c.Replaced))
                << c.Name;
            const QStringList names = Names(ctx.Items);
            for (const QString &n : QString::fromUtf8(c.Has).split(u';', Qt::SkipEmptyParts))
                EXPECT_TRUE(names.contains(n)) << c.Name << ": " << n.toStdString() << " in "
                                               << names.join(u',').toStdString();
            for (const QString &n : QString::fromUtf8(c.HasNot).split(u';', Qt::SkipEmptyParts))
                EXPECT_FALSE(names.contains(n)) << c.Name << ": " << n.toStdString();
        }
    }
}

// Every item in the id list is a jitString. A field is labelled with its tag, its type and the id
// of its form. The k-loop checks that each name compares case-insensitively no greater than the
// next, so the list is sorted without regard to letter case.
TEST_F(JsCompletion, IdsAreStringItemsLabelledWithTheirForm)
{
    JsView view(PageWith("document.getElementById(\"|"), true);
    TJsCompletionContext ctx;
    ASSERT_TRUE(Context(view, true, false, ctx));
    bool seen = false;
    for (const auto &i : ctx.Items) {
        EXPECT_EQ(i->ItemType, jitString) << i->Name.toStdString();
        if (i->Name == QLatin1String("user")) {
            EXPECT_EQ(i->Text, QStringLiteral(" - [input text <- form login]"));
            seen = true;
        }
    }
    EXPECT_TRUE(seen);
    // Sorted without letter case, no duplicates.
    for (size_t k = 1; k < ctx.Items.size(); ++k)
        EXPECT_LE(ctx.Items[k - 1]->Name.compare(ctx.Items[k]->Name, Qt::CaseInsensitive), 0);
}

// After "this." inside the function, the list holds the property assigned through this (width),
// the function's own name and its parameter w.
TEST_F(JsCompletion, ThisListsTheVisibleItemsAndWordsWrittenAfterIt)
{
    JsView view(QStringLiteral("function Shape(w) {\n  this.width = w;\n  this.grow = function() {};\n"
                               "  this.|\n}\n"),
                false);
    TJsCompletionContext ctx;
    ASSERT_TRUE(Context(view, true, false, ctx));
    const QStringList names = Names(ctx.Items);
    EXPECT_TRUE(names.contains(QStringLiteral("width"))) << names.join(u',').toStdString();
    EXPECT_TRUE(names.contains(QStringLiteral("Shape")));
    EXPECT_TRUE(names.contains(QStringLiteral("w")));
}

// Param is the zero-based index of the argument the caret is in. HintStart is how the hint text in
// the context's Word must begin.
struct HintCase
{
    const char *Name;
    const char *Script;
    bool Found;
    int Param;
    const char *HintStart;
};

// The innermost open call gives the hint. An anonymous function's own parameter list is passed
// over, so the outer foo's argument index 1 counts. A comma inside a string separates nothing.
// Member hints carry "[object]" after the CRLF.
const HintCase HintCases[] = {
    {"third parameter", "foo(a, b, |", true, 2, "foo(a, b, c)"},
    {"inner call", "foo(a, bar(x, |), y)", true, 1, "bar(x, y)"},
    {"anonymous function skipped", "foo(1, function(a, |", true, 1, "foo(a, b, c)"},
    {"a comma in a string", "foo('a,b', |", true, 1, "foo(a, b, c)"},
    {"definition file member", "document.getElementById(|", true, 0, "getElementById(elementId)\r\n[document]"},
    {"member of a typed variable", "d.getDate(|", true, 0, "getDate()\r\n[Date]"},
    {"in a block, not a call", "if (x) { y = 1; |", false, 0, ""},
    {"no call", "x = 1|", false, 0, ""},
};

// A request can return true with an empty Word, so a hint counts as found only when both hold.
TEST_F(JsCompletion, HintsOfCalls)
{
    for (const HintCase &c : HintCases) {
        JsView view(PageWith(c.Script), true);
        TJsCompletionContext ctx;
        const bool found = Context(view, false, true, ctx) && !ctx.Word.isEmpty();
        EXPECT_EQ(found, c.Found) << c.Name;
        if (!found)
            continue;
        EXPECT_EQ(ctx.ParamIndex, c.Param) << c.Name;
        EXPECT_TRUE(ctx.Word.startsWith(QString::fromUtf8(c.HintStart))) << c.Name << ": " << ctx.Word.toStdString();
    }
}

// A call one line back still gives a hint. With 6000 blanks between the open call and the caret,
// the search back stops first and the request returns false.
TEST_F(JsCompletion, CallTooFarBackGivesNoHint)
{
    JsView near(PageWith("foo(a,\n|"), true);
    TJsCompletionContext ctx;
    EXPECT_TRUE(Context(near, false, true, ctx));
    QString padding(6000, u' ');
    JsView far(PageWith(("foo(a," + padding.toStdString() + "|").c_str()), true);
    EXPECT_FALSE(Context(far, false, true, ctx));
}

// JsView takes the bracketed text as the selection: "getDate", 7 characters. The replaced range is
// that selection, starting at SelStart + 1.
TEST_F(JsCompletion, SelectionIsTheReplacedRange)
{
    JsView view(QStringLiteral("var d = new Date();\nd.[getDate]();\n"), false);
    ASSERT_EQ(view.SelLength(), 7);
    TJsCompletionContext ctx;
    ASSERT_TRUE(Context(view, true, false, ctx));
    EXPECT_EQ(ctx.WordStart, view.SelStart() + 1);
    EXPECT_EQ(ctx.WordLength, 7);
}

// Inside an onclick value, the typed "ba" is the replaced range and the page's script functions
// are offered. In plain text between tags there is no attribute, and the call returns false.
TEST_F(JsCompletion, AttributeValueListsThePagesFunctions)
{
    JsView view(PageWith("").replace(QStringLiteral("<div id=\"box\">"), QStringLiteral("<div id=\"box\" onclick=\"ba|\">")),
                true);
    int start = 0, length = 0;
    TPArrJsItems items;
    ASSERT_TRUE(FillJsAttributeCompletion(view, start, length, QString(), items));
    EXPECT_EQ(CopyText(view.Text(), start, length), QStringLiteral("ba"));
    EXPECT_TRUE(Names(items).contains(QStringLiteral("bar")));
    JsView outside(QStringLiteral("<p>te|xt</p>"), true);
    EXPECT_FALSE(FillJsAttributeCompletion(outside, start, length, QString(), items));
}

// The inputs are a NUL, a lone surrogate, an unclosed template or comment, unbalanced brackets, an
// empty text, a looping this-chain and a 320000-character script (40000 times "var a=1;"). Each is
// asked both for a list and for a hint, and only returning is checked.
TEST_F(JsCompletion, HostileTextsDoNotCrash)
{
    const QString bundle = QStringLiteral("var a=1;").repeated(40000) + QStringLiteral("a.");
    const QString cases[] = {
        QStringLiteral("\u0000.|"), QStringLiteral("x.\xD800|"), QStringLiteral("`${a.|"),
        QStringLiteral("/* a.|"), QStringLiteral("(((((((((.|"), QStringLiteral(")))).|"),
        QStringLiteral("]].|"), QStringLiteral("|"), QStringLiteral("this.prototype.this.|"),
        bundle + QStringLiteral("|"),
    };
    for (const QString &s : cases) {
        JsView view(s, false);
        TJsCompletionContext ctx;
        Context(view, true, false, ctx);
        Context(view, true, true, ctx);
    }
}

// The completion list through the engine, with the program's javascr.ini.
TEST(JsCompletionList, EngineListsDocumentMembers)
{
    // This engine uses the program's own javascr.ini, not SmallDefs. Typing 'l' asks for a list.
    // CodeStrings, Images and rows line up index by index, and a row shows the member name in RTF
    // bold with its parameters after it. Inside a string, an unforced request gives nothing, and
    // '+' starts no word.
    JsView view(QStringLiteral("var x = 1;\ndocument.getEl|\n"), false);
    CompletionEngine e(view);
    QStringList rows;
    bool images = false;
    ASSERT_TRUE(e.RequestCompletion(rows, u'l', images));
    EXPECT_TRUE(images);
    EXPECT_EQ(e.ACType, 10);
    EXPECT_EQ(CopyText(view.Text(), e.ACWordStart, e.ACWordLength), QStringLiteral("getEl"));
    const qsizetype row = e.CodeStrings.indexOf(QStringLiteral("getElementById(elementId)"));
    if (row < 0)
        ADD_FAILURE() << e.CodeStrings.join(u',').left(2000).toStdString();
    ASSERT_GE(row, 0);
    EXPECT_EQ(e.Images.at(row), 10);
    EXPECT_TRUE(rows.at(row).contains(QStringLiteral("{\\rtf\\b getElementById} ")));
    EXPECT_TRUE(rows.at(row).contains(QStringLiteral("(elementId)")));
    EXPECT_EQ(rows.size(), e.CodeStrings.size());
    // Unforced in a string: no list.
    JsView inString(QStringLiteral("var s = 'document.getEl|';\n"), false);
    CompletionEngine e2(inString);
    EXPECT_FALSE(e2.RequestCompletion(rows, u'l', images));
    // A key that does not start a word: no list.
    EXPECT_FALSE(e.RequestCompletion(rows, u'+', images));
}

// A forced request ('!') after a style property in a string gives style value list 16 from the CSS
// profile. That list has no images, offers "Choose Color..." and ends with "!important".
TEST(JsCompletionList, StyleValuesComeFromTheCssProfile)
{
    JsView view(QStringLiteral("var el;\nel.style.backgroundColor = \"|\n"), false);
    CompletionEngine e(view);
    e.UserForcedAC = true;
    QStringList rows;
    bool images = true;
    ASSERT_TRUE(e.RequestCompletion(rows, u'!', images));
    EXPECT_EQ(e.ACType, 16);
    EXPECT_FALSE(images);
    EXPECT_TRUE(e.CodeStrings.contains(QStringLiteral("Choose Color...")));
    EXPECT_EQ(e.CodeStrings.last(), QStringLiteral("!important"));
}

// Five items give 4 rows, because the item with an empty name yields none. Code strings take a
// function's signature from Text, quote a string item ("'user'") and keep other names as they are.
// Images give 10, 13, 14 and 0 for function, built-in object, string and global variable. In rows,
// names are RTF with braces escaped ("w\\{x\\}"), and a built-in object shows its type with the
// percent signs stripped (" - Date").
TEST(JsCompletionList, RowsOfItemKinds)
{
    TPArrJsItems items;
    auto add = [&](const char *Name, const char *Text, TJsItemType T, const char *Flags = "") {
        TJsItem i;
        i.Name = QString::fromUtf8(Name);
        i.Text = QString::fromUtf8(Text);
        i.ItemType = T;
        i.Formatting = QString::fromUtf8(Flags);
        AddJsItem(items, i);
    };
    add("draw", "draw(a, b)", jitFunction);
    add("Date", "%Date%", jitBuiltInObj, "#BOLD#");
    add("user", " - [input]", jitString);
    add("", "x", jitProperty);
    add("w{x}", "w", jitGlobalVariable);
    QStringList rows, code;
    QList<int> images;
    EXPECT_EQ(AddJsItemRows(items, rows, code, images, nullptr), 4);
    EXPECT_EQ(code, (QStringList{QStringLiteral("draw(a, b)"), QStringLiteral("Date"), QStringLiteral("'user'"),
                                 QStringLiteral("w{x}")}));
    EXPECT_EQ(images, (QList<int>{10, 13, 14, 0}));
    EXPECT_EQ(rows.at(0), QStringLiteral("{\\colortbl\\red128\\green128\\blue128}{\\rtf\\cf0  | }draw"
                                         "{\\colortbl\\red128\\green128\\blue128} {\\cf0 (a, b) }"));
    EXPECT_EQ(rows.at(1), QStringLiteral("{\\colortbl\\red128\\green128\\blue128}{\\rtf\\cf0 class | }"
                                         "{\\rtf\\b Date} {\\colortbl\\red128\\green128\\blue128} {\\cf0  - Date }"));
    EXPECT_TRUE(rows.at(3).endsWith(QStringLiteral("w\\{x\\}")));
}

// The hooks the program installs: the hint of a call through the
// parameter hint request.
TEST(JsCompletionList, InstalledHooksGiveTheHintOfACall)
{
    // InstallJsCompletionHooks replaces both global hooks, so they are saved first and put back at
    // the end. After ',' in setFullYear's call, the engine caches the signature and the hint uses
    // RTF bold. HintPos is one past the index of "setFullYear" in the text.
    const auto savedHint = JsSignatureAtCaretHook;
    const auto savedAttr = FillJsAttributeCompletionHook;
    InstallJsCompletionHooks();
    JsView view(QStringLiteral("var d = new Date();\nd.setFullYear(2020, |"), false);
    CompletionEngine e(view);
    QString hint;
    ASSERT_TRUE(ShowJsParameterHint(view, e, hint, u','));
    EXPECT_TRUE(e.HintCache.startsWith(QStringLiteral("setFullYear(")));
    EXPECT_TRUE(hint.contains(QStringLiteral("{\\b ")));
    EXPECT_EQ(e.HintPos, int(view.Text().indexOf(QStringLiteral("setFullYear"))) + 1);
    JsSignatureAtCaretHook = savedHint;
    FillJsAttributeCompletionHook = savedAttr;
}

// Forced with '!' inside an onclick value, the installed attribute hook lists the page's function
// with its parameters, "bark(n)", and the replaced range is the typed "ba".
TEST(JsCompletionList, InstalledHooksCompleteEventAttributes)
{
    const auto savedHint = JsSignatureAtCaretHook;
    const auto savedAttr = FillJsAttributeCompletionHook;
    InstallJsCompletionHooks();
    JsView view(QStringLiteral("<script>function bark(n) {}</script>\n<div onclick=\"ba|\"></div>\n"), true);
    view.Kind = 1;
    CompletionEngine e(view);
    e.UserForcedAC = true;
    QStringList rows;
    bool images = false;
    ASSERT_TRUE(e.RequestCompletion(rows, u'!', images));
    EXPECT_TRUE(images);
    EXPECT_EQ(e.ACType, 10);
    EXPECT_TRUE(e.CodeStrings.contains(QStringLiteral("bark(n)"))) << e.CodeStrings.join(u',').toStdString();
    EXPECT_EQ(CopyText(view.Text(), e.ACWordStart, e.ACWordLength), QStringLiteral("ba"))
        << e.ACWordStart << " " << e.ACWordLength << " " << view.SelStart();
    JsSignatureAtCaretHook = savedHint;
    FillJsAttributeCompletionHook = savedAttr;
}

} // namespace

namespace {

// Records the lowest position whose style was asked.
class JsLowestStyleView : public JsView
{
public:
    using JsView::JsView;
    // Lowest starts at INT_MAX, which means no style was asked, and keeps the smallest position
    // passed in. It is mutable because this override is const.
    QString TokenStyleNameAt(int Position) const override
    {
        Lowest = std::min(Lowest, Position);
        return JsView::TokenStyleNameAt(Position);
    }
    mutable int Lowest = INT_MAX;
};

} // namespace

// The filler is twice CodeWindowBudget long, so "wideTop" lies outside the window read around the
// caret and is not offered. With no filler it is offered. Lowest staying above the budget shows
// that no style near the top was read. For the hint, the four characters before CallStart are
// "foo(", in the editor's own positions.
TEST_F(JsCompletion, ALargeScriptIsReadOnlyNearTheCaret)
{
    // A script far longer than the window read around the caret: members of
    // an object declared near the caret are listed with the replaced range in
    // the editor's positions, and the styles far above are never asked.
    QString filler;
    for (int i = 0; filler.size() < 2 * CodeWindowBudget; ++i)
        filler += QStringLiteral("// note %1 about the code below, kept for the record\n").arg(i);
    // The object at the top is beyond the window: it is not parsed.
    const QString top = QStringLiteral("var wideTop = 1;\n");
    JsLowestStyleView view(top + filler + QStringLiteral("var box = { width: 1, height: 2 };\nbox.wi|"), false);
    TJsCompletionContext ctx;
    ASSERT_TRUE(Context(view, true, false, ctx));
    EXPECT_TRUE(Names(ctx.Items).contains(QStringLiteral("width")));
    EXPECT_EQ(CopyText(view.Text(), ctx.WordStart, ctx.WordLength), QStringLiteral("wi"));
    EXPECT_GT(view.Lowest, CodeWindowBudget);
    JsLowestStyleView words(top + filler + QStringLiteral("wi|"), false);
    ASSERT_TRUE(Context(words, true, false, ctx));
    EXPECT_FALSE(Names(ctx.Items).contains(QStringLiteral("wideTop")));
    JsLowestStyleView near(top + QStringLiteral("wi|"), false);
    ASSERT_TRUE(Context(near, true, false, ctx));
    EXPECT_TRUE(Names(ctx.Items).contains(QStringLiteral("wideTop")));

    // A call hint in the same place gives the call's editor position.
    JsLowestStyleView hint(filler + QStringLiteral("function foo(a, b) {}\nfoo(1,|"), false);
    ASSERT_TRUE(Context(hint, false, true, ctx));
    EXPECT_EQ(ctx.ParamIndex, 1);
    EXPECT_EQ(hint.Text().mid(ctx.CallStart - 4, 4), QStringLiteral("foo("));
    EXPECT_GT(hint.Lowest, CodeWindowBudget);
}

// The script is three times JsInlineParseLimit plus 100 variable and function pairs. "own" is the
// answer of a request that parses for itself, and each deferred answer must match its names, list
// type and range. qWaitFor keeps processing events while it waits up to 20 seconds for Ready. An
// unchanged count of characters parsed inline shows that the second request used the worker's
// parse. Marking the text changed, or moving the caret back one, each starts a new parse, and the
// fourth parse finally answers.
TEST_F(JsCompletion, TheParseOfALargeScriptGoesToAWorkerAndGivesTheSameAnswer)
{
    // A request that may leave the parse to a worker says so; made again
    // once the parse is there it answers as a request that parses for itself,
    // and parses nothing. The parse is used once, and only for the text and
    // the caret it was made of.
    QString script;
    for (int i = 0; script.size() < 3 * JsInlineParseLimit; ++i)
        script += QStringLiteral("// note %1 about the code below, kept for the record\n").arg(i);
    for (int i = 0; i < 100; ++i)
        script += QStringLiteral("var count%1 = node(%1);\nfunction make%1(a) { return a + count%1; }\n").arg(i);
    script += QStringLiteral("var box = { width: 1, height: 2 };\n");
    for (const char *ending : {"co|", "box.wi|", "function inner(size) {\n  var local = 1;\n  si|"}) {
        SCOPED_TRACE(ending);
        JsView view(script + QString::fromLatin1(ending), false);
        TJsCompletionContext own;
        ASSERT_TRUE(Context(view, true, false, own));
        ASSERT_FALSE(own.Items.empty());

        int ready = 0;
        TJsDeferredParse defer;
        defer.Ready = [&ready] { ++ready; };
        auto ask = [&](TJsCompletionContext &C) {
            return GetJsCompletionContext(view, false, true, QString(), false, *Defs, C, &defer);
        };
        TJsCompletionContext c;
        EXPECT_FALSE(ask(c));
        EXPECT_TRUE(defer.Pending);
        ASSERT_TRUE(QTest::qWaitFor([&ready] { return ready == 1; }, 20000));
        const qint64 parsed = JsCompletionCharsParsedInline();
        ASSERT_TRUE(ask(c));
        EXPECT_FALSE(defer.Pending);
        EXPECT_EQ(JsCompletionCharsParsedInline(), parsed) << "characters parsed by the request";
        EXPECT_EQ(Names(c.Items), Names(own.Items));
        EXPECT_EQ(c.ACType, own.ACType);
        EXPECT_EQ(c.WordStart, own.WordStart);
        EXPECT_EQ(c.WordLength, own.WordLength);
        if (QByteArray(ending) == "box.wi|")
            EXPECT_TRUE(Names(c.Items).contains(QStringLiteral("width")));
        else
            EXPECT_TRUE(Names(c.Items).contains(QStringLiteral("count99")));

        // Used once: the next request waits for a parse of its own.
        EXPECT_FALSE(ask(c));
        EXPECT_TRUE(defer.Pending);
        ASSERT_TRUE(QTest::qWaitFor([&ready] { return ready == 2; }, 20000));
        // The text changed meanwhile: the parse is not used.
        view.FStrings.TouchChangeStamp();
        EXPECT_FALSE(ask(c));
        EXPECT_TRUE(defer.Pending);
        ASSERT_TRUE(QTest::qWaitFor([&ready] { return ready == 3; }, 20000));
        // The caret moved: not used either.
        view.FSelStart -= 1;
        EXPECT_FALSE(ask(c));
        EXPECT_TRUE(defer.Pending);
        ASSERT_TRUE(QTest::qWaitFor([&ready] { return ready == 4; }, 20000));
        ASSERT_TRUE(ask(c));
    }
    // A small script is parsed by the request itself.
    JsView small(QStringLiteral("var count = 1;\nco|"), false);
    TJsDeferredParse defer;
    TJsCompletionContext c;
    // This script is far under the limit, so the request answers at once and leaves nothing
    // pending.
    EXPECT_TRUE(GetJsCompletionContext(small, false, true, QString(), false, *Defs, c, &defer));
    EXPECT_FALSE(defer.Pending);
    EXPECT_TRUE(Names(c.Items).contains(QStringLiteral("count")));
}
