// The CSS value dialogs' logic: the selector wizard, the number split of the
// value editor and the text-shadow fields.
#include "cssvaluedialogs.h"

#include <gtest/gtest.h>

TEST(SelectorWizard, BuildsTheSelectorFromBothGroups)
{
    // Each group's parts are joined without spaces, and empty parts add nothing. The middle number
    // picks the combinator: these cases give 1 a space, 2 " > ", 3 " + " and 4 " ~ ".
    EXPECT_EQ(BuildWizardSelector({"div", ".note", ":hover"}, 2, {"p", "", ""}), QStringLiteral("div.note:hover > p"));
    EXPECT_EQ(BuildWizardSelector({"ul", "", ""}, 1, {"li", "#a", ""}), QStringLiteral("ul li#a"));
    EXPECT_EQ(BuildWizardSelector({"h1", "", ""}, 3, {"p", "", ""}), QStringLiteral("h1 + p"));
    EXPECT_EQ(BuildWizardSelector({"h1", "", ""}, 4, {"p", "", ""}), QStringLiteral("h1 ~ p"));
    // Without a combinator the second group counts for nothing.
    EXPECT_EQ(BuildWizardSelector({"*", "", ""}, 0, {"p", ".x", ""}), QStringLiteral("*"));
}

// A leading '.' or '#' on the text is replaced by the prefix the flag asks for, so ".x" with Id
// true becomes "#x" and "#x" with Id false becomes ".x". Empty text stays empty rather than
// becoming a bare prefix.
TEST(SelectorWizard, PrefixesClassAndId)
{
    struct Case { const char *Text; bool Id; const char *Want; };
    const Case cases[] = {
        {"x", true, "#x"}, {"#x", false, ".x"}, {".x", true, "#x"}, {"#x", true, "#x"},
        {".x", false, ".x"}, {"", true, ""},     {"x", false, ".x"},
    };
    // The text and flag are streamed after each check so a failure names its case.
    for (const Case &c : cases)
        EXPECT_EQ(PrefixClassOrId(QString::fromUtf8(c.Text), c.Id), QString::fromUtf8(c.Want)) << c.Text << c.Id;
}

// True separates the entries with ", " and adds nothing after the last one. False ends every entry
// with ';', including the last. No entries give an empty string.
TEST(SelectorWizard, JoinsTheEntries)
{
    EXPECT_EQ(JoinSelectorEntries({"a", "b"}, true), QStringLiteral("a, b"));
    EXPECT_EQ(JoinSelectorEntries({"a", "b"}, false), QStringLiteral("a;b;"));
    EXPECT_EQ(JoinSelectorEntries({}, true), QString());
}

// The number is normalised: a bare leading '.' gains a "0" and a '+' sign is dropped. Digits
// counts the decimals after the point, so "-.5em" gives "-0.5", "em" and 1. The number stops at
// the first character that cannot continue it, so in "3-2" the second '-' starts the unit. A space
// before the unit is dropped. Text with no leading number gives "0" with the whole text as unit,
// and an empty value gives "0" with no unit.
TEST(EditValue, SplitsNumberAndUnit)
{
    struct Case { const char *Value; const char *Number; const char *Unit; int Digits; };
    const Case cases[] = {
        {"12px", "12", "px", 0},    {".5em", "0.5", "em", 1},  {"-.5em", "-0.5", "em", 1},
        {"+3", "3", "", 0},         {"3-2", "3", "-2", 0},     {"auto", "0", "auto", 0},
        {"50%", "50", "%", 0},      {"1.25 em", "1.25", "em", 2}, {"", "0", "", 0},
        {"12345.678px", "12345.678", "px", 3},
    };
    for (const Case &c : cases) {
        // Each case is split once and its three fields are checked against the table.
        const TEditValueSplit s = SplitEditValue(QString::fromUtf8(c.Value));
        EXPECT_EQ(s.Number, QString::fromUtf8(c.Number)) << c.Value;
        EXPECT_EQ(s.Unit, QString::fromUtf8(c.Unit)) << c.Value;
        EXPECT_EQ(s.Digits, c.Digits) << c.Value;
    }
}

