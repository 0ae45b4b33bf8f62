/*
 * ParseStyleData does the core work: it walks a "{...}" block declaration by declaration, noting
 * where each one ends. In TStyleData it records the span and value of the one declaration sought
 * by name or by caret. GetStyleProperty and SetStyleProperty wrap bare declarations in braces with
 * StyleStart 1 so they can reuse it, then edit the wrapped text by those positions and unwrap it.
 * The value splitters, GetColorValueAt and CollectStyleColors stand apart and share only the
 * scanning helpers. Nothing is kept between calls except constant character sets.
 */
#include "langutil_declarations.h"

#include "cssvaluecheck.h"
#include "langutil_markup.h"
#include "langutil_scan.h"

namespace {

// Tab is left out, so SkipLineBlanks stops at tabs; the declaration loop skips leading tabs on its
// own.
bool IsLineBlank(QChar c)
{
    return c == u'\n' || c == u'\r' || c == u' ';
}

// Leaves P at the first character that is not LF, CR or space, or at Text.size() + 1.
void SkipLineBlanks(const QString &Text, int &P)
{
    while (P <= Text.size() && IsLineBlank(Text[P - 1]))
        ++P;
}

// Past a "(...)" group at P, nesting and quoted strings counted.
void SkipGroup(const QString &Text, int &P)
{
    const int len = int(Text.size());
    int depth = 0;
    // P must be on the "(": depth reaches 0 only at its matching ")", and without one P ends at
    // len + 1.
    while (P <= len) {
        const QChar c = Text[P - 1];
        // A quote inside the group is passed whole, so a ")" inside a string does not close the
        // group early.
        if (c == u'"' || c == u'\'') {
            SkipCssQuotedString(Text, P, c);
            continue;
        }
        if (c == u'(')
            ++depth;
        else if (c == u')' && --depth == 0) {
            ++P;
            return;
        }
        ++P;
    }
}

} // namespace

// Compares only the nearest "{" and the nearest "}" before Position. In "a{b}c", Position 3 gives
// 2, while Position 5 gives 0 because the "}" at 4 is nearer than the "{" at 2.
int FindEnclosingRuleStart(const QString &Text, int Position)
{
    if (Position < 1)
        return 0;
    // from is the 0-based index of the character at Position, clamped to the last character.
    const qsizetype from = std::min<qsizetype>(Position, Text.size()) - 1;
    const qsizetype open = Text.lastIndexOf(u'{', from);
    const qsizetype close = Text.lastIndexOf(u'}', from);
    if (open < 0 && close < 0)
        return 0;
    return open >= close ? int(open) + 1 : 0;
}

