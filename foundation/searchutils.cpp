#include "searchutils.h"

#include "pcreregex.h"

#include <QStringView>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

namespace {

// Two-level fold table: one byte per block of 32 codes (0: nothing in the
// block changes; N: the N-th page of 32 lower-case values).
struct FoldTable {
    std::array<std::uint8_t, 2048> Index{};
    std::vector<std::array<char16_t, 32>> Pages;

    FoldTable()
    {
        for (int block = 0; block < 2048; ++block) {
            std::array<char16_t, 32> page{};
            bool changes = false;
            for (int k = 0; k < 32; ++k) {
                const char32_t code = char32_t(block * 32 + k);
                char32_t lower = QChar::toLower(code);
                // The capital I with dot above lower-cases to a plain "i"
                // (its full mapping adds a combining dot, which one code unit
                // cannot hold).
                if (code == 0x0130)
                    lower = U'i';
                if (lower > 0xFFFF) // a mapping out of the basic plane cannot replace one code unit
                    lower = code;
                page[k] = char16_t(lower);
                changes = changes || lower != code;
            }
            if (changes) {
                Pages.push_back(page);
                Index[block] = std::uint8_t(Pages.size());
            }
        }
    }
};

const FoldTable &Fold()
{
    static const FoldTable table;
    return table;
}

inline char16_t FoldUnit(const FoldTable &table, char16_t c)
{
    const std::uint8_t page = table.Index[c >> 5];
    return page ? table.Pages[page - 1][c & 31] : c;
}

bool IsLineBreakChar(char16_t c) { return c == u'\n' || c == u'\r'; }

// Counts lines as the scan goes: from one match to the next only the text
// between them is looked at. A CR followed by LF is counted at the LF.
class LineCounter {
public:
    explicit LineCounter(QStringView text) : FText(text) {}

    void AdvanceTo(qsizetype target)
    {
        const char16_t *data = FText.utf16();
        const qsizetype length = FText.size();
        for (; FPos < target; ++FPos) {
            const char16_t c = data[FPos];
            if (c > u'\r')
                continue;
            if (c == u'\n' || (c == u'\r' && !(FPos + 1 < length && data[FPos + 1] == u'\n'))) {
                ++FLine;
                FLineStart = FPos + 1;
            }
        }
    }
    int Line() const { return FLine; }
    qsizetype Column(qsizetype pos) const { return pos - FLineStart + 1; }
    qsizetype LineStart() const { return FLineStart; }

private:
    QStringView FText;
    qsizetype FPos = 0;
    int FLine = 1;
    qsizetype FLineStart = 0;
};

// The plain scanner: calls Take(position) for every non-overlapping
// occurrence of Find, left to right, until Take returns false.
template <typename TakeFn>
void ScanPlain(QStringView text, QStringView find, bool ignoreCase, bool wholeWord, TakeFn take)
{
    const qsizetype n = text.size();
    const qsizetype m = find.size();
    if (n == 0 || m == 0 || m > n)
        return;
    const TPlainFinder finder(find, ignoreCase, wholeWord);
    for (qsizetype at = finder.Next(text, 0); at >= 0; at = finder.Next(text, at + m)) {
        if (!take(at))
            return;
    }
}

// Hands quadruples back in the order the caller asked for.
void OrderResults(TIntegerArray &results, bool firstOnly, bool backwards)
{
    if (!backwards)
        return;
    const qsizetype count = results.size() / 4;
    if (firstOnly) {
        if (count > 1)
            results = results.mid((count - 1) * 4, 4);
        return;
    }
    TIntegerArray reversed;
    reversed.reserve(results.size());
    for (qsizetype k = count - 1; k >= 0; --k)
        reversed.append(results.mid(k * 4, 4));
    results = std::move(reversed);
}

// The line-break group that "\n" and "\r\n" become outside a class.
const QString &LineBreakGroup()
{
    static const QString group = QStringLiteral("(?:\\r\\n|\\n|\\r)");
    return group;
}

// A regular-expression replacement without a real CR LF of its own: each
// "\r\n" and each "\n" becomes a CR LF line break ("\\n" stays a backslash
// followed by n).
QString ReplacementLineBreaks(const QString &Replacement)
{
    if (Replacement.contains(QLatin1String("\r\n")))
        return Replacement;
    QString out;
    out.reserve(Replacement.size());
    const qsizetype n = Replacement.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = Replacement[i];
        if (c != QLatin1Char('\\') || i + 1 >= n) {
            out += c;
            continue;
        }
        const QStringView rest = QStringView(Replacement).mid(i);
        if (rest.startsWith(QLatin1String("\\r\\n"))) {
            out += QLatin1String("\r\n");
            i += 3;
        } else if (rest.startsWith(QLatin1String("\\n"))) {
            out += QLatin1String("\r\n");
            i += 1;
        } else {
            out += c;
            out += Replacement[i + 1];
            i += 1;
        }
    }
    return out;
}

