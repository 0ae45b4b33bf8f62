/*
 * Finds tags in plain text by scanning characters at 1-based positions, without building a
 * document tree. FindNextTag walks forward and FindPrevTag walks back; the matching-tag searches,
 * the unclosed-tag search and the block getters sit on top of them and count nesting depth.
 * FindEnclosingTagStart and its quoted form work out which tag a position lies in, and
 * ParseTagParamsEx then reads that tag's attributes into a TTagData. A markup definition file
 * shared by the whole process, behind a mutex, tells FindUnclosedOpeningTag which elements have no
 * end tag. The rest shapes doctype names and attribute lists from definition files.
 */
#include "langutil_markup.h"

#include "codetext.h"
#include "datafile.h"
#include "langutil_scan.h"

#include <QMutex>
#include <QMutexLocker>

#include <algorithm>
#include <memory>

namespace {

// A tag name here may hold "-"; ParseTagParamsEx reads names from letters and digits only.
const TCharSet TagNameChars = CharSets::LettersDigits + TCharSet("-");
const TCharSet TagWhite = TCharSet("\r\n ");
// The walk stops only at white space, "=" and ">", so a quote counts as special only right after
// "=".
const TCharSet TagWalkStop = TagWhite + TCharSet("=>");
// "<" is included so ParseTagParamsEx can see a tag left open when the next one begins.
const TCharSet AttrNameStop = TagWhite + TCharSet("<=>");

// Index (1-based) of Needle at or after From, else 0.
int FindFrom(const QString &Text, const QString &Needle, int From)
{
    // indexOf is 0-based, and From below 1 searches from the start. Example: FindFrom("a?>b",
    // "?>", 1) finds index 1 and returns 2.
    const qsizetype i = Text.indexOf(Needle, std::max(From, 1) - 1);
    return i < 0 ? 0 : int(i) + 1;
}

// Start (1-based) of the last Needle that ends at or before Before, else 0.
int FindBackEndingAt(const QString &Text, const QString &Needle, int Before)
{
    // A 1-based start s ends at or before Before when s + size - 1 <= Before, which is 0-based
    // start <= Before - size. Example: Needle "<?" and Before 2 give from 0, so a match at index 0
    // returns 1. A negative from means the needle cannot fit.
    const int from = Before - int(Needle.size());
    if (from < 0)
        return 0;
    const qsizetype i = Text.lastIndexOf(Needle, from);
    return i < 0 ? 0 : int(i) + 1;
}

void SkipTagWhite(const QString &Text, int &P)
{
    const int len = int(Text.size());
    // P stops at the first character that is not white space, or at len + 1.
    while (P <= len && TagWhite.Has(Text[P - 1]))
        ++P;
}

// The rest of a tag from P: true with P on its ">", false at the end of the
// text. A quote right after "=" (and white space) runs to its closing quote;
// without one it counts as an ordinary character.
bool WalkTagRest(const QString &Text, int &P)
{
    const int len = int(Text.size());
    for (;;) {
        SkipTagWhite(Text, P);
        ScanUntilCharInSet(Text, TagWalkStop, P);
        SkipTagWhite(Text, P);
        if (P > len)
            return false;
        const QChar c = Text[P - 1];
        if (c == u'>')
            return true;
        if (c == u'=') {
            ++P;
            SkipTagWhite(Text, P);
            const QChar q = CharAt(Text, P);
            if (q == u'"' || q == u'\'') {
                // The 0-based search from P starts just after the opening quote, and P = close + 2
                // lands just past the closing quote. Example: in a="x>" the quote at 3 gives close
                // 5 and P 7. With no closing quote, P stays on the quote and the next scan reads
                // it as ordinary text.
                const qsizetype close = Text.indexOf(q, P);
                if (close >= 0)
                    P = int(close) + 2;
            }
        }
    }
}

} // namespace

