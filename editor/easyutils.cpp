/*
 * Implements the editor's shared helpers: fixed character sets, key and desktop calls routed
 * through installable hooks, a private temporary folder, UTF-16 detection, 1-based searches,
 * unit-wise comparisons, string trimming, hex conversion and object persistence. Persistence
 * writes a four-byte magic, a count, then name/value pairs, all gathered from the object's writer
 * callback before anything is written. Reading checks the magic and reads every pair before
 * applying any, so a short or damaged stream changes nothing. The ini functions wrap the same
 * stream in a memory buffer whose bytes are stored as hexadecimal text.
 */
#include "easyutils.h"
#include "filenames.h"

#include "faststrings.h"

#include <QBuffer>
#include <QDataStream>
#include <QDir>
#include <QFileInfo>
#include <QVariant>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Sets every code from Begin to End inclusive for each pair; {'0','9'} sets codes 48 to 57.
TEasyCharSet RangeSet(std::initializer_list<std::pair<int, int>> ranges)
{
    TEasyCharSet set;
    for (const auto &[from, to] : ranges)
        for (int c = from; c <= to; ++c)
            set.set(size_t(c));
    return set;
}

bool StartsWithNoCase(const QString &s, const char *prefix)
{
    return s.startsWith(QLatin1String(prefix), Qt::CaseInsensitive);
}

// Only these four characters are written and compared; the terminating NUL is not.
const char kObjectMagic[] = "EOB1";

} // namespace

const TEasyCharSet WordChars = RangeSet({{'-', '-'}, {'0', '9'}, {'A', 'Z'}, {'_', '_'}, {'a', 'z'}});
const TEasyCharSet SpaceChars = RangeSet({{1, 32}});
const TEasyCharSet PunctuationChars = RangeSet({{33, 38}, {40, 47}, {58, 64}, {91, 94}, {123, 125}});
const TEasyCharSet UrlChars = EasyCharSet("%&-./:=?@~");

// Defaults used until the user interface fills in real screen values.
int ScreenLogPixelsX = 96;
int ScreenLogPixelsY = 96;
bool ScreenHighColor = true;

TEasyCharSet EasyCharSet(const char *chars)
{
    TEasyCharSet set;
    for (const char *p = chars; *p; ++p)
        set.set(size_t(static_cast<unsigned char>(*p)));
    return set;
}

TEasyUtilsHooks &EasyUtilsHooks()
{
    // One hook object for the whole program, built on first use, so hooks installed at start-up
    // reach every caller.
    static TEasyUtilsHooks hooks;
    return hooks;
}

bool IsAltDown()
{
    return EasyUtilsHooks().IsAltDown ? EasyUtilsHooks().IsAltDown() : false;
}

uint16_t KeyShiftState()
{
    return EasyUtilsHooks().KeyShiftState ? EasyUtilsHooks().KeyShiftState() : 0;
}

void ShellOpen(const QString &s)
{
    if (EasyUtilsHooks().ShellOpen)
        EasyUtilsHooks().ShellOpen(s);
}

int MaskShiftState(uint16_t shift)
{
    // Keeps the low 7 bits of the state: 0x0105 gives 0x05, Shift plus Ctrl.
    return shift & 0x7F;
}