TEST(EditValue, StepsFollowTheValue)
{
    // The split's digit count maps to the spin box's opening decimals: 1 stays 1, while 0 and 3
    // both open with 2.
    EXPECT_EQ(EditValueOpeningDecimals(1), 1);
    EXPECT_EQ(EditValueOpeningDecimals(0), 2);
    EXPECT_EQ(EditValueOpeningDecimals(3), 2);
    struct Case { double Value; int Decimals; };
    // Decimals wanted after a change follow the value: 12 needs 0, 12.5 needs 1, and 12.25 and
    // 1.07 need 2.
    const Case cases[] = {{12, 0}, {12.5, 1}, {12.25, 2}, {-0.5, 0}, {0.1, 1}, {1.07, 2}};
    for (const Case &c : cases)
        EXPECT_EQ(EditValueChangeDecimals(c.Value), c.Decimals) << c.Value;
    // A coarser step never rounds the value away.
    EXPECT_EQ(EditValueHeldDecimals(-0.5), 1);
    // The held count keeps as many decimals as the value shows, so -0.5 holds 1 even though the
    // change count above gives it 0.
    EXPECT_EQ(EditValueHeldDecimals(3), 0);
    EXPECT_EQ(EditValueHeldDecimals(1.25), 2);
}

TEST(EditValue, ChoosesTheUnit)
{
    const QStringList units = {"px", "em", "%"};
    // An empty unit picks the first entry, and an empty list gives -1.
    EXPECT_EQ(EditValueUnitIndex(units, "", true), 0);
    EXPECT_EQ(EditValueUnitIndex({}, "", true), -1);
    // Units match regardless of case, so "EM" finds index 1.
    EXPECT_EQ(EditValueUnitIndex(units, "EM", true), 1);
    EXPECT_EQ(EditValueUnitIndex(units, "%", true), 2);
    // A keyword such as "auto" falls back to index 1 only when the flag is true and the list has a
    // second entry. Otherwise it gives -1.
    EXPECT_EQ(EditValueUnitIndex(units, "auto", true), 1);
    EXPECT_EQ(EditValueUnitIndex({"px"}, "auto", true), -1);
    EXPECT_EQ(EditValueUnitIndex(units, "auto", false), -1);
    // Index 0 writes the bare number and drops the unit. Indexes 1 and 2 append the unit text as
    // given.
    EXPECT_EQ(JoinEditValue("12", 1, "px"), QStringLiteral("12px"));
    EXPECT_EQ(JoinEditValue("50", 2, "%"), QStringLiteral("50%"));
    EXPECT_EQ(JoinEditValue("3", 0, "px"), QStringLiteral("3"));
}

// Only the shadow before the first top-level comma fills the fields, and SeveralShadows reports
// that more followed. An empty code gives the defaults 1, 1, 3 with no colour, while a written
// shadow without a blur gives "0". Units are stripped from the lengths. A colour is recognised
// first or last, and function colours are kept whole with their inner commas.
TEST(TextShadow, ReadsTheFirstShadow)
{
    struct Case { const char *Code; const char *X, *Y, *Blur, *Color; bool Several; };
    const Case cases[] = {
        {"", "1", "1", "3", "", false},
        {"2px 3px 4px #ff0000, 1px 1px red", "2", "3", "4", "#ff0000", true},
        // A colour name is a colour, not the x offset.
        {"red 1px 2px", "1", "2", "0", "red", false},
        {"1px -2px rgba(0, 0, 0, .5)", "1", "-2", "0", "rgba(0, 0, 0, .5)", false},
        {"0 0 7px hsl(0, 0%, 60%)", "0", "0", "7", "hsl(0, 0%, 60%)", false},
        {"1px 1px", "1", "1", "0", "", false},
    };
    for (const Case &c : cases) {
        const TTextShadowFields f = ReadTextShadow(QString::fromUtf8(c.Code));
        EXPECT_EQ(f.X, QString::fromUtf8(c.X)) << c.Code;
        EXPECT_EQ(f.Y, QString::fromUtf8(c.Y)) << c.Code;
        EXPECT_EQ(f.Blur, QString::fromUtf8(c.Blur)) << c.Code;
        EXPECT_EQ(f.Color, QString::fromUtf8(c.Color)) << c.Code;
        EXPECT_EQ(f.SeveralShadows, c.Several) << c.Code;
        // BlackSwatch is expected exactly when the code is non-empty, whatever it parsed to.
        EXPECT_EQ(f.BlackSwatch, *c.Code != 0) << c.Code;
    }
}

TEST(TextShadow, WritesEmptyFieldsAsZero)
{
    // Each length gets "px" appended, and an empty field or a lone "-" becomes "0". The result
    // therefore keeps three lengths before the colour.
    EXPECT_EQ(TextShadowCode("1", "1", "3", "#808080"), QStringLiteral("1px 1px 3px #808080"));
    EXPECT_EQ(TextShadowCode("", "1", "2", "red"), QStringLiteral("0px 1px 2px red"));
    EXPECT_EQ(TextShadowCode("-", "", "", "#000000"), QStringLiteral("0px 0px 0px #000000"));
}

