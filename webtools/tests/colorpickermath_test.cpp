// The colour picker's arithmetic: output formats against python3's
// colorsys, the wheel and the lightness bar, palettes and the grids of
// document colours, the number fields' ranges.
#include "colorpickermath.h"

#include "programfolder.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Turns a QString into the std::string that gtest can stream into a failure message.
std::string PickerStd(const QString &S) { return S.toStdString(); }

// python3 writes, per #RGB colour, the lines of formats 0-5 and its HSV.
const char *const ColorsysScript = R"PY(
import colorsys
for r in range(16):
    for g in range(16):
        for b in range(16):
            R, G, B = r * 17, g * 17, b * 17
            h, l, s = colorsys.rgb_to_hls(R / 255, G / 255, B / 255)
            H, S, L = round(h * 360), round(s * 100), round(l * 100)
            hv, sv, vv = colorsys.rgb_to_hsv(R / 255, G / 255, B / 255)
            print("#%02X%02X%02X|#%02X%02X%02X|rgb(%d, %d, %d)|rgba(%d, %d, %d, 0.5)|hsl(%d, %d%%, %d%%)|hsla(%d, %d%%, %d%%, 0.5)|%d %d %d"
                  % (R, G, B, R, G, B, R, G, B, R, G, B, H, S, L, H, S, L,
                     round(hv * 360) % 360, round(sv * 255), round(vv * 255)))
)PY";

} // namespace

// The script prints one line for each colour whose channels are multiples of 17 (0x00, 0x11 …
// 0xFF), which gives 16³ = 4096 lines. Each line is checked against FormatColorText and
// ColorToHSV, and the HSV result must convert back to the same colour.
TEST(ColorPickerMath, EveryFormatOfEveryShortHexColourMatchesColorsys)
{
    QProcess python;
    python.start(QStringLiteral("python3"), {QStringLiteral("-c"), QString::fromLatin1(ColorsysScript)});
    // If python3 cannot start, or runs for more than 60 seconds, waitForFinished returns false and
    // the test stops here.
    ASSERT_TRUE(python.waitForFinished(60000));
    // SkipEmptyParts drops the empty piece after the final newline, so a complete run yields
    // exactly 4096 lines.
    const QStringList lines = QString::fromLatin1(python.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 4096);
    int mismatches = 0;
    for (int i = 0; i < 4096; ++i) {
        const int r = (i >> 8) * 17, g = ((i >> 4) & 15) * 17, b = (i & 15) * 17;
        const TColor c = MakeColorRGB(r, g, b);
        // Each line has seven '|'-separated fields: the six format texts, then the "h s v" triple.
        const QStringList expected = lines[i].split(u'|');
        ASSERT_EQ(expected.size(), 7);
        // Formats 0 to 5 are checked against the script's columns: two uppercase #RRGGBB texts,
        // then rgb, rgba, hsl and hsla. The alpha text "0.5" matches the fixed 0.5 the script
        // prints. Every mismatch is counted, but only the first nine are reported, so a systematic
        // error does not flood the log.
        for (int format = 0; format <= 5; ++format)
            if (FormatColorText(c, format, QStringLiteral("0.5")) != expected[format] && ++mismatches < 10)
                ADD_FAILURE() << PickerStd(FormatColorText(c, format, QStringLiteral("0.5"))) << " != "
                              << PickerStd(expected[format]);
        // The expected triple is a hue in whole degrees taken modulo 360, followed by saturation
        // and value scaled to 0-255.
        int h, s, v;
        ColorToHSV(c, h, s, v);
        if (QStringLiteral("%1 %2 %3").arg(h).arg(s).arg(v) != expected[6] && ++mismatches < 10)
            ADD_FAILURE() << "HSV of " << PickerStd(expected[0]) << ": " << h << " " << s << " " << v << " != "
                          << PickerStd(expected[6]);
        // And back: the HSV triple gives the colour again (within one step).
        int r2, g2, b2;
        // A tolerance of two per channel absorbs the rounding of hue to whole degrees and of
        // saturation and value to 0-255 steps.
        SplitColorRGB(HSVToColor(h, s, v), r2, g2, b2);
        if ((std::abs(r2 - r) > 2 || std::abs(g2 - g) > 2 || std::abs(b2 - b) > 2) && ++mismatches < 10)
            ADD_FAILURE() << "HSV round trip of " << PickerStd(expected[0]);
    }
    // Catches any mismatch beyond the ninth, which was counted but never reported.
    EXPECT_EQ(mismatches, 0);
}

