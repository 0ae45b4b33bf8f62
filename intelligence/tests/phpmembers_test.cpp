// PHP member resolution over fixture files (data/phpdecl): members through
// assignments, includes and parents, inheritance cycles, guessed class
// files, the built-in class data file and a fake project index.
#include "phpmembers.h"
#include "phpparser.h"

#include "datafile.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

const QString Dir = QStringLiteral(TEST_DATA_DIR "/phpdecl");

// Replaces each LF with Break, which is CR LF by default. A file that cannot be opened gives an
// empty string.
QString Read(const QString &Name, const QString &Break = QStringLiteral("\r\n"))
{
    QFile f(Dir + u'/' + Name);
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    QString t = QString::fromUtf8(f.readAll());
    t.replace(QLatin1String("\n"), Break);
    return t;
}

QStringList Names(const TPhpItems &Items)
{
    QStringList r;
    for (const TPhpItem &it : Items)
        r << it.Name;
    return r;
}

// Stands in for a project index. It filters FItems by class name (empty means any), keeps only
// classless items when NoClassMembers is set, filters by item type (an empty set means any), and
// counts each call in FCalls.
class FakeIndex : public TPhpItemSource
{
public:
    TPhpItems FItems;
    mutable int FCalls = 0;
    bool GetPhpItems(const QString &ClassName, const QSet<int> &Types, bool NoClassMembers,
                     TPhpItems &Items) const override
    {
        ++FCalls;
        bool any = false;
        for (const TPhpItem &it : FItems) {
            if (!ClassName.isEmpty() && it.ClassName != ClassName)
                continue;
            if (NoClassMembers && !it.ClassName.isEmpty())
                continue;
            if (!Types.isEmpty() && !Types.contains(int(it.ItemType)))
                continue;
            Items.append(it);
            any = true;
        }
        // True only when at least one item was appended. Items is added to and never cleared.
        return any;
    }
};

} // namespace

TEST(PhpMembers, AliasOfANewObjectThroughAnInclude)
{
    for (const QString &brk : {QStringLiteral("\r\n"), QStringLiteral("\n")}) {
        SCOPED_TRACE(brk.size() == 2 ? "CR LF" : "LF");
        const QString text = Read(QStringLiteral("main.php"), brk);
        // The caret is the one-based position just after "$b->": indexOf is zero-based, the arrow
        // takes 4, and one more makes it one-based.
        const int caret = int(text.indexOf(QLatin1String("$b->"))) + 5;
        QString cls;
        TPhpItems members;
        ASSERT_TRUE(GetPhpObjectMembers(text, caret, QStringLiteral("b"), false, true, cls,
                                        Dir + QLatin1String("/main.php"), members, QString(), {}));
        // The class comes back fully qualified with its namespace.
        EXPECT_EQ(cls, QStringLiteral("Lib\\Foo"));
        QStringList names = Names(members);
        // Each member once; the subclass's "shared" hides the parent's.
        EXPECT_EQ(names, QStringList({QStringLiteral("LIMIT"), QStringLiteral("$name"), QStringLiteral("make"),
                                      QStringLiteral("shared"), QStringLiteral("create"),
                                      QStringLiteral("baseMethod")}));
        for (const TPhpItem &m : members)
            EXPECT_TRUE(m.FilePath.endsWith(QLatin1String("lib/Foo.php"))) << m.FilePath.toStdString();
        // Index 3 is shared. Its ClassName is the subclass, so the subclass's declaration was kept
        // over the parent's.
        const TPhpItem &shared = members[3];
        EXPECT_EQ(shared.ClassName, QStringLiteral("Lib\\Foo"));
    }
}

