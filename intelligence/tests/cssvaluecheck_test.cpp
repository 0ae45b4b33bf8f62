// The low-level CSS value checkers.
#include "cssvaluecheck.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <clocale>

namespace {

// Unit alternatives separated by "|", passed to ValidateCssNumber for every table row except
// angles; the checks after the loop use "px|em", which has no "%".
const QString LengthUnits = QStringLiteral("px|em|rem|%");

// One table row. Name labels a failure, Text is the input, Type is the value kind asked for and
// Valid is the expected result. Number and End are compared only when Valid is true.
struct NumberCase
{
    const char *Name;
    QString Text;
    QString Type;
    bool Valid;
    QString Number;
    // End is the position where the check stopped in Text. For example, "12  x" gives 5, the
    // position of "x" after both blanks, and "-45deg" gives 7, one past its six characters.
    int End;
};

} // namespace

TEST(CssValueChecks, Numbers)
{
    // The rows set a lone "0", which is a length without a unit, against "0.0" and "-0", which
    // need one. They also cover a unit glued to a number against text glued to it, a dot with no
    // digits after it, and the characters that may follow a value: blank, comma or end.
    const NumberCase cases[] = {
        {"lone zero is a length", QStringLiteral("0"), QStringLiteral("<length>"), true, QStringLiteral("0"), 2},
        {"0.0 needs a unit", QStringLiteral("0.0"), QStringLiteral("<length>"), false, QStringLiteral("0.0"), 0},
        {"-0 needs a unit", QStringLiteral("-0"), QStringLiteral("<length>"), false, QStringLiteral("-0"), 0},
        {"0px", QStringLiteral("0px"), QStringLiteral("<length>"), true, QStringLiteral("0"), 2},
        {"0% is a percentage", QStringLiteral("0% 1px"), QStringLiteral("<percentage>"), true, QStringLiteral("0"), 4},
        {"unit alone after a zero", QStringLiteral("px"), QStringLiteral("<length>"), true, QString(), 3},
        {".5em", QStringLiteral(".5em x"), QStringLiteral("<length>"), true, QStringLiteral("0.5"), 5},
        {"unknown unit", QStringLiteral("5pz"), QStringLiteral("<length>"), false, QStringLiteral("5"), 0},
        {"dot without digits", QStringLiteral("5.em"), QStringLiteral("<length>"), false, QString(), 0},
        {"number then blank", QStringLiteral("12  x"), QStringLiteral("<number>"), true, QStringLiteral("12"), 5},
        {"number then comma", QStringLiteral("12,"), QStringLiteral("<number>"), true, QStringLiteral("12"), 3},
        {"number glued to text", QStringLiteral("12a"), QStringLiteral("<number>"), false, QStringLiteral("12"), 0},
        {"percentage", QStringLiteral("50% "), QStringLiteral("<percentage>"), true, QStringLiteral("50"), 5},
        {"percentage glued", QStringLiteral("50%x"), QStringLiteral("<percentage>"), false, QStringLiteral("50"), 0},
        {"angle", QStringLiteral("-45deg"), QStringLiteral("<angle>"), true, QStringLiteral("-45"), 7},
    };
    for (const NumberCase &c : cases) {
        QString number;
        int end = 0;
        // Angle rows get "deg|turn" as units. Every other row gets the length units, so "5pz"
        // fails on its unit.
        const QString units = c.Type == QLatin1String("<angle>") ? QStringLiteral("deg|turn") : LengthUnits;
        EXPECT_EQ(ValidateCssNumber(c.Text, QStringLiteral("+-"), number, c.Type, units, false, false, end), c.Valid)
            << c.Name;
        // Number and End are only defined when the check succeeds, so failing rows are judged on
        // the result alone.
        if (c.Valid) {
            EXPECT_EQ(number, c.Number) << c.Name;
            EXPECT_EQ(end, c.End) << c.Name;
        }
    }
    // These outputs are shared by the calls below. Only the last call's end is compared.
    QString number;
    int end = 0;
    // With units that leave "%" to the percentages, the zero of "0%" is no
    // lone-zero length (the "%" would be left over as a bad value).
    EXPECT_FALSE(ValidateCssNumber(QStringLiteral("0% 1px"), QStringLiteral("+-"), number, QStringLiteral("<length>"),
                                   QStringLiteral("px|em"), false, false, end));
    // With the same units, a lone "0" followed by a blank is still a zero length. Only the "%"
    // form above fails.
    EXPECT_TRUE(ValidateCssNumber(QStringLiteral("0 1px"), QStringLiteral("+-"), number, QStringLiteral("<length>"),
                                  QStringLiteral("px|em"), false, false, end));
    end = 0;
    // With the sixth argument true, "1.5" is rejected as a <number>. The sign set "+" also leaves
    // "-1dpi" invalid in the next call.
    EXPECT_FALSE(ValidateCssNumber(QStringLiteral("1.5"), QStringLiteral("+"), number, QStringLiteral("<number>"),
                                   QString(), true, false, end));
    EXPECT_FALSE(ValidateCssNumber(QStringLiteral("-1dpi"), QStringLiteral("+"), number, QStringLiteral("<resolution>"),
                                   QStringLiteral("dpi"), true, false, end));
    // With the last flag true, "12a" is accepted, although the table rejects it as a number glued
    // to text.
    EXPECT_TRUE(ValidateCssNumber(QStringLiteral("12a"), QStringLiteral("+-"), number, QStringLiteral("<number>"),
                                  QString(), false, true, end));
    // A custom whitespace set (the validator adds "/").
    end = 0;
    // The default white-space set plus "/", so the "/" of "3/2" ends the number "3" the way a
    // blank would.
    const TCharSet withSlash = CssDefaultWhitespace() + TCharSet("/");
    EXPECT_TRUE(ValidateCssNumber(QStringLiteral("3/2"), QStringLiteral("+-"), number, QStringLiteral("<number>"),
                                  QString(), false, false, end, withSlash));
    EXPECT_EQ(end, 3); // past the "/" that the set counts as white space
}

