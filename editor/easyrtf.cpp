/*
 * Provides the lookups and conversions for RTF handling. Control-word names map to indexes through
 * a fixed table and a hash built on first use, and charset numbers map to code pages. Byte strings
 * decode to QString through ASCII, Windows-1252, UTF-8 or iconv, chosen by code page. Twips and
 * pixels convert with rounded integer arithmetic, and colors with a nonzero high byte are resolved
 * through an optional resolver and then a fixed table. The graphic loader and the color resolver
 * are function-local statics, created on first use and shared by every caller.
 */
#include "easyrtf.h"

#include "cp1252.h"

#include <QHash>

#include <climits>

#include <cerrno>
#include <iconv.h>

namespace {

// The position in this table is the word's index. EasyRtfWordName and WordIndex both read it, so
// reordering or inserting entries changes what every TEasyRtfWord value names.
const char *const kWords[EasyRtfWordCount] = {
    "author", "b", "blue", "brdrnone", "brdrs", "brdrw", "cell", "cellx", "cf", "clbrdrb",
    "clbrdrh", "clbrdrl", "clbrdrr", "clbrdrt", "clbrdrv", "clcbpat", "clcfpat", "clFitText", "clftsWidth",
    "clNoWrap", "clpaddb", "clpaddl", "clpaddr", "clpaddt", "clwWidth", "colortbl", "deff", "deflang",
    "endash", "f", "fcharset", "fi", "field", "fnil", "fonttbl", "fprq", "fs", "green", "highlight", "i",
    "intbl", "li", "line", "listtext", "lquote", "nosupersub", "object", "operator", "par", "pard", "pict",
    "plain", "pnf", "pnlvlblt", "pnlvlbody", "pntext", "propname", "qc", "qj", "ql", "qr", "red", "ri",
    "row", "rquote", "rtf", "staticval", "strike", "stylesheet", "sub", "super", "tab", "title",
    "trautofit", "trbrdrb", "trbrdrh", "trbrdrl", "trbrdrr", "trbrdrt", "trbrdrv", "trgaph", "trleft",
    "trowd", "trpaddb", "trpaddl", "trpaddr", "trpaddt", "trqc", "trql", "trqr", "trrh", "u", "ul",
    "ulnone", "v"};

const QHash<QString, int> &WordIndex()
{
    // Built once, on the first call. If a name appeared twice, insert would keep the later index.
    static const QHash<QString, int> index = [] {
        QHash<QString, int> h;
        for (int i = 0; i < EasyRtfWordCount; ++i)
            h.insert(QString::fromLatin1(kWords[i]), i);
        return h;
    }();
    return index;
}

QString Decode1252(const QByteArray &bytes)
{
    return Cp1252::Decode(bytes);
}

QString DecodeIconv(const QByteArray &bytes, const QByteArray &name, bool &ok)
{
    ok = false;
    iconv_t cd = iconv_open("UTF-16LE", name.constData());
    if (cd == iconv_t(-1))
        return {};
    ok = true;
    // Room for one UTF-16 unit per input byte plus slack. When iconv reports E2BIG, the buffer
    // doubles and conversion resumes.
    QByteArray out(bytes.size() * 2 + 16, Qt::Uninitialized);
    char *in = const_cast<char *>(bytes.constData());
    size_t inLeft = size_t(bytes.size());
    size_t done = 0;
    while (inLeft > 0) {
        char *outPtr = out.data() + done;
        size_t outLeft = size_t(out.size()) - done;
        const size_t rc = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
        // The offset is taken from outPtr before any resize, because resizing may move the buffer.
        // outPtr is rebuilt from this offset on each pass.
        done = size_t(outPtr - out.data());
        if (rc != size_t(-1))
            continue;
        if (errno == E2BIG) {
            out.resize(out.size() * 2);
            continue;
        }
        // A byte the code page refuses, or a lead byte cut off at the end.
        if (size_t(out.size()) - done < 2)
            out.resize(out.size() * 2);
        // Writes U+FFFD little-endian in place of the byte the converter stopped at, then steps
        // over that one byte. The reset call after it clears iconv's shift state before conversion
        // continues.
        out[qsizetype(done)] = char(0xFD);
        out[qsizetype(done) + 1] = char(0xFF);
        done += 2;
        ++in;
        --inLeft;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    iconv_close(cd);
    // iconv writes whole UTF-16 units, so done is even and halves to the character count.
    return QString(reinterpret_cast<const QChar *>(out.constData()), qsizetype(done / 2));
}

} // namespace

const char *EasyRtfWordName(TEasyRtfWord word)
{
    return (word >= 0 && word < EasyRtfWordCount) ? kWords[word] : "";
}

int EasyRtfWordIndex(QStringView name)
{
    return WordIndex().value(name.toString(), -1);
}

int EasyMulDiv(int a, int b, int c)
{
    if (c == 0)
        return -1;
    // The product is formed in 64 bits, so a*b cannot overflow. For (5,1,2), q=2 and r=1, and
    // 2*1>=2 rounds q to 3; (-5,1,2) gives -3. A zero divisor or an out-of-range result also
    // returns -1, which callers cannot tell from a true -1.
    const long long p = (long long)a * b;
    long long q = p / c;
    const long long r = p % c;
    // Round half away from zero.
    if (2 * (r < 0 ? -r : r) >= (c < 0 ? -(long long)c : c))
        q += ((p < 0) != (c < 0)) ? -1 : 1;
    if (q > INT_MAX || q < INT_MIN)
        return -1;
    return int(q);
}

int EasyTwipsToPixels(int twips)
{
    // Two rounded steps: 1440 twips gives 1440*100/567 = 253.97, rounded to 254, then 254*96/254 =
    // 96 pixels.
    return EasyMulDiv(EasyMulDiv(twips, 100, 567), 96, 254);
}

int EasyPixelsToTwips(int pixels)
{
    return EasyMulDiv(EasyMulDiv(pixels, 567, 100), 254, 96);
}

int EasyRtfCharsetCodePage(int charset, int documentCodePage)
{
    switch (charset) {
    case 77: return 10000;   // Mac Roman
    case 128: return 932;    // Shift JIS
    case 129: return 949;    // Hangul
    case 130: return 1361;   // Johab
    case 134: return 936;    // GB2312
    case 136: return 950;    // Big5
    case 161: return 1253;   // Greek
    case 162: return 1254;   // Turkish
    case 163: return 1258;   // Vietnamese
    case 177: return 1255;   // Hebrew
    case 178: return 1256;   // Arabic
    case 186: return 1257;   // Baltic
    case 204: return 1251;   // Cyrillic
    case 222: return 874;    // Thai
    case 238: return 1250;   // Central European
    case 254: return 437;    // PC 437
    case 255: return 850;    // OEM
    // Unlisted charsets, 0 among them, use the document's code page.
    default: return documentCodePage;
    }
}

QString EasyDecodeCodePage(const QByteArray &bytes, int codePage)
{
    if (bytes.isEmpty())
        return {};
    bool ascii = true;
    for (char c : bytes)
        if (uchar(c) >= 0x80) {
            ascii = false;
            break;
        }
    // Bytes below 0x80 decode the same in every code page handled here, so no converter is needed.
    if (ascii)
        return QString::fromLatin1(bytes);
    if (codePage == 1252 || codePage <= 0)
        return Decode1252(bytes);
    if (codePage == 65001)
        return QString::fromUtf8(bytes);
    QByteArray name;
    switch (codePage) {
    case 10000: name = "MACINTOSH"; break;
    case 1361: name = "JOHAB"; break;
    case 20127: name = "ASCII"; break;
    case 28591: name = "ISO-8859-1"; break;
    default: name = "CP" + QByteArray::number(codePage); break;
    }
    bool ok = false;
    QString s = DecodeIconv(bytes, name, ok);
    // A name iconv cannot open falls back to Windows-1252 instead of yielding empty text.
    return ok ? s : Decode1252(bytes);
}

TEasyGraphicLoader &EasyDefaultGraphicLoader()
{
    static TEasyGraphicLoader loader;
    return loader;
}

TEasyColorResolver &EasyRtfColorResolver()
{
    static TEasyColorResolver resolver;
    return resolver;
}

TEasyColor EasyRtfResolveColor(TEasyColor color)
{
    // A zero high byte means a plain RGB value, returned unchanged.
    if ((color & 0xFF000000u) == 0)
        return color;
    if (color == EasyNoColor)
        return 0;
    // The resolver's answer is used only when its high byte is zero. Otherwise the low byte picks
    // a fixed fallback, and anything unlisted becomes 0.
    if (const auto &r = EasyRtfColorResolver()) {
        const TEasyColor c = r(color);
        if ((c & 0xFF000000u) == 0)
            return c;
    }
    switch (color & 0xFFu) {
    case 5:  // window
    case 14: // highlighted text
        return 0xFFFFFF;
    case 15: // button face
        return 0xF0F0F0;
    case 16: // button shadow
        return 0xA0A0A0;
    case 13: // highlight
        return 0xD77800;
    default:
        return 0;
    }
}
