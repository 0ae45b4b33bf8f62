/*
 * Checks and reads CSS values in text that starts at the value, using 1-based positions: numbers
 * with units, lengths, percentages, colours (names, lower-case hex runs, rgb/rgba/hsl/hsla
 * functions), quoted strings and url() values. The Validate functions accept a prefix of the text
 * and raise an End position past it, mostly keeping the larger of End and their own end, so one
 * End can gather several checks. Colour components out of range are reported as start/length pairs
 * shifted by Start. ParseCssColorFunction goes the other way: it reads a colour function, hex run
 * or name and yields upper-case hex text, using ColorComponents, ParsePercentOrInteger and
 * ParseHueAngle for function arguments and ValidateCssColor to decide whether the text can stay as
 * written.
 */
#include "cssvaluecheck.h"

#include "colors.h"

#include <QLocale>

#include <cmath>

namespace {

bool IsDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

bool IsLowerHex(QChar c)
{
    return IsDigit(c) || (c >= u'a' && c <= u'f');
}

// Moves P over the whitespace characters of the text (never past its end).
void SkipWhite(const QString &Text, int &P, const TCharSet &Ws)
{
    const int len = int(Text.size());
    // The P <= len test keeps Text[P - 1] in range, so P stops at len + 1 at most.
    while (P <= len && Ws.Has(Text[P - 1]))
        ++P;
}

// Units is a "|"-separated list matched exactly and case-sensitively; an empty unit never matches,
// even when the list holds an empty entry.
bool UnitInList(const QString &Unit, const QString &Units)
{
    if (Unit.isEmpty())
        return false;
    for (QStringView u : QStringView(Units).split(u'|')) {
        if (u == Unit)
            return true;
    }
    return false;
}

// Only all-letter words qualify, and a word counts as a colour name when LookupNamedColor's answer
// differs from it, ignoring case.
bool IsColorName(const QString &Word)
{
    if (Word.isEmpty() || !CharSets::Letters.Has(Word[0]))
        return false;
    for (QChar c : Word) {
        if (!CharSets::Letters.Has(c))
            return false;
    }
    return LookupNamedColor(Word).compare(Word, Qt::CaseInsensitive) != 0;
}

// Reads an optionally signed integer at P; false when no digit follows.
bool ReadInteger(const QString &Text, int &P, long long &Value)
{
    int q = P;
    bool negative = false;
    if (CharAt(Text, q) == u'+' || CharAt(Text, q) == u'-') {
        negative = CharAt(Text, q) == u'-';
        ++q;
    }
    if (!IsDigit(CharAt(Text, q)))
        return false;
    long long v = 0;
    while (IsDigit(CharAt(Text, q))) {
        // Digits keep being consumed, but the value stops growing once it reaches 1e9. A long run
        // such as 99999999999 stays near 1e10 (above any component maximum) without overflowing.
        if (v < 1000000000LL)
            v = v * 10 + (CharAt(Text, q).unicode() - u'0');
        ++q;
    }
    Value = negative ? -v : v;
    P = q;
    return true;
}

// Reads a decimal number (digits, optional "." and digits) at P.
bool ReadDecimal(const QString &Text, int &P, double &Value)
{
    int q = P;
    if (CharAt(Text, q) == u'+' || CharAt(Text, q) == u'-')
        ++q;
    const int digitsStart = q;
    while (IsDigit(CharAt(Text, q)))
        ++q;
    bool any = q > digitsStart;
    // A "." counts only when a digit follows, so "1." stops before the dot while ".5" is read
    // whole.
    if (CharAt(Text, q) == u'.' && IsDigit(CharAt(Text, q + 1))) {
        ++q;
        while (IsDigit(CharAt(Text, q)))
            ++q;
        any = true;
    }
    if (!any)
        return false;
    bool ok = false;
    // The C locale makes "." the decimal separator whatever the user's locale; the converted text
    // starts at P and so includes the sign.
    Value = QLocale::c().toDouble(QStringView(Text).mid(P - 1, q - P), &ok);
    if (!ok)
        return false;
    P = q;
    return true;
}

// Skips whitespace, a "," and whitespace; false when no "," is there.
bool SkipComma(const QString &Text, int &P, const TCharSet &Ws)
{
    SkipWhite(Text, P, Ws);
    if (CharAt(Text, P) != u',')
        return false;
    ++P;
    SkipWhite(Text, P, Ws);
    return true;
}

// P is the position just after "(" in Text, and Start is where Text begins in the outer text. With
// Start 10 and a component at 5, the problem starts at 14. Problems are gathered in found and
// added only when the whole function parses, so a failed parse reports nothing.
bool ParseRgbHsl(int Start, const QString &Text, int P, bool Hsl, bool Alpha, int &End, TCssRangeProblems &Problems,
                 const TCharSet &Ws)
{
    TCssRangeProblems found;
    SkipWhite(Text, P, Ws);
    bool percentKind = false;
    for (int k = 0; k < 3; ++k) {
        if (k > 0 && !SkipComma(Text, P, Ws))
            return false;
        const int compStart = P;
        long long v = 0;
        if (!ReadInteger(Text, P, v))
            return false;
        const bool percent = CharAt(Text, P) == u'%';
        if (Hsl) {
            // The hue is a bare integer, saturation and lightness percentages.
            if ((k == 0) == percent)
                return false;
        } else {
            // The first rgb component decides whether all three are percentages or plain integers,
            // so "rgb(10%,20,30)" fails.
            if (k == 0)
                percentKind = percent;
            else if (percent != percentKind)
                return false;
        }
        if (percent)
            ++P;
        const long long maximum = Hsl ? (k == 0 ? 360 : 100) : 255;
        // An out-of-range value does not fail the parse; it is only recorded as a problem.
        if (v < 0 || v > maximum)
            found.append({Start + compStart - 1, P - compStart});
    }
    if (Alpha) {
        if (!SkipComma(Text, P, Ws))
            return false;
        const int alphaStart = P;
        double a = 0;
        if (!ReadDecimal(Text, P, a))
            return false;
        if (a < 0 || a > 1)
            found.append({Start + alphaStart - 1, P - alphaStart});
    }
    SkipWhite(Text, P, Ws);
    if (CharAt(Text, P) != u')')
        return false;
    // End is one past ")", relative to Text.
    End = P + 1;
    Problems += found;
    return true;
}

} // namespace

