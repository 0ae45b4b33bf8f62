#pragma once
// The arithmetic of the colour picker dialog: output formats, the HSV
// colour wheel and the lightness bar, palettes from "colors.ini" and the
// grids of document and project colours. No widgets here.
#include "colors.h"

#include <QList>
#include <QString>
#include <QStringList>

struct TColorData
{
    TColor Color = NoColorValue;
    QString Code; // the text the colour was read from
};
using TColorDataArray = QList<TColorData>;

// The output formats in the order of the format list (index = FormatColorText's Format).
QStringList ColorResultTypeNames();
enum : int { crtHex = 0, crtHexNames = 1, crtRgb = 2, crtRgba = 3, crtHsl = 4, crtHsla = 5 };

// The format a colour text opens in (Text already lower-cased): "rgb(" gives
// rgb, otherwise "rgba(" rgba, "hsl(" hsl, "hsla(" hsla; any other non-empty
// text hex; an empty text keeps Remembered.
int ColorPickerFormatForText(const QString &Text, int Remembered);

// Byte (0-255) to percent (0-100) and back, rounded half to even.
int ColorByteToPercent(int Byte);
int ColorPercentToByte(int Percent);

// Hue 0-360 (360 is red as 0 is), saturation and value 0-255.
void ColorToHSV(TColor Color, int &H, int &S, int &V);
TColor HSVToColor(int H, int S, int V);

// The wheel of radius R (half the image height): hue and saturation byte
// under the point (X, Y) given relative to the wheel's centre. Hue 0 is
// straight up and grows clockwise.
int WheelHueAt(int X, int Y);
int WheelSaturationAt(int X, int Y, int R);
// Where the marker for hue H and saturation byte S lies, relative to the centre.
void WheelPointOf(int H, int S, int R, double &X, double &Y);

// The lightness bar of Height rows: the lightness of row Row (top row 100),
// and the lightness picked at Y: 100 - Y/Height*100 rounded, kept within
// 2..98 when the colour is not grey (Saturated).
int BarRowLightness(int Row, int Height);
int BarLightnessAt(int Y, int Height, bool Saturated);
// The middle of the bar's marker for a lightness.
int BarMarkerY(int Lightness, int Height);

// A palette of "colors.ini": its colours and grid size.
struct TColorPalette
{
    TColorDataArray Colors;
    int Cols = 10;
    int Rows = 10;
};
// The names of the section "Palettes" in order (empty when the file or the
// section is missing).
QStringList ReadPaletteNames(const QString &FileName);
// The palette of section Name: each line without "%" is a colour; the
// settings "%cols" and "%rows" give the grid (10 when missing, not a number,
// or outside 1..100).
TColorPalette ReadPalette(const QString &FileName, const QString &Name);
int PaletteDimension(const QString &Value);

// The grid of document or project colours: one colour per line of Lines,
// at most 151; more than 80 lines make the grid denser (cells divided by
// 1.5, columns multiplied by 1.5). Height is rows * row height + 4.
struct TExtraColorGrid
{
    TColorDataArray Colors;
    int Cols = 0;
    int Rows = 0;
    int ColWidth = 0;
    int RowHeight = 0;
    int Height = 0;
};
inline constexpr int MaxExtraColors = 151;
TExtraColorGrid LayoutExtraColors(const QString &Lines, int Cols, int ColWidth, int RowHeight);

// The colour index of a grid cell; -1 past the colours.
int ColorGridIndex(int Col, int Row, int Cols, int Count);

// The colour of R, G and B field texts: a text that is not a number counts
// as 0; false (keep the shown colour) when any value is below 0 or above 255.
bool ColorFromRgbFields(const QString &R, const QString &G, const QString &B, TColor &Color);
// The colour of H, S and L field texts (0, 100, 50 when not numbers); false
// when H is not within 0..360 or S or L not within 0..100.
bool ColorFromHslFields(const QString &H, const QString &S, const QString &L, TColor &Color);

// What OK gives: the colour's name with "HEX + names" when it has one, else the value text.
QString ColorPickerResult(int Format, const QString &Name, const QString &ValueText);
