/*
 * Turns dialog fields into CSS text and back for four dialogs, with no window code: the New
 * Selector wizard, Edit Value, Text Shadow and Gradient. Each read function (SplitEditValue,
 * ReadTextShadow, ReadGradient) parses an existing value into a fields struct whose defaults stand
 * when nothing can be read. The matching write function (JoinEditValue, TextShadowCode,
 * GradientValue) builds the value back from those fields. The preview functions wrap a value in a
 * small HTML page. The only shared state is constant tables (presets, directions, combinator
 * joins), whose order must follow the name lists the boxes show.
 */
#include "cssvaluedialogs.h"

#include "colors.h"
#include "langutil_declarations.h"
#include "stringprocs.h"

#include <algorithm>
#include <cmath>

// ---- New Selector ----------------------------------------------------------

QStringList SelectorCombinatorNames()
{
    // The position in this list is the Combinator index BuildWizardSelector expects: 0 adds
    // nothing, 1 to 4 pick " ", " > ", " + " and " ~ ".
    return {QStringLiteral("None"), QStringLiteral("Descendant"), QStringLiteral("> Child"),
            QStringLiteral("+ Direct sibling"), QStringLiteral("~ Sibling")};
}

QStringList SelectorPseudoClasses()
{
    return {QStringLiteral(":active"),          QStringLiteral(":checked"),          QStringLiteral(":disabled"),
            QStringLiteral(":empty"),           QStringLiteral(":enabled"),          QStringLiteral(":first-child"),
            QStringLiteral(":first-of-type"),   QStringLiteral(":focus"),            QStringLiteral(":hover"),
            QStringLiteral(":lang()"),          QStringLiteral(":last-child"),       QStringLiteral(":last-of-type"),
            QStringLiteral(":link"),            QStringLiteral(":not()"),            QStringLiteral(":nth-child()"),
            QStringLiteral(":nth-last-child()"), QStringLiteral(":nth-last-of-type()"),
            QStringLiteral(":nth-of-type()"),   QStringLiteral(":only-child"),       QStringLiteral(":only-of-type"),
            QStringLiteral(":root"),            QStringLiteral(":target"),           QStringLiteral(":visited"),
            QStringLiteral("::after"),          QStringLiteral("::before"),          QStringLiteral("::first-letter"),
            QStringLiteral("::first-line")};
}

QString BuildWizardSelector(const TSelectorPart &First, int Combinator, const TSelectorPart &Second)
{
    // Indexed by Combinator, so this table must stay in step with SelectorCombinatorNames.
    static const char *const joins[] = {"", " ", " > ", " + ", " ~ "};
    QString s = First.Element + First.ClassOrId + First.Pseudo;
    // Combinator 0 or anything outside 1-4 drops Second entirely; e.g. First "ul", Combinator 2,
    // Second "li" with ".x" gives "ul > li.x".
    if (Combinator >= 1 && Combinator <= 4)
        s += QLatin1String(joins[Combinator]) + Second.Element + Second.ClassOrId + Second.Pseudo;
    return s;
}

QString PrefixClassOrId(const QString &Text, bool IsId)
{
    // Only the first character is checked and replaced: with IsId true ".main" gives "#main",
    // "main" gives "#main" and "#main" stays.
    const QChar mine = IsId ? u'#' : u'.';
    const QChar other = IsId ? u'.' : u'#';
    if (Text.isEmpty() || Text.startsWith(mine))
        return Text;
    if (Text.startsWith(other))
        return mine + Text.mid(1);
    return mine + Text;
}

QString JoinSelectorEntries(const QStringList &Entries, bool Single)
{
    // e.g. {"h1", "p"} gives "h1, p" with Single and "h1;p;" without; an empty list gives an empty
    // string either way.
    if (Single)
        return Entries.join(QStringLiteral(", "));
    QString s;
    for (const QString &e : Entries)
        s += e + u';';
    return s;
}

// ---- Edit Value ------------------------------------------------------------