const TCharSet &CssDefaultWhitespace()
{
    static const TCharSet set = TCharSet("\t\n\r ").Add(0);
    return set;
}

int RoundHalfEven(double Value)
{
    // With the default rounding mode, nearbyint rounds halves to even: 2.5 gives 2 and 3.5 gives
    // 4. Non-finite input gives 0, and results are clamped to the int range.
    const double r = std::nearbyint(Value);
    if (!std::isfinite(r))
        return 0;
    if (r > 2147483647.0)
        return 2147483647;
    if (r < -2147483648.0)
        return -2147483647 - 1;
    return int(r);
}

// Signs lists the characters allowed in front of the number. NumberText gets the number with a
// leading zero added (".5" gives "0.5", "-.5" gives "-0.5"). TypeItem chooses the check: <number>,
// <length>, <percentage>, or otherwise a unit that must be in Units.
bool ValidateCssNumber(const QString &Text, const QString &Signs, QString &NumberText, const QString &TypeItem,
                       const QString &Units, bool IntegersOnly, bool AnyFollower, int &End, const TCharSet &Whitespace)
{
    NumberText.clear();
    const int len = int(Text.size());
    int p = 1;
    if (len >= 1 && Signs.contains(Text[0]))
        ++p;
    // An integer needs a digit right after the sign and never reads a "." part.
    if (IntegersOnly && !IsDigit(CharAt(Text, p)))
        return false;
    const int digitsStart = p;
    while (IsDigit(CharAt(Text, p)))
        ++p;
    bool hasDigits = p > digitsStart;
    if (!IntegersOnly && CharAt(Text, p) == u'.') {
        // A "." without a digit after it fails the whole value; ReadDecimal would stop before it
        // instead.
        if (!IsDigit(CharAt(Text, p + 1)))
            return false;
        ++p;
        while (IsDigit(CharAt(Text, p)))
            ++p;
        hasDigits = true;
    }
    NumberText = Text.left(p - 1);
    if (NumberText.startsWith(u'.'))
        NumberText.prepend(u'0');
    else if (NumberText.size() >= 2 && NumberText[1] == u'.' && !IsDigit(NumberText[0]))
        NumberText.insert(1, u'0');
    int unitEnd = p;
    const TCharSet unitStop = Whitespace + TCharSet(",;");
    // The unit is the run after the number up to whitespace, "," or ";", and unitEnd moves past
    // it.
    const QString unit = ScanUntilCharInSet(Text, unitStop, unitEnd);

    // Followed by whitespace, ";" or the end, or by blanks and a ",".
    auto cleanFollower = [&](int at) {
        if (at > len || Whitespace.Has(Text[at - 1]) || Text[at - 1] == u';') {
            int q = at;
            SkipWhite(Text, q, Whitespace);
            return true;
        }
        return Text[at - 1] == u',';
    };
    int newEnd = 0;
    if (TypeItem == QLatin1String("<number>")) {
        // A number ends before the blanks that follow it, and End moves past them: for "12  ;",
        // End becomes 5.
        if (!hasDigits || !(AnyFollower || cleanFollower(p)))
            return false;
        int q = p;
        SkipWhite(Text, q, Whitespace);
        newEnd = q;
    } else if (TypeItem == QLatin1String("<length>")) {
        // A lone zero is a length, but not the zero of "0%": that one is a
        // percentage, which is tried after the lengths.
        if (NumberText == QLatin1String("0") && p == 2 && CharAt(Text, p) != u'%')
            newEnd = 2;
        else if (UnitInList(unit, Units))
            newEnd = unitEnd;
        else
            return false;
    } else if (TypeItem == QLatin1String("<percentage>")) {
        // For example "50%" gives End 4, plus any blanks that follow.
        if (!hasDigits || CharAt(Text, p) != u'%')
            return false;
        if (!(AnyFollower || cleanFollower(p + 1)))
            return false;
        int q = p + 1;
        SkipWhite(Text, q, Whitespace);
        newEnd = q;
    } else {
        // For example, with Units "deg|rad", "90deg" gives End 6; a bare number fails here.
        if (!UnitInList(unit, Units))
            return false;
        newEnd = unitEnd;
    }
    // End only ever grows, so an earlier, longer match is kept.
    End = std::max(End, newEnd);
    return true;
}

