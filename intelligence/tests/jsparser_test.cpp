// The JavaScript parser: the item trees of small samples as recorded JSON
// (intelligence/tests/data/js/*.json, rewritten with VELLUMO_REGEN_GOLDEN=1,
// scripts/regen-golden-js), the cases that matter one by one, every prefix
// of each sample, and hostile input.
//
// Checked by hand: class.json (Shape(w) with constructor, area and w),
// prototypes.json (draw and size under A), template.json (the functions after
// the template literal and after the regular expressions are found).
#include "jsparser.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The directory comes from the TEST_DATA_DIR macro. It holds the sample scripts, with each
// recorded tree beside its sample as <sample>.json.
const QDir DataDir(QStringLiteral(TEST_DATA_DIR "/js"));

// Writes each item and, recursively, its children as JSON. ObjClass, Length, IsRef, IsConst and
// Childs are written only when set, so the recorded files stay short. The data directory's
// absolute path inside names becomes "<dir>", so trees naming files by absolute path, such as
// resolved externals, match on any checkout location.
QJsonArray ToJson(const TPArrJsItems &Items)
{
    QJsonArray a;
    for (const auto &i : Items) {
        QJsonObject o;
        o[QStringLiteral("Name")] = QString(i->Name).replace(DataDir.absolutePath(), QStringLiteral("<dir>"));
        o[QStringLiteral("Text")] = i->Text;
        if (!i->ObjClass.isEmpty())
            o[QStringLiteral("ObjClass")] = i->ObjClass;
        o[QStringLiteral("ItemType")] = int(i->ItemType);
        o[QStringLiteral("Start")] = i->Start;
        if (i->Length)
            o[QStringLiteral("Length")] = i->Length;
        o[QStringLiteral("CodeLevel")] = i->CodeLevel;
        if (i->IsRef)
            o[QStringLiteral("IsRef")] = true;
        if (i->IsConst)
            o[QStringLiteral("IsConst")] = true;
        if (!i->Childs.empty())
            o[QStringLiteral("Childs")] = ToJson(i->Childs);
        a.append(o);
    }
    return a;
}