bool FindNextTag(const QString &Text, int Start, const QString &Filter, bool Declarations, TMarkupTag &Tag)
{
    // Cleared first, so a caller sees Position 0 and Length 0 after a failed search.
    Tag.Contents.clear();
    Tag.Length = 0;
    Tag.Position = 0;
    const int len = int(Text.size());
    if (len == 0)
        return false;
    int p = std::max(Start, 1);
    static const TCharSet lt("<");
    static const TCharSet ltgt("<>");
    for (;;) {
        ScanUntilCharInSet(Text, lt, p);
        if (p > len)
            return false;
        const int tagStart = p;
        ++p;
        QString name;
        const QChar first = CharAt(Text, p);
        // The "/" of a closing tag stays in the name, so Filter "/div" can match it.
        if (first == u'/') {
            name += first;
            ++p;
        } else if (Declarations && first == u'!') {
            name += first;
            ++p;
        }
        name += ScanCharsInSet(Text, TagNameChars, p);
        // An empty name means the "<" is followed by something that is not a name character.
        if (name.isEmpty()) {
            const QChar c = CharAt(Text, p);
            if (c == u'?' || c == u'%') {
                // An unterminated "<?" or "<%" ends the search. Example: in "<?php x ?><b>", "?>"
                // is found at 9 and p moves to 11, the "<" of "<b>".
                const int end = FindFrom(Text, c == u'?' ? QStringLiteral("?>") : QStringLiteral("%>"), p + 1);
                if (end == 0)
                    return false;
                p = end + 2;
            } else if (c == u'!') {
                // Only "<!--" is skipped to its "-->"; for any other "<!", p stays on the "!" and
                // the next pass scans on to the next "<".
                if (CharAt(Text, p + 1) == u'-' && CharAt(Text, p + 2) == u'-') {
                    const int end = FindFrom(Text, QStringLiteral("-->"), p + 3);
                    if (end == 0)
                        return false;
                    p = end + 3;
                }
                // A declaration is simply passed over.
            } else {
                // "<" followed by white space or another "<" is not a tag, so p moves on to the
                // next "<" or ">".
                ScanUntilCharInSet(Text, ltgt, p);
            }
            continue;
        }
        const bool wanted = Filter.isEmpty() || Filter == name;
        if (wanted) {
            Tag.Name = name;
            Tag.Position = tagStart;
        }
        // With no ">" before the end, a wanted tag still counts as found, with its Position set
        // and Length 0. The matching and block functions test for that 0.
        if (!WalkTagRest(Text, p)) {
            // The end of the text came inside the tag.
            return wanted;
        }
        if (wanted) {
            // p is on the ">". Example: for "<b>" at 1, p is 3, so Length is 3 and Contents is
            // mid(1, 1), which is "b".
            Tag.Length = p - tagStart + 1;
            Tag.Contents = Text.mid(tagStart, p - tagStart - 1);
            return true;
        }
        // Steps past the ">" of a tag that was not wanted.
        ++p;
    }
}

bool FindPrevTag(const QString &Text, int Start, const QString &Filter, TMarkupTag &Tag)
{
    Tag.Contents.clear();
    Tag.Length = 0;
    Tag.Position = 0;
    const int len = int(Text.size());
    if (len == 0)
        return false;
    static const TCharSet gt(">");
    static const TCharSet lt("<");
    int p = std::min(Start, len);
    while (p >= 1) {
        // Moves p back to the nearest ">" at or before it.
        ScanUntilCharInSetBack(Text, gt, p);
        if (p < 1)
            return false;
        const int gtPos = p;
        const QChar before = CharAt(Text, gtPos - 1);
        // The ">" of "?>" or "%>" ends no tag, so the search jumps to just before the "<?" or "<%"
        // that opens it. With no opener, p drops below 1 and the loop ends.
        if (before == u'?' || before == u'%') {
            const int open = FindBackEndingAt(Text, before == u'?' ? QStringLiteral("<?") : QStringLiteral("<%"),
                                              gtPos - 2);
            p = open - 1;
            continue;
        }
        // "-->" sends the search back before its "<!--". A ">" after a single "-" is passed over.
        if (before == u'-') {
            if (CharAt(Text, gtPos - 2) == u'-') {
                const int open = FindBackEndingAt(Text, QStringLiteral("<!--"), gtPos - 1);
                p = open - 1;
            } else {
                p = gtPos - 1;
            }
            continue;
        }
        p = gtPos - 1;
        ScanUntilCharInSetBack(Text, lt, p);
        if (p < 1)
            return false;
        const int ltPos = p;
        int q = ltPos + 1;
        static const TCharSet slash("/");
        // A leading "/" is kept in the name, as in FindNextTag.
        QString name = ScanCharsInSet(Text, slash, q);
        name += ScanCharsInSet(Text, TagNameChars, q);
        // A "<" with no name after it, or with a name that is not wanted, is passed over, and the
        // search goes on before it.
        if (!name.isEmpty() && (Filter.isEmpty() || Filter == name)) {
            Tag.Name = name;
            Tag.Position = ltPos;
            Tag.Length = gtPos - ltPos + 1;
            Tag.Contents = Text.mid(ltPos, gtPos - ltPos - 1);
            return true;
        }
        p = ltPos - 1;
    }
    return false;
}

