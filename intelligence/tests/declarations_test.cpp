// Declaration blocks read and edited as text; colours in a text.
#include "langutil_declarations.h"

#include <gtest/gtest.h>

TEST(StyleDeclarations, GetStyleProperty)
{
    // Names in the text match the requested name whatever their case, but the request must be
    // lower case: asking for "Color" finds nothing.
    EXPECT_EQ(GetStyleProperty(QStringLiteral("Color: red"), QStringLiteral("color")), QStringLiteral("red"));
    EXPECT_EQ(GetStyleProperty(QStringLiteral("Color: red"), QStringLiteral("Color")), QString());
    // The value is trimmed of the blanks around it, so " 2 " gives "2".
    EXPECT_EQ(GetStyleProperty(QStringLiteral("a:1;b: 2 ;c:3"), QStringLiteral("b")), QStringLiteral("2"));
    // A ";" inside url(...) or a quoted string does not end the value.
    EXPECT_EQ(GetStyleProperty(QStringLiteral("background: url(data:image/png;base64,AA==) no-repeat; b: 1"),
                               QStringLiteral("background")),
              QStringLiteral("url(data:image/png;base64,AA==) no-repeat"));
    EXPECT_EQ(GetStyleProperty(QStringLiteral("content: 'a;b'; b: 1"), QStringLiteral("content")),
              QStringLiteral("'a;b'"));
}

TEST(StyleDeclarations, SetStylePropertyTable)
{
    struct
    {
        const char *Name;
        // An empty Value removes the property. The rows show the separator added before a new
        // property: none after a trailing ";", and "; " after a bare value.
        QString Text, Property, Value, Expected;
    } cases[] = {
        {"added after a ';'", QStringLiteral("color: red;"), QStringLiteral("width"), QStringLiteral("10px"),
         QStringLiteral("color: red;width: 10px")},
        {"added after a value", QStringLiteral("color: red"), QStringLiteral("width"), QStringLiteral("10px"),
         QStringLiteral("color: red; width: 10px")},
        {"added to nothing", QString(), QStringLiteral("width"), QStringLiteral("1px"), QStringLiteral("width: 1px")},
        {"replaced", QStringLiteral("a: 1; b: 2; c: 3"), QStringLiteral("b"), QStringLiteral("20"),
         QStringLiteral("a: 1; b: 20; c: 3")},
        {"removed with its blank and ';'", QStringLiteral("a: 1; b: 2; c: 3"), QStringLiteral("b"), QString(),
         QStringLiteral("a: 1; c: 3")},
        {"removing an absent property changes nothing", QStringLiteral("a: 1"), QStringLiteral("x"), QString(),
         QStringLiteral("a: 1")},
        // The whole data URL is replaced, no tail left behind.
        {"data URL replaced whole", QStringLiteral("background: url(data:image/png;base64,AA==); color: red"),
         QStringLiteral("background"), QStringLiteral("none"), QStringLiteral("background: none; color: red")},
        {"LF text kept around the edit", QStringLiteral("\n  color: red;\n  margin: 0;\n"), QStringLiteral("color"),
         QStringLiteral("blue"), QStringLiteral("\n  color: blue;\n  margin: 0;\n")},
        {"CR LF text kept around the edit", QStringLiteral("\r\n  color: red;\r\n  margin: 0;\r\n"),
         QStringLiteral("margin"), QString(), QStringLiteral("\r\n  color: red;\r\n")},
        {"unclosed text is left as it is", QStringLiteral("a: 1; {"), QStringLiteral("b"), QStringLiteral("3"),
         QStringLiteral("a: 1; {")},
    };
    for (const auto &c : cases) {
        QString text = c.Text;
        // SetStyleProperty edits text in place. An unclosed "{" leaves the whole text unchanged.
        SetStyleProperty(text, c.Property, c.Value);
        EXPECT_EQ(text, c.Expected) << c.Name;
    }
}

