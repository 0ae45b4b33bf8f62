// Open then save gives back the file's bytes, for every encoding the
// detection finds and every kind of line breaks; an edit changes only the
// bytes of the edited line; the large-line limits.
#include "docfixture.h"
#include "docsave.h"
#include "doctext.h"
#include "fileage.h"
#include "textfile.h"

#include <QStringEncoder>

#include <algorithm>

#include <sys/stat.h>

namespace {

// Checks that opening a file and saving it back gives the same bytes, across every pairing of an
// encoding case, a line-break layout and two file sizes. It also covers edits, final breaks, long
// lines, paths that are not regular files, code-page detection, the breaks of new text, the revert
// comparison and unknown meta charsets. TEncodingCase and TBreakCase are the two axes. FileBytes
// joins one of each: it puts the sample line in place of the {S} placeholder, optionally puts
// padding lines first, encodes the text and prefixes the case's mark. Each test writes bytes with
// the fixture's Path and WriteBytes, opens them in a TFakeWindow and compares the saved result
// with ReadBytes. AnsiUtf8 is assigned by the tests before Open, so the expected encoding depends
// on that order.
struct TEncodingCase
{
    // Label joined into the SCOPED_TRACE text, so a failing assertion names its encoding, break
    // layout and padding.
    const char *Name;
    // Bytes of one line's text, and of each break kind, in this encoding.
    std::function<QByteArray(const QString &)> Encode;
    // Bytes written before the encoded text, empty for cases without a mark; for an empty text
    // FileBytes returns the mark alone.
    QByteArray Mark;
    QString Sample; // a line that needs the encoding
};

// Writes each UTF-16 code unit as two bytes in the chosen order, with no mark; for example U+00E9
// gives 00 E9 big-endian and E9 00 little-endian. A QString iterates by code unit, so a character
// outside the BMP arrives as two surrogates and becomes four bytes.
QByteArray Utf16(const QString &S, bool BigEndian)
{
    QByteArray r;
    for (const QChar c : S) {
        const char16_t u = c.unicode();
        if (BigEndian) {
            r += char(u >> 8);
            r += char(u & 0xFF);
        } else {
            r += char(u & 0xFF);
            r += char(u >> 8);
        }
    }
    return r;
}

// One byte per character; every text it encodes holds only ASCII or characters built with
// fromLatin1, so toLatin1 loses nothing.
QByteArray Latin(const QString &S)
{
    return S.toLatin1();
}

// Builds one 253-character line holding every byte value from 1 to 255 except LF and CR, so no
// byte inside it ends the line and each high byte appears once.
QString AllSingleBytes()
{
    QByteArray bytes;
    for (int b = 1; b < 256; ++b)
        if (b != '\n' && b != '\r')
            bytes += char(b);
    return QString::fromLatin1(bytes);
}

// Built on the first call and then shared; being static keeps the samples and lambdas alive for
// the returned reference. Each sample needs its case's encoding, or holds bytes that are not valid
// UTF-8 or contain NUL.
const std::vector<TEncodingCase> &EncodingCases()
{
    static const std::vector<TEncodingCase> cases = {
        {"utf8-bom", [](const QString &s) { return s.toUtf8(); }, "\xEF\xBB\xBF", QStringLiteral("h\u00e9llo \u4e16\u754c")},
        {"utf8", [](const QString &s) { return s.toUtf8(); }, "", QStringLiteral("h\u00e9llo \U0001F600")},
        {"utf16le", [](const QString &s) { return Utf16(s, false); }, "\xFF\xFE", QStringLiteral("h\u00e9llo \u4e16")},
        {"utf16be", [](const QString &s) { return Utf16(s, true); }, "\xFE\xFF", QStringLiteral("h\u00e9llo \u4e16")},
        {"utf16le-nobom", [](const QString &s) { return Utf16(s, false); }, "", QStringLiteral("plain ascii text")},
        // windows-1252: every byte but NUL and the breaks, the five it leaves
        // undefined (0x81 0x8D 0x8F 0x90 0x9D) included
        {"windows-1252", [](const QString &s) { return Latin(s); }, "", AllSingleBytes()},
        {"invalid-utf8", [](const QString &s) { return Latin(s); }, "", QString::fromLatin1("abc \xc3\x28 \xff\xfe")},
        {"nul-bytes", [](const QString &s) { return Latin(s); }, "", QString::fromLatin1("a\0b\0c", 5)},
    };
    return cases;
}

struct TBreakCase
{
    const char *Name;
    QString Text; // lines with their breaks; {S} stands for the sample line
};

// Each break kind alone, a mix of all three with a trailing empty line, no final break, breaks
// only, and an empty file; the last two have no {S}, so the encoding's sample never appears in
// them.
const std::vector<TBreakCase> &BreakCases()
{
    static const std::vector<TBreakCase> cases = {
        {"crlf", QStringLiteral("first\r\n{S}\r\nlast\r\n")},
        {"lf", QStringLiteral("first\n{S}\nlast\n")},
        {"cr", QStringLiteral("first\r{S}\rlast\r")},
        {"mixed", QStringLiteral("first\r\n{S}\nthird\rlast\r\n\n")},
        {"no-final-break", QStringLiteral("first\n{S}\nlast")},
        {"only-breaks", QStringLiteral("\n\n\r\n")},
        {"empty", QString()},
    };
    return cases;
}

// Example: utf16le with lf and no padding gives that case's mark, then the little-endian bytes of
// first, LF, the sample, LF, last and LF.
QByteArray FileBytes(const TEncodingCase &E, const TBreakCase &B, int Padding)
{
    QString text = B.Text;
    text.replace(QStringLiteral("{S}"), E.Sample);
    // Padding lines push the file past the size under which the whole text
    // is decoded at once, so that the direct paths are taken.
    if (Padding > 0 && !text.isEmpty()) {
        QString pad;
        for (int i = 0; i < Padding; ++i)
            pad += QStringLiteral("padding line %1 of the text\n").arg(i);
        text = pad + text;
    }
    const QByteArray body = E.Encode(text);
    // A mark-less encoding with empty text yields a zero-byte file, which checks that opening and
    // saving an empty file writes nothing.
    if (text.isEmpty())
        return E.Mark;
    return E.Mark + body;
}

// Gives the round-trip tests their own suite name, with TDocumentsTest's Path, WriteBytes,
// ReadBytes and Dir helpers.
class RoundTrip : public TDocumentsTest
{
};

} // namespace

