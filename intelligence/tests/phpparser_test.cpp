// The PHP model and parser: tables of declarations, golden item listings of
// small files, every prefix of each file, and hostile input.
//
// The listings in data/php/*.expected are rewritten with
// VELLUMO_REGEN_GOLDEN=1 (scripts/regen-golden-php). namespaces.expected and
// heredoc.expected were checked by hand against their files.
#include "phpmodel.h"
#include "phpparser.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

// Turns every CR LF pair into LF first, then each LF into Break, so text in either form ends with
// one kind of break; e.g. "a\r\nb\nc" with "\r\n" becomes "a\r\nb\r\nc", not "a\r\r\nb\r\nc".
QString WithBreaks(const QString &Text, const QString &Break)
{
    QString t = Text;
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    // For LF the text is already in its final form after the first replace.
    if (Break != QLatin1String("\n"))
        t.replace(QLatin1String("\n"), Break);
    return t;
}

// Parses with both flags off, which is the form the golden listings and the declaration table use;
// the tests that need variables or grouped occurrences call ParsePhpItems with the first or second
// flag set.
TPhpItems Items(const QString &Text)
{
    TPhpItems items;
    ParsePhpItems(Text, false, false, items);
    return items;
}

// Returns the first item that matches both name and type, or null; the pointer points into Items,
// so it is only good while that list is alive and unchanged.
const TPhpItem *Find(const TPhpItems &Items, const QString &Name, TPhpItemType Type)
{
    for (const TPhpItem &it : Items)
        if (it.Name == Name && it.ItemType == Type)
            return &it;
    return nullptr;
}

// One line per item: numeric type, name, numeric scope, static flag as 0 or 1, then 1-based Start
// and Length; the golden .expected files hold exactly this text, so changing the format means
// regenerating them.
QString Listing(const QString &Text)
{
    QString out;
    for (const TPhpItem &it : Items(Text)) {
        out += QStringLiteral("%1 %2 scope=%3 static=%4 at=%5+%6").arg(int(it.ItemType)).arg(it.Name).arg(int(it.ItemScope))
                   .arg(int(it.isStatic)).arg(it.Start).arg(it.Length);
        // The text fields follow in a fixed order, and an empty one is left out, so a key shows
        // only when the parser filled that field.
        for (const auto &[key, value] : {std::pair{"contents", it.Contents}, std::pair{"class", it.ClassName},
                                         std::pair{"extends", it.ClassExtends}, std::pair{"returns", it.Returns},
                                         std::pair{"doc", it.Description}})
            if (!value.isEmpty())
                out += QStringLiteral(" %1=[%2]").arg(QLatin1String(key), value);
        out += u'\n';
    }
    return out;
}

// Returns an empty string when the file cannot be opened; the whole file is read as UTF-8.
QString ReadFile(const QString &Path)
{
    QFile f(Path);
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(f.readAll());
}

// Lists every .php file in the data folder, sorted by name so failures are reported in a stable
// order; TEST_DATA_DIR is joined to the suffix as a string literal.
QStringList Fixtures()
{
    return QDir(QStringLiteral(TEST_DATA_DIR "/php")).entryList({QStringLiteral("*.php")}, QDir::Files, QDir::Name);
}

// Items use 1-based positions, so an item may end one past the last character; e.g. a 19-character
// text covered by one item gives Start 1, Length 19 and an end of 20, which is size + 1. ASSERT in
// this void helper leaves only the helper, so the caller keeps going after a failure.
void CheckInvariants(const QString &Text, const TPhpItems &Items)
{
    for (const TPhpItem &it : Items) {
        ASSERT_GE(it.Start, 1) << it.Name.toStdString();
        ASSERT_LE(it.Start, Text.size()) << it.Name.toStdString();
        ASSERT_GE(it.Length, 0);
        ASSERT_LE(it.Start + it.Length, Text.size() + 1) << it.Name.toStdString();
    }
}

} // namespace

