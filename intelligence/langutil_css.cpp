/*
 * Reads a style sheet in one forward pass into the flat rule list of langutil_css.h.
 * ParseStyleSelectors gathers selector text up to each stop that RuleStops finds, handles the
 * stop, and keeps the prelude of an open at-rule in a local that each following rule receives
 * until a '}' clears it or another at-rule replaces it. ReadBlock then reads the rule's block, its
 * declarations and its var() references, and SplitGroupsInto or AddRule files the result.
 * GetDocumentStyleSelectors runs this once per style element and shifts rule positions.
 * CollectCustomProperties, ParseSelectorParts and the group skippers work on finished rules or
 * selector strings.
 */
#include "langutil_css.h"

#include "cssvaluecheck.h"
#include "langutil_markup.h"
#include "langutil_scan.h"

#include <QHash>

#include <algorithm>
#include <cstring>
#include <unordered_map>

namespace {

// Skipped before a rule's Start; a tab is not in the set, so Start can point at a tab.
const TCharSet LineBlanks("\n\r ");

bool IsBlank(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r';
}

// Whether S, lower-cased as LowerCopy does it, is the (lower-case) Ascii.
bool LowerEquals(QStringView S, const char *Ascii)
{
    const qsizetype n = qsizetype(std::strlen(Ascii));
    // A slice cut short by the end of the text has a different length and never matches; otherwise
    // S is lower-cased one character at a time and compared.
    if (S.size() != n)
        return false;
    for (qsizetype i = 0; i < n; ++i)
        if (LowerChar(S[i]) != QLatin1Char(Ascii[i]))
            return false;
    return true;
}

// Blanks (tabs too) and "/*...*/" comments.
void SkipBlanksAndComments(const QString &Text, int &P)
{
    const int len = int(Text.size());
    for (;;) {
        while (P <= len && IsBlank(Text[P - 1]))
            ++P;
        if (P < len && Text[P - 1] == u'/' && Text[P] == u'*') {
            const qsizetype e = Text.indexOf(QLatin1String("*/"), P + 1);
            P = e < 0 ? len + 1 : int(e) + 3;
            continue;
        }
        return;
    }
}

// From an opening quote at P: past the next equal quote not escaped by a
// backslash; the end of the text when it is not closed.
void SkipString(const QString &Text, int &P)
{
    SkipCssQuotedString(Text, P, Text[P - 1]);
}

// Where a url( token that starts at P ends (in any letter case): the position
// of its ")" as far as it can be told without checking it, else 0.
int UrlTokenClose(const QString &Text, int P)
{
    const int len = int(Text.size());
    // P is the "u"; q starts just after "url", and blanks are allowed both before and after the
    // "(".
    int q = P + 3;
    while (q <= len && IsBlank(Text[q - 1]))
        ++q;
    if (CharAt(Text, q) != u'(')
        return 0;
    ++q;
    while (q <= len && IsBlank(Text[q - 1]))
        ++q;
    const QChar c = CharAt(Text, q);
    if (c == u'"' || c == u'\'') {
        // A quoted address that never closes gives 0, and the caller then treats the "u" as plain
        // value text.
        if (!SkipCssQuotedString(Text, q, c))
            return 0;
    }
    while (q <= len) {
        const QChar ch = Text[q - 1];
        // A backslash takes the next character with it, so an escaped ")" does not end the token.
        if (ch == u'\\') {
            q += 2;
            continue;
        }
        if (ch == u')')
            return q;
        // A ";" belongs to the address (data: URLs); a line break or a brace
        // does not.
        if (ch == u'}' || ch == u'{' || ch == u'\n' || ch == u'\r')
            return 0;
        ++q;
    }
    return 0;
}

// The rule-reading stops: comments, braces, statements, the at-rules and
// the HTML comment markers around a style block, in any letter case.
const TAnyStringScanner &RuleStops()
{
    static const TAnyStringScanner scanner(
        {QStringLiteral("/*"), QStringLiteral("//"), QStringLiteral("{"), QStringLiteral("}"), QStringLiteral(";"),
         QStringLiteral("@import"), QStringLiteral("@media"), QStringLiteral("@charset"), QStringLiteral("@namespace"),
         QStringLiteral("@document"), QStringLiteral("@supports"), QStringLiteral("@keyframes"),
         QStringLiteral("@-moz-keyframes"), QStringLiteral("@-webkit-keyframes"), QStringLiteral("@-o-keyframes"),
         QStringLiteral("@-moz-document"), QStringLiteral("<!--"), QStringLiteral("-->")},
        true);
    return scanner;
}

// Quotes and attribute brackets of the selector text read so far, fed piece
// by piece. A string in a selector cannot span lines, so a line break ends
// an unclosed one.
struct TSelectorState
{
    // Null outside a string, else the quote that opened it.
    QChar Quote;
    // Count of '[' not yet closed; a ']' with none open is ignored.
    int Brackets = 0;
    bool Escape = false;