// Lets \n and \r\n in a pattern match a line break as it is in the text.
// Outside a character class they become a group that takes CR LF, lone LF
// or lone CR; inside a class they become \r\n (either character). An
// escaped backslash before "n", and text between \Q and \E, stay as they
// are.
QString AdaptLineBreakEscapes(const QString &pattern)
{
    QString out;
    out.reserve(pattern.size() + 16);
    const qsizetype n = pattern.size();
    bool inClass = false;
    bool inQuote = false;
    qsizetype i = 0;
    auto at = [&](qsizetype k) { return k < n ? pattern[k] : QChar(); };
    while (i < n) {
        const QChar c = pattern[i];
        if (inQuote) {
            if (c == QLatin1Char('\\') && at(i + 1) == QLatin1Char('E')) {
                out += QLatin1String("\\E");
                i += 2;
                inQuote = false;
            } else {
                out += c;
                ++i;
            }
            continue;
        }
        if (c == QLatin1Char('\\') && i + 1 < n) {
            const QChar e = pattern[i + 1];
            if (e == QLatin1Char('Q')) {
                inQuote = true;
                out += QLatin1String("\\Q");
                i += 2;
                continue;
            }
            const bool crlf = e == QLatin1Char('r') && at(i + 2) == QLatin1Char('\\') && at(i + 3) == QLatin1Char('n');
            if (crlf || e == QLatin1Char('n')) {
                out += inClass ? QStringLiteral("\\r\\n") : LineBreakGroup();
                i += crlf ? 4 : 2;
                continue;
            }
            out += c;
            out += e;
            i += 2;
            continue;
        }
        if (!inClass && c == QLatin1Char('[')) {
            inClass = true;
            out += c;
            ++i;
            if (at(i) == QLatin1Char('^')) {
                out += QLatin1Char('^');
                ++i;
            }
            if (at(i) == QLatin1Char(']')) { // a "]" first in a class is a member
                out += QLatin1Char(']');
                ++i;
            }
            continue;
        }
        if (inClass && c == QLatin1Char('[') && at(i + 1) == QLatin1Char(':')) {
            const qsizetype close = pattern.indexOf(QLatin1String(":]"), i + 2);
            if (close > 0) {
                out += QStringView(pattern).mid(i, close + 2 - i);
                i = close + 2;
                continue;
            }
        }
        if (inClass && c == QLatin1Char(']'))
            inClass = false;
        out += c;
        ++i;
    }
    return out;
}

// The number of line breaks in Prefix as they count in the whole text
// Prefix + Rest: a CR that ends Prefix and pairs with an LF starting Rest is
// left to the LF, which the search of Rest counts.
int LineBreaksBefore(QStringView prefix, QStringView rest)
{
    LineCounter counter(prefix);
    counter.AdvanceTo(prefix.size());
    int breaks = counter.Line() - 1;
    if (prefix.endsWith(QLatin1Char('\r')) && rest.startsWith(QLatin1Char('\n')))
        --breaks;
    return breaks;
}

// How many characters of the last line of Prefix come before Rest.
int TrailingLineLength(QStringView prefix, QStringView rest)
{
    if (prefix.endsWith(QLatin1Char('\r')) && rest.startsWith(QLatin1Char('\n')))
        return TrailingLineLength(prefix.chopped(1), QStringView()) + 1;
    qsizetype k = prefix.size();
    while (k > 0 && !IsLineBreakChar(prefix[k - 1].unicode()))
        --k;
    return int(prefix.size() - k);
}

// Matches on the first line of a searched text that starts inside a line
// get their column within the whole line.
void ShiftFirstLineColumns(TIntegerArray &results, int firstLine, int shift)
{
    if (shift == 0)
        return;
    for (qsizetype k = 0; k + 3 < results.size(); k += 4)
        if (results[k + 2] == firstLine)
            results[k + 3] += shift;
}

} // namespace