TEditValueSplit SplitEditValue(const QString &Value)
{
    TEditValueSplit r;
    // i ends at the first character that is not part of the number, and the unit is cut from
    // there.
    qsizetype i = 0;
    QString number;
    // Takes ASCII digits, any number of dots and a sign at the very start, so "1.2.3px" keeps
    // "1.2.3" as its number.
    for (; i < Value.size(); ++i) {
        const QChar c = Value[i];
        const bool sign = c == u'+' || c == u'-';
        if (!(c.isDigit() && c.unicode() < 128) && !sign && c != u'.')
            break;
        // A sign after the start ends the number: "10-5px" gives "10" with unit "-5px".
        if (sign && i > 0)
            break;
        number += c;
    }
    // e.g. "-.5em" is taken as "-.5" and becomes "-0.5" here, with Digits 1 and Unit "em".
    if (number.startsWith(u'.'))
        number.prepend(u'0');
    else if (number.size() > 1 && (number[0] == u'+' || number[0] == u'-') && number[1] == u'.')
        number.insert(1, u'0');
    // Only position 0 can hold a "+", so "+3px" gives "3".
    number.remove(u'+');
    // Every digit after the first dot counts, so "1.2.3" gives Digits 2.
    const qsizetype dot = number.indexOf(u'.');
    if (dot >= 0)
        for (qsizetype k = dot + 1; k < number.size(); ++k)
            if (number[k].isDigit())
                ++r.Digits;
    // Only an empty take gives "0": a value starting with a letter, as "auto", yields Number "0"
    // and Unit "auto".
    r.Number = number.isEmpty() ? QStringLiteral("0") : number;
    r.Unit = Value.mid(i).trimmed();
    return r;
}

// A value with no fraction also gets 2: Digits 0 gives 2, Digits 1 gives 1, Digits 3 gives 2.
int EditValueOpeningDecimals(int Digits) { return Digits == 1 ? 1 : 2; }

int EditValueChangeDecimals(double Value)
{
    // Hundredths are truncated toward zero: 1.25 gives remainder 25 and 2 decimals, 1.5 gives 50
    // and 1, 2.0 gives 0. A negative value leaves a remainder of zero or below and so 0 decimals.
    const long long hundredths = static_cast<long long>(std::trunc(Value * 100.0));
    const long long r = hundredths % 100;
    if (r <= 0)
        return 0;
    return r % 10 == 0 ? 1 : 2;
}

int EditValueHeldDecimals(double Value)
{
    // Rounds the absolute value to hundredths, so the sign does not matter: -1.5 gives 150 and 1
    // decimal, 2.999 rounds to 300 and 0.
    const long long hundredths = std::llround(std::fabs(Value) * 100.0);
    if (hundredths % 100 == 0)
        return 0;
    return hundredths % 10 == 0 ? 1 : 2;
}

int EditValueUnitIndex(const QStringList &Units, const QString &Unit, bool FromList)
{
    if (Unit.isEmpty())
        return Units.isEmpty() ? -1 : 0;
    if (!FromList)
        return -1;
    // Entries are matched exactly, so they must be lower case; "EM" finds "em".
    const qsizetype at = Units.indexOf(Unit.toLower());
    if (at >= 0)
        return int(at);
    // An unknown unit falls back to entry 1: "vw" among {"px", "em"} gives 1, among {"px"} gives
    // -1.
    return Units.size() > 1 ? 1 : -1;
}

QString JoinEditValue(const QString &Number, int Kind, const QString &Unit)
{
    // Any Kind other than 1 or 2 writes the number alone.
    if (Kind == 1)
        return Number + Unit;
    if (Kind == 2)
        return Number + u'%';
    return Number;
}

// ---- Text Shadow -----------------------------------------------------------

const QList<TTextShadowPreset> &TextShadowPresets()
{
    // Each entry is Name, X, Y, Blur, Color, Background (0 white, 1 gray, 2 black); the list is
    // built once and returned by reference.
    static const QList<TTextShadowPreset> list = {
        {u"Clear", 0, 0, 0, u"#000000", 0},  {u"Normal", 1, 1, 3, u"#888888", 0},
        {u"Outset", 0, 1, 1, u"#CCCCCC", 0}, {u"Pressed", 0, 1, 0, u"#FFFFFF", 1},
        {u"Cloudy", 0, 0, 7, u"#999999", 0},
    };
    return list;
}

namespace {

// A colour value or a colour name of the colour table.
bool IsShadowColor(const QString &Part)
{
    // A "#" part that IsColorValue rejects is not tried as a name; any other part counts as a name
    // when LookupNamedColor returns text other than the part itself.
    if (IsColorValue(Part))
        return true;
    if (Part.startsWith(u'#'))
        return false;
    return LookupNamedColor(Part) != Part;
}

} // namespace