TEST(PhpMembers, InheritanceCycleEnds)
{
    const QString text = Read(QStringLiteral("cycle.php"));
    QString cls;
    TPhpItems members;
    // The classes in cycle.php extend each other in a loop, yet the call returns and lists each
    // class's members once.
    EXPECT_TRUE(GetPhpObjectMembers(text, int(text.size()), QStringLiteral("x"), false, false, cls,
                                    Dir + QLatin1String("/cycle.php"), members, QString(), {}));
    EXPECT_EQ(Names(members), QStringList({QStringLiteral("fromA"), QStringLiteral("fromB")}));
    EXPECT_EQ(cls, QStringLiteral("A"));
}

TEST(PhpMembers, ChainsAndUnionTypes)
{
    const QString text = QStringLiteral(
        "<?php\r\nclass Foo { public function make(): Bar {} }\r\nclass Bar { public $v; public function go() {} }\r\n"
        "class Baz { public function z() {} }\r\n$a = new Foo();\r\n$a->make()->");
    QString cls;
    TPhpItems members;
    // The last argument holds the chain text. The return type of its final call, Bar, decides the
    // members, even though $a is a Foo.
    ASSERT_TRUE(GetPhpObjectMembers(text, int(text.size()) + 1, QStringLiteral("a"), false, false, cls,
                                    QStringLiteral("*untitled"), members, QStringLiteral("$a->make()->"), {}));
    EXPECT_EQ(cls, QStringLiteral("Bar"));
    EXPECT_EQ(Names(members), QStringList({QStringLiteral("$v"), QStringLiteral("go")}));
    // A union in cls merges the members of both classes, Foo's first.
    cls = QStringLiteral("Foo|Baz");
    members.clear();
    ASSERT_TRUE(GetPhpObjectMembers(text, int(text.size()) + 1, QString(), false, false, cls,
                                    QStringLiteral("*untitled"), members, QString(), {}));
    EXPECT_EQ(Names(members), QStringList({QStringLiteral("make"), QStringLiteral("z")}));
    // A control keyword is never a class.
    cls = QStringLiteral("foreach");
    EXPECT_FALSE(GetPhpObjectMembers(text, 5, QString(), false, false, cls, QStringLiteral("*x"), members,
                                     QString(), {}));
}

TEST(PhpMembers, DataFileAndIndexClasses)
{
    // classes.ini is a fixture data file, and its ArrayObject section is expected to give three
    // items, the third one static.
    TMemDataFile data(Dir + QLatin1String("/classes.ini"));
    TPhpItems items;
    ASSERT_TRUE(LoadPhpClassFromDataFile(QStringLiteral("ArrayObject"), &data, items));
    ASSERT_EQ(items.size(), 3);
    EXPECT_EQ(items[0].Name, QStringLiteral("count"));
    EXPECT_EQ(items[0].Returns, QStringLiteral("int"));
    EXPECT_EQ(items[0].Description, QStringLiteral("Counts the elements"));
    EXPECT_EQ(items[0].Contents, QStringLiteral("count()"));
    EXPECT_FALSE(items[0].isStatic);
    EXPECT_TRUE(items[2].isStatic);
    EXPECT_EQ(items[2].Description, QStringLiteral("Makes one"));
    EXPECT_FALSE(LoadPhpClassFromDataFile(QStringLiteral("Nope"), &data, items));

    FakeIndex index;
    TPhpItem m;
    m.ItemType = pitFunction;
    m.Name = QStringLiteral("fromIndex");
    m.ClassName = QStringLiteral("Remote");
    index.FItems << m;
    const QString text = QStringLiteral("<?php\r\n$o = new Remote();\r\n$o->");
    QString cls;
    TPhpItems members;
    TPhpLookupSources sources;
    sources.Index = &index;
    sources.DataFile = &data;
    // Remote has no declaration in the text, so its single member comes from the index.
    ASSERT_TRUE(GetPhpObjectMembers(text, int(text.size()) + 1, QStringLiteral("o"), false, false, cls,
                                    QStringLiteral("*new"), members, QString(), sources));
    EXPECT_EQ(Names(members), QStringList({QStringLiteral("fromIndex")}));
    cls = QStringLiteral("ArrayObject");
    members.clear();
    // With cls set and no variable name, the class is looked up directly. Here it is found in the
    // data file, which gives its three items.
    ASSERT_TRUE(GetPhpObjectMembers(text, 3, QString(), false, false, cls, QStringLiteral("*new"), members,
                                    QString(), sources));
    EXPECT_EQ(members.size(), 3);
}