    void Feed(QStringView Piece)
    {
        for (QChar c : Piece) {
            // An escape works in and out of strings: the character after any backslash is passed
            // over unread.
            if (Escape) {
                Escape = false;
                continue;
            }
            if (c == u'\\') {
                Escape = true;
            } else if (!Quote.isNull()) {
                if (c == Quote || c == u'\n' || c == u'\r')
                    Quote = QChar();
            } else if (c == u'"' || c == u'\'') {
                Quote = c;
            } else if (c == u'[') {
                ++Brackets;
            } else if (c == u']' && Brackets > 0) {
                --Brackets;
            }
        }
    }
    void Clear() { *this = TSelectorState(); }
};

QString Simplified(QString Name)
{
    // Runs of tabs, line feeds, carriage returns and spaces become one blank;
    // blanks at either end go. The result is never longer, so it is written
    // over the name itself.
    const qsizetype n = Name.size();
    bool clean = n == 0 || (!IsBlank(Name[0]) && !IsBlank(Name[n - 1]));
    // The name is returned unchanged when no blank sits at either end and each blank is a single
    // space followed by a non-blank. Name[i + 1] is never read past the end, as the last character
    // is known not to be blank.
    for (qsizetype i = 0; clean && i < n; ++i)
        if (IsBlank(Name[i]) && (Name[i] != u' ' || IsBlank(Name[i + 1])))
            clean = false;
    if (clean)
        return Name;
    QChar *d = Name.data();
    qsizetype w = 0;
    bool blank = false;
    // A blank run only sets a flag; one space is written before the next non-blank, and only when
    // something was written already, so leading and trailing runs vanish: " \ta \n b " gives "a
    // b".
    for (qsizetype r = 0; r < n; ++r) {
        const QChar c = d[r];
        if (IsBlank(c)) {
            blank = true;
            continue;
        }
        if (blank && w > 0)
            d[w++] = u' ';
        blank = false;
        d[w++] = c;
    }
    Name.truncate(w);
    return Name;
}

// A name of blanks only adds no rule and leaves Rule unmoved; otherwise SType comes from the
// simplified name and Rule is moved into the list.
void AddRule(TStyleSelectors &Selectors, TStyleSelector &Rule, QString Name)
{
    Rule.Name = Simplified(std::move(Name));
    if (Rule.Name.isEmpty())
        return;
    Rule.SType = SelectorKind(Rule.Name);
    Selectors.append(std::move(Rule)); // the caller starts a new rule next
}

// Property and custom property names recur all over a sheet: one string per
// distinct name, shared by its occurrences, instead of one allocation each.
class TNamePool
{
public:
    // Returns the stored string for an equal name, else stores a copy of Name and returns it.
    QString Get(QStringView Name)
    {
        const auto it = FNames.find(Name);
        if (it != FNames.end())
            return it->second;
        const QString name = Name.toString();
        // The key views the stored string's own characters, which stay put.
        FNames.emplace(QStringView(name), name);
        return name;
    }

private:
    struct THash
    {
        size_t operator()(QStringView V) const noexcept { return qHash(V); }
    };
    std::unordered_map<QStringView, QString, THash> FNames;
};

// A rule's custom properties come in small numbers (often a definition and
// a reference): the first one makes room for two.
void AddVariable(TCSSVariables &Variables, qsizetype At, TCSSVariable &&Variable)
{
    if (Variables.isEmpty())
        Variables.reserve(2);
    Variables.insert(At, std::move(Variable));
}

// The text between a property's name and its value; the usual ones share
// one string instead of allocating their own.
QString Separator(QStringView Sep)
{
    static const QString colonBlank = QStringLiteral(": "), colon = QStringLiteral(":");
    if (Sep == QLatin1String(": "))
        return colonBlank;
    if (Sep == QLatin1String(":"))
        return colon;
    return Sep.toString();
}

// Reads the declaration block whose "{" is at P; P ends past its "}". With
// Declarations false only the custom properties are kept (the scan is the
// same, so positions and variables do not change).
void ReadBlock(const QString &Text, int &P, TStyleSelector &Rule, bool Declarations, TNamePool &Names)
{
    // Each pass reads one declaration: a name up to a blank, ':', ';' or '}', the separator, then
    // a value up to ';' or '}', passing over comments, quoted strings, valid url() tokens and
    // var() names so their characters cannot end it. References in the value go into
    // Rule.Variables as they are met; the declaration itself is filed once its value ends.
    const int len = int(Text.size());
    Rule.StyleStart = P;
    for (;;) {
        const int before = P;
        // On the first pass this steps over the '{', on later ones over the ';' that ended the
        // previous value.
        if (P <= len && (Text[P - 1] == u'{' || Text[P - 1] == u';'))
            ++P;
        SkipBlanksAndComments(Text, P);
        if (P > len || Text[P - 1] == u'}')
            break;
        TCSSProperty prop;
        prop.PropertyNameStart = P;
        while (P <= len) {
            const QChar c = Text[P - 1];
            if (IsBlank(c) || c == u':' || c == u';' || c == u'}')
                break;
            ++P;
        }
        prop.PropertyNameEnd = P;
        const QStringView propName = QStringView(Text).mid(prop.PropertyNameStart - 1, P - prop.PropertyNameStart);
        const bool definition = propName.startsWith(QLatin1String("--"));
        // With Declarations false only "--" names are pooled; other properties keep an empty name
        // and are never filed.
        if (Declarations || definition)
            prop.PropertyName = Names.Get(propName);
        // The separator: up to ":", the ":" and the blanks after it.
        const int sepStart = P;
        // Without a colon everything up to the ';' or '}' falls into the separator: for "color
        // red;" the separator is " red" and the value is empty.
        while (P <= len && Text[P - 1] != u':' && Text[P - 1] != u';' && Text[P - 1] != u'}')
            ++P;
        if (P <= len && Text[P - 1] == u':') {
            ++P;
            while (P <= len && IsBlank(Text[P - 1]))
                ++P;
        }
        if (Declarations)
            prop.ColumnSeparator = Separator(QStringView(Text).mid(sepStart - 1, P - sepStart));
        SkipBlanksAndComments(Text, P);
        prop.PropertyValueStart = P;
        // Where this declaration's references begin in Rule.Variables; a definition is inserted
        // there.
        const qsizetype varsBefore = Rule.Variables.size();
        while (P <= len) {
            const QChar c = Text[P - 1];
            if (c == u';' || c == u'}')
                break;
            if (c == u'/' && P < len && Text[P] == u'*') {
                const qsizetype e = Text.indexOf(QLatin1String("*/"), P + 1);
                P = e < 0 ? len + 1 : int(e) + 3;
                continue;
            }
            if (c == u'"' || c == u'\'') {
                SkipString(Text, P);
                continue;
            }
            if ((c == u'u' || c == u'U') && LowerEquals(QStringView(Text).mid(P - 1, 3), "url")) {
                const int close = UrlTokenClose(Text, P);
                if (close > 0) {
                    int end = 0;
                    // The candidate is checked lower-cased. When it validates, P ends just past
                    // the ")", so a ';' or '}' inside the address does not end the value;
                    // otherwise only the "u" is passed and the scan goes on character by
                    // character.
                    if (ValidateCssUrl(LowerCopy(Text.mid(P - 1, close - P + 1)), end, 0)) {
                        P += end - 2; // onto the ")"
                        ++P;
                        continue;
                    }
                }
                ++P;
                continue;
            }
            // Blanks and comments after "var(" are skipped and the CssName run that follows is
            // taken as the name.
            if ((c == u'v' || c == u'V') && LowerEquals(QStringView(Text).mid(P - 1, 4), "var(")) {
                P += 4;
                SkipBlanksAndComments(Text, P);
                const int varStart = P;
                while (P <= len && CharSets::CssName.Has(Text[P - 1]))
                    ++P;
                const QStringView name = QStringView(Text).mid(varStart - 1, P - varStart);
                // A name must be longer than its "--"; a reference past CssMaxVariables is dropped
                // without notice.
                if (name.size() > 2 && name.startsWith(QLatin1String("--"))
                    && Rule.Variables.size() < CssMaxVariables)
                    AddVariable(Rule.Variables, Rule.Variables.size(), {varStart, P, Names.Get(name), true});
                // The character that ended the name, such as "," or ")", is stepped over unless it
                // ends the declaration.
                if (P <= len && Text[P - 1] != u';' && Text[P - 1] != u'}')
                    ++P;
                continue;
            }
            ++P;
        }
        // An unterminated value ends at len + 1; PropertyValueAndSeparatorEnd counts a closing ';'
        // but not a '}'.
        const int valueEnd = std::min(P, len + 1);
        prop.PropertyValueEnd = valueEnd;
        prop.PropertyValueAndSeparatorEnd = valueEnd + (CharAt(Text, valueEnd) == u';' ? 1 : 0);
        // A custom property is kept only as a variable, never in Properties, and its value text is
        // not stored.
        if (definition) {
            if (prop.PropertyName.size() > 2 && prop.PropertyName.size() < CssMaxNameLength
                && Rule.Variables.size() < CssMaxVariables)
                // The definition comes before the references of its own value.
                AddVariable(Rule.Variables, varsBefore,
                            {prop.PropertyNameStart, prop.PropertyNameEnd, prop.PropertyName, false});
        } else if (Declarations) {
            // A value that begins at or past its end is empty.
            prop.PropertyValue = prop.PropertyValueStart < valueEnd
                                     ? Text.mid(prop.PropertyValueStart - 1, valueEnd - prop.PropertyValueStart).trimmed()
                                     : QString();
            // Declarations with an empty name or over a per-rule limit are dropped; the value
            // limit applies to the trimmed text.
            if (!prop.PropertyName.isEmpty() && prop.PropertyName.size() < CssMaxNameLength
                && prop.PropertyValue.size() < CssMaxValueLength && Rule.Properties.size() < CssMaxDeclarations) {
                if (Rule.Properties.isEmpty())
                    Rule.Properties.reserve(4);
                Rule.Properties.append(std::move(prop));
            }
        }
        // P == before ends the loop when a pass made no progress, which would otherwise repeat
        // forever.
        if (P > len || Text[P - 1] == u'}' || P == before)
            break;
    }
    Rule.StyleEnd = std::min(P, len + 1);
    // StyleEnd is the '}' (or len + 1 for an open block) and P goes one past it for the caller.
    ++P;
}

// Splits the raw selector at commas outside parentheses and files one copy of Rule per part. Under
// an at-rule each part is trimmed and suffixed: parts "a" and " b" under "@media print" become "a
// (@media print)" and "b (@media print)".
void SplitGroupsInto(const TStyleSelector &Rule, const QString &RawName, TStyleSelectors &Out)
{
    const int len = int(RawName.size());
    int partStart = 1;
    int p = 1;
    auto emitPart = [&](int end) {
        QString part = RawName.mid(partStart - 1, end - partStart);
        if (!Rule.Media.isEmpty())
            part = part.trimmed() + QLatin1String(" (") + Rule.Media + QLatin1Char(')');
        TStyleSelector copy = Rule;
        AddRule(Out, copy, std::move(part));
    };
    while (p <= len) {
        const QChar c = RawName[p - 1];
        // A "(" skips to the next ")", so the comma in ":is(a, b)" does not split the selector.
        if (c == u'(') {
            const qsizetype close = RawName.indexOf(u')', p);
            p = close < 0 ? len + 1 : int(close) + 2;
            continue;
        }
        if (c == u',') {
            emitPart(p);
            partStart = p + 1;
        }
        ++p;
    }
    // The last part runs to the end; a trailing comma leaves an empty part that AddRule drops.
    emitPart(len + 1);
}

} // namespace