// Covers 2 paddings times 8 encodings times 7 layouts, 112 files. Each is saved twice: through
// WriteDocumentFile to a separate file, and through SaveFile over the opened file.
TEST_F(RoundTrip, OpenThenSaveIsByteIdenticalForEveryEncodingAndBreak)
{
    for (const int padding : {0, 2000}) {
        for (const TEncodingCase &e : EncodingCases()) {
            for (const TBreakCase &b : BreakCases()) {
                const QByteArray bytes = FileBytes(e, b, padding);
                SCOPED_TRACE(std::string(e.Name) + " / " + b.Name + " / padding " + std::to_string(padding));
                // The same two names are reused in every iteration, so each case overwrites the
                // previous files.
                const QString in = Path(QStringLiteral("in.txt")), out = Path(QStringLiteral("out.txt"));
                WriteBytes(in, bytes);
                TFakeWindow w;
                ASSERT_TRUE(Open(w, in));
                ASSERT_NE(w.Encoding, nullptr);
                // The encoding is the foundation's answer for the same bytes.
                const TEncoding *expected = nullptr;
                bool guessed = false;
                // DecodeBytesToText serves as the reference: Open must choose the encoding it
                // chooses and hold the text it decodes.
                const QString decoded = DecodeBytesToText(bytes, expected, guessed, 0, true);
                // ASCII bytes read as a code page are taken as UTF-8 (the same bytes).
                if (AnsiUtf8 && expected->IsSingleByte()
                    && std::all_of(bytes.begin(), bytes.end(), [](char c) { return uchar(c) < 0x80; }))
                    expected = NoBOMUtf8Encoding;
                // Compares pointers, so the same encoding must be the same shared TEncoding
                // object.
                EXPECT_EQ(w.Encoding, expected);
                EXPECT_EQ(DocumentText(w.Source().Strings()), decoded);
                // Writing the loaded lines with the detected encoding must rebuild the mark, each
                // break kind and the presence or absence of a final break; the mixed and
                // no-final-break layouts fail otherwise.
                const TWriteResult r = WriteDocumentFile(w.Source().Strings(), out, w.Encoding);
                ASSERT_EQ(r.Status, TWriteStatus::Written);
                EXPECT_EQ(ReadBytes(out), bytes);
                // And through the save of the window, over the file itself.
                w.Source().SetModified(true);
                EXPECT_TRUE(SaveFile(w, in));
                EXPECT_EQ(ReadBytes(in), bytes);
            }
        }
    }
}

