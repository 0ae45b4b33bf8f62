/*
 * Converts between colour integers (00BBGGRR) and the colour texts of HTML and CSS, and does HSL
 * arithmetic. ParseColorText is the path for texts: rgb and hsl functions become a hex text, names
 * are replaced through the colour table, and anything that is not a hex text after that is
 * dropped. The name table is read from colors.ini and kept in a mutex-guarded cache that is read
 * again when the file's path, modification time or size changes. System colours go through an
 * installed resolver, or through a fixed table when none is installed.
 */
#include "colors.h"

#include "programfolder.h"
#include "stringprocs.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLocale>
#include <QMutex>
#include <QMutexLocker>

#include <cmath>

namespace {

// Light defaults of the system colours, used until the widgets library
// installs a resolver (00BBGGRR).
constexpr TColor DefaultSystemColors[31] = {
    0xC8C8C8, 0x000000, 0xD77800, 0xDBCDBF, 0xF0F0F0, 0xFFFFFF, 0x646464, 0x000000,
    0x000000, 0xFFFFFF, 0xB4B4B4, 0xFCF7F4, 0xABABAB, 0xD77800, 0xFFFFFF, 0xF0F0F0,
    0xA0A0A0, 0x6D6D6D, 0x000000, 0x000000, 0xFFFFFF, 0x696969, 0xE3E3E3, 0x000000,
    0xE1FFFF, 0xB5B5B5, 0xCC6600, 0xEAD1B9, 0xF2E4D7, 0xD77800, 0xF0F0F0,
};

// Guards systemColorResolver; ResolveSystemColor copies the function under the lock and calls the
// copy after releasing it.
QMutex resolverMutex;
std::function<TColor(int)> systemColorResolver;

// Under the default rounding mode nearbyint rounds halves to even: 0.5 gives 0, 1.5 gives 2 and
// 2.5 gives 2.
int RoundHalfEven(double v)
{
    return int(std::nearbyint(v));
}

// The HLS helper for one channel. h is wrapped only once into 0..1. The value rises from m1 to m2
// over the first sixth, stays at m2 up to one half, and falls back to m1 by two thirds. Example:
// m1 0, m2 1, h 1/12 gives 0.5.
double HueToColorValue(double m1, double m2, double h)
{
    if (h < 0)
        h += 1;
    else if (h > 1)
        h -= 1;
    if (6 * h < 1)
        return m1 + (m2 - m1) * 6 * h;
    if (2 * h < 1)
        return m2;
    if (3 * h < 2)
        return m1 + (m2 - m1) * (2.0 / 3.0 - h) * 6;
    return m1;
}

int HueToColorByte(double m1, double m2, double h)
{
    return RoundHalfEven(HueToColorValue(m1, m2, h) * 255);
}

// Only one leading "#" is removed, so "##F00" keeps one.
QString StripOneHash(const QString &S)
{
    return S.startsWith(u'#') ? S.mid(1) : S;
}

// "F80" becomes "FF8800"; other texts stay.
QString ExpandShortHex(const QString &S)
{
    // Only texts of exactly three characters are doubled; a four-digit text is returned unchanged.
    if (S.size() != 3)
        return S;
    QString r;
    for (QChar c : S)
        r += QString(2, c);
    return r;
}

// An empty view counts as all hex; callers check the length separately.
bool AllHex(QStringView S)
{
    for (QChar c : S) {
        const char16_t u = c.unicode();
        if (!((u >= '0' && u <= '9') || (u >= 'a' && u <= 'f') || (u >= 'A' && u <= 'F')))
            return false;
    }
    return true;
}

// ---- the colour table ----

struct ColorTable {
    // Values are kept exactly as they follow "=", without trimming; LookupColorName trims its
    // result, LookupNamedColor does not.
    QHash<QString, QString> nameToColor; // keys lower-cased
    QHash<QString, QString> colorToName; // keys lower-cased
};

// path, modified and size identify the file version that table was read from; a missing file is
// recorded as a null time and size -1.
struct ColorTableCache {
    QMutex mutex;
    QString path;
    QDateTime modified;
    qint64 size = -1;
    bool loaded = false;
    ColorTable table;
};

ColorTableCache &Cache()
{
    // A function-local static, so it is constructed once, on first use, even when several threads
    // call at the same time.
    static ColorTableCache cache;
    return cache;
}

// Reads the two sections of the table. The file is UTF-8 (a BOM is skipped);
// the first occurrence of a name wins, as in every data file.
ColorTable ReadColorTable(const QString &path)
{
    ColorTable t;
    QFile f(path);
    // A missing or unreadable file gives empty sections, so every lookup returns a null text.
    if (!f.open(QIODevice::ReadOnly))
        return t;
    QString text = QString::fromUtf8(f.readAll());
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    QHash<QString, QString> *section = nullptr;
    const QStringList lines = text.split(u'\n');
    for (QString line : lines) {
        // Removing a trailing CR lets files with CRLF line ends read the same as LF files.
        if (line.endsWith(u'\r'))
            line.chop(1);
        const QString trimmed = line.trimmed();
        // Header names are compared ignoring case. An unknown header turns reading off until the
        // next known one.
        if (trimmed.startsWith(u'[') && trimmed.endsWith(u']')) {
            const QString name = trimmed.mid(1, trimmed.size() - 2).trimmed();
            if (name.compare(QStringLiteral("NameToColor"), Qt::CaseInsensitive) == 0)
                section = &t.nameToColor;
            else if (name.compare(QStringLiteral("ColorToName"), Qt::CaseInsensitive) == 0)
                section = &t.colorToName;
            else
                section = nullptr;
            continue;
        }
        const qsizetype eq = line.indexOf(u'=');
        // Lines before any known section, lines without "=" and lines that begin with "=" are
        // skipped.
        if (!section || eq <= 0)
            continue;
        const QString key = line.left(eq).trimmed().toLower();
        // If a key is repeated, the later lines do not replace the first value.
        if (!section->contains(key))
            section->insert(key, line.mid(eq + 1));
    }
    return t;
}

// The value of Key in a section of the table, or a null text.
QString TableValue(bool nameSection, const QString &Key)
{
    ColorTableCache &c = Cache();
    // The path is built again on every call, so a changed data folder also forces a fresh read.
    const QString path = ProgramDataFolder() + QStringLiteral("/colors.ini");
    const QFileInfo info(path);
    QMutexLocker lock(&c.mutex);
    const QDateTime modified = info.exists() ? info.lastModified() : QDateTime();
    const qint64 size = info.exists() ? info.size() : -1;
    // Any difference in path, time or size forces a reread. Example: an edit that keeps the file
    // size but changes its time still reloads the table.
    if (!c.loaded || c.path != path || c.modified != modified || c.size != size) {
        c.table = ReadColorTable(path);
        c.path = path;
        c.modified = modified;
        c.size = size;
        c.loaded = true;
    }
    const QHash<QString, QString> &h = nameSection ? c.table.nameToColor : c.table.colorToName;
    // The key is trimmed and lower-cased to match the lower-cased keys stored by ReadColorTable.
    const auto it = h.constFind(Key.trimmed().toLower());
    return it == h.constEnd() ? QString() : *it;
}

// Reads one component of rgb()/hsl(): an integer, or a percentage that
// becomes 0-255 (rgb) or stays a percentage (hsl).
int ParseColorComponent(const QString &Part, bool Hsl)
{
    // Without "%", the part must be a whole number. Texts such as "0.5" or "x" fail toInt and give
    // 0.
    QString s = Part.trimmed();
    const qsizetype pc = s.indexOf(u'%');
    if (pc < 0) {
        bool ok = false;
        const int v = s.toInt(&ok);
        return ok ? v : 0;
    }
    s.remove(pc, 1);
    bool ok = false;
    int n = s.trimmed().toInt(&ok);
    if (!ok)
        n = 0;
    // The 64-bit product avoids overflow, and the division truncates: 50% gives 12750/100 = 127,
    // and 100% gives 255.
    return Hsl ? n : int(qint64(n) * 255 / 100);
}

// Text must begin with FuncName + "("; gives the components and, when there is
// a fourth, its text.
bool ParseColorFunction(const QString &Text, const QString &FuncName, int &A, int &B, int &C,
                        QString &Fourth, bool &HasFourth)
{
    const QString open = FuncName + u'(';
    // The test is case-sensitive, and "rgb(" does not match "rgba(...)" because "a" follows "rgb".
    // That is why ParseColorText tries both names.
    if (!Text.startsWith(open))
        return false;
    QString inner = Text.mid(open.size());
    const qsizetype close = inner.indexOf(u')');
    if (close >= 0)
        inner.remove(close, 1);
    // Split as the shared splitter does: no empty last piece.
    QStringList parts = inner.split(u',');
    // Only one empty last piece is dropped, so "1,2,3," gives three pieces.
    if (!parts.isEmpty() && parts.last().isEmpty())
        parts.removeLast();
    // With fewer than three pieces the form is not recognised, and ParseColorText goes on to its
    // other cases.
    if (parts.size() < 3)
        return false;
    // True for both "hsl" and "hsla", so their percentages stay 0-100.
    const bool hsl = FuncName.startsWith(QStringLiteral("hsl"));
    A = ParseColorComponent(parts[0], hsl);
    B = ParseColorComponent(parts[1], hsl);
    C = ParseColorComponent(parts[2], hsl);
    // A fifth piece or any later one is ignored.
    HasFourth = parts.size() > 3;
    if (HasFourth)
        Fourth = parts[3];
    return true;
}

QString HexByte(int v)
{
    // Negative components keep their sign, so the result fails IsHexColor.
    QString s = QString::number(std::abs(qint64(v)), 16).toUpper();
    // Values 0-255 give two upper-case digits, for example 10 gives "0A".
    if (s.size() < 2)
        s.prepend(u'0');
    return v < 0 ? u'-' + s : s;
}

// Reads the alpha: a CSS number with a full stop, else in the user's format.
QString AlphaFromText(const QString &Text)
{
    const QString t = Text.trimmed();
    bool ok = false;
    // The C locale reads "0.5". If that fails, the user's locale is tried (for example "0,5").
    // Unreadable text gives 0, and the shortest form turns "0.50" into "0.5".
    double v = QLocale::c().toDouble(t, &ok);
    if (!ok)
        v = QLocale().toDouble(t, &ok);
    if (!ok)
        v = 0;
    return QString::number(v, 'g', QLocale::FloatingPointShortest);
}

} // namespace

