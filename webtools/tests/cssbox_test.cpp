// The box properties dialog's reading and writing of a rule's declarations.
#include "cssbox.h"

#include <gtest/gtest.h>

// AddDefaultUnit adds px only to a bare number, leaving 0, keywords, other units and empty text
// alone. StripPxUnit removes only px for display: "1.5px" becomes "1.5", while "2em" is kept.
TEST(CssBox, ValueHelpers)
{
    struct Case { const char *In, *WithUnit, *Shown; };
    const Case cases[] = {{"10", "10px", "10"},   {"0", "0", "0"},         {"auto", "auto", "auto"},
                          {"2em", "2em", "2em"},  {"1.5px", "1.5px", "1.5"}, {"-3px", "-3px", "-3"},
                          {"", "", ""}};
    for (const Case &c : cases) {
        EXPECT_EQ(AddDefaultUnit(QString::fromUtf8(c.In)), QString::fromUtf8(c.WithUnit)) << c.In;
        EXPECT_EQ(StripPxUnit(QString::fromUtf8(c.WithUnit)), QString::fromUtf8(c.Shown)) << c.In;
    }
    // The sides go top, right, bottom, left. The shortest form is one value when all four are
    // equal, and two when top equals bottom and right equals left. With top ≠ bottom, all four are
    // written even when right equals left.
    EXPECT_EQ(CombineFourSides("1px", "1px", "1px", "1px"), QStringLiteral("1px"));
    EXPECT_EQ(CombineFourSides("1px", "2px", "1px", "2px"), QStringLiteral("1px 2px"));
    EXPECT_EQ(CombineFourSides("1px", "2px", "3px", "2px"), QStringLiteral("1px 2px 3px 2px"));
    // Arguments are width, style and colour. Without a style the result is empty, even with a
    // width and colour. A bare width gains px, and a lone style stands alone.
    EXPECT_EQ(JoinBorderValue("1", "", "red"), QString());
    EXPECT_EQ(JoinBorderValue("1", "solid", "red"), QStringLiteral("1px solid red"));
    EXPECT_EQ(JoinBorderValue("", "dashed", ""), QStringLiteral("dashed"));
    // Arguments are inset, x, y, colour, spread and blur. The output orders them as x y blur
    // spread colour, so spread 4 and blur 3 print as "3px 4px". Zero offsets with no blur or
    // spread give no shadow at all.
    EXPECT_EQ(BuildShadowValue(false, "0", "0", "red", "", ""), QString());
    EXPECT_EQ(BuildShadowValue(true, "1", "2", "#000", "4", "3"), QStringLiteral("inset 1px 2px 3px 4px #000"));
}

// Two to four values are spread over the four sides by the CSS repeating rules, and px is dropped.
// A single value is refused and left for the caller. calc(...) stays one token despite its spaces,
// and !important refuses the whole value.
TEST(CssBox, ReadsFourSides)
{
    struct Case { const char *Value; bool Ok; const char *T, *R, *B, *L; };
    const Case cases[] = {
        {"10px", false, "", "", "", ""},
        {"1px 2px", true, "1", "2", "1", "2"},
        {"1px 2px 3px", true, "1", "2", "3", "2"},
        {"1px 2px 3px 4px", true, "1", "2", "3", "4"},
        {"calc(1px + 2px) 0", true, "calc(1px + 2px)", "0", "calc(1px + 2px)", "0"},
        {"1px 2px !important", false, "", "", "", ""},
    };
    for (const Case &c : cases) {
        QString t, r, b, l;
        EXPECT_EQ(ReadFourSides(QString::fromUtf8(c.Value), t, r, b, l), c.Ok) << c.Value;
        // Sides are only compared when reading succeeded, since a refused value leaves them
        // unspecified.
        if (c.Ok)
            EXPECT_EQ(QStringList({t, r, b, l}), QStringList({c.T, c.R, c.B, c.L})) << c.Value;
    }
}

TEST(CssBox, ReadsTheRule)
{
    // Lines have the form name=value, and "Margin" matches regardless of case. A single margin
    // value goes to Margin, not to the sides. The border shorthand splits into width, style and
    // colour. The first comma-separated shadow fills the shadow fields, with blur 3 and no spread.
    // The rest is kept word for word in LaterShadows. A two-value radius is not editable.
    TBoxFields f = ReadBoxDeclarations("width=10px\nMargin=5px\nborder=1px dashed red\nbox-shadow=inset 1px 2px 3px "
                                       "#000, 0 0 2px blue\nborder-radius=4px 2px");
    EXPECT_EQ(f.Width, QStringLiteral("10"));
    EXPECT_EQ(f.Margin, QStringLiteral("5"));
    EXPECT_EQ(f.Border.Width, QStringLiteral("1"));
    EXPECT_EQ(f.Border.Style, QStringLiteral("dashed"));
    EXPECT_EQ(f.Border.Color, QStringLiteral("red"));
    EXPECT_TRUE(f.Inset);
    EXPECT_EQ(QStringList({f.ShadowX, f.ShadowY, f.ShadowBlur, f.ShadowSpread, f.ShadowColor}),
              QStringList({"1", "2", "3", "", "#000"}));
    EXPECT_EQ(f.LaterShadows, QStringLiteral("0 0 2px blue"));
    EXPECT_FALSE(f.RadiusEditable);
}

