#include "textfile.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringEncoder>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <unistd.h>

namespace {

QString U(const char16_t *text) { return QStringView(text).toString(); }

const QString kDataDir = QStringLiteral(TEST_DATA_DIR "/encodings/");

QByteArray FileBytes(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray("<missing>");
    return file.readAll();
}

void PutFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// Opening a file and saving it unchanged in its detected encoding gives back
// the very same bytes; the decoded text is checked too, so a detector that
// picks a byte-preserving but wrong encoding is caught.
TEST(TextFileRoundTrip, FixturesComeBackByteForByte)
{
    struct Case {
        const char *file;
        quint8 code; // 255: no encoding type code (UTF-16BE)
        const TEncoding *encoding;
        bool detected;
        QString text;
    };
    QString allHigh = QStringLiteral("all high bytes: ");
    const QString high = TEncoding::ANSI()->GetString(FileBytes(kDataDir + "cp1252-high.txt")).mid(16);
    const Case cases[] = {
        {"utf8-bom-crlf.txt", 1, MyUtf8Encoding, true, QString::fromUtf8("Grüße aus Köln\r\nzweite Zeile\r\n")},
        {"utf8-lf.txt", 2, NoBOMUtf8Encoding, true, QString::fromUtf8("naïve café\nline two\n")},
        {"utf8-cr.txt", 2, NoBOMUtf8Encoding, true, QString::fromUtf8("résumé\rdeux\rtrois\r")},
        {"utf8-mixed-breaks.txt", 2, NoBOMUtf8Encoding, true, QString::fromUtf8("één\r\ntwee\ndrie\rvier\r\n")},
        {"utf8-no-final-break.txt", 2, NoBOMUtf8Encoding, true, QString::fromUtf8("última línea\nsin salto")},
        {"utf16le-bom.txt", 3, TEncoding::Unicode(), true, QString::fromUtf8("Привет\r\nworld 😀\r\n")},
        {"utf16le-nobom.txt", 3, NoBOMUnicodeEncoding, true, QStringLiteral("Hello\r\nWorld\r\n")},
        {"cp1252-high.txt", 0, TEncoding::ANSI(), false, allHigh + high},
        {"utf8-stray-bytes.txt", 0, TEncoding::ANSI(), false,
         QString::fromUtf8("cafÃ© crÃ¨me été\n")},
        {"ascii-nul.txt", 0, TEncoding::ANSI(), false, QString::fromUtf8("abc\0def\nghi\n", 12)},
        {"ascii-crlf.txt", 0, TEncoding::ANSI(), false, QStringLiteral("plain ascii\r\nsecond line\r\n")},
    };
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        const QString source = kDataDir + c.file;
        const QByteArray original = FileBytes(source);
        const TEncoding *encoding = nullptr;
        bool detected = !c.detected;
        const QString text = ReadTextFileEx(source, encoding, detected, true);
        EXPECT_EQ(encoding, c.encoding);
        EXPECT_EQ(EncodingToType(encoding, 255), c.code);
        EXPECT_EQ(detected, c.detected);
        EXPECT_EQ(text, c.text);

        const QString copy = dir.filePath(QString::fromLatin1(c.file));
        ASSERT_TRUE(WriteTextFile(text, copy, encoding));
        EXPECT_EQ(FileBytes(copy), original);
        // Saved through its type code, as a document stores it (code 3
        // stands for UTF-16LE with its mark, so a file without one is kept
        // only through its encoding object).
        if (c.encoding != NoBOMUnicodeEncoding) {
            ASSERT_TRUE(WriteTextFile(text, copy, EncodingFromType(c.code)));
            EXPECT_EQ(FileBytes(copy), original);
        }
    }
    EXPECT_TRUE(LooksLikeUtf8(FileBytes(kDataDir + "utf8-stray-bytes.txt")))
        << "the fixture must be one that pair counting alone takes for UTF-8";
}

struct DecodeCase {
    const char *name;
    QByteArray bytes;
    int defaultCodePage;
    bool scanMeta;
    const TEncoding *encoding;
    bool detected;
    QString text;
};