TEST(StyleDeclarations, ParseStyleDataWithTheCaret)
{
    const QString t = QStringLiteral("{color: red}");
    TStyleData d;
    // Positions here are 1-based: StyleStart 1 is the "{".
    d.StyleStart = 1;
    // Caret 3 is the "o" of "color". On a name, no value is reported and SearchValueStart stays 0.
    ASSERT_TRUE(ParseStyleData(t, d, 3)); // on the name
    EXPECT_EQ(d.SearchParam, QStringLiteral("color"));
    EXPECT_TRUE(d.SearchValue.isEmpty());
    EXPECT_EQ(d.SearchValueStart, 0);
    // Caret 10 is the "e" of "red". SearchValueStart 9 is its "r", StyleEnd 12 is the "}", and
    // Style is the text between the braces.
    ASSERT_TRUE(ParseStyleData(t, d, 10)); // on the value
    EXPECT_EQ(d.SearchValue, QStringLiteral("red"));
    EXPECT_EQ(d.SearchValueStart, 9);
    EXPECT_EQ(d.StyleEnd, 12);
    EXPECT_EQ(d.Style, QStringLiteral("color: red"));
    EXPECT_FALSE(d.EndSemiColon);

    // With Params set, every declaration is collected as "name=value" with its name lower-cased.
    // SearchValueMatch picks the "font" whose value contains "bold". CR LF breaks set Multiline,
    // and LastParamEnd reaches past the trailing comment, so the zero-based character before it is
    // the comment's closing "/".
    QStringList params;
    TStyleData m;
    m.StyleStart = 3;
    m.Params = &params;
    m.SearchParam = QStringLiteral("font");
    m.SearchValueMatch = {QStringLiteral("bold")};
    const QString text = QStringLiteral("p {\r\n Font: 12px; font: bold 1em x; /* c */\r\n}");
    ASSERT_TRUE(ParseStyleData(text, m, -1));
    EXPECT_EQ(params, QStringList({QStringLiteral("font=12px"), QStringLiteral("font=bold 1em x")}));
    EXPECT_EQ(m.SearchValue, QStringLiteral("bold 1em x"));
    EXPECT_TRUE(m.Multiline);
    EXPECT_EQ(text[m.LastParamEnd - 1], u'/');
    // Position 10 lies in the rule, whose "{" is at position 3. A position after the "}" gives 0.
    EXPECT_EQ(FindEnclosingRuleStart(text, 10), 3);
    EXPECT_EQ(FindEnclosingRuleStart(text + QStringLiteral(" x"), int(text.size()) + 2), 0);
}

TEST(StyleDeclarations, SplittingValues)
{
    // Only spaces split a value. Parentheses and quotes keep their spaces, a tab is no separator,
    // and blank input gives no parts.
    QStringList parts;
    SplitCssValueBySpaces(QStringLiteral("1px solid  rgb(0, 0, 0)"), parts);
    EXPECT_EQ(parts, QStringList({QStringLiteral("1px"), QStringLiteral("solid"), QStringLiteral("rgb(0, 0, 0)")}));
    parts.clear();
    SplitCssValueBySpaces(QStringLiteral("'a b'\tc d"), parts);
    EXPECT_EQ(parts, QStringList({QStringLiteral("'a b'\tc"), QStringLiteral("d")}));
    parts.clear();
    SplitCssValueBySpaces(QStringLiteral("   "), parts);
    EXPECT_TRUE(parts.isEmpty());
    // parts is still empty from the blank input, so it needs no clear. Comma items are trimmed,
    // and a trailing comma adds no empty item.
    SplitCssValueByCommas(QStringLiteral("to right, red 0%, rgba(0,0,0,.5) 100%"), parts);
    EXPECT_EQ(parts,
              QStringList({QStringLiteral("to right"), QStringLiteral("red 0%"), QStringLiteral("rgba(0,0,0,.5) 100%")}));
    parts.clear();
    SplitCssValueByCommas(QStringLiteral("a, b,"), parts);
    EXPECT_EQ(parts, QStringList({QStringLiteral("a"), QStringLiteral("b")}));
}

TEST(StyleDeclarations, ColourAtAPosition)
{
    struct
    {
        QString Text;
        int Position;
        QString Colour;
    } cases[] = {
        {QStringLiteral("color: red"), 9, QString()},
        {QStringLiteral("color: #abc;"), 9, QStringLiteral("#AABBCC")},
        {QStringLiteral("color: #abcd;"), 9, QString()},
        {QStringLiteral("color: #a0b1c2"), 14, QStringLiteral("#A0B1C2")},
        {QStringLiteral("c: rgb(255, 0, 0);"), 9, QStringLiteral("#FF0000")},
        {QStringLiteral("c: hsl(120, 100%, 50%)"), 5, QStringLiteral("#00FF00")},
        {QStringLiteral("x"), 5, QString()},
    };
    // A colour name such as "red" gives nothing here; only hex forms and colour functions count.
    // An invalid "#abcd" and a position past the text both give an empty string. Position 14 is
    // the end of "#a0b1c2" and still finds it.
    for (const auto &c : cases)
        EXPECT_EQ(GetColorValueAt(c.Text, c.Position), c.Colour) << qPrintable(c.Text);
}

TEST(StyleDeclarations, CollectStyleColors)
{
    QStringList colours;
    // Only colour properties count: "colorx" is skipped and so is the bad "#12". Values come back
    // as "#RRGGBB".
    CollectStyleColors(QStringLiteral("a { color: #fff; background-color : rgb(0,0,255) } b { colorx: red; border-color: #12 }"),
                       colours);
    EXPECT_EQ(colours, QStringList({QStringLiteral("#FFFFFF"), QStringLiteral("#0000FF")}));
    // Each call replaces the list. In markup, the style attribute is skipped, and the "<style>"
    // block is read even inside "<!-- -->".
    CollectStyleColors(QStringLiteral("<p style='color: red'>x</p><style><!-- p { color: #000 } --></style>"), colours);
    EXPECT_EQ(colours, QStringList({QStringLiteral("#000000")}));
    CollectStyleColors(QString(), colours);
    EXPECT_TRUE(colours.isEmpty());
}