bool FindMatchingClosingTag(const QString &Text, int Position, const QString &Element, TMarkupTag &Tag)
{
    const QString closing = QLatin1Char('/') + Element;
    // depth 1 stands for the element already open. Example: for "<b><b></b></b>" searched after
    // the first tag, the depth runs 2, 1, 0, and the second "</b>" is returned.
    int depth = 1;
    int p = Position;
    while (FindNextTag(Text, p, QString(), false, Tag)) {
        if (Tag.Name == Element)
            ++depth;
        else if (Tag.Name == closing)
            --depth;
        if (depth == 0)
            return true;
        // A tag without ">" runs to the end of the text: nothing after it
        // can close the element, and the search ends instead of stepping
        // through the rest of the text tag by tag.
        if (Tag.Length == 0)
            return false;
        // The next search starts just past this tag's ">".
        p = Tag.Position + Tag.Length;
    }
    return false;
}

bool FindMatchingOpeningTag(const QString &Text, int Position, const QString &Element, TMarkupTag &Tag)
{
    const QString closing = QLatin1Char('/') + Element;
    int depth = 1;
    int p = Position;
    while (FindPrevTag(Text, p, QString(), Tag)) {
        if (Tag.Name == closing)
            ++depth;
        else if (Tag.Name == Element)
            --depth;
        if (depth == 0)
            return true;
        // The search goes on before this tag's "<", so the same tag is not found again.
        p = Tag.Position - 1;
        if (p < 1)
            break;
    }
    return false;
}

namespace {

// The one markup definition file kept open for the open-tag search, guarded
// so that any thread may ask.
struct TUnclosedTagDefs
{
    QMutex Mutex;
    QString FileName;
    // Replaced only when a different file name is asked for.
    std::unique_ptr<TMemDataFile> File;
};

TUnclosedTagDefs &UnclosedTagDefs()
{
    static TUnclosedTagDefs defs;
    return defs;
}

} // namespace

bool FindUnclosedOpeningTag(const QString &Text, int Position, TMarkupTag &Tag, const QString &DefinitionFile)
{
    TUnclosedTagDefs &defs = UnclosedTagDefs();
    QMutexLocker lock(&defs.Mutex);
    // Loaded on the first call and again each time DefinitionFile changes.
    if (!defs.File || defs.FileName != DefinitionFile) {
        defs.File.reset();
        defs.FileName = DefinitionFile;
        try {
            defs.File = std::make_unique<TMemDataFile>(DefinitionFile);
        } catch (const EDataFileError &) {
            // A file that fails to load is replaced by one built from an empty name; the error
            // does not reach the caller.
            defs.File = std::make_unique<TMemDataFile>(QString());
        }
    }
    // Names of the closing tags met while walking back whose opening tags have not been passed
    // yet. depth stays at one plus the stack size.
    QStringList stack;
    int depth = 1;
    int p = Position;
    while (p >= 1 && FindPrevTag(Text, p, QString(), Tag)) {
        // A closing tag's element is pushed without its "/".
        if (Tag.Name.startsWith(u'/')) {
            stack.append(Tag.Name.mid(1));
            ++depth;
        } else if (defs.File->ReadString(Tag.Name, QStringLiteral("%endtag"), QString()).trimmed()
                   == QLatin1String("0")) {
            // An element without end tag.
        } else if (stack.isEmpty()) {
            --depth;
        } else if (stack.last() == Tag.Name) {
            stack.removeLast();
            --depth;
        }
        if (depth == 0)
            return true;
        p = Tag.Position - 1;
    }
    return false;
}