// Each pass reads one declaration: blanks, a name up to ":", then a value up to ";", "{" or "}"
// outside strings and groups. A nested "{...}" raises depth, and colons inside it are not read as
// declarations. The loop ends at the "}" at depth 0 or at the end of the text.
bool ParseStyleData(const QString &Text, TStyleData &Data, int Caret)
{
    // Results are reset first, so a reused TStyleData keeps nothing from an earlier block.
    Data.StyleEnd = Data.StyleStart;
    Data.LastParamEnd = Data.StyleStart;
    Data.SearchParamStart = Data.SearchParamLength = Data.SearchValueStart = Data.SearchValueLength = 0;
    Data.SearchValue.clear();
    Data.EndSemiColon = true;
    Data.Multiline = false;
    // With a caret the property is chosen by position, so any name the caller set is dropped.
    if (Caret != -1)
        Data.SearchParam.clear();
    const int len = int(Text.size());
    int depth = 0;
    int p = Data.StyleStart + 1;
    bool closed = false;
    while (p <= len) {
        const int before = p;
        // declStart lies before the leading blanks, so a removed declaration takes its leading
        // whitespace with it.
        const int declStart = p;
        while (p <= len && (IsLineBlank(Text[p - 1]) || Text[p - 1] == u'\t'))
            ++p;
        const int nameStart = p;
        while (p <= len) {
            const QChar c = Text[p - 1];
            if (c == u':' || c == u'}' || c == u'{' || c == u'\n' || c == u'\r' || c == u' '
                || (c == u'/' && CharAt(Text, p + 1) == u'*'))
                break;
            ++p;
        }
        const QString name = Text.mid(nameStart - 1, p - nameStart).toLower();
        // A name with no value after it leaves EndSemiColon false, so an insert after it gets "; "
        // first.
        if (!name.isEmpty())
            Data.EndSemiColon = false;
        SkipLineBlanks(Text, p);
        if (p > len)
            break;
        const QChar c = Text[p - 1];
        if (c == u'/' && CharAt(Text, p + 1) == u'*') {
            const qsizetype e = Text.indexOf(QLatin1String("*/"), p + 1);
            // LastParamEnd becomes the comment's final "/", or len when the comment is not closed.
            p = e < 0 ? len + 1 : int(e) + 3;
            Data.LastParamEnd = p - 1;
        } else if (c == u':' && depth == 0) {
            const int colon = p;
            ++p;
            SkipLineBlanks(Text, p);
            const int valueFrom = p;
            while (p <= len) {
                const QChar v = Text[p - 1];
                if (v == u';' || v == u'{' || v == u'}')
                    break;
                if (v == u'"' || v == u'\'') {
                    SkipCssQuotedString(Text, p, v);
                    continue;
                }
                if (v == u'(') {
                    SkipGroup(Text, p);
                    continue;
                }
                ++p;
            }
            p = std::min(p, len + 1);
            const QString raw = Text.mid(valueFrom - 1, p - valueFrom);
            const QString value = raw.trimmed();
            // Only leading tabs can remain in raw, since LF, CR and spaces were skipped above; an
            // empty value gives offset 0.
            const int valueStart = valueFrom + int(raw.size() - raw.trimmed().size() > 0 ? raw.indexOf(value) : 0);
            // A ";" ends the declaration at itself; otherwise the declaration ends at the value's
            // last character, e.g. in "{color: red}" LastParamEnd is 11, the "d".
            if (p <= len && Text[p - 1] == u';') {
                Data.EndSemiColon = true;
                Data.LastParamEnd = p;
                ++p;
            } else {
                Data.EndSemiColon = false;
                Data.LastParamEnd = valueStart + int(value.size()) - 1;
            }
            // The declaration spanning the caret names the search. A later declaration with the
            // same name also matches and overwrites the result, so the last match wins.
            if (Caret != -1 && Caret >= declStart && Caret <= Data.LastParamEnd)
                Data.SearchParam = name;
            bool matches = !name.isEmpty() && name == Data.SearchParam;
            // When prefixes are given, the value must start with one of them, compared with case.
            if (matches && !Data.SearchValueMatch.isEmpty()) {
                matches = false;
                for (const QString &m : Data.SearchValueMatch)
                    matches = matches || value.startsWith(m);
            }
            if (matches) {
                Data.SearchParamStart = declStart;
                Data.SearchParamLength = Data.LastParamEnd - declStart + 1;
                Data.SearchValue = value;
                Data.SearchValueStart = valueStart;
                Data.SearchValueLength = int(value.size());
                // A caret at or before the colon is on the name, so only the declaration span is
                // reported and the value is left empty.
                if (Caret != -1 && colon >= Caret) {
                    Data.SearchValue.clear();
                    Data.SearchValueStart = 0;
                    Data.SearchValueLength = 0;
                }
            }
            if (Data.Params)
                Data.Params->append(name + QLatin1Char('=') + value);
        } else if (c == u':') {
            ++p;
        } else if (c == u'{') {
            ++depth;
            ++p;
        } else if (c == u'}') {
            // The "}" at depth 0 closes the block. A "}" that closes a nested block instead ends
            // the declaration there, with no ";" needed.
            if (depth == 0) {
                Data.StyleEnd = p;
                closed = true;
                break;
            }
            if (--depth == 0) {
                Data.EndSemiColon = true;
                Data.LastParamEnd = p;
            }
            ++p;
        }
        // Makes each pass move on, so the loop cannot stall on a character that no branch
        // consumes.
        if (p == before)
            ++p;
    }
    const int stop = closed ? Data.StyleEnd : len + 1;
    if (!closed)
        Data.StyleEnd = stop;
    // Style runs from after "{" to before "}": for "{a:b}" with StyleStart 1 and StyleEnd 5 it is
    // "a:b". An unclosed block runs to the end of the text.
    Data.Style = Text.mid(Data.StyleStart, std::max(0, stop - Data.StyleStart - 1));
    Data.Multiline = Data.Style.contains(QLatin1String("\r\n"));
    return closed;
}

