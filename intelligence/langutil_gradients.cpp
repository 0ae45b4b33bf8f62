/*
 * Parses CSS gradient calls (linear, the older "-webkit-gradient" form and radial) out of a
 * property value into records, compares those records, and writes them back as text. Each parser
 * finds the call, stores its direction, shape or size parts and its colour stops (Colors and
 * Percent appended in step), and keeps the value with the whole call swapped for a placeholder.
 * The Build functions put a rebuilt call into that placeholder, so the record they get must come
 * from a parser or carry the placeholder itself. Angles are compared and converted through
 * standard degrees, where a prefixed function's angle is read as 90 minus the standard one.
 * Positions are 1-based character indexes.
 */
#include "langutil_gradients.h"

#include "cssvaluecheck.h"
#include "langutil_scan.h"

#include <QLocale>

#include <cmath>

namespace {

// Marks where the parsed call stood in the stored PropertyValue; BuildLinearGradientText and
// BuildRadialGradientText replace it with the rebuilt call.
const QString Placeholder = QStringLiteral("(!!!)");

bool IsBlank(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r';
}

// P is 1-based; it ends on the first non-blank, or at size + 1 when only blanks remain.
void SkipBlanks(const QString &Text, int &P)
{
    while (P <= Text.size() && IsBlank(Text[P - 1]))
        ++P;
}

// Start (1-based) of the gradient call in the lower-cased value, or 0 when
// the function is absent or only part of a longer name.
int LocateFunction(const QString &LowerValue, const QString &FunctionName)
{
    const qsizetype at = LowerValue.indexOf(FunctionName);
    // A "-" before the name anywhere in the value gives 0, so "linear-gradient" inside
    // "-moz-linear-gradient(...)" is not taken as the unprefixed call.
    if (at < 0 || LowerValue.contains(QLatin1Char('-') + FunctionName))
        return 0;
    return int(at) + 1;
}

// The position of the ")" that closes the call whose "(" follows From.
int CallClose(const QString &Text, int From)
{
    // From is the "(" itself, so depth becomes 1 there and the matching ")" brings it back to 0;
    // nested calls such as rgb(...) are stepped over.
    int depth = 0;
    for (int p = From; p <= Text.size(); ++p) {
        const QChar c = Text[p - 1];
        if (c == u'(')
            ++depth;
        else if (c == u')' && --depth == 0)
            return p;
    }
    // Without a matching ")" the call is taken to run to the end of the text.
    return int(Text.size());
}

bool IsAngle(const QString &Text, const TGradientUnits &Units)
{
    QString number;
    int end = 0;
    return ValidateCssNumber(Text, QStringLiteral("+-"), number, QStringLiteral("<angle>"), Units.Angle, false, true,
                             end);
}

bool IsLengthOrPercentage(const QString &Text, const TGradientUnits &Units)
{
    QString number;
    int end = 0;
    return ValidateCssNumber(Text, QStringLiteral("+-"), number, QStringLiteral("<length>"), Units.Length, false, true,
                             end)
           || ValidateCssNumber(Text, QStringLiteral("+-"), number, QStringLiteral("<percentage>"), QString(), false,
                                true, end);
}

// An angle text in degrees; false when it is none.
bool AngleDegrees(const QString &Text, double &Degrees)
{
    const QString t = Text.trimmed().toLower();
    static const struct
    {
        const char *Unit;
        double Factor;
    } units[] = {{"deg", 1.0}, {"grad", 0.9}, {"rad", 180.0 / M_PI}, {"turn", 360.0}};
    for (const auto &u : units) {
        const QLatin1String unit(u.Unit);
        if (!t.endsWith(unit))
            continue;
        bool ok = false;
        // The C locale makes "." the decimal separator whatever the user's locale is.
        const double v = QLocale::c().toDouble(QStringView(t).left(t.size() - unit.size()), &ok);
        if (!ok)
            return false;
        Degrees = v * u.Factor;
        return true;
    }
    return false;
}

bool HasSideWord(const QString &Point)
{
    return Point.contains(QLatin1String("top")) || Point.contains(QLatin1String("bottom"))
           || Point.contains(QLatin1String("left")) || Point.contains(QLatin1String("right"));
}

// The record's direction angle in standard degrees (0 to 360), when its
// points hold an angle.
bool StandardAngle(const TGradientFound &G, double &Degrees)
{
    // Only records whose two points hold the same text and no side word carry an angle;
    // ParseLinearGradient stores an angle in both points and side words as differing points.
    if (G.PointFrom.isEmpty() || G.PointFrom != G.PointTo || HasSideWord(G.PointFrom))
        return false;
    double d = 0;
    if (!AngleDegrees(G.PointFrom, d))
        return false;
    // Prefixed syntax is mapped to standard degrees as 90 minus the angle: prefixed "0deg" becomes
    // 90 and "-45deg" becomes 135, then the result is folded into [0, 360).
    if (!G.AngleStandard)
        d = 90.0 - d;
    d = std::fmod(d, 360.0);
    if (d < 0)
        d += 360.0;
    Degrees = d;
    return true;
}

QString FormatDegrees(double Degrees)
{
    double d = std::fmod(Degrees, 360.0);
    if (d < 0)
        d += 360.0;
    // Up to ten significant digits: -90 gives "270deg".
    return QString::number(d, 'g', 10) + QLatin1String("deg");
}

// The angle text for a function of the given syntax.
QString AngleFor(const TGradientFound &G, bool Standard)
{
    // The text is kept unchanged when the syntax already matches; otherwise the standard degrees
    // are turned into the target syntax, so standard "180deg" written for a prefixed function
    // becomes 90 - 180 = -90, that is "270deg".
    if (G.AngleStandard == Standard)
        return G.PointFrom;
    double d = 0;
    if (!StandardAngle(G, d))
        return G.PointFrom;
    return FormatDegrees(Standard ? d : 90.0 - d);
}

// One colour stop: the colour the colour check accepts at its start (else
// the text up to the first blank) and the rest as its position.
void SplitStop(const QString &Arg, QString &Color, QString &Position)
{
    int end = 0;
    TCssRangeProblems problems;
    // The colour check is started at position 1 and gives the 1-based end just past the colour, so
    // left(end - 1) is the colour text.
    if (ValidateCssColor(1, Arg, end, false, problems)) {
        Color = Arg.left(end - 1);
    } else {
        const qsizetype blank = Arg.indexOf(u' ');
        Color = blank < 0 ? Arg : Arg.left(blank);
    }
    // Whatever follows the colour, trimmed, is the stop position: "red 20%" gives "red" and "20%".
    Position = Arg.mid(Color.size()).trimmed();
}

void ReadStops(const QString &Value, int &P, const QString &First, QStringList &Percent, QStringList &Colors)
{
    QString arg = First;
    for (;;) {
        // A non-empty First (a stop already read as the first argument) is used before any new
        // argument is read.
        if (arg.isEmpty())
            arg = ReadGradientArgument(Value, P);
        if (arg.isEmpty())
            break;
        QString color, position;
        SplitStop(arg, color, position);
        // A first stop without a position is given "0%"; StopsText leaves it out again when
        // writing.
        if (Colors.isEmpty() && position.isEmpty())
            position = QStringLiteral("0%");
        Colors.append(color);
        Percent.append(position);
        arg.clear();
        // ReadGradientArgument stops on a closing ")" without passing it, so landing on ")" or
        // past the end means the call's arguments are used up.
        if (CharAt(Value, P) == u')' || P > Value.size())
            break;
    }
    // With two or more stops, a last stop without a position is given "100%"; a single stop keeps
    // only its "0%".
    if (Percent.size() > 1 && Percent.last().isEmpty())
        Percent.last() = QStringLiteral("100%");
}

QString StopsText(const QStringList &Percent, const QStringList &Colors)
{
    QStringList parts;
    for (qsizetype i = 0; i < Colors.size(); ++i) {
        const QString pos = i < Percent.size() ? Percent[i] : QString();
        // Positions that match the defaults are left out: a first stop at "0%" or "0" and a last
        // stop at "100%" are written as the bare colour, so ["0%", "100%"] with red and blue gives
        // "red, blue".
        const bool skip = pos.isEmpty() || (i == 0 && (pos == QLatin1String("0%") || pos == QLatin1String("0")))
                          || (i == Colors.size() - 1 && pos == QLatin1String("100%"));
        parts.append(skip ? Colors[i] : Colors[i] + QLatin1Char(' ') + pos);
    }
    return parts.join(QLatin1String(", "));
}

template <typename Record>
void SetPlace(Record &R, const QString &FunctionName, const TCSSProperty &Property, int PropertyIndex)
{
    R.FunctionName = FunctionName;
    R.PropertyIndex = PropertyIndex;
    R.PropertyName = Property.PropertyName.toLower();
    // A prefixed function's record is placed at the end of the property's value, an unprefixed one
    // at the start of its name with AddedBeforeProperty set.
    if (!VendorPrefixOf(FunctionName).isEmpty()) {
        R.Position = Property.PropertyValueEnd;
        R.AddedBeforeProperty = false;
    } else {
        R.Position = Property.PropertyNameStart;
        R.AddedBeforeProperty = true;
    }
}

// The value with the call at [Start, Close] replaced by the placeholder.
QString WithPlaceholder(const QString &Value, int Start, int Close)
{
    // Start and Close are 1-based and inclusive; mid(Close) takes the text from just after the
    // ")".
    return Value.left(Start - 1) + Placeholder + Value.mid(Close);
}

} // namespace