bool GetNextMarkupBlock(const QString &Text, int Position, const QString &Element, TMarkupBlock &Block)
{
    Block = TMarkupBlock();
    TMarkupTag tag;
    if (!FindNextTag(Text, Position, Element, false, tag))
        return false;
    // Set before the Length test, so a caller still sees where an opening tag without ">" began,
    // even though false is returned.
    Block.TagStart = tag.Position;
    Block.Position = Block.TagStart + tag.Length;
    if (tag.Length == 0)
        return false;
    TMarkupTag closing;
    if (!FindMatchingClosingTag(Text, Block.Position, Element, closing))
        return false;
    Block.TagEnd = closing.Position + closing.Length;
    // Example: for "<b>xy</b>", TagStart is 1, Position is 4 and the closing tag is at 6, so
    // Contents is mid(3, 2), which is "xy", and TagEnd is 10.
    Block.Contents = Text.mid(Block.Position - 1, closing.Position - Block.Position);
    return true;
}

bool GetEnclosingMarkupBlock(const QString &Text, int Position, const QString &Element, TMarkupBlock &Block)
{
    Block = TMarkupBlock();
    TMarkupTag closing;
    // The closing tag is the first "/Element" after Position; the opening tag is then searched for
    // back from Position on its own, with depth counted.
    if (!FindNextTag(Text, Position, QLatin1Char('/') + Element, false, closing))
        return false;
    Block.TagEnd = closing.Position + closing.Length;
    TMarkupTag opening;
    if (!FindMatchingOpeningTag(Text, Position, Element, opening))
        return false;
    Block.TagStart = opening.Position;
    Block.Position = Block.TagStart + opening.Length;
    // The length is kept at zero or more.
    Block.Contents = Text.mid(Block.Position - 1, std::max(0, closing.Position - Block.Position));
    return true;
}

namespace {

int LastIndexAtOrBefore(const QString &Text, QChar C, int Position)
{
    if (Position < 1)
        return 0;
    // Returns a 1-based result and clamps Position to the text. Example: "a<b" with "<" and 3
    // gives lastIndexOf at 2, so 2.
    const qsizetype i = Text.lastIndexOf(C, std::min<qsizetype>(Position, Text.size()) - 1);
    return i < 0 ? 0 : int(i) + 1;
}

} // namespace

int FindEnclosingTagStart(const QString &Text, int Position)
{
    int p = Position;
    for (;;) {
        const int lt = LastIndexAtOrBefore(Text, u'<', p);
        const int gt = LastIndexAtOrBefore(Text, u'>', p);
        // Position is inside a tag when the last "<" is at or after the last ">". Both are 0 only
        // when neither appears, and then 0 is returned.
        if (lt >= gt)
            return lt;
        // The ">" of "?>" closes no tag, so the search looks again from before its "<?". Example:
        // in "<a x='<?=v?>", it steps back past "<?=v?>" and returns 1.
        if (CharAt(Text, gt - 1) != u'?')
            return 0;
        const int open = FindBackEndingAt(Text, QStringLiteral("<?"), gt - 2);
        if (open <= 1)
            return 0;
        p = open - 1;
    }
}

