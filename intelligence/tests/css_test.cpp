// CSS style model: the flat rule list of a sheet and selector parts.
#include "langutil_css.h"

#include <gtest/gtest.h>

namespace {

// Collects the rule names in parse order, for comparing with a table row.
QStringList Names(const TStyleSelectors &Rules)
{
    QStringList names;
    for (const TStyleSelector &r : Rules)
        names << r.Name;
    return names;
}

struct RuleCase
{
    const char *Name;
    QString Css;
    bool Split;
    QStringList Expected;
};

} // namespace

// Some cases turn on spacing. Without splitting, "@media print{p" yields "p(@media print)", while
// "@media print { p" yields "p (@media print)". "@import" statements and stray statements ending
// in ';' produce no rule, but "@font-face" does. HTML comment markers are skipped. An unclosed
// block still yields its rule, and an empty text yields none.
TEST(CssStyleModel, RuleNamesTable)
{
    const RuleCase cases[] = {
        {"groups split", QStringLiteral("a{color:red} b , c {x:1}"), true,
         {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}},
        {"groups kept", QStringLiteral("a{color:red} b , c {x:1}"), false, {QStringLiteral("a"), QStringLiteral("b , c")}},
        {"media without split", QStringLiteral("@media print{p{x:1}}"), false, {QStringLiteral("p(@media print)")}},
        {"media with split", QStringLiteral("@media print{p{x:1}}"), true, {QStringLiteral("p (@media print)")}},
        {"media with blanks", QStringLiteral("@media print { p { x: 1 } }"), false,
         {QStringLiteral("p (@media print)")}},
        {"media prelude over LF lines", QStringLiteral("@media screen\n  and (color) {\np{x:1}}"), true,
         {QStringLiteral("p (@media screen and (color))")}},
        {"import statement", QStringLiteral("@import url(a.css); a {}"), false, {QStringLiteral("a")}},
        {"comments and a line comment", QStringLiteral("/* x */ a // note\n{ }"), false, {QStringLiteral("a")}},
        {"font-face is a rule", QStringLiteral("@font-face { font-family: x }"), false, {QStringLiteral("@font-face")}},
        // "//" inside a string or an attribute selector is no comment.
        {"// inside an attribute selector", QStringLiteral("a[href^=\"http://x\"]{color:red} b{}"), false,
         {QStringLiteral("a[href^=\"http://x\"]"), QStringLiteral("b")}},
        {"// inside brackets, unquoted", QStringLiteral("a[href*=//x]{} b{}"), false,
         {QStringLiteral("a[href*=//x]"), QStringLiteral("b")}},
        {"braces and ';' inside a quoted selector string", QStringLiteral("a[title='x{y;}'] {c:1} b{}"), false,
         {QStringLiteral("a[title='x{y;}']"), QStringLiteral("b")}},
        {"an unclosed selector string ends at the line", QStringLiteral("a[title='x]\n{c:1} b{}"), false,
         {QStringLiteral("a[title='x]"), QStringLiteral("b")}},
        {"html comment markers", QStringLiteral("<!-- a{x:1} -->"), false, {QStringLiteral("a")}},
        {"statement dropped", QStringLiteral("x; a{}"), false, {QStringLiteral("a")}},
        {"unclosed block", QStringLiteral("a{color:red"), false, {QStringLiteral("a")}},
        {"empty text", QString(), false, {}},
        {"blank runs in a selector become one blank", QStringLiteral("a\t >\r\n  b  {} c d{}"), false,
         {QStringLiteral("a > b"), QStringLiteral("c d")}},
        {"at-rules in capitals", QStringLiteral("@IMPORT url(a.css); @Media print{p{x:1}} a{}"), false,
         {QStringLiteral("p(@Media print)"), QStringLiteral("a")}},
        {"blanks around split groups", QStringLiteral(" b ,\n\tc {}"), true, {QStringLiteral("b"), QStringLiteral("c")}},
    };
    for (const RuleCase &c : cases) {
        TStyleSelectors rules;
        ParseStyleSelectors(c.Css, c.Split, rules);
        EXPECT_EQ(Names(rules), c.Expected) << c.Name;
    }
}