// The tests are ordered, so "a.b#c" gives 2.
int SelectorKind(const QString &Selector)
{
    if (Selector.contains(u'#'))
        return 2;
    if (Selector.contains(u'.'))
        return 1;
    return 0;
}

// The outer loop builds one rule per pass; the inner loop appends selector text between stops and
// handles each stop by its first character, lower-cased. A '{' ends the selector and ReadBlock
// reads the block; a ';' discards what was gathered; a '}' either closes the open at-rule or ends
// the selector without a block.
void ParseStyleSelectors(const QString &Text, bool SplitGroups, TStyleSelectors &Selectors, TCssBlockDetail Detail)
{
    Selectors.clear();
    const int len = int(Text.size());
    if (len == 0)
        return;
    // About one rule per "{": room for them at once, rather than a list that
    // grows (and moves every rule) again and again. Bounded, as a text of
    // braces alone makes no rules.
    Selectors.reserve(std::min<qsizetype>(Text.count(u'{') + 1, 1 << 16));
    const bool declarations = Detail == TCssBlockDetail::Full;
    TNamePool names;
    const TAnyStringScanner &stops = RuleStops();
    QString media;
    int pos = 1;
    for (;;) {
        const int ruleStart = pos;
        TStyleSelector rule;
        QString name;
        TSelectorState state;
        for (;;) {
            if (name.isEmpty()) {
                rule.BlankStart = pos;
                ScanCharsInSet(Text, LineBlanks, pos);
                rule.Start = pos;
            }
            int matchLength = 0, matchIndex = -1;
            // Find gives the 1-based position of the next stop, or 0 when none is left.
            const int at = stops.Find(Text, pos, matchLength, matchIndex);
            const int stop = at > 0 ? at : len;
            if (stop > pos) {
                name += QStringView(Text).mid(pos - 1, stop - pos);
                state.Feed(QStringView(Text).mid(pos - 1, stop - pos));
            }
            pos = std::max(pos, stop);
            if (at == 0)
                break;
            const QChar c = LowerChar(Text[pos - 1]);
            bool goOn = true;
            // While a selector string is open, any stop character other than '/' is taken as text,
            // one at a time.
            if (!state.Quote.isNull() && c != u'/') {
                // Inside a quoted string of the selector («a[title='x{y']»).
                name += Text[pos - 1];
                state.Feed(QStringView(Text).mid(pos - 1, 1));
                ++pos;
            } else if (c == u'/') {
                if (CharAt(Text, pos + 1) == u'*') {
                    const qsizetype e = Text.indexOf(QLatin1String("*/"), pos + 1);
                    pos = e < 0 ? len + 1 : int(e) + 3;
                } else if (!state.Quote.isNull() || state.Brackets > 0) {
                    // "//" inside a string or an attribute selector is text.
                    name += QLatin1String("//");
                    pos += 2;
                } else {
                    // A "//" line comment runs to the line break, which is passed too.
                    while (pos <= len && Text[pos - 1] != u'\r' && Text[pos - 1] != u'\n')
                        ++pos;
                    ++pos;
                }
            } else if (c == u'@') {
                const QChar k = LowerChar(CharAt(Text, pos + 1));
                // The letter after "@" picks the kind: @import, @charset and @namespace are
                // statements, skipped through their ';' or line break; the other at-rules open a
                // block.
                if (k == u'i' || k == u'c' || k == u'n') {
                    while (pos <= len && Text[pos - 1] != u';' && Text[pos - 1] != u'\r' && Text[pos - 1] != u'\n')
                        ++pos;
                    ++pos;
                } else {
                    // The prelude from "@" up to the "{" becomes the at-rule context and pos goes
                    // past the "{", so the rules inside are read next with media set; with no "{"
                    // it runs to the end.
                    const qsizetype brace = Text.indexOf(u'{', pos - 1);
                    const int end = brace < 0 ? len + 1 : int(brace) + 1;
                    media = Text.mid(pos - 1, end - pos);
                    // Line breaks of any kind become blanks.
                    media.replace(QLatin1String("\r\n"), QLatin1String(" "));
                    media.replace(u'\n', u' ');
                    media.replace(u'\r', u' ');
                    media = media.trimmed();
                    pos = end + 1;
                }
            } else if (c == u'}') {
                // A '}' with an at-rule open closes it; otherwise it ends the current selector.
                ++pos;
                if (media.isEmpty())
                    goOn = false;
                else
                    media.clear();
            } else if (c == u'<') {
                // The stop is "<!--" (4 characters) or "-->" (3), the only stops beginning with
                // these characters; both are passed over.
                pos += 4;
            } else if (c == u'-') {
                pos += 3;
            } else if (c == u';') {
                // A statement ended: what was gathered is no selector, so it is discarded and
                // positions are taken again.
                name.clear();
                state.Clear();
                ++pos;
            } else {
                goOn = false; // "{"
            }
            if (!goOn || pos >= len)
                break;
        }
        // Without SplitGroups the prelude is joined to the name with no blank, as in "a(@media
        // print)"; SplitGroupsInto adds it per part instead.
        if (!media.isEmpty()) {
            rule.Media = media;
            if (!SplitGroups)
                name += QLatin1Char('(') + media + QLatin1Char(')');
        }
        // Only a selector ended by '{' gets a block; others keep StyleStart and StyleEnd 0.
        if (pos <= len && Text[pos - 1] == u'{')
            ReadBlock(Text, pos, rule, declarations, names);
        if (SplitGroups)
            SplitGroupsInto(rule, name, Selectors);
        else
            AddRule(Selectors, rule, std::move(name));
        // pos == ruleStart ends a pass that consumed nothing.
        if (pos >= len || pos == ruleStart)
            break;
    }
}