int FindEnclosingTagStartQuoted(const QString &Text, int Position)
{
    int p = std::min<int>(Position, int(Text.size()));
    // The last "<" and ">" at or before p stay valid while p moves back past
    // quotes, until p passes them.
    int lt = LastIndexAtOrBefore(Text, u'<', p);
    int gt = LastIndexAtOrBefore(Text, u'>', p);
    int dq = LastIndexAtOrBefore(Text, u'"', p);
    int sq = LastIndexAtOrBefore(Text, u'\'', p);
    for (;;) {
        if (lt > p)
            lt = LastIndexAtOrBefore(Text, u'<', p);
        if (gt > p)
            gt = LastIndexAtOrBefore(Text, u'>', p);
        if (dq > p)
            dq = LastIndexAtOrBefore(Text, u'"', p);
        if (sq > p)
            sq = LastIndexAtOrBefore(Text, u'\'', p);
        int open = 0;
        // A quote after both the last "<" and the last ">" means the position is within or just
        // after a quoted value, so p moves back before its opening quote. A double quote is tried
        // before a single one.
        if (dq > lt && dq > gt && dq > 1) {
            open = LastIndexAtOrBefore(Text, u'"', dq - 1);
        } else if (sq > lt && sq > gt && sq > 1) {
            open = LastIndexAtOrBefore(Text, u'\'', sq - 1);
        } else {
            break;
        }
        if (open <= 1)
            break;
        p = open - 1;
        // After stepping back more than 5000 characters, the search falls back to the search that
        // ignores quotes.
        if (Position - p > 5000)
            return FindEnclosingTagStart(Text, Position);
    }
    // The same "?>" stepping as FindEnclosingTagStart, but from the p reached above. Example: for
    // <a title="x>y" at the end, p ends before the first quote and 1 is returned.
    for (;;) {
        lt = LastIndexAtOrBefore(Text, u'<', p);
        gt = LastIndexAtOrBefore(Text, u'>', p);
        if (lt < gt && CharAt(Text, gt - 1) == u'?') {
            const int open = FindBackEndingAt(Text, QStringLiteral("<?"), gt - 2);
            if (open <= 1)
                return 0;
            p = open - 1;
            continue;
        }
        return lt >= gt ? lt : 0;
    }
}

bool ParseTagParamsEx(const QString &Text, bool SkipSlash, TTagData &Data)
{
    Data.TagName.clear();
    Data.SearchValue.clear();
    Data.SearchParamStart = 0;
    Data.SearchValueStart = 0;
    Data.SearchValueLength = 0;
    // TagEnd starts at TagStart, so a failure before any ">" or "<" leaves it there.
    Data.TagEnd = Data.TagStart;
    if (Data.Params)
        Data.Params->clear();
    const int len = int(Text.size());
    int p = Data.TagStart + 1;
    if (Data.TagStart < 1 || p > len)
        return false;
    // Lets the name of a closing tag be read.
    if (SkipSlash) {
        while (CharAt(Text, p) == u'/')
            ++p;
    }
    // Only letters and digits are read, so in "<my-tag" the name is "my" and "-tag" is read as an
    // attribute name.
    Data.TagName = ScanCharsInSet(Text, CharSets::LettersDigits, p);
    if (Data.TagName.isEmpty())
        return false;
    static const TCharSet valueStop = TagWhite + TCharSet(">");
    while (p <= len) {
        const int attrStart = p;
        SkipTagWhite(Text, p);
        // An attribute without "=" is passed over, and the loop reads the next name; only
        // attributes that have a value go to Params.
        const QString name = ScanUntilCharInSet(Text, AttrNameStop, p);
        SkipTagWhite(Text, p);
        if (p > len)
            break;
        const QChar c = Text[p - 1];
        // Another "<" before any ">" means the tag is not closed; TagEnd is put on that "<".
        if (c == u'<') {
            Data.TagEnd = p;
            return false;
        }
        if (c == u'>') {
            Data.TagEnd = p;
            return true;
        }
        if (c == u'=') {
            ++p;
            SkipTagWhite(Text, p);
            const int valueStart = p;
            QString value;
            const QChar q = CharAt(Text, p);
            if (q == u'"' || q == u'\'') {
                const qsizetype close = Text.indexOf(q, p);
                // Example: for a="xy"> the quote at 3 gives close 5 and end 6, so the value is
                // mid(3, 2), which is "xy", and p is 7, on the ">". An unclosed quote runs the
                // value to the end of the text.
                const int end = close < 0 ? len : int(close) + 1; // the closing quote
                value = Text.mid(p, end - p - (close < 0 ? 0 : 1));
                p = end + 1;
            } else {
                value = ScanUntilCharInSet(Text, valueStop, p);
            }
            // Each matching attribute overwrites the last, so the last one wins.
            if (!Data.SearchParam.isEmpty() && name.compare(Data.SearchParam, Qt::CaseInsensitive) == 0) {
                Data.SearchParamStart = attrStart;
                Data.SearchValue = value;
                Data.SearchValueStart = valueStart;
                // The length includes the quotes: 7 - 3 gives 4 for "xy" with its quotes.
                Data.SearchValueLength = std::min(p, len + 1) - valueStart;
            }
            if (Data.Params)
                Data.Params->append(name + QLatin1Char('=') + value);
        }
    }
    // The text ended before ">".
    return false;
}

