#pragma once
// Colour values and the colour texts of HTML and CSS: hex forms, names,
// rgb(a) and hsl(a), and HSL arithmetic.
//
// A colour value is a 32-bit integer 00BBGGRR (red in the lowest byte).
// NoColorValue (1FFFFFFF hex) means "no colour chosen". A value whose top
// byte is FF is a system colour: its low byte is the index of a system colour
// whose current value comes from the installed resolver (see
// SetSystemColorResolver; the widgets library installs one over QPalette).
//
// Names come from "colors.ini" in the program's data folder: section
// "NameToColor" maps a name to its bare hex text (RRGGBB), section
// "ColorToName" a hex text to a name. The table is read once and again only
// when the file changes; names and hex keys are looked up ignoring case.
#include <QString>

#include <functional>

using TColor = qint32;

constexpr TColor NoColorValue = 0x1FFFFFFF;
constexpr int HSLMaxHue = 360;
constexpr int HSLMaxSat = 100;
constexpr int HSLMaxLum = 100;

// Red and blue bytes exchanged, top byte cleared.
TColor SwapRedBlue(TColor Color);
TColor SwapRedBlueBytes(TColor Color);
void SplitColorRGB(TColor Color, int &R, int &G, int &B);
TColor MakeColorRGB(int R, int G, int B);
// Hue 0-360 (not clamped), Sat and Lum 0-100 (clamped).
TColor HSLToColor(int Hue, int Sat, int Lum);
void ColorToHSL(TColor Color, int &Hue, int &Sat, int &Lum);

// "#RRGGBB" or "#RGB" ("#" optional; digits after the sixth ignored) to a
// colour; an empty, short or unreadable text gives NoColorValue.
TColor HexToColor(const QString &Text);
// "#RRGGBB" in upper case; NoColorValue gives "".
QString ColorToHex(TColor Color);
// As ColorToHex, with a system colour replaced by its current value first.
QString ColorToHexResolved(TColor Color);
// RRGGBB to BBGGRR and back.
QString RgbHexToBgrHex(const QString &Text);
// After one leading "#" and doubling a three-digit form: 6 or 8 hex digits.
bool IsHexColor(const QString &Text);
// IsHexColor, or a text beginning with "rgb(", "hsl(", "rgba(" or "hsla("
// (case-sensitive) that holds ")".
bool IsColorValue(const QString &Text);

// The name of a hex colour text ("#" optional) from the colour table, trimmed;
// "" when there is none.
QString LookupColorName(const QString &HexText);
// The table's hex text of a colour name; the name itself (without a leading
// "#") when there is none.
QString LookupNamedColor(const QString &Name);
// Any CSS colour text (hex, name, rgb, rgba, hsl, hsla) to a bare hex text in
// ColorText ("" when unusable); AlphaText is the fourth component of the
// rgba and hsla forms in shortest decimal form, else "1".
void ParseColorText(const QString &Text, QString &AlphaText, QString &ColorText);
QString ParseColorTextToHex(const QString &Text);
// Format 0 and 1: "#RRGGBB"; 2: "rgb(R, G, B)"; 3: "rgba(R, G, B, A)";
// 4: "hsl(H, S%, L%)"; 5: "hsla(H, S%, L%, A)"; anything else "".
QString FormatColorText(TColor Color, int Format, const QString &AlphaText);

// The current RGB value (00BBGGRR) of a system colour index; the same value
// for a colour that is no system colour.
TColor ResolveSystemColor(TColor Color);
// Installs the function that gives the current value of system colour Index
// (0-30 as in the classic system colour table). Without one, fixed light
// defaults are used.
void SetSystemColorResolver(std::function<TColor(int Index)> Resolver);
