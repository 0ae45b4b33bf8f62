/*
 * Wraps the shared PCRE classes in helpers that work on whole texts, and keeps one process-wide
 * message hook behind a mutex. SetSearchPromptHook stores the hook, and ShowRegexInvalidMessage
 * reads it. Only RegexReplaceAllCounted catches errors here; the other helpers let a bad pattern
 * throw to the caller. The two UTF-8 counters share CountUtf8Units and differ only in how they
 * step through the bytes.
 */
#include "regexprocs.h"
#include "uitexts.h"

#include <mutex>

namespace {

// Function-local statics are built on first use, so the mutex and the hook exist before any caller
// reaches them.
std::mutex &HookMutex()
{
    static std::mutex mutex;
    return mutex;
}

TSearchPromptHook &PromptHook()
{
    static TSearchPromptHook hook;
    return hook;
}

// The caption and text of the bad-pattern message follow the interface language.
QString RegexInvalidCaption() { return FindCapt; }
QString RegexInvalidText() { return strRegExInvalid; }

// Counts UTF-16 code units for the characters that start in the first byteCount bytes. The plain
// walk skips continuation bytes (10xxxxxx) and counts each lead byte as 1, or as 2 from 0xF0 up,
// since those characters need a surrogate pair. Bytes 61 C3 A9 F0 .. with byteCount 4 give 1 + 1 +
// 2 = 4.
int CountUtf8Units(const QByteArray &text, int byteCount, bool stepBySequence)
{
    if (byteCount < 1 || byteCount > text.size())
        return 0;
    const auto *bytes = reinterpret_cast<const unsigned char *>(text.constData());
    int units = 0;
    if (!stepBySequence) {
        for (int i = 0; i < byteCount; ++i) {
            const unsigned char b = bytes[i];
            if ((b & 0xC0) == 0x80)
                continue;
            units += b >= 0xF0 ? 2 : 1;
        }
        return units;
    }
    // The stepping walk jumps by the length each lead byte announces and never reads the bytes it
    // skips, so a sequence cut off by byteCount still counts in full.
    for (int i = 0; i < byteCount;) {
        const unsigned char b = bytes[i];
        int step = 1;
        if (b >= 0xF0) {
            step = 4;
            units += 2;
        } else {
            if (b >= 0xE0)
                step = 3;
            else if (b >= 0xC0)
                step = 2;
            units += 1;
        }
        i += step;
    }
    return units;
}

} // namespace

bool SearchPromptHookInstalled()
{
    std::lock_guard<std::mutex> lock(HookMutex());
    return bool(PromptHook());
}

void SetSearchPromptHook(TSearchPromptHook Hook)
{
    std::lock_guard<std::mutex> lock(HookMutex());
    PromptHook() = std::move(Hook);
}

// A Wnd of 0 means no owner window, so nothing is shown even when a hook is installed.
void ShowRegexInvalidMessage(TSearchWnd Wnd)
{
    if (Wnd == 0)
        return;
    // The hook is copied under the lock and called after the lock is released, so a hook that
    // calls SetSearchPromptHook does not block on the mutex.
    TSearchPromptHook hook;
    {
        std::lock_guard<std::mutex> lock(HookMutex());
        hook = PromptHook();
    }
    if (hook)
        hook(Wnd, RegexInvalidCaption(), RegexInvalidText());
}

QString RegexReplaceAll(const QString &Subject, const QString &Pattern, const QString &Replacement, bool IgnoreCase)
{
    const PcreRegex regex(Pattern, IgnoreCase);
    return PcreReplaceAll(regex, Subject, Replacement);
}

QString RegexFirstMatch(const QString &Subject, const QString &Pattern, bool IgnoreCase)
{
    const PcreRegex regex(Pattern, IgnoreCase);
    QString result;
    // Returning false stops after the first match. result stays empty when there is none, so an
    // empty match and no match both give an empty string.
    regex.ForEachMatch(Subject, 0, [&](const PcreMatch &m) {
        result = Subject.mid(m.Start(), m.Length());
        return false;
    });
    return result;
}

void RegexAllMatches(const QString &Subject, const QString &Pattern, bool IgnoreCase, TArrayOfArrayOfInteger &Offsets,
                     TArrayOfArrayOfString &Texts)
{
    Offsets.clear();
    Texts.clear();
    const PcreRegex regex(Pattern, IgnoreCase);
    // Returning true keeps the walk going over all matches; each row gets HighestGroup() + 1
    // entries.
    regex.ForEachMatch(Subject, 0, [&](const PcreMatch &m) {
        const int highest = m.HighestGroup();
        TArrayOfInteger offsets;
        TArrayOfString texts;
        offsets.reserve(highest + 1);
        texts.reserve(highest + 1);
        for (int g = 0; g <= highest; ++g) {
            if (m.Took(g)) {
                // Start is 0-based, so +1 gives the 1-based offset and leaves 0 free for a group
                // that took no part.
                offsets.append(int(m.Start(g) + 1));
                texts.append(Subject.mid(m.Start(g), m.Length(g)));
            } else {
                offsets.append(0);
                texts.append(QString());
            }
        }
        Offsets.append(offsets);
        Texts.append(texts);
        return true;
    });
}

QString RegexEscape(const QString &S)
{
    // The backslash is handled before this set so that it is doubled: "a.b\c" becomes "a\.b\\c".
    static const QString special = QStringLiteral("[-{}()*+?.^$|#");
    QString out;
    out.reserve(S.size() * 2);
    for (const QChar c : S) {
        if (c == QLatin1Char('\\'))
            out += QLatin1String("\\\\");
        else if (special.contains(c))
            out += QLatin1Char('\\') + c;
        else
            out += c;
    }
    return out;
}

int Utf8OffsetToCharCount(const QByteArray &Utf8Text, int ByteCount)
{
    return CountUtf8Units(Utf8Text, ByteCount, false);
}

int Utf8BytesToCharCount(const QByteArray &Utf8Text, int ByteCount)
{
    return CountUtf8Units(Utf8Text, ByteCount, true);
}

QString RegexReplaceAllCounted(TSearchWnd Wnd, const QString &Subject, const QString &Pattern, bool PreserveCase,
                               bool IgnoreCase, int &Count, const QString &Replacement)
{
    // Count is reset first so every early return reports 0; an empty Subject or Pattern comes back
    // without anything being compiled.
    Count = 0;
    if (Subject.isEmpty() || Pattern.isEmpty())
        return Subject;
    try {
        const PcreRegex regex(Pattern, IgnoreCase);
        int count = 0;
        QString result = PcreReplaceAll(regex, Subject, Replacement, &count);
        Count = count;
        return result;
    } catch (const std::exception &) {
        ShowRegexInvalidMessage(Wnd);
        Count = 0;
        return Subject;
    }
}