// The declared charset sits inside the text, and QStringEncoder encodes the whole file in that
// code page. Opening must give back exactly the text, and saving over the file must give back
// exactly the bytes.
TEST_F(RoundTrip, MetaCharsetFilesKeepTheirCodePage)
{
    struct TCase
    {
        const char *Charset;
        const char *Encoder;
        QString Sample;
    };
    const TCase cases[] = {
        {"windows-1251", "windows-1251", QStringLiteral("\u0416\u0438\u0437\u043d\u044c \u0451")},
        {"iso-8859-1", "ISO-8859-1", QStringLiteral("\u00e4\u00f6\u00fc \u00e9")},
    };
    for (const TCase &c : cases) {
        // Stops this case when the platform's Qt has no encoder for the code page.
        QStringEncoder enc(c.Encoder);
        ASSERT_TRUE(enc.isValid());
        for (const TBreakCase &b : BreakCases()) {
            SCOPED_TRACE(std::string(c.Charset) + " / " + b.Name);
            QString text = b.Text;
            // The meta tag takes the place of {S}, so the only-breaks and empty layouts declare no
            // charset and give a plain or empty file.
            text.replace(QStringLiteral("{S}"), QStringLiteral("<html><head><meta charset=\"%1\"></head><body>%2</body>")
                                                    .arg(QLatin1String(c.Charset), c.Sample));
            const QByteArray bytes = enc.encode(text);
            const QString file = Path(QStringLiteral("meta.html"));
            WriteBytes(file, bytes);
            TFakeWindow w;
            ASSERT_TRUE(Open(w, file));
            EXPECT_EQ(DocumentText(w.Source().Strings()), text);
            w.Source().SetModified(true);
            ASSERT_TRUE(SaveFile(w, file));
            EXPECT_EQ(ReadBytes(file), bytes);
        }
    }
}

TEST_F(RoundTrip, EditingOneLineChangesOnlyItsBytes)
{
    // 1000 lines with mixed breaks and a tab, in UTF-8 without a mark.
    QByteArray bytes;
    for (int i = 0; i < 1000; ++i) {
        bytes += QStringLiteral("line %1\t\u00e9").arg(i).toUtf8();
        bytes += i % 3 == 0 ? "\r\n" : i % 3 == 1 ? "\n" : "\r";
    }
    const QString file = Path(QStringLiteral("edit.txt"));
    WriteBytes(file, bytes);
    TFakeWindow w;
    ASSERT_TRUE(Open(w, file));
    TCustomEasyEditSource &src = w.Source();
    ASSERT_EQ(src.Strings().Count(), 1001); // the empty line after the final break
    src.JumpTo(0, 499);
    src.InsertString(QStringLiteral("X"));
    ASSERT_TRUE(src.Modified());
    ASSERT_TRUE(SaveFile(w, file));
    QByteArray expected = bytes;
    const qsizetype at = expected.indexOf(QByteArray("line 499\t"));
    ASSERT_GT(at, 0);
    expected.insert(at, "X");
    EXPECT_EQ(ReadBytes(file), expected);
    // A successful save clears the modified flag.
    EXPECT_FALSE(src.Modified());
}

TEST_F(RoundTrip, AFinalBreakShowsAnEmptyLastLine)
{
    struct TCase
    {
        QByteArray Bytes;
        int Lines;
    };
    // Lines equal breaks plus one: the first case has two CRLF breaks and so three lines, and an
    // empty file still has one line.
    for (const TCase &c : {TCase{"a\r\nb\r\n", 3}, TCase{"a\r\nb", 2}, TCase{"", 1}, TCase{"\n", 2}}) {
        const QString file = Path(QStringLiteral("f.txt"));
        WriteBytes(file, c.Bytes);
        TFakeWindow w;
        ASSERT_TRUE(Open(w, file));
        EXPECT_EQ(w.Source().Strings().Count(), c.Lines) << c.Bytes.toStdString();
        // The bytes are ASCII, so the text length equals the byte count, with each CRLF counted as
        // two characters.
        EXPECT_EQ(DocumentTextLength(w.Source().Strings()), c.Bytes.size());
    }
}