QString GetTempDir()
{
    // $XDG_RUNTIME_DIR is preferred; without it the folder name carries the user id, so users on
    // one machine never share /tmp/vellumo-<uid>.
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    const QString path = !runtime.isEmpty() ? QString::fromLocal8Bit(runtime) + QStringLiteral("/vellumo")
                                            : QStringLiteral("/tmp/vellumo-%1").arg(getuid());
    const QByteArray native = FileNameBytes(path);
    // An existing entry is not an error here; the checks below decide whether it may be used.
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        return QString();
    // The path must be a real directory, owned by this user, with no group or other permission
    // bits; an existing folder with mode 0755 is refused rather than changed.
    struct stat st {};
    // lstat: a planted symbolic link is refused, not followed.
    if (::lstat(native.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid()
        || (st.st_mode & 077) != 0)
        return QString();
    return path;
}

void SwapRectCorners(QRect &r)
{
    // Left and top are saved before being overwritten, so (left 1, top 2, right 5, bottom 8)
    // becomes (5, 8, 1, 2).
    const int left = r.left(), top = r.top();
    r.setLeft(r.right());
    r.setTop(r.bottom());
    r.setRight(left);
    r.setBottom(top);
}

bool IsNullRect(const QRect &r)
{
    // A default QRect has right and bottom -1, so it does not count as null here.
    return r.left() == 0 && r.top() == 0 && r.right() == 0 && r.bottom() == 0;
}

bool IsUnicodeText(const QByteArray &bytes)
{
    const qsizetype n = bytes.size();
    if (n < 2 || n % 2 != 0)
        return false;
    const auto *b = reinterpret_cast<const unsigned char *>(bytes.constData());
    qsizetype ascii = 0;
    bool highNul = false;
    for (qsizetype i = 0; i < n; i += 2) {
        // Units are read little-endian: bytes 41 00 give 'A'.
        const char16_t u = char16_t(b[i] | (b[i + 1] << 8));
        if (u == 0 || b[i] == 0)
            return false;  // a NUL unit, or a NUL byte at an even offset
        // A zero high byte puts the unit in the ASCII/Latin-1 range; among those, only tab, LF, FF
        // and CR may sit below 0x20.
        if (b[i + 1] == 0) {
            highNul = true;
            if (u < 0x20 && u != 9 && u != 10 && u != 12 && u != 13)
                return false;
            ++ascii;
        }
        if (QChar::isHighSurrogate(u)) {
            if (i + 2 >= n)
                continue;  // the pair may be cut by the end of the sample
            const char16_t next = char16_t(b[i + 2] | (b[i + 3] << 8));
            if (!QChar::isLowSurrogate(next))
                return false;
            i += 2;
        } else if (QChar::isLowSurrogate(u)) {
            return false;
        }
    }
    // At least half of the units must be of this kind: 41 00 42 00 has 2 units, both counted, so 4
    // >= 2 passes.
    return highNul && ascii * 2 >= n / 2;
}

bool IsUnicodeStream(QIODevice &stream, int &bom)
{
    bom = 0;
    const qint64 start = stream.pos();
    const QByteArray head = stream.peek(2);
    if (head.size() == 2) {
        // Little-endian read: bytes FF FE give 0xFEFF, FE FF give 0xFFFE.
        const uint16_t v = uint16_t(uchar(head[0]) | (uchar(head[1]) << 8));
        if (v == 0xFEFF || v == 0xFFFE) {
            bom = v;
            stream.read(2);
            return true;
        }
    }
    // A sample cut in the middle of a unit is judged by its whole units.
    const qint64 total = stream.size() - start;
    // The odd-length test is made only on random-access devices, whose size covers the whole
    // content.
    if (total <= 0 || (stream.isSequential() == false && total % 2 != 0))
        return false;
    QByteArray sample = stream.peek(256);
    // An odd final byte is dropped so that IsUnicodeText sees only whole units.
    if (sample.size() % 2 != 0)
        sample.chop(1);
    stream.seek(start);
    return IsUnicodeText(sample);
}

int SearchFrom(QStringView sub, QStringView s, int from)
{
    // An empty Sub, a start beyond S or no match all give 0; sub "b", s "abcb", from 3 searches
    // from index 2 and returns 4.
    if (sub.isEmpty())
        return 0;
    from = std::max(from, 1);
    if (from > s.size())
        return 0;
    return int(s.indexOf(sub, from - 1)) + 1;
}

int SearchBackFrom(QStringView sub, QStringView s, int from)
{
    if (sub.isEmpty())
        return 0;
    // The start is clamped so a match beginning there still fits: s "abcb", sub "b", from 10 gives
    // last 4 and returns 4.
    const int last = std::min<qsizetype>(from, s.size() - sub.size() + 1);
    if (last < 1)
        return 0;
    return int(s.lastIndexOf(sub, last - 1)) + 1;
}

void FillWord(uint16_t value, uint16_t *dest, int count)
{
    for (int i = 0; i < count; ++i)
        dest[i] = value;
}

QChar EasyUpCaseChar(QChar c)
{
    // QChar::toUpper maps one unit to one unit (no ß -> SS expansion).
    return c.toUpper();
}

QString EasyUpperCase(const QString &s)
{
    QString r = s;
    for (QChar &c : r)
        c = c.toUpper();
    return r;
}

// Equal units skip the upper-casing; otherwise the upper-cased units decide, so "a" against "B"
// gives 65 - 66 = -1.
int FastCompareText(QStringView s, const QChar *p, int len)
{
    const qsizetype common = std::min<qsizetype>(s.size(), len);
    for (qsizetype i = 0; i < common; ++i) {
        const char16_t a = s[i].unicode(), b = p[i].unicode();
        if (a == b)
            continue;
        const char16_t ua = QChar(a).toUpper().unicode(), ub = QChar(b).toUpper().unicode();
        if (ua != ub)
            return int(ua) - int(ub);
    }
    // Equal common parts put the shorter string first: "ab" against "abc" gives -1.
    return int(s.size() - len);
}

int FastCompareStr(QStringView s, const QChar *p, int len)
{
    const qsizetype common = std::min<qsizetype>(s.size(), len);
    for (qsizetype i = 0; i < common; ++i)
        if (s[i] != p[i])
            return int(s[i].unicode()) - int(p[i].unicode());
    return int(s.size() - len);
}

int EasyCompareText(QStringView a, QStringView b)
{
    return FastCompareText(a, b.data(), int(b.size()));
}

int EasyCompareStr(QStringView a, QStringView b)
{
    return FastCompareStr(a, b.data(), int(b.size()));
}

QString RemoveTrailingLineBreak(const QString &s)
{
    QString r = s;
    // At most two characters go, in either order: "x\n\r" gives "x", while "x\n\n\n" keeps "x\n".
    for (int k = 0; k < 2 && !r.isEmpty() && (r.back() == u'\r' || r.back() == u'\n'); ++k)
        r.chop(1);
    return r;
}

void PadRightTo(QString &s, int n)
{
    if (s.size() < n)
        s.append(QString(n - s.size(), u' '));
}

int FirstNonBlankPos(const QString &s)
{
    int i = 0;
    while (i < s.size() && s[i] == u' ')
        ++i;
    // "  a" gives 3; a string of blanks only gives its length plus one.
    return i + 1;
}

QString RemoveCharsInSet(const QString &s, const TEasyCharSet &set)
{
    QString r;
    r.reserve(s.size());
    for (QChar c : s)
        if (!IsCharInSet(c, set))
            r.append(c);
    return r;
}

bool IsEMailText(const QString &s)
{
    if (StartsWithNoCase(s, "MAILTO:"))
        return true;
    const qsizetype at = s.indexOf(u'@');
    // Exactly one '@' is required, and it may not be the last character.
    if (at < 0 || s.count(u'@') != 1 || at == s.size() - 1)
        return false;
    if (s.lastIndexOf(u'.') < at)
        return false;
    const QChar next = s[at + 1];
    return next.isLetterOrNumber() || next == u'_';
}

bool HasUrlPrefix(const QString &s)
{
    for (const char *prefix : {"WWW.", "HTTP://", "HTTPS://", "GOPHER://", "FTP://", "FILE://"})
        if (StartsWithNoCase(s, prefix))
            return true;
    return false;
}

bool IsUrlText(const QString &s)
{
    return IsEMailText(s) || HasUrlPrefix(s);
}

QString TrimPunctuation(const QString &s)
{
    const auto strip = [](QChar c) {
        // Stripped are codes below 33, apostrophes and the punctuation set; letters, digits and
        // codes above 255 stop the trimming.
        return c.unicode() < 33 || c == u'\'' || IsCharInSet(c, PunctuationChars);
    };
    qsizetype from = 0, to = s.size();
    while (from < to && strip(s[from]))
        ++from;
    while (to > from && strip(s[to - 1]))
        --to;
    return s.mid(from, to - from);
}

QString TrimRightBlanks(const QString &s)
{
    const qsizetype to = TrimRightBlanks(QStringView(s)).size();
    // The original string is returned when nothing was trimmed.
    return to == s.size() ? s : s.left(to);
}

QStringView TrimRightBlanks(QStringView s)
{
    qsizetype to = s.size();
    while (to > 0 && s[to - 1].unicode() <= 32 && s[to - 1].unicode() != 1)
        --to;
    return s.first(to);
}

QString AddBackslash(const QString &s)
{
    if (s.isEmpty() || s.endsWith(u'/'))
        return s;
    return s + u'/';
}

QString StrToHex(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toHex().toUpper());
}

