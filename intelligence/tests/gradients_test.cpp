// Gradient values: read, compare and write in every form.
#include "langutil_gradients.h"

#include <gtest/gtest.h>

namespace {

// The unit alternatives, "|"-separated, for angles and for lengths, passed to the linear and
// radial parsers.
const TGradientUnits Units{QStringLiteral("deg|grad|rad|turn"), QStringLiteral("px|em|rem|%|vw|vh")};

// Builds a "background" declaration with fixed positions: the name starts at 10 and the value runs
// from 22 to 22 plus its length. LinearReadAndWritten expects Position to come out as 10, the
// name's start.
TCSSProperty Declaration(const QString &Value)
{
    TCSSProperty p;
    p.PropertyName = QStringLiteral("background");
    p.PropertyNameStart = 10;
    p.PropertyValueStart = 22;
    p.PropertyValueEnd = 22 + int(Value.size());
    p.PropertyValue = Value;
    return p;
}

// Values written as "-webkit-gradient" go to ParseWebkitGradient; all others go to
// ParseLinearGradient with Function as the name to look for. A failed parse is reported with
// EXPECT, and the test continues with whatever g holds.
TGradientFound Linear(const QString &Function, const QString &Value)
{
    TGradientFound g;
    const bool ok = Function == QLatin1String("-webkit-gradient")
                        ? ParseWebkitGradient(Declaration(Value), 0, g)
                        : ParseLinearGradient(Function, Declaration(Value), 0, Units, g);
    EXPECT_TRUE(ok) << qPrintable(Value);
    return g;
}

// Takes g by value, so the caller's copy keeps its function name. The target syntax of the text is
// chosen only by FunctionName.
QString Rewritten(TGradientFound g, const QString &Function)
{
    g.FunctionName = Function;
    return BuildLinearGradientText(g);
}

} // namespace

TEST(Gradients, VendorPrefixOf)
{
    // The prefix runs to and includes the second "-". "-x" has no second dash and is returned
    // whole, while a lone "-" gives nothing.
    EXPECT_EQ(VendorPrefixOf(QStringLiteral("-webkit-box-shadow")), QStringLiteral("-webkit-"));
    EXPECT_EQ(VendorPrefixOf(QStringLiteral("border")), QString());
    EXPECT_EQ(VendorPrefixOf(QStringLiteral("-x")), QStringLiteral("-x"));
    EXPECT_EQ(VendorPrefixOf(QStringLiteral("-")), QString());
}