TEST(PhpParser, GoldenListings)
{
    // When the variable is set, each listing is written over its golden file instead of being
    // compared, so a run in that mode passes whatever the parser now returns.
    const bool regen = qEnvironmentVariableIsSet("VELLUMO_REGEN_GOLDEN");
    const QStringList files = Fixtures();
    ASSERT_FALSE(files.isEmpty());
    for (const QString &name : files) {
        SCOPED_TRACE(name.toStdString());
        const QString path = QStringLiteral(TEST_DATA_DIR "/php/") + name;
        // Fixtures are turned into CR LF text before parsing, so every position in the golden
        // listings counts two characters for each line break.
        const QString text = WithBreaks(ReadFile(path), QStringLiteral("\r\n"));
        const QString listing = Listing(text);
        QString expectedPath = path;
        // The golden file sits beside its fixture and differs only in having the .expected
        // extension.
        expectedPath.replace(QLatin1String(".php"), QLatin1String(".expected"));
        if (regen) {
            QFile f(expectedPath);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(listing.toUtf8());
            continue;
        }
        // A golden file that could not be read yields an empty string here, so a missing listing
        // shows up as a plain mismatch.
        EXPECT_EQ(listing, ReadFile(expectedPath));
        // LF text gives the same declarations (positions differ by one per line).
        const TPhpItems lf = Items(WithBreaks(text, QStringLiteral("\n")));
        const TPhpItems crlf = Items(text);
        ASSERT_EQ(lf.size(), crlf.size());
        for (qsizetype i = 0; i < lf.size(); ++i)
            EXPECT_EQ(lf[i].Name, crlf[i].Name);
    }
}

TEST(PhpParser, EveryPrefixParses)
{
    // Each fixture is cut at every length from 0 to its full size, in both line-break forms, so
    // unfinished constructs at every possible point must still give items inside the text.
    for (const QString &name : Fixtures()) {
        SCOPED_TRACE(name.toStdString());
        for (const QString &brk : {QStringLiteral("\r\n"), QStringLiteral("\n")}) {
            const QString text = WithBreaks(ReadFile(QStringLiteral(TEST_DATA_DIR "/php/") + name), brk);
            for (qsizetype n = 0; n <= text.size(); ++n) {
                const QString prefix = text.left(n);
                TPhpItems items;
                // Each prefix goes through both entry points; in the ParsePhpSource call the int
                // argument is the caret, here the prefix end n, and "b" is the variable to track.
                ParsePhpItems(prefix, true, false, items);
                CheckInvariants(prefix, items);
                QString found;
                ParsePhpSource(prefix, true, false, true, true, true, int(n), QStringLiteral("b"), found, 1, items);
                CheckInvariants(prefix, items);
            }
        }
    }
}

TEST(PhpParser, HostileInput)
{
    // "function first() {}" is 19 characters, which is the Length every hostile case must still
    // report for it.
    const QString head = QStringLiteral("<?php\r\nfunction first() {}\r\n");
    // Ten mebi characters, so each unterminated string, comment or attribute below runs across a
    // very long tail up to the end of the text.
    const QString longLine = QString(10 * 1024 * 1024, u'x');
    // The tails are a NUL, unpaired surrogates, an unterminated single-quoted string, block
    // comment, double-quoted string, labelled heredoc, unlabelled heredoc and attribute, and one
    // bare long line.
    const QString cases[] = {
        head + QChar(0) + QStringLiteral(" function second() {}"),
        head + QChar(0xD800) + QStringLiteral(" function second() {} ") + QChar(0xDC00),
        head + QStringLiteral("$a = '") + longLine,
        head + QStringLiteral("/* ") + longLine,
        head + QStringLiteral("$a = \"unclosed"),
        head + QStringLiteral("$a = <<<EOT\r\nfunction x() {}\r\n"),
        head + QStringLiteral("$a = <<<\r\n"),
        head + QStringLiteral("#[") + longLine,
        head + longLine,
    };
    for (const QString &text : cases) {
        const TPhpItems items = Items(text);
        CheckInvariants(text, items);
        // Whatever follows, the function declared before the hostile tail must still come first
        // with its exact span.
        ASSERT_FALSE(items.isEmpty());
        EXPECT_EQ(items.first().Name, QStringLiteral("first"));
        EXPECT_EQ(items.first().Length, 19);
    }
    // NUL and unpaired surrogates do not stop the scan, so the later function is still found; an
    // unterminated heredoc takes the rest of the text, so the function written inside it must not
    // be listed.
    EXPECT_NE(Find(Items(cases[0]), QStringLiteral("second"), pitFunction), nullptr);
    EXPECT_NE(Find(Items(cases[1]), QStringLiteral("second"), pitFunction), nullptr);
    EXPECT_EQ(Find(Items(cases[5]), QStringLiteral("x"), pitFunction), nullptr);
}