QString VendorPrefixOf(const QString &Name)
{
    // Needs a leading "-" and at least one more character; anything else has no prefix.
    if (Name.size() <= 1 || Name[0] != u'-')
        return QString();
    const qsizetype second = Name.indexOf(u'-', 1);
    // The prefix runs through the second "-": "-webkit-linear-gradient" gives "-webkit-"; a name
    // without a second "-" is returned whole.
    return second < 0 ? Name : Name.left(second + 1);
}

// Reads one top-level argument: commas and ")" inside nested parentheses are kept, so "rgb(1, 2,
// 3) 20%" stays one argument.
QString ReadGradientArgument(const QString &Text, int &Position)
{
    SkipBlanks(Text, Position);
    const int len = int(Text.size());
    const int start = Position;
    int depth = 0;
    while (Position <= len) {
        const QChar c = Text[Position - 1];
        if (c == u'(') {
            ++depth;
        } else if (c == u')') {
            // A ")" at depth 0 ends the argument and is not passed, so callers can test for it; an
            // argument that is empty here means the call is closed.
            if (depth == 0)
                return Text.mid(start - 1, Position - start).trimmed();
            --depth;
        } else if (c == u',' && depth == 0) {
            // A top-level "," ends the argument and is stepped over, so the next read starts after
            // it.
            const QString r = Text.mid(start - 1, Position - start).trimmed();
            ++Position;
            return r;
        }
        ++Position;
    }
    // Without "," or ")", the rest of the text is the argument and Position ends at size + 1.
    return Text.mid(start - 1).trimmed();
}

