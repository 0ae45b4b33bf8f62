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
