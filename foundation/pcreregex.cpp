/*
 * Wraps PCRE2's 16-bit API so patterns run directly on QString's UTF-16 data, and adds a
 * replacement-text expander on top. CompilePattern turns a pattern into a shared Compiled record,
 * which PatternCache keeps in most-recently-used order. Each PcreRegex holds one of these records.
 * ForEachMatch drives pcre2_match in a loop, using a per-thread match context, and hands each
 * match to a callback. PcreReplacement parses a replacement once into text, group and case tokens,
 * and Expand fills them in for each match. PcreReplaceAll joins the two: it copies the text
 * between matches and adds each expansion.
 */
#include "pcreregex.h"

#define PCRE2_CODE_UNIT_WIDTH 16
#include <pcre2.h>

#include <algorithm>
#include <QHash>

#include <list>
#include <mutex>
#include <utility>

// Every reinterpret_cast between QString data and PCRE2_SPTR below depends on this: a code unit
// must be the same size on both sides, or offsets would stop lining up.
static_assert(sizeof(PCRE2_UCHAR16) == sizeof(QChar), "PCRE2 code units must be QString code units");

PcreRegexError::PcreRegexError(QString message, qsizetype offset, bool firstAttempt)
    : FMessage(std::move(message)), FOffset(offset), FFirstAttempt(firstAttempt)
{
    // The UTF-8 text is built once here, so what() can hand out a pointer that lives as long as
    // the exception.
    QString full = FMessage;
    if (FOffset >= 0)
        full += QStringLiteral(" at offset %1").arg(FOffset);
    FWhat = full.toUtf8();
}

int PcreMatch::HighestGroup() const
{
    // Scans down from the highest group and stops above group 0, so 0 comes back both when only
    // the whole match took part and when Starts is empty.
    for (int g = int(Starts.size()) - 1; g > 0; --g)
        if (Starts[g] >= 0)
            return g;
    return 0;
}

// Read-only once built. The cache and every PcreRegex copy share it through shared_ptr, so an
// entry evicted from the cache stays alive while a regex still holds it. The destructor frees the
// PCRE2 code.
struct PcreRegex::Compiled {
    QString Pattern;
    bool IgnoreCase = false;
    pcre2_code *Code = nullptr;
    int CaptureCount = 0;
    QHash<QString, int> Names;

    ~Compiled() { pcre2_code_free(Code); }
};

namespace {

QString PcreErrorText(int code)
{
    PCRE2_UCHAR buffer[256];
    const int n = pcre2_get_error_message(code, buffer, sizeof buffer / sizeof buffer[0]);
    // A negative return means an unknown code or too small a buffer; a generic message with the
    // number is used instead.
    if (n < 0)
        return QStringLiteral("regular expression error %1").arg(code);
    return QString::fromUtf16(reinterpret_cast<const char16_t *>(buffer), n);
}

std::shared_ptr<const PcreRegex::Compiled> CompilePattern(const QString &pattern, bool ignoreCase)
{
    auto result = std::make_shared<PcreRegex::Compiled>();
    result->Pattern = pattern;
    result->IgnoreCase = ignoreCase;

    // If the context cannot be created, the null context makes pcre2_compile use its default
    // newline convention.
    pcre2_compile_context *context = pcre2_compile_context_create(nullptr);
    // Lines end at CR LF, lone CR and lone LF alike, as the editor counts them.
    if (context)
        pcre2_set_newline(context, PCRE2_NEWLINE_ANYCRLF);
    // UCP: \w, \b, \d and the POSIX classes know the letters of every
    // script, as the plain search's whole-word test does.
    uint32_t options = PCRE2_UTF | PCRE2_UCP | PCRE2_MULTILINE | PCRE2_DOTALL;
    if (ignoreCase)
        options |= PCRE2_CASELESS;
    int errorCode = 0;
    PCRE2_SIZE errorOffset = 0;
    result->Code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.utf16()), PCRE2_SIZE(pattern.size()), options,
                                 &errorCode, &errorOffset, context);
    pcre2_compile_context_free(context);
    if (!result->Code)
        throw PcreRegexError(PcreErrorText(errorCode), qsizetype(errorOffset));
    // Without JIT (an unsupported platform, no executable memory) the
    // interpreter does the same work, only slower.
    pcre2_jit_compile(result->Code, PCRE2_JIT_COMPLETE);

    uint32_t captures = 0;
    pcre2_pattern_info(result->Code, PCRE2_INFO_CAPTURECOUNT, &captures);
    result->CaptureCount = int(captures);

    uint32_t nameCount = 0, entrySize = 0;
    PCRE2_SPTR table = nullptr;
    pcre2_pattern_info(result->Code, PCRE2_INFO_NAMECOUNT, &nameCount);
    pcre2_pattern_info(result->Code, PCRE2_INFO_NAMEENTRYSIZE, &entrySize);
    pcre2_pattern_info(result->Code, PCRE2_INFO_NAMETABLE, &table);
    // Each name-table entry is entrySize code units long. The first unit holds the group number,
    // and the zero-terminated name follows, padded to the entry size. The length scan is therefore
    // capped at entrySize - 1.
    for (uint32_t i = 0; i < nameCount && table; ++i) {
        PCRE2_SPTR entry = table + i * entrySize;
        const int number = int(entry[0]);
        const auto *name = reinterpret_cast<const char16_t *>(entry + 1);
        qsizetype length = 0;
        while (length < qsizetype(entrySize) - 1 && name[length] != 0)
            ++length;
        // With duplicate names the first number is the one referred to.
        const QString key = QString::fromUtf16(name, length);
        if (!result->Names.contains(key))
            result->Names.insert(key, number);
    }
    return result;
}