void GradientDirectionPoints(bool FromTop, bool FromBottom, bool FromLeft, bool FromRight, bool ToTop, bool ToBottom,
                             bool ToLeft, bool ToRight, QString &PointFrom, QString &PointTo)
{
    // The vertical word comes before the horizontal one, top wins over bottom and left over right,
    // so (top, left) gives "top left".
    auto join = [](bool top, bool bottom, bool left, bool right) {
        QStringList parts;
        if (top)
            parts << QStringLiteral("top");
        else if (bottom)
            parts << QStringLiteral("bottom");
        if (left)
            parts << QStringLiteral("left");
        else if (right)
            parts << QStringLiteral("right");
        return parts.join(u' ');
    };
    PointFrom = join(FromTop, FromBottom, FromLeft, FromRight);
    PointTo = join(ToTop, ToBottom, ToLeft, ToRight);
}

bool ParseLinearGradient(const QString &FunctionName, const TCSSProperty &Property, int PropertyIndex,
                         const TGradientUnits &Units, TGradientFound &Found)
{
    Found = TGradientFound();
    const QString &value = Property.PropertyValue;
    const QString lower = LowerCopy(value);
    const int at = LocateFunction(lower, FunctionName);
    if (at == 0)
        return false;
    SetPlace(Found, FunctionName, Property, PropertyIndex);
    // p steps from the function name to its "(", blanks between them allowed.
    int p = at + int(FunctionName.size());
    SkipBlanks(value, p);
    if (CharAt(value, p) != u'(')
        return false;
    const int close = CallClose(value, p);
    ++p;
    const QString first = ReadGradientArgument(value, p);
    // Side words are looked for case-sensitively in the first argument, and a "to " start marks
    // the standard syntax.
    const bool newSyntax = first.left(3).toLower() == QLatin1String("to ");
    const bool top = first.contains(QLatin1String("top"));
    const bool bottom = !top && first.contains(QLatin1String("bottom"));
    const bool left = first.contains(QLatin1String("left"));
    const bool right = !left && first.contains(QLatin1String("right"));
    QString firstStop;
    if (top || bottom || left || right) {
        // Both syntaxes are stored as a start side and an end side: standard "to right" and
        // prefixed "left" both give PointFrom "left" and PointTo "right".
        if (newSyntax)
            GradientDirectionPoints(bottom, top, right, left, top, bottom, left, right, Found.PointFrom, Found.PointTo);
        else
            GradientDirectionPoints(top, bottom, left, right, bottom, top, right, left, Found.PointFrom, Found.PointTo);
    } else if (IsAngle(first, Units)) {
        Found.PointFrom = first;
        Found.PointTo = first;
        // Both points hold the same angle text, which is how StandardAngle recognises it;
        // AngleStandard records which syntax the degrees are in.
        Found.AngleStandard = VendorPrefixOf(FunctionName).isEmpty();
    } else {
        // A first argument that is neither a direction nor an angle is the first colour stop.
        firstStop = first;
    }
    // Stops are read unless the call ended after the first argument with no stop in it, as in
    // "linear-gradient(to right)".
    if (!(firstStop.isEmpty() && CharAt(value, p) == u')'))
        ReadStops(value, p, firstStop, Found.Percent, Found.Colors);
    Found.PropertyValue = WithPlaceholder(value, at, close);
    return true;
}