TEST(PhpMembers, GuessedClassFilesKeepTheirCase)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QString root = tmp.path();
    QDir(root).mkpath(QStringLiteral("src/App/Models"));
    QDir(root).mkpath(QStringLiteral("src/lower/case"));
    QFile(root + QLatin1String("/src/App/Models/User.php")).open(QIODevice::WriteOnly);
    QFile(root + QLatin1String("/src/lower/case/thing.php")).open(QIODevice::WriteOnly);
    const QString folder = root + QLatin1String("/src/App");
    // The result is relative to folder, and the file's case is kept as it is on disk.
    EXPECT_EQ(GuessPhpClassFile(QStringLiteral("App\\Models\\User"), QStringLiteral("App"), folder, {}),
              QStringLiteral("Models/User.php"));
    // Lower\Case\Thing matches the lowercase folders under src, so the match ignores case and the
    // result climbs out of App with "../".
    EXPECT_EQ(GuessPhpClassFile(QStringLiteral("Lower\\Case\\Thing"), QStringLiteral("App"),
                                root + QLatin1String("/src/App"), {}),
              QStringLiteral("../lower/case/thing.php"));
    EXPECT_EQ(GuessPhpClassFile(QStringLiteral("Missing"), QString(), folder, {}), QString());
    TPhpItem inc;
    inc.ItemType = pitInclude;
    inc.Name = QStringLiteral("Models/User.php");
    // When the include items already name the guessed file, no guess is returned.
    EXPECT_EQ(GuessPhpClassFile(QStringLiteral("App\\Models\\User"), QStringLiteral("App"), folder, {inc}),
              QString());
}

TEST(PhpMembers, IncludedFilesAreReadOnlyWhenSafe)
{
    // A device, a folder and a path starting with "*" all give empty text.
    EXPECT_EQ(ReadPhpIncludedFile(QStringLiteral("/dev/zero")), QString());
    EXPECT_EQ(ReadPhpIncludedFile(Dir), QString());
    EXPECT_EQ(ReadPhpIncludedFile(QStringLiteral("*unsaved.php")), QString());
    const QString t = ReadPhpIncludedFile(Dir + QLatin1String("/main.php"));
    EXPECT_TRUE(t.startsWith(QLatin1String("<?php\r\nrequire_once")));
    // The text read has CR LF breaks, so no pair of bare LFs remains.
    EXPECT_FALSE(t.contains(QLatin1String("\n\n")));

    TPhpItems items;
    // Includes are followed from main.php and only classes and functions are asked for. Items from
    // lib/Foo.php carry that file's path.
    GetPhpItemsWithIncludes(Read(QStringLiteral("main.php")), Dir + QLatin1String("/main.php"),
                            {int(pitClass), int(pitFunction)}, items, true, 10000, {});
    EXPECT_EQ(Names(items), QStringList({QStringLiteral("Lib\\Base"), QStringLiteral("Lib\\Foo")}));
    EXPECT_TRUE(items[1].FilePath.endsWith(QLatin1String("lib/Foo.php")));
}