bool ParseTagParams(const QString &Text, TTagData &Data)
{
    return ParseTagParamsEx(Text, false, Data);
}

bool ReadTagAtCaret(const TEditorAccess *Editor, TTagData &Data, QString &AttributeText)
{
    AttributeText.clear();
    if (!Editor)
        return false;
    const QString text = CodeText(*Editor);
    Data.TagStart = FindEnclosingTagStart(text, Editor->SelStart());
    if (Data.TagStart == 0)
        return false;
    // A list of its own when the caller gave none, so AttributeText can still be built. The
    // pointer is reset afterwards so Data does not keep this local list.
    QStringList temporary;
    const bool ownList = Data.Params == nullptr;
    if (ownList)
        Data.Params = &temporary;
    const bool ok = ParseTagParams(text, Data);
    if (ok) {
        for (const QString &line : *Data.Params)
            AttributeText += line + QLatin1String("\r\n");
    }
    if (ownList)
        Data.Params = nullptr;
    return ok;
}

QString GetTagParamValue(const TTagData &Data, const QString &Name)
{
    if (!Data.Params)
        return QString();
    for (const QString &line : *Data.Params) {
        const qsizetype eq = line.indexOf(u'=');
        const QString name = eq < 0 ? line : line.left(eq);
        // Only the stored name is lower-cased, so Name must already be lower case.
        if (name.toLower() == Name)
            return eq < 0 ? QString() : line.mid(eq + 1);
    }
    return QString();
}

void FindDoctype(const QString &Text, int &Start, int &Length)
{
    Start = 0;
    Length = 0;
    // Exact case only.
    const qsizetype s = Text.indexOf(QLatin1String("<!DOCTYPE"));
    if (s < 0)
        return;
    const qsizetype e = Text.indexOf(u'>', s);
    if (e < 0)
        return;
    Start = int(s) + 1;
    Length = int(e - s) + 1;
}

QString GetDoctypeName(const QString &Text)
{
    int start = 0, length = 0;
    FindDoctype(Text, start, length);
    if (start == 0)
        return QString();
    const QString decl = LowerCopy(Text.mid(start - 1, length));
    const qsizetype dtd = decl.indexOf(QLatin1String("//dtd "));
    if (dtd >= 0) {
        // dtd is the 0-based start of the 6-character "//dtd ", so dtd + 7 is the 1-based
        // character just after it. Example: "//DTD XHTML 1.0" reads "xhtml", skips one character
        // and reads "1.0", giving "XHTML 1.0".
        int p = int(dtd) + 7;
        static const TCharSet lower = TCharSet::Range('a', 'z');
        const QString letters = ScanCharsInSet(decl, lower, p);
        int q = p + 1;
        static const TCharSet version = CharSets::Digits + TCharSet(".");
        const QString digits = ScanCharsInSet(decl, version, q);
        return (letters + QLatin1Char(' ') + digits).toUpper();
    }
    // Matches "<!doctype html>" only when nothing stands between "html" and ">".
    if (decl.contains(QLatin1String("html>")))
        return QStringLiteral("HTML 5");
    return QString();
}