bool ValidateCssColor(int Start, const QString &Text, int &End, bool InsideRun, TCssRangeProblems &Problems,
                      const TCharSet &Whitespace)
{
    // Outside a validation run the plain whitespace set holds.
    const TCharSet &ws = InsideRun ? Whitespace : CssDefaultWhitespace();
    const int len = int(Text.size());
    if (len == 0)
        return false;
    int p = 1;
    const QString word = ScanUntilCharInSet(Text, ws + TCharSet(","), p);
    // A name is the whole first word, up to whitespace or ","; End lands just past it.
    if (IsColorName(word)) {
        End = int(word.size()) + 1;
        return true;
    }
    if (Text[0] == u'#') {
        int q = 2;
        while (IsLowerHex(CharAt(Text, q)))
            ++q;
        const int n = q - 2;
        // Only lower-case hex digits are read, and exactly 3, 6 or 8 of them with no letter or
        // digit after: "#abc" passes, while "#abcd" and "#ABC" fail.
        if ((n == 3 || n == 6 || n == 8) && !CharSets::LettersDigits.Has(CharAt(Text, q))) {
            End = q;
            return true;
        }
        return false;
    }
    // Function names match case-insensitively. The position passed on is the one just after "(": 6
    // for the five-letter names, 5 for the four-letter ones.
    const QString head = LowerCopy(Text.left(5));
    if (head.startsWith(QLatin1String("rgba(")))
        return ParseRgbHsl(Start, Text, 6, false, true, End, Problems, ws);
    if (head.startsWith(QLatin1String("rgb(")))
        return ParseRgbHsl(Start, Text, 5, false, false, End, Problems, ws);
    if (head.startsWith(QLatin1String("hsla(")))
        return ParseRgbHsl(Start, Text, 6, true, true, End, Problems, ws);
    if (head.startsWith(QLatin1String("hsl(")))
        return ParseRgbHsl(Start, Text, 5, true, false, End, Problems, ws);
    return false;
}

// Position enters on the opening quote. A backslash skips the character after it. On success
// Position is just past the closing quote; an unterminated string leaves it at len + 1 and answers
// false.
bool SkipCssQuotedString(const QString &Text, int &Position, QChar Quote)
{
    const int len = int(Text.size());
    int i = Position + 1;
    while (i <= len) {
        const QChar c = Text[i - 1];
        if (c == u'\\') {
            i += 2;
            continue;
        }
        if (c == Quote) {
            Position = i + 1;
            return true;
        }
        ++i;
    }
    Position = len + 1;
    return false;
}

