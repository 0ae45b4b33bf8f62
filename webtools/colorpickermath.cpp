/*
 * Arithmetic behind the colour picker: RGB to HSV and back, hue wheel points and lightness bar
 * rows to values and back, palettes read from a data file, grids of extra colours, and checks of
 * the RGB and HSL field texts. The wheel functions take coordinates relative to the centre, so
 * WheelHueAt and WheelSaturationAt undo WheelPointOf up to rounding. A palette file that fails to
 * read gives an empty result instead of an exception.
 */
#include "colorpickermath.h"

#include "datafile.h"

#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

int Round(double Value) { return int(std::nearbyint(Value)); } // half to even in the default mode

// The trimmed text as an int, or Default when it is not an integer; IsNumber, when given, tells
// which case applied.
int FieldNumber(const QString &Text, int Default, bool *IsNumber = nullptr)
{
    bool ok = false;
    const int v = Text.trimmed().toInt(&ok);
    if (IsNumber)
        *IsNumber = ok;
    return ok ? v : Default;
}

} // namespace

QStringList ColorResultTypeNames()
{
    return {QStringLiteral("HEX"), QStringLiteral("HEX + names"), QStringLiteral("rgb"),
            QStringLiteral("rgba"), QStringLiteral("hsl"),         QStringLiteral("hsla")};
}

// Each test includes the bracket, so "rgba(" does not match "rgb(" and "hsla(" does not match
// "hsl(".
int ColorPickerFormatForText(const QString &Text, int Remembered)
{
    if (Text.contains(u"rgb("))
        return crtRgb;
    if (Text.contains(u"rgba("))
        return crtRgba;
    if (Text.contains(u"hsl("))
        return crtHsl;
    if (Text.contains(u"hsla("))
        return crtHsla;
    if (!Text.isEmpty())
        return crtHex;
    return Remembered;
}

// Example: 128 gives 50.196, so 50; 50 back gives 127.5, which rounds to the even 128.
int ColorByteToPercent(int Byte) { return Round(Byte / 255.0 * 100); }

int ColorPercentToByte(int Percent) { return Round(Percent / 100.0 * 255); }

// rc, gc and bc are each channel's distance below the maximum, scaled by the range. The offset 0,
// 2 or 4 picks the sector of the largest channel. Example: blue (0,0,255) gives h = 4 + 1 - 1 = 4,
// and 4/6 of 360 is 240.
void ColorToHSV(TColor Color, int &H, int &S, int &V)
{
    int r8, g8, b8;
    SplitColorRGB(Color, r8, g8, b8);
    const double r = r8 / 255.0, g = g8 / 255.0, b = b8 / 255.0;
    const double mx = std::max({r, g, b}), mn = std::min({r, g, b});
    V = Round(mx * 255);
    // Grey has no hue, and returning here avoids dividing by mx - mn, and by mx when the colour is
    // black.
    if (mx == mn) {
        H = S = 0;
        return;
    }
    S = Round((mx - mn) / mx * 255);
    const double rc = (mx - r) / (mx - mn), gc = (mx - g) / (mx - mn), bc = (mx - b) / (mx - mn);
    double h;
    if (r == mx)
        h = bc - gc;
    else if (g == mx)
        h = 2.0 + rc - bc;
    else
        h = 4.0 + gc - rc;
    h = std::fmod(h / 6.0, 1.0);
    if (h < 0)
        h += 1.0;
    // The modulo folds a rounded 360 back to 0, so the result is 0..359.
    H = Round(h * 360) % 360;
}

TColor HSVToColor(int H, int S, int V)
{
    S = std::clamp(S, 0, 255);
    V = std::clamp(V, 0, 255);
    if (S == 0)
        return MakeColorRGB(V, V, V);
    // c is the chroma, hp the 60-degree sector and x the middle component. Adding m afterwards
    // lifts all three channels up to the value.
    double h = std::fmod(double(H), 360.0);
    if (h < 0)
        h += 360;
    const double s = S / 255.0, v = V / 255.0;
    const double c = v * s;
    const double hp = h / 60.0;
    const double x = c * (1 - std::fabs(std::fmod(hp, 2.0) - 1));
    double r = 0, g = 0, b = 0;
    // After the wrap hp is below 6, so the default branch is sector 5.
    switch (int(hp)) {
    case 0: r = c, g = x; break;
    case 1: r = x, g = c; break;
    case 2: g = c, b = x; break;
    case 3: g = x, b = c; break;
    case 4: r = x, b = c; break;
    default: r = c, b = x; break;
    }
    const double m = v - c;
    return MakeColorRGB(Round((r + m) * 255), Round((g + m) * 255), Round((b + m) * 255));
}

int WheelHueAt(int X, int Y)
{
    // atan2(X, -Y) is the angle clockwise from straight up. Example: (10, 0) gives 90 + 360 = 450,
    // then 90; (0, -10) gives 360, which is kept.
    int h = Round(std::atan2(double(X), double(-Y)) * 180 / std::numbers::pi + 360);
    if (h > 360)
        h -= 360;
    else if (h < 0)
        h += 360;
    return h;
}

int WheelSaturationAt(int X, int Y, int R)
{
    if (R <= 0)
        return 255;
    // Example: d = 50 and R = 100 give 127.5, rounded to 128. Points on or beyond the rim give
    // full saturation.
    const int d = Round(std::hypot(double(X), double(Y)));
    return d >= R ? 255 : Round(255.0 * d / R);
}