// Gives an empty string when the file cannot be opened; the golden test turns that into a failure
// through its isEmpty assertion.
QString ReadFile(const QString &Path)
{
    QFile f(Path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// Wraps the parser with a new list and a caret of 0. The caret is both input and output:
// CaretLevelAndLimits passes a position and reads back a nesting level.
TPArrJsItems Parse(const QString &Text, bool Html = false, bool Infer = false, const QString &Path = {},
                   bool KeepRefs = false)
{
    TPArrJsItems items;
    int caret = 0;
    ParseJavaScriptItems(Text, Html, caret, Infer, Path, KeepRefs, items);
    return items;
}

// Searches one level only, with a linear scan that returns the first match and nullptr when
// nothing matches. Callers assert the result before dereferencing it.
const TJsItem *Find(const TPArrJsItems &Items, const QString &Name)
{
    for (const auto &i : Items)
        if (i->Name == Name)
            return i.get();
    return nullptr;
}

QStringList Names(const TPArrJsItems &Items)
{
    QStringList out;
    for (const auto &i : Items)
        out << i->Name;
    return out;
}

// Both the golden test and the every-prefix test read this list, so a new sample also needs its
// .json recorded, or the golden test fails on the missing file.
const QStringList Samples = {"class.js",    "prototypes.js", "objects.js", "require.js", "import.js",
                             "jsx.jsx",     "template.js",   "page.html"};

TEST(JsGoldenTrees, SamplesMatchTheirRecordedTrees)
{
    // With VELLUMO_REGEN_GOLDEN set, each tree is written over its .json and the comparison is
    // skipped, so that run passes whatever the parser produces; a run without it is what checks.
    const bool regen = qEnvironmentVariableIsSet("VELLUMO_REGEN_GOLDEN");
    for (const QString &name : Samples) {
        const QString path = DataDir.filePath(name);
        const QString text = ReadFile(path);
        ASSERT_FALSE(text.isEmpty()) << name.toStdString();
        // Trees with types and references, as completion asks for them.
        const TPArrJsItems items = Parse(text, name.endsWith(u".html"), true, path, true);
        const QByteArray json = QJsonDocument(ToJson(items)).toJson(QJsonDocument::Indented);
        QFile expected(path + QStringLiteral(".json"));
        if (regen) {
            ASSERT_TRUE(expected.open(QIODevice::WriteOnly));
            expected.write(json);
            continue;
        }
        ASSERT_TRUE(expected.open(QIODevice::ReadOnly)) << name.toStdString();
        // Compares the whole indented text, so any change in a field, in item order or in nesting
        // fails. The failure message shows the sample's name.
        EXPECT_EQ(QString::fromUtf8(json), QString::fromUtf8(expected.readAll())) << name.toStdString();
    }
}

// foo's children come in source order: parameters, then the local, then the this-property. Its
// Text is the name with its parameter list as written.
TEST(JsParser, FunctionsClassesAndMembers)
{
    auto items = Parse(QStringLiteral("function foo(a, b) { var x = 1; this.y = 2; }"));
    const TJsItem *foo = Find(items, QStringLiteral("foo"));
    ASSERT_TRUE(foo);
    EXPECT_EQ(foo->ItemType, TJsItemType::jitFunction);
    EXPECT_EQ(foo->Text, QStringLiteral("foo(a, b)"));
    EXPECT_EQ(Names(foo->Childs), (QStringList{"a", "b", "x", "y"}));
    EXPECT_EQ(foo->Childs[0]->ItemType, TJsItemType::jitParameter);
    EXPECT_EQ(foo->Childs[2]->ItemType, TJsItemType::jitLocalVariable);
    EXPECT_EQ(foo->Childs[3]->ItemType, TJsItemType::jitProperty);

    // An assignment to A.prototype.draw files draw as a method under A; the method's Text keeps
    // the full written path.
    items = Parse(QStringLiteral("function A() {}\nA.prototype.draw = function(s) {}"));
    const TJsItem *a = Find(items, QStringLiteral("A"));
    ASSERT_TRUE(a);
    const TJsItem *draw = Find(a->Childs, QStringLiteral("draw"));
    ASSERT_TRUE(draw);
    EXPECT_EQ(draw->ItemType, TJsItemType::jitMethod);
    EXPECT_EQ(draw->Text, QStringLiteral("A.prototype.draw(s)"));

    // A class's Text takes its constructor's parameters ("Shape(w)"), and this.w set in the
    // constructor becomes a property child of the class.
    items = Parse(QStringLiteral("class Shape { constructor(w) { this.w = w; } area() {} }"));
    const TJsItem *shape = Find(items, QStringLiteral("Shape"));
    ASSERT_TRUE(shape);
    EXPECT_EQ(shape->ItemType, TJsItemType::jitClass);
    EXPECT_EQ(shape->Text, QStringLiteral("Shape(w)"));
    ASSERT_TRUE(Find(shape->Childs, QStringLiteral("constructor")));
    EXPECT_EQ(Find(shape->Childs, QStringLiteral("area"))->ItemType, TJsItemType::jitMethod);
    ASSERT_TRUE(Find(shape->Childs, QStringLiteral("w")));
    EXPECT_EQ(Find(shape->Childs, QStringLiteral("w"))->ItemType, TJsItemType::jitProperty);
}

TEST(JsParser, VariablesObjectsAndReferences)
{
    // At the top level, o is given ObjClass "Array" and only the first key as a child, while b is
    // listed as a global variable. Inside a function, both keys are children of o.
    auto items = Parse(QStringLiteral("var o = {a: 1, b: 2};"));
    const TJsItem *o = Find(items, QStringLiteral("o"));
    ASSERT_TRUE(o);
    EXPECT_EQ(o->ObjClass, QStringLiteral("Array"));
    EXPECT_EQ(Names(o->Childs), QStringList{"a"});
    ASSERT_TRUE(Find(items, QStringLiteral("b")));
    EXPECT_EQ(Find(items, QStringLiteral("b"))->ItemType, TJsItemType::jitGlobalVariable);

    items = Parse(QStringLiteral("function f() { var o = {a: 1, b: 2}; }"));
    o = Find(Find(items, QStringLiteral("f"))->Childs, QStringLiteral("o"));
    ASSERT_TRUE(o);
    EXPECT_EQ(Names(o->Childs), (QStringList{"a", "b"}));

    // Writes to document or window members and a declaration named by a keyword yield no items,
    // and two assignments to x yield one item.
    EXPECT_TRUE(Parse(QStringLiteral("document.title = 'x'; window.foo = 1; var if = 1;")).empty());
    EXPECT_EQ(Names(Parse(QStringLiteral("x = 5; x = 6;"))), QStringList{"x"});

    // A call of an undeclared function is a reference; the outline drops it,
    // a later declaration replaces it.
    EXPECT_TRUE(Parse(QStringLiteral("foo();")).empty());
    items = Parse(QStringLiteral("foo();"), false, false, {}, true);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_TRUE(items[0]->IsRef);
    items = Parse(QStringLiteral("foo();\nfunction foo() {}"), false, false, {}, true);
    EXPECT_EQ(Names(items), QStringList{"foo"});
    EXPECT_FALSE(items[0]->IsRef);

    // With inference on, ObjClass comes from the initializer: "new Date()" gives "Date()", a
    // quoted string gives "String", a number gives "Number" and a bracket list gives "Array".
    items = Parse(QStringLiteral("var d = new Date(); var s = 'x'; var n = 1.5; var a = [1];"), false, true);
    EXPECT_EQ(Find(items, QStringLiteral("d"))->ObjClass, QStringLiteral("Date()"));
    EXPECT_EQ(Find(items, QStringLiteral("s"))->ObjClass, QStringLiteral("String"));
    EXPECT_EQ(Find(items, QStringLiteral("n"))->ObjClass, QStringLiteral("Number"));
    EXPECT_EQ(Find(items, QStringLiteral("a"))->ObjClass, QStringLiteral("Array"));
}

TEST(JsParser, SkipsWhatIsNoCode)
{
    // Each case hides a slash, quote or brace inside a regular expression, template, JSX or
    // comment. A misread would swallow the function after it, and names inside comments ("no")
    // must not surface.
    const struct
    {
        const char *Code;
        const char *After; // a function declared after the construct
    } cases[] = {
        {"a = b / c; d = /x\\/y/g;\nfunction after() {}", "after"},
        {"var t = `it's ${x + '}'} here`;\nfunction after() {}", "after"},
        {"function c(s) { return /'/.test(s); }\nfunction after() {}", "after"},
        {"if (typeof /'/ === 'x') {}\nfunction after() {}", "after"},
        {"function r() { return <div title=\"it's\">{x}</div>; }\nfunction after() {}", "after"},
        {"f(<b x='1'/>); function after() {}", "after"},
        {"/* function no() {} */ // function no2() {}\nfunction after() {}", "after"},
        {"var re = /[/]'/; function after() {}", "after"},
    };
    for (const auto &c : cases) {
        const auto items = Parse(QString::fromUtf8(c.Code));
        EXPECT_TRUE(Find(items, QString::fromUtf8(c.After))) << c.Code;
        EXPECT_FALSE(Find(items, QStringLiteral("no"))) << c.Code;
    }
    // a < b is a comparison: the code after it is read.
    const auto items = Parse(QStringLiteral("if (a < b) { var z = 1; }"));
    EXPECT_TRUE(Find(items, QStringLiteral("z")));
}

// Quoted keys of object literals (and quoted names after a declaration's
// comma) are strings: the braces around them still pair, so what follows
// the literal stays at the top level and the scan ends at depth 0; so do
// the other constructs that once threw the depth off in real scripts.
TEST(JsParser, QuotedKeysKeepBraceTracking)
{
    const struct
    {
        const char *Code;
        QStringList Top; // top-level names, in order
    } cases[] = {
        {"var o = {'a': 1, 'b': 2};\nfunction g() {}", {"o", "g"}},
        {"var o = {\"a\": 1, \"b\": 2};\nvar x = 1;\nvar y = 2;", {"o", "x", "y"}},
        {"var o = {'a-b': 1,\n  'c d': [1, 2],\n  \"e\": {'f': 1}\n};\nfunction g() {}", {"o", "g"}},
        {"x = {'k': function() { return 1; }, 'l': 2}; function g() {}", {"x", "g"}},
        {"function f() { var o = {'a': 1, 'b': 2}; }\nfunction g() {}", {"f", "g"}},
        {"var m = {'a': 1, b: 2, 'c': 3}, n = 1;\nfunction g() {}", {"m", "b", "n", "g"}},
        {"var p = 1, 'q';\nfunction g() {}", {"p", "g"}},
        // Found in real scripts: a property named import, a division after
        // a name ending in "_", a class expression after "=".
        {"function f() { return { to: 0, import: x.y }; }\nfunction g() {}", {"f", "g"}},
        {"var c = Math.sin(X_/10)/Math.sin(7*X_/10), r = {d: 1};\nfunction g() {}", {"c", "r", "g"}},
        {"let T = class { m() {} };\nfunction g() {}", {"T", "g"}},
    };
    for (const auto &c : cases) {
        const QString code = QString::fromUtf8(c.Code);
        TPArrJsItems items;
        int caret = 0;
        // A caret of 0 comes back as 0, so the scan ends with all braces paired. The unquoted key
        // b of m is listed at the top level while the quoted keys are not.
        ParseJavaScriptItems(code, false, caret, false, {}, false, items);
        EXPECT_EQ(caret, 0) << c.Code;
        EXPECT_EQ(Names(items).join(u' ').toStdString(), c.Top.join(u' ').toStdString()) << c.Code;
        // In a page the block ends at its own tag and the next block starts
        // at depth 0 as well.
        caret = 0;
        // The list is not cleared, so this parse appends to the script's items; the check needs
        // only that z, from the second block, is found.
        ParseJavaScriptItems(QStringLiteral("<script>") + code + QStringLiteral("</script><script>var z;</script>"),
                             true, caret, false, {}, false, items);
        EXPECT_EQ(caret, 0) << c.Code;
        EXPECT_TRUE(Find(items, QStringLiteral("z"))) << c.Code;
    }
}

TEST(JsParser, ModulesAndPages)
{
    // lib.js is created empty: the test asks only that a relative require in a saved file finds it
    // in the same directory and lists it as an external item under its cleaned absolute path.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile lib(dir.filePath(QStringLiteral("lib.js")));
    ASSERT_TRUE(lib.open(QIODevice::WriteOnly));
    lib.close();
    const QString file = dir.filePath(QStringLiteral("main.js"));
    auto items = Parse(QStringLiteral("const m = require('./lib');"), false, true, file);
    ASSERT_TRUE(Find(items, QStringLiteral("m")));
    EXPECT_TRUE(Find(items, QStringLiteral("m"))->IsConst);
    EXPECT_EQ(Find(items, QStringLiteral("m"))->ObjClass, QStringLiteral("require('./lib')"));
    const TJsItem *ext = Find(items, QDir::cleanPath(dir.path() + QStringLiteral("/lib.js")));
    ASSERT_TRUE(ext) << Names(items).join(u',').toStdString();
    EXPECT_EQ(ext->ItemType, TJsItemType::jitExternal);
    EXPECT_FALSE(ext->IsRef);
    // An unsaved document looks nowhere; the name stays as written.
    items = Parse(QStringLiteral("const m = require('./lib');"), false, true, QStringLiteral("*Untitled1"));
    EXPECT_TRUE(Find(items, QStringLiteral("./lib")));

    // A static import lists the module by name with Text "import"; a dynamic import( call lists
    // its module too.
    items = Parse(QStringLiteral("import x from 'mod'; const y = import('dyn');"));
    ASSERT_TRUE(Find(items, QStringLiteral("mod")));
    EXPECT_EQ(Find(items, QStringLiteral("mod"))->Text, QStringLiteral("import"));
    EXPECT_TRUE(Find(items, QStringLiteral("dyn")));

    // In the page, the script's source path, module imports and inline code are found, while text
    // outside code ("notCode") and commented code are not.
    items = Parse(ReadFile(DataDir.filePath(QStringLiteral("page.html"))), true);
    EXPECT_TRUE(Find(items, QStringLiteral("js/App.js"))); // the path's case is kept
    EXPECT_TRUE(Find(items, QStringLiteral("fromModule")));
    EXPECT_TRUE(Find(items, QStringLiteral("./m.js")));
    EXPECT_TRUE(Find(items, QStringLiteral("hello")));
    EXPECT_FALSE(Find(items, QStringLiteral("notCode")));
    EXPECT_FALSE(Find(items, QStringLiteral("commented")));
}

TEST(JsParser, CaretLevelAndLimits)
{
    const QString s = QStringLiteral("function f() { if (x) { | } }");
    // The caret is one past the index of "|" and sits inside two braces, the function body and the
    // if block; on return it holds that depth, 2.
    int caret = int(s.indexOf(u'|')) + 1;
    TPArrJsItems items;
    ParseJavaScriptItems(s, false, caret, false, {}, false, items);
    EXPECT_EQ(caret, 2);
    QString many;
    for (int i = 0; i < 700; ++i)
        many += QStringLiteral("var v%1 = 1;\n").arg(i);
    // 700 declarations give 600 top-level items, and 400 locals give 300 children: both lists are
    // cut off at those counts.
    EXPECT_EQ(Parse(many).size(), 600u);
    QString members = QStringLiteral("function big() {");
    for (int i = 0; i < 400; ++i)
        members += QStringLiteral("var m%1;").arg(i);
    items = Parse(members + u'}');
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0]->Childs.size(), 300u);
}