// A small most-recently-used cache: callers search many files, or the same
// document again and again, with one pattern.
class PatternCache {
public:
    // A hit is moved to the front with splice, so the least recently used entry sits at the back
    // and is the one dropped once more than kCapacity entries are held.
    std::shared_ptr<const PcreRegex::Compiled> Get(const QString &pattern, bool ignoreCase)
    {
        {
            std::lock_guard<std::mutex> lock(FMutex);
            for (auto it = FEntries.begin(); it != FEntries.end(); ++it) {
                if ((*it)->IgnoreCase == ignoreCase && (*it)->Pattern == pattern) {
                    FEntries.splice(FEntries.begin(), FEntries, it);
                    return FEntries.front();
                }
            }
        }
        // Compiles outside the lock, so other threads' lookups do not wait on a slow compile. If
        // the pattern is bad, the exception leaves before the cache is touched.
        auto compiled = CompilePattern(pattern, ignoreCase); // throws for a bad pattern
        std::lock_guard<std::mutex> lock(FMutex);
        FEntries.push_front(compiled);
        if (FEntries.size() > kCapacity)
            FEntries.pop_back();
        return compiled;
    }

private:
    static constexpr size_t kCapacity = 16;
    std::mutex FMutex;
    std::list<std::shared_ptr<const PcreRegex::Compiled>> FEntries;
};

PatternCache &Cache()
{
    // A function-local static is initialised once, and thread-safely, on first use.
    static PatternCache cache;
    return cache;
}

// Per-thread match context with a JIT stack big enough for deep patterns.
struct MatchResources {
    pcre2_match_context *Context = nullptr;
    pcre2_jit_stack *Stack = nullptr;

    MatchResources()
    {
        Context = pcre2_match_context_create(nullptr);
        // The JIT stack starts at 32 KiB and may grow to 4 MiB. It is thread_local below because a
        // JIT stack must not be used by two threads at once. If either allocation fails, matching
        // goes on with PCRE2's defaults.
        Stack = pcre2_jit_stack_create(32 * 1024, 4 * 1024 * 1024, nullptr);
        if (Context && Stack)
            pcre2_jit_stack_assign(Context, nullptr, Stack);
    }
    ~MatchResources()
    {
        pcre2_jit_stack_free(Stack);
        pcre2_match_context_free(Context);
    }
};

MatchResources &ThreadMatchResources()
{
    thread_local MatchResources resources;
    return resources;
}

