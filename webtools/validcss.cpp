/*
 * Checks CSS text against a profile read from an .ini file in the data folder and produces one
 * result per rule, each with its messages. ValidateCss and ValidateCssText load a TCssProfile,
 * make a TCssScan and call Run once per CSS text; for markup, that is once per style block. Run
 * scans 1-based positions with a three-state machine: selector, declaration name, and value. Each
 * opening brace makes a result, and each finished value goes to ValidateDeclarationValue, which
 * calls CheckToken per token against the property's allowed items, built and cached by
 * TCssProfile::ItemsOf. A fatal problem replaces all results with a single one, and results are
 * handed out last rule first.
 */
#include "validcss.h"

#include <iterator>

#include "completionengine.h"
#include "cssvaluecheck.h"
#include "datafile.h"
#include "langdefs.h"
#include "langutil_markup.h"
#include "langutil_scan.h"

#include <QDir>
#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <memory>

namespace {

// Format puts the quoted arguments at the first X and the first Y of these templates. TypeOf
// compares template texts to choose between warning and error.
const QString MsgBraces = QStringLiteral("The number of open braces does not match the number of close braces");
const QString MsgCloseFirst = QStringLiteral("The closing brace can not appear before opening brace");
const QString MsgQuote = QStringLiteral(
    "Missing quatation mark. This is usually caused by failing to add a close quote to the end of a font-family "
    "declaration that contains an open quote");
const QString MsgRedeclared = QStringLiteral("Selector X redeclared");
const QString MsgEmptyBlock = QStringLiteral("Empty block for selector X");
const QString MsgEmptyValue = QStringLiteral("Value for X is empty");
const QString MsgTwice = QStringLiteral("Property X is defined in Y more than once");
const QString MsgParsing = QStringLiteral("Parsing error in block X");
const QString MsgInternal = QStringLiteral("Internal error. Fatal parsing error occured");
const QString MsgSemicolons = QStringLiteral("Parsing error: too many semicolons found");
const QString MsgBadName = QStringLiteral("Invalid property name X");
const QString MsgUnsupported = QStringLiteral(" does not support property X"); // after the profile name
const QString MsgBadValue = QStringLiteral("Y is not a valid value for X");
const QString MsgRange = QStringLiteral("Invalid value range for property X");
const QString MsgSlash = QStringLiteral(
    "There might be parsing problems within property's X values. Character \"/\" might be abused");
const QString MsgComma = QStringLiteral(
    "There might be parsing problems within property's X values. Character \",\" might be abused");
const QString MsgIntegers = QStringLiteral(
    "There might be parsing problems within property's X values. Only integers can be specified");
const QString MsgMedia = QStringLiteral(
    "The media rule X has media types that are not recognized or they are not specified at all");
const QString MsgGeneric = QStringLiteral("Missing or misspelled generic font family name in Y");
const QString MsgFunctional = QStringLiteral(
    "Value was not validated. Y - this Functional Notation is not supported by this CSS Validator.");

// The names carry "()" because IsKeywordValueAt looks a function token up as its name plus "()".
// So "linear-gradient(red, blue)" is found as "linear-gradient()".
const QStringList ImageFunctions = QStringLiteral(
                                       "linear-gradient(),-moz-linear-gradient(),-webkit-linear-gradient(),-o-linear-"
                                       "gradient(),-ms-linear-gradient(),-webkit-gradient(),-moz-gradient(),radial-"
                                       "gradient(),-webkit-radial-gradient(),-moz-radial-gradient(),-o-radial-gradient("
                                       "),-ms-radial-gradient()")
                                       .split(u',');

// MediaListValid strips "min-" and "max-" before the lookup, so "min-width" counts as "width". The
// lookup is case-sensitive, and the caller passes a lower-cased selector.
const QStringList MediaWords = {
    QStringLiteral("all"),          QStringLiteral("braille"),     QStringLiteral("tty"),
    QStringLiteral("embossed"),     QStringLiteral("handheld"),    QStringLiteral("print"),
    QStringLiteral("projection"),   QStringLiteral("screen"),      QStringLiteral("speech"),
    QStringLiteral("tv"),           QStringLiteral("width"),       QStringLiteral("height"),
    QStringLiteral("device-width"), QStringLiteral("device-height"), QStringLiteral("orientation"),
    QStringLiteral("aspect-ratio"), QStringLiteral("device-aspect-ratio"), QStringLiteral("color"),
    QStringLiteral("color-index"),  QStringLiteral("monochrome"),  QStringLiteral("resolution"),
    QStringLiteral("scan"),         QStringLiteral("grid")};

// Matched as prefixes of the lower-cased selector. Opening one of these lets rules nest one level,
// up to depth 2. Its body is then scanned in state 0.
const QStringList GroupingRules = {
    QStringLiteral("@media"),           QStringLiteral("@font-face"),         QStringLiteral("@page"),
    QStringLiteral("@document"),        QStringLiteral("@supports"),          QStringLiteral("@keyframes"),
    QStringLiteral("@-moz-keyframes"),  QStringLiteral("@-webkit-keyframes"), QStringLiteral("@-o-keyframes")};

// A font name that ends a list must be one of these. The comparison is case-sensitive against the
// lower-cased value.
const QStringList GenericFamilies = {QStringLiteral("serif"),   QStringLiteral("sans-serif"),
                                     QStringLiteral("cursive"), QStringLiteral("fantasy"),
                                     QStringLiteral("monospace"), QStringLiteral("system-ui")};

// #0, tab, line feed, form feed, carriage return and blank.
constexpr TCharSet ScanWhitespace = TCharSet(" \t\n\f\r") + TCharSet::Range(0, 0);

bool IsDigitChar(QChar c)
{
    return c >= u'0' && c <= u'9';
}

bool IsAsciiLetter(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

// Also true for empty text.
bool IsBlankText(QStringView Text, const TCharSet &Ws)
{
    for (QChar c : Text)
        if (!Ws.Has(c))
            return false;
    return true;
}

// The allowed items of one property: the list in profile order, and its
// lower-cased members for lookups.
// The built-in type items, looked up for every token: each one's presence
// is kept as a bit when a property's items are built, so the checks ask no
// hash on the way.
const char *const BuiltInTypeItems[] = {
    "<number>", "<length>", "<percentage>", "<angle>", "<flex>", "<frequency>", "<time>",
    "<semitones>", "<decibel>", "<resolution>", "<color>", "<url>", "<imageurl>", "<text-shadow>",
    "<box-shadow>", "<slash>", "<multiple-values>", "<font>", "<string>", "<ident>", "<bracketed-ident>",
};

// The order must match BuiltInTypeItems, because bit i of TypeBits stands for item i. CheckToken
// also walks tiLength through tiResolution by number. The 21 members fit in the 32-bit mask.
enum TBuiltInType
{
    tiNumber,
    tiLength,
    tiPercentage,
    tiAngle,
    tiFlex,
    tiFrequency,
    tiTime,
    tiSemitones,
    tiDecibel,
    tiResolution,
    tiColor,
    tiUrl,
    tiImageurl,
    tiTextShadow,
    tiBoxShadow,
    tiSlash,
    tiMultipleValues,
    tiFont,
    tiString,
    tiIdent,
    tiBracketedIdent,
};

// Items keeps profile order without case-insensitive duplicates; Lower holds the same items
// lower-cased.
struct TAllowedItems
{
    QStringList Items;
    QSet<QString> Lower;
    quint32 TypeBits = 0;
    // Lower-cases the argument, so the lookup ignores case.
    bool Has(const QString &Item) const { return Lower.contains(Item.toLower()); }
    bool HasType(TBuiltInType Type) const { return (TypeBits >> Type) & 1u; }
    // Must run after Lower is complete; Build calls it last.
    void NoteTypes()
    {
        TypeBits = 0;
        for (int i = 0; i < int(std::size(BuiltInTypeItems)); ++i)
            if (Lower.contains(QLatin1String(BuiltInTypeItems[i])))
                TypeBits |= 1u << i;
    }
};

// The profile as one run reads it.
struct TCssProfile
{
    std::shared_ptr<const TMemDataFile> File;
    // Run looks a name up upper-cased, so property names match in any case.
    QSet<QString> Properties; // upper-cased
    // Maps a type item such as "<length>" to its units text, which is passed to ValidateCssNumber.
    QHash<QString, QString> Units;
    // Maps a type name to the "|"-separated items it expands to in Build.
    QHash<QString, QString> Types; // lower-cased key
    // The cache of ItemsOf, keyed by the property name as written. The shared_ptr keeps each item
    // set at a fixed address when the hash grows, so references returned earlier stay valid.
    QHash<QString, std::shared_ptr<TAllowedItems>> Allowed;
    QStringList Fonts;
    bool FontsRead = false;

    void Load(const QString &FileName)
    {
        File = DefinitionFile(FileName);
        QStringList list;
        File->ReadSectionValues(QStringLiteral("%properties"), list);
        for (const QString &p : list)
            Properties.insert(p.trimmed().toUpper());
        QStringList values;
        File->ReadSectionValues(QStringLiteral("%units"), values);
        for (const QString &line : values) {
            // Only lines with "=" after at least one character are taken; a line such as "=x", or
            // one with no "=", is skipped. Keys are trimmed and lower-cased.
            const qsizetype eq = line.indexOf(u'=');
            if (eq > 0)
                Units.insert(line.left(eq).trimmed().toLower(), line.mid(eq + 1).trimmed());
        }
        values.clear();
        File->ReadSectionValues(QStringLiteral("%types"), values);
        for (const QString &line : values) {
            const qsizetype eq = line.indexOf(u'=');
            if (eq > 0)
                Types.insert(line.left(eq).trimmed().toLower(), line.mid(eq + 1).trimmed());
        }
    }

    // Builds a property's items on first use and then serves them from Allowed.
    const TAllowedItems &ItemsOf(const QString &Property)
    {
        auto it = Allowed.constFind(Property);
        if (it != Allowed.constEnd())
            return **it;
        auto items = std::make_shared<TAllowedItems>();
        Build(Property, *items);
        Allowed.insert(Property, items);
        return *items;
    }

    // Items come from the property's "value" key, with a first "<mixed>|" removed. If the value
    // starts with "<mixed>" and "sub1" exists, the text after the first comma of each of sub1,
    // sub2, … is added, stopping at the first missing number. For example, value "<mixed>|auto"
    // with sub1 "x,<length>|none" gives auto, <length>, none.
    void Build(const QString &Property, TAllowedItems &Out)
    {
        QStringList list;
        QSet<QString> lower;
        // Removes duplicates ignoring case; the spelling seen first is kept.
        auto addItems = [&](const QString &Value) {
            for (const QString &item : Value.split(u'|', Qt::SkipEmptyParts)) {
                const QString t = item.trimmed();
                if (!t.isEmpty() && !lower.contains(t.toLower())) {
                    lower.insert(t.toLower());
                    list << t;
                }
            }
        };
        auto withoutMixed = [](QString Value) {
            const qsizetype at = Value.indexOf(QLatin1String("<mixed>|"));
            if (at >= 0)
                Value.remove(at, 8);
            return Value;
        };
        const QString value = File->ReadString(Property, QStringLiteral("value"), QString());
        addItems(withoutMixed(value));
        if (value.startsWith(QLatin1String("<mixed>")) && File->ValueExists(Property, QStringLiteral("sub1"))) {
            for (int n = 1; File->ValueExists(Property, QStringLiteral("sub%1").arg(n)); ++n) {
                const QString sub = File->ReadString(Property, QStringLiteral("sub%1").arg(n), QString());
                const qsizetype comma = sub.indexOf(u',');
                if (comma >= 0)
                    addItems(sub.mid(comma + 1));
            }
        }
        // Expand the type items; an expanded type is not taken in again, so a
        // type that names itself cannot loop.
        QSet<QString> expanded;
        QSet<QString> removed;
        bool fontsAdded = false;
        // list.size() is read on every pass, so items that an expansion appends are examined in
        // turn. That is how nested types expand.
        for (qsizetype i = 0; i < list.size(); ++i) {
            const QString key = list[i].toLower();
            // "<font>" adds the installed fonts once and stays in the list itself, so its type bit
            // is still set.
            if (key == QLatin1String("<font>") && !fontsAdded) {
                fontsAdded = true;
                for (const QString &f : InstalledFonts())
                    if (!lower.contains(f.toLower())) {
                        lower.insert(f.toLower());
                        list << f;
                    }
                continue;
            }
            auto type = Types.constFind(key);
            if (type == Types.constEnd())
                continue;
            // Every item naming a %types entry is left out of the result, even on a repeat; only
            // what it expands to remains.
            removed.insert(key);
            if (expanded.contains(key))
                continue;
            expanded.insert(key);
            addItems(*type);
        }
        for (const QString &item : list) {
            const QString key = item.toLower();
            if (removed.contains(key))
                continue;
            Out.Items << item;
            Out.Lower.insert(key);
        }
        Out.NoteTypes();
    }

    // Fonts are asked for at most once per profile object; with no hook the list stays empty.
    const QStringList &InstalledFonts()
    {
        if (!FontsRead) {
            FontsRead = true;
            if (ScreenFontsHook)
                Fonts = ScreenFontsHook();
        }
        return Fonts;
    }
};

// The end of the token that starts at From (0-based) in Value: the first
// whitespace or "," outside parentheses and quotes, plus a little room for
// what the checks look at after a token. Keeps each token check to the
// token's own text, so a value of many tokens is checked in linear time.
int TokenWindowEnd(const QString &Value, int From)
{
    // Scans 0-based. A quote skips to its closing quote, stepping over backslash escapes; an
    // unclosed quote runs to the end. Parentheses raise the depth, and a ")" without a match is
    // ignored.
    const int len = int(Value.size());
    int depth = 0;
    int i = From;
    while (i < len) {
        const QChar c = Value[i];
        if (c == u'"' || c == u'\'') {
            int q = i + 1;
            while (q < len && Value[q] != c)
                q += Value[q] == u'\\' ? 2 : 1;
            i = q + 1;
            continue;
        }
        if (c == u'(')
            ++depth;
        else if (c == u')') {
            if (depth > 0)
                --depth;
        } else if (depth == 0 && i > From && (c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u','))
            break;
        ++i;
    }
    // For example, with "10px solid red" and From 0, the scan stops at the blank at 4 and returns
    // min(14, 68) = 14. A "," or blank at From itself does not stop the scan.
    return qMin(len, i + 64);
}

// Positions are 1-based wherever At, Copy and the result starts are used. Offsets inside a value,
// and the FExtend bounds, are 0-based.
class TCssScan
{
public:
    TCssScan(TCssProfile &Profile, const QString &ProfileName) : FProfile(Profile), FProfileName(ProfileName.trimmed()) {}

    void Run(const QString &Text, bool &HasMessages, int Offset, TCSSVldtnRslts &Results);

private:
    TCssProfile &FProfile;
    QString FProfileName;
    QString FText;  // as written
    // Matching reads FLower, while the text shown in messages is copied from FText at the same
    // positions.
    QString FLower; // lower-cased copy, same positions
    int FLen = 0;
    TCSSVldtnRslts FResults;
    // The index in FResults that messages go to; -1 before the first rule.
    int FCurrent = -1;
    // The header of the rule opened last; Fatal takes its selector when there is no current
    // result.
    TCSSVldtnRslt FTemplate;
    TCharSet FWs = ScanWhitespace;
    // The position reported for brace errors: the last "{" that opened a rule, or the last "}".
    int FLastBrace = 1;
    bool FRunning = false;
    bool FHasMessages = false;
    // Maps lower-cased selectors to their result index, for the redeclaration warning.
    QHash<QString, int> FSelectorsSeen;
    // The run of invalid tokens whose message is being extended.
    struct
    {
        bool Active = false;
        bool Extended = false;
        int From = 0; // 0-based in the value, the first token
        int To = 0;   // exclusive, the end of the last token
        QString Template;
    } FExtend;

    // The text is rewritten only when at least one more token joined the run. It then becomes the
    // template filled with the value's text over [From, To), trimmed. For example, "foo bar" as
    // two bad tokens ends up as one message naming "foo bar".
    void FinishExtend(const QString &Value, const QString &Property)
    {
        if (FExtend.Active && FExtend.Extended) {
            TCSSVldtnRslt *r = Current();
            if (r && !r->Messages.isEmpty())
                r->Messages.last().MsgToShow = Format(TemplateText(FExtend.Template), Property,
                                                      Value.mid(FExtend.From, FExtend.To - FExtend.From).trimmed());
        }
        FExtend.Active = false;
        FExtend.Extended = false;
    }

    // Returns character 0 outside 1…FLen, so a look-ahead past either end matches nothing.
    QChar At(int P) const { return P >= 1 && P <= FLen ? FLower[P - 1] : QChar(0); }
    void SkipWs(int &P) const
    {
        while (P <= FLen && FWs.Has(FLower[P - 1]))
            ++P;
    }
    // Copies the half-open range [From, To); when To is not greater than From, it gives an empty
    // string.
    QString Copy(int From, int To) const { return FText.mid(From - 1, qMax(0, To - From)); } // [From, To)

    TCSSVldtnRslt *Current() { return FCurrent >= 0 && FCurrent < FResults.size() ? &FResults[FCurrent] : nullptr; }

    // An argument whose first non-blank character is a quote is kept as it is; any other argument
    // is wrapped in double quotes. So red becomes "red", and 'Arial' stays as it is.
    static QString Quoted(const QString &Arg)
    {
        for (QChar c : Arg) {
            if (c == u' ')
                continue;
            if (c == u'"' || c == u'\'')
                return Arg;
            break;
        }
        return u'"' + Arg + u'"';
    }

    // Only the first X and the first Y are replaced. For example, MsgTwice with X "color" and Y
    // "p" gives: Property "color" is defined in "p" more than once. Line breaks, tabs and NUL are
    // removed afterwards.
    static QString Format(const QString &Template, const QString &X, const QString &Y)
    {
        // Both places are found in the template itself, so a "Y" inside the
        // X argument is left alone.
        const qsizetype x = Template.indexOf(u'X');
        const qsizetype y = Template.indexOf(u'Y');
        QString out;
        for (qsizetype i = 0; i < Template.size(); ++i) {
            if (i == x)
                out += Quoted(X);
            else if (i == y)
                out += Quoted(Y);
            else
                out += Template[i];
        }
        out.remove(u'\r').remove(u'\n').remove(u'\t').remove(QChar(0));
        return out;
    }

    // Only the unsupported-property template gets the profile name in front. With profile "css3",
    // for example, it reads: css3 does not support property X.
    QString TemplateText(const QString &Template) const
    {
        return Template == MsgUnsupported ? FProfileName + Template : Template;
    }

    // The listed templates are warnings; every other template is an error.
    static TMsgTYPE TypeOf(const QString &Template)
    {
        if (Template == MsgRedeclared || Template == MsgEmptyBlock || Template == MsgEmptyValue ||
            Template == MsgTwice || Template == MsgUnsupported || Template == MsgRange || Template == MsgSlash ||
            Template == MsgComma || Template == MsgIntegers || Template == MsgGeneric || Template == MsgFunctional)
            return msgWarning;
        return msgError;
    }

public:
    // Records a message in the current result (nothing under flag "n").
    void AddMessage(int Start, int Length, const QString &Template, const QString &X, const QString &Y = QString(),
                    bool Extend = false)
    {
        // A result flagged "n" takes no more messages. With Extend set, the last message's text
        // and length are replaced instead of a new message being added.
        TCSSVldtnRslt *r = Current();
        if (!r || r->ProcessingState.contains(u'n'))
            return;
        const QString text = Format(TemplateText(Template), X, Y);
        if (Extend && !r->Messages.isEmpty()) {
            r->Messages.last().MsgToShow = text;
            r->Messages.last().Length = Length;
        } else {
            TVldtnMsg m;
            m.Start = Start;
            m.Length = Length;
            m.MsgType = TypeOf(Template);
            m.MsgToShow = text;
            r->Messages << m;
        }
        FHasMessages = true;
    }

    // Ends the scan with this message as its only result.
    void Fatal(int Start, int Length, const QString &Template, const QString &Y = QString())
    {
        // All results are dropped and replaced by one result holding only this error. That result
        // is flagged "n", so later AddMessage calls add nothing. Clearing FRunning stops every
        // scanning loop.
        const TCSSVldtnRslt *r = Current();
        const QString x = r ? r->Selector : FTemplate.Selector;
        FResults.clear();
        FSelectorsSeen.clear();
        TCSSVldtnRslt t = FTemplate;
        t.Start = Start;
        t.Length = Length;
        t.Messages.clear();
        TVldtnMsg m;
        m.Start = Start;
        m.Length = Length;
        m.MsgType = msgError;
        m.MsgToShow = Format(TemplateText(Template), x, Y);
        t.Messages << m;
        t.ProcessingState = QStringLiteral("n");
        FResults << t;
        FCurrent = 0;
        FHasMessages = true;
        FRunning = false;
    }

    bool Running() const { return FRunning; }

    // The value checks.
    void ValidateDeclarationValue(const QString &Property, const QString &Value, int EndPos, int MaxChecks);

private:
    bool SkipComment(int &P) const;
    bool SkipQuoted(int &P);
    bool IsBlankRegion(int From, int To) const;
    void SkipDeclaration(int &P, int &DeclStart, TCSSVldtnRslt &Rule);
    void SkipRestOfBody(int &P);
    bool MediaListValid(const QString &Selector) const;
    int UrlWindowEnd(int P) const;
    void CheckToken(int Index, bool &PrevInvalid, const TAllowedItems &Items, const QString &Value, int &Offset,
                    const QString &Property, int ValuePos);
};

// At a "/" followed by "*": P moves after the next "*/" (or past the end).
bool TCssScan::SkipComment(int &P) const
{
    if (At(P) != u'/' || At(P + 1) != u'*')
        return false;
    const qsizetype close = FLower.indexOf(QLatin1String("*/"), P + 1);
    P = close < 0 ? FLen + 1 : int(close) + 3;
    return true;
}

// At a quote: P moves after the closing quote; an unclosed string is fatal.
bool TCssScan::SkipQuoted(int &P)
{
    // On an unclosed string the scan ends through Fatal, and false is returned.
    const int open = P;
    if (!SkipCssQuotedString(FLower, P, At(P))) {
        Fatal(open, 1, MsgQuote);
        return false;
    }
    return true;
}

// True when [From, To) holds only whitespace and comments.
bool TCssScan::IsBlankRegion(int From, int To) const
{
    // Used to move a start position past comments that lead the part being read.
    int p = From;
    while (p < To) {
        if (FWs.Has(At(p))) {
            ++p;
            continue;
        }
        if (At(p) == u'/' && At(p + 1) == u'*') {
            SkipComment(p);
            continue;
        }
        return false;
    }
    return true;
}

// Steps over a declaration that is not checked: to the next ";", "{" or
// "}", past quoted strings and comments; past a ";" and the
// whitespace after it the next declaration starts.
void TCssScan::SkipDeclaration(int &P, int &DeclStart, TCSSVldtnRslt &Rule)
{
    // Flag "r" records that the rule had declarations, which suppresses its empty-block warning.
    // At "{" or "}" the function returns with P still on the brace, so Run's main loop handles it.
    if (!Rule.ProcessingState.contains(u'r'))
        Rule.ProcessingState += u'r';
    while (P <= FLen && FRunning) {
        const QChar c = At(P);
        if (c == u'"' || c == u'\'') {
            if (!SkipQuoted(P))
                return;
            continue;
        }
        // A "/" that opens no comment is part of the value (as in
        // "calc(3 / 4)"), not the end of the declaration.
        if (SkipComment(P))
            continue;
        if (c == u';') {
            ++P;
            SkipWs(P);
            DeclStart = P;
            return;
        }
        if (c == u'{' || c == u'}')
            return;
        ++P;
    }
}

// Moves P to the "}" that closes the body P is in (braces balanced, strings
// and comments passed).
void TCssScan::SkipRestOfBody(int &P)
{
    // Nested braces are counted. The loop stops on the "}" of the current body without passing it;
    // an unclosed string ends it through Fatal.
    int depth = 0;
    while (P <= FLen && FRunning) {
        const QChar c = At(P);
        if (c == u'"' || c == u'\'') {
            SkipQuoted(P);
            continue;
        }
        if (SkipComment(P))
            continue;
        if (c == u'{')
            ++depth;
        else if (c == u'}') {
            if (depth == 0)
                return;
            --depth;
        }
        ++P;
    }
}

// The selector is lower-cased; mid(6) drops "@media". Media words are separated by "," or "and";
// "and" is overwritten with ",  " of the same length, so indexes stay valid. Inside "(", the word
// ends at blank, ")" or ":", and the rest up to ")" is skipped. For example, "@media screen and
// (min-width: 600px)" is valid, while "@media" alone, or "@media screen," with a trailing comma,
// is not.
bool TCssScan::MediaListValid(const QString &Selector) const
{
    QString s = Selector.mid(6);
    if (s.trimmed().isEmpty())
        return false;
    const int len = int(s.size());
    auto isWs = [&](int i) { return i < len && ScanWhitespace.Has(s[i]); };
    int i = 0;
    for (;;) {
        while (isWs(i))
            ++i;
        if (i >= len)
            return true;
        QString word;
        if (s[i] == u'(') {
            while (i < len && (ScanWhitespace.Has(s[i]) || s[i] == u'('))
                ++i;
            while (i < len && !ScanWhitespace.Has(s[i]) && s[i] != u')' && s[i] != u':')
                word += s[i++];
            const qsizetype close = s.indexOf(u')', i);
            if (close < 0)
                return false;
            i = int(close) + 1;
        } else {
            while (i < len && !ScanWhitespace.Has(s[i]) && s[i] != u',')
                word += s[i++];
        }
        word.remove(QLatin1String("min-")).remove(QLatin1String("max-"));
        if (!MediaWords.contains(word))
            return false;
        while (isWs(i))
            ++i;
        // The next part must start after a "," (or an "and", now one); anything else fails.
        if (s.mid(i, 3).compare(QLatin1String("and"), Qt::CaseInsensitive) == 0)
            s.replace(i, 3, QStringLiteral(",  "));
        if (i >= len)
            return true;
        if (s[i] != u',')
            return false;
        ++i;
        if (s.mid(i).trimmed().isEmpty())
            return false;
    }
}

// The end (exclusive, 1-based) of the url() value at P: its closing ")"
// found past a quoted address, plus one character.
int TCssScan::UrlWindowEnd(int P) const
{
    // P is the "u" of "url(", so P+4 is the first character inside the parentheses.
    int q = P + 4;
    while (q <= FLen && FWs.Has(At(q)))
        ++q;
    if (At(q) == u'"' || At(q) == u'\'') {
        const QChar quote = At(q);
        ++q;
        while (q <= FLen && At(q) != quote)
            q += At(q) == u'\\' ? 2 : 1;
        ++q;
    }
    while (q <= FLen && At(q) != u')')
        q += At(q) == u'\\' ? 2 : 1;
    // Returns one past the ")" plus one more character. For example, "url(a.png) x" at P 1 has ")"
    // at 10 and returns 12, capped at FLen+1.
    return qMin(FLen + 1, q + 2);
}

void TCssScan::Run(const QString &Text, bool &HasMessages, int Offset, TCSSVldtnRslts &Results)
{
    // All state from an earlier Run is reset, so one scan object can check several texts in turn.
    HasMessages = false;
    FResults.clear();
    FCurrent = -1;
    FTemplate = TCSSVldtnRslt();
    FSelectorsSeen.clear();
    FHasMessages = false;
    FText = Text;
    FLower = Text.toLower();
    FLen = int(Text.size());
    // Empty text gives no results and no messages.
    if (FLen == 0)
        return;
    FLastBrace = 1;
    FRunning = true;

    int p = 1;
    SkipWs(p);
    // The start of the current selector, declaration name and value.
    int selStart = p, declStart = p, valStart = p;
    // 0 reads selectors, 1 reads a declaration name, 2 reads a value.
    int state = 0;
    int depth = 0;
    bool grouping = false;
    QString property; // the declaration's name as written (state 2)
    // Bounds the token checks of one value; passing the bound is reported as an internal error.
    const int maxChecks = FLen;

    auto checkValue = [&](int EndPos) {
        if (TCSSVldtnRslt *r = Current())
            if (!r->ProcessingState.contains(u'r'))
                r->ProcessingState += u'r';
        ValidateDeclarationValue(property, Copy(valStart, EndPos), EndPos, maxChecks);
    };

    // The inner loop jumps to the next character that matters. ":" matters only outside state 0,
    // so selectors such as "a:hover" pass. "u" is stopped at so that a url() in a value is passed
    // over whole.
    while (FRunning) {
        while (p <= FLen) {
            const QChar c = FLower[p - 1];
            if (c == u'"' || c == u'\'' || c == u'/' || c == u';' || c == u'u' || c == u'{' || c == u'}' ||
                (state != 0 && c == u':'))
                break;
            ++p;
        }
        // Reaching the end with braces still open is fatal at the last brace.
        if (p > FLen) {
            if (depth != 0)
                Fatal(FLastBrace, 1, MsgBraces);
            break;
        }
        const QChar c = FLower[p - 1];
        if (c == u'"' || c == u'\'') {
            SkipQuoted(p);
        } else if (c == u'/') {
            if (At(p + 1) == u'*') {
                const int commentStart = p;
                SkipComment(p);
                SkipWs(p);
                int &start = state == 0 ? selStart : (state == 1 ? declStart : valStart);
                if (IsBlankRegion(start, commentStart))
                    start = p;
            } else {
                ++p;
            }
        } else if (c == u':') {
            // A second ":" inside a value, as in "a: b: c", is a fatal parsing error.
            if (state == 2) {
                Fatal(declStart, p - declStart, MsgParsing);
            } else {
                TCSSVldtnRslt *rule = Current();
                // Comments are blanked before trimming. nameStart skips leading blanks, so
                // nameAsWritten is copied from the original text with its case kept.
                const QString raw = BlankCssComments(Copy(declStart, p));
                const QString name = raw.trimmed();
                int nameStart = declStart;
                while (nameStart < p && ScanWhitespace.Has(raw[nameStart - declStart]))
                    ++nameStart;
                const QString nameAsWritten = Copy(nameStart, nameStart + int(name.size()));
                if (!rule) {
                    ++p;
                } else if (name.isEmpty()) {
                    // A colon with no name before it discards the rule's messages and reports the
                    // block as unparsable. Flag "n" then silences the rule, and the rest of its
                    // body is skipped.
                    rule->Messages.clear();
                    AddMessage(declStart, p - declStart, MsgParsing, rule->Selector);
                    rule->ProcessingState += u'n';
                    SkipRestOfBody(p);
                } else if (!IsCssIdentifier(name, true)) {
                    // Bad or unknown names are warned about, and their declaration is skipped
                    // without checking the value.
                    AddMessage(nameStart, int(name.size()), MsgBadName, nameAsWritten);
                    SkipDeclaration(p, declStart, *rule);
                } else if (!FProfile.Properties.contains(nameAsWritten.toUpper())) {
                    AddMessage(nameStart, int(name.size()), MsgUnsupported, nameAsWritten);
                    SkipDeclaration(p, declStart, *rule);
                } else {
                    // A repeated name is warned about once per rule; PropertyNames2 holds the
                    // names already warned. Names are compared as written, so case matters.
                    if (rule->PropertyNames.contains(nameAsWritten)) {
                        if (!rule->PropertyNames2.contains(nameAsWritten)) {
                            AddMessage(nameStart, int(name.size()), MsgTwice, nameAsWritten, rule->Selector);
                            rule->PropertyNames2 << nameAsWritten;
                        }
                    } else {
                        rule->PropertyNames << nameAsWritten;
                    }
                    property = nameAsWritten;
                    state = 2;
                    ++p;
                    SkipWs(p);
                    valStart = p;
                }
            }
        } else if (c == u';') {
            // A ";" right after another, or one where a declaration name is expected, is fatal.
            // For example, "color: red;;" and "p { ; }" both fail.
            if (At(p - 1) == u';' || state == 1) {
                Fatal(FLastBrace, 1, MsgSemicolons);
            } else if (state == 2) {
                checkValue(p);
                ++p;
                SkipWs(p);
                declStart = p;
                state = 1;
            } else {
                // State 0: a statement that ends with ";". @charset, @import and @namespace pass
                // unchecked.
                const QString statement = Copy(selStart, p).trimmed();
                const QString lower = statement.toLower();
                const int statementEnd = p;
                ++p;
                SkipWs(p);
                if (At(p) == u';') {
                    Fatal(FLastBrace, 1, MsgSemicolons);
                } else if (lower.startsWith(QLatin1String("@charset")) || lower.startsWith(QLatin1String("@import")) ||
                           lower.startsWith(QLatin1String("@namespace"))) {
                    // Statements of their own.
                } else {
                    const TCSSVldtnRslt *rule = Current();
                    // @font-face and @page are grouping rules, so their bodies are scanned in
                    // state 0, and their declarations end here at depth 1. They are accepted
                    // without a check.
                    const bool inDeclarationBody =
                        grouping && depth == 1 && rule &&
                        (rule->Selector.startsWith(QLatin1String("@font-face"), Qt::CaseInsensitive) ||
                         rule->Selector.startsWith(QLatin1String("@page"), Qt::CaseInsensitive));
                    if (!inDeclarationBody) {
                        // A stray statement: reported in a result of its own;
                        // the rule it stands in stays current.
                        const int keep = FCurrent;
                        // Flagged "c" as already closed, so a later "}" does not pick it up as the
                        // open rule.
                        TCSSVldtnRslt stray;
                        stray.Selector = statement;
                        stray.Start = selStart;
                        stray.Length = statementEnd - selStart + 1;
                        stray.ProcessingState = QStringLiteral("c");
                        FResults << stray;
                        FCurrent = int(FResults.size()) - 1;
                        AddMessage(selStart, statementEnd - selStart, MsgParsing, statement);
                        FCurrent = keep;
                    }
                }
                selStart = declStart = p;
            }
        } else if (c == u'u') {
            // The url() value is checked on its own window. On success, p moves past it; on
            // failure, the rest of the text is one fatal error.
            if (state == 2 && FLower.mid(p - 1, 4) == QLatin1String("url(")) {
                const int windowEnd = UrlWindowEnd(p);
                int end = 0;
                if (ValidateCssUrl(FLower.mid(p - 1, windowEnd - p), end, 0, FWs))
                    p += end - 1;
                else
                    Fatal(p, FLen - p + 1, MsgParsing);
            } else {
                ++p;
            }
        } else if (c == u'{') {
            // In state 1 a "{" only raises depth, so a nested rule outside a group fails the depth
            // check below.
            ++depth;
            if (state == 1) {
                ++p;
            } else if (state == 2) {
                state = 1;
                ++depth; // the next step meets the same brace in state 1
                ++p;
            } else {
                // A new open rule (flag "a"). Redeclaration is checked only outside groups, though
                // selectors inside groups are recorded too.
                FTemplate = TCSSVldtnRslt();
                FTemplate.Selector = Copy(selStart, p).trimmed();
                FTemplate.Start = selStart;
                FTemplate.ProcessingState = QStringLiteral("a");
                const QString key = FTemplate.Selector.toLower();
                const bool redeclared = !grouping && FSelectorsSeen.contains(key);
                FResults << FTemplate;
                FCurrent = int(FResults.size()) - 1;
                FSelectorsSeen.insert(key, FCurrent);
                FLastBrace = p;
                if (redeclared)
                    AddMessage(selStart, int(FTemplate.Selector.size()), MsgRedeclared, FTemplate.Selector);
                // A grouping rule is recognised only at the top level. An @media list is checked,
                // and state 0 then reads the nested selectors.
                bool opensGroup = false;
                if (!grouping)
                    for (const QString &g : GroupingRules)
                        if (key.startsWith(g)) {
                            opensGroup = true;
                            break;
                        }
                if (opensGroup) {
                    if (key.startsWith(QLatin1String("@media")) && !MediaListValid(key))
                        AddMessage(selStart, p - selStart + 1, MsgMedia, key);
                    grouping = true;
                    state = 0;
                } else {
                    state = 1;
                }
                ++p;
                SkipWs(p);
                selStart = declStart = p;
            }
        } else if (c == u'}') {
            FLastBrace = p;
            if (depth == 0) {
                Fatal(p, 1, MsgCloseFirst);
            } else {
                // The last result still flagged "a" is the rule this brace closes; inner rules
                // have already been turned to "c". When there is none, the scan stops.
                int open = -1;
                for (int i = int(FResults.size()) - 1; i >= 0; --i)
                    if (FResults[i].ProcessingState.contains(u'a')) {
                        open = i;
                        break;
                    }
                if (open < 0) {
                    FRunning = false;
                    break;
                }
                FCurrent = open;
                TCSSVldtnRslt &rule = FResults[open];
                rule.ProcessingState.replace(u'a', u'c');
                rule.Length = p - rule.Start + 1;
                // At the closing brace, state 1 leaves a tail. An empty tail warns of an empty
                // block unless declarations were seen. A non-empty tail without ":" is reported as
                // an unsupported property.
                if (state == 1) {
                    const QString rest = BlankCssComments(Copy(declStart, p)).trimmed();
                    if (rest.isEmpty()) {
                        if (!rule.ProcessingState.contains(u'r'))
                            AddMessage(rule.Start, rule.Length, MsgEmptyBlock, rule.Selector);
                    } else if (!rest.contains(u':')) {
                        AddMessage(declStart, int(rest.size()), MsgUnsupported, Copy(declStart, p).trimmed());
                    }
                } else if (state == 2) {
                    // A last value without ";" is checked here.
                    checkValue(p);
                }
                if (FRunning) {
                    ++p;
                    SkipWs(p);
                    // Dropping back to depth 0 ends a group.
                    --depth;
                    if (depth == 0)
                        grouping = false;
                    state = 0;
                    selStart = declStart = p;
                }
            }
        }
        if (!FRunning)
            break;
        // Depth may reach 1 outside a group and 2 inside one. For example, "a { b { } }" is fatal.
        if ((!grouping && (depth > 1 || depth < 0)) || (grouping && depth > 2)) {
            Fatal(FLastBrace, 1, MsgBraces);
            break;
        }
        if (p > FLen) {
            if (depth != 0)
                Fatal(FLastBrace, 1, MsgBraces);
            break;
        }
    }
    FRunning = false;

    // Last rule first.
    Results.reserve(Results.size() + FResults.size());
    // Results are handed out last rule first, with Offset added to every start so positions refer
    // to the enclosing document. They are moved, and FResults is cleared afterwards.
    for (qsizetype i = FResults.size() - 1; i >= 0; --i) {
        TCSSVldtnRslt &r = FResults[i];
        if (Offset != 0) {
            r.Start += Offset;
            for (TVldtnMsg &m : r.Messages)
                m.Start += Offset;
        }
        Results << std::move(r);
    }
    HasMessages = FHasMessages;
    FResults.clear();
}

void TCssScan::ValidateDeclarationValue(const QString &Property, const QString &Value, int EndPos, int MaxChecks)
{
    // Value goes from valStart to EndPos, so valueStart is its absolute 1-based start. Comments
    // are blanked to spaces, so offsets do not shift.
    const TAllowedItems &items = FProfile.ItemsOf(Property);
    const QString blanked = BlankCssComments(Value);
    const int valueStart = EndPos - int(Value.size());
    const TCharSet saved = FWs;
    bool slashMisuse = false;
    // Outside "font", "/" counts as whitespace while the tokens are checked. A value that begins
    // or ends with "/", or holds "//", is warned about only if no other message was added for it.
    // "font" keeps "/" for its size/line-height form.
    if (Property.toLower() != QLatin1String("font")) {
        const QString left = blanked.trimmed();
        slashMisuse = left.startsWith(u'/') || blanked.contains(QLatin1String("//")) || left.endsWith(u'/');
        FWs = FWs + TCharSet("/");
    }
    const TCSSVldtnRslt *r = Current();
    const qsizetype before = r ? r->Messages.size() : 0;
    const QString lower = blanked.toLower();
    FExtend.Active = false;
    int offset = 0;
    bool prevInvalid = false;
    int i = 0;
    // Tokens are checked until only whitespace, including "/", is left. i counts the tokens
    // checked.
    for (; FRunning; ++i) {
        if (IsBlankText(QStringView(lower).mid(offset), FWs) || i > MaxChecks)
            break;
        CheckToken(i, prevInvalid, items, lower, offset, Property, valueStart + offset);
    }
    FinishExtend(lower, Property);
    FWs = saved;
    if (!FRunning)
        return;
    r = Current();
    // No token at all means an empty value. More tokens than MaxChecks is fatal.
    if (i == 0) {
        AddMessage(valueStart, 0, MsgEmptyValue, Property);
    } else if (i <= MaxChecks) {
        if (slashMisuse && r && r->Messages.size() == before)
            AddMessage(valueStart, int(Value.size()), MsgSlash, Property);
    } else {
        Fatal(1, MaxChecks, MsgInternal);
    }
}

// True for a listed keyword or function, "inherit", "initial", "unset" or
// "!important" at the start of T; End is set after it.
bool IsKeywordValueAt(const QString &T, int &End, const QSet<QString> &Lower, const TCharSet &Ws)
{
    const int len = int(T.size());
    int firstWs = 0;
    while (firstWs < len && !Ws.Has(T[firstWs]))
        ++firstWs;
    // Function form: "(" comes before the first blank. The name plus "()" must be listed. Quoted
    // strings inside are skipped, and End is the 1-based position after the matching ")". For
    // example, "rgb(1,2,3) x" listed as "rgb()" gives End 11. Unbalanced parentheses give false.
    const qsizetype paren = T.indexOf(u'(');
    if (paren > 0 && paren < firstWs) {
        const QString name = T.left(paren) + QStringLiteral("()");
        if (!Lower.contains(name.toLower()))
            return false;
        int depth = 0;
        int i = int(paren);
        while (i < len) {
            const QChar c = T[i];
            if (c == u'"' || c == u'\'') {
                int q = i + 1;
                if (!SkipCssQuotedString(T, q, c))
                    return false;
                i = q - 1;
                continue;
            }
            if (c == u'(')
                ++depth;
            else if (c == u')' && --depth == 0) {
                End = i + 2;
                return true;
            }
            ++i;
        }
        return false;
    }
    // Word form: reads up to whitespace, "," or ";", and End takes the position where the scan
    // stopped.
    int p = 1;
    const QString word = ScanUntilCharInSet(T, Ws + TCharSet(",;"), p).trimmed();
    if (!word.isEmpty() && (Lower.contains(word) || word == QLatin1String("inherit") ||
                            word == QLatin1String("initial") || word == QLatin1String("unset"))) {
        End = p;
        return true;
    }
    // Blanks may sit between "!" and "important". The word counts only when nothing but blanks, or
    // a ";", follows it.
    if (T.startsWith(u'!')) {
        int q = 2;
        while (q <= len && Ws.Has(T[q - 1]))
            ++q;
        if (T.mid(q - 1, 9) == QLatin1String("important")) {
            q += 9;
            int e = q;
            while (e <= len && Ws.Has(T[e - 1]))
                ++e;
            if (e > len || T[e - 1] == u';') {
                End = q;
                return true;
            }
        }
    }
    return false;
}

void TCssScan::CheckToken(int Index, bool &PrevInvalid, const TAllowedItems &Items, const QString &Value,
                          int &Offset, const QString &Property, int ValuePos)
{
    // The remaining value, from its first character that is not whitespace.
    int lead = 0;
    // Offset is 0-based in the lower-cased value. T is the token's window from its first non-blank
    // character. In T, end is the 1-based position after a match, and 0 means no match so far.
    while (Offset + lead < Value.size() && FWs.Has(Value[Offset + lead]))
        ++lead;
    const int tokenFrom = Offset + lead;
    const QString T = Value.mid(tokenFrom, TokenWindowEnd(Value, tokenFrom) - tokenFrom);
    const int tokenPos = ValuePos + lead; // absolute position of T's first character
    const int tlen = int(T.size());
    int end = 0;
    QString pending;
    QString num;
    auto has = [&](TBuiltInType Type) { return Items.HasType(Type); };
    auto units = [&](const char *Type) { return FProfile.Units.value(QLatin1String(Type)); };

    // A plain number is tried first, then each number type in turn until one matches. <frequency>
    // and <resolution> get only "+" as sign and the integer flag.
    if (has(tiNumber))
        ValidateCssNumber(T, QStringLiteral("+-"), num, QStringLiteral("<number>"), QString(), false, false, end, FWs);
    // The number types, in the order they are tried: <length> ... <resolution>.
    for (int t = tiLength; t <= tiResolution; ++t) {
        const TBuiltInType type = TBuiltInType(t);
        if (end > 0 || !has(type))
            continue;
        const char *name = BuiltInTypeItems[t];
        const bool integers = type == tiFrequency || type == tiResolution;
        ValidateCssNumber(T, integers ? QStringLiteral("+") : QStringLiteral("+-"), num, QLatin1String(name),
                          units(name), integers, false, end, FWs);
    }
    // Reports out-of-range parts as warnings at their own positions. Returns false when T is not a
    // colour, so the shadow check can fall back to a length.
    auto colour = [&]() {
        int e = 0;
        TCssRangeProblems problems;
        if (!ValidateCssColor(tokenPos, T, e, true, problems, FWs))
            return false;
        end = qMax(end, e);
        for (const TCssRangeProblem &pr : problems)
            AddMessage(pr.Start, pr.Length, MsgRange, Property);
        return true;
    };
    if (has(tiColor))
        colour();
    if (end == 0 && (has(tiUrl) || has(tiImageurl)))
        ValidateCssUrl(T, end, 1, FWs);
    if (end == 0 && has(tiImageurl)) {
        static const QSet<QString> images(ImageFunctions.begin(), ImageFunctions.end());
        IsKeywordValueAt(T, end, images, FWs);
    }
    // Shadows accept "inset" (box-shadow only, end 6) and "none" (end 5). Failing those, they
    // accept a colour and then a length.
    if (has(tiTextShadow) || has(tiBoxShadow)) {
        if (has(tiBoxShadow) && T.startsWith(QLatin1String("inset")))
            end = qMax(end, 6);
        else if (T.startsWith(QLatin1String("none")))
            end = qMax(end, 5);
        if (end == 0 && !colour())
            ValidateCssNumber(T, QStringLiteral("+-"), num, QStringLiteral("<length>"), units("<length>"), false,
                              false, end, FWs);
    }
    // A run of separators at the token start is passed when the token is not the first and
    // something other than whitespace follows. For example, ", red" as token 2 gives end 2.
    // Otherwise the warning waits in pending, in case the token is invalid.
    auto passRun = [&](QChar Sep, const QString &Warning) {
        if (end != 0 || !T.startsWith(Sep))
            return;
        int q = 0;
        while (q < tlen && T[q] == Sep)
            ++q;
        if (Index > 0 && q < tlen && !IsBlankText(QStringView(T).mid(q), FWs))
            end = q + 1;
        else
            pending = Warning;
    };
    if (has(tiSlash))
        passRun(u'/', MsgSlash);
    if (has(tiMultipleValues))
        passRun(u',', MsgComma);
    if (end == 0 && Property == QLatin1String("content")) {
        const bool counters = T.startsWith(QLatin1String("counters("));
        if (counters || T.startsWith(QLatin1String("counter("))) {
            // Accepts counter(name) and counter(name, style), and counters(name, "sep") with an
            // optional style. The style must be a list-style item or an item of this property,
            // followed by ")".
            int q = counters ? 10 : 9; // 1-based position after "("
            auto skip = [&] {
                while (q <= tlen && FWs.Has(T[q - 1]))
                    ++q;
            };
            auto ident = [&] {
                const int s = q;
                while (q <= tlen && CharSets::CssName.Has(T[q - 1]))
                    ++q;
                return IsCssIdentifier(T.mid(s - 1, q - s), false);
            };
            auto style = [&] {
                skip();
                const int s = q;
                while (q <= tlen && CharSets::CssName.Has(T[q - 1]))
                    ++q;
                const QString word = T.mid(s - 1, q - s);
                const TAllowedItems &ls = FProfile.ItemsOf(QStringLiteral("list-style"));
                skip();
                return !word.isEmpty() && (ls.Has(word) || Items.Has(word)) && q <= tlen && T[q - 1] == u')';
            };
            skip();
            bool ok = ident();
            skip();
            if (ok && counters) {
                ok = q <= tlen && T[q - 1] == u',';
                ++q;
                skip();
                if (ok && (CharAt(T, q) == u'"' || CharAt(T, q) == u'\''))
                    ok = SkipCssQuotedString(T, q, T[q - 1]);
                else
                    ok = false;
                skip();
            }
            if (ok) {
                if (CharAt(T, q) == u')')
                    end = q + 1;
                else if (CharAt(T, q) == u',') {
                    ++q;
                    if (style())
                        end = q + 1;
                }
            }
        }
    }
    // The whole remaining value is checked at once, with blanks and "/" as separators. Each
    // identifier may be followed by one integer. For example, "a 1 b" passes, while "1 a" fails
    // because "1" is not an identifier. Either way, the rest is consumed.
    if (end == 0 && (Property == QLatin1String("counter-reset") || Property == QLatin1String("counter-increment"))) {
        const QString rest = Value.mid(tokenFrom);
        bool ok = true;
        bool afterIdent = false;
        for (const QString &part : rest.split(QRegularExpression(QStringLiteral("[\\s/]+")), Qt::SkipEmptyParts)) {
            bool isInt = false;
            part.toLongLong(&isInt);
            if (afterIdent && isInt) {
                afterIdent = false;
                continue;
            }
            if (!IsCssIdentifier(part, true)) {
                ok = false;
                break;
            }
            afterIdent = true;
        }
        FinishExtend(Value, Property);
        if (!ok)
            AddMessage(tokenPos, int(rest.size()), MsgIntegers, Property);
        // Consumed whole, valid either way.
        Offset = int(Value.size());
        PrevInvalid = false;
        return;
    }
    // rect() takes four parts, each "auto" or a length, separated by blanks or, after the first,
    // commas. Each length must use up its whole part. On failure, the rest of the value gets one
    // bad-value message.
    if (Property == QLatin1String("clip") && T.startsWith(QLatin1String("rect("))) {
        int q = 6;
        bool ok = true;
        for (int k = 0; k < 4 && ok; ++k) {
            while (q <= tlen && (FWs.Has(T[q - 1]) || (k > 0 && T[q - 1] == u',')))
                ++q;
            if (T.mid(q - 1, 4) == QLatin1String("auto")) {
                q += 4;
                continue;
            }
            int e = 0;
            QString n;
            QString unitsText = units("<length>");
            // The component ends at a blank, "," or ")".
            int stop = q;
            while (stop <= tlen && !FWs.Has(T[stop - 1]) && T[stop - 1] != u',' && T[stop - 1] != u')')
                ++stop;
            const QString comp = T.mid(q - 1, stop - q);
            ok = ValidateCssNumber(comp, QStringLiteral("+-"), n, QStringLiteral("<length>"), unitsText, false, true,
                                   e, FWs) &&
                 e > comp.size();
            q = stop;
        }
        while (ok && q <= tlen && FWs.Has(T[q - 1]))
            ++q;
        if (ok && CharAt(T, q) == u')') {
            end = qMax(end, q + 1);
        } else {
            const QString rest = Value.mid(tokenFrom);
            FinishExtend(Value, Property);
            AddMessage(tokenPos, int(rest.size()), MsgBadValue, Property, rest);
            Offset = int(Value.size());
            PrevInvalid = true;
            return;
        }
    }
    if (end == 0)
        IsKeywordValueAt(T, end, Items.Lower, FWs);
    // A font name is either a quoted string or a run of name characters, non-ASCII characters and
    // single spaces between name characters. It matches when a "," follows it or it is a generic
    // family. For example, in "arial, serif" both match, while a final "arial" does not.
    if (end == 0 && has(tiFont)) {
        int q = 1;
        QString name;
        if (T.startsWith(u'"') || T.startsWith(u'\'')) {
            if (SkipCssQuotedString(T, q, T[0]))
                name = T.mid(1, q - 3);
            else
                q = 0;
        } else {
            while (q <= tlen && (CharSets::CssName.Has(T[q - 1]) || T[q - 1].unicode() > 127 ||
                                 (T[q - 1] == u' ' && q < tlen && CharSets::CssName.Has(T[q]))))
                ++q;
            name = T.left(q - 1);
        }
        if (q > 1) {
            int after = q;
            while (after <= tlen && FWs.Has(T[after - 1]))
                ++after;
            const bool last = CharAt(T, after) != u',';
            if (!last || GenericFamilies.contains(name.trimmed()))
                end = q;
        }
    }
    // A string matches only when blank, "," or the end of T follows it.
    if (end == 0 && has(tiString) && (T.startsWith(u'"') || T.startsWith(u'\''))) {
        int q = 1;
        if (SkipCssQuotedString(T, q, T[0]) && (q > tlen || FWs.Has(T[q - 1]) || T[q - 1] == u','))
            end = q;
    }
    // Counts name characters, plus "[" and "]" when bracketed. Characters above 240 are stepped
    // over without counting, and a backslash skips two characters. At least one counted character
    // is needed to match.
    auto identRun = [&](bool Bracketed) {
        int q = qMax(end, 1);
        int count = 0;
        while (q <= tlen) {
            const QChar ch = T[q - 1];
            if (IsAsciiLetter(ch) || IsDigitChar(ch) || ch == u'-' || ch == u'_' ||
                (Bracketed && (ch == u'[' || ch == u']'))) {
                ++count;
                ++q;
            } else if (ch.unicode() > 240) {
                ++q;
            } else if (ch == u'\\') {
                q += 2;
                ++count;
            } else {
                break;
            }
        }
        if (count > 0)
            end = q;
    };
    if (end == 0 && has(tiIdent))
        identRun(false);
    if (end == 0 && has(tiBracketedIdent))
        identRun(true);
    // An unknown name( … ) with balanced parentheses is consumed with a warning that it was not
    // checked; an unbalanced one stays unmatched.
    if (end == 0) {
        int q = 0;
        while (q < tlen && (IsAsciiLetter(T[q]) || T[q] == u'-' || T[q] == u'_'))
            ++q;
        if (q > 0 && q < tlen && T[q] == u'(') {
            const QString rest = Value.mid(tokenFrom);
            int depth = 0;
            for (int k = q; k < rest.size(); ++k) {
                if (rest[k] == u'(')
                    ++depth;
                else if (rest[k] == u')' && --depth == 0) {
                    AddMessage(tokenPos, int(rest.size()), MsgFunctional, Property, Value.mid(tokenFrom).trimmed());
                    end = k + 2;
                    break;
                }
            }
        }
    }
    if (!FRunning)
        return;
    const bool matched = end > 0;
    bool invalid = !matched;
    // What follows: whitespace, a "," and whitespace. A "," with nothing
    // after it makes the token invalid.
    int q = matched ? end : 1;
    auto skipWindowWs = [&] {
        while (q <= tlen && FWs.Has(T[q - 1]))
            ++q;
    };
    skipWindowWs();
    // A "," with only whitespace after it makes the token invalid with the comma message, unless
    // another warning is already pending.
    if (q <= tlen && T[q - 1] == u',') {
        ++q;
        if (IsBlankText(QStringView(Value).mid(tokenFrom + q - 1), FWs) && pending.isEmpty()) {
            invalid = true;
            pending = MsgComma;
        }
    }
    skipWindowWs();
    // A valid token moves Offset past itself, its trailing blanks and the comma.
    if (!invalid) {
        FinishExtend(Value, Property);
        PrevInvalid = false;
        Offset = tokenFrom + q - 1;
        return;
    }
    // Cut out the invalid token: a quoted string, or the text up to
    // whitespace or ","; a following "," is consumed.
    const int tokenStart = q;
    // The invalid token is a quoted string (to the end of T if unclosed), or else the text up to
    // whitespace or ",".
    if (CharAt(T, q) == u'"' || CharAt(T, q) == u'\'') {
        if (!SkipCssQuotedString(T, q, T[q - 1]))
            q = tlen + 1;
    } else {
        while (q <= tlen && !FWs.Has(T[q - 1]) && T[q - 1] != u',')
            ++q;
    }
    const QString token = T.mid(tokenStart - 1, q - tokenStart);
    if (CharAt(T, q) == u',')
        ++q;
    // At least 1, so every call moves Offset and the token loop ends.
    const int consumed = qMax(1, lead + q - 1);
    // Font values get the generic-family message; otherwise a pending separator warning is used
    // before the plain bad-value message.
    QString templ = MsgBadValue;
    if (Property == QLatin1String("font") || Property == QLatin1String("font-family"))
        templ = MsgGeneric;
    else if (!pending.isEmpty())
        templ = pending;
    TCSSVldtnRslt *r = Current();
    const int tokenEnd = tokenFrom + tokenStart - 1 + int(token.size()); // 0-based, exclusive
    // Consecutive invalid tokens share one message whose length grows. FExtend keeps the 0-based
    // span [From, To) that FinishExtend fills into the text.
    if (PrevInvalid && FExtend.Active && r && !r->Messages.isEmpty() && !r->ProcessingState.contains(u'n')) {
        // The last message grows over this token; its text is written once
        // the run of invalid tokens ends (FinishExtend).
        r->Messages.last().Length += consumed;
        FExtend.To = tokenEnd;
        FExtend.Template = templ;
        FExtend.Extended = true;
    } else {
        FinishExtend(Value, Property);
        AddMessage(tokenPos, consumed, templ, Property, token);
        FExtend.Active = true;
        FExtend.From = tokenFrom + tokenStart - 1;
        FExtend.To = tokenEnd;
        FExtend.Template = templ;
        FExtend.Extended = false;
    }
    PrevInvalid = true;
    Offset += consumed;
}

} // namespace

// ASCII only. The first character is a letter or "_", or, when LeadingHyphen is set, a "-"
// followed by a letter, "-" or "_". The rest may be letters, digits, "-", "_" or "\". For example,
// "-moz-x" passes with LeadingHyphen, while "-1a" and "2a" fail.
bool IsCssIdentifier(const QString &Text, bool LeadingHyphen)
{
    if (Text.isEmpty())
        return false;
    int i = 0;
    if (Text[0] == u'-') {
        if (!LeadingHyphen || Text.size() < 2 || !(IsAsciiLetter(Text[1]) || Text[1] == u'-' || Text[1] == u'_'))
            return false;
        i = 1;
    } else if (!IsAsciiLetter(Text[0]) && Text[0] != u'_') {
        return false;
    }
    for (; i < Text.size(); ++i) {
        const QChar c = Text[i];
        if (!(IsAsciiLetter(c) || IsDigitChar(c) || c == u'-' || c == u'_' || c == u'\\'))
            return false;
    }
    return true;
}

QString BlankCssComments(const QString &Text)
{
    QString out = Text;
    const int len = int(Text.size());
    int i = 0;
    while (i < len) {
        const QChar c = Text[i];
        if (c == u'"' || c == u'\'') {
            int q = i + 1;
            while (q < len && Text[q] != c)
                q += Text[q] == u'\\' ? 2 : 1;
            i = q + 1;
            continue;
        }
        if (c == u'/' && i + 1 < len && Text[i + 1] == u'*') {
            qsizetype close = Text.indexOf(QLatin1String("*/"), i + 2);
            const int stop = close < 0 ? len : int(close) + 2;
            for (int k = i; k < stop; ++k)
                out[k] = u' ';
            i = stop;
            continue;
        }
        ++i;
    }
    return out;
}

void CssPositionToLineColumn(const QString &Text, int Start, int &Line, int &Column)
{
    Line = 1;
    Column = 1;
    const int stop = qMin(int(Text.size()), Start - 1);
    for (int i = 0; i < stop; ++i) {
        const QChar c = Text[i];
        if (c == u'\r') {
            if (i + 1 < stop && Text[i + 1] == u'\n')
                ++i;
            ++Line;
            Column = 1;
        } else if (c == u'\n') {
            ++Line;
            Column = 1;
        } else {
            ++Column;
        }
    }
}

namespace {

// Reads cssdefs/<Profile>.ini under the data folder. Each validation call loads the profile anew.
TCssProfile LoadProfile(const QString &Profile, const QString &DataFolder)
{
    TCssProfile profile;
    profile.Load(QDir(DataFolder).filePath(QStringLiteral("cssdefs/") + Profile + QStringLiteral(".ini")));
    return profile;
}

} // namespace

void ValidateCssText(const QString &Text, const QString &Profile, const QString &DataFolder, bool &HasMessages,
                     int Offset, TCSSVldtnRslts &Results)
{
    TCssProfile profile = LoadProfile(Profile, DataFolder);
    TCssScan scan(profile, Profile);
    // Before the results of earlier texts, so that the whole list read from
    // its end is in document order.
    TCSSVldtnRslts mine;
    // HasMessages reports this text only.
    scan.Run(Text, HasMessages, Offset, mine);
    // Earlier results go after the new ones, so the whole list, read from its end, is in document
    // order.
    mine << Results;
    Results = std::move(mine);
}

// The results are cleared first. NoCss stays true unless some text is not blank.
void ValidateCss(const QString &Text, const QString &Profile, bool IsMarkup, TCSSVldtnRslts &Results,
                 const QString &DataFolder, bool &NoCss)
{
    Results.clear();
    NoCss = true;
    TCssProfile profile = LoadProfile(Profile, DataFolder);
    TCssScan scan(profile, Profile);
    bool anyMessage = false;
    QList<TCSSVldtnRslts> runs; // one per text, in document order
    auto run = [&](const QString &Css, int Offset) {
        if (Css.trimmed().isEmpty())
            return;
        NoCss = false;
        bool has = false;
        runs << TCSSVldtnRslts();
        scan.Run(Css, has, Offset, runs.last());
        anyMessage = anyMessage || has;
    };
    if (IsMarkup) {
        int position = 1;
        TMarkupBlock block;
        // Each style block is checked as its own text. block.Position-1 turns its 1-based start
        // into the offset added to its positions.
        while (GetNextMarkupBlock(Text, position, QStringLiteral("style"), block)) {
            QString css = block.Contents;
            // The comment and CDATA markers are overwritten with blanks, so offsets inside the
            // block stay correct.
            css.replace(QLatin1String("<!--"), QStringLiteral("    "));
            css.replace(QLatin1String("->"), QStringLiteral("  "));
            css.replace(QLatin1String("/*<![CDATA[*/"), QString(13, u' '));
            css.replace(QLatin1String("/*]]>*/"), QString(7, u' '));
            run(css, block.Position - 1);
            // A block end that does not move forward ends the loop, so it cannot repeat.
            if (block.TagEnd <= position)
                break;
            position = block.TagEnd;
        }
    } else {
        run(Text, 0);
    }
    // Later texts come first, matching the last-rule-first order within each run.
    for (qsizetype i = runs.size() - 1; i >= 0; --i)
        Results << runs[i];
    // When CSS was found but nothing was reported, all results are replaced by one info result
    // without position, "0 errors, 0 warnings".
    if (!NoCss && !anyMessage) {
        Results.clear();
        TCSSVldtnRslt r;
        TVldtnMsg m;
        m.MsgType = msgInfo;
        m.MsgToShow = QStringLiteral("0 errors, 0 warnings");
        r.Messages << m;
        Results << r;
    }
}