QString GetStyleProperty(const QString &Declarations, const QString &Name)
{
    // The braces put the "{" at 1 so the whole text is read. An unbalanced "{" inside leaves the
    // block unclosed and gives "". Name must be lower case because parsed names are lowered.
    TStyleData data;
    data.StyleStart = 1;
    data.SearchParam = Name;
    if (!ParseStyleData(QLatin1Char('{') + Declarations + QLatin1Char('}'), data, -1))
        return QString();
    return data.SearchValue;
}

void SetStyleProperty(QString &Declarations, const QString &Name, const QString &Value)
{
    QString text = QLatin1Char('{') + Declarations + QLatin1Char('}');
    TStyleData data;
    data.StyleStart = 1;
    data.SearchParam = Name;
    if (!ParseStyleData(text, data, -1))
        return;
    // Positions are 1-based in the wrapped text, so subtracting 1 turns them into indexes into
    // text.
    if (!Value.isEmpty()) {
        if (data.SearchValueStart > 0) {
            text.replace(data.SearchValueStart - 1, data.SearchValueLength, Value);
        } else {
            // A new declaration goes right after the last one read, e.g. "color: red" with margin
            // 0 becomes "color: red; margin: 0". After a ";", or in an empty block, no separator
            // is added.
            const QString insert =
                (data.EndSemiColon ? QString() : QStringLiteral("; ")) + Name + QLatin1String(": ") + Value;
            text.insert(data.LastParamEnd, insert);
        }
    } else if (data.SearchValueStart > 0) {
        // An empty Value removes the declaration, from its leading blanks through its ";". A
        // missing property leaves the text as it was.
        text.remove(data.SearchParamStart - 1, data.SearchParamLength);
    }
    Declarations = text.mid(1, text.size() - 2);
}

// Splits on spaces outside quotes and parentheses and appends the pieces without clearing Parts;
// "1px solid rgb(0, 0, 0)" gives "1px", "solid" and "rgb(0, 0, 0)". A tab ends no part, but tabs
// between parts are skipped.
void SplitCssValueBySpaces(const QString &Value, QStringList &Parts)
{
    const QString v = Value.trimmed();
    const int len = int(v.size());
    int p = 1;
    while (p <= len) {
        const int start = p;
        int depth = 0;
        while (p <= len) {
            const QChar c = v[p - 1];
            if (c == u'"' || c == u'\'') {
                SkipCssQuotedString(v, p, c);
                continue;
            }
            if (c == u'(')
                ++depth;
            else if (c == u')' && depth > 0)
                --depth;
            else if (c == u' ' && depth == 0)
                break;
            ++p;
        }
        const QString part = v.mid(start - 1, std::min(p, len + 1) - start).trimmed();
        if (!part.isEmpty())
            Parts.append(part);
        while (p <= len && (v[p - 1] == u' ' || v[p - 1] == u'\t'))
            ++p;
    }
}

// Splits at commas outside parentheses and appends without clearing; quotes are not looked at. A
// ")" with no open "(" also ends a part. Empty parts between commas are kept but an empty last
// part is not, so "a,,b," gives "a", "" and "b".
void SplitCssValueByCommas(const QString &Value, QStringList &Parts)
{
    const QString v = Value.trimmed();
    if (v.isEmpty())
        return;
    int depth = 0;
    qsizetype start = 0;
    for (qsizetype i = 0; i < v.size(); ++i) {
        const QChar c = v[i];
        if (c == u'(') {
            ++depth;
        } else if (c == u')') {
            if (--depth < 0) {
                Parts.append(v.mid(start, i - start).trimmed());
                start = i + 1;
                depth = 0;
            }
        } else if (c == u',' && depth == 0) {
            Parts.append(v.mid(start, i - start).trimmed());
            start = i + 1;
        }
    }
    const QString last = v.mid(start).trimmed();
    if (!last.isEmpty())
        Parts.append(last);
}