TEST(Gradients, LinearReadAndWritten)
{
    // "to right" is read as a pair of points, left to right. With no stop positions given, the
    // first and last colors receive 0% and 100%.
    const TGradientFound g = Linear(QStringLiteral("linear-gradient"), QStringLiteral("linear-gradient(to right, red, blue)"));
    EXPECT_EQ(g.PointFrom, QStringLiteral("left"));
    EXPECT_EQ(g.PointTo, QStringLiteral("right"));
    EXPECT_EQ(g.Percent, QStringList({QStringLiteral("0%"), QStringLiteral("100%")}));
    EXPECT_EQ(g.Colors, QStringList({QStringLiteral("red"), QStringLiteral("blue")}));
    EXPECT_EQ(g.PropertyValue, QStringLiteral("(!!!)"));
    EXPECT_TRUE(g.AddedBeforeProperty);
    EXPECT_EQ(g.Position, 10);

    // Each case parses Value as Function, then rewrites it as Target. In the -webkit-gradient
    // form, stops become fractions of 1. Colors without positions are spread evenly between their
    // fixed neighbours, written to two decimals: three colors give 0, 0.5, 1, and four give 0,
    // 0.33, 0.67, 1. With "blue 50%" fixed at 0.5, white falls halfway from red at 0, at 0.25. An
    // angle maps between the syntaxes as old = 90deg − standard: 0deg becomes 90deg, and old
    // 180deg becomes −90, written 270deg. Text after the closing parenthesis, such as "no-repeat",
    // is kept, and commas inside rgba() do not split stops.
    struct
    {
        QString Function;
        QString Value;
        QString Target;
        QString Expected;
    } cases[] = {
        {QStringLiteral("linear-gradient"), QStringLiteral("linear-gradient(to right, red, blue)"),
         QStringLiteral("-moz-linear-gradient"), QStringLiteral("-moz-linear-gradient(left, red, blue)")},
        {QStringLiteral("linear-gradient"), QStringLiteral("linear-gradient(to right, red, blue)"),
         QStringLiteral("-webkit-gradient"),
         QStringLiteral("-webkit-gradient(linear, left, right, color-stop(0, red), color-stop(1, blue))")},
        {QStringLiteral("-webkit-linear-gradient"), QStringLiteral("-webkit-linear-gradient(top, #fff 10%, #000)"),
         QStringLiteral("linear-gradient"), QStringLiteral("linear-gradient(to bottom, #fff 10%, #000)")},
        {QStringLiteral("linear-gradient"), QStringLiteral("linear-gradient(to right, red, white, blue)"),
         QStringLiteral("-webkit-gradient"),
         QStringLiteral("-webkit-gradient(linear, left, right, color-stop(0, red), color-stop(0.5, white), color-stop(1, blue))")},
        {QStringLiteral("linear-gradient"), QStringLiteral("linear-gradient(to right, red, white, green, blue)"),
         QStringLiteral("-webkit-gradient"),
         QStringLiteral("-webkit-gradient(linear, left, right, color-stop(0, red), color-stop(0.33, white), "
                        "color-stop(0.67, green), color-stop(1, blue))")},
        {QStringLiteral("linear-gradient"), QStringLiteral("linear-gradient(to right, red, white, blue 50%, black)"),
         QStringLiteral("-webkit-gradient"),
         QStringLiteral("-webkit-gradient(linear, left, right, color-stop(0, red), color-stop(0.25, white), "
                        "color-stop(0.5, blue), color-stop(1, black))")},
        // A decimal position keeps its digits.
        {QStringLiteral("linear-gradient"), QStringLiteral("linear-gradient(to top left, red 33.5%, blue)"),
         QStringLiteral("-webkit-gradient"),
         QStringLiteral("-webkit-gradient(linear, bottom right, top left, color-stop(0.335, red), color-stop(1, blue))")},
        // Angles are turned between the syntaxes: older = 90deg - standard.
        {QStringLiteral("linear-gradient"), QStringLiteral("linear-gradient(45deg, red, blue)"),
         QStringLiteral("-moz-linear-gradient"), QStringLiteral("-moz-linear-gradient(45deg, red, blue)")},
        {QStringLiteral("linear-gradient"), QStringLiteral("linear-gradient(0deg, red, blue) no-repeat"),
         QStringLiteral("-webkit-linear-gradient"), QStringLiteral("-webkit-linear-gradient(90deg, red, blue) no-repeat")},
        {QStringLiteral("-webkit-linear-gradient"), QStringLiteral("-webkit-linear-gradient(180deg, red, blue)"),
         QStringLiteral("linear-gradient"), QStringLiteral("linear-gradient(270deg, red, blue)")},
        {QStringLiteral("linear-gradient"), QStringLiteral("linear-gradient(0.25turn, red, blue)"),
         QStringLiteral("linear-gradient"), QStringLiteral("linear-gradient(0.25turn, red, blue)")},
        {QStringLiteral("linear-gradient"), QStringLiteral("linear-gradient(red, rgba(0, 0, 0, .5) 20px)"),
         QStringLiteral("-o-linear-gradient"), QStringLiteral("-o-linear-gradient(red, rgba(0, 0, 0, .5) 20px)")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Rewritten(Linear(c.Function, c.Value), c.Target), c.Expected) << qPrintable(c.Value);
}

TEST(Gradients, AnglesAndWebkitForm)
{
    // An angle is stored in both PointFrom and PointTo.
    const TGradientFound a = Linear(QStringLiteral("linear-gradient"), QStringLiteral("linear-gradient(45deg, red, blue)"));
    EXPECT_EQ(a.PointFrom, QStringLiteral("45deg"));
    EXPECT_EQ(a.PointTo, QStringLiteral("45deg"));
    TGradientFound w = a;
    w.FunctionName = QStringLiteral("-webkit-gradient");
    // The -webkit-gradient form has no way to write an angle, so building it is refused.
    EXPECT_FALSE(CanBuildLinearGradient(w));
    // Never "to 45deg".
    EXPECT_EQ(Rewritten(a, QStringLiteral("repeating-linear-gradient")),
              QStringLiteral("repeating-linear-gradient(45deg, red, blue)"));

    // The from()/to() form fills the points ("left top" to "left bottom" gives top and bottom).
    // Its colors are not collected.
    const TGradientFound k = Linear(QStringLiteral("-webkit-gradient"),
                                    QStringLiteral("-webkit-gradient(linear, left top, left bottom, from(#fff), to(#000))"));
    EXPECT_EQ(k.PointFrom, QStringLiteral("top"));
    EXPECT_EQ(k.PointTo, QStringLiteral("bottom"));
    EXPECT_TRUE(k.Colors.isEmpty());
    // Numeric points such as "0 0" leave PointFrom empty. A stop of 0.5 is stored as "50%", and
    // one given as "100%" stays so.
    const TGradientFound s = Linear(QStringLiteral("-webkit-gradient"),
                                    QStringLiteral("-webkit-gradient(linear, 0 0, 0 100%, color-stop(0.5, red), color-stop(100%, blue))"));
    EXPECT_TRUE(s.PointFrom.isEmpty());
    EXPECT_EQ(s.Percent, QStringList({QStringLiteral("50%"), QStringLiteral("100%")}));
    EXPECT_EQ(s.Colors, QStringList({QStringLiteral("red"), QStringLiteral("blue")}));
    TGradientFound ignored;
    // Only the linear type of -webkit-gradient is read; a radial one is rejected.
    EXPECT_FALSE(ParseWebkitGradient(Declaration(QStringLiteral("-webkit-gradient(radial, 1 1, 0, 1 1, 5)")), 0, ignored));
    // "linear-gradient" is not read out of a longer name.
    EXPECT_FALSE(ParseLinearGradient(QStringLiteral("linear-gradient"),
                                     Declaration(QStringLiteral("repeating-linear-gradient(red, blue)")), 0, Units,
                                     ignored));
}

TEST(Gradients, Radial)
{
    struct
    {
        QString Function;
        QString Value;
        QString Shape, Size, Pos;
        QString Target;
        QString Expected;
    } cases[] = {
        {QStringLiteral("radial-gradient"), QStringLiteral("radial-gradient(circle closest-corner at center, red, blue)"),
         QStringLiteral("circle"), QStringLiteral("closest-corner"), QStringLiteral("center"),
         QStringLiteral("-webkit-radial-gradient"),
         QStringLiteral("-webkit-radial-gradient(center, circle closest-corner, red, blue)")},
        {QStringLiteral("radial-gradient"), QStringLiteral("radial-gradient(red, blue)"), QString(), QString(), QString(),
         QStringLiteral("-moz-radial-gradient"), QStringLiteral("-moz-radial-gradient(center, ellipse, red, blue)")},
        {QStringLiteral("radial-gradient"), QStringLiteral("radial-gradient(ellipse 20px 30px at 10% 20%, red, blue 80%)"),
         QStringLiteral("ellipse"), QStringLiteral("20px 30px"), QStringLiteral("10% 20%"),
         QStringLiteral("radial-gradient"),
         QStringLiteral("radial-gradient(ellipse 20px 30px at 10% 20%, red, blue 80%)")},
        {QStringLiteral("-webkit-radial-gradient"), QStringLiteral("-webkit-radial-gradient(50% 50%, circle cover, red, blue)"),
         QStringLiteral("circle"), QStringLiteral("farthest-corner"), QStringLiteral("50% 50%"),
         QStringLiteral("radial-gradient"), QStringLiteral("radial-gradient(circle farthest-corner at 50% 50%, red, blue)")},
    };
    for (const auto &c : cases) {
        TRadGradientFound g;
        ASSERT_TRUE(ParseRadialGradient(c.Function, Declaration(c.Value), 0, Units, g)) << qPrintable(c.Value);
        EXPECT_EQ(g.GradShape, c.Shape) << qPrintable(c.Value);
        EXPECT_EQ(g.GradSize, c.Size) << qPrintable(c.Value);
        EXPECT_EQ(g.GradPos, c.Pos) << qPrintable(c.Value);
        g.FunctionName = c.Target;
        EXPECT_EQ(BuildRadialGradientText(g), c.Expected) << qPrintable(c.Value);
    }
    // The return value of this parse is not checked.
    TRadGradientFound a, b;
    ParseRadialGradient(QStringLiteral("radial-gradient"), Declaration(QStringLiteral("radial-gradient(circle, red, blue)")), 0, Units, a);
    b = a;
    b.GradSize = QStringLiteral("closest-side");
    // With true, changing GradSize to closest-side here still compares equal. Changing GradPos
    // does not; with false the position is not compared.
    EXPECT_TRUE(RadialGradientsEqual(a, b, true));
    b.GradPos = QStringLiteral("top");
    EXPECT_FALSE(RadialGradientsEqual(a, b, true));
    EXPECT_TRUE(RadialGradientsEqual(a, b, false));
}

TEST(Gradients, LinearEquality)
{
    TGradientFound a = Linear(QStringLiteral("linear-gradient"), QStringLiteral("linear-gradient(to right, red, blue 50%)"));
    TGradientFound b = a;
    b.Percent[1].clear();
    // With true stop positions are compared, so the cleared second percent makes them differ; with
    // false it is ignored.
    EXPECT_FALSE(LinearGradientsEqual(a, b, true));
    EXPECT_TRUE(LinearGradientsEqual(a, b, false));
    b.PointTo = QStringLiteral("x"); // not compared
    EXPECT_TRUE(LinearGradientsEqual(a, b, false));
    // Colors are compared case-sensitively, so "Red" differs from "red".
    b.Colors[0] = QStringLiteral("Red");
    EXPECT_FALSE(LinearGradientsEqual(a, b, false));
    // The same direction written as angles of the two syntaxes.
    TGradientFound std0 = Linear(QStringLiteral("linear-gradient"), QStringLiteral("linear-gradient(0deg, red, blue)"));
    TGradientFound old90 = Linear(QStringLiteral("-moz-linear-gradient"), QStringLiteral("-moz-linear-gradient(90deg, red, blue)"));
    // With the function names made equal, 0deg read in the standard syntax and 90deg read from the
    // -moz- form compare equal under true.
    old90.FunctionName = std0.FunctionName;
    EXPECT_TRUE(LinearGradientsEqual(std0, old90, true));
}