TEST(PhpParser, DeclarationsTable)
{
    // One row per expectation. Field picks the text field that is compared, "" checks presence
    // only, and Present false demands that no such item exists. Some rows pin less obvious rules:
    // "<?php;" does not open PHP code; a multi-line doc's @return wins over the declared return
    // type while a one-line doc's does not; names are made absolute with the namespace and with
    // use aliases; and "function & make" is named make and has no class.
    struct Case
    {
        const char *Text;
        const char *Name;
        TPhpItemType Type;
        const char *Field; // "class", "contents", "returns", "extends", "doc" or "" for presence only
        const char *Value;
        bool Present;
    } cases[] = {
        {"<?php\nfunction foo($a, $b) {}", "foo", pitFunction, "contents", "foo ($a, $b)", true},
        {"<?php;function foo() {}", "foo", pitFunction, "", "", false},
        {"<?php\nclass A extends B { public static function f() {} }", "A", pitClass, "extends", "B", true},
        {"<?php\nclass A extends B { public static function f() {} }", "f", pitFunction, "class", "A", true},
        {"<?php\nenum E { case X; }", "X", pitConstant, "returns", "E", true},
        {"<?php\nnamespace App;\nfunction f() {}", "App\\f", pitFunction, "", "", true},
        {"<?php\nnamespace App;\nclass A { function m() {} }", "m", pitFunction, "class", "App\\A", true},
        {"<?php\nnamespace App;\nclass A extends B {}", "App\\A", pitClass, "extends", "App\\B", true},
        {"<?php\nuse Foo\\Bar;\nclass A extends Bar\\X {}", "A", pitClass, "extends", "Foo\\Bar\\X", true},
        {"<?php\nclass A extends \\X {}", "A", pitClass, "extends", "X", true},
        {"<?php\nuse Foo\\Bar as Baz, Qux;", "Baz", pitNamespaceOrClassAlias, "contents", "Foo\\Bar", true},
        {"<?php\nuse Foo\\Bar as Baz, Qux;", "Qux", pitNamespaceOrClassAlias, "contents", "Qux", true},
        {"<?php\nuse function Foo\\f;", "f", pitFunctionAlias, "contents", "Foo\\f", true},
        {"<?php\nuse A\\{B, C as D};", "B", pitNamespaceOrClassAlias, "contents", "A\\B", true},
        {"<?php\nuse A\\{B, C as D};", "D", pitNamespaceOrClassAlias, "contents", "A\\C", true},
        {"<?php\ninclude 'a.php';", "a.php", pitInclude, "", "", true},
        {"<?php\ninclude('a.php');", "a.php", pitInclude, "", "", true},
        {"<?php\nrequire_once 'a.php';", "a.php", pitRequire, "", "", true},
        {"<?php\ninclude __DIR__ . '/a.php';", "__DIR__ . '/a.php'", pitInclude, "", "", true},
        {"<?php\ndefine('X', 1);", "X", pitConstant, "", "", true},
        {"<?php\n/**\n * Adds.\n * @return int\n */\nfunction f(): string {}", "f", pitFunction, "returns", "int", true},
        {"<?php\n/**\n * Adds.\n * @return int\n */\nfunction f() {}", "f", pitFunction, "doc", "Adds.", true},
        {"<?php\n/** @return int */\nfunction f(): string {}", "f", pitFunction, "returns", "string", true},
        {"<?php\nclass A { public function __construct(private int $x) {} }", "$x", pitProperty, "returns", "int",
         true},
        // Comments end before "?>"; attributes end at their "]".
        {"<?php // x ?><a title=\"it's\"><?php\nfunction g() {}", "g", pitFunction, "", "", true},
        {"<?php\nclass A {\n#[A] public function f() {} }", "f", pitFunction, "class", "A", true},
        {"<?php\nclass A {\n#[A(']')] public function f() {} }", "f", pitFunction, "class", "A", true},
        // "namespace", "new" and "use" are whole words only.
        {"<?php\nfunction a() { $this->namespace = 'x'; }\nfunction b() {}", "b", pitFunction, "", "", true},
        {"<?php\nnamespace N;\n$this->namespace = 'x';\nfunction b() {}", "N\\b", pitFunction, "", "", true},
        // A class still open at the end keeps its members.
        {"<?php\nclass A {\n public function f() {}\n public $p;", "f", pitFunction, "class", "A", true},
        {"<?php\nclass A {\n public function f() {}\n public $p;", "$p", pitProperty, "class", "A", true},
        {"<?php\n}}}\nclass A { function f() {} }", "f", pitFunction, "class", "A", true},
        {"<?php\n$a->fname(); function g() {}", "g", pitFunction, "", "", true},
        // A function returning by reference is named without its "&".
        {"<?php\nclass R { function &get($k) {} }", "get", pitFunction, "contents", "get ($k)", true},
        {"<?php\nfunction & make() {}", "make", pitFunction, "class", "", true},
        {"<?php\nfunction &make() {}", "&make", pitFunction, "", "", false},
        // A heredoc holding its label inside a line is not ended by it.
        {"<?php\n$a = <<<EOT\nsay EOT;\nEOTX\nfunction no() {}\n  EOT;\nfunction yes() {}", "yes", pitFunction, "", "",
         true},
        {"<?php\n$a = <<<EOT\nsay EOT;\nEOTX\nfunction no() {}\n  EOT;\nfunction yes() {}", "no", pitFunction, "", "",
         false},
    };
    for (const Case &c : cases) {
        // Every row runs under both LF and CR LF, so the kind of line break must never change
        // which items are found or what their fields hold.
        for (const QString &brk : {QStringLiteral("\n"), QStringLiteral("\r\n")}) {
            SCOPED_TRACE(std::string(c.Text) + (brk.size() == 2 ? " (CR LF)" : " (LF)"));
            const QString text = WithBreaks(QString::fromUtf8(c.Text), brk);
            const TPhpItems items = Items(text);
            const TPhpItem *it = Find(items, QString::fromUtf8(c.Name), c.Type);
            // On a presence mismatch the full listing is printed, so the failure shows what the
            // parser found instead.
            ASSERT_EQ(it != nullptr, c.Present) << Listing(text).toStdString();
            // An empty C string in Field means this row checks presence only.
            if (!it || !*c.Field)
                continue;
            const QString field = QString::fromLatin1(c.Field);
            // Any other Field text, "doc" among them, falls through to Description.
            const QString value = field == QLatin1String("class")      ? it->ClassName
                                  : field == QLatin1String("contents") ? it->Contents
                                  : field == QLatin1String("returns")  ? it->Returns
                                  : field == QLatin1String("extends")  ? it->ClassExtends
                                                                       : it->Description;
            EXPECT_EQ(value, QString::fromUtf8(c.Value));
        }
    }
}