TEST(PhpMembers, ExpressionTypes)
{
    TPhpItems items;
    ParsePhpItems(QStringLiteral("<?php\nfunction f(): ?\\N\\Foo {}\nfunction s(): int {}\n"
                                 "class N\\Foo {}\n"),
                  false, false, items);
    TPhpItem m;
    m.ItemType = pitFunction;
    m.Name = QStringLiteral("next");
    m.ClassName = QStringLiteral("N\\Foo");
    m.Returns = QStringLiteral("int|Bar");
    items << m;
    // f() gives N\Foo, whose next() returns int|Bar. The int is dropped, and Bar is the result.
    EXPECT_EQ(ResolvePhpExpressionType(QStringLiteral("f()->next()"), QString(), QString(), QString(), items, {}),
              QStringLiteral("Bar"));
    // A scalar return type gives no class.
    EXPECT_EQ(ResolvePhpExpressionType(QStringLiteral("s()"), QString(), QString(), QString(), items, {}), QString());
    EXPECT_EQ(ResolvePhpExpressionType(QStringLiteral("$this->x"), QString(), QString(), QString(), items, {}),
              QString());
    // self:: resolves to the class given as the second argument.
    EXPECT_EQ(ResolvePhpExpressionType(QStringLiteral("self::"), QStringLiteral("K"), QString(), QString(), items, {}),
              QStringLiteral("K"));
    // Foo:: with namespace N as the fourth argument resolves to N\Foo, a class declared in the
    // items.
    EXPECT_EQ(ResolvePhpExpressionType(QStringLiteral("Foo::"), QString(), QString(), QStringLiteral("N"), items, {}),
              QStringLiteral("N\\Foo"));
}

TEST(PhpMembers, GeneratedBuiltInClassFileLoads)
{
    // data/phpclasses.ini as scripts/gen-phpclasses writes it.
    const QString path = QStringLiteral(TEST_DATA_DIR "/../../../data/phpclasses.ini");
    ASSERT_TRUE(QFile::exists(path));
    TMemDataFile data(path);
    TPhpItems items;
    ASSERT_TRUE(LoadPhpClassFromDataFile(QStringLiteral("ArrayObject"), &data, items));
    const auto count = std::find_if(items.begin(), items.end(),
                                    [](const TPhpItem &It) { return It.Name == QLatin1String("count"); });
    ASSERT_NE(count, items.end());
    EXPECT_EQ(count->Returns, QStringLiteral("int"));
    EXPECT_EQ(count->Contents, QStringLiteral("count()"));
    EXPECT_FALSE(count->isStatic);
    TPhpItems dt;
    ASSERT_TRUE(LoadPhpClassFromDataFile(QStringLiteral("DateTime"), &data, dt));
    const auto create = std::find_if(dt.begin(), dt.end(), [](const TPhpItem &It) {
        return It.Name == QLatin1String("createFromFormat");
    });
    ASSERT_NE(create, dt.end());
    EXPECT_TRUE(create->isStatic);
}

// The built-in function and constant file: functions with their parameters
// and return type, constants with their type, a class item per section of
// the class file; malformed lines and missing files give nothing.
TEST(PhpMembers, BuiltInFunctionsConstantsAndClassesLoad)
{
    QTemporaryDir tmp;
    const QString functions = tmp.filePath(QStringLiteral("functions.ini"));
    const QString classes = tmp.filePath(QStringLiteral("classes.ini"));
    QFile f(functions);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Lines with an empty key or no "=" are skipped. A function with no ": type" gets an empty
    // return type.
    f.write("; comment\n\n[Functions]\nstrlen=strlen(string $string): int\n"
            "str_replace=str_replace(array|string $search, array|string $replace, array|string $subject, "
            "&$count = NULL): array|string\nnoreturn=noreturn($a)\n=orphan()\nbroken\n"
            "[Constants]\nE_ALL=int\nPHP_EOL=string\n=int\n");
    f.close();
    QFile c(classes);
    ASSERT_TRUE(c.open(QIODevice::WriteOnly));
    // Each class section gives one class item; the count lines inside the sections give no items.
    c.write("; classes\n\n[ArrayObject]\ncount=public count(): int\n\n[Countable]\ncount=public count(): int\n");
    c.close();
    const TMemDataFile fd(functions), cd(classes);
    TPhpItems items;
    LoadPhpBuiltinItems(&fd, &cd, items);
    QStringList got;
    // Each item is rendered as its type number, name, contents, return type, and whether it has no
    // class.
    for (const TPhpItem &it : items)
        got << QStringLiteral("%1 %2 [%3] [%4] %5")
                   .arg(int(it.ItemType))
                   .arg(it.Name, it.Contents, it.Returns,
                        it.ClassName.isEmpty() ? QStringLiteral("true") : QStringLiteral("false"));
    // Functions come first in file order, then constants, then classes. Contents keep default
    // values and by-reference marks, and the return type is split off after the closing
    // parenthesis.
    EXPECT_EQ(got, (QStringList{
                       QStringLiteral("3 strlen [strlen(string $string)] [int] true"),
                       QStringLiteral("3 str_replace [str_replace(array|string $search, array|string $replace, "
                                      "array|string $subject, &$count = NULL)] [array|string] true"),
                       QStringLiteral("3 noreturn [noreturn($a)] [] true"),
                       QStringLiteral("6 E_ALL [] [int] true"),
                       QStringLiteral("6 PHP_EOL [] [string] true"),
                       QStringLiteral("2 ArrayObject [] [] true"),
                       QStringLiteral("2 Countable [] [] true"),
                   }));
    TPhpItems none;
    // Null data files add nothing.
    LoadPhpBuiltinItems(nullptr, nullptr, none);
    EXPECT_TRUE(none.isEmpty());
    const TMemDataFile missing(tmp.filePath(QStringLiteral("missing.ini")));
    // A missing file, passed as both data files, also adds nothing.
    LoadPhpBuiltinItems(&missing, &missing, none);
    EXPECT_TRUE(none.isEmpty());
}