TEST(CssValueChecks, Colours)
{
    // One colour row: the input, the expected result, the end position and the expected count of
    // range problems.
    struct
    {
        QString Text;
        bool Valid;
        int End;
        int Problems;
    } cases[] = {
        {QStringLiteral("red x"), true, 4, 0},
        {QStringLiteral("#abc"), true, 5, 0},
        {QStringLiteral("#abcd"), false, 0, 0},
        {QStringLiteral("#aabbcc80,"), true, 10, 0},
        {QStringLiteral("#ABC"), false, 0, 0},
        {QStringLiteral("rgb(1, 2, 3)"), true, 13, 0},
        {QStringLiteral("rgb( 10% ,20%,30% ) x"), true, 20, 0},
        {QStringLiteral("rgb(10%, 20, 30)"), false, 0, 0},
        {QStringLiteral("rgb(300, 0, 0)"), true, 15, 1},
        {QStringLiteral("rgba(0,0,0,1.5)"), true, 16, 1},
        {QStringLiteral("rgba(0,0,0,.5)"), true, 15, 0},
        {QStringLiteral("hsl(120, 50%, 100%)"), true, 20, 0},
        {QStringLiteral("hsl(120, 400%, 50%)"), true, 20, 1},
        {QStringLiteral("hsl(120, 101%, 50%)"), true, 20, 1},
        {QStringLiteral("hsl(400, 50%, 50%)"), true, 19, 1},
        {QStringLiteral("hsl(120, 50, 50%)"), false, 0, 0},
        {QStringLiteral("nocolour"), false, 0, 0},
    };
    for (const auto &c : cases) {
        int end = 0;
        TCssRangeProblems problems;
        // An out-of-range component still makes a valid colour and is reported in problems
        // instead. For example, "rgb(300, 0, 0)" gives true with one problem. "#abcd" and "#ABC"
        // are rejected here, and percentages mixed with plain numbers fail the whole colour.
        EXPECT_EQ(ValidateCssColor(10, c.Text, end, false, problems), c.Valid) << qPrintable(c.Text);
        if (c.Valid) {
            EXPECT_EQ(end, c.End) << qPrintable(c.Text);
            EXPECT_EQ(problems.size(), c.Problems) << qPrintable(c.Text);
        }
    }
    int end = 0;
    TCssRangeProblems problems;
    // Start 14 matches the first argument, 10, plus 4, the zero-based index of "300" in the text.
    // Length 3 covers its digits.
    ASSERT_TRUE(ValidateCssColor(10, QStringLiteral("rgb(300, 0, 0)"), end, false, problems));
    ASSERT_EQ(problems.size(), 1);
    EXPECT_EQ(problems[0].Start, 14);
    EXPECT_EQ(problems[0].Length, 3);
}