TColor SwapRedBlue(TColor Color)
{
    const quint32 c = quint32(Color);
    // Example: 0x00112233 becomes 0x00332211. The top byte is dropped, so a system colour loses
    // its marker.
    return TColor(((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF));
}

TColor SwapRedBlueBytes(TColor Color)
{
    return SwapRedBlue(Color);
}

void SplitColorRGB(TColor Color, int &R, int &G, int &B)
{
    const quint32 c = quint32(Color);
    R = int(c & 0xFF);
    G = int((c >> 8) & 0xFF);
    B = int((c >> 16) & 0xFF);
}

TColor MakeColorRGB(int R, int G, int B)
{
    // Nothing is clamped: a component outside 0-255 spills into the neighbouring byte.
    return TColor(R + G * 256 + B * 65536);
}

TColor HSLToColor(int Hue, int Sat, int Lum)
{
    // Hue is not clamped. h can exceed 1, and HueToColorValue wraps it only once.
    Sat = std::clamp(Sat, 0, HSLMaxSat);
    Lum = std::clamp(Lum, 0, HSLMaxLum);
    const double h = double(Hue) / HSLMaxHue;
    const double s = double(Sat) / HSLMaxSat;
    const double l = double(Lum) / HSLMaxLum;
    // Zero saturation gives a grey, with every channel equal to round(l × 255).
    if (s == 0) {
        const int g = RoundHalfEven(l * 255);
        return MakeColorRGB(g, g, g);
    }
    // Example: HSLToColor(0, 100, 50) gives l 0.5 and s 1, so m2 is 1 and m1 is 0. Red is sampled
    // at 1/3 and gives 255; green at 0 gives 0; blue at −1/3, wrapped to 2/3, gives 0. The result
    // is 0x0000FF.
    const double m2 = l <= 0.5 ? l * (1 + s) : l + s - l * s;
    const double m1 = 2 * l - m2;
    return MakeColorRGB(HueToColorByte(m1, m2, h + 1.0 / 3.0), HueToColorByte(m1, m2, h),
                        HueToColorByte(m1, m2, h - 1.0 / 3.0));
}

void ColorToHSL(TColor Color, int &Hue, int &Sat, int &Lum)
{
    // The steps of the usual HLS conversion, in this order, so that halves
    // round alike everywhere.
    int r8, g8, b8;
    SplitColorRGB(Color, r8, g8, b8);
    const double r = r8 / 255.0, g = g8 / 255.0, b = b8 / 255.0;
    const double mx = std::max({r, g, b}), mn = std::min({r, g, b});
    const double sum = mx + mn, range = mx - mn;
    const double l = sum / 2.0;
    double h = 0, s = 0;
    // When all three channels are equal (a grey), hue and saturation stay 0.
    if (mx != mn) {
        s = l <= 0.5 ? range / sum : range / (2.0 - mx - mn);
        // Example: pure red 0x0000FF gives mx 1, mn 0, l 0.5 and s 1. Since r is the maximum, h =
        // bc − gc = 1 − 1 = 0. The result is 0, 100, 50.
        const double rc = (mx - r) / range, gc = (mx - g) / range, bc = (mx - b) / range;
        if (r == mx)
            h = bc - gc;
        else if (g == mx)
            h = 2.0 + rc - bc;
        else
            h = 4.0 + gc - rc;
        // fmod with the +1 correction moves a negative hue, which occurs when red is the maximum
        // and blue exceeds green, into 0..1.
        h = std::fmod(h / 6.0, 1.0);
        if (h < 0)
            h += 1.0;
    }
    // h stays below 1, but it can still round to 360 when it lies within half a degree of a full
    // turn.
    Hue = RoundHalfEven(h * HSLMaxHue);
    Sat = RoundHalfEven(s * HSLMaxSat);
    Lum = RoundHalfEven(l * HSLMaxLum);
}

TColor HexToColor(const QString &Text)
{
    QString s = StripOneHash(Text);
    if (s.isEmpty())
        return NoColorValue;
    // After expansion, texts of four or five digits are rejected. Digits beyond the sixth are
    // ignored, so "#11223344" gives 0x00332211.
    s = ExpandShortHex(s);
    if (s.size() < 6)
        return NoColorValue;
    const QStringView digits = QStringView(s).left(6);
    if (!AllHex(digits))
        return NoColorValue;
    // Cannot fail here, because AllHex has already checked the six digits.
    const uint rgb = digits.toUInt(nullptr, 16);
    return MakeColorRGB(int((rgb >> 16) & 0xFF), int((rgb >> 8) & 0xFF), int(rgb & 0xFF));
}

QString ColorToHex(TColor Color)
{
    // Any other value, a system colour included, is formatted from its low three bytes only.
    if (Color == NoColorValue)
        return QString();
    int r, g, b;
    SplitColorRGB(Color, r, g, b);
    return QStringLiteral("#%1%2%3")
        .arg(r, 2, 16, QChar(u'0'))
        .arg(g, 2, 16, QChar(u'0'))
        .arg(b, 2, 16, QChar(u'0'))
        .toUpper();
}

QString ColorToHexResolved(TColor Color)
{
    return ColorToHex(ResolveSystemColor(Color));
}

QString RgbHexToBgrHex(const QString &Text)
{
    // Expects a bare six-digit text: the first and third pairs are exchanged, so "112233" gives
    // "332211". No "#" is removed and the length is not checked.
    return Text.mid(4, 2) + Text.mid(2, 2) + Text.mid(0, 2);
}

bool IsHexColor(const QString &Text)
{
    const QString s = ExpandShortHex(StripOneHash(Text));
    // Eight digits are accepted as well, although HexToColor reads only the first six.
    return (s.size() == 6 || s.size() == 8) && AllHex(s);
}

bool IsColorValue(const QString &Text)
{
    if (IsHexColor(Text))
        return true;
    for (const char *prefix : {"rgb(", "hsl(", "rgba(", "hsla("})
        if (Text.startsWith(QLatin1String(prefix)) && Text.contains(u')'))
            return true;
    return false;
}

QString LookupColorName(const QString &HexText)
{
    // The ColorToName keys are bare hex texts, so "#FF0000" and "ff0000" find the same entry. A
    // missing entry gives "".
    return TableValue(false, StripOneHash(HexText)).trimmed();
}

QString LookupNamedColor(const QString &Name)
{
    const QString key = StripOneHash(Name);
    const QString v = TableValue(true, key);
    return v.isNull() ? key : v;
}

void ParseColorText(const QString &Text, QString &AlphaText, QString &ColorText)
{
    // Defaults: alpha "1", and the colour is the original text, which is used as it stands when no
    // function form matches.
    AlphaText = QStringLiteral("1");
    ColorText = Text;
    // Only the function parsing uses the lowered and trimmed text; name lookups ignore case on
    // their own.
    const QString t = Text.toLower().trimmed();
    int a = 0, b = 0, c = 0;
    QString fourth;
    bool hasFourth = false;
    if (ParseColorFunction(t, QStringLiteral("rgb"), a, b, c, fourth, hasFourth)
        || ParseColorFunction(t, QStringLiteral("rgba"), a, b, c, fourth, hasFourth)) {
        // Example: "rgb(255, 0, 10)" gives "#FF000A".
        ColorText = u'#' + HexByte(a) + HexByte(b) + HexByte(c);
    } else if (ParseColorFunction(t, QStringLiteral("hsl"), a, b, c, fourth, hasFourth)
               || ParseColorFunction(t, QStringLiteral("hsla"), a, b, c, fourth, hasFourth)) {
        ColorText = ColorToHex(HSLToColor(a, b, c));
    } else {
        hasFourth = false;
    }
    if (hasFourth)
        AlphaText = AlphaFromText(fourth);
    // A hex text usually has no NameToColor entry, so it comes back without its "#": "#FF000A"
    // becomes "FF000A". A three-digit "F80" stays three digits, because the check below accepts it
    // after expanding it without storing the expansion.
    ColorText = LookupNamedColor(ColorText);
    // Unknown names and unreadable texts end as "".
    if (!IsHexColor(ColorText))
        ColorText.clear();
}

QString ParseColorTextToHex(const QString &Text)
{
    QString alpha, color;
    ParseColorText(Text, alpha, color);
    return color;
}

QString FormatColorText(TColor Color, int Format, const QString &AlphaText)
{
    // System colours are not resolved here; their low bytes are formatted as they are.
    int r, g, b;
    SplitColorRGB(Color, r, g, b);
    int h, s, l;
    switch (Format) {
    case 0:
    case 1:
        return ColorToHex(Color);
    case 2:
        return QStringLiteral("rgb(%1, %2, %3)").arg(r).arg(g).arg(b);
    case 3:
        // AlphaText is inserted verbatim. Example: pure red in Format 5 with "0.5" gives "hsla(0,
        // 100%, 50%, 0.5)".
        return QStringLiteral("rgba(%1, %2, %3, %4)").arg(r).arg(g).arg(b).arg(AlphaText);
    case 4:
        ColorToHSL(Color, h, s, l);
        return QStringLiteral("hsl(%1, %2%, %3%)").arg(h).arg(s).arg(l);
    case 5:
        ColorToHSL(Color, h, s, l);
        return QStringLiteral("hsla(%1, %2%, %3%, %4)").arg(h).arg(s).arg(l).arg(AlphaText);
    default:
        return QString();
    }
}

TColor ResolveSystemColor(TColor Color)
{
    // NoColorValue has top byte 1F, so it passes through unchanged, like every ordinary RGB value.
    if (((quint32(Color) >> 24) & 0xFF) != 0xFF)
        return Color;
    const int index = int(quint32(Color) & 0xFF);
    std::function<TColor(int)> resolver;
    {
        QMutexLocker lock(&resolverMutex);
        resolver = systemColorResolver;
    }
    // The resolver's top byte is masked off, so the result is always a plain RGB value.
    if (resolver)
        return resolver(index) & 0xFFFFFF;
    // Indices 31-255 without a resolver give 0.
    return index < int(std::size(DefaultSystemColors)) ? DefaultSystemColors[index] : 0;
}

void SetSystemColorResolver(std::function<TColor(int Index)> Resolver)
{
    QMutexLocker lock(&resolverMutex);
    // Installing an empty function brings back the fixed defaults, because ResolveSystemColor then
    // finds no resolver.
    systemColorResolver = std::move(Resolver);
}