// An anonymous class ("new class", with or without arguments, "extends" or
// "implements") is an expression inside the method around it: the class
// around it stays open to its own "}", no class is named after the word
// that follows "class", and $this in the later methods is still that class.
TEST(PhpParser, AnonymousClassesStayInsideTheirClass)
{
    // Each body goes inside method make of class A; the variants cover extends, implements with a
    // leading backslash, constructor arguments, a double space, an attribute before "class",
    // upper-case keywords and a line break before extends.
    const char *bodies[] = {
        "return new class extends Helper { public function run() {} };",
        "return new class implements \\Countable { function count(): int { return 0; } };",
        "return new class($x) extends Helper { };",
        "$o = new  class {};",
        "$o = new #[Attr] class extends Helper {};",
        "return NEW Class\nextends Helper {};",
    };
    for (const char *body : bodies) {
        SCOPED_TRACE(body);
        // The "|" marks the caret inside later(); it is removed for plain parsing, and its index
        // gives the caret for resolving.
        const QString text = QStringLiteral("<?php\nclass A {\n  function make($x) {\n    ") + QString::fromUtf8(body)
            + QStringLiteral("\n  }\n  function later() { $this->| }\n}\nclass B {}\n");
        const QString plain = QString(text).remove(u'|');
        const TPhpItems items = Items(plain);
        const QString listing = Listing(plain);
        // None of the words that can follow "class" in these bodies may be listed as a class.
        for (const char *wrong : {"extends", "implements", "Helper", "Countable", "Class"})
            EXPECT_FALSE(Find(items, QString::fromLatin1(wrong), pitClass)) << listing.toStdString();
        const TPhpItem *a = Find(items, QStringLiteral("A"), pitClass);
        ASSERT_TRUE(a) << listing.toStdString();
        // The index of the "}" that closes A, plus one, is that brace's 1-based position; A's item
        // ends one past it, so Start + Length must equal aEnd + 1.
        const int aEnd = int(plain.indexOf(QStringLiteral("}\nclass B"))) + 1;
        EXPECT_EQ(a->Start + a->Length, aEnd + 1) << listing.toStdString();
        const TPhpItem *later = Find(items, QStringLiteral("later"), pitFunction);
        ASSERT_TRUE(later) << listing.toStdString();
        EXPECT_EQ(later->ClassName, QStringLiteral("A"));
        EXPECT_TRUE(Find(items, QStringLiteral("B"), pitClass));

        // Resolving $this at the caret in the later method finds A.
        const QString &withCaret = text;
        TPhpParseOptions o;
        o.ResolveMode = true;
        o.VarName = QStringLiteral("this");
        // 1-based position of the character that the marker replaced, counted in the text without
        // the marker.
        o.CaretPos = int(withCaret.indexOf(u'|')) + 1;
        QString found;
        TPhpItems resolved;
        ParsePhpSource(QString(withCaret).remove(u'|'), o, found, resolved);
        EXPECT_EQ(found, QStringLiteral("A"));
    }
}