TEST(TextShadow, PreviewPageCarriesStyleAndShadow)
{
    // The extra colour rule is appended inside the body's style before its closing brace. The
    // shadow goes into the inline style of the centred sample text.
    const QString page = TextShadowPreviewPage(TextShadowPageStyle(true, 1), "color: red;", "0px 1px 0px #FFFFFF");
    EXPECT_TRUE(page.contains("font-family: sans-serif;font-weight: bold;background-color: #DFDFDF; color: "
                              "#111111;color: red;} p {margin: 7px 0px !important}"));
    EXPECT_TRUE(page.contains("style=\"text-align: center; text-shadow: 0px 1px 0px #FFFFFF\""));
    EXPECT_TRUE(page.contains("Sky is blue"));
    ASSERT_EQ(TextShadowPresets().size(), 5);
    // Preset names are UTF-16, hence fromUtf16; index 3 of the five is "Pressed".
    EXPECT_EQ(QString::fromUtf16(TextShadowPresets()[3].Name), QStringLiteral("Pressed"));
}

// Type picks the direction, and some spellings map onto the same type with the colours swapped.
// For example, "to top, #111111, #222222" gives type 0 with Color1 "#222222". Stop percentages are
// dropped. A single colour or a non-gradient keeps the default colours, and Warning is set in
// every non-empty case here.
TEST(Gradient, ReadsTypeAndColours)
{
    struct Case { const char *Code; int Type; const char *C1, *C2; bool Warning; };
    const Case cases[] = {
        {"", 0, "#5CC3FF", "#0060BF", false},
        {"linear-gradient(to top, #111111, #222222)", 0, "#222222", "#111111", true},
        {"linear-gradient(to right, red 10%, blue 90%)", 1, "red", "blue", true},
        {"linear-gradient(top left, #abc, #def)", 2, "#abc", "#def", true},
        {"linear-gradient(bottom left, #abc, #def)", 3, "#def", "#abc", true},
        {"linear-gradient(to bottom, #abc)", 0, "#5CC3FF", "#0060BF", true},
        {"linear-gradient(45deg, rgba(0,0,0,.5), red)", 0, "rgba(0,0,0,.5)", "red", true},
        {"url(a.png)", 0, "#5CC3FF", "#0060BF", true},
    };
    for (const Case &c : cases) {
        const TGradientFields g = ReadGradient(QString::fromUtf8(c.Code));
        EXPECT_EQ(g.Type, c.Type) << c.Code;
        EXPECT_EQ(g.Color1, QString::fromUtf8(c.C1)) << c.Code;
        EXPECT_EQ(g.Color2, QString::fromUtf8(c.C2)) << c.Code;
        EXPECT_EQ(g.Warning, c.Warning) << c.Code;
    }
    // Writing type 2 gives the "to bottom right" direction.
    EXPECT_EQ(GradientValue(2, "red", "#000"), QStringLiteral("linear-gradient(to bottom right, red, #000)"));
    // The gradient becomes the body's background-image, with padding and margin zeroed so it fills
    // the preview.
    EXPECT_TRUE(GradientPreviewPage("linear-gradient(to bottom, red, blue)")
                    .contains(QStringLiteral("<body style=\"background-image: linear-gradient(to bottom, red, "
                                             "blue); padding: 0; margin: 0;\"></body></html>")));
}

TEST(CssValueDialogs, HostileValuesAreReadWithoutHarm)
{
    // Megabyte inputs check that each reader copes with long digit runs, runs of separators and
    // unclosed parentheses.
    const QString huge = QString(1 << 20, u'9') + QStringLiteral(".5em");
    const TEditValueSplit s = SplitEditValue(huge);
    // A string of (1 << 20) nines followed by ".5" is kept whole as the number, two characters
    // longer than 1 << 20.
    EXPECT_EQ(s.Number.size(), (1 << 20) + 2);
    EXPECT_EQ(s.Unit, QStringLiteral("em"));
    // A var() reference has no leading number, so all of it becomes the unit.
    EXPECT_EQ(SplitEditValue(QStringLiteral("var(--x)")).Unit, QStringLiteral("var(--x)"));
    const TTextShadowFields f = ReadTextShadow(QStringLiteral("var(--s) calc(1px + 2px) ") + QString(1 << 20, u','));
    EXPECT_TRUE(f.BlackSwatch);
    EXPECT_EQ(ReadGradient(QStringLiteral("linear-gradient(") + QString(1 << 20, u'(')).Type, 0);
    // A shadow made only of double quotes must not leave two quotes side by side in the page. Its
    // quotes therefore cannot reach the quoted style attribute as written.
    EXPECT_FALSE(TextShadowPreviewPage(QString(), QString(), QString(1 << 20, u'"')).contains(QStringLiteral("\"\"")));
}