bool ParseWebkitGradient(const TCSSProperty &Property, int PropertyIndex, TGradientFound &Found)
{
    Found = TGradientFound();
    const QString name = QStringLiteral("-webkit-gradient");
    const QString &value = Property.PropertyValue;
    const QString lower = LowerCopy(value);
    const int at = LocateFunction(lower, name);
    if (at == 0)
        return false;
    SetPlace(Found, name, Property, PropertyIndex);
    int p = at + int(name.size());
    SkipBlanks(value, p);
    if (CharAt(value, p) != u'(')
        return false;
    const int close = CallClose(value, p);
    ++p;
    // Only the first word of the first argument is read, and only "linear" is accepted.
    const QString kind = ReadGradientArgument(value, p).section(u' ', 0, 0).toLower();
    if (kind != QLatin1String("linear"))
        return false;
    const QString from = ReadGradientArgument(value, p).toLower();
    const QString to = ReadGradientArgument(value, p).toLower();
    // 1 when only the start point names the side, 2 when only the end point does, 0 when both or
    // neither do.
    auto side = [&](const char *word) {
        const QLatin1String w(word);
        return from.contains(w) != to.contains(w) ? (from.contains(w) ? 1 : 2) : 0;
    };
    // A side named by both points or by neither gives no movement on that axis; when neither axis
    // moves, both points stay empty, which CanBuildLinearGradient later rejects.
    const bool vertical = side("top") != 0 || side("bottom") != 0;
    const bool horizontal = side("left") != 0 || side("right") != 0;
    if (vertical || horizontal) {
        const bool fromTop = from.contains(QLatin1String("top"));
        const bool fromLeft = from.contains(QLatin1String("left"));
        // Example: "left top, right top" names top in both and left only in the start, so only the
        // horizontal axis counts and the result is PointFrom "left", PointTo "right".
        GradientDirectionPoints(vertical && fromTop, vertical && !fromTop, horizontal && fromLeft,
                                horizontal && !fromLeft, vertical && !fromTop, vertical && fromTop,
                                horizontal && !fromLeft, horizontal && fromLeft, Found.PointFrom, Found.PointTo);
    }
    for (;;) {
        const QString arg = ReadGradientArgument(value, p);
        if (arg.isEmpty())
            break;
        // Only "color-stop(...)" arguments become stops; other arguments, such as from(...) and
        // to(...), are passed over.
        if (arg.left(10).toLower() == QLatin1String("color-stop")) {
            // Position 11 is just past the ten letters of "color-stop"; blanks and the "(" are
            // stepped over before the position and colour are read.
            int q = 11;
            SkipBlanks(arg, q);
            if (CharAt(arg, q) == u'(')
                ++q;
            QString position = ReadGradientArgument(arg, q);
            const QString color = ReadGradientArgument(arg, q);
            // A fraction becomes a rounded percentage, so "0.5" gives "50%" and "0.125" gives
            // "12%" (12.5 rounded half to even); a text that does not parse stays as it is.
            if (!position.endsWith(u'%')) {
                bool ok = false;
                const double v = QLocale::c().toDouble(position, &ok);
                if (ok)
                    position = QString::number(RoundHalfEven(v * 100)) + QLatin1Char('%');
            }
            Found.Percent.append(position);
            Found.Colors.append(color);
        }
        if (CharAt(value, p) == u')' || p > value.size())
            break;
    }
    Found.PropertyValue = WithPlaceholder(value, at, close);
    return true;
}