TEST(PhpParser, PositionsScopesAndOrder)
{
    // foo starts right after the six characters of "<?php\n", so its 1-based Start is 7.
    const QString text = QStringLiteral("<?php\nfunction foo($a) {}\nabstract class A {}\nfinal class F {}\n"
                                        "interface I {}\ntrait T {}\nclass C { const K = 1; public $p; function m() {} }");
    const TPhpItems items = Items(text);
    const TPhpItem *foo = Find(items, QStringLiteral("foo"), pitFunction);
    ASSERT_NE(foo, nullptr);
    EXPECT_EQ(foo->Start, 7);
    EXPECT_EQ(text.mid(foo->Start - 1, foo->Length), QStringLiteral("function foo($a) {}"));
    EXPECT_EQ(Find(items, QStringLiteral("A"), pitClass)->ItemScope, pscAbstract);
    EXPECT_EQ(Find(items, QStringLiteral("F"), pitClass)->ItemScope, pscFinal);
    EXPECT_EQ(Find(items, QStringLiteral("I"), pitClass)->ItemScope, pscInterface);
    EXPECT_EQ(Find(items, QStringLiteral("T"), pitClass)->ItemScope, pscTrait);
    // The class, its constant, then its properties, then its methods.
    QStringList tail;
    // The last four items must be C followed by its members, with constants first, then
    // properties, then methods, whatever order they were written in.
    for (qsizetype i = items.size() - 4; i < items.size(); ++i)
        tail << items[i].Name;
    EXPECT_EQ(tail, QStringList({QStringLiteral("C"), QStringLiteral("K"), QStringLiteral("$p"), QStringLiteral("m")}));
    const TPhpItem *p = Find(items, QStringLiteral("$p"), pitProperty);
    EXPECT_EQ(p->ItemScope, pscPublic);
    // A property's span is just its name, 2 characters for "$p", while a function's span covers
    // its whole declaration.
    EXPECT_EQ(p->Length, 2);
}