void WheelPointOf(int H, int S, int R, double &X, double &Y)
{
    const double a = H * std::numbers::pi / 180;
    const double d = R * std::clamp(S, 0, 255) / 255.0;
    X = d * std::sin(a);
    Y = -d * std::cos(a);
}

int BarRowLightness(int Row, int Height)
{
    // Example: Height 200, Row 50 gives 150/200*100 = 75.
    return Height <= 0 ? 100 : Round(double(Height - Row) / Height * 100);
}

int BarLightnessAt(int Y, int Height, bool Saturated)
{
    int l = Height <= 0 ? 100 : 100 - Round(double(Y) / Height * 100);
    l = std::clamp(l, 0, 100);
    // A coloured pick stays within 2..98: 98 to 100 become 98, and 0 to 2 become 2.
    if (Saturated) {
        if (l > 97)
            l = 98;
        else if (l < 3)
            l = 2;
    }
    return l;
}

int BarMarkerY(int Lightness, int Height) { return Round((100 - Lightness) / 100.0 * Height); }

QStringList ReadPaletteNames(const QString &FileName)
{
    QStringList names;
    if (!QFileInfo(FileName).isFile())
        return names;
    try {
        const TMemDataFile file(FileName);
        QStringList lines;
        file.ReadSectionValues(QStringLiteral("Palettes"), lines);
        for (const QString &l : lines)
            if (!l.trimmed().isEmpty())
                names << l.trimmed();
    } catch (const std::exception &) {
        names.clear();
    }
    return names;
}

int PaletteDimension(const QString &Value)
{
    bool ok = false;
    const int n = Value.trimmed().toInt(&ok);
    return ok && n >= 1 && n <= 100 ? n : 10;
}

TColorPalette ReadPalette(const QString &FileName, const QString &Name)
{
    TColorPalette p;
    if (!QFileInfo(FileName).isFile())
        return p;
    QStringList lines;
    try {
        const TMemDataFile file(FileName);
        file.ReadSectionValues(Name, lines);
    } catch (const std::exception &) {
        return p;
    }
    // A line containing "%" is never a colour, and only "%cols" and "%rows" take effect. Without
    // "=", left(-1) keeps the whole line as the key with an empty value, so the size falls back to
    // 10.
    for (const QString &raw : lines) {
        const QString line = raw.trimmed();
        if (line.contains(u'%')) {
            const qsizetype eq = line.indexOf(u'=');
            const QString key = line.left(eq).trimmed().toLower();
            const QString value = eq < 0 ? QString() : line.mid(eq + 1);
            if (key == u"%cols")
                p.Cols = PaletteDimension(value);
            else if (key == u"%rows")
                p.Rows = PaletteDimension(value);
            continue;
        }
        p.Colors.append({HexToColor(line), line});
    }
    return p;
}

TExtraColorGrid LayoutExtraColors(const QString &Lines, int Cols, int ColWidth, int RowHeight)
{
    TExtraColorGrid g;
    g.Cols = Cols;
    g.ColWidth = ColWidth;
    g.RowHeight = RowHeight;
    QStringList lines = Lines.split(u'\n');
    for (QString &l : lines)
        l = l.trimmed();
    // Only trailing blank lines go, so a final newline does not count toward the 80-line limit.
    // Blank lines in between each take a cell.
    while (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    // Example: 90 lines at 10 columns of 24x18 give 15 columns of 16x12.
    if (lines.size() > 80) {
        g.RowHeight = Round(RowHeight / 1.5);
        g.ColWidth = Round(ColWidth / 1.5);
        g.Cols = Round(Cols * 1.5);
    }
    for (const QString &l : lines) {
        if (g.Colors.size() >= MaxExtraColors)
            break;
        g.Colors.append({HexToColor(ParseColorTextToHex(l)), l});
    }
    g.Cols = std::max(1, g.Cols);
    // Ceiling division: 31 colours in 15 columns give 3 rows, and with 12-pixel rows Height is 40.
    g.Rows = int((g.Colors.size() + g.Cols - 1) / g.Cols);
    g.Height = g.Rows * g.RowHeight + 4;
    return g;
}

int ColorGridIndex(int Col, int Row, int Cols, int Count)
{
    const int i = Col + Row * Cols;
    return Col < 0 || Row < 0 || Col >= Cols || i >= Count ? -1 : i;
}

bool ColorFromRgbFields(const QString &R, const QString &G, const QString &B, TColor &Color)
{
    // Because a non-number counts as 0, an empty field reads as 0, while 256 or -1 rejects all
    // three and leaves Color unchanged.
    const int r = FieldNumber(R, 0), g = FieldNumber(G, 0), b = FieldNumber(B, 0);
    for (const int v : {r, g, b})
        if (v < 0 || v > 255)
            return false;
    Color = MakeColorRGB(r, g, b);
    return true;
}

bool ColorFromHslFields(const QString &H, const QString &S, const QString &L, TColor &Color)
{
    int h = FieldNumber(H, 0);
    const int s = FieldNumber(S, 100), l = FieldNumber(L, 50);
    // Only values above range reject. A negative hue becomes 360, and a negative S or L becomes 0.
    if (h > 360 || s > 100 || l > 100)
        return false;
    if (h < 0)
        h = 360;
    Color = HSLToColor(h, std::max(0, s), std::max(0, l));
    return true;
}

QString ColorPickerResult(int Format, const QString &Name, const QString &ValueText)
{
    return Format == crtHexNames && !Name.isEmpty() ? Name : ValueText;
}