QByteArray HexToStr(const QString &text)
{
    // Upper-case A-F fall to the last branch: 'A' gives 65 - 55 = 10.
    const auto value = [](char16_t c) {
        if (c >= u'0' && c <= u'9')
            return int(c) - 48;
        if (c >= u'a' && c <= u'f')
            return int(c) - 87;
        return int(c) - 55;
    };
    QByteArray r;
    r.reserve(text.size() / 2);
    // Pairs are read while two digits remain, so "4A1" gives the single byte 0x4A.
    for (qsizetype i = 0; i + 1 < text.size(); i += 2)
        r.append(char((value(text[i].unicode()) << 4) + value(text[i + 1].unicode())));
    return r;
}

QString UnquoteText(const QString &s)
{
    const auto quote = [](QChar c) { return c == u'\'' || c == u'"'; };
    // The two quotes need not match, and a lone quote is kept because two characters are required.
    if (s.size() >= 2 && quote(s.front()) && quote(s.back()))
        return s.mid(1, s.size() - 2);
    return s;
}

void WriteObjectToStream(QIODevice &stream, const TEasyPersistent &instance)
{
    // The pairs are gathered first so that their count can be written ahead of them.
    QList<QPair<QString, QVariant>> values;
    instance.WriteProperties([&](const QString &name, const QVariant &value) { values.append({name, value}); });
    QDataStream out(&stream);
    // A fixed stream version lets reader and writer agree on how QVariant values are encoded.
    out.setVersion(QDataStream::Qt_6_0);
    out.writeRawData(kObjectMagic, 4);
    out << quint32(values.size());
    for (const auto &[name, value] : values)
        out << name << value;
}