void ParseRadialShapeSize(TRadGradientFound &Found, const QString &Argument)
{
    const QString t = Argument.toLower();
    // "circle" wins when both shape words occur; GradShape is reset to empty when neither does.
    Found.GradShape = t.contains(QLatin1String("circle"))    ? QStringLiteral("circle")
                      : t.contains(QLatin1String("ellipse")) ? QStringLiteral("ellipse")
                                                             : QString();
    // The first entry in table order that occurs in the text decides; "contain" and "cover" are
    // stored under the keyword each stands for.
    static const struct
    {
        const char *Word;
        const char *Size;
    } sizes[] = {{"closest-side", "closest-side"},     {"contain", "closest-side"},
                 {"closest-corner", "closest-corner"}, {"farthest-side", "farthest-side"},
                 {"farthest-corner", "farthest-corner"}, {"cover", "farthest-corner"}};
    Found.GradSize.clear();
    for (const auto &s : sizes) {
        if (t.contains(QLatin1String(s.Word))) {
            Found.GradSize = QLatin1String(s.Size);
            break;
        }
    }
}

bool ParseRadialGradient(const QString &FunctionName, const TCSSProperty &Property, int PropertyIndex,
                         const TGradientUnits &Units, TRadGradientFound &Found)
{
    Found = TRadGradientFound();
    const QString &value = Property.PropertyValue;
    const QString lower = LowerCopy(value);
    const int at = LocateFunction(lower, FunctionName);
    if (at == 0)
        return false;
    SetPlace(Found, FunctionName, Property, PropertyIndex);
    int p = at + int(FunctionName.size());
    SkipBlanks(value, p);
    if (CharAt(value, p) != u'(')
        return false;
    const int close = CallClose(value, p);
    ++p;
    const QString first = ReadGradientArgument(value, p);
    QString firstStop;
    // Prefixed syntax puts position and angle in the first argument and shape and size in the
    // second.
    if (FunctionName.startsWith(u'-')) {
        static const TCharSet tokenChars = CharSets::LettersDigits + TCharSet("#%()-.\\_");
        int q = 1;
        const QString token1 = ScanCharsInSet(first, tokenChars, q);
        SkipBlanks(first, q);
        // A token that passes both the length or percentage check and the angle check is read as a
        // position, not as an angle.
        if (!IsLengthOrPercentage(token1, Units) && IsAngle(token1, Units)) {
            Found.GradAngle = token1;
        } else {
            Found.GradPos = token1;
            const QString token2 = ScanCharsInSet(first, tokenChars, q);
            if (!token2.isEmpty()) {
                if (!IsLengthOrPercentage(token2, Units) && IsAngle(token2, Units)) {
                    Found.GradAngle = token2;
                } else {
                    Found.GradPos += QLatin1Char(' ') + token2;
                    // With two position tokens, the text after them, trimmed, is taken as the
                    // angle, and may be empty.
                    Found.GradAngle = first.mid(q - 1).trimmed();
                }
            }
        }
        if (CharAt(value, p) != u')') {
            const QString second = ReadGradientArgument(value, p);
            ParseRadialShapeSize(Found, second);
            // A second argument that names neither shape nor size is the
            // first colour stop.
            if (Found.GradShape.isEmpty() && Found.GradSize.isEmpty())
                firstStop = second;
        }
    } else {
        ParseRadialShapeSize(Found, first);
        QString t = first.toLower();
        // Without a size keyword, the first word after the shape words are removed may be an
        // explicit size, with an optional second one: "ellipse 40px 20px at center" gives GradSize
        // "40px 20px".
        if (Found.GradSize.isEmpty()) {
            QString rest = t;
            rest.remove(QLatin1String("ellipse"));
            rest.remove(QLatin1String("circle"));
            rest = rest.trimmed();
            const qsizetype blank = rest.indexOf(u' ');
            const QString lead = blank < 0 ? rest : rest.left(blank);
            if (!lead.isEmpty() && IsLengthOrPercentage(lead, Units)) {
                Found.GradSize = lead;
                QString after = blank < 0 ? QString() : rest.mid(blank + 1).trimmed();
                const qsizetype blank2 = after.indexOf(u' ');
                const QString second = blank2 < 0 ? after : after.left(blank2);
                if (!second.isEmpty() && IsLengthOrPercentage(second, Units))
                    Found.GradSize += QLatin1Char(' ') + second;
            }
        }
        // The position follows an "at" word, either at the start or after a blank; it is found in
        // the lower-cased copy and taken from the original text, so "circle at top left" gives
        // "top left".
        const qsizetype atWord = t.startsWith(QLatin1String("at ")) ? 0 : t.indexOf(QLatin1String(" at "));
        if (atWord >= 0) {
            const qsizetype from = atWord == 0 ? 3 : atWord + 4;
            Found.GradPos = first.mid(from).trimmed();
        }
        // A first argument holding none of position, shape or size is the first colour stop.
        if (Found.GradPos.isEmpty() && Found.GradShape.isEmpty() && Found.GradSize.isEmpty())
            firstStop = first;
    }
    if (!(firstStop.isEmpty() && CharAt(value, p) == u')'))
        ReadStops(value, p, firstStop, Found.Percent, Found.Colors);
    Found.PropertyValue = WithPlaceholder(value, at, close);
    return true;
}