bool ValidateCssUrl(const QString &Text, int &End, int Mode, const TCharSet &Whitespace)
{
    // Mode 1 is strict: it rejects two or more blanks after "(" or after a quoted URL, and any
    // whitespace inside an unquoted URL except the one directly before ")". Blanks between "url"
    // and "(" are allowed in both modes.
    const bool strict = Mode == 1;
    const int len = int(Text.size());
    if (LowerCopy(Text.left(3)) != QLatin1String("url"))
        return false;
    int p = 4;
    if (CharAt(Text, p) != u'(') {
        const int before = p;
        SkipWhite(Text, p, Whitespace);
        if (p == before || CharAt(Text, p) != u'(')
            return false;
    }
    ++p;
    {
        const int before = p;
        SkipWhite(Text, p, Whitespace);
        if (strict && p - before >= 2)
            return false;
    }
    const QChar c = CharAt(Text, p);
    if (c == u'"' || c == u'\'') {
        if (!SkipCssQuotedString(Text, p, c))
            return false;
        const int before = p;
        SkipWhite(Text, p, Whitespace);
        if (strict && p - before >= 2)
            return false;
        if (CharAt(Text, p) != u')')
            return false;
    } else {
        for (;;) {
            if (p > len)
                return false;
            const QChar ch = Text[p - 1];
            if (ch == u'\\') {
                const QChar next = CharAt(Text, p + 1);
                // An escaped space, quote, parenthesis or comma takes two positions; any other
                // backslash takes only itself.
                if (next == u' ' || next == u'\'' || next == u'"' || next == u'(' || next == u')' || next == u',') {
                    p += 2;
                    continue;
                }
                ++p;
                continue;
            }
            if (ch == u')')
                break;
            if (ch == u'"' || ch == u'\'' || ch == u'(' || ch == u'{' || ch == u'}')
                return false;
            if (Whitespace.Has(ch)) {
                // A single whitespace character directly before ")" is allowed in both modes.
                if (CharAt(Text, p + 1) == u')') {
                    ++p;
                    continue;
                }
                if (strict)
                    return false;
            }
            ++p;
        }
    }
    End = std::max(End, p + 1);
    return true;
}

int ParsePercentOrInteger(const QString &Text, int Maximum)
{
    const QString t = Text.trimmed();
    // A percentage is scaled to Maximum: "50%" of 255 is 127.5, which rounds to 128. Text that is
    // not an integer gives 0, and results are not clamped.
    if (t.endsWith(u'%')) {
        bool ok = false;
        const int v = t.left(t.size() - 1).trimmed().toInt(&ok);
        return RoundHalfEven((ok ? double(v) : 0.0) * Maximum / 100.0);
    }
    bool ok = false;
    const int v = t.toInt(&ok);
    return ok ? v : 0;
}

int ParseHueAngle(const QString &Text)
{
    const QString t = Text.trimmed();
    if (t.endsWith(u'%')) {
        bool ok = false;
        const int v = t.left(t.size() - 1).trimmed().toInt(&ok);
        return RoundHalfEven((ok ? double(v) : 0.0) * 360.0 / 100.0);
    }
    const QString lower = t.toLower();
    struct TSuffix
    {
        const char *Name;
        double Factor;
    };
    // "grad" must stay ahead of "rad", since "200grad" also ends with "rad". Examples: "50%",
    // "0.5turn" and "200grad" all give 180. A bare integer counts as degrees.
    static const TSuffix suffixes[] = {
        {"deg", 1.0}, {"grad", 360.0 / 400.0}, {"rad", 360.0 / (2.0 * M_PI)}, {"turn", 360.0}};
    for (const TSuffix &s : suffixes) {
        const QLatin1String name(s.Name);
        if (lower.endsWith(name)) {
            bool ok = false;
            const double v = QLocale::c().toDouble(QStringView(lower).left(lower.size() - name.size()), &ok);
            return RoundHalfEven((ok ? v : 0.0) * s.Factor);
        }
    }
    bool ok = false;
    const int v = t.toInt(&ok);
    return ok ? v : 0;
}

