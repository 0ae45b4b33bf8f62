#pragma once
// The gradient value model behind vendor-prefix rewriting: a gradient inside
// a declaration value read into a record, two records compared, and a record
// written back in any of its forms: "linear-gradient" and "radial-gradient"
// (and their "repeating-" forms), the vendor-prefixed older syntax, and
// "-webkit-gradient(linear, ...)".
//
// Angles: the older syntax measures from the east and counter-clockwise, the
// standard one from the north and clockwise, so an angle read in one syntax
// is turned (older = 90deg - standard, modulo 360) when written in the other.
#include "langutil_css.h"

#include <QString>
#include <QStringList>

// Unit lists of the rule file ("|"-separated).
struct TGradientUnits
{
    QString Angle;  // "<angle>" units
    QString Length; // "<length>" units
};

struct TGradientFound
{
    int Position = 0;                 // where variants go: before a standard function's declaration, after a prefixed one's value
    bool AddedBeforeProperty = false;
    int PropertyIndex = 0;
    QString PropertyName;             // lower case
    QString PropertyValue;            // the value with the gradient call replaced by "(!!!)"
    QString FunctionName;
    QString PointFrom;                // side words ("bottom left"), or the angle as written
    QString PointTo;
    bool AngleStandard = true;        // an angle in PointFrom/PointTo was read in the standard syntax
    QStringList Percent;              // stop positions as written ("" when none)
    QStringList Colors;
};

struct TRadGradientFound
{
    int Position = 0;
    bool AddedBeforeProperty = false;
    int PropertyIndex = 0;
    QString PropertyName;
    QString PropertyValue;
    QString FunctionName;
    QString GradPos;   // the centre as written
    QString GradAngle; // older syntax only
    QString GradShape; // "circle", "ellipse" or ""
    QString GradSize;  // a size keyword, one or two lengths, or ""
    QStringList Percent;
    QStringList Colors;
};

// "-webkit-" of "-webkit-box-shadow"; the whole name when no second "-"
// follows the first; "" for a name without a leading "-" or of one character.
QString VendorPrefixOf(const QString &Name);

// The next argument of a call from Position, trimmed; "" when there are no
// more. Position ends past a "," or on the closing ")".
QString ReadGradientArgument(const QString &Text, int &Position);

bool ParseLinearGradient(const QString &FunctionName, const TCSSProperty &Property, int PropertyIndex,
                         const TGradientUnits &Units, TGradientFound &Found);
bool ParseWebkitGradient(const TCSSProperty &Property, int PropertyIndex, TGradientFound &Found);
bool ParseRadialGradient(const QString &FunctionName, const TCSSProperty &Property, int PropertyIndex,
                         const TGradientUnits &Units, TRadGradientFound &Found);
void ParseRadialShapeSize(TRadGradientFound &Found, const QString &Argument);
// From the sides named by the flags: the vertical part first ("bottom left").
void GradientDirectionPoints(bool FromTop, bool FromBottom, bool FromLeft, bool FromRight, bool ToTop, bool ToBottom,
                             bool ToLeft, bool ToRight, QString &PointFrom, QString &PointTo);

bool LinearGradientsEqual(const TGradientFound &A, const TGradientFound &B, bool Strict);
bool RadialGradientsEqual(const TRadGradientFound &A, const TRadGradientFound &B, bool Strict);
bool CanBuildLinearGradient(const TGradientFound &Found);
// The declaration value with the gradient written in the form of the
// record's FunctionName (every "(!!!)" replaced).
QString BuildLinearGradientText(const TGradientFound &Found);
QString BuildRadialGradientText(const TRadGradientFound &Found);