// Positions are 1-based. In "  a { ..." BlankStart is 1 and Start is 3, the 'a' at index 2.
// StyleStart and StyleEnd point at the '{' and the '}'. PropertyValueEnd points at the ';', and
// PropertyValueAndSeparatorEnd is one past it. The last value has no ';', so it ends at StyleEnd.
// The quoted ';' stays inside the content value.
TEST(CssStyleModel, PositionsAndDeclarations)
{
    const QString css = QStringLiteral("  a { color: red; content: ';' }");
    TStyleSelectors rules;
    ParseStyleSelectors(css, false, rules);
    ASSERT_EQ(rules.size(), 1);
    const TStyleSelector &r = rules[0];
    EXPECT_EQ(r.BlankStart, 1);
    EXPECT_EQ(r.Start, 3);
    EXPECT_EQ(css[r.StyleStart - 1], u'{');
    EXPECT_EQ(css[r.StyleEnd - 1], u'}');
    ASSERT_EQ(r.Properties.size(), 2);
    EXPECT_EQ(r.Properties[0].PropertyName, QStringLiteral("color"));
    EXPECT_EQ(r.Properties[0].ColumnSeparator, QStringLiteral(": "));
    EXPECT_EQ(r.Properties[0].PropertyValue, QStringLiteral("red"));
    EXPECT_EQ(css[r.Properties[0].PropertyValueEnd - 1], u';');
    EXPECT_EQ(r.Properties[0].PropertyValueAndSeparatorEnd, r.Properties[0].PropertyValueEnd + 1);
    EXPECT_EQ(r.Properties[1].PropertyValue, QStringLiteral("';'"));
    EXPECT_EQ(r.Properties[1].PropertyValueEnd, r.StyleEnd);

    // Separators are kept as written.
    ParseStyleSelectors(QStringLiteral("b{a:1;b: 2;c :\t3;d  :  4;e:  5}"), false, rules);
    ASSERT_EQ(rules.size(), 1);
    QStringList separators;
    for (const TCSSProperty &p : rules[0].Properties)
        separators << p.ColumnSeparator;
    EXPECT_EQ(separators, (QStringList{QStringLiteral(":"), QStringLiteral(": "), QStringLiteral(" :\t"),
                                       QStringLiteral("  :  "), QStringLiteral(":  ")}));
}

TEST(CssStyleModel, SelectorKinds)
{
    TStyleSelectors rules;
    // SType is 2 for "#a.b", 1 for ".c" and 0 for "div".
    ParseStyleSelectors(QStringLiteral("@media (min-width: 37.5em) { p {} } #a.b{} .c{} div{}"), false, rules);
    ASSERT_EQ(rules.size(), 4);
    EXPECT_EQ(rules[0].SType, 1); // the dot of the media condition
    EXPECT_EQ(rules[1].SType, 2);
    EXPECT_EQ(rules[2].SType, 1);
    EXPECT_EQ(rules[3].SType, 0);
}

TEST(CssStyleModel, CustomPropertiesAndUrls)
{
    TStyleSelectors rules;
    // A "--main" declaration goes into Variables, not Properties. The var(--main) reference adds a
    // second Variable with IsRef set.
    ParseStyleSelectors(QStringLiteral("a { --main: red; color: var(--main) }"), false, rules);
    ASSERT_EQ(rules.size(), 1);
    ASSERT_EQ(rules[0].Properties.size(), 1);
    EXPECT_EQ(rules[0].Properties[0].PropertyName, QStringLiteral("color"));
    ASSERT_EQ(rules[0].Variables.size(), 2);
    EXPECT_FALSE(rules[0].Variables[0].IsRef);
    EXPECT_TRUE(rules[0].Variables[1].IsRef);
    EXPECT_EQ(rules[0].Variables[1].VarName, QStringLiteral("--main"));

    // A ";" inside a url() or a data URL does not end the value.
    ParseStyleSelectors(QStringLiteral("a{background:url(data:image/png;base64,AA==) no-repeat;b:1}"), false, rules);
    ASSERT_EQ(rules[0].Properties.size(), 2);
    EXPECT_EQ(rules[0].Properties[0].PropertyValue, QStringLiteral("url(data:image/png;base64,AA==) no-repeat"));
    ParseStyleSelectors(QStringLiteral("a{background:URL(data:image/png;base64,AA==);b:VAR(--x)}"), false, rules);
    ASSERT_EQ(rules[0].Properties.size(), 2);
    EXPECT_EQ(rules[0].Properties[0].PropertyValue, QStringLiteral("URL(data:image/png;base64,AA==)"));
    ASSERT_EQ(rules[0].Variables.size(), 1);
    EXPECT_EQ(rules[0].Variables[0].VarName, QStringLiteral("--x"));

    TStyleSelectors vars;
    // "--a" is defined in :root and referenced in p, so it carries 2 SubStyles. "--b" is
    // referenced in p before q defines it.
    ParseStyleSelectors(QStringLiteral(":root{--a:1} p{color:var(--a);margin:var(--b)} q{--b:2}"), false, rules);
    CollectCustomProperties(rules, true, vars);
    ASSERT_EQ(vars.size(), 2);
    EXPECT_EQ(vars[0].Name, QStringLiteral("--a"));
    EXPECT_EQ(vars[0].SubStyles.size(), 2);
    EXPECT_EQ(vars[1].Name, QStringLiteral("--b"));
    EXPECT_TRUE(vars[1].Media.isEmpty()); // the later definition replaced the reference
    EXPECT_EQ(vars[1].SType, 0);
}