// The format comes from the text's leading function name: rgb, rgba, hsl or hsla. A hex code or a
// colour name gives crtHex, and only an empty text falls back to the remembered format.
TEST(ColorPickerMath, FormatOfTheOpeningText)
{
    // Remembered is the format passed in as the last one used, and Format is the one expected
    // back.
    const struct
    {
        const char *Text; // as the dialog gets it: lower-cased
        int Remembered;
        int Format;
    } cases[] = {
        {"rgba(255, 0, 0, 0.5)", crtHex, crtRgba}, // typed "RGBA(" in capitals
        {"rgb(1, 2, 3)", crtHsla, crtRgb},
        {"hsl(0, 100%, 50%)", crtHex, crtHsl},
        {"hsla(0, 100%, 50%, 0.3)", crtHex, crtHsla},
        {"red", crtRgb, crtHex},
        {"#ff0000", crtHsl, crtHex},
        {"", crtHsla, crtHsla}, // an empty text keeps the last format
        {"", crtHexNames, crtHexNames},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ColorPickerFormatForText(QString::fromLatin1(c.Text), c.Remembered), c.Format) << c.Text;
}

TEST(ColorPickerMath, WheelAndBar)
{
    // Red straight up (read as 360, as red is), the hue growing clockwise;
    // saturation from the centre out.
    const struct
    {
        // X and Y are offsets from the wheel's centre on a 100-pixel radius, with Y growing
        // downwards, so (0, -100) is straight up. The rows (1, -100) → 1 and (-1, -100) → 359 fix
        // the clockwise direction. Saturation is 255 × distance / radius: half the radius gives
        // 127.5, read as 128. The point (0, -300) shows that any distance past the rim still reads
        // as 255.
        int X, Y, Hue, Sat;
    } wheel[] = {
        {0, -100, 360, 255}, {100, 0, 90, 255},  {0, 100, 180, 255},   {-100, 0, 270, 255},
        {0, 0, 360, 0},      {0, -50, 360, 128}, {-1, -100, 359, 255}, {0, -300, 360, 255},
        {1, -100, 1, 255},
    };
    for (const auto &w : wheel) {
        EXPECT_EQ(WheelHueAt(w.X, w.Y), w.Hue) << w.X << "," << w.Y;
        EXPECT_EQ(WheelSaturationAt(w.X, w.Y, 100), w.Sat) << w.X << "," << w.Y;
    }
    // The marker lands where picking reads the same hue and saturation.
    double x, y;
    // WheelPointOf writes the marker offset for hue 120 and saturation 200. Rounding that offset
    // to whole pixels keeps the hue exact, but one pixel of radius is about 2.55 saturation steps
    // (255 / 100), hence the tolerance of 3 around 200.
    WheelPointOf(120, 200, 100, x, y);
    EXPECT_EQ(WheelHueAt(int(std::lround(x)), int(std::lround(y))), 120);
    EXPECT_NEAR(WheelSaturationAt(int(std::lround(x)), int(std::lround(y)), 100), 200, 3);

    // The bar: the top row white; picking its very top gives 98 for a
    // saturated colour, 100 for a grey; the bottom 2 and 0.
    const struct
    {
        // Y is a row in a bar 255 pixels high. Saturated says whether the picked colour has any
        // saturation, which moves the ends of the range from 100/0 to 98/2.
        int Y;
        bool Saturated;
        int Lightness;
    } bar[] = {{0, true, 98},   {0, false, 100}, {255, true, 2},  {255, false, 0},
               {3, true, 98},   {128, true, 50}, {-10, false, 100}, {300, false, 0}};
    // Rows outside the bar are clamped: -10 reads as the top (100) and 300 as the bottom (0). Row
    // 3 still reads 98 for a saturated colour, and row 128 reads 50.
    for (const auto &b : bar)
        EXPECT_EQ(BarLightnessAt(b.Y, 255, b.Saturated), b.Lightness) << b.Y << " " << b.Saturated;
    // BarRowLightness gives the lightness painted on a row: 100 on row 0 and 0 on row 254, the
    // last of 255 rows. BarMarkerY maps lightness 0 to y = 255, the full height.
    EXPECT_EQ(BarRowLightness(0, 255), 100);
    EXPECT_EQ(BarRowLightness(254, 255), 0);
    EXPECT_EQ(BarMarkerY(100, 255), 0);
    EXPECT_EQ(BarMarkerY(0, 255), 255);
}