TPlainFinder::TPlainFinder(QStringView Find, bool IgnoreCase, bool WholeWord)
    : FIgnoreCase(IgnoreCase), FWholeWord(WholeWord)
{
    const FoldTable &table = Fold();
    FFolded.resize(size_t(Find.size()));
    for (qsizetype k = 0; k < Find.size(); ++k)
        FFolded[size_t(k)] = IgnoreCase ? FoldUnit(table, Find[k].unicode()) : Find[k].unicode();
}

qsizetype TPlainFinder::Next(QStringView Text, qsizetype From) const
{
    const qsizetype n = Text.size();
    const qsizetype m = Length();
    if (m == 0 || m > n)
        return -1;
    const FoldTable &table = Fold();
    const char16_t *t = Text.utf16();
    const char16_t *f = FFolded.data();
    const char16_t first = f[0];
    const qsizetype last = n - m; // the last position where Find still fits

    qsizetype i = std::max<qsizetype>(From, 0);
#if defined(__SSE2__)
    // Eight places at a time: those where Find's first and last characters
    // both stand are compared whole.
    if (!FIgnoreCase && m >= 2) {
        const __m128i firsts = _mm_set1_epi16(short(first));
        const __m128i lasts = _mm_set1_epi16(short(f[m - 1]));
        for (; i + 8 <= last + 1; i += 8) {
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(t + i));
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(t + i + m - 1));
            unsigned mask = unsigned(_mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi16(a, firsts), _mm_cmpeq_epi16(b, lasts))));
            while (mask) {
                const int bit = __builtin_ctz(mask);
                mask &= ~(3u << bit);
                const qsizetype at = i + bit / 2;
                if (std::equal(f + 1, f + m - 1, t + at + 1) &&
                    !(FWholeWord && ((at > 0 && IsWordChar(QChar(t[at - 1]))) ||
                                     (at + m < n && IsWordChar(QChar(t[at + m]))))))
                    return at;
            }
        }
    }
#endif
    while (i <= last) {
        if (!FIgnoreCase) {
            const qsizetype at = Text.indexOf(QChar(first), i);
            if (at < 0 || at > last)
                return -1;
            i = at;
        } else {
            while (i <= last && FoldUnit(table, t[i]) != first)
                ++i;
            if (i > last)
                return -1;
        }
        qsizetype k = 1;
        if (FIgnoreCase) {
            while (k < m && FoldUnit(table, t[i + k]) == f[k])
                ++k;
        } else {
            while (k < m && t[i + k] == f[k])
                ++k;
        }
        if (k == m && FWholeWord) {
            if ((i > 0 && IsWordChar(QChar(t[i - 1]))) || (i + m < n && IsWordChar(QChar(t[i + m]))))
                k = 0;
        }
        if (k == m)
            return i;
        ++i;
    }
    return -1;
}

bool IsWordChar(QChar Ch)
{
    const char16_t c = Ch.unicode();
    if (c >= u'0' && c <= u'9')
        return true;
    return QChar::toUpper(char32_t(c)) != FoldUnit(Fold(), c);
}

void BuildWordCharSet(std::bitset<256> &CharSet)
{
    CharSet.reset();
    const FoldTable &table = Fold();
    for (char32_t c = 0; c <= 0xFFFF; ++c)
        if (QChar::toUpper(c) != FoldUnit(table, char16_t(c)))
            CharSet.set(c & 0xFF);
    for (char32_t c = U'0'; c <= U'9'; ++c)
        CharSet.set(c);
}

QChar FastLowerChar(QChar Ch) { return QChar(FoldUnit(Fold(), Ch.unicode())); }

QString LowerKeepingPositions(const QString &Text)
{
    QString lower = Text;
    const FoldTable &table = Fold();
    char16_t *d = reinterpret_cast<char16_t *>(lower.data());
    for (qsizetype i = 0, n = lower.size(); i < n; ++i)
        d[i] = FoldUnit(table, d[i]);
    return lower;
}

QString MatchReplacementCase(const QString &Found, const QString &Replacement)
{
    if (Found == Found.toUpper())
        return Replacement.toUpper();
    if (Found == Found.toLower())
        return Replacement.toLower();
    if (!Replacement.isEmpty() && !Found.isEmpty()) {
        const QString first = Found.left(1);
        if (first == first.toUpper())
            return Replacement.left(1).toUpper() + Replacement.mid(1);
    }
    return Replacement;
}