bool IsUtf16Error(int rc)
{
    // The three UTF-16 error codes are consecutive negative numbers, with ERR3 the lowest, so a
    // range test covers all of them.
    return rc <= PCRE2_ERROR_UTF16_ERR1 && rc >= PCRE2_ERROR_UTF16_ERR3;
}

// A copy of Text with every lone surrogate replaced by U+FFFD: same length,
// so every offset stays valid for the original text.
QString WithoutLoneSurrogates(const QString &text)
{
    QString clean = text;
    QChar *data = clean.data();
    const qsizetype n = clean.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (data[i].isHighSurrogate() && i + 1 < n && data[i + 1].isLowSurrogate())
            ++i;
        else if (data[i].isSurrogate())
            data[i] = QChar::ReplacementCharacter;
    }
    return clean;
}

// Whether Text holds no surrogate code unit at all, so that it is valid
// UTF-16 without a closer look. Counted a block at a time, which the
// compiler turns into vector code; the usual text has none.
bool HasNoSurrogates(const char16_t *Text, qsizetype Length)
{
    constexpr qsizetype block = 4096;
    for (qsizetype at = 0; at < Length; at += block) {
        const qsizetype end = std::min(Length, at + block);
        unsigned found = 0;
        for (qsizetype i = at; i < end; ++i)
            found |= (Text[i] & 0xF800u) == 0xD800u;
        if (found)
            return false;
    }
    return true;
}

// The position one character after Pos: a surrogate pair and a CR LF are
// stepped over whole.
qsizetype NextCharPos(const QChar *data, qsizetype length, qsizetype pos)
{
    // Example: in "\r\nx", position 0 gives 2, while position 1 gives 2 by the plain step.
    if (pos + 1 < length) {
        if (data[pos].isHighSurrogate() && data[pos + 1].isLowSurrogate())
            return pos + 2;
        if (data[pos] == QLatin1Char('\r') && data[pos + 1] == QLatin1Char('\n'))
            return pos + 2;
    }
    return pos + 1;
}

} // namespace

PcreRegex::PcreRegex(const QString &Pattern, bool IgnoreCase) : FCode(Cache().Get(Pattern, IgnoreCase)) {}

const QString &PcreRegex::Pattern() const { return FCode->Pattern; }

int PcreRegex::CaptureCount() const { return FCode->CaptureCount; }

int PcreRegex::GroupNumber(QStringView Name) const { return FCode->Names.value(Name.toString(), -1); }