bool ReadObjectFromStream(QIODevice &stream, TEasyPersistent &instance)
{
    QDataStream in(&stream);
    in.setVersion(QDataStream::Qt_6_0);
    char magic[4] = {};
    if (in.readRawData(magic, 4) != 4 || std::memcmp(magic, kObjectMagic, 4) != 0)
        return false;
    quint32 count = 0;
    in >> count;
    QList<QPair<QString, QVariant>> values;
    // Reading stops at the first stream error; the check below then rejects the whole object.
    for (quint32 i = 0; i < count && in.status() == QDataStream::Ok; ++i) {
        QString name;
        QVariant value;
        in >> name >> value;
        values.append({name, value});
    }
    if (in.status() != QDataStream::Ok)
        return false;
    // Values are applied only after every pair was read, so a failed read leaves the object
    // untouched.
    for (const auto &[name, value] : values)
        instance.ReadProperty(name, value);
    return true;
}

void SaveObjectToIniFile(const TEasyPersistent &instance, const QString &fileName, const QString &section)
{
    QBuffer buffer;
    // The object's bytes are collected in memory, then stored hex-encoded under Section.
    buffer.open(QIODevice::WriteOnly);
    WriteObjectToStream(buffer, instance);
    TEasyIniFile ini(fileName);
    ini.WriteString(section, StrToHex(buffer.data()));
}

void LoadObjectFromIniFile(TEasyPersistent &instance, const QString &fileName, const QString &section)
{
    QByteArray bytes;
    {
        TEasyIniFile ini(fileName);
        bytes = HexToStr(ini.ReadString(section, QString()));
        ini.SetFileName(QString());  // reading does not rewrite the file
    }
    // A missing value, or one shorter than two digits, leaves the object unchanged.
    if (bytes.isEmpty())
        return;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    ReadObjectFromStream(buffer, instance);
}
