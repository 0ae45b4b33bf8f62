#include "myunicode.h"

namespace {

constexpr char16_t Separators[] = u".-/\\,\"';:()[]<>+=&!*|%~@?\n\r";

QString TrimBlanks(const QString &S)
{
    qsizetype a = 0, b = S.size();
    while (a < b && S[a] == u' ')
        ++a;
    while (b > a && S[b - 1] == u' ')
        --b;
    return S.mid(a, b - a);
}

} // namespace

bool IsCapitalizeSeparator(QChar Ch)
{
    for (char16_t c : std::u16string_view(Separators))
        if (Ch.unicode() == c)
            return true;
    return false;
}

QString CapitalizeWords(const QString &S)
{
    const QString t = TrimBlanks(S);
    if (t.size() == 1)
        return t.toUpper();
    const QString lower = t.toLower();
    QString out;
    out.reserve(lower.size());
    bool startWord = true;
    for (qsizetype i = 0; i < lower.size();) {
        // A surrogate pair is one character.
        const qsizetype len =
            (lower[i].isHighSurrogate() && i + 1 < lower.size() && lower[i + 1].isLowSurrogate()) ? 2 : 1;
        const QString ch = lower.mid(i, len);
        out += startWord ? ch.toUpper() : ch;
        startWord = len == 1 && (lower[i] == u' ' || IsCapitalizeSeparator(lower[i]));
        i += len;
    }
    return out;
}