QString FastReplaceText(const QString &Text, const QString &Find, const QString &Replacement, bool PreserveCase,
                        bool IgnoreCase, bool WholeWord, int &Count)
{
    Count = 0;
    if (Text.isEmpty())
        return QString();
    if (Find.isEmpty() || Find.size() > Text.size())
        return Text;
    // The result grows as it is written; reserving the length of Text
    // covers the common case without betting on the worst one.
    QString out;
    out.reserve(Text.size());
    qsizetype copied = 0;
    const qsizetype m = Find.size();
    int count = 0;
    ScanPlain(Text, Find, IgnoreCase, WholeWord, [&](qsizetype at) {
        out += QStringView(Text).mid(copied, at - copied);
        if (PreserveCase)
            out += MatchReplacementCase(Text.mid(at, m), Replacement);
        else
            out += Replacement;
        copied = at + m;
        ++count;
        return true;
    });
    Count = count;
    if (count == 0)
        return Text;
    out += QStringView(Text).mid(copied);
    return out;
}

void FindAllPlain(const QString &Text, const QString &Find, bool WholeWord, TIntegerArray &Results, int LineBase,
                  int OffsetBase, bool FirstOnly, bool Backwards, bool IgnoreCase)
{
    Results.clear();
    LineCounter lines(Text);
    const int length = int(Find.size());
    ScanPlain(Text, Find, IgnoreCase, WholeWord, [&](qsizetype at) {
        lines.AdvanceTo(at);
        Results.append({OffsetBase + int(at) + 1, length, LineBase + lines.Line(), int(lines.Column(at))});
        return !(FirstOnly && !Backwards);
    });
    OrderResults(Results, FirstOnly, Backwards);
}

void FindAllRegex(int OffsetBase, int StartOffset, int LineBase, TIntegerArray &Results, bool &Failed,
                  TSearchWnd Wnd, bool FirstOnly, bool Backwards, bool IgnoreCase, const QString &Pattern,
                  const QString &Subject)
{
    Results.clear();
    Failed = false;
    if (Subject.isEmpty() || Pattern.isEmpty())
        return;
    try {
        const PcreRegex regex(Pattern, IgnoreCase);
        LineCounter lines(Subject);
        regex.ForEachMatch(Subject, StartOffset, [&](const PcreMatch &m) {
            if (m.Length() == 0)
                return true; // nothing to select; the search goes on
            const qsizetype at = m.Start();
            lines.AdvanceTo(at);
            Results.append({OffsetBase + int(at) + 1, int(m.Length()), LineBase + lines.Line(), int(lines.Column(at))});
            return !(FirstOnly && !Backwards);
        });
    } catch (const PcreRegexError &error) {
        Results.clear();
        Failed = error.FirstAttempt();
        ShowRegexInvalidMessage(Wnd);
        return;
    } catch (const std::exception &) {
        Results.clear();
        ShowRegexInvalidMessage(Wnd);
        return;
    }
    OrderResults(Results, FirstOnly, Backwards);
}