TTextShadowFields ReadTextShadow(const QString &Code)
{
    TTextShadowFields f;
    if (Code.toLower().trimmed().isEmpty())
        return f;
    // x, y and blur become "0" only when there is a value, so a read value lacking a field shows 0
    // rather than the defaults 1, 1, 3.
    f.X = f.Y = f.Blur = QStringLiteral("0");
    f.BlackSwatch = true;
    QStringList shadows;
    // Only the first comma-separated shadow is read; SeveralShadows tells the dialog that others
    // exist.
    SplitCssValueByCommas(Code.trimmed(), shadows);
    f.SeveralShadows = shadows.size() > 1;
    if (shadows.isEmpty())
        return f;
    QStringList parts;
    SplitCssValueBySpaces(shadows.first().trimmed(), parts);
    QString *numbers[] = {&f.X, &f.Y, &f.Blur};
    int next = 0;
    for (const QString &raw : parts) {
        const QString part = raw.trimmed();
        if (part.isEmpty())
            continue;
        // The first colour-like part fills Color; after that every part, colour or not, goes to
        // the numbers. E.g. "red 1px 2px" gives Color "red", X "1", Y "2", Blur "0"; parts past
        // the third number are dropped.
        if (!f.ColorSet && IsShadowColor(part)) {
            f.Color = part;
            f.ColorSet = true;
        } else if (next < 3) {
            *numbers[next++] = DigitsOnly(part);
        }
    }
    return f;
}

QString TextShadowCode(const QString &X, const QString &Y, const QString &Blur, const QString &Color)
{
    // A lone "-", as left while typing a negative number, is written as 0 too: ("", "-", "3",
    // "red") gives "0px 0px 3px red".
    auto n = [](const QString &s) { return s.isEmpty() || s == u'-' ? QStringLiteral("0") : s; };
    return n(X) + QStringLiteral("px ") + n(Y) + QStringLiteral("px ") + n(Blur) + QStringLiteral("px ") + Color;
}

QString TextShadowPageStyle(bool Bold, int Background)
{
    QString s = Bold ? QStringLiteral("font-weight: bold;") : QString();
    // Any Background other than 1 or 2 gives white.
    if (Background == 1)
        s += QStringLiteral("background-color: #DFDFDF; color: #111111;");
    else if (Background == 2)
        s += QStringLiteral("background-color: #111111; color: #EEEEEE;");
    else
        s += QStringLiteral("background-color: #FFFFFF; color: #000000;");
    return s;
}

QString TextShadowPreviewPage(const QString &PageStyle, const QString &Css, const QString &Code)
{
    // Code is escaped because it sits in a double-quoted style attribute; PageStyle and Css go
    // into the style element unchanged, after the body rule's own declarations.
    return QStringLiteral("<html><head><style>html{background-color: #FFFFFF;} body {margin: 15px !important; "
                          "padding: 5px !important; font-family: sans-serif;") +
           PageStyle + Css + QStringLiteral("} p {margin: 7px 0px !important}</style></head>") +
           QStringLiteral("<body style=\"text-align: center; text-shadow: ") + Code.toHtmlEscaped() +
           QStringLiteral("\"><div><p style=\"font-size: 14px\">Brown fox jumps over a lazy dog</p>"
                          "<p style=\"font-size: 18px\">Grey cat wears a hat</p>"
                          "<p style=\"font-size: 34px\">Sky is blue</p></div></body></html>");
}

// ---- Gradient --------------------------------------------------------------

namespace {

struct TGradientDirection
{
    // Written is what GradientValue outputs and AlsoRead the starting-side form of the same
    // direction; Swapped1 and Swapped2 are the reverse directions, read as the same type with the
    // colours exchanged.
    const char *Written, *AlsoRead, *Swapped1, *Swapped2;
};
// The row index is the Type value and follows GradientTypeNames.
const TGradientDirection GradientDirections[4] = {
    {"to bottom", "top", "to top", "bottom"},
    {"to right", "left", "to left", "right"},
    {"to bottom right", "top left", "to top left", "bottom right"},
    {"to bottom left", "top right", "to top right", "bottom left"},
};

} // namespace