void ExpandSectionReferences(const TCustomDataFile &File, QStringList &List)
{
    int expanded = 0;
    // i is not advanced after an expansion, so inserted lines that are themselves "#" references
    // get expanded in turn. The cap stops sections that refer to one another.
    for (qsizetype i = 0; i < List.size();) {
        if (!List[i].startsWith(u'#')) {
            ++i;
            continue;
        }
        if (expanded > 1000)
            return;
        ++expanded;
        QStringList lines;
        File.ReadSectionValues(List[i], lines);
        List.removeAt(i);
        for (qsizetype k = 0; k < lines.size(); ++k)
            List.insert(i + k, lines[k]);
    }
}

void SortEventAttributesLast(QStringList &List)
{
    QStringList ordinary, events;
    for (const QString &line : List)
        (line.contains(QLatin1String("<event>")) ? events : ordinary).append(line);
    // Compares without case; stable_sort keeps the given order of names that differ only in case.
    auto byLower = [](const QString &a, const QString &b) { return a.toLower() < b.toLower(); };
    std::stable_sort(ordinary.begin(), ordinary.end(), byLower);
    std::stable_sort(events.begin(), events.end(), byLower);
    List = ordinary + events;
}

QString StripAttributeFlags(const QString &Definition)
{
    QString r = Definition;
    // Every occurrence is removed, wherever it stands.
    r.remove(QLatin1String(",r"));
    r.remove(QLatin1String(",d"));
    return r;
}

void ResolveMarkupValueType(const TCustomDataFile &File, const QString &TypeText, int &Kind, QString &ExpandedType,
                            int Mode)
{
    Kind = -1;
    ExpandedType.clear();
    if (TypeText.isEmpty())
        return;
    if (Mode == 1) {
        bool ok = false;
        // A value that is missing or does not read as a number gives 9.
        const int endTag =
            File.ReadString(TypeText.toLower(), QStringLiteral("%endtag"), QString()).trimmed().toInt(&ok);
        Kind = ok && endTag > 0 ? 8 : 9;
        return;
    }
    QStringList pieces = TypeText.split(u'|');
    for (QString &piece : pieces)
        piece = File.ReadString(QStringLiteral("%types"), piece, piece);
    ExpandedType = pieces.join(u'|');
    if (ExpandedType.isEmpty())
        return;
    // Kind 0 for several alternatives or for a type with no "<".
    if (ExpandedType.contains(u'|') || !ExpandedType.contains(u'<')) {
        Kind = 0;
        return;
    }
    static const struct
    {
        const char *Type;
        int Kind;
    } kinds[] = {{"<url>", 4}, {"<imageurl>", 5}, {"<color>", 3}, {"<font>", 7}, {"<event>", 2}, {"<boolean>", 1}};
    Kind = 0;
    for (const auto &k : kinds) {
        // Matches against TypeText as given, not the expanded text. Example: "<color>" gives 3.
        if (TypeText == QLatin1String(k.Type))
            Kind = k.Kind;
    }
}

int ObjectEntryImageIndex(const QString &KindDigit)
{
    const QChar c = KindDigit.isEmpty() ? QChar() : KindDigit[0];
    // Only the first character counts: "0" gives 3, "1" gives 1, "2" gives 2, anything else 0.
    return c == u'0' ? 3 : c == u'1' ? 1 : c == u'2' ? 2 : 0;
}

int ObjectEntryKind(const QString &KindDigit)
{
    const QChar c = KindDigit.isEmpty() ? QChar() : KindDigit[0];
    // "0" and any other character give 0.
    return c == u'1' ? 1 : c == u'2' ? 2 : 0;
}