void GetDocumentStyleSelectors(const QString &Html, bool SplitGroups, TStyleSelectors &Selectors,
                               TCssBlockDetail Detail)
{
    Selectors.clear();
    int p = 1;
    TMarkupBlock block;
    while (GetNextMarkupBlock(Html, p, QStringLiteral("style"), block)) {
        TStyleSelectors rules;
        ParseStyleSelectors(block.Contents, SplitGroups, rules, Detail);
        // Content position 1 maps to block.Position: with block.Position 101, a rule Start of 5
        // becomes 105.
        const int offset = block.Position - 1;
        for (TStyleSelector &r : rules) {
            r.BlankStart += offset;
            r.Start += offset;
            // 0 marks a rule without a block and stays 0.
            if (r.StyleStart > 0)
                r.StyleStart += offset;
            if (r.StyleEnd > 0)
                r.StyleEnd += offset;
            Selectors.append(r);
        }
        // Moving to at least p + 1 keeps the loop from finding the same block again.
        p = std::max(block.TagEnd, p + 1);
    }
}

// Walks every variable of every rule in order; index maps each name to its entry in Result. A
// name's first occurrence creates the entry, and the first definition to follow a reference-only
// entry takes over its positions.
void CollectCustomProperties(const TStyleSelectors &Selectors, bool Occurrences, TStyleSelectors &Result)
{
    Result.clear();
    QHash<QString, qsizetype> index;
    for (const TStyleSelector &rule : Selectors) {
        for (const TCSSVariable &v : rule.Variables) {
            auto it = index.find(v.VarName);
            if (it == index.end()) {
                TStyleSelector entry;
                entry.Name = v.VarName;
                if (v.IsRef) {
                    entry.Media = QStringLiteral(":ref");
                    entry.SType = 1;
                }
                entry.Start = v.VarStart;
                entry.StyleStart = v.VarStart;
                entry.StyleEnd = v.VarEnd;
                // The first occurrence is recorded as a copy of the entry itself, made before it
                // is appended, so it holds only the name, marks and positions.
                if (Occurrences)
                    entry.SubStyles.append(entry);
                index.insert(v.VarName, Result.size());
                Result.append(entry);
                continue;
            }
            TStyleSelector &entry = Result[*it];
            // Media ":ref" marks an entry still without a definition; once cleared, later
            // definitions no longer move it.
            if (!v.IsRef && entry.Media == QLatin1String(":ref")) {
                entry.Media.clear();
                entry.SType = 0;
                entry.Start = v.VarStart;
                entry.StyleStart = v.VarStart;
                entry.StyleEnd = v.VarEnd;
            }
            if (Occurrences) {
                // Later occurrences are copies of their whole rule, declarations and variables
                // included, with the name, marks and positions of this variable.
                TStyleSelector copy = rule;
                copy.Name = v.VarName;
                copy.SType = v.IsRef ? 1 : 0;
                copy.Media = v.IsRef ? QStringLiteral(":ref") : QString();
                copy.Start = v.VarStart;
                copy.StyleStart = v.VarStart;
                copy.StyleEnd = v.VarEnd;
                entry.SubStyles.append(copy);
            }
        }
    }
}

