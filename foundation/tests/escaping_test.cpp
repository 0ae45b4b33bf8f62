/*
 * Tests EscapeListValue and UnescapeListValue, which fold text into a one-line entry and restore
 * it. The first test checks exact escaped forms, that no CR, LF, '=' or tab survives, and the
 * round trip. The second test feeds stored text that escaping never produces.
 */
#include "escaping.h"

#include <gtest/gtest.h>

namespace {

struct EscapeCase
{
    const char *name;
    QString plain;
    QString escaped;
};

TEST(OneLineEscaping, EscapesEachSpecialCharacterAndRoundTrips)
{
    const QString bs = QStringLiteral("\\");
    // Escapes: doubled backslash, e for '=', n for a CR LF pair, l for a lone LF, r for a lone CR,
    // t for tab. CR LF is matched as a pair first, so CR CR LF gives \r\n.
    const EscapeCase cases[] = {
        {"empty", QString(), QString()},
        {"plain", QStringLiteral("abc def"), QStringLiteral("abc def")},
        {"backslash, equals, CRLF, tab in order", bs + "=\r\n\t", bs + bs + bs + "e" + bs + "n" + bs + "t"},
        {"lone LF", QStringLiteral("a\nb"), QStringLiteral("a\\lb")},
        {"lone CR", QStringLiteral("a\rb"), QStringLiteral("a\\rb")},
        {"LF CR is two breaks", QStringLiteral("\n\r"), QStringLiteral("\\l\\r")},
        {"CR CR LF", QStringLiteral("\r\r\n"), QStringLiteral("\\r\\n")},
        {"trailing backslash", QStringLiteral("C:\\dir\\"), QStringLiteral("C:\\\\dir\\\\")},
        {"escape letters as text", QStringLiteral("\\n\\e\\t"), QStringLiteral("\\\\n\\\\e\\\\t")},
        {"name=value", QStringLiteral("key=a=b"), QStringLiteral("key\\ea\\eb")},
        {"non-Latin", QStringLiteral(u"Привет\t世界 😀"), QStringLiteral(u"Привет\\t世界 😀")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString escaped = EscapeListValue(c.plain);
        EXPECT_EQ(escaped, c.escaped);
        EXPECT_FALSE(escaped.contains(QLatin1Char('\r')) || escaped.contains(QLatin1Char('\n'))
                     || escaped.contains(QLatin1Char('=')) || escaped.contains(QLatin1Char('\t')));
        EXPECT_EQ(UnescapeListValue(escaped), c.plain);
    }
}

TEST(OneLineEscaping, UnescapeAcceptsEveryInput)
{
    const struct
    {
        QString stored;
        QString expected;
    } cases[] = {
        {QStringLiteral("\\x"), QStringLiteral("x")},
        {QStringLiteral("abc\\"), QStringLiteral("abc")},
        {QStringLiteral("\\"), QString()},
        {QStringLiteral("\\n"), QStringLiteral("\r\n")},
        {QStringLiteral("a\\\\\\"), QStringLiteral("a\\")},
        {QStringLiteral("\\E\\T"), QStringLiteral("ET")},
        {QStringLiteral("=raw\tkept"), QStringLiteral("=raw\tkept")},
    };
    // An unknown escape yields its letter, and the letters are case-sensitive, so E and T stay
    // letters. A lone trailing backslash is dropped, and unescaped '=' and tab pass through.
    for (const auto &c : cases)
        EXPECT_EQ(UnescapeListValue(c.stored), c.expected) << c.stored.toStdString();
}

} // namespace