// The shipped data files are what their generators write from the
// installed php-cli; the program's built-in items come from them.
TEST(PhpMembers, ShippedBuiltInDataFilesMatchTheInstalledPhp)
{
    const QString php = QStandardPaths::findExecutable(QStringLiteral("php"));
    // The test is skipped when no php executable is found on the search path.
    if (php.isEmpty())
        GTEST_SKIP() << "php-cli is not installed: the generated PHP data files are not compared";
    const QString root = QStringLiteral(TEST_DATA_DIR "/../../..");
    for (const char *pair : {"phpfunctions", "phpclasses"}) {
        QProcess p;
        p.start(php, {root + QStringLiteral("/scripts/") + QLatin1String(pair) + QStringLiteral(".php")});
        // Each generator script runs under php and must finish within 60 seconds and exit with 0.
        // Its standard output must match the shipped .ini file byte for byte.
        ASSERT_TRUE(p.waitForFinished(60000)) << pair;
        ASSERT_EQ(p.exitCode(), 0) << pair << p.readAllStandardError().toStdString();
        QFile shipped(root + QStringLiteral("/data/") + QLatin1String(pair) + QStringLiteral(".ini"));
        ASSERT_TRUE(shipped.open(QIODevice::ReadOnly)) << pair;
        const QByteArray generated = p.readAllStandardOutput();
        EXPECT_TRUE(generated == shipped.readAll())
            << pair << ": regenerate with scripts/gen-" << pair;
    }
    // These are the built-in items the program itself loads from the shipped files.
    const TPhpBuiltins &b = ProgramPhpBuiltins();
    ASSERT_NE(b.Classes, nullptr);
    EXPECT_TRUE(b.Classes->SectionExists(QStringLiteral("ArrayObject")));
    auto find = [&b](const QString &Name) {
        const auto it = std::find_if(b.Items.begin(), b.Items.end(), [&Name](const TPhpItem &I) { return I.Name == Name; });
        return it == b.Items.end() ? TPhpItem() : *it;
    };
    EXPECT_EQ(find(QStringLiteral("str_contains")).Contents, QStringLiteral("str_contains(string $haystack, string $needle)"));
    EXPECT_EQ(find(QStringLiteral("str_contains")).Returns, QStringLiteral("bool"));
    EXPECT_EQ(find(QStringLiteral("E_ALL")).ItemType, pitConstant);
    EXPECT_EQ(find(QStringLiteral("DateTime")).ItemType, pitClass);
}