TEST(CssValueChecks, Urls)
{
    // One URL row. In mode 1, a quoted URL with blanks before ")" is rejected, and so is an
    // unescaped blank in a bare URL; mode 0 accepts both. A nested "(", an unclosed quote and a
    // misspelt "uri" fail in either mode.
    struct
    {
        QString Text;
        int Mode;
        bool Valid;
        int End;
    } cases[] = {
        {QStringLiteral("url(a.png)"), 1, true, 11},
        {QStringLiteral("url ('a b.png') x"), 1, true, 16},
        {QStringLiteral("url(\"a.png\"  )"), 1, false, 0},
        {QStringLiteral("url(\"a.png\"  )"), 0, true, 15},
        {QStringLiteral("url(a b.png)"), 1, false, 0},
        {QStringLiteral("url(a b.png)"), 0, true, 13},
        {QStringLiteral("url(a\\ b.png)"), 1, true, 14},
        {QStringLiteral("url(a.png )"), 1, true, 12},
        {QStringLiteral("url(a(b).png)"), 0, false, 0},
        {QStringLiteral("url(data:image/png;base64,AA==)"), 1, true, 32},
        {QStringLiteral("url('open"), 0, false, 0},
        {QStringLiteral("uri(a)"), 0, false, 0},
    };
    for (const auto &c : cases) {
        int end = 0;
        EXPECT_EQ(ValidateCssUrl(c.Text, end, c.Mode), c.Valid) << qPrintable(c.Text) << " mode " << c.Mode;
        if (c.Valid) {
            EXPECT_EQ(end, c.End) << qPrintable(c.Text);
        }
    }
    // end starts above the position this URL reaches, so it must come back unchanged.
    int end = 50;
    ASSERT_TRUE(ValidateCssUrl(QStringLiteral("url(x)"), end, 1));
    EXPECT_EQ(end, 50); // only ever raised
}

TEST(CssValueChecks, QuotedStrings)
{
    // p starts on the opening quote. The escaped quote does not close the string, and p ends at 7,
    // one past the closing quote of the six-character string.
    int p = 1;
    EXPECT_TRUE(SkipCssQuotedString(QStringLiteral("'a\\'b' c"), p, u'\''));
    EXPECT_EQ(p, 7);
    // Starting at the '"' after "x", the single quote inside does not close the string.
    p = 2;
    EXPECT_TRUE(SkipCssQuotedString(QStringLiteral("x\"a'b\""), p, u'"'));
    EXPECT_EQ(p, 7);
    // An unclosed string returns false with p at 6, one past the last of its five characters.
    p = 1;
    EXPECT_FALSE(SkipCssQuotedString(QStringLiteral("'open"), p, u'\''));
    EXPECT_EQ(p, 6);
}