// Finds a hex colour word or a colour function around Position and returns it only when
// ParseCssColorFunction accepts it, in that function's output form.
QString GetColorValueAt(const QString &Text, int Position)
{
    const int len = int(Text.size());
    if (Position > len || Position < 1)
        return QString();
    static const TCharSet wordChars = CharSets::LettersDigits + TCharSet("#");
    int back = Position;
    ScanCharsInSetBack(Text, wordChars, back);
    int fwd = back + 1;
    const QString word = ScanCharsInSet(Text, wordChars, fwd);
    QString candidate;
    // An empty word, a word starting with a digit (a number inside a function's arguments), or a
    // name directly before "(" makes the search look for the enclosing colour function instead of
    // a hex word.
    if (word.isEmpty() || CharSets::Digits.Has(word[0]) || CharAt(Text, fwd) == u'(') {
        int p = Position;
        static const TCharSet openLetters = CharSets::Letters + TCharSet("(");
        ScanCharsInSet(Text, openLetters, p);
        int q = std::min(p, len);
        ScanUntilAnyStringBack(Text,
                               {QStringLiteral("rgb("), QStringLiteral("hsl("), QStringLiteral("rgba("),
                                QStringLiteral("hsla(")},
                               true, q);
        // The head check below confirms that start is on a colour function name; otherwise no
        // candidate is taken.
        const int start = q + 1;
        if (start >= 1 && start <= len) {
            const QStringView head = QStringView(Text).mid(start - 1, 5);
            if (head.startsWith(QLatin1String("rgb(")) || head.startsWith(QLatin1String("hsl("))
                || head.startsWith(QLatin1String("rgba(")) || head.startsWith(QLatin1String("hsla("))) {
                const qsizetype close = Text.indexOf(u')', start - 1);
                // The caret counts as on the function from its first letter through one past its
                // first ")"; the candidate runs through that ")".
                if (close >= 0 && Position >= start && Position <= int(close) + 2)
                    candidate = Text.mid(start - 1, close - start + 2);
            }
        }
    } else if (word.startsWith(u'#') && (word.size() == 4 || word.size() == 7 || word.size() == 9)) {
        candidate = word;
    }
    if (candidate.isEmpty())
        return QString();
    QString colour;
    int end = 0;
    return ParseCssColorFunction(candidate, colour, end) ? colour : QString();
}

// Colours are listed in text order with duplicates kept; the text is lowered first, so matching
// ignores case.
void CollectStyleColors(const QString &Text, QStringList &Colors)
{
    Colors.clear();
    const QString lower = LowerCopy(Text);
    if (lower.isEmpty())
        return;
    QStringList sheets;
    int p = 1;
    TMarkupBlock block;
    // Each style element's contents are taken with comment and CDATA markers blanked. Taking the
    // larger of TagEnd and p + 1 keeps the search moving forward.
    while (GetNextMarkupBlock(lower, p, QStringLiteral("style"), block)) {
        QString css = block.Contents;
        css.replace(QLatin1String("<!--"), QLatin1String("    "));
        css.replace(QLatin1String("->"), QLatin1String("  "));
        css.replace(QLatin1String("/*<![CDATA[*/"), QString(13, u' '));
        css.replace(QLatin1String("/*]]>*/"), QString(7, u' '));
        sheets.append(css.trimmed());
        p = std::max(block.TagEnd, p + 1);
    }
    // With no style element the whole text is searched, so a bare style sheet works too.
    if (sheets.isEmpty())
        sheets.append(lower);
    for (const QString &css : sheets) {
        qsizetype at = 0;
        // Any "color" counts, so "background-color" and "border-color" are read as well; "colors"
        // is rejected by the next-character check.
        while ((at = css.indexOf(QLatin1String("color"), at)) >= 0) {
            int q = int(at) + 6;
            at += 5;
            const QChar next = CharAt(css, q);
            if (!(next == u':' || next == u' ' || next == u'\t' || next == u'\n' || next == u'\r'))
                continue;
            while (q <= css.size() && (css[q - 1] == u' ' || css[q - 1] == u'\t' || css[q - 1] == u'\n' || css[q - 1] == u'\r'))
                ++q;
            if (CharAt(css, q) != u':')
                continue;
            ++q;
            while (q <= css.size() && (css[q - 1] == u' ' || css[q - 1] == u'\t' || css[q - 1] == u'\n' || css[q - 1] == u'\r'))
                ++q;
            // The value, cut at its end so the parse reads no further.
            qsizetype stop = q - 1;
            // The value ends at ";", "}" or a line break, or after about 200 characters.
            while (stop < css.size() && css[stop] != u';' && css[stop] != u'}' && css[stop] != u'\n' && stop - q < 200)
                ++stop;
            QString colour;
            int end = 0;
            if (ParseCssColorFunction(css.mid(q - 1, stop - (q - 1)).trimmed(), colour, end))
                Colors.append(colour);
            // Resuming past the value keeps a "color" written inside the value from being read
            // again.
            at = std::max<qsizetype>(at, stop);
        }
    }
}
