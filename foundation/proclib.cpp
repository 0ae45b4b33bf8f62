/*
 * Provides string-array helpers, a case-insensitive quicksort, a lookup in file-dialog filters,
 * builders and case changers for HTML tag text, and image-size readers for five formats. Both
 * public sort functions clamp their range in SortRange and hand it to QuickSortNoCase. The four
 * public case functions pick AttrNamesCase or TagNameCase with a CaseTo value, and ConvertTagCase
 * cuts a document into tag texts and sends each one through one of them. GetImageFileSize picks a
 * header reader by extension; each reader opens the file itself and sets W and H only on the paths
 * that return true.
 */
#include "proclib.h"

#include <QFile>
#include <QFileInfo>
#include <QUrl>

namespace {

// ---- sorting ----

QString AsciiLower(const QString &S)
{
    // Only A-Z move, by adding 32 to the code (e.g. 'Q' 0x51 becomes 'q' 0x71); every other
    // character, non-ASCII letters included, keeps its code, so length and positions never change.
    QString r = S;
    for (QChar &c : r)
        if (c >= u'A' && c <= u'Z')
            c = QChar(char16_t(c.unicode() + 32));
    return r;
}

int CompareNoCase(const QString &A, const QString &B)
{
    // Compares the lowered copies by raw UTF-16 code: "Zoo" becomes "zoo", so "_x" (0x5F) sorts
    // before it, though the raw codes would put "Zoo" (0x5A) first.
    return AsciiLower(A).compare(AsciiLower(B), Qt::CaseSensitive);
}

// Hoare-style quicksort over the inclusive range Lo..Hi, with the middle element as the pivot; it
// needs 0 <= Lo and Hi < L.size(), which SortRange ensures.
void QuickSortNoCase(QStringList &L, int Lo, int Hi)
{
    while (Lo < Hi) {
        int i = Lo, j = Hi;
        // The pivot is a copy rather than a reference, because the swaps below can move whatever
        // sits at the middle index.
        const QString pivot = L[(Lo + Hi) / 2];
        do {
            while (CompareNoCase(L[i], pivot) < 0)
                ++i;
            while (CompareNoCase(pivot, L[j]) < 0)
                --j;
            // Elements equal to the pivot are swapped too, so both indexes keep moving through
            // long runs of duplicates.
            if (i <= j) {
                if (i != j)
                    L.swapItemsAt(i, j);
                ++i;
                --j;
            }
        } while (i <= j);
        // Recurse into the smaller side, loop on the larger one.
        if (j - Lo < Hi - i) {
            // Recursing only into the smaller part keeps the recursion depth at about log2 of the
            // range length, even for a bad choice of pivots.
            if (Lo < j)
                QuickSortNoCase(L, Lo, j);
            Lo = i;
        } else {
            if (i < Hi)
                QuickSortNoCase(L, i, Hi);
            Hi = j;
        }
    }
}

// Clamps the range to the list: Lo = -5 and Hi = 99 on a list of 4 entries sorts 0..3, and an
// inverted or empty range does nothing.
void SortRange(QStringList &L, int Lo, int Hi)
{
    if (L.size() <= 1)
        return;
    Lo = std::max(Lo, 0);
    Hi = std::min<int>(Hi, int(L.size()) - 1);
    if (Lo < Hi)
        QuickSortNoCase(L, Lo, Hi);
}

// ---- tag case ----

enum class CaseTo { Upper, Lower };

// Works like AsciiLower but in either direction and on a view; only a-z or A-Z shift by 32, so the
// result has exactly the length of S.
QString AsciiCase(QStringView S, CaseTo To)
{
    QString r = S.toString();
    for (QChar &c : r) {
        const char16_t u = c.unicode();
        if (To == CaseTo::Upper && u >= 'a' && u <= 'z')
            c = QChar(char16_t(u - 32));
        else if (To == CaseTo::Lower && u >= 'A' && u <= 'Z')
            c = QChar(char16_t(u + 32));
    }
    return r;
}

// Tag texts that begin with one of these three openers are returned untouched by both case
// functions.
bool IsProtectedBlock(const QString &TagText)
{
    return TagText.startsWith(QStringLiteral("<!--")) || TagText.startsWith(QStringLiteral("<%"))
           || TagText.startsWith(QStringLiteral("<?"));
}

// Walks the tag in pieces. Everything up to and including each =" is case-changed; the value up to
// the next quote is copied as it is; the closing quote then starts the next piece. Example: <A
// href="X.Gif" Alt> lowered gives <a href="X.Gif" alt>. Values in single quotes or without quotes
// are changed along with the rest.
QString AttrNamesCase(const QString &TagText, CaseTo To)
{
    if (IsProtectedBlock(TagText))
        return TagText;
    QString out;
    QStringView rest(TagText);
    while (!rest.isEmpty()) {
        const qsizetype open = rest.indexOf(u"=\"");
        if (open < 0) {
            out += AsciiCase(rest, To);
            break;
        }
        out += AsciiCase(rest.left(open + 2), To);
        rest = rest.mid(open + 2);
        const qsizetype close = rest.indexOf(u'"');
        if (close < 0) { // an unterminated value stays as it is
            out += rest.toString();
            break;
        }
        out += rest.left(close).toString();
        // rest keeps the closing quote, so the next search for =" starts right after the value.
        // AsciiCase leaves the quote as it is.
        rest = rest.mid(close);
    }
    return out;
}

QString TagNameCase(const QString &TagText, CaseTo To)
{
    if (IsProtectedBlock(TagText))
        return TagText;
    // Any white space ends the name, so attribute values on the following
    // lines of a tag are never touched.
    qsizetype end = TagText.size();
    // end is one past the first white-space character, so that character also goes through
    // AsciiCase, which leaves it unchanged. <DIV CLASS="A"> lowered gives <div CLASS="A">, and a
    // tag without white space is changed whole, closing '>' included.
    for (qsizetype i = 0; i < TagText.size(); ++i) {
        const QChar c = TagText[i];
        if (c == u' ' || c == u'\t' || c == u'\r' || c == u'\n') {
            end = i + 1;
            break;
        }
    }
    return AsciiCase(QStringView(TagText).left(end), To) + TagText.mid(end);
}

// ---- image headers ----

quint32 Le16(const QByteArray &b, int at)
{
    // Each byte goes through quint8 first, so bytes of 0x80 and above are not sign-extended; bytes
    // 0x40 0x01 give 0x0140 = 320. Callers must have made sure that all the bytes read lie inside
    // b.
    return quint8(b[at]) | (quint32(quint8(b[at + 1])) << 8);
}

quint32 Le24(const QByteArray &b, int at)
{
    return Le16(b, at) | (quint32(quint8(b[at + 2])) << 16);
}

quint32 Le32(const QByteArray &b, int at)
{
    return Le24(b, at) | (quint32(quint8(b[at + 3])) << 24);
}

quint32 Be16(const QByteArray &b, int at)
{
    // Big-endian order: bytes 0x01 0x00 give 256.
    return (quint32(quint8(b[at])) << 8) | quint8(b[at + 1]);
}

quint32 Be32(const QByteArray &b, int at)
{
    return (Be16(b, at) << 16) | Be16(b, at + 2);
}

// Succeeds only when exactly Size bytes were read, so the reads at fixed offsets that follow stay
// inside the data; a shorter file gives false.
bool ReadHead(const QString &FileName, qint64 Size, QByteArray &Out)
{
    QFile f(FileName);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    Out = f.read(Size);
    return Out.size() == Size;
}

bool GifSize(const QString &FileName, int &W, int &H)
{
    QByteArray b;
    // The 10 bytes cover the checked prefix and the two 16-bit little-endian sizes at offsets 6
    // and 8.
    if (!ReadHead(FileName, 10, b) || !b.startsWith("GIF8"))
        return false;
    W = int(Le16(b, 6));
    H = int(Le16(b, 8));
    return true;
}

bool BmpSize(const QString &FileName, int &W, int &H)
{
    QByteArray b;
    if (!ReadHead(FileName, 26, b) || !b.startsWith("BM"))
        return false;
    if (Le32(b, 14) == 12) { // the old core header: 16-bit sizes
        W = int(Le16(b, 18));
        H = int(Le16(b, 20));
        return true;
    }
    // All other headers hold signed 32-bit sizes at offsets 18 and 22.
    const qint32 w = qint32(Le32(b, 18));
    const qint32 h = qint32(Le32(b, 22));
    // A negative height means the rows are stored top-down.
    W = w;
    // The lowest qint32 has no positive counterpart for std::abs, so it becomes -1, and
    // GetImageFileSize then reports failure.
    H = h == std::numeric_limits<qint32>::min() ? -1 : std::abs(h);
    return true;
}

bool PngSize(const QString &FileName, int &W, int &H)
{
    QByteArray b;
    // 24 bytes reach the end of the two 32-bit sizes at offsets 16 and 20.
    if (!ReadHead(FileName, 24, b) || !b.startsWith("\x89PNG\r\n\x1a\n"))
        return false;
    // The header chunk holds 31-bit big-endian sizes.
    W = int(Be32(b, 16) & 0x7FFFFFFF);
    H = int(Be32(b, 20) & 0x7FFFFFFF);
    return true;
}

// Walks the markers up to the first start-of-frame segment.
bool JpegSize(const QString &FileName, int &W, int &H)
{
    QFile f(FileName);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray soi = f.read(2);
    if (soi.size() != 2 || quint8(soi[0]) != 0xFF || quint8(soi[1]) != 0xD8)
        return false;
    // Each pass reads one marker: an 0xFF byte, any number of further 0xFF fill bytes, then the
    // marker code. Any other byte where a marker must begin ends the search with false.
    for (;;) {
        char c;
        if (!f.getChar(&c))
            return false;
        if (quint8(c) != 0xFF)
            return false;
        quint8 marker;
        do { // fill bytes
            if (!f.getChar(&c))
                return false;
            marker = quint8(c);
        } while (marker == 0xFF);
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7))
            continue; // no length
        if (marker == 0xD9 || marker == 0xDA)
            return false; // end of image or scan data before any frame header
        const QByteArray len = f.read(2);
        if (len.size() != 2)
            return false;
        // The length counts its own two bytes, so a value below 2 cannot occur, and the body that
        // follows is length - 2 bytes long.
        const quint32 length = Be16(len, 0);
        if (length < 2)
            return false;
        const bool sof = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8
                         && marker != 0xCC;
        if (sof) {
            // A frame header holds one precision byte and then the 16-bit height and width, which
            // is why the height is read at offset 1 and the width at 3.
            const QByteArray frame = f.read(5);
            if (frame.size() != 5)
                return false;
            H = int(Be16(frame, 1));
            W = int(Be16(frame, 3));
            return true;
        }
        // Skips the body of any other segment; reaching the end of the file here means no frame
        // header follows.
        if (!f.seek(f.pos() + length - 2) || f.atEnd())
            return false;
    }
}