namespace {

const TCharSet &ColorArgumentChars()
{
    // The characters of space-separated function arguments; "," and ")" are missing, so a scan
    // stops at either.
    static const TCharSet set = CharSets::LettersDigits + TCharSet("\t\n\r #%-./\\_");
    return set;
}

const TCharSet &ColorRunChars()
{
    // The characters of a hex run or a name; parentheses are included.
    static const TCharSet set = CharSets::LettersDigits + TCharSet("#%()-._\\");
    return set;
}

QString Hex2(int V)
{
    // Two lower-case hex digits: 5 gives "05".
    return QString::number(V, 16).rightJustified(2, u'0');
}

// The three (or four) components of a colour function from P (just after
// its "("), or an empty list when they are not there.
QStringList ColorComponents(const QString &Text, int P)
{
    // There are two forms. If the scan reaches ")" and the arguments contain a space, it is the
    // space form ("10 20 30 / 0.5"): at most one "/", exactly three parts before it and one after.
    // Otherwise a "," stops the scan, and the comma form up to the first ")" needs 3 or 4
    // non-empty parts. Either way the alpha part is dropped.
    int q = P;
    ScanCharsInSet(Text, ColorArgumentChars(), q);
    const QString args = Text.mid(P - 1, q - P);
    if (CharAt(Text, q) == u')' && args.contains(u' ')) {
        const QStringList slash = args.split(u'/');
        if (slash.size() > 2)
            return {};
        const QStringList parts = slash[0].simplified().split(u' ', Qt::SkipEmptyParts);
        if (parts.size() != 3)
            return {};
        if (slash.size() == 2 && slash[1].simplified().split(u' ', Qt::SkipEmptyParts).size() != 1)
            return {};
        return parts;
    }
    const int close = int(Text.indexOf(u')', P - 1));
    if (close < 0)
        return {};
    QStringList parts = Text.mid(P - 1, close - (P - 1)).split(u',');
    if (parts.size() != 3 && parts.size() != 4)
        return {};
    for (QString &s : parts) {
        s = s.trimmed();
        if (s.isEmpty())
            return {};
    }
    return parts.mid(0, 3);
}

} // namespace

bool ParseCssColorFunction(const QString &Text, QString &ColorText, int &End)
{
    ColorText.clear();
    End = 0;
    if (Text.isEmpty())
        return false;
    QString t;
    const bool rgba = Text.startsWith(QLatin1String("rgba(")), rgb = Text.startsWith(QLatin1String("rgb("));
    const bool hsla = Text.startsWith(QLatin1String("hsla(")), hsl = Text.startsWith(QLatin1String("hsl("));
    // These prefixes match only in lower case.
    if (rgba || rgb || hsla || hsl) {
        const int p = (rgba || hsla) ? 6 : 5;
        const QStringList c = ColorComponents(Text, p);
        if (c.size() == 3) {
            int r = 0, g = 0, b = 0;
            if (rgba || rgb) {
                r = ParsePercentOrInteger(c[0], 255);
                g = ParsePercentOrInteger(c[1], 255);
                b = ParsePercentOrInteger(c[2], 255);
            } else {
                SplitColorRGB(HSLToColor(ParseHueAngle(c[0]), ParsePercentOrInteger(c[1], 100),
                                         ParsePercentOrInteger(c[2], 100)),
                              r, g, b);
            }
            t = QLatin1Char('#') + Hex2(r) + Hex2(g) + Hex2(b);
        } else {
            // Unreadable components keep the text whole for the checks below.
            t = Text;
        }
    } else if (Text[0] == u'#') {
        int q = 2;
        t = QLatin1Char('#') + ScanCharsInSet(Text, ColorRunChars(), q);
    } else {
        int q = 1;
        t = ScanCharsInSet(Text, ColorRunChars(), q);
    }
    int end = 0;
    TCssRangeProblems problems;
    // The default whitespace holds here (InsideRun false), and a component out of range counts as
    // invalid.
    const bool valid = !t.isEmpty() && ValidateCssColor(1, t, end, false, problems) && problems.isEmpty();
    int length = end - 1;
    // Names, invalid text and a function kept whole are handed to ParseColorTextToHex; they fail
    // when it gives nothing, and otherwise the whole hex text is kept.
    if (!valid || !(t[0] == u'#' || IsDigit(t[0]))) {
        const QString hex = ParseColorTextToHex(t);
        if (hex.isEmpty())
            return false;
        t = QLatin1Char('#') + hex;
        length = int(t.size());
    }
    QString colour = t.left(length);
    colour.remove(u' ');
    colour = colour.toUpper();
    // End gets the length before spaces are removed and short forms are doubled: "#abc" gives
    // ColorText "#AABBCC" but End 4.
    if (colour.size() == 4 && colour[0] == u'#')
    {
        const QChar doubled[] = {u'#', colour[1], colour[1], colour[2], colour[2], colour[3], colour[3]};
        colour = QString(doubled, 7);
    }
    ColorText = colour;
    End = length;
    return true;
}