// Records match only within the same property, the same surrounding value (with the placeholder)
// and the same function name.
bool LinearGradientsEqual(const TGradientFound &A, const TGradientFound &B, bool Strict)
{
    if (A.PropertyName != B.PropertyName || A.PropertyValue != B.PropertyValue || A.FunctionName != B.FunctionName)
        return false;
    double da = 0, db = 0;
    const bool angleA = StandardAngle(A, da), angleB = StandardAngle(B, db);
    // Angles are compared in standard degrees, so standard "90deg" equals prefixed "0deg"; a
    // record with an angle never equals one without. Otherwise only PointFrom is compared.
    if (angleA || angleB) {
        if (!(angleA && angleB && std::abs(da - db) < 1e-6))
            return false;
    } else if (A.PointFrom != B.PointFrom) {
        return false;
    }
    if (A.Percent.size() != B.Percent.size() || A.Colors.size() != B.Colors.size())
        return false;
    for (qsizetype i = 0; i < A.Percent.size(); ++i) {
        const QString &a = A.Percent[i], &b = B.Percent[i];
        // Strict needs equal position texts; otherwise an empty position on either side matches
        // any position.
        if (Strict ? a != b : !(a == b || a.isEmpty() || b.isEmpty()))
            return false;
    }
    for (qsizetype i = 0; i < A.Colors.size(); ++i) {
        if (A.Colors[i] != B.Colors[i])
            return false;
    }
    return true;
}