TEST(ColorPickerMath, NumberFieldsOutOfRangeKeepTheColour)
{
    const struct
    {
        const char *R, *G, *B;
        bool Taken;
        // Color is only compared for rows that are taken. For refused rows it is unused, because
        // got must keep its seed value.
        TColor Color;
    } rgb[] = {
        {"255", "0", "0", true, MakeColorRGB(255, 0, 0)},
        {"256", "0", "0", false, 0},
        {"-1", "0", "0", false, 0}, // a negative value is no colour either
        {"0", "-200", "10", false, 0},
        {"x", "", "7", true, MakeColorRGB(0, 0, 7)},
    };
    for (const auto &c : rgb) {
        // The value is seeded with a marker colour so that a refused set of fields can be shown to
        // leave the colour untouched. The row "x", "", "7" is accepted as (0, 0, 7), so unreadable
        // or empty fields count as 0. Any value above 255 or below 0 refuses the whole set.
        TColor got = 0x123456;
        EXPECT_EQ(ColorFromRgbFields(QString::fromLatin1(c.R), QString::fromLatin1(c.G), QString::fromLatin1(c.B), got),
                  c.Taken)
            << c.R << " " << c.G << " " << c.B;
        EXPECT_EQ(got, c.Taken ? c.Color : TColor(0x123456));
    }
    const struct
    {
        const char *H, *S, *L;
        bool Taken;
    } hsl[] = {{"360", "100", "50", true}, {"361", "100", "50", false}, {"0", "101", "50", false},
               {"0", "100", "101", false}, {"", "", "", true}};
    // Hue is accepted from 0 to 360, and saturation and lightness from 0 to 100. Three empty
    // fields are accepted.
    for (const auto &c : hsl) {
        TColor got = 0;
        EXPECT_EQ(ColorFromHslFields(QString::fromLatin1(c.H), QString::fromLatin1(c.S), QString::fromLatin1(c.L), got),
                  c.Taken)
            << c.H << " " << c.S << " " << c.L;
    }
    TColor red = 0;
    // Hue 360 with full saturation and half lightness gives pure red, the same as hue 0.
    ASSERT_TRUE(ColorFromHslFields(QStringLiteral("360"), QStringLiteral("100"), QStringLiteral("50"), red));
    EXPECT_EQ(ColorToHex(red), QStringLiteral("#FF0000"));
}

TEST(ColorPickerMath, PalettesAndTheirGridSizes)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("colors.ini"));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The [Palettes] section lists the section names one per line. Each palette section holds
    // %cols and %rows followed by one colour per line, with or without '#', in long or three-digit
    // form.
    f.write("[Palettes]\nZero\nWide\nNone\n\n"
            "[Zero]\n%cols=0\n%rows=0\n#FF0000\n00ff00\n#00F\n\n"
            "[Wide]\n%cols=100\n%rows=101\nFFFFFF\n\n"
            "[None]\n%cols=abc\n");
    f.close();
    EXPECT_EQ(ReadPaletteNames(file), (QStringList{"Zero", "Wide", "None"}));
    // 0 columns or rows would divide the grid by zero: they count as 10.
    const TColorPalette zero = ReadPalette(file, QStringLiteral("Zero"));
    // A column or row count of 0 falls back to 10.
    EXPECT_EQ(zero.Cols, 10);
    EXPECT_EQ(zero.Rows, 10);
    ASSERT_EQ(zero.Colors.size(), 3);
    EXPECT_EQ(ColorToHex(zero.Colors[1].Color), QStringLiteral("#00FF00"));
    // Code keeps the text as written (#00F), while Color holds the parsed value.
    EXPECT_EQ(zero.Colors[2].Code, QStringLiteral("#00F"));
    const TColorPalette wide = ReadPalette(file, QStringLiteral("Wide"));
    EXPECT_EQ(wide.Cols, 100);
    // A row count of 101 falls back to 10, while 100 columns are kept.
    EXPECT_EQ(wide.Rows, 10);
    // A non-numeric %cols with no colour lines gives an empty palette. A missing file gives empty
    // results below rather than an error.
    EXPECT_TRUE(ReadPalette(file, QStringLiteral("None")).Colors.isEmpty());
    EXPECT_TRUE(ReadPaletteNames(dir.filePath(QStringLiteral("missing.ini"))).isEmpty());
    EXPECT_TRUE(ReadPalette(dir.filePath(QStringLiteral("missing.ini")), QStringLiteral("Zero")).Colors.isEmpty());

    // The shipped palettes fill their grids.
    const QString shipped = ProgramDataFolder() + QStringLiteral("/colors.ini");
    // The shipped colors.ini is read from the program's data folder and must list at least three
    // palettes.
    const QStringList names = ReadPaletteNames(shipped);
    ASSERT_GE(names.size(), 3);
    for (const QString &name : names) {
        const TColorPalette p = ReadPalette(shipped, name);
        EXPECT_FALSE(p.Colors.isEmpty()) << PickerStd(name);
        // Every colour must fit in the Cols × Rows grid and must parse to something other than
        // NoColorValue.
        EXPECT_LE(p.Colors.size(), p.Cols * p.Rows) << PickerStd(name);
        for (const TColorData &c : p.Colors)
            EXPECT_NE(c.Color, NoColorValue) << PickerStd(name) << " " << PickerStd(c.Code);
    }
    // 216 is 6 × 6 × 6, the six levels of each channel.
    EXPECT_EQ(ReadPalette(shipped, QStringLiteral("Web Safe Colors")).Colors.size(), 216);
}