void CheckDecode(const DecodeCase &c)
{
    SCOPED_TRACE(c.name);
    const TEncoding *encoding = nullptr;
    bool detected = !c.detected;
    const QString text = DecodeBytesToText(c.bytes, encoding, detected, c.defaultCodePage, c.scanMeta);
    EXPECT_EQ(encoding, c.encoding);
    EXPECT_EQ(detected, c.detected);
    EXPECT_EQ(text, c.text);
}

TEST(DecodeBytesToText, MarksAndGuesses)
{
    const TEncoding *ansi = TEncoding::ANSI();
    const DecodeCase cases[] = {
        {"empty", QByteArray(), 0, true, ansi, false, QString()},
        {"empty with a default code page", QByteArray(), 1251, false, TEncoding::GetEncoding(1251), false, QString()},
        {"FF FE only", QByteArray("\xFF\xFE"), 0, false, TEncoding::Unicode(), true, QString()},
        {"FE FF", QByteArray("\xFE\xFF\0A", 4), 0, false, TEncoding::BigEndianUnicode(), true, QStringLiteral("A")},
        {"single FF", QByteArray("\xFF"), 0, false, ansi, false, U(u"\u00FF")},
        {"FF FE with an odd byte left over is not UTF-16", QByteArray("\xFF\xFE" "A"), 0, false, ansi, false,
         U(u"\u00FF\u00FEA")},
        {"UTF-8 mark, the mark is not text", QByteArray("\xEF\xBB\xBF" "caf\xC3\xA9"), 0, false, MyUtf8Encoding, true,
         U(u"caf\u00E9")},
        {"UTF-8 mark before malformed bytes keeps every byte", QByteArray("\xEF\xBB\xBF" "caf\xE9"), 0, false, ansi,
         false, U(u"\u00EF\u00BB\u00BFcaf\u00E9")},
        {"e acute in UTF-8", QByteArray("\xC3\xA9"), 0, false, NoBOMUtf8Encoding, true, U(u"\u00E9")},
        {"e acute in windows-1252", QByteArray("\xE9 "), 0, false, ansi, false, U(u"\u00E9 ")},
        {"pure ascii", QByteArray("<p>hello</p>"), 0, true, ansi, false, QStringLiteral("<p>hello</p>")},
        {"default code page for what is not UTF-8", QByteArray("\xCF\xF0\xE8"), 1251, false,
         TEncoding::GetEncoding(1251), false, U(u"\u041F\u0440\u0438")},
        {"UTF-8 wins over a default code page", QByteArray("\xC3\xA9"), 1251, false, NoBOMUtf8Encoding, true,
         U(u"\u00E9")},
        {"ascii with NUL is not UTF-16", QByteArray("abc\0def\n", 8), 0, false, ansi, false,
         QString::fromLatin1("abc\0def\n", 8)},
        {"UTF-16LE without mark, Latin text", QByteArray("H\0i\0\n\0", 6), 0, false, NoBOMUnicodeEncoding, true,
         QStringLiteral("Hi\n")},
        {"UTF-16LE without mark, CJK with a NUL low byte is ambiguous", QByteArray("\x00\x4E" "a\0", 4), 0, false,
         ansi, false, QString::fromLatin1("\0Na\0", 4)},
        {"UTF-16LE without mark, unpaired surrogate", QByteArray("a\0\x00\xD8" "b\0", 6), 0, false, ansi, false,
         QString::fromLatin1("a\0\0\xD8" "b\0", 6)},
    };
    for (const DecodeCase &c : cases)
        CheckDecode(c);
}