bool RadialGradientsEqual(const TRadGradientFound &A, const TRadGradientFound &B, bool Strict)
{
    if (A.PropertyName != B.PropertyName || A.PropertyValue != B.PropertyValue || A.FunctionName != B.FunctionName)
        return false;
    auto sameOrEmpty = [](const QString &a, const QString &b) { return a == b || a.isEmpty() || b.isEmpty(); };
    // Strict allows only shape and size to be empty on one side; non-strict lets the position be
    // empty on one side, needs the same shape and ignores size. GradAngle is compared in neither
    // mode.
    if (Strict) {
        if (A.GradPos != B.GradPos || !sameOrEmpty(A.GradShape, B.GradShape) || !sameOrEmpty(A.GradSize, B.GradSize))
            return false;
    } else {
        if (!sameOrEmpty(A.GradPos, B.GradPos) || A.GradShape != B.GradShape)
            return false;
    }
    // Stop positions and colours must match exactly in both modes.
    return A.Percent == B.Percent && A.Colors == B.Colors;
}

bool CanBuildLinearGradient(const TGradientFound &Found)
{
    if (Found.FunctionName != QLatin1String("-webkit-gradient"))
        return true;
    // The "-webkit-gradient" form needs two different points; equal or empty ones, as
    // ParseWebkitGradient leaves them when no axis moves, cannot be rebuilt.
    if (Found.PointFrom == Found.PointTo)
        return false;
    // Its stops are written as fractions of 100, so a non-empty position without "%", such as
    // "20px", cannot be converted.
    for (const QString &p : Found.Percent) {
        if (!p.isEmpty() && !p.contains(u'%'))
            return false;
    }
    return true;
}

namespace {

// The stop fractions of the "-webkit-gradient" form: a stop's own position,
// else spread evenly towards the next stop that has one (the last counts as
// 1). Explicit positions keep their digits; spread ones are written with two
// significant digits.
QStringList WebkitFractions(const QStringList &Percent, int Count)
{
    // A non-empty position counts as given even when it does not parse; its fraction is then 0.
    auto valueOf = [&](int i, double &v) {
        if (i >= Percent.size() || Percent[i].trimmed().isEmpty())
            return false;
        QString t = Percent[i].trimmed();
        t.remove(u'%');
        bool ok = false;
        v = QLocale::c().toDouble(t.trimmed(), &ok) / 100.0;
        if (!ok)
            v = 0;
        return true;
    };
    QStringList out;
    double previous = 0;
    for (int i = 0; i < Count; ++i) {
        double v = 0;
        if (valueOf(i, v)) {
            out.append(QString::number(v, 'g', 10));
            previous = v;
            continue;
        }
        int next = -1;
        double target = 1.0;
        // The last index is left out of the search, so a gap is always spread towards 1.0 at the
        // last stop unless an explicit position lies between.
        for (int k = i + 1; k < Count - 1; ++k) {
            double w = 0;
            if (valueOf(k, w)) {
                next = k;
                target = w;
                break;
            }
        }
        // Example: Percent ["0%", "", "", "100%"] gives 0, then 1/3 written as "0.33", then 0.333
        // + 0.667 / 2 written as "0.67", then "1".
        const int steps = (next < 0 ? Count - 1 : next) - (i - 1);
        const double f = steps > 0 ? previous + (target - previous) / steps : target;
        out.append(QString::asprintf("%.2g", f));
        previous = f;
    }
    return out;
}

} // namespace