// Reads up to 30 bytes and branches on the four-byte tag at offset 12. Data too short for its
// branch gives false. A recognised tag whose data lacks the expected bytes gives true with 0 by 0,
// and so does an unknown tag; GetImageFileSize then reports failure.
bool WebPSize(const QString &FileName, int &W, int &H)
{
    QFile f(FileName);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray b = f.read(30);
    if (b.size() < 16)
        return false;
    const QByteArray tag = b.mid(12, 4);
    if (tag == "VP8 ") {
        if (b.size() < 30)
            return false;
        W = H = 0;
        if (quint8(b[23]) != 0x9D || quint8(b[24]) != 0x01 || quint8(b[25]) != 0x2A)
            return true;
        // The 0x3FFF mask keeps the low 14 bits of each 16-bit field.
        W = int(Le16(b, 26) & 0x3FFF);
        H = int(Le16(b, 28) & 0x3FFF);
    } else if (tag == "VP8L") {
        if (b.size() < 25)
            return false;
        W = H = 0;
        if (quint8(b[20]) != 0x2F)
            return true;
        const quint32 b0 = quint8(b[21]), b1 = quint8(b[22]), b2 = quint8(b[23]), b3 = quint8(b[24]);
        // Width is byte 21 plus the low six bits of byte 22 times 256, plus 1: b0 = 0xFF and b1 =
        // 0x01 give 255 + 256 + 1 = 512. Height takes the top two bits of byte 22, byte 23 times 4
        // and the low four bits of byte 24 times 1024, plus 1.
        W = int(b0 + ((b1 * 256) & 0x3FFF)) + 1;
        H = int((b3 & 0x0F) * 1024 + b2 * 4 + b1 / 64) + 1;
    } else if (tag == "VP8X") {
        if (b.size() < 30)
            return false;
        // These are 24-bit sizes minus one, so bytes FF 00 00 give 255 + 1 = 256.
        W = int(Le24(b, 24)) + 1;
        H = int(Le24(b, 27)) + 1;
    } else {
        W = H = 0;
    }
    return true;
}

} // namespace