// Each pass reads one simple selector and a relation run starts a new part: "ul > li.item" gives
// {TagName ul, Relation ">"} then {TagName li, ClassNames item}. Pseudo-classes, groups and the
// token right after a group are read and not kept.
void ParseSelectorParts(const QString &Selector, TCSSSelectorParts &Parts)
{
    Parts.clear();
    const QString s = Selector.trimmed();
    if (s.isEmpty())
        return;
    // Each character in tokenStop is consumed by one branch below, so every pass advances.
    static const TCharSet tokenStop("\t\n\r #(+.:>[~");
    static const TCharSet relation("\t\n\r +>~");
    const int len = int(s.size());
    Parts.append(TCSSSelectorPart());
    int p = 1;
    do {
        const QChar c = s[p - 1];
        if (c == u'(')
            SkipParenthesisGroup(s, p);
        else if (c == u'[')
            SkipBracketGroup(s, p);
        else if (c == u'#' || c == u'.' || c == u':')
            ++p;
        const QString token = ScanUntilCharInSet(s, tokenStop, p);
        TCSSSelectorPart &part = Parts.last();
        if (c == u'#')
            part.ID = token;
        else if (c == u'.')
            part.ClassNames.append(token);
        else if (c != u':' && c != u'(' && c != u'[' && !token.isEmpty() && part.TagName.isEmpty())
            part.TagName = token;
        // A run of blanks and combinators ends the part; trimmed, a descendant blank leaves
        // Relation empty.
        if (p <= len && relation.Has(s[p - 1])) {
            const QString run = ScanCharsInSet(s, relation, p);
            part.Relation = run.trimmed();
            Parts.append(TCSSSelectorPart());
        }
    } while (p <= len);
}