void PcreRegex::ForEachMatch(const QString &Subject, qsizetype StartOffset,
                             const std::function<bool(const PcreMatch &)> &Visit) const
{
    const qsizetype length = Subject.size();
    if (StartOffset < 0)
        StartOffset = 0;
    // A start past the end calls Visit not at all.
    if (StartOffset > length)
        return;
    // No match may start inside a surrogate pair.
    if (StartOffset > 0 && StartOffset < length && Subject[StartOffset].isLowSurrogate()
        && Subject[StartOffset - 1].isHighSurrogate())
        ++StartOffset;

    // The match data is sized from the pattern, so the ovector always has room for every group.
    // The Free guard releases it when Visit or a PcreRegexError throws.
    pcre2_match_data *data = pcre2_match_data_create_from_pattern(FCode->Code, nullptr);
    if (!data)
        throw PcreRegexError(QStringLiteral("out of memory"));
    struct Free {
        pcre2_match_data *d;
        ~Free() { pcre2_match_data_free(d); }
    } freeData{data};
    pcre2_match_context *context = ThreadMatchResources().Context;

    const QString *subject = &Subject;
    QString cleanCopy;
    // A text without surrogates needs no validity check by the library (a
    // full pass over the text).
    bool checked = HasNoSurrogates(reinterpret_cast<const char16_t *>(Subject.utf16()), length);
    // Once one pcre2_match call has validated the subject, later calls pass PCRE2_NO_UTF_CHECK,
    // because the library would otherwise recheck the whole text on every call.
    bool firstAttempt = true;
    uint32_t options = 0;
    qsizetype pos = StartOffset;
    PcreMatch match;
    const int groups = FCode->CaptureCount + 1;
    match.Starts.resize(groups);
    match.Ends.resize(groups);

    // Uses <= so that an empty match at the very end of the text is still tried.
    while (pos <= length) {
        const auto *units = reinterpret_cast<PCRE2_SPTR>(subject->utf16());
        const int rc = pcre2_match(FCode->Code, units, PCRE2_SIZE(length), PCRE2_SIZE(pos),
                                   options | (checked ? PCRE2_NO_UTF_CHECK : 0), data, context);
        if (rc == PCRE2_ERROR_NOMATCH) {
            firstAttempt = false;
            checked = true;
            // A plain failure ends the search. A failure right after an empty match only means
            // there was no non-empty match at that spot.
            if (!(options & PCRE2_NOTEMPTY_ATSTART))
                break;
            // No non-empty match where the empty one was: go one character on.
            options = 0;
            pos = NextCharPos(subject->constData(), length, pos);
            continue;
        }
        // Offsets in the cleaned copy match the original, so pos is kept. With checked now true,
        // this branch cannot be taken again.
        if (IsUtf16Error(rc) && !checked) {
            // A lone surrogate in the text: search a cleaned copy instead.
            cleanCopy = WithoutLoneSurrogates(Subject);
            subject = &cleanCopy;
            checked = true;
            continue;
        }
        // Resource-limit and other errors land here; firstAttempt tells the caller whether earlier
        // matches had already been visited.
        if (rc < 0)
            throw PcreRegexError(PcreErrorText(rc), -1, firstAttempt);
        firstAttempt = false;
        checked = true;

        const PCRE2_SIZE *ovector = pcre2_get_ovector_pointer(data);
        for (int g = 0; g < groups; ++g) {
            // rc is one more than the highest group that was set, so groups at or above rc are
            // unset even if the ovector holds stale values.
            if (g < rc && ovector[2 * g] != PCRE2_UNSET) {
                match.Starts[g] = qsizetype(ovector[2 * g]);
                match.Ends[g] = qsizetype(ovector[2 * g + 1]);
            } else {
                match.Starts[g] = match.Ends[g] = -1;
            }
        }
        // PCRE2 can report an end before the start, for instance with \K inside a look-ahead. The
        // clamp keeps Length from going negative.
        if (match.Ends[0] < match.Starts[0])
            match.Ends[0] = match.Starts[0];
        if (!Visit(match))
            break;
        const qsizetype end = match.Ends[0];
        // After an empty match, the next attempt runs at the same position, anchored and
        // non-empty. Example: "x*" on "ab" yields empty matches at 0, then 1, then 2, because each
        // anchored retry fails and the no-match branch steps one character on.
        if (end == match.Starts[0]) {
            options = PCRE2_NOTEMPTY_ATSTART | PCRE2_ANCHORED;
            pos = end;
        } else {
            options = 0;
            pos = end;
        }
    }
}

// ---------------------------------------------------------------------------
// Replacement

namespace {

void AppendChar(QString &out, QStringView ch, bool upper)
{
    // Converts the whole character as a string, so a surrogate pair keeps both halves together.
    out += upper ? ch.toString().toUpper() : ch.toString().toLower();
}

} // namespace