TStringArray SplitByChar(const QString &S, QChar Delimiter)
{
    // Only one trailing empty piece is dropped: "a||" splits into "a", "", "" and comes back as
    // "a", "".
    TStringArray out = S.split(Delimiter, Qt::KeepEmptyParts);
    if (!out.isEmpty() && out.last().isEmpty())
        out.removeLast();
    return out;
}

TStringArray SplitByString(const QString &S, const QString &Delimiter)
{
    // An empty Delimiter returns S as one piece instead of reaching split.
    if (Delimiter.isEmpty())
        return {S};
    return S.split(Delimiter, Qt::KeepEmptyParts);
}

QString JoinStringArray(const TStringArray &Items, const QString &Separator)
{
    return Items.join(Separator);
}

bool StringArrayContains(const TStringArray &Items, const QString &S)
{
    return Items.contains(S);
}

void SortStringArrayNoCase(TStringArray &Items, int Lo, int Hi)
{
    SortRange(Items, Lo, Hi);
}

void SortStringListNoCase(QStringList &List, int Lo, int Hi)
{
    SortRange(List, Lo, Hi);
}

// Matching is a case-sensitive substring search. It returns the first entry whose mask holds Item;
// once Item no longer occurs anywhere in the remaining text, it returns the entry it is at.
// Example: Item "htm" in "Text|*.txt|HTML|*.htm;*.html" is found past the first mask on entry 1,
// then inside the mask on entry 2, which is returned.
int BarListIndexOf(QString Item, const QString &FilterText)
{
    if (Item.isEmpty())
        Item = QStringLiteral("*");
    QString rest = FilterText;
    int entry = 1;
    for (;;) {
        // With no '|' left, indexOf gives -1 and nothing is removed, so the whole remainder is
        // taken as the last mask.
        rest.remove(0, rest.indexOf(u'|') + 1); // the entry's description
        const qsizetype bar = rest.indexOf(u'|');
        if (Item != QLatin1String("*")) {
            const qsizetype at = rest.indexOf(Item);
            // Found before the next '|' (or with no '|' left) means the item is in this mask. Not
            // found at all while more entries follow ends the search at this entry.
            if ((at >= 0 && (bar < 0 || at < bar)) || (at < 0 && bar >= 0))
                return entry;
        } else if (bar < 0 || bar == 1) {
            return entry;
        }
        if (bar < 0)
            return entry;
        rest.remove(0, bar + 1); // the mask
        ++entry;
    }
}