TEST(CssValueChecks, ColourFunctionParser)
{
    // The expected colour is always upper-case "#RRGGBB" with alpha dropped. For example, "rgba(0,
    // 0, 255, .5)" gives "#0000FF", and "0.5turn" is a hue of 180 degrees, which is cyan.
    struct
    {
        QString Text;
        bool Valid;
        QString Colour;
    } cases[] = {
        {QStringLiteral("#abc"), true, QStringLiteral("#AABBCC")},
        {QStringLiteral("#a0b1c2;"), true, QStringLiteral("#A0B1C2")},
        {QStringLiteral("#ABC"), true, QStringLiteral("#AABBCC")}, // through the general colour reader
        {QStringLiteral("red"), true, QStringLiteral("#FF0000")},
        {QStringLiteral("rgb(255, 0, 0)"), true, QStringLiteral("#FF0000")},
        {QStringLiteral("rgb(100%, 0%, 50%)"), true, QStringLiteral("#FF0080")},
        {QStringLiteral("rgb(0 128 255 / 50%)"), true, QStringLiteral("#0080FF")},
        {QStringLiteral("rgba(0, 0, 255, .5)"), true, QStringLiteral("#0000FF")},
        {QStringLiteral("hsl(0, 100%, 50%)"), true, QStringLiteral("#FF0000")},
        {QStringLiteral("hsl(0.5turn 100% 50%)"), true, QStringLiteral("#00FFFF")},
        {QStringLiteral("hsl(240deg, 100%, 50%)"), true, QStringLiteral("#0000FF")},
        {QString(), false, QString()},
        {QStringLiteral("nonsense"), false, QString()},
    };
    for (const auto &c : cases) {
        QString colour;
        int end = 0;
        // Only the result and the colour are compared; end is not checked here.
        EXPECT_EQ(ParseCssColorFunction(c.Text, colour, end), c.Valid) << qPrintable(c.Text);
        if (c.Valid) {
            EXPECT_EQ(colour, c.Colour) << qPrintable(c.Text);
        }
    }
}

TEST(CssValueChecks, PercentIntegerAndHue)
{
    EXPECT_EQ(ParsePercentOrInteger(QStringLiteral("50%"), 255), 128); // 127.5 rounds to even
    EXPECT_EQ(ParsePercentOrInteger(QStringLiteral("10% "), 100), 10);
    // Text that is not a number, or "2.5" with a fraction, gives 0 rather than failing.
    EXPECT_EQ(ParsePercentOrInteger(QStringLiteral("x%"), 255), 0);
    EXPECT_EQ(ParsePercentOrInteger(QStringLiteral("200"), 255), 200);
    EXPECT_EQ(ParsePercentOrInteger(QStringLiteral("2.5"), 255), 0);
    // A hue percentage is a share of 360: 50% gives 180. 100grad gives 90 degrees, and 3.14159rad
    // rounds to 180.
    EXPECT_EQ(ParseHueAngle(QStringLiteral("50%")), 180);
    EXPECT_EQ(ParseHueAngle(QStringLiteral("90deg")), 90);
    EXPECT_EQ(ParseHueAngle(QStringLiteral("100grad")), 90);
    EXPECT_EQ(ParseHueAngle(QStringLiteral("3.14159rad")), 180);
    // A bare number is taken as degrees, and text that does not parse gives 0.
    EXPECT_EQ(ParseHueAngle(QStringLiteral("120")), 120);
    EXPECT_EQ(ParseHueAngle(QStringLiteral("abc")), 0);
    // Read with "." whatever the user's locale.
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::German));
    EXPECT_EQ(ParseHueAngle(QStringLiteral("0.5turn")), 180);
    // The saved default locale is restored so that later tests run under the locale they started
    // with.
    QLocale::setDefault(saved);
    // Halves go to the even neighbour, so 2.5 rounds down and 3.5 rounds up.
    EXPECT_EQ(RoundHalfEven(2.5), 2);
    EXPECT_EQ(RoundHalfEven(3.5), 4);
}