// Without declarations the scan gives the same rules, positions and custom
// properties; only Properties stays empty.
TEST(CssStyleModel, VariablesOnlyKeepsAllButTheDeclarations)
{
    // The sheet has 250 definitions and 250 references in one rule, enough to reach the per-rule
    // variable limit in both modes.
    QString limits = QStringLiteral("a{");
    for (int i = 0; i < 250; ++i)
        limits += QStringLiteral("--p%1:1;q:var(--r%1);").arg(i);
    limits += u'}';
    // Page cases go through GetDocumentStyleSelectors, so style blocks inside markup are compared
    // too.
    const struct { const char *Name; QString Css; bool Split, Page; } cases[] = {
        {"definitions before references", QStringLiteral(":root{--a:1} p{color:var(--a);margin:var( --b )} q{--b:2}"),
         false, false},
        {"urls, strings and comments in values",
         QStringLiteral("a{background:url(data:x;y) no-repeat;content:'var(--no)';--c:/*x*/1;b:var(--c)}"), false, false},
        {"media and split groups", QStringLiteral("@media print{ a , b {--x: 1} }\nc{color:VAR(--x)}"), true, false},
        {"separators other than \": \"", QStringLiteral("a{color :red;margin:\t0;--v  :  2}"), false, false},
        {"the per-rule variable limit", limits, false, false},
        {"style blocks of a page", QStringLiteral("<p><style>a{--x:1;b:var(--x)}</style><style>c{d:e}</style>"), false,
         true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        TStyleSelectors full, lean;
        if (c.Page) {
            GetDocumentStyleSelectors(c.Css, c.Split, full);
            GetDocumentStyleSelectors(c.Css, c.Split, lean, TCssBlockDetail::VariablesOnly);
        } else {
            ParseStyleSelectors(c.Css, c.Split, full);
            ParseStyleSelectors(c.Css, c.Split, lean, TCssBlockDetail::VariablesOnly);
        }
        // Both scans must find the same number of rules. The non-empty check keeps a case from
        // passing on two empty lists.
        ASSERT_EQ(full.size(), lean.size());
        ASSERT_FALSE(full.isEmpty());
        bool anyVariables = false;
        for (qsizetype i = 0; i < full.size(); ++i) {
            const TStyleSelector &f = full[i], &l = lean[i];
            EXPECT_EQ(l.Name, f.Name);
            EXPECT_EQ(l.Media, f.Media);
            EXPECT_EQ(l.SType, f.SType);
            EXPECT_EQ(l.BlankStart, f.BlankStart);
            EXPECT_EQ(l.Start, f.Start);
            EXPECT_EQ(l.StyleStart, f.StyleStart);
            EXPECT_EQ(l.StyleEnd, f.StyleEnd);
            EXPECT_TRUE(l.Properties.isEmpty());
            ASSERT_EQ(l.Variables.size(), f.Variables.size());
            for (qsizetype v = 0; v < f.Variables.size(); ++v) {
                EXPECT_EQ(l.Variables[v].VarName, f.Variables[v].VarName);
                EXPECT_EQ(l.Variables[v].VarStart, f.Variables[v].VarStart);
                EXPECT_EQ(l.Variables[v].VarEnd, f.Variables[v].VarEnd);
                EXPECT_EQ(l.Variables[v].IsRef, f.Variables[v].IsRef);
            }
            anyVariables = anyVariables || !f.Variables.isEmpty();
            // Names are those of the text at their positions (shared strings
            // for repeated names must not mix them up).
            if (!c.Page) {
                // VarStart is 1-based and VarEnd is one past the name. In ":root{--a:1}" VarStart
                // is 7 and VarEnd is 10, and mid(6, 3) gives "--a".
                for (const TCSSVariable &v : f.Variables)
                    EXPECT_EQ(v.VarName, c.Css.mid(v.VarStart - 1, v.VarEnd - v.VarStart));
                for (const TCSSProperty &p : f.Properties)
                    EXPECT_EQ(p.PropertyName, c.Css.mid(p.PropertyNameStart - 1, p.PropertyNameEnd - p.PropertyNameStart));
            }
        }
        // At least one rule per case must carry variables, or the per-variable comparison proves
        // nothing.
        EXPECT_TRUE(anyVariables);
    }
}

// 251 declarations in one rule, the last with a 1000-character value. Properties must stop at
// CssMaxDeclarations.
TEST(CssStyleModel, LimitsPerRule)
{
    QString css = QStringLiteral("a{");
    for (int i = 0; i < 250; ++i)
        css += QStringLiteral("p%1:1;").arg(i);
    css += QStringLiteral("long:") + QString(1000, u'x') + QStringLiteral(";}");
    TStyleSelectors rules;
    ParseStyleSelectors(css, false, rules);
    ASSERT_EQ(rules.size(), 1);
    EXPECT_EQ(rules[0].Properties.size(), CssMaxDeclarations);
}

// Each compound selector is one part, and the combinator after it is stored as its Relation: ">"
// sits on the div part. The class inside ":not(.x)" is not counted, "*" is kept as a tag name, and
// a blank selector leaves the reused list empty.
TEST(CssStyleModel, SelectorParts)
{
    TCSSSelectorParts parts;
    ParseSelectorParts(QStringLiteral("div.a.b#c:hover > p"), parts);
    ASSERT_EQ(parts.size(), 2);
    EXPECT_EQ(parts[0].TagName, QStringLiteral("div"));
    EXPECT_EQ(parts[0].ClassNames, QStringList({QStringLiteral("a"), QStringLiteral("b")}));
    EXPECT_EQ(parts[0].ID, QStringLiteral("c"));
    EXPECT_EQ(parts[0].Relation, QStringLiteral(">"));
    EXPECT_EQ(parts[1].TagName, QStringLiteral("p"));
    ParseSelectorParts(QStringLiteral("ul li:not(.x) + a[href] ~ *"), parts);
    ASSERT_EQ(parts.size(), 4);
    EXPECT_EQ(parts[1].Relation, QStringLiteral("+"));
    EXPECT_TRUE(parts[1].ClassNames.isEmpty());
    EXPECT_EQ(parts[3].TagName, QStringLiteral("*"));
    ParseSelectorParts(QStringLiteral("   "), parts);
    EXPECT_TRUE(parts.isEmpty());
}

TEST(CssStyleModel, GroupSkipping)
{
    // Positions are 1-based. p = 2 is the outer '(' of "a(b(c)d)e", and the skip moves p to 9, the
    // 'e' just past the matching ')'. When p is not on a '(', as with "abc", p stays at 1.
    int p = 2;
    SkipParenthesisGroup(QStringLiteral("a(b(c)d)e"), p);
    EXPECT_EQ(p, 9);
    p = 1;
    SkipParenthesisGroup(QStringLiteral("abc"), p);
    EXPECT_EQ(p, 1);
    p = 1;
    // In "[a;b]" the ';' is at 1-based position 4, so the bracket group stops there.
    SkipBracketGroup(QStringLiteral("[a;b]"), p);
    EXPECT_EQ(p, 4); // a ";" ends the group early
}

TEST(CssStyleModel, DocumentStyleBlocksAtDocumentPositions)
{
    const QString html = QStringLiteral("<html><style>a{x:1}</style><p>t</p><style>\n.b{}</style>");
    // Rule positions count in the whole document, not in the style block: the second block's ".b"
    // is found after the newline that follows "<style>".
    TStyleSelectors rules;
    GetDocumentStyleSelectors(html, false, rules);
    ASSERT_EQ(rules.size(), 2);
    EXPECT_EQ(html.mid(rules[0].Start - 1, 1), QStringLiteral("a"));
    EXPECT_EQ(html[rules[0].StyleStart - 1], u'{');
    EXPECT_EQ(html[rules[1].StyleEnd - 1], u'}');
    EXPECT_EQ(html.mid(rules[1].Start - 1, 2), QStringLiteral(".b"));
}