PcreReplacement::PcreReplacement(const QString &Replacement, const PcreRegex &Regex)
{
    const qsizetype n = Replacement.size();
    QString text;
    // Called before every Group or Case token, so literal text keeps its place among the tokens.
    auto flushText = [&] {
        if (!text.isEmpty()) {
            FTokens.append(Token{Kind::Text, text, 0, CaseMode::None});
            text.clear();
        }
    };
    auto readGroup = [&](qsizetype &i, qsizetype refStart) {
        // Replacement[i] is a digit.
        int group = Replacement[i].digitValue();
        // Example with 3 groups: "$12" becomes group 1 followed by the text "2". With 12 groups it
        // becomes group 12. Group 0 always passes the check below.
        if (i + 1 < n && Replacement[i + 1].isDigit() && Replacement[i + 1].unicode() < 128) {
            const int two = group * 10 + Replacement[i + 1].digitValue();
            if (two <= Regex.CaptureCount()) {
                group = two;
                ++i;
            }
        }
        if (group > Regex.CaptureCount())
            throw PcreRegexError(QStringLiteral("reference to non-existent subpattern in the replacement"), refStart);
        flushText();
        FTokens.append(Token{Kind::Group, QString(), group, CaseMode::None});
    };
    auto isAsciiDigit = [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); };

    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = Replacement[i];
        // A "$" not followed by an ASCII digit falls through and is kept as text.
        if (c == QLatin1Char('$') && i + 1 < n && isAsciiDigit(Replacement[i + 1])) {
            const qsizetype refStart = i;
            ++i;
            readGroup(i, refStart);
            continue;
        }
        if (c != QLatin1Char('\\') || i + 1 >= n) {
            text += c;
            continue;
        }
        const qsizetype refStart = i;
        const QChar e = Replacement[i + 1];
        if (isAsciiDigit(e)) {
            i += 1;
            readGroup(i, refStart);
            continue;
        }
        if (e == QLatin1Char('g') && i + 2 < n && Replacement[i + 2] == QLatin1Char('<')) {
            const qsizetype close = Replacement.indexOf(QLatin1Char('>'), i + 3);
            // Needs a non-empty name and a closing '>'. "\g<>" or an unclosed "\g<" falls to the
            // unknown-escape path and stays literal.
            if (close > i + 3) {
                const QStringView name = QStringView(Replacement).mid(i + 3, close - i - 3);
                bool isNumber = false;
                int group = name.toInt(&isNumber);
                // "\g<2>" is read as group 2. A negative number such as "-1" also parses and is
                // rejected by the range check.
                if (!isNumber)
                    group = Regex.GroupNumber(name);
                if (group < 0 || group > Regex.CaptureCount())
                    throw PcreRegexError(QStringLiteral("reference to non-existent subpattern in the replacement"),
                                         refStart);
                flushText();
                FTokens.append(Token{Kind::Group, QString(), group, CaseMode::None});
                // Points i at the '>', so the loop's ++i resumes after it.
                i = close;
                continue;
            }
        }
        CaseMode mode = CaseMode::None;
        bool isCase = true;
        switch (e.unicode()) {
        case 'U': mode = CaseMode::Upper; break;
        case 'L': mode = CaseMode::Lower; break;
        case 'u': mode = CaseMode::UpperNext; break;
        case 'l': mode = CaseMode::LowerNext; break;
        case 'F': mode = CaseMode::First; break;
        case 'f': mode = CaseMode::FirstLower; break;
        case 'I': mode = CaseMode::Initials; break;
        case 'i': mode = CaseMode::InitialsLower; break;
        case 'E': mode = CaseMode::None; break;
        default: isCase = false; break;
        }
        if (isCase) {
            flushText();
            FTokens.append(Token{Kind::Case, QString(), 0, mode});
            FHasCase = true;
            ++i;
            continue;
        }
        if (e == QLatin1Char('n') || e == QLatin1Char('r') || e == QLatin1Char('t')) {
            text += e == QLatin1Char('n') ? QLatin1Char('\n') : e == QLatin1Char('r') ? QLatin1Char('\r') : QLatin1Char('\t');
            ++i;
            continue;
        }
        if (e == QLatin1Char('$') || e == QLatin1Char('\\')) {
            text += e;
            ++i;
            continue;
        }
        // Only the backslash is added and i is not advanced. The next character is then read anew,
        // so "\x$1" gives "\x" followed by group 1.
        text += c; // an unknown escape keeps its backslash; the next character follows as text
    }
    // Flushes trailing text, including a lone backslash at the very end, which was kept at the
    // first text check.
    flushText();
}

