/*
 * Translates between a CSS rule's declarations, given as name=value lines, and the TBoxFields the
 * box dialog edits. ReadBoxDeclarations parses the lines into fields and turns pixel values into
 * bare numbers. BoxDeclarationLines turns fields back into an ordered list of lines, where an
 * empty value asks for removal. BoxChangedLines runs that writer over the fields as read and as
 * edited, and keeps what differs plus the removals of each changed group. BoxPreviewDeclarations
 * lays those changes over the rule's own lines, and BoxPreviewPage wraps the result in an HTML
 * page.
 */
#include "cssbox.h"

#include "langutil_declarations.h"
#include "stringprocs.h"

#include <QHash>
#include <QRegularExpression>

namespace {

// Indexes 0 to 3 follow the order of TBoxFields::Sides, so Side(Pattern, i) names the property of
// F.Sides[i].
const char *const SideNames[4] = {"top", "right", "bottom", "left"};
// The order the written lines name the sides in.
const int LineOrder[4] = {3, 1, 0, 2}; // left, right, top, bottom
// The order in which the per-side width, style and colour lines are written, both as removals and
// as values.
const int WidthOrder[4] = {0, 3, 1, 2}; // top, left, right, bottom

// Fills the %1 of Pattern with a side name, so Side("border-%1-width", 1) gives
// "border-right-width".
QString Side(const char *Pattern, int Index)
{
    return QString::fromLatin1(Pattern).arg(QLatin1String(SideNames[Index]));
}

QStringList SplitAtBlanks(const QString &Value)
{
    return Value.split(u' ', Qt::SkipEmptyParts);
}

// True when Value, with any "!important" removed, has at most one space-separated part. An empty
// value counts as single, so absent radius declarations keep the radius editable.
bool IsSingleValue(const QString &Value)
{
    QString v = Value;
    v.remove(QStringLiteral("!important"));
    QStringList parts;
    SplitCssValueBySpaces(v.trimmed(), parts);
    parts.removeAll(QString());
    return parts.size() < 2;
}

// Overwrites only the members that a token is found for, so "1px solid" leaves Border.Color as it
// was.
void ReadBorderShorthand(const QString &Value, TBoxBorder &Border)
{
    QStringList parts;
    SplitCssValueBySpaces(Value.trimmed(), parts);
    for (const QString &raw : parts) {
        const QString part = raw.trimmed();
        if (part.isEmpty())
            continue;
        // The width test comes first, so a token it accepts is never taken as a style or a colour.
        // A style is lowercased to match BorderStyleItems. "inset" becomes "inset " because the
        // list holds it with a trailing blank, and a style not in the list clears Style.
        if (IsBorderWidthToken(part))
            Border.Width = StripPxUnit(part);
        else if (IsBorderStyleToken(part))
            Border.Style = BorderStyleItems().contains(part.toLower()) ? part.toLower()
                           : part.toLower() == u"inset"               ? QStringLiteral("inset ")
                                                                        : QString();
        else
            Border.Color = part;
    }
}

// The group a line belongs to: a change writes the removals of its group too.
QString LineGroup(const QString &Name)
{
    // "border-top-left-radius" starts with border and ends with radius, so the radius test has to
    // come before the border test.
    if (Name.startsWith(u"margin"))
        return QStringLiteral("margin");
    if (Name.startsWith(u"padding"))
        return QStringLiteral("padding");
    if (Name.startsWith(u"border") && Name.endsWith(u"radius"))
        return QStringLiteral("radius");
    if (Name.startsWith(u"border"))
        return QStringLiteral("border");
    return Name;
}

} // namespace

// Appends px only when the text is non-empty, is not "0", and StripLeadingNumber leaves nothing of
// it.
QString AddDefaultUnit(const QString &Text)
{
    if (!Text.isEmpty() && Text != u"0" && StripLeadingNumber(Text).isEmpty())
        return Text + QStringLiteral("px");
    return Text;
}