void AddAttr(QString &Tag, const QString &Name, const QString &Value)
{
    Tag += u' ' + Name + QStringLiteral("=\"") + Value + u'"';
}

void AddAttrIfSet(QString &Tag, const QString &Name, const QString &Value)
{
    if (!Value.isEmpty())
        AddAttr(Tag, Name, Value);
}

void AddAttrToEither(QString &TagA, QString &TagB, bool Flag, const QString &Value, const QString &Name)
{
    if (!Value.isEmpty() && !Flag)
        AddAttr(TagA, Name, Value);
    else
        AddAttr(TagB, Name, Value);
}

void CloseTagText(QString &Tag, bool Xhtml)
{
    Tag += Xhtml ? QStringLiteral(" />") : QStringLiteral(">");
}

QString UpperCaseAttrNames(const QString &TagText)
{
    return AttrNamesCase(TagText, CaseTo::Upper);
}

QString LowerCaseAttrNames(const QString &TagText)
{
    return AttrNamesCase(TagText, CaseTo::Lower);
}

QString UpperCaseTagName(const QString &TagText)
{
    return TagNameCase(TagText, CaseTo::Upper);
}

QString LowerCaseTagName(const QString &TagText)
{
    return TagNameCase(TagText, CaseTo::Lower);
}

// Copies the text between tags as it is and sends each tag text to one of the four case functions.
// A tag ends at the matching closer for "<?", "<%" and "<!--" blocks, and otherwise at the next
// '>', or at the end of the text.
QString ConvertTagCase(const QString &Text, bool Upper, bool NamesOnly)
{
    QString out;
    out.reserve(Text.size());
    bool inScript = false;
    qsizetype i = 0;
    const qsizetype n = Text.size();
    while (i < n) {
        const qsizetype lt = Text.indexOf(u'<', i);
        if (lt < 0) {
            out += QStringView(Text).mid(i);
            break;
        }
        out += QStringView(Text).mid(i, lt - i);
        const QStringView from = QStringView(Text).mid(lt);
        QStringView endMark;
        if (from.startsWith(u"<?"))
            endMark = u"?>";
        else if (from.startsWith(u"<%"))
            endMark = u"%>";
        else if (from.startsWith(u"<!--"))
            endMark = u"-->";
        qsizetype end;
        if (!endMark.isEmpty()) {
            // Searching from lt + 2 keeps the opener's own characters out of the search, so "<?>"
            // does not count as closed by its own '?'.
            const qsizetype e = Text.indexOf(endMark, lt + 2);
            // An unterminated block ends right after its first one or two
            // characters, and the scan goes on from there.
            end = e < 0 ? lt + endMark.size() - 1 : e + endMark.size();
        } else {
            const qsizetype e = Text.indexOf(u'>', lt + 1);
            // A '<' with no later '>' takes the rest of the text as its tag.
            end = e < 0 ? n : e + 1;
        }
        const QString tag = Text.mid(lt, end - lt);
        i = end;
        if (inScript) {
            // Inside a script element only a tag text equal to </script> in any case ends it;
            // every other tag text is copied unchanged. The closing tag itself goes on to be
            // converted.
            if (tag.compare(QStringLiteral("</script>"), Qt::CaseInsensitive) != 0) {
                out += tag;
                continue;
            }
            inScript = false;
        } else if (tag.startsWith(QStringLiteral("<script"), Qt::CaseInsensitive)) {
            inScript = true;
        }
        if (Upper && NamesOnly)
            out += UpperCaseTagName(tag);
        else if (Upper)
            out += UpperCaseAttrNames(tag);
        else if (NamesOnly)
            out += LowerCaseTagName(tag);
        else
            out += LowerCaseAttrNames(tag);
    }
    return out;
}