TEST(DecodeBytesToText, MetaCharsetScan)
{
    const TEncoding *ansi = TEncoding::ANSI();
    const TEncoding *cp1251 = TEncoding::GetEncoding(1251);
    const TEncoding *cp1257 = TEncoding::GetEncoding(1257);
    const QByteArray metaUtf8("<html><head><meta charset=\"utf-8\"></head></html>");
    const QByteArray upper1251("<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=Windows-1251\">\xCF");
    const DecodeCase cases[] = {
        {"quoted utf-8", metaUtf8, 0, true, NoBOMUtf8Encoding, true, QString::fromLatin1(metaUtf8)},
        {"no scan asked", metaUtf8, 0, false, ansi, false, QString::fromLatin1(metaUtf8)},
        {"upper case windows-1251 in content", upper1251, 0, true, cp1251, true,
         QString::fromLatin1(upper1251.chopped(1)) + QChar(0x041F)},
        {"mixed case tag after other tags", QByteArray("<p>a < b</p><MeTa charset=\"windows-1251\">\xCF"), 0, true,
         cp1251, true, U(u"<p>a < b</p><MeTa charset=\"windows-1251\">\u041F")},
        {"single quotes", QByteArray("<meta charset='iso-8859-13'>\xD0"), 0, true, cp1257, true,
         U(u"<meta charset='iso-8859-13'>\u0160")},
        {"iso-8859-1 means windows-1252", QByteArray("<meta charset=\"ISO-8859-1\">"), 1251, true, ansi, true,
         QStringLiteral("<meta charset=\"ISO-8859-1\">")},
        {"unknown values pass to the next tag",
         QByteArray("<meta charset=\"iso-8859-15\"><meta charset=\"shift_jis\"><meta charset=\"windows-1251\">"), 0,
         true, cp1251, true,
         QStringLiteral("<meta charset=\"iso-8859-15\"><meta charset=\"shift_jis\"><meta charset=\"windows-1251\">")},
        {"only unknown values keep the fallback", QByteArray("<meta charset=\"iso-8859-15\">"), 0, true, ansi, false,
         QStringLiteral("<meta charset=\"iso-8859-15\">")},
        {"first recognised tag wins", QByteArray("<meta charset=\"utf-8\"><meta charset=\"windows-1251\">"), 0, true,
         NoBOMUtf8Encoding, true, QStringLiteral("<meta charset=\"utf-8\"><meta charset=\"windows-1251\">")},
        {"windows- with no number", QByteArray("<meta charset=\"windows-abcd\">"), 0, true, ansi, false,
         QStringLiteral("<meta charset=\"windows-abcd\">")},
        {"unquoted value is not found", QByteArray("<meta charset=utf-8>"), 0, true, ansi, false,
         QStringLiteral("<meta charset=utf-8>")},
        {"meta without closing bracket", QByteArray("<meta charset=\"utf-8\""), 0, true, ansi, false,
         QStringLiteral("<meta charset=\"utf-8\"")},
        {"utf-8 meta over malformed bytes keeps every byte", QByteArray("<meta charset=\"utf-8\">\xE9"), 0, true, ansi,
         false, U(u"<meta charset=\"utf-8\">\u00E9")},
        {"detected UTF-8 is not overridden", QByteArray("<meta charset=\"windows-1251\">\xC3\xA9"), 0, true,
         NoBOMUtf8Encoding, true, U(u"<meta charset=\"windows-1251\">\u00E9")},
    };
    for (const DecodeCase &c : cases)
        CheckDecode(c);

    const TEncoding *encoding = nullptr;
    bool detected = false;
    try {
        DecodeBytesToText("<meta charset=\"windows-9999\">", encoding, detected, 0, true);
        ADD_FAILURE() << "unknown code page accepted";
    } catch (const EEncodingError &e) {
        EXPECT_STREQ(e.what(), "Invalid code page");
    }
}

TEST(DecodeBytesToText, MetaScanOnlyBelow32000Bytes)
{
    const QByteArray tag("<meta charset=\"utf-8\">");
    for (int size : {31999, 32000}) {
        const QByteArray bytes = tag + QByteArray(size - tag.size(), 'x');
        const TEncoding *encoding = nullptr;
        bool detected = false;
        const QString text = DecodeBytesToText(bytes, encoding, detected, 0, true);
        EXPECT_EQ(detected, size < 32000) << size;
        EXPECT_EQ(encoding, size < 32000 ? NoBOMUtf8Encoding : TEncoding::ANSI()) << size;
        EXPECT_EQ(text.size(), size);
    }
}