QString PcreReplacement::Expand(const QString &Subject, const PcreMatch &Match) const
{
    QString out;
    // Without case tokens, text and groups are simply joined, skipping the per-character work
    // below.
    if (!FHasCase) {
        for (const Token &t : FTokens) {
            if (t.What == Kind::Text)
                out += t.Text;
            else if (t.What == Kind::Group && Match.Took(t.Group))
                out += QStringView(Subject).mid(Match.Start(t.Group), Match.Length(t.Group));
        }
        return out;
    }

    CaseMode mode = CaseMode::None;   // lasting change
    CaseMode oneShot = CaseMode::None; // \u or \l: the next character only
    bool firstLetterDone = false;      // for \F and \f
    bool inWord = false;               // for \I and \i
    auto append = [&](QStringView piece) {
        for (qsizetype i = 0; i < piece.size();) {
            // A surrogate pair is handled as one character, so its letter test uses the full code
            // point.
            const qsizetype w = (piece[i].isHighSurrogate() && i + 1 < piece.size() && piece[i + 1].isLowSurrogate()) ? 2 : 1;
            const QStringView ch = piece.mid(i, w);
            i += w;
            const char32_t code = w == 2 ? QChar::surrogateToUcs4(ch[0], ch[1]) : ch[0].unicode();
            const bool letter = QChar::isLetter(code);
            const bool wordChar = QChar::isLetterOrNumber(code);
            if (oneShot != CaseMode::None) {
                AppendChar(out, ch, oneShot == CaseMode::UpperNext);
                oneShot = CaseMode::None;
                inWord = wordChar;
                if (letter)
                    firstLetterDone = true;
                continue;
            }
            switch (mode) {
            case CaseMode::Upper: AppendChar(out, ch, true); break;
            case CaseMode::Lower: AppendChar(out, ch, false); break;
            case CaseMode::First:
                // Example: "\Fhello WORLD" gives "Hello world", because only the first letter ever
                // reached is upper-cased and every later letter is lowered.
                if (letter) {
                    AppendChar(out, ch, !firstLetterDone);
                    firstLetterDone = true;
                } else {
                    out += ch;
                }
                break;
            case CaseMode::FirstLower:
                if (letter && !firstLetterDone) {
                    AppendChar(out, ch, false);
                    firstLetterDone = true;
                } else {
                    out += ch;
                }
                break;
            // inWord is true when the previous character was a letter or digit. Example: "\Ihello
            // world-x" gives "Hello World-X".
            case CaseMode::Initials:
                if (letter)
                    AppendChar(out, ch, !inWord);
                else
                    out += ch;
                break;
            case CaseMode::InitialsLower:
                if (letter && !inWord)
                    AppendChar(out, ch, false);
                else
                    out += ch;
                break;
            default: out += ch; break;
            }
            // State carries across tokens, so "\F$1 $2" capitalises the first letter of the whole
            // expansion, not of each group.
            inWord = wordChar;
        }
    };
    for (const Token &t : FTokens) {
        switch (t.What) {
        case Kind::Text: append(t.Text); break;
        case Kind::Group:
            if (Match.Took(t.Group))
                append(QStringView(Subject).mid(Match.Start(t.Group), Match.Length(t.Group)));
            break;
        case Kind::Case:
            if (t.Mode == CaseMode::UpperNext || t.Mode == CaseMode::LowerNext) {
                oneShot = t.Mode;
            } else {
                mode = t.Mode;
                oneShot = CaseMode::None;
                firstLetterDone = false;
                inWord = false;
            }
            break;
        }
    }
    return out;
}

QString PcreReplaceAll(const PcreRegex &Regex, const QString &Subject, const QString &Replacement, int *Count)
{
    // The replacement is parsed before any matching, so a bad reference throws before Subject is
    // searched.
    const PcreReplacement replacement(Replacement, Regex);
    QString out;
    qsizetype last = 0;
    int count = 0;
    Regex.ForEachMatch(Subject, 0, [&](const PcreMatch &m) {
        // Matches come in order and do not overlap, so each call copies the text between the last
        // match and this one. Example: "x*" on "ab" with "-" gives "-a-b-".
        out += QStringView(Subject).mid(last, m.Start() - last);
        out += replacement.Expand(Subject, m);
        last = m.End();
        ++count;
        return true;
    });
    if (count == 0) {
        if (Count)
            *Count = 0;
        // With no match, Subject is returned as it is rather than a rebuilt copy.
        return Subject;
    }
    out += QStringView(Subject).mid(last);
    if (Count)
        *Count = count;
    return out;
}