TEST(ColorPickerMath, DocumentColourGrids)
{
    // Builds N distinct lines "#000000", "#000001" … with each number in zero-padded six-digit
    // hex.
    const auto lines = [](int N) {
        QStringList l;
        for (int i = 0; i < N; ++i)
            l << QStringLiteral("#%1").arg(i, 6, 16, QLatin1Char('0'));
        return l.join(u'\n');
    };
    const struct
    {
        int Lines;
        // The expected count, grid shape and cell width for each line count. Rows are the count
        // divided by the columns, rounded up: 21 / 20 → 2 and 81 / 30 → 3.
        int Colors, Cols, Rows, Cell;
    } cases[] = {
        {0, 0, 20, 0, 16},    {1, 1, 20, 1, 16},    {20, 20, 20, 1, 16},   {21, 21, 20, 2, 16},
        {80, 80, 20, 4, 16},  {81, 81, 30, 3, 11},  {151, 151, 30, 6, 11}, {200, 151, 30, 6, 11},
    };
    for (const auto &c : cases) {
        // Up to 80 colours, the grid uses 20 columns of 16-pixel cells. From 81 colours it
        // switches to 30 columns of 11 pixels. 200 lines yield only 151 colours. The height is
        // rows × cell + 4, for example 6 × 11 + 4 = 70, and zero lines give a height of 4.
        const TExtraColorGrid g = LayoutExtraColors(lines(c.Lines), 20, 16, 16);
        EXPECT_EQ(g.Colors.size(), c.Colors) << c.Lines;
        EXPECT_EQ(g.Cols, c.Cols) << c.Lines;
        EXPECT_EQ(g.Rows, c.Rows) << c.Lines;
        EXPECT_EQ(g.ColWidth, c.Cell) << c.Lines;
        EXPECT_EQ(g.Height, c.Rows * c.Cell + 4) << c.Lines;
    }
    // Colour names and functions are read as colours too.
    const TExtraColorGrid named = LayoutExtraColors(QStringLiteral("red\nrgb(0, 0, 255)\n"), 20, 16, 16);
    ASSERT_EQ(named.Colors.size(), 2);
    EXPECT_EQ(ColorToHex(named.Colors[0].Color), QStringLiteral("#FF0000"));
    EXPECT_EQ(ColorToHex(named.Colors[1].Color), QStringLiteral("#0000FF"));
    // The index is row × columns + column. Cell (0, 1) in 20 columns is 20, which is valid among
    // 21 colours. Cell (1, 1) would be 21, one past the end, so it gives -1. Column 20 lies
    // outside a 20-column row, so it gives -1 even with 100 colours.
    EXPECT_EQ(ColorGridIndex(1, 1, 20, 21), -1);
    EXPECT_EQ(ColorGridIndex(0, 1, 20, 21), 20);
    EXPECT_EQ(ColorGridIndex(20, 0, 20, 100), -1);
}

// Only the crtHexNames format with a non-empty name returns the name. Every other case returns the
// hex code.
TEST(ColorPickerMath, OkGivesTheNameOnlyWithHexAndNames)
{
    EXPECT_EQ(ColorPickerResult(crtHexNames, QStringLiteral("red"), QStringLiteral("#FF0000")), QStringLiteral("red"));
    EXPECT_EQ(ColorPickerResult(crtHexNames, QString(), QStringLiteral("#FF0001")), QStringLiteral("#FF0001"));
    EXPECT_EQ(ColorPickerResult(crtHex, QStringLiteral("red"), QStringLiteral("#FF0000")), QStringLiteral("#FF0000"));
}