TEST_F(RoundTrip, LongLinesSetTheLargeFileLimits)
{
    struct TCase
    {
        int LineLength;
        bool WrapOff;
        bool HighlightOff;
    };
    // Each length gives a different pair of flags: 2000000 turns off both word wrap and dynamic
    // highlighting, 40000 only highlighting, and 30000 neither.
    for (const TCase c : {TCase{2000000, true, true}, TCase{40000, false, true}, TCase{30000, false, false}}) {
        const QString file = Path(QStringLiteral("long.js"));
        WriteBytes(file, "short\n" + QByteArray(c.LineLength, 'x') + "\nend");
        TEasyEditSource source;
        TDocumentLoadInfo info;
        ASSERT_TRUE(LoadDocumentFile(file, source.Strings(), info, TEasyLineBreak::lbLF));
        EXPECT_EQ(info.LongestLine, c.LineLength);
        EXPECT_EQ(info.HugeDisableWordWrap, c.WrapOff) << c.LineLength;
        EXPECT_EQ(info.HugeDisableDynamicHighlighting, c.HighlightOff) << c.LineLength;
        // The parts are short plus LF (6), the long line, its LF (1) and end (3); for 30000 that
        // gives 30010.
        EXPECT_EQ(info.TextLength, 6 + c.LineLength + 1 + 3);
    }
    // Each break kind ends a line, so the lengths are 2, 4, 3 and 1 and the longest is 4.
    EXPECT_EQ(GetLongestLineLength(QStringLiteral("ab\r\nabcd\rabc\nx")), 4);
}

TEST_F(RoundTrip, OnlyRegularFilesOpen)
{
    TPromptRecorder prompts;
    prompts.Install();
    const QString fifo = Path(QStringLiteral("pipe"));
    // A named pipe is not a regular file, so both readers must refuse it.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // A folder, the pipe, a device and a missing file: each must fail in both readers and leave
    // the preset kept line in place.
    for (const QString &name : {Dir.path(), fifo, QStringLiteral("/dev/null"), Path(QStringLiteral("missing"))}) {
        TEasyEditSource source;
        source.Strings().SetText(QStringLiteral("kept"));
        TDocumentLoadInfo info;
        EXPECT_FALSE(LoadDocumentFile(name, source.Strings(), info, TEasyLineBreak::lbLF)) << name.toStdString();
        EXPECT_EQ(source.Strings().GetStr(0), QStringLiteral("kept"));
        QString text;
        const TEncoding *enc = nullptr;
        EXPECT_FALSE(ReadDocumentFile(name, text, enc));
    }
    // Eight prompts match two per path, one for each reader call, so index 2 is the pipe's first
    // prompt, and it names only the file.
    ASSERT_EQ(prompts.Asked.size(), 8u);
    EXPECT_EQ(prompts.Asked[2].Text, QStringLiteral("File pipe could not be opened."));
    EXPECT_EQ(prompts.Asked[2].Kind, TDocPromptKind::Error);
}

TEST_F(RoundTrip, AsciiFilesOpenAsUtf8AndOtherCodePageFilesKeepTheirBytes)
{
    // The setting is on unless the user turned it off. Only files whose
    // bytes are all ASCII become UTF-8: a windows-1252 file is not UTF-8 and
    // keeps its code page, so its unedited bytes never change.
    struct TCase
    {
        const char *Name;
        bool Setting;
        QByteArray Bytes;
        bool OpensAsUtf8;
        QByteArray AfterTypingEAcute; // "\u00e9" typed at the start of the first line
    };
    // 2000 lines of 25 bytes each, 50000 bytes in all.
    const QByteArray pad = QByteArray("padding line of the text\n").repeated(2000); // the direct path
    const TCase cases[] = {
        {"ascii", true, "plain\r\nascii\n", true, "\xc3\xa9plain\r\nascii\n"},
        {"ascii-large", true, "plain\n" + pad, true, "\xc3\xa9plain\n" + pad},
        {"windows-1252", true, "caf\xe9\n", false, "\xe9" "caf\xe9\n"},
        {"windows-1252-large", true, "caf\xe9\n" + pad, false, "\xe9" "caf\xe9\n" + pad},
        {"ascii-setting-off", false, "plain\n", false, "\xe9plain\n"},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        // Set before Open, because the case expects the setting to decide the encoding that Open
        // picks.
        AnsiUtf8 = c.Setting;
        const QString file = Path(QStringLiteral("enc.txt"));
        WriteBytes(file, c.Bytes);
        TFakeWindow w;
        ASSERT_TRUE(Open(w, file));
        EXPECT_EQ(w.Encoding == NoBOMUtf8Encoding, c.OpensAsUtf8);
        // The first save checks that unedited bytes survive; the second, after typing, checks how
        // the new character is encoded.
        w.Source().SetModified(true);
        ASSERT_TRUE(SaveFile(w, file));
        EXPECT_EQ(ReadBytes(file), c.Bytes);
        w.Source().JumpTo(0, 0);
        w.Source().InsertString(QStringLiteral("\u00e9"));
        ASSERT_TRUE(SaveFile(w, file));
        EXPECT_EQ(ReadBytes(file), c.AfterTypingEAcute);
    }
}