QString StripPxUnit(const QString &Text)
{
    // Matches an optional minus, a decimal number and px in any case, with blanks allowed around
    // them. " 1.5 PX " gives "1.5", while "2em", "px" and "1px 2px" come back unchanged.
    static const QRegularExpression px(QStringLiteral("^\\s*(-?[0-9]*\\.?[0-9]+)\\s*px\\s*$"),
                                       QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = px.match(Text);
    return m.hasMatch() ? m.captured(1) : Text;
}

// Two values when top equals bottom and right equals left: 1px, 2px, 1px, 2px gives "1px 2px". The
// three-value form is never produced.
QString CombineFourSides(const QString &Top, const QString &Right, const QString &Bottom, const QString &Left)
{
    if (Top == Right && Top == Bottom && Top == Left)
        return Top;
    if (Top == Bottom && Right == Left)
        return Top + u' ' + Right;
    return Top + u' ' + Right + u' ' + Bottom + u' ' + Left;
}

bool ReadFourSides(const QString &Value, QString &Top, QString &Right, QString &Bottom, QString &Left)
{
    // "!important" cannot be held by the four side edits: the value stays whole.
    if (Value.contains(QStringLiteral("!important"), Qt::CaseInsensitive))
        return false;
    QStringList parts;
    SplitCssValueBySpaces(Value.trimmed(), parts);
    parts.removeAll(QString());
    // A single value is left to the caller, which stores it as the all-sides value.
    if (parts.size() < 2 || parts.size() > 4)
        return false;
    Top = StripPxUnit(parts[0].trimmed());
    Right = StripPxUnit(parts[1].trimmed());
    // Missing sides are copied as in CSS. "1 2" gives bottom 1 (from top) and left 2 (from right),
    // and "1 2 3" gives left 2.
    Bottom = parts.size() > 2 ? StripPxUnit(parts[2].trimmed()) : Top;
    Left = parts.size() > 3 ? StripPxUnit(parts[3].trimmed()) : Right;
    return true;
}

QString JoinBorderValue(const QString &Width, const QString &Style, const QString &Color)
{
    // An empty result makes BoxDeclarationLines write width and colour as lines of their own.
    if (Style.trimmed().isEmpty())
        return QString();
    // The inner trim drops the blank that an empty width leaves. Width "", style "solid" and
    // colour "red" give "solid red", and width "1" gives "1px solid red".
    return ((AddDefaultUnit(Width) + u' ' + Style).trimmed() + u' ' + Color).trimmed();
}

QString BuildShadowValue(bool Inset, const QString &X, const QString &Y, const QString &Color, const QString &Spread,
                         const QString &Blur)
{
    const auto none = [](const QString &s) { return s.isEmpty() || s == u"0"; };
    if (none(X) && none(Y) && Blur.isEmpty() && Spread.isEmpty())
        return QString();
    QString s = Inset ? QStringLiteral("inset ") : QString();
    // Empty offsets are written as 0, which AddDefaultUnit leaves without a unit. X "2", empty Y
    // and colour "#808080" give "2px 0 #808080".
    s += AddDefaultUnit(X.isEmpty() ? QStringLiteral("0") : X) + u' ' + AddDefaultUnit(Y.isEmpty() ? QStringLiteral("0") : Y);
    if (!Blur.isEmpty())
        s += u' ' + AddDefaultUnit(Blur);
    if (!Spread.isEmpty())
        s += u' ' + AddDefaultUnit(Spread);
    if (!Color.isEmpty())
        s += u' ' + Color;
    return s.trimmed();
}

// An empty token counts as a width. thin, medium and thick are found by searching for the
// lowercased token within one joined text. A token that contains any of the listed unit texts also
// counts. Otherwise only digits and dots are accepted, so "1.5" is a width and "red" is not.
bool IsBorderWidthToken(const QString &Part)
{
    if (Part.isEmpty())
        return true;
    if (QStringLiteral("thin|medium|thick").contains(Part.toLower()))
        return true;
    for (const char *unit : {"px", "em", "ex", "pt", "in", "pc", "mm", "cm"})
        if (Part.contains(QLatin1String(unit)))
            return true;
    for (const QChar c : Part)
        if (!(c.isDigit() || c == u'.'))
            return false;
    return true;
}

bool IsBorderStyleToken(const QString &Part)
{
    return !Part.isEmpty() &&
           QStringLiteral("none|hidden|dotted|dashed|solid|double|groove|ridge|inset|outset").contains(Part.toLower());
}

QStringList BorderStyleItems()
{
    return {QStringLiteral("solid"),  QStringLiteral("dotted"), QStringLiteral("dashed"), QStringLiteral("double"),
            QStringLiteral("groove"), QStringLiteral("ridge"),  QStringLiteral("inset "), QStringLiteral("outset"),
            QStringLiteral("hidden"), QStringLiteral("none")};
}

// The first shadow is parsed into the fields. The others are trimmed and rejoined with ", " into
// LaterShadows. "inset 2px 3px 4px red, 1px 1px blue" gives Inset true, X "2", Y "3", blur "4",
// colour "red" and LaterShadows "1px 1px blue".
void ReadBoxShadow(const QString &Value, TBoxFields &F)
{
    if (Value.trimmed().isEmpty())
        return;
    QStringList shadows;
    SplitCssValueByCommas(Value.trimmed(), shadows);
    if (shadows.isEmpty())
        return;
    QStringList rest = shadows.mid(1);
    for (QString &s : rest)
        s = s.trimmed();
    F.LaterShadows = rest.join(QStringLiteral(", "));
    QStringList parts;
    SplitCssValueBySpaces(shadows.first().trimmed(), parts);
    parts.removeAll(QString());
    int i = 0;
    F.Inset = !parts.isEmpty() && parts[0].trimmed() == u"inset";
    if (F.Inset)
        ++i;
    F.ShadowX = i < parts.size() ? StripPxUnit(parts[i++].trimmed()) : QString();
    F.ShadowY = i < parts.size() ? StripPxUnit(parts[i++].trimmed()) : QString();
    F.ShadowBlur.clear();
    F.ShadowSpread.clear();
    // Up to two width-like parts after the offsets fill blur and then spread. Both are cleared
    // first, so values from an earlier read do not stay.
    QString *sizes[] = {&F.ShadowBlur, &F.ShadowSpread};
    int next = 0;
    for (; i < parts.size(); ++i) {
        const QString part = parts[i].trimmed();
        // The first part that is not a width is taken as the colour and ends the sizes, so every
        // later part is also taken as colour and the last one wins. When there is no such part,
        // ShadowColor keeps its prior value.
        if (next < 2 && IsBorderWidthToken(part))
            *sizes[next++] = StripPxUnit(part);
        else {
            F.ShadowColor = part;
            next = 2;
        }
    }
}

// When the first shadow builds to empty, the later shadows stand alone, with no leading comma.
QString BoxShadowValue(const TBoxFields &F)
{
    const QString first = BuildShadowValue(F.Inset, F.ShadowX, F.ShadowY, F.ShadowColor, F.ShadowSpread, F.ShadowBlur);
    if (F.LaterShadows.isEmpty())
        return first;
    return first.isEmpty() ? F.LaterShadows : first + QStringLiteral(", ") + F.LaterShadows;
}

TBoxFields ReadBoxDeclarations(const QString &Code)
{
    QHash<QString, QString> d;
    // Each line is split at its first "=", and lines without one, or starting with it, are
    // skipped. Names are lowercased, and a name given twice keeps its last value.
    for (const QString &line : Code.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")), Qt::SkipEmptyParts)) {
        const qsizetype eq = line.indexOf(u'=');
        if (eq > 0)
            d.insert(line.left(eq).trimmed().toLower(), line.mid(eq + 1).trimmed());
    }
    const auto v = [&d](const QString &Name) { return d.value(Name); };
    TBoxFields F;
    F.Width = StripPxUnit(v(QStringLiteral("width")));
    F.Height = StripPxUnit(v(QStringLiteral("height")));
    // Tries the value as two to four sides first. Only when that fails are the all-sides value and
    // the four per-side declarations read. Margin "1px 2px" sets the sides to 1, 2, 1, 2 and
    // leaves Margin empty, while "5px" sets Margin to "5".
    const auto fourSides = [&](const QString &Name, QString &All, QString &T, QString &R, QString &B, QString &L) {
        if (ReadFourSides(v(Name), T, R, B, L))
            return;
        All = StripPxUnit(v(Name));
        L = StripPxUnit(v(Name + QStringLiteral("-left")));
        R = StripPxUnit(v(Name + QStringLiteral("-right")));
        T = StripPxUnit(v(Name + QStringLiteral("-top")));
        B = StripPxUnit(v(Name + QStringLiteral("-bottom")));
    };
    fourSides(QStringLiteral("margin"), F.Margin, F.MarginTop, F.MarginRight, F.MarginBottom, F.MarginLeft);
    const auto style = [](const QString &Value) {
        const QString l = Value.trimmed().toLower();
        return l == u"inset" ? QStringLiteral("inset ") : Value.trimmed();
    };
    // Only declarations present in Code change the border fields. Otherwise the TBoxFields
    // defaults (style solid, side colours #000000) stay.
    if (d.contains(QStringLiteral("border-width")))
        F.Border.Width = StripPxUnit(v(QStringLiteral("border-width")));
    if (d.contains(QStringLiteral("border-style")))
        F.Border.Style = style(v(QStringLiteral("border-style")));
    if (d.contains(QStringLiteral("border-color")))
        F.Border.Color = v(QStringLiteral("border-color"));
    for (int s = 0; s < 4; ++s) {
        if (d.contains(Side("border-%1-width", s)))
            F.Sides[s].Width = StripPxUnit(v(Side("border-%1-width", s)));
        if (d.contains(Side("border-%1-style", s)))
            F.Sides[s].Style = style(v(Side("border-%1-style", s)));
        if (d.contains(Side("border-%1-color", s)))
            F.Sides[s].Color = v(Side("border-%1-color", s));
    }
    // Shorthands are read after the longhands, whatever order Code gives them in. "border-width=1"
    // together with "border=2px solid" therefore ends with width "2".
    if (d.contains(QStringLiteral("border")))
        ReadBorderShorthand(v(QStringLiteral("border")), F.Border);
    for (int s = 0; s < 4; ++s)
        if (d.contains(Side("border-%1", s)))
            ReadBorderShorthand(v(Side("border-%1", s)), F.Sides[s]);
    fourSides(QStringLiteral("padding"), F.Padding, F.PaddingTop, F.PaddingRight, F.PaddingBottom, F.PaddingLeft);
    const QString radius[5] = {v(QStringLiteral("border-radius")), v(QStringLiteral("border-top-left-radius")),
                               v(QStringLiteral("border-top-right-radius")),
                               v(QStringLiteral("border-bottom-left-radius")),
                               v(QStringLiteral("border-bottom-right-radius"))};
    // The radius is editable only when all five radius values are single. Otherwise the radius
    // fields stay empty.
    F.RadiusEditable = true;
    for (const QString &r : radius)
        F.RadiusEditable = F.RadiusEditable && IsSingleValue(r);
    if (F.RadiusEditable) {
        F.Radius = StripPxUnit(radius[0]);
        F.RadiusTopLeft = StripPxUnit(radius[1]);
        F.RadiusTopRight = StripPxUnit(radius[2]);
        F.RadiusBottomLeft = StripPxUnit(radius[3]);
        F.RadiusBottomRight = StripPxUnit(radius[4]);
    }
    const QString shadow = v(QStringLiteral("box-shadow"));
    if (!shadow.trimmed().isEmpty()) {
        F.ShadowX = F.ShadowY = QString();
        ReadBoxShadow(shadow, F);
    }
    return F;
}

QList<QPair<QString, QString>> BoxDeclarationLines(const TBoxFields &F)
{
    QList<QPair<QString, QString>> lines;
    const auto add = [&lines](const QString &Name, const QString &Value) { lines << qMakePair(Name, Value); };
    // Rewrites the first line of that name, or drops it when the new value is empty, in which case
    // no removal is asked for. A name not yet in the list is ignored.
    const auto set = [&lines](const QString &Name, const QString &Value) {
        for (qsizetype i = 0; i < lines.size(); ++i)
            if (lines[i].first == Name) {
                if (Value.isEmpty())
                    lines.removeAt(i);
                else
                    lines[i].second = Value;
                return;
            }
    };
    add(QStringLiteral("width"), AddDefaultUnit(F.Width));
    add(QStringLiteral("height"), AddDefaultUnit(F.Height));
    const auto sides = [&](const QString &Name, const QString &All, const QString &T, const QString &R,
                           const QString &B, const QString &L) {
        // The shorthand is written only when ShortHands is set and all four sides are filled, and
        // the side lines then ask for removal. Otherwise the all-sides value and each side are
        // written, empty ones as removals.
        if (F.ShortHands && !T.isEmpty() && !R.isEmpty() && !B.isEmpty() && !L.isEmpty()) {
            add(Name, CombineFourSides(AddDefaultUnit(T), AddDefaultUnit(R), AddDefaultUnit(B), AddDefaultUnit(L)));
            for (const char *s : {"-left", "-right", "-top", "-bottom"})
                add(Name + QLatin1String(s), QString());
        } else {
            add(Name, AddDefaultUnit(All));
            add(Name + QStringLiteral("-left"), AddDefaultUnit(L));
            add(Name + QStringLiteral("-right"), AddDefaultUnit(R));
            add(Name + QStringLiteral("-top"), AddDefaultUnit(T));
            add(Name + QStringLiteral("-bottom"), AddDefaultUnit(B));
        }
    };
    sides(QStringLiteral("margin"), F.Margin, F.MarginTop, F.MarginRight, F.MarginBottom, F.MarginLeft);
    if (F.ShortHands) {
        // Every border longhand is first listed as a removal, so the shorthands added next can
        // still revise the width and colour lines through set.
        for (const char *part : {"width", "style", "color"}) {
            add(QStringLiteral("border-") + QLatin1String(part), QString());
            for (int s : WidthOrder)
                add(Side("border-%1-", s) + QLatin1String(part), QString());
        }
        const auto shorthand = [&](const QString &Name, const TBoxBorder &B) {
            const QString value = JoinBorderValue(B.Width, B.Style.trimmed(), B.Color);
            add(Name, value);
            // With no style the shorthand is empty, so the width and colour lines listed above
            // become values again, or are dropped when empty. For "border-top" this rewrites
            // "border-top-width" and "border-top-color".
            if (value.isEmpty()) {
                set(Name + QStringLiteral("-width"), AddDefaultUnit(B.Width));
                set(Name + QStringLiteral("-color"), B.Color);
            }
        };
        shorthand(QStringLiteral("border"), F.Border);
        for (int s : LineOrder)
            shorthand(Side("border-%1", s), F.Sides[s]);
    } else {
        add(QStringLiteral("border-width"), AddDefaultUnit(F.Border.Width));
        for (int s : WidthOrder)
            add(Side("border-%1-width", s), AddDefaultUnit(F.Sides[s].Width));
        add(QStringLiteral("border-style"), F.Border.Style.trimmed());
        for (int s : WidthOrder)
            add(Side("border-%1-style", s), F.Sides[s].Style.trimmed());
        // When every side colour equals the general colour, the side colour lines ask for removal.
        // With the defaults (sides #000000, general colour empty) they are written.
        bool equal = true;
        for (const TBoxBorder &b : F.Sides)
            equal = equal && b.Color == F.Border.Color;
        add(QStringLiteral("border-color"), F.Border.Color);
        for (int s : WidthOrder)
            add(Side("border-%1-color", s), equal ? QString() : F.Sides[s].Color);
        add(QStringLiteral("border"), QString());
        for (int s : LineOrder)
            add(Side("border-%1", s), QString());
    }
    sides(QStringLiteral("padding"), F.Padding, F.PaddingTop, F.PaddingRight, F.PaddingBottom, F.PaddingLeft);
    // With a multi-part radius in the rule, no radius line is produced, so those declarations are
    // never touched.
    if (F.RadiusEditable) {
        add(QStringLiteral("border-radius"), AddDefaultUnit(F.Radius));
        add(QStringLiteral("border-top-left-radius"), AddDefaultUnit(F.RadiusTopLeft));
        add(QStringLiteral("border-top-right-radius"), AddDefaultUnit(F.RadiusTopRight));
        add(QStringLiteral("border-bottom-left-radius"), AddDefaultUnit(F.RadiusBottomLeft));
        add(QStringLiteral("border-bottom-right-radius"), AddDefaultUnit(F.RadiusBottomRight));
    }
    add(QStringLiteral("box-shadow"), BoxShadowValue(F));
    return lines;
}

// A line counts as changed only when its text differs, so a field read and left alone gives the
// same line twice and is omitted. Changing an empty margin to "1 2" gives "margin=1px 2px" and
// also the unchanged "margin-left=" and the other side removals, because the margin group changed.
QString BoxChangedLines(const TBoxFields &Initial, const TBoxFields &Current)
{
    QHash<QString, QString> before;
    for (const auto &[name, value] : BoxDeclarationLines(Initial))
        before.insert(name, value);
    const QList<QPair<QString, QString>> after = BoxDeclarationLines(Current);
    QStringList changedGroups;
    for (const auto &[name, value] : after)
        if (!before.contains(name) || before.value(name) != value)
            changedGroups << LineGroup(name);
    QStringList out;
    for (const auto &[name, value] : after) {
        const bool changed = !before.contains(name) || before.value(name) != value;
        // The removals of a changed group go along (a side property would
        // otherwise override the new shorthand).
        if (changed || (value.isEmpty() && changedGroups.contains(LineGroup(name))))
            out << name + u'=' + value;
    }
    return out.join(u'\n');
}

// Code's own lines are taken first as written, with duplicates kept, because Replace is false. A
// changed line then replaces the first line of the same name, removes it when its value is empty,
// or is appended when it is new and non-empty.
QList<QPair<QString, QString>> BoxPreviewDeclarations(const QString &Code, const TBoxFields &Initial,
                                                      const TBoxFields &Current)
{
    QList<QPair<QString, QString>> list;
    const auto apply = [&list](const QString &Lines, bool Replace) {
        for (const QString &line : Lines.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")), Qt::SkipEmptyParts)) {
            const qsizetype eq = line.indexOf(u'=');
            if (eq <= 0)
                continue;
            const QString name = line.left(eq).trimmed().toLower();
            const QString value = line.mid(eq + 1).trimmed();
            qsizetype at = -1;
            if (Replace)
                for (qsizetype i = 0; i < list.size() && at < 0; ++i)
                    if (list[i].first == name)
                        at = i;
            if (at >= 0 && value.isEmpty())
                list.removeAt(at);
            else if (at >= 0)
                list[at].second = value;
            else if (!value.isEmpty())
                list << qMakePair(name, value);
        }
    };
    apply(Code, false);
    apply(BoxChangedLines(Initial, Current), true);
    return list;
}

// Each declaration becomes "name: value;" inside #test. box-shadow appears only on the shadow
// page. That page also appends margin and padding after the rule's own declarations and hides the
// #block elements.
QString BoxPreviewPage(const QList<QPair<QString, QString>> &Declarations, bool ShadowPage)
{
    QStringList pairs;
    for (const auto &[name, value] : Declarations)
        if (ShadowPage || name != u"box-shadow")
            pairs << name + QStringLiteral(": ") + value + u';';
    if (ShadowPage)
        pairs << QStringLiteral("margin: 30px; padding: 20px;");
    const QString hidden = ShadowPage ? QStringLiteral("display: none;") : QString();
    // Each "</" in the declarations becomes "<\/", so the text inside the style element contains
    // no "</".
    return QStringLiteral("<!DOCTYPE html><html><head><title>Preview</title><style type=\"text/css\">\n"
                          "#block { background-color: #EAEAEA; padding: 10px; text-align: center; ") +
           hidden + QStringLiteral("} #test { background-color: #D2E9FF; ") + pairs.join(QString()).replace(QStringLiteral("</"), QStringLiteral("<\\/")) +
           QStringLiteral("}\n--></style></head><body>\n<div id=\"block\">previous element</div>\n"
                          "<div id=\"test\">Content Text</div>\n<div id=\"block\">next element</div>\n</body></html>");
}