namespace {

// Steps from each Open or Close to the next stop character, counting depth, until depth reaches 0
// or the scan lands on anything else. For "(a(b)c)d" at 1 it stops at 3 (depth 2), 5 (1) and 7
// (0), and Position ends at 8.
void SkipGroup(const QString &Text, int &Position, QChar Open, QChar Close)
{
    if (CharAt(Text, Position) != Open)
        return;
    const TCharSet stops = TCharSet(";{}") + TCharSet("").Add(char(Open.unicode())).Add(char(Close.unicode()));
    int depth = 1;
    const int len = int(Text.size());
    while (depth > 0 && (CharAt(Text, Position) == Open || CharAt(Text, Position) == Close)) {
        ++Position;
        ScanUntilCharInSet(Text, stops, Position);
        const QChar c = CharAt(Text, Position);
        if (c == Open)
            ++depth;
        else if (c == Close)
            --depth;
    }
    // The character that ended the group, a Close or an early ';', '{' or '}', is passed as well.
    if (Position <= len)
        ++Position;
}

} // namespace

void SkipParenthesisGroup(const QString &Text, int &Position)
{
    SkipGroup(Text, Position, u'(', u')');
}

void SkipBracketGroup(const QString &Text, int &Position)
{
    SkipGroup(Text, Position, u'[', u']');
}
