// The hand-over's Qt-free side, held against what the program's Qt side gives
// for the same input (the launcher and the program must agree).
#include "handover.h"
#include "handoverwire.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QString>

namespace {

std::u16string U(const QString &s) { return s.toStdU16String(); }
QString Q(const std::u16string &s) { return QString::fromStdU16String(s); }

TEST(HandOverWire, FileParametersBecomeAbsoluteAsQtWouldMakeThem)
{
    const QString cwd = QStringLiteral("/home/ann/site");
    struct Case
    {
        QString Param;
        QString Expected;
    } cases[] = {
        {QStringLiteral("a.html"), QStringLiteral("/home/ann/site/a.html")},
        {QStringLiteral("  css/b.css \t"), QStringLiteral("/home/ann/site/css/b.css")},
        {QStringLiteral("./x/../y//z.js"), QStringLiteral("/home/ann/site/y/z.js")},
        // Above the root stays the root (Qt's cleaning would keep "/../").
        {QStringLiteral("../../../../up.txt"), QStringLiteral("/up.txt")},
        {QStringLiteral("dir/"), QStringLiteral("/home/ann/site/dir")},
        {QStringLiteral("\u00a0na\u00efve \u65e5\u672c.php\u3000"), QStringLiteral("/home/ann/site/na\u00efve \u65e5\u672c.php")},
        // Kept as given: switches, blank, absolute, FTP and resource names.
        {QStringLiteral("-nocheckfreezes"), QStringLiteral("-nocheckfreezes")},
        {QStringLiteral("   "), QStringLiteral("   ")},
        {QString(), QString()},
        {QStringLiteral(" /abs//p.html"), QStringLiteral(" /abs//p.html")},
        {QStringLiteral("FTP::server/x.html"), QStringLiteral("FTP::server/x.html")},
        {QStringLiteral(":res"), QStringLiteral(":res")},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(Q(wire::AbsoluteFileParam(U(c.Param), U(cwd))), c.Expected) << qPrintable(c.Param);
        // The rule the program applied before the launcher existed.
        const QString t = c.Param.trimmed();
        if (!c.Param.startsWith(u'-') && !t.isEmpty() && !c.Param.startsWith(QStringLiteral("FTP::")) &&
            QDir::isRelativePath(t) && !c.Param.startsWith(QStringLiteral("../../../../")))
            EXPECT_EQ(c.Expected, QDir::cleanPath(QDir(cwd).absoluteFilePath(t))) << qPrintable(c.Param);
    }
    EXPECT_EQ(Q(wire::AbsoluteFileParam(u"a", u"/")), QStringLiteral("/a"));
}

TEST(HandOverWire, Utf8DecodesAsQtDoesForWellFormedTextAndReplacesTheRest)
{
    for (const char *text : {"", "plain.html", "na\xc3\xafve", "\xe6\x97\xa5\xe6\x9c\xac", "emoji \xf0\x9f\x98\x80 x"}) {
        const std::u16string decoded = wire::FromUtf8(text);
        EXPECT_EQ(Q(decoded), QString::fromUtf8(text)) << text;
        EXPECT_EQ(wire::ToUtf8(decoded), std::string(text));
    }
    struct Case
    {
        std::string Bytes;
        std::u16string Expected;
    } bad[] = {
        {"a\xff" "b", u"a\ufffdb"},
        {"\xc3", u"\ufffd"},                // cut short at the end
        {"\xe6\x97" "x", u"\ufffdx"},       // cut short before a letter
        {"\xc0\xaf", u"\ufffd\ufffd"},      // over-long form
        {"\xed\xa0\x80", u"\ufffd"},        // a surrogate
        {"\xf4\x90\x80\x80", u"\ufffd"},    // beyond U+10FFFF
    };
    for (const Case &c : bad)
        EXPECT_EQ(wire::FromUtf8(c.Bytes), c.Expected);
    // A lone surrogate cannot be written: it becomes U+FFFD.
    EXPECT_EQ(wire::ToUtf8(u"a\xd800"), std::string("a\xef\xbf\xbd"));
}

TEST(HandOverWire, FileNamesKeepEveryByteThroughTheRoundTrip)
{
    // Well-formed UTF-8 gives its characters; each other byte becomes
    // U+DC00 plus the byte, and comes back as that byte.
    struct Case
    {
        std::string Bytes;
        std::u16string Name;
    } cases[] = {
        {"", u""},
        {"/home/u/plain.html", u"/home/u/plain.html"},
        {"caf\xc3\xa9 \xf0\x9f\x98\x80", u"caf\u00e9 \U0001F600"},
        {"caf\xe9.html", u"caf\xdce9.html"},              // windows-1252 e acute
        {"\xc3", u"\xdcc3"},                               // cut short at the end
        {"\xe6\x97" "x", u"\xdce6\xdc97x"},                // cut short before a letter
        {"\xc0\xaf", u"\xdcc0\xdcaf"},                    // over-long form
        {"\xed\xb3\xa9", u"\xdced\xdcb3\xdca9"},          // an encoded surrogate
        {"\xf4\x90\x80\x80", u"\xdcf4\xdc90\xdc80\xdc80"}, // beyond U+10FFFF
        {"\xff\xc3\xa9\xff", u"\xdcff\u00e9\xdcff"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(wire::FileNameFromBytes(c.Bytes), c.Name) << c.Bytes;
        EXPECT_EQ(wire::FileNameToBytes(c.Name), c.Bytes) << c.Bytes;
    }
    // Every single byte and every pair of bytes comes back unchanged.
    for (int a = 0; a < 256; ++a)
        for (int b = 0; b < 256; ++b) {
            const std::string bytes{char(a), char(b)};
            ASSERT_EQ(wire::FileNameToBytes(wire::FileNameFromBytes(bytes)), bytes) << a << ' ' << b;
        }
    // Other lone surrogates are no bytes of a name: U+FFFD's bytes.
    EXPECT_EQ(wire::FileNameToBytes(u"a\xd800" u"b\xdc10"), std::string("a\xef\xbf\xbd" "b\xef\xbf\xbd"));
    // A frame carries such a name unchanged.
    const std::string frame = wire::EncodeFrame(1, {u"/tmp/caf\xdce9.html"}, u"");
    const auto decoded = DecodeHandOver(QByteArray(frame.data(), qsizetype(frame.size())));
    ASSERT_TRUE(decoded.has_value());
    ASSERT_EQ(decoded->Params.size(), 1);
    EXPECT_EQ(decoded->Params[0], Q(u"/tmp/caf\xdce9.html"));
}

TEST(HandOverWire, TheFrameIsTheOneTheReceiverDecodes)
{
    const std::string frame = wire::EncodeFrame(-5, {u"/a b.html", u"", u"\u65e5.css"}, u"tok");
    const auto decoded = DecodeHandOver(QByteArray(frame.data(), qsizetype(frame.size())));
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(decoded->Number, -5);
    EXPECT_EQ(decoded->Params, (QStringList{QStringLiteral("/a b.html"), QString(), QStringLiteral("\u65e5.css")}));
    EXPECT_EQ(decoded->ActivationToken, QStringLiteral("tok"));
    // No parameters: an empty text, not one empty parameter.
    const std::string empty = wire::EncodeFrame(1, {}, u"");
    EXPECT_EQ(empty.size(), 16u);
    EXPECT_TRUE(DecodeHandOver(QByteArray(empty.data(), qsizetype(empty.size())))->Params.isEmpty());
}

} // namespace