TEST_F(RoundTrip, NewTextTakesTheBreakOfNewDocuments)
{
    TEasyEditSource source;
    // The break passed in is a fallback only: text that holds LF keeps LF.
    SetDocumentText(source.Strings(), QStringLiteral("a\nb"), LineBreakFromTextFormat(LineBreakCRLF));
    EXPECT_EQ(source.Strings().LineBreak(), TEasyLineBreak::lbLF); // the text's own break wins
    // A single line has no break of its own, so the given CRLF is used.
    SetDocumentText(source.Strings(), QStringLiteral("single"), LineBreakFromTextFormat(LineBreakCRLF));
    EXPECT_EQ(source.Strings().LineBreak(), TEasyLineBreak::lbCRLF);
    // Breaking at column 6 of single ends the line there, so the text gains one CRLF and an empty
    // second line.
    source.JumpTo(6, 0);
    source.BreakString();
    EXPECT_EQ(DocumentText(source.Strings()), QStringLiteral("single\r\n"));
    QStringList lines;
    // Each break kind splits the text, and the final LF adds no empty last element: three lines,
    // not four.
    SplitTextToLines(QStringLiteral("a\r\nb\rc\n"), lines);
    EXPECT_EQ(lines, (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}));
}

TEST_F(RoundTrip, TheRevertQuestionComparesWithTheDisk)
{
    const QString file = Path(QStringLiteral("r.html"));
    WriteBytes(file, "<P>Text\r\nline\r\n");
    TFakeWindow w;
    ASSERT_TRUE(Open(w, file));
    // Just after opening, the document matches the file.
    EXPECT_FALSE(DocumentDiffersFromDisk(w.Source().Strings(), file));
    // Only the case of ASCII letters differs: no question.
    WriteBytes(file, "<p>TEXT\r\nLINE\r\n");
    EXPECT_FALSE(DocumentDiffersFromDisk(w.Source().Strings(), file));
    // Line breaks count, as does any other letter.
    WriteBytes(file, "<p>TEXT\nLINE\n");
    EXPECT_TRUE(DocumentDiffersFromDisk(w.Source().Strings(), file));
    WriteBytes(file, "<p>TEXT\r\nLINE!\r\n");
    EXPECT_TRUE(DocumentDiffersFromDisk(w.Source().Strings(), file));
    // A missing file counts as differing.
    EXPECT_TRUE(DocumentDiffersFromDisk(w.Source().Strings(), Path(QStringLiteral("gone.html"))));
}

TEST_F(RoundTrip, AnUnknownMetaCharsetStillOpens)
{
    const QString file = Path(QStringLiteral("odd.html"));
    // The declared charset is unknown, so Open is expected to fall back to TEncoding::ANSI.
    const QByteArray bytes("<meta charset=\"windows-9999\">\ncaf\xe9\n");
    WriteBytes(file, bytes);
    TFakeWindow w;
    ASSERT_TRUE(Open(w, file));
    EXPECT_EQ(w.Encoding, TEncoding::ANSI());
    QString text;
    const TEncoding *enc = nullptr;
    // ReadDocumentFile must decode the file the same way Open does.
    ASSERT_TRUE(ReadDocumentFile(file, text, enc));
    EXPECT_EQ(text, DocumentText(w.Source().Strings()));
    w.Source().SetModified(true);
    ASSERT_TRUE(SaveFile(w, file));
    EXPECT_EQ(ReadBytes(file), bytes);
}