// Utf8TextStart tells where the bytes are the UTF-8 form of the decoded
// text; wherever it says so, decoding gives exactly that text.
TEST(DecodeBytesToText, Utf8TextStartOnlyWhereTheTextIsTheBytes)
{
    struct Row {
        const char *Name;
        QByteArray Bytes;
        bool ScanMeta;
        qsizetype Start;
    } rows[] = {
        {"empty", QByteArray(), true, 0},
        {"ASCII", "plain text\n", true, 0},
        {"UTF-8 mark", "\xEF\xBB\xBF" "abc", true, 3},
        {"UTF-8 mark on bad UTF-8", "\xEF\xBB\xBF" "caf\xE9", true, -1},
        {"UTF-8", "caf\xC3\xA9", true, 0},
        {"Latin-1", "caf\xE9", true, -1},
        {"overlong", "\xC0\xAF", true, -1},
        {"encoded surrogate", "\xED\xA0\x80", true, -1},
        {"UTF-16LE mark", QByteArray("\xFF\xFE" "a\0", 4), true, -1},
        {"UTF-16BE mark", QByteArray("\xFE\xFF\0a", 4), true, -1},
        {"UTF-16LE mark, odd length", QByteArray("\xFF\xFE" "a", 3), true, -1},
        {"UTF-16LE without a mark", QByteArray("a\0b\0", 4), true, -1},
        {"NUL in ASCII that is no UTF-16", QByteArray("a\0\0b", 4), true, 0},
        {"meta tag", "<html><META charset=\"windows-1252\">", true, -1},
        {"meta tag, no scan", "<html><META charset=\"windows-1252\">", false, 0},
        {"meta tag in UTF-8 with other letters", "\xC3\xA9<meta charset=\"windows-1252\">", true, 0},
        {"a '<' without meta", "a < b <m", true, 0},
        {"meta tag beyond the scan", QByteArray("<meta charset=\"windows-1252\">") + QByteArray(32000, 'x'), true, 0},
    };
    for (const Row &r : rows) {
        EXPECT_EQ(Utf8TextStart(r.Bytes, r.ScanMeta), r.Start) << r.Name;
        if (r.Start < 0)
            continue;
        const TEncoding *encoding = nullptr;
        bool detected = false;
        const QString text = DecodeBytesToText(r.Bytes, encoding, detected, 0, r.ScanMeta);
        EXPECT_EQ(text, QString::fromUtf8(r.Bytes.mid(r.Start))) << r.Name;
    }
}

TEST(DecodeStreamText, ReadsFromTheStart)
{
    QByteArray bytes("\xEF\xBB\xBFgr\xC3\xBC\xC3\x9F");
    QBuffer buffer(&bytes);
    ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
    buffer.seek(5);
    const TEncoding *encoding = nullptr;
    bool detected = false;
    EXPECT_EQ(DecodeStreamText(buffer, encoding, detected), U(u"gr\u00FC\u00DF"));
    EXPECT_EQ(encoding, MyUtf8Encoding);
}

class TextFileTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    QString Path(const char *name) const { return dir.filePath(QString::fromLatin1(name)); }
    QTemporaryDir dir;
};

TEST_F(TextFileTest, WriteRefusesCharactersTheCodePageCannotHold)
{
    const QString path = Path("page.txt");
    PutFile(path, "old content\n");
    const QString text = QString::fromUtf8("ascii, then Привет\n");
    EXPECT_FALSE(WriteTextFile(text, path, TEncoding::ANSI()));
    EXPECT_FALSE(WriteTextFile(text, path, TEncoding::GetEncoding(1257)));
    EXPECT_EQ(FileBytes(path), QByteArray("old content\n")) << "a refused save leaves the file alone";
    ASSERT_TRUE(WriteTextFile(text, path, NoBOMUtf8Encoding));
    EXPECT_EQ(FileBytes(path), text.toUtf8());
}