QStringList GradientTypeNames()
{
    return {QStringLiteral("Vertical"), QStringLiteral("Horizontal"), QStringLiteral("Diagonal 1"),
            QStringLiteral("Diagonal 2")};
}

QString GradientDirection(int Type)
{
    // Clamped, so a Type below 0 writes "to bottom" and one above 3 "to bottom left".
    return QLatin1String(GradientDirections[std::clamp(Type, 0, 3)].Written);
}

TGradientFields ReadGradient(const QString &Code)
{
    TGradientFields g;
    // The whole value is lower-cased, so colours are read back in lower case.
    const QString value = Code.toLower();
    if (value.trimmed().isEmpty())
        return g;
    // Set for any non-empty value, including one that is not a linear gradient and so keeps the
    // defaults.
    g.Warning = true;
    if (!value.startsWith(QStringLiteral("linear-gradient")))
        return g;
    // 15 is the length of "linear-gradient".
    QString rest = value.mid(15).trimmed();
    if (rest.startsWith(u'('))
        rest.remove(0, 1);
    if (rest.endsWith(u')'))
        rest.chop(1);
    QStringList parts;
    SplitCssValueByCommas(rest, parts);
    // Three parts are a direction and two stops; "linear-gradient(red, blue)" has two and keeps
    // the defaults.
    if (parts.size() < 3)
        return g;
    const QString direction = parts[0].trimmed();
    bool swap = false;
    // No break: every row is compared. A direction matching none leaves Type 0 without a swap, so
    // "linear-gradient(red, green, blue)" reads as Vertical with green and blue.
    for (int i = 0; i < 4; ++i) {
        const TGradientDirection &d = GradientDirections[i];
        if (direction == QLatin1String(d.Written) || direction == QLatin1String(d.AlsoRead))
            g.Type = i;
        else if (direction == QLatin1String(d.Swapped1) || direction == QLatin1String(d.Swapped2)) {
            g.Type = i;
            swap = true;
        }
    }
    // Takes the stop's first word, dropping any position, and keeps the default when
    // ParseColorTextToHex gives no colour.
    const auto colour = [](const QString &Part, QString &Into) {
        QStringList words;
        SplitCssValueBySpaces(Part.trimmed(), words);
        words.removeAll(QString());
        if (words.isEmpty())
            return;
        const QString word = words.first().trimmed();
        if (IsColorValue(ParseColorTextToHex(word)))
            Into = word;
    };
    colour(parts[1], g.Color1);
    colour(parts[2], g.Color2);
    // e.g. "linear-gradient(to top, red, blue)" gives Type 0, Color1 "blue" and Color2 "red",
    // which GradientValue writes as "to bottom, blue, red".
    if (swap)
        std::swap(g.Color1, g.Color2);
    return g;
}

QString GradientValue(int Type, const QString &Color1, const QString &Color2)
{
    return QStringLiteral("linear-gradient(") + GradientDirection(Type) + QStringLiteral(", ") + Color1 +
           QStringLiteral(", ") + Color2 + u')';
}

QString GradientPreviewPage(const QString &Value)
{
    // Escaped because the value sits in a double-quoted style attribute; the body's gradient is
    // drawn over the html element's checkerboard, which uses the -webkit-gradient syntax.
    const QString safe = QString(Value).toHtmlEscaped();
    return QStringLiteral(
               "<html style=\"background-image: -webkit-gradient(linear, 0 100%, 100% 0, color-stop(.25, #BFBFBF), "
               "color-stop(.25, transparent)), -webkit-gradient(linear, 0 0, 100% 100%, color-stop(.25, #BFBFBF), "
               "color-stop(.25, transparent)), -webkit-gradient(linear, 0 100%, 100% 0, color-stop(.75, "
               "transparent), color-stop(.75, #BFBFBF)), -webkit-gradient(linear, 0 0, 100% 100%, color-stop(.75, "
               "transparent), color-stop(.75, #BFBFBF)); -webkit-background-size:20px 21px; "
               "background-position:0 0, 10px 0, 10px -10px, 0px 10px; padding: 0; margin: 0;\">"
               "<body style=\"background-image: ") +
           safe + QStringLiteral("; padding: 0; margin: 0;\"></body></html>");
}