QString HtmlSpecPageUrl(const QString &Element)
{
    static const QString host = QStringLiteral("https://www.w3.org");
    if (Element.isEmpty())
        return host + QStringLiteral("/html5/spec-author-view/Overview.html#contents");
    // The element name is percent-encoded before it goes into both the page name and the fragment,
    // so "a b" appears as "a%20b".
    const QString name = QString::fromLatin1(QUrl::toPercentEncoding(Element));
    return host
           + QStringLiteral("/html5/spec-author-view/the-%1-element.html#the-%1-element").arg(name);
}

TColor HtmlColorToColor(const QString &Text)
{
    const TColor c = HexToColor(Text);
    // Any text HexToColor cannot read (its NoColorValue result) becomes 0xFFFFFF.
    return c == NoColorValue ? TColor(0xFFFFFF) : c;
}

bool GetImageFileSize(const QString &FileName, int &Width, int &Height)
{
    // Both outputs start at -1 so they stay -1 when no reader succeeds. The extension is trimmed
    // and lower-cased, so "Photo.JPG" uses the JPEG reader.
    Width = Height = -1;
    const QString ext = QFileInfo(FileName).suffix().trimmed().toLower();
    int w = -1, h = -1;
    bool read = false;
    if (ext == QLatin1String("gif"))
        read = GifSize(FileName, w, h);
    else if (ext == QLatin1String("jpg") || ext == QLatin1String("jpeg"))
        read = JpegSize(FileName, w, h);
    else if (ext == QLatin1String("bmp") || ext == QLatin1String("dib"))
        read = BmpSize(FileName, w, h);
    else if (ext == QLatin1String("png"))
        read = PngSize(FileName, w, h);
    else if (ext == QLatin1String("webp"))
        read = WebPSize(FileName, w, h);
    if (!read)
        return false;
    Width = w;
    Height = h;
    // A reader can succeed with 0 (a WebP header of another kind) or -1 (the lowest BMP height).
    // Those values are stored, but the result is false.
    return Width > 0 && Height > 0;
}

bool GetWebPImageSize(const QString &FileName, int &Width, int &Height)
{
    // Reads into locals, so Width and Height keep their old values when the file cannot be read.
    int w = -1, h = -1;
    if (!WebPSize(FileName, w, h))
        return false;
    Width = w;
    Height = h;
    return Width > 0 && Height > 0;
}