TEST(PhpParser, VariablesStaticsAndAssignments)
{
    TPhpItems items;
    // With the first flag set, assigned variables are listed, but a member write through $this is
    // not, so only $a appears.
    ParsePhpItems(QStringLiteral("<?php\n$this->x = 1;\n$a = 2;"), true, false, items);
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items[0].Name, QStringLiteral("$a"));
    // A static member in a class also marks the class item as static, and a static local inside a
    // method is listed as a variable.
    ParsePhpItems(QStringLiteral("<?php\nclass A {\n static $n;\n function f() { static $m; } }"), true, false, items);
    const TPhpItem *n = Find(items, QStringLiteral("$n"), pitProperty);
    ASSERT_NE(n, nullptr);
    EXPECT_TRUE(n->isStatic);
    EXPECT_TRUE(Find(items, QStringLiteral("A"), pitClass)->isStatic);
    EXPECT_NE(Find(items, QStringLiteral("$m"), pitVariable), nullptr);

    // Tracking: "new" types a variable and the chain of $b is expanded.
    QString found;
    // The text is 39 characters, so caret 40 sits one past its end, with every assignment before
    // it.
    ParsePhpSource(QStringLiteral("<?php\n$a = new Foo();\n$b = $a->make();\n"), true, false, true, true, true, 40,
                   QStringLiteral("b"), found, 1, items);
    EXPECT_EQ(Find(items, QStringLiteral("$a"), pitVariable)->Returns, QStringLiteral("Foo"));
    // The chain of $b is written with $a replaced by the type that "new" gave it.
    EXPECT_EQ(Find(items, QStringLiteral("$b"), pitVariable)->Contents, QStringLiteral("Foo::make()"));
    // "newFoo()" is no "new"; "$x = new Foo" types $x.
    found.clear();
    ParsePhpSource(QStringLiteral("<?php\n$x = newFoo();\n"), true, false, true, true, true, 20, QStringLiteral("x"),
                   found, 1, items);
    EXPECT_TRUE(found.isEmpty());
    // found is still empty from the call above; the unqualified name after "new" is resolved
    // against namespace N.
    ParsePhpSource(QStringLiteral("<?php\nnamespace N;\n$x = new Foo;\n"), true, false, true, true, true, 30,
                   QStringLiteral("x"), found, 1, items);
    EXPECT_EQ(found, QStringLiteral("N\\Foo"));
    // "this" in resolve mode: the class around the caret.
    found.clear();
    const QString cls = QStringLiteral("<?php\nclass K { function f() { $this-> } }\n");
    // With "this" as the variable name, found gets the name of the class whose method holds the
    // caret.
    ParsePhpSource(cls, true, false, true, true, true, 30, QStringLiteral("this"), found, 1, items);
    EXPECT_EQ(found, QStringLiteral("K"));
    // Grouping keeps every occurrence.
    ParsePhpItems(QStringLiteral("<?php\n$a = 1; $a = 2; $b = 3;"), true, true, items);
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0].Occurrs.size(), 2);
}