TEST_F(TextFileTest, WriteWritesPreambleAndReportsFailures)
{
    const QString text = U(u"\u00E9\r\n");
    struct Case {
        quint8 code;
        QByteArray bytes;
    };
    const Case cases[] = {
        {0, QByteArray("\xE9\r\n")},
        {1, QByteArray("\xEF\xBB\xBF\xC3\xA9\r\n")},
        {2, QByteArray("\xC3\xA9\r\n")},
        {3, QByteArray("\xFF\xFE\xE9\0\r\0\n\0", 8)},
    };
    for (const Case &c : cases) {
        const QString path = Path("out.txt");
        ASSERT_TRUE(WriteTextFile(text, path, EncodingFromType(c.code))) << int(c.code);
        EXPECT_EQ(FileBytes(path), c.bytes) << int(c.code);
    }
    EXPECT_FALSE(WriteTextFile(text, Path("none.txt"), nullptr));
    EXPECT_FALSE(QFile::exists(Path("none.txt")));
    EXPECT_FALSE(WriteTextFile(text, Path("no/such/folder/x.txt"), NoBOMUtf8Encoding));
    EXPECT_FALSE(WriteTextFile(text, dir.path(), NoBOMUtf8Encoding)) << "a folder is not a file";
}

TEST_F(TextFileTest, WriteReplacesTheFileSafelyAndKeepsPermissions)
{
    const QString path = Path("script.sh");
    PutFile(path, "#!/bin/sh\necho old\n");
    const auto perms = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup;
    ASSERT_TRUE(QFile::setPermissions(path, perms));
    const QFile::Permissions before = QFile::permissions(path);
    ASSERT_TRUE(WriteTextFile(QStringLiteral("#!/bin/sh\necho new\n"), path, TEncoding::ANSI()));
    EXPECT_EQ(FileBytes(path), QByteArray("#!/bin/sh\necho new\n"));
    EXPECT_EQ(QFile::permissions(path), before);
    EXPECT_TRUE(QFile::permissions(path) & QFile::ExeOwner);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("script.sh")})
        << "no temporary file is left behind";

    // Saving through a symbolic link writes its target and keeps the link.
    const QString link = Path("link.sh");
    ASSERT_TRUE(QFile::link(path, link));
    ASSERT_TRUE(WriteTextFile(QStringLiteral("via link\n"), link, TEncoding::ANSI()));
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(FileBytes(path), QByteArray("via link\n"));

    // A folder the program may not write to: the save fails and the file
    // keeps its content (root ignores permission bits, so only test as a user).
    if (geteuid() != 0) {
        const QString sub = Path("locked");
        ASSERT_TRUE(QDir().mkdir(sub));
        const QString inner = sub + "/keep.txt";
        PutFile(inner, "precious\n");
        QFile::setPermissions(sub, QFile::ReadOwner | QFile::ExeOwner);
        EXPECT_FALSE(WriteTextFile(QStringLiteral("new\n"), inner, TEncoding::ANSI()));
        EXPECT_EQ(FileBytes(inner), QByteArray("precious\n"));
        QFile::setPermissions(sub, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
}

TEST_F(TextFileTest, ReadWithAGivenEncoding)
{
    const QString path = Path("given.txt");
    PutFile(path, "\xEF\xBB\xBF" "caf\xC3\xA9");
    struct Case {
        const char *name;
        const TEncoding *encoding;
        QString text;
    };
    const Case cases[] = {
        {"own preamble is skipped", MyUtf8Encoding, U(u"caf\u00E9")},
        {"a mark the encoding does not write stays as text", NoBOMUtf8Encoding, U(u"\uFEFFcaf\u00E9")},
        {"ANSI reads every byte", TEncoding::ANSI(), U(u"\u00EF\u00BB\u00BFcaf\u00C3\u00A9")},
    };
    for (const Case &c : cases) {
        const TEncoding *encoding = c.encoding;
        bool detected = true;
        EXPECT_EQ(ReadTextFileEx(path, encoding, detected, false), c.text) << c.name;
        EXPECT_EQ(encoding, c.encoding) << c.name;
        EXPECT_TRUE(detected) << c.name << ": left alone without detection";
    }
    const TEncoding *encoding = nullptr;
    EXPECT_EQ(ReadTextFile(path, encoding, false), U(u"\u00EF\u00BB\u00BFcaf\u00C3\u00A9"));
    EXPECT_EQ(encoding, TEncoding::ANSI());

    EXPECT_EQ(TryReadTextFile(path), U(u"caf\u00E9"));
    EXPECT_EQ(TryReadTextFile(path, TEncoding::ANSI()), U(u"\u00EF\u00BB\u00BFcaf\u00C3\u00A9"));
    EXPECT_EQ(TryLoadFileTextDetect(path), U(u"caf\u00E9"));
}

TEST_F(TextFileTest, ReadFailuresRaiseOrGiveEmptyText)
{
    const QString missing = Path("missing.txt");
    const TEncoding *encoding = nullptr;
    bool detected = false;
    EXPECT_THROW(ReadTextFileEx(missing, encoding, detected, true), ETextFileError);
    EXPECT_THROW(LoadFileTextDetect(missing), ETextFileError);
    EXPECT_THROW(LoadFileTextDetect(dir.path()), ETextFileError);
    EXPECT_TRUE(TryReadTextFile(missing).isEmpty());
    EXPECT_TRUE(TryReadTextFile(dir.path()).isEmpty());
    EXPECT_TRUE(TryLoadFileTextDetect(missing).isEmpty());

    const QString page = Path("page.html");
    PutFile(page, "<meta charset=\"windows-9999\">");
    EXPECT_THROW(LoadFileTextDetect(page), EEncodingError);
    EXPECT_TRUE(TryLoadFileTextDetect(page).isEmpty());
}

// Files of a megabyte and more are decoded where they were read; every way
// out of that path must still give the general detection's answer and keep
// every byte, also when the decoding had already overwritten the bytes.
TEST_F(TextFileTest, LargeFilesDetectLikeSmallOnes)
{
    const QByteArray line = QString::fromUtf8("naïve café, ünïcödé 😀 0123456789\n").toUtf8();
    const QByteArray ascii("plain ascii line 0123456789 abcdefghijklmnop\n");
    QByteArray utf8, plain;
    while (utf8.size() < (1 << 20) + 1000)
        utf8 += line;
    while (plain.size() < (1 << 20) + 1000)
        plain += ascii;
    QByteArray strayLate = utf8;
    strayLate[strayLate.size() - 5] = char(0xE9);
    QByteArray strayEarly = utf8;
    strayEarly[0] = char(0x80);
    QByteArray nul = plain;
    nul[100] = '\0';
    // Files of tens of megabytes are read in slices by several threads; the
    // odd length puts the slice ends inside multi-byte characters.
    const QByteArray sliced = utf8.repeated(32) + "\xC3\xA9";
    QByteArray slicedStray = sliced;
    slicedStray[slicedStray.size() / 2] = char(0xFF);
    QStringEncoder toUtf16(QStringEncoder::Utf16LE);
    const QByteArray utf16 = toUtf16.encode(QString::fromLatin1(plain));
    struct Case {
        const char *name;
        QByteArray bytes;
        int defaultCodePage;
        const TEncoding *encoding;
        bool detected;
        QString text;
    };
    const TEncoding *ansi = TEncoding::ANSI();
    const Case cases[] = {
        {"UTF-8", utf8, 0, NoBOMUtf8Encoding, true, QString::fromUtf8(utf8)},
        {"UTF-8 with mark", "\xEF\xBB\xBF" + utf8, 0, MyUtf8Encoding, true, QString::fromUtf8(utf8)},
        {"ASCII", plain, 0, ansi, false, QString::fromLatin1(plain)},
        {"ASCII with a default code page", plain, 1251, TEncoding::GetEncoding(1251), false,
         QString::fromLatin1(plain)},
        {"ASCII with a NUL", nul, 0, ansi, false, QString::fromLatin1(nul)},
        {"UTF-16LE without mark", utf16, 0, NoBOMUnicodeEncoding, true, QString::fromLatin1(plain)},
        {"stray byte near the end", strayLate, 0, ansi, false, ansi->GetString(strayLate)},
        {"stray byte at the start", strayEarly, 0, ansi, false, ansi->GetString(strayEarly)},
        {"UTF-8 read in slices", sliced, 0, NoBOMUtf8Encoding, true, QString::fromUtf8(sliced)},
        {"stray byte in a file read in slices", slicedStray, 0, ansi, false, ansi->GetString(slicedStray)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = Path("large.txt");
        PutFile(path, c.bytes);
        const TEncoding *encoding = nullptr;
        bool detected = !c.detected;
        const QString text = DecodeFileText(path, encoding, detected, c.defaultCodePage, true);
        EXPECT_EQ(encoding, c.encoding);
        EXPECT_EQ(detected, c.detected);
        EXPECT_TRUE(text == c.text) << "sizes " << text.size() << " and " << c.text.size();
        ASSERT_TRUE(WriteTextFile(text, path, encoding));
        EXPECT_TRUE(FileBytes(path) == c.bytes) << "bytes changed on saving";
    }
}

TEST(LineBreaks, Conversions)
{
    struct Case {
        const char *name;
        QString text;
        QString ensured;
        QString trimmed;
        QString code0;
        QString code1;
        QString code2;
    };
    const Case cases[] = {
        {"empty", "", "", "", "", "", ""},
        {"one character", "a", "a", "a", "a", "a", "a"},
        {"CR LF kept, one trailing pair dropped", "a\r\nb\r\n\r\n", "a\r\nb\r\n\r\n", "a\r\nb\r\n", "a\r\nb\r\n",
         "a\nb\n", "a\rb\r"},
        {"LF only", "a\nb\n", "a\r\nb\r\n", "a\nb\n", "a\nb\n", "a\nb\n", "a\nb\n"},
        {"CR only", "a\rb", "a\r\nb", "a\rb", "a\rb", "a\rb", "a\rb"},
        {"LF at both ends and in a row", "\n\na\n", "\r\n\r\na\r\n", "\n\na\n", "\n\na\n", "\n\na\n", "\n\na\n"},
        {"lone CR and lone LF: only the LF changes", "a\rb\nc", "a\rb\r\nc", "a\rb\nc", "a\rb\nc", "a\rb\nc",
         "a\rb\nc"},
        {"a CR LF anywhere keeps the lone ones", "a\rb\r\nc\n", "a\rb\r\nc\n", "a\rb\r\nc\n", "a\rb\r\nc\n",
         "a\rb\nc\n", "a\rb\rc\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(EnsureCRLFLineBreaks(c.text), c.ensured);
        EXPECT_EQ(RemoveTrailingCRLF(c.text), c.trimmed);
        EXPECT_EQ(ConvertLineBreaks(c.text, 0), c.code0);
        EXPECT_EQ(ConvertLineBreaks(c.text, 1), c.code1);
        EXPECT_EQ(ConvertLineBreaks(c.text, 2), c.code2);
        EXPECT_EQ(ConvertLineBreaks(c.text, 7), c.code0) << "unknown codes keep CR LF";
    }
}

TEST_F(TextFileTest, FixDoubledCarriageReturns)
{
    struct Case {
        const char *name;
        QByteArray before;
        QByteArray after;
    };
    const Case cases[] = {
        {"every break doubled, UTF-8 mark kept", QByteArray("\xEF\xBB\xBFk\xC3\xB6ln\r\r\nb\r\r\n"),
         QByteArray("\xEF\xBB\xBFk\xC3\xB6ln\r\nb\r\n")},
        {"every break doubled, ANSI", QByteArray("a\r\r\nb\xE9\r\r\n"), QByteArray("a\r\nb\xE9\r\n")},
        {"one plain CR LF: untouched", QByteArray("a\r\r\nb\r\nc"), QByteArray("a\r\r\nb\r\nc")},
        {"no doubled break: untouched", QByteArray("a\r\nb"), QByteArray("a\r\nb")},
    };
    for (const Case &c : cases) {
        const QString path = Path("doubled.txt");
        PutFile(path, c.before);
        FixDoubledCarriageReturns(path);
        EXPECT_EQ(FileBytes(path), c.after) << c.name;
    }
}

} // namespace