QString SearchReplaceText(TSearchWnd Wnd, const QString &FindText, const QString &ReplaceText, bool FirstOnly,
                          TIntegerArray &Results, int Mode, int &Count, int CursorPos, int SelStart, bool WholeWord,
                          bool PreserveCase, bool Regex, bool CaseSensitive, bool EntireScope, bool GlobalScope,
                          bool Forward, const QString &SelText, const QString &Text)
{
    Results.clear();
    Count = 0;
    const qsizetype length = Text.size();
    const qsizetype cursor = std::clamp<qsizetype>(CursorPos, 0, length);
    const qsizetype selStart = std::clamp<qsizetype>(SelStart, 0, length);

    QStringView prefix, suffix;
    QString searched;
    if (!GlobalScope) {
        searched = SelText;
        prefix = QStringView(Text).left(selStart);
        const qsizetype after = std::min<qsizetype>(selStart + SelText.size(), length);
        suffix = QStringView(Text).mid(after);
    } else if (EntireScope) {
        searched = Text;
    } else if (Forward) {
        prefix = QStringView(Text).left(cursor);
        searched = Text.mid(cursor);
    } else {
        searched = Text.left(cursor);
        suffix = QStringView(Text).mid(cursor);
    }

    QString pattern = FindText;
    if (Regex && !FindText.contains(QLatin1String("\r\n")))
        pattern = AdaptLineBreakEscapes(FindText);
    const bool ignoreCase = !CaseSensitive;

    if (Mode == 1) {
        int count = 0;
        QString replaced;
        if (Regex)
            replaced = RegexReplaceAllCounted(Wnd, searched, pattern, PreserveCase, ignoreCase, count,
                                              ReplacementLineBreaks(ReplaceText));
        else
            replaced = FastReplaceText(searched, FindText, ReplaceText, PreserveCase, ignoreCase, WholeWord, count);
        Count = count;
        // The whole text searched: the result is the replaced text itself,
        // not a copy of it.
        if (prefix.isEmpty() && suffix.isEmpty())
            return replaced;
        QString result;
        result.reserve(prefix.size() + replaced.size() + suffix.size());
        result += prefix;
        result += replaced;
        result += suffix;
        return result;
    }

    if (!Regex) {
        const int lineBase = LineBreaksBefore(prefix, searched);
        FindAllPlain(searched, FindText, WholeWord, Results, lineBase, int(prefix.size()), FirstOnly, !Forward,
                     ignoreCase);
        ShiftFirstLineColumns(Results, lineBase + 1, TrailingLineLength(prefix, searched));
    } else {
        // A few characters before the searched text go along as context, so
        // that look-behind and \b see what precedes it; no match starts there.
        qsizetype context = std::min<qsizetype>(3, prefix.size());
        const qsizetype cut = prefix.size() - context;
        if (context > 0 && prefix[cut].isLowSurrogate() && cut > 0 && prefix[cut - 1].isHighSurrogate())
            --context; // never half a surrogate pair
        const QStringView shortened = prefix.left(prefix.size() - context);
        const QString subject = prefix.right(context).toString() + searched;
        const int lineBase = LineBreaksBefore(shortened, subject);
        bool failed = false;
        FindAllRegex(int(shortened.size()), int(context), lineBase, Results, failed, Wnd, FirstOnly, !Forward,
                     ignoreCase, pattern, subject);
        ShiftFirstLineColumns(Results, lineBase + 1, TrailingLineLength(shortened, subject));
    }
    return QString();
}

TTextReplacements SearchReplacePieces(TSearchWnd Wnd, const QString &FindText, const QString &ReplaceText, int &Count,
                                      int CursorPos, int SelStart, int SelLength, bool WholeWord, bool PreserveCase,
                                      bool Regex, bool CaseSensitive, bool EntireScope, bool GlobalScope, bool Forward,
                                      const QString &Text)
{
    Count = 0;
    TTextReplacements pieces;
    const qsizetype length = Text.size();
    qsizetype from = 0, to = length;
    if (!GlobalScope) {
        from = std::clamp<qsizetype>(SelStart, 0, length);
        to = std::min<qsizetype>(from + std::max(SelLength, 0), length);
    } else if (!EntireScope) {
        const qsizetype cursor = std::clamp<qsizetype>(CursorPos, 0, length);
        (Forward ? from : to) = cursor;
    }
    const QStringView searched = QStringView(Text).mid(from, to - from);
    if (searched.isEmpty())
        return pieces;

    if (!Regex) {
        const TPlainFinder finder(FindText, !CaseSensitive, WholeWord);
        const qsizetype m = finder.Length();
        for (qsizetype at = finder.Next(searched, 0); at >= 0; at = finder.Next(searched, at + m)) {
            pieces.push_back({from + at, m,
                              PreserveCase ? MatchReplacementCase(searched.mid(at, m).toString(), ReplaceText)
                                           : ReplaceText});
        }
        Count = int(pieces.size());
        return pieces;
    }

    if (FindText.isEmpty())
        return pieces;
    const QString pattern =
        FindText.contains(QLatin1String("\r\n")) ? FindText : AdaptLineBreakEscapes(FindText);
    // The whole text is searched in place; a part of it alone, as Mode 1
    // does (its start is the subject's start for ^ and look-behind).
    const QString subject = searched.size() == length ? Text : searched.toString();
    try {
        const PcreRegex regex(pattern, !CaseSensitive);
        const PcreReplacement replacement(ReplacementLineBreaks(ReplaceText), regex);
        regex.ForEachMatch(subject, 0, [&](const PcreMatch &m) {
            pieces.push_back({from + m.Start(), m.Length(), replacement.Expand(subject, m)});
            return true;
        });
    } catch (const std::exception &) {
        ShowRegexInvalidMessage(Wnd);
        pieces.clear();
        return pieces;
    }
    Count = int(pieces.size());
    return pieces;
}