TEST(PhpModel, ResolveNames)
{
    // The item list holds the alias Bar for Foo\Bar, which ResolvePhpName uses below.
    TPhpItems items = Items(QStringLiteral("<?php\nuse Foo\\Bar;\n"));
    // Rows: the alias applies only when it is a whole first segment, so "Barn" gets the namespace
    // instead; a leading backslash makes the name global; with an empty namespace an unqualified
    // name stays as it is.
    struct Case
    {
        const char *In, *Ns, *Out;
    } cases[] = {{"Bar\\X", "App", "Foo\\Bar\\X"}, {"Bar", "", "Foo\\Bar"}, {"\\X", "App", "X"},
                 {"X", "App", "App\\X"},           {"X", "", "X"},         {"Barn", "App", "App\\Barn"}};
    for (const Case &c : cases) {
        QString n = QString::fromUtf8(c.In);
        ResolvePhpName(n, QString::fromUtf8(c.Ns), items);
        EXPECT_EQ(n, QString::fromUtf8(c.Out)) << c.In;
    }
    // "$pause = 1;" makes no empty alias that would match every name.
    items = Items(QStringLiteral("<?php\n$pause = 1;\nuse;\n"));
    // "use" inside "$pause" and an empty "use;" must not make any alias, so X only gets the
    // namespace.
    QString n = QStringLiteral("X");
    ResolvePhpName(n, QStringLiteral("App"), items);
    EXPECT_EQ(n, QStringLiteral("App\\X"));
}

TEST(PhpModel, ListNamespaces)
{
    // Rows: text with no "<?php" gives nothing; a file-level "namespace A;" keeps a later braced
    // namespace out of the list; the word inside a variable, comment, string, function body or
    // heredoc is ignored.
    struct Case
    {
        const char *Text;
        QStringList Names;
    } cases[] = {
        {"no php here namespace X;", {}},
        {"<?php\nnamespace A;\nnamespace B { }", {QStringLiteral("A")}},
        {"<?php\nnamespace A { }\nnamespace B { }", {QStringLiteral("A"), QStringLiteral("B")}},
        {"<?php\n$narrative = 1;\n// namespace Z;\n$s = 'namespace Y;';\nnamespace A;", {QStringLiteral("A")}},
        {"<?php\nclass C { function f() { namespace X; } }\nnamespace A;", {QStringLiteral("A")}},
        {"<?php\n$x = <<<EOT\nnamespace H;\nEOT;\nnamespace A;", {QStringLiteral("A")}},
    };
    for (const Case &c : cases) {
        TPhpItems items;
        ListPhpNamespaces(QString::fromUtf8(c.Text), items);
        QStringList names;
        for (const TPhpItem &it : items) {
            names << it.Name;
            // Every listed item must be a namespace declaration.
            EXPECT_EQ(it.ItemType, pitNamespaceDeclaration);
        }
        EXPECT_EQ(names, c.Names) << c.Text;
    }
}

TEST(PhpModel, MergeUniqueHasNoCap)
{
    // The 60000 names go into both lists, so any fixed limit on the size of a merge would show as
    // a shortfall.
    TPhpItems dest, source;
    for (int i = 0; i < 60000; ++i) {
        TPhpItem it;
        it.ItemType = pitFunction;
        it.Name = QStringLiteral("f%1").arg(i);
        dest.append(it);
        source.append(it);
    }
    // The extra item differs from "f1" only by ClassName, so the merge must count it as new,
    // giving 60001.
    TPhpItem member;
    member.ItemType = pitFunction;
    member.Name = QStringLiteral("f1");
    member.ClassName = QStringLiteral("A");
    source.append(member);
    MergePhpItemsUnique(dest, source);
    EXPECT_EQ(dest.size(), 60001);
    // Doubling gives 120002 items; removing duplicates must bring the count back to 60001, keeping
    // the item whose ClassName differs.
    TPhpItems twice = dest + dest;
    RemoveDuplicatePhpItems(twice);
    EXPECT_EQ(twice.size(), 60001);
}
