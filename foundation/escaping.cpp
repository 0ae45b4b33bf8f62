/*
 * Converts values to and from their one-line escaped form; each special character becomes a
 * backslash pair that the unescaper maps back one for one.
 */
#include "escaping.h"

QString EscapeListValue(const QString &Text)
{
    QString result;
    // Leaves room for some escapes up front: a 16-character text reserves 16 + 2 + 4 = 22
    // characters.
    result.reserve(Text.size() + Text.size() / 8 + 4);
    const qsizetype n = Text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = Text.at(i);
        switch (c.unicode()) {
        case '\\': result += QLatin1String("\\\\"); break;
        case '=': result += QLatin1String("\\e"); break;
        case '\t': result += QLatin1String("\\t"); break;
        case '\r':
            // A CR directly followed by LF is consumed as one pair and written as backslash n; a
            // CR alone becomes backslash r, so "a\r\nb" and "a\rb" stay distinct after a round
            // trip.
            if (i + 1 < n && Text.at(i + 1) == QLatin1Char('\n')) {
                result += QLatin1String("\\n");
                ++i;
            } else {
                result += QLatin1String("\\r");
            }
            break;
        case '\n': result += QLatin1String("\\l"); break;
        default: result += c;
        }
    }
    return result;
}

QString UnescapeListValue(const QString &Text)
{
    QString result;
    result.reserve(Text.size());
    const qsizetype n = Text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = Text.at(i);
        if (c != QLatin1Char('\\')) {
            result += c;
            continue;
        }
        // Steps onto the character after the backslash; when none is left the loop ends without
        // output.
        if (++i >= n)
            break; // a lone final backslash disappears
        const QChar e = Text.at(i);
        switch (e.unicode()) {
        case 'n': result += QLatin1String("\r\n"); break;
        case 'r': result += QLatin1Char('\r'); break;
        case 'l': result += QLatin1Char('\n'); break;
        case 't': result += QLatin1Char('\t'); break;
        case 'e': result += QLatin1Char('='); break;
        // Because an unknown escape yields its letter, "\x" decodes to "x" and the backslash is
        // lost.
        default: result += e; // "\\" and any unknown escape
        }
    }
    return result;
}