TEST(JsParser, EveryPrefixAndHostileInputParse)
{
    for (const QString &name : Samples) {
        const QString text = ReadFile(DataDir.filePath(name));
        // Every cut point, from the empty text to the whole sample, must parse, and each item's
        // Start must lie within 0..n+1. The loop parses once per character, so the samples need to
        // stay small.
        for (qsizetype n = 0; n <= text.size(); ++n) {
            const TPArrJsItems items = Parse(text.left(n), name.endsWith(u".html"), true, {}, true);
            for (const auto &i : items)
                EXPECT_TRUE(i->Start >= 0 && i->Start <= n + 1) << name.toStdString() << " " << n;
        }
    }
    QString bundle;
    bundle.reserve(5 * 1024 * 1024 + 64);
    while (bundle.size() < 5 * 1024 * 1024)
        bundle += QStringLiteral("var a=function(b,c){return b/c+/x/.test(\"'\")?{k:[1,2]}:`t${b}`};a.p.q=new Date();");
    // A 5 MiB one-line bundle of the plain piece must still yield items rather than an empty list.
    EXPECT_FALSE(Parse(bundle, false, true, {}, true).empty());
    const QString hostile[] = {
        QStringLiteral("var a = 1;") + QChar(0) + QStringLiteral("function b() {}"),
        QStringLiteral("var x = '") + QChar(0xD800) + QStringLiteral("'; function ") + QChar(0xDC00),
        QStringLiteral("var t = `never ends ${ a"),
        QStringLiteral("var r = /never ends"),
        QStringLiteral("/* never ends"),
        QStringLiteral("{{{{{{{{((((((((").repeated(2000),
        QStringLiteral("}}}}))))]]]]").repeated(2000),
        QStringLiteral("`${`${`${").repeated(3000),
        QStringLiteral("<script>").repeated(3000),
        QStringLiteral("a.b.c.d.e.f.g.h = ") .repeated(3000),
    };
    // Each hostile text (NUL, lone surrogates, unterminated templates, regular expressions and
    // comments, deep nesting, closings alone, repeated script tags, long member chains) is parsed
    // both as a script and as a page; the only demand is that the parse returns.
    for (const QString &h : hostile) {
        Parse(h, false, true, {}, true);
        Parse(h, true, true, {}, true);
    }
}

} // namespace