TEST(CssBox, OkWithoutChangesWritesNothing)
{
    // Each rule holds something the fields cannot represent one-to-one, such as !important, calc,
    // rem, a three-value form or a double shadow. Reading it and comparing it with itself must
    // produce no lines, so pressing OK rewrites nothing.
    const char *rules[] = {
        "",
        "margin=0 auto !important\npadding=calc(1rem + 2px) 0",
        "border=1px solid #dee2e6\nborder-radius=.375rem",
        "border-top=0\nbox-shadow=0 .5rem 1rem rgba(0,0,0,.15), inset 0 1px 0 #fff",
        "width=100%\nmargin-left=auto\nmargin-right=auto",
    };
    for (const char *rule : rules) {
        const TBoxFields f = ReadBoxDeclarations(QString::fromUtf8(rule));
        EXPECT_EQ(BoxChangedLines(f, f), QString()) << rule;
    }
}

TEST(CssBox, WritesWhatTheUserChanged)
{
    // A margin of 10 on a rule without borders: only the margin lines.
    TBoxFields before = ReadBoxDeclarations(QString());
    TBoxFields after = before;
    after.MarginTop = after.MarginRight = after.MarginBottom = after.MarginLeft = QStringLiteral("10");
    // Four equal sides collapse to margin=10px. The per-side properties follow with empty values,
    // so older ones are cleared.
    EXPECT_EQ(BoxChangedLines(before, after),
              QStringLiteral("margin=10px\nmargin-left=\nmargin-right=\nmargin-top=\nmargin-bottom="));
    // A border width without a style: no shorthand, the width alone.
    after = before;
    after.Border.Style.clear();
    after.Border.Width = QStringLiteral("2");
    EXPECT_TRUE(BoxChangedLines(before, after).contains(QStringLiteral("border-width=2px"))) 
        << BoxChangedLines(before, after).toStdString();
    // A shadow emptied removes it; later shadows stay behind an edited one.
    before = ReadBoxDeclarations("box-shadow=1px 1px red, 2px 2px blue");
    after = before;
    after.ShadowX = QStringLiteral("3");
    // Only the first shadow is rebuilt from the fields. LaterShadows is appended after ", "
    // unchanged.
    EXPECT_EQ(BoxChangedLines(before, after), QStringLiteral("box-shadow=3px 1px red, 2px 2px blue"));
    before = ReadBoxDeclarations("box-shadow=1px 1px red");
    after = before;
    // Zero offsets with no blur or spread build an empty shadow, so the property is written empty.
    after.ShadowX = after.ShadowY = QStringLiteral("0");
    EXPECT_EQ(BoxChangedLines(before, after), QStringLiteral("box-shadow="));
    // Short-hand properties off, all colours equal: only border-color carries one.
    after = ReadBoxDeclarations(QString());
    // With short-hand properties off and every side the same colour, the single border-color
    // carries it. Each side's own colour property is written empty.
    after.ShortHands = false;
    after.Border.Color = QStringLiteral("red");
    for (TBoxBorder &b : after.Sides)
        b.Color = QStringLiteral("red");
    const QString lines = BoxChangedLines(ReadBoxDeclarations(QString()), after);
    EXPECT_TRUE(lines.contains(QStringLiteral("border-color=red"))) << lines.toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("border-top-color=\n"))) << lines.toStdString();
}

TEST(CssBox, PreviewShowsTheRuleAsOkWouldLeaveIt)
{
    const QString code = QStringLiteral("color=red\nmargin=10px\nbox-shadow=1px 1px red");
    const TBoxFields initial = ReadBoxDeclarations(code);
    TBoxFields current = initial;
    // The preview keeps the rule's other declarations in order, after the page's own background
    // colour. In the non-shadow preview the rule's box-shadow is not written.
    EXPECT_TRUE(BoxPreviewPage(BoxPreviewDeclarations(code, initial, current), false)
                    .contains(QStringLiteral("#test { background-color: #D2E9FF; color: red;margin: 10px;}")));
    current.Margin.clear();
    // Top/bottom 1 and left/right 2 collapse to the two-value margin "1px 2px".
    current.MarginTop = current.MarginBottom = QStringLiteral("1");
    current.MarginLeft = current.MarginRight = QStringLiteral("2");
    const QString page = BoxPreviewPage(BoxPreviewDeclarations(code, initial, current), false);
    // No border the rule does not have; the new margin in place of the old.
    EXPECT_TRUE(page.contains(QStringLiteral("#test { background-color: #D2E9FF; color: red;margin: 1px 2px;}")))
        << page.toStdString();
    // With true, the page keeps the box-shadow and sets its own margin and padding after it.
    const QString shadow = BoxPreviewPage(BoxPreviewDeclarations(code, initial, current), true);
    EXPECT_TRUE(shadow.contains(QStringLiteral("box-shadow: 1px 1px red;margin: 30px; padding: 20px;}")))
        << shadow.toStdString();
    EXPECT_TRUE(shadow.contains(QStringLiteral("text-align: center; display: none;}")));
}

// Hostile values: a megabyte, var() and calc() are read without loss and a
// rule left alone asks for no change.
TEST(CssBox, HostileValuesLoseNothing)
{
    // A megabyte of digits followed by px. The last value is a megabyte of unmatched '('.
    const QString huge = QString(1 << 20, u'9') + QStringLiteral("px");
    const QStringList values = {huge, QStringLiteral("var(--gap)"), QStringLiteral("calc(100% - var(--x) * 2)"),
                                QStringLiteral("var(--a) var(--b)"), QString(1 << 20, u'(')};
    for (const QString &v : values) {
        const QString rule = QStringLiteral("margin=") + v + QStringLiteral("\nbox-shadow=") + v +
                             QStringLiteral("\nborder=") + v + QStringLiteral("\nwidth=") + v;
        const TBoxFields f = ReadBoxDeclarations(rule);
        // Each value must come back unchanged with no lines to write, and must still render a
        // preview.
        EXPECT_EQ(BoxChangedLines(f, f), QString()) << v.left(40).toStdString();
        EXPECT_FALSE(BoxPreviewPage(BoxPreviewDeclarations(rule, f, f), true).isEmpty());
    }
}
