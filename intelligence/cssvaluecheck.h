#pragma once
// Low-level CSS value checkers shared by the CSS validator and the CSS code
// model: numbers with units, colours, url() values, quoted strings, and the
// colour parser that turns any CSS colour into "#RRGGBB".
//
// Positions are 1-based; the character after the end of a text reads as
// character 0. Every scan skips or stops at a whitespace set that the caller
// passes in (the validator adds "/" to it while it checks a value); the
// default set is tab, line feed, carriage return, blank and character 0.
// Nothing here keeps state between calls: the checkers are safe on any
// thread.
#include "langutil_scan.h"

#include <QList>
#include <QString>

// A number out of range inside a colour: where it starts (in the caller's
// coordinates) and how long it is.
struct TCssRangeProblem
{
    int Start = 0;
    int Length = 0;
};
using TCssRangeProblems = QList<TCssRangeProblem>;

// Tab, line feed, carriage return, blank and character 0.
const TCharSet &CssDefaultWhitespace();

// True when Text begins with a number of TypeItem ("<number>", "<length>",
// "<percentage>", "<angle>" ...). Signs: the sign characters allowed in
// front; Units: the type's units, "|"-separated (may be empty); AnyFollower:
// a number need not be followed by whitespace, ";" or ",". NumberText gets
// the number read ("0" put before a leading "."). End is raised to the
// position after what matched.
bool ValidateCssNumber(const QString &Text, const QString &Signs, QString &NumberText, const QString &TypeItem,
                       const QString &Units, bool IntegersOnly, bool AnyFollower, int &End,
                       const TCharSet &Whitespace = CssDefaultWhitespace());

// True for a colour name, a "#" form with 3, 6 or 8 lower-case hexadecimal
// digits, or an rgb(), rgba(), hsl() or hsla() function at the start of
// Text; End is set after it. Numbers out of range are listed in Problems
// (offset by Start - 1) and leave the colour valid. InsideRun: the text
// comes lower-cased from a validation run; otherwise names are compared
// without regard to case.
bool ValidateCssColor(int Start, const QString &Text, int &End, bool InsideRun, TCssRangeProblems &Problems,
                      const TCharSet &Whitespace = CssDefaultWhitespace());

// True for a valid url() value at the start of Text ("url(" or "url" and
// whitespace before the "("). Mode 1 is strict (no double blank, no blank
// inside an unquoted address), any other value lenient. On success End gets
// the larger of its old value and the position after the ")".
bool ValidateCssUrl(const QString &Text, int &End, int Mode, const TCharSet &Whitespace = CssDefaultWhitespace());

// From the opening quote at Position to the next Quote not preceded by a
// backslash: Position ends after it. False, with Position at Length + 1, when
// the string is not closed.
bool SkipCssQuotedString(const QString &Text, int &Position, QChar Quote);

// A colour at the start of Text, normalised into ColorText as "#RRGGBB" in
// upper case ("#RGB" doubled); End is the length of the colour text read.
bool ParseCssColorFunction(const QString &Text, QString &ColorText, int &End);

// "50%" of Maximum, or an integer; 0 when unreadable. Halves round to even.
int ParsePercentOrInteger(const QString &Text, int Maximum);
// A hue in degrees from "120", "50%", "90deg", "100grad", "1.5rad" or
// "0.5turn"; decimals read with "." whatever the locale.
int ParseHueAngle(const QString &Text);
// Halves to even.
int RoundHalfEven(double Value);
