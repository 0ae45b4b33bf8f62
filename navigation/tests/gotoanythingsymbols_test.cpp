// Symbols of the go-to window: what a PHP, JavaScript or CSS text defines, the
// names shown, the ranking, and the line and column each symbol keeps.
#include "gotoanythingsymbols.h"

#include <gtest/gtest.h>

namespace {

// Linear search by shown name; the pointer goes into Symbols, so it is valid only while that list
// lives. Gives nullptr when no symbol has that name.
const TProjectSymbol *Find(const QList<TProjectSymbol> &Symbols, const QString &DispName)
{
    for (const TProjectSymbol &s : Symbols)
        if (s.DispName == DispName)
            return &s;
    return nullptr;
}

TEST(GotoSymbols, PhpNamesTypesAndPlaces)
{
    const QString text = QStringLiteral("<?php\r\nclass Foo {\r\n  public $size;\r\n  function bar() {}\r\n"
                                        "  static function make() {}\r\n}\r\nfunction helper() {}\r\nconst LIMIT = 3;\r\n");
    const QList<TProjectSymbol> symbols = TextSymbols(text, QStringLiteral("/p/foo.php"), true, false);
    const struct
    {
        const char *DispName;
        TSymbolType Type;
        int Line;
    } cases[] = {{"Foo", stClass, 1},         {"Foo->bar", stClassMethod, 3}, {"Foo::make", stClassMethod, 4},
                 {"helper", stFunction, 6}, {"LIMIT", stOther, 7}};
    for (const auto &c : cases) {
        const TProjectSymbol *s = Find(symbols, QString::fromUtf8(c.DispName));
        ASSERT_NE(s, nullptr) << c.DispName;
        EXPECT_EQ(s->SymbolType, c.Type) << c.DispName;
        EXPECT_EQ(s->Line, c.Line) << c.DispName;
        EXPECT_EQ(s->FPath, QStringLiteral("/p/foo.php"));
    }
}

TEST(GotoSymbols, JavaScriptAndCss)
{
    const QList<TProjectSymbol> js =
        TextSymbols(QStringLiteral("function total() {}\nclass Cart {}\nvar x = 1;\n"), QStringLiteral("a.js"), false, false);
    ASSERT_NE(Find(js, QStringLiteral("total")), nullptr);
    EXPECT_EQ(Find(js, QStringLiteral("total"))->SymbolType, stFunction);
    // A plain variable yields no symbol.
    EXPECT_EQ(Find(js, QStringLiteral("x")), nullptr);
    const QList<TProjectSymbol> css = TextSymbols(QStringLiteral(".card {}\n#main { --gap: 1px; }\n"),
                                                  QStringLiteral("/s/a.css"), false, true);
    ASSERT_NE(Find(css, QStringLiteral(".card")), nullptr);
    ASSERT_NE(Find(css, QStringLiteral("#main")), nullptr);
    // CSS selectors keep their leading "." or "#" in the shown name.
    EXPECT_EQ(Find(css, QStringLiteral("#main"))->Line, 1);
    EXPECT_EQ(Find(css, QStringLiteral(".card"))->SymbolType, stCss);
}

TEST(GotoSymbols, RankingByKindAndCurrentFile)
{
    auto sym = [](const char *Name, TSymbolType Type, const char *Path, bool Relative) {
        TProjectSymbol s;
        s.Name = s.DispName = QString::fromUtf8(Name);
        s.SymbolType = Type;
        s.FPath = QString::fromUtf8(Path);
        s.IsRelativeFPath = Relative;
        return s;
    };
    // Every symbol named "a" matches equally, so the order shows the ranking by kind alone. The
    // CSS symbol lives in the current file and comes before the class.
    const QList<TProjectSymbol> symbols = {sym("a", stClassProperty, "x.php", true), sym("a", stClassMethod, "x.php", true),
                                           sym("a", stFunction, "x.php", true),      sym("a", stClass, "x.php", true),
                                           sym("a", stCss, "/r/cur.css", false),     sym("b", stClass, "x.php", true)};
    const TSymbolFilteringResults r = FilterSymbols(QStringLiteral("A"), symbols, QStringLiteral("/r/cur.css"), QStringLiteral("/r"));
    QList<TSymbolType> order;
    for (const auto &x : r)
        order << x.Symbol.SymbolType;
    EXPECT_EQ(order, (QList<TSymbolType>{stCss, stClass, stFunction, stClassMethod, stClassProperty}));
    // The same file through a relative path counts as current too.
    EXPECT_EQ(FilterSymbols(QStringLiteral("b"), symbols, QStringLiteral("/r/x.php"), QStringLiteral("/r"))[0].Score, 100 + 10 + 1);
    EXPECT_TRUE(FilterSymbols(QString(), symbols, QString(), QString()).isEmpty());
    QList<TProjectSymbol> many;
    for (int i = 0; i < 300; ++i)
        many << sym("abc", stOther, "y", true);
    // Three hundred matching symbols are cut to 101 results.
    EXPECT_EQ(FilterSymbols(QStringLiteral("b"), many, QString(), QString()).size(), 101);
}

TEST(GotoSymbols, TextPoints)
{
    const struct
    {
        const char *Text;
        int Offset;
        bool BreaksAsTwo;
        int Line, Column;
    } cases[] = {{"ab\ncd", 4, false, 1, 1},    {"ab\r\ncd", 5, false, 1, 1}, {"ab\rcd", 4, false, 1, 1},
                 {"ab", 9, false, 0, 2},        {"\n\n", 2, false, 2, 0},     {"ab\ncd", 5, true, 1, 1},
                 {"ab\r\ncd", 5, true, 1, 1},  {"a\nb\rc\r\nd", 10, true, 3, 1}, {"a\nb", 9, true, 1, 1},
                 {"ab\ncd", 0, true, 0, 0}};
    for (const auto &c : cases) {
        int line = -1, column = -1;
        TextPointOfOffset(QString::fromUtf8(c.Text), c.Offset, line, column, c.BreaksAsTwo);
        EXPECT_EQ(line, c.Line) << c.Text;
        EXPECT_EQ(column, c.Column) << c.Text;
    }
}

} // namespace