QString BuildLinearGradientText(const TGradientFound &Found)
{
    const QString &fn = Found.FunctionName;
    QString args;
    // The colour list sets the stop count; WebkitFractions returns one fraction per colour, so
    // fractions[i] exists for each colour.
    if (fn == QLatin1String("-webkit-gradient")) {
        args = QLatin1String("linear, ") + Found.PointFrom + QLatin1String(", ") + Found.PointTo;
        const QStringList fractions = WebkitFractions(Found.Percent, int(Found.Colors.size()));
        for (qsizetype i = 0; i < Found.Colors.size(); ++i)
            args += QLatin1String(", color-stop(") + fractions[i] + QLatin1String(", ") + Found.Colors[i] + u')';
    } else {
        const bool standard = VendorPrefixOf(fn).isEmpty();
        double degrees = 0;
        const bool angle = StandardAngle(Found, degrees);
        // The target syntax follows FunctionName, not the syntax the record was parsed from: an
        // angle is converted by AngleFor, a standard call writes "to " and the end side, a
        // prefixed call writes the start side, and a standard call without points writes no
        // direction.
        QString direction;
        if (angle)
            direction = AngleFor(Found, standard);
        else if (standard && !Found.PointTo.isEmpty())
            direction = QLatin1String("to ") + Found.PointTo;
        else if (!standard)
            direction = Found.PointFrom;
        const QString stops = StopsText(Found.Percent, Found.Colors);
        args = direction;
        if (!direction.isEmpty() && !stops.isEmpty())
            args += QLatin1String(", ");
        args += stops;
    }
    QString value = Found.PropertyValue;
    return value.replace(Placeholder, fn + u'(' + args + u')');
}

QString BuildRadialGradientText(const TRadGradientFound &Found)
{
    const QString &fn = Found.FunctionName;
    auto joined = [](const QString &a, const QString &b) {
        return a.isEmpty() ? b : b.isEmpty() ? a : a + QLatin1Char(' ') + b;
    };
    QString first;
    if (!VendorPrefixOf(fn).isEmpty()) {
        QString pos = joined(Found.GradPos, Found.GradAngle);
        QString shape = joined(Found.GradShape, Found.GradSize);
        // Prefixed output always has both leading arguments, defaulting to "center" and "ellipse"
        // when they are empty.
        first = (pos.isEmpty() ? QStringLiteral("center") : pos) + QLatin1String(", ")
                + (shape.isEmpty() ? QStringLiteral("ellipse") : shape);
    } else {
        // Standard output joins shape, size and "at" with the position, leaving out empty parts:
        // only a position "top" gives "at top".
        first = joined(Found.GradShape, Found.GradSize);
        if (!Found.GradPos.isEmpty())
            first = joined(first, QLatin1String("at ") + Found.GradPos);
    }
    const QString stops = StopsText(Found.Percent, Found.Colors);
    QString args = first;
    if (!first.isEmpty() && !stops.isEmpty())
        args += QLatin1String(", ");
    args += stops;
    QString value = Found.PropertyValue;
    return value.replace(Placeholder, fn + u'(' + args + u')');
}
