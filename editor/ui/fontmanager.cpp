/*
 * Measures text for the editor core and maps characters to display cells. EasyFontHandle gives
 * each distinct font key a number, and TEasyFontManager keeps one TEasyFontItem per handle in a
 * sorted list. Each item fills its 0..255 width table and its metrics from the measurer when it is
 * built, then measures other characters lazily into a hash or a map. The manager only reaches a
 * measurer through its items, so SetMeasurer drops every item before replacing it. The cell
 * functions at the end need no font at all: they use the wide-range table and Qt's character
 * categories.
 */
#include "fontmanager.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QRawFont>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <map>

namespace {

// Process-wide table that keeps handles stable: the map finds the handle of a font key, and the
// vector turns a handle back into its font.
struct FontRegistry
{
    std::map<QString, TEasyFontHandle> Handles;
    // Grows only, so a handle stays valid for the life of the process.
    std::vector<QFont> Fonts; // index = handle - 1
};

// Made on first use, so EasyFontHandle works before any manager exists.
FontRegistry &Registry()
{
    static FontRegistry r;
    return r;
}

// Default measurer: every width is the font's horizontal advance as QFontMetrics reports it.
class QtFontMeasurer final : public TEasyFontMeasurer
{
public:
    // Each code 0..255 is measured as a single QChar, that is, as the Latin-1 character of that
    // number.
    void LowWidths(const QFont &Font, int32_t (&Widths)[256]) override
    {
        const QFontMetrics fm(Font);
        for (int c = 0; c < 256; ++c)
            Widths[c] = fm.horizontalAdvance(QChar(c));
    }
    int32_t CharWidth(const QFont &Font, char32_t Ch) override
    {
        const QFontMetrics fm(Font);
        // A code point above 0xFFFF cannot be one QChar, so it is measured as its two-unit UTF-16
        // string.
        if (Ch > 0xFFFF)
            return fm.horizontalAdvance(QString::fromUcs4(&Ch, 1));
        return fm.horizontalAdvance(QChar(char16_t(Ch)));
    }
    TEasyFontInfo TextMetrics(const QFont &Font) override
    {
        const QFontMetrics fm(Font);
        TEasyFontInfo i;
        i.OverHang = 0; // Qt synthesises styles without extra advance
        i.Ascent = fm.ascent();
        i.Descent = fm.descent();
        i.FontHeight = fm.height();
        i.AveCharWidth = fm.averageCharWidth();
        i.MaxCharWidth = fm.maxWidth();
        return i;
    }
    // Reads three signed 16-bit big-endian fields of the font's "OS/2" table and scales them from
    // font units to pixels.
    bool ScriptMetrics(const QFont &Font, int32_t &SubSize, int32_t &SubOffset, int32_t &SuperOffset) override
    {
        const QRawFont raw = QRawFont::fromFont(Font);
        if (!raw.isValid())
            return false;
        const QByteArray os2 = raw.fontTable("OS/2");
        // The last field read ends at byte 26 (offset 24 plus 2), so a shorter table is refused
        // rather than read past its end. A zero units-per-em would make the scale infinite.
        if (os2.size() < 26 || raw.unitsPerEm() <= 0)
            return false;
        const auto read = [&](int offset) {
            return int(qFromBigEndian<qint16>(reinterpret_cast<const uchar *>(os2.constData()) + offset));
        };
        // Pixels per font unit. For example, a 16 px font with 2048 units per em scales a field of
        // 1434 to about 11 px.
        const qreal scale = raw.pixelSize() / raw.unitsPerEm();
        SubSize = int32_t(std::lround(read(12) * scale));
        SubOffset = int32_t(std::lround(read(16) * scale));
        SuperOffset = int32_t(std::lround(read(24) * scale));
        return true;
    }
};

// An inclusive range of code points. kWide must stay sorted by First, because EasyCharCells
// binary-searches it.
struct WideRange
{
    char32_t First, Last;
};

// East Asian wide and full-width ranges (with the emoji shown wide).
constexpr WideRange kWide[] = {
    {0x1100, 0x115F},   {0x231A, 0x231B},   {0x2329, 0x232A},   {0x23E9, 0x23EC},   {0x23F0, 0x23F0},
    {0x23F3, 0x23F3},   {0x25FD, 0x25FE},   {0x2614, 0x2615},   {0x2648, 0x2653},   {0x267F, 0x267F},
    {0x2693, 0x2693},   {0x26A1, 0x26A1},   {0x26AA, 0x26AB},   {0x26BD, 0x26BE},   {0x26C4, 0x26C5},
    {0x26CE, 0x26CE},   {0x26D4, 0x26D4},   {0x26EA, 0x26EA},   {0x26F2, 0x26F3},   {0x26F5, 0x26F5},
    {0x26FA, 0x26FA},   {0x26FD, 0x26FD},   {0x2705, 0x2705},   {0x270A, 0x270B},   {0x2728, 0x2728},
    {0x274C, 0x274C},   {0x274E, 0x274E},   {0x2753, 0x2755},   {0x2757, 0x2757},   {0x2795, 0x2797},
    {0x27B0, 0x27B0},   {0x27BF, 0x27BF},   {0x2B1B, 0x2B1C},   {0x2B50, 0x2B50},   {0x2B55, 0x2B55},
    {0x2E80, 0x303E},   {0x3041, 0x33FF},   {0x3400, 0x4DBF},   {0x4E00, 0x9FFF},   {0xA000, 0xA4CF},
    {0xA960, 0xA97F},   {0xAC00, 0xD7A3},   {0xF900, 0xFAFF},   {0xFE10, 0xFE19},   {0xFE30, 0xFE6F},
    {0xFF00, 0xFF60},   {0xFFE0, 0xFFE6},   {0x16FE0, 0x16FE4}, {0x17000, 0x18AFF}, {0x1B000, 0x1B2FF},
    {0x1F004, 0x1F004}, {0x1F0CF, 0x1F0CF}, {0x1F18E, 0x1F18E}, {0x1F191, 0x1F19A}, {0x1F200, 0x1F251},
    {0x1F300, 0x1F64F}, {0x1F680, 0x1F6FF}, {0x1F900, 0x1F9FF}, {0x1FA70, 0x1FAFF}, {0x20000, 0x2FFFD},
    {0x30000, 0x3FFFD},
};

} // namespace

// Fonts with equal QFont::key() share a handle. A new font's handle is the vector size after the
// push, so the first font gets 1 and 0 is never handed out.
TEasyFontHandle EasyFontHandle(const QFont &Font)
{
    FontRegistry &r = Registry();
    const QString key = Font.key();
    auto it = r.Handles.find(key);
    if (it != r.Handles.end())
        return it->second;
    r.Fonts.push_back(Font);
    const TEasyFontHandle h = TEasyFontHandle(r.Fonts.size());
    r.Handles.emplace(key, h);
    return h;
}

QFont EasyFontFromHandle(TEasyFontHandle Handle)
{
    const FontRegistry &r = Registry();
    // An out-of-range handle, or 0, gives the system fixed font instead of failing.
    if (Handle == 0 || Handle > r.Fonts.size())
        return QFontDatabase::systemFont(QFontDatabase::FixedFont);
    return r.Fonts[Handle - 1];
}

std::unique_ptr<TEasyFontMeasurer> MakeQtFontMeasurer() { return std::make_unique<QtFontMeasurer>(); }

// --- TWordToIntHash

TWordToIntHash::TWordToIntHash(int ASize) : FBuckets(size_t(std::max(ASize, 1)), -1) {}

// Chains are singly linked through Entry::Next, starting at bucket Key % bucket count and ending
// at -1. For example, with 256 buckets the keys 0x0141 and 0x0241 share bucket 0x41.
int TWordToIntHash::Lookup(uint16_t Key) const
{
    int32_t i = FBuckets[Key % FBuckets.size()];
    while (i != -1) {
        if (FTable[size_t(i)].Key == Key)
            return i;
        i = FTable[size_t(i)].Next;
    }
    return -1;
}

int32_t TWordToIntHash::GetTable(uint16_t Key) const
{
    const int i = Lookup(Key);
    if (i < 0)
        throw EEasyHashError(QStringLiteral("No such item for %1").arg(Key));
    return FTable[size_t(i)].Value;
}

// Overwrites the value of an existing key. Otherwise it appends the entry at the tail of its
// chain. Entries are never removed, so the indexes stored in the chains stay valid.
void TWordToIntHash::SetTable(uint16_t Key, int32_t Value)
{
    int32_t *link = &FBuckets[Key % FBuckets.size()];
    while (*link != -1) {
        Entry &e = FTable[size_t(*link)];
        if (e.Key == Key) {
            e.Value = Value;
            return;
        }
        link = &e.Next;
    }
    *link = int32_t(FTable.size()); // link first: the push may move the table
    FTable.push_back({Key, Value, -1});
}

// --- TEasyFontItem

TEasyFontItem::TEasyFontItem(TEasyFontHandle Handle, TEasyFontMeasurer &Measurer)
    : FFontHandle(Handle), FFont(EasyFontFromHandle(Handle)), FMeasurer(Measurer)
{
    // Every width and metric of the 0..255 codes is taken once, here. Later calls for those codes
    // never reach the measurer.
    FMeasurer.LowWidths(FFont, FBuffWidths);
    FFontInfo = FMeasurer.TextMetrics(FFont);
    int32_t subSize = 0, subOffset = 0, superOffset = 0;
    if (!FMeasurer.ScriptMetrics(FFont, subSize, subOffset, superOffset))
        subSize = subOffset = superOffset = 0;
    // A zero from the font counts as missing, just like a failed read. For example, FontHeight 18
    // and Ascent 14 give SubSize 12, SubOffset 2 and SuperOffset 7. The 64-bit product keeps a
    // huge height from overflowing.
    FFontInfo.SubSize = subSize != 0 ? subSize : int32_t(qint64(FFontInfo.FontHeight) * 2 / 3);
    FFontInfo.SubOffset = subOffset != 0 ? subOffset : FFontInfo.FontHeight / 8;
    FFontInfo.SuperOffset = superOffset != 0 ? superOffset : FFontInfo.Ascent / 2;
}

// Codes under 256 come from the prefilled table. Other BMP units are measured once and then kept
// in FHash.
int32_t TEasyFontItem::GetCharWidth(QChar AChar)
{
    const uint16_t code = AChar.unicode();
    if (code < 256)
        return FBuffWidths[code];
    if (FHash.Exists(code))
        return FHash.GetTable(code);
    const int32_t w = AddCharWidth(code);
    FHash.SetTable(code, w);
    return w;
}

// BMP code points share the UTF-16 path. Supplementary ones get their own map, because FHash only
// takes 16-bit keys.
int32_t TEasyFontItem::GetCodePointWidth(char32_t Ch)
{
    if (Ch <= 0xFFFF)
        return GetCharWidth(QChar(char16_t(Ch)));
    auto it = FSupplementary.find(Ch);
    if (it != FSupplementary.end())
        return it->second;
    const int32_t w = AddCharWidth(Ch);
    FSupplementary.emplace(Ch, w);
    return w;
}

// Each call is counted, so MeasureCount shows how many widths the cache failed to supply.
int32_t TEasyFontItem::AddCharWidth(char32_t Ch)
{
    ++FMeasureCount;
    return FMeasurer.CharWidth(FFont, Ch);
}

qint64 TEasyFontList::CompareByKey(TEasyFontItem *Item, qint64 Key) const
{
    // Handles compare as unsigned 32-bit values, which keeps the list in ascending handle order
    // for FindByKey.
    const quint32 a = Item->FontHandle(), b = quint32(Key);
    return a > b ? 1 : (a < b ? -1 : 0);
}

qint64 TEasyFontList::Compare(TEasyFontItem *Item1, TEasyFontItem *Item2) const
{
    return CompareByKey(Item1, Item2->FontHandle());
}

// --- TEasyFontManager

TEasyFontManager::TEasyFontManager(std::unique_ptr<TEasyFontMeasurer> Measurer) : FMeasurer(std::move(Measurer)) {}

TEasyFontManager::~TEasyFontManager() = default;

void TEasyFontManager::SetMeasurer(std::unique_ptr<TEasyFontMeasurer> Measurer)
{
    // The items hold references to the old measurer, so they are cleared (the list deletes them in
    // Notify) before it is replaced. A null argument installs the Qt measurer.
    FFontList.Clear();
    FCachedIndex = 0;
    FMeasurer = Measurer ? std::move(Measurer) : MakeQtFontMeasurer();
}

TEasyFontItem *TEasyFontManager::FindItem(TEasyFontHandle AFont)
{
    // Runs of calls for one font skip the list search: the index found last is checked first.
    if (FCachedIndex >= 0 && FCachedIndex < FFontList.Count() && FFontList[FCachedIndex]->FontHandle() == AFont)
        return FFontList[FCachedIndex];
    int index = 0;
    if (FFontList.FindByKey(AFont, index)) {
        FCachedIndex = index;
        return FFontList[index];
    }
    // A handle not yet in the list gets a new item, which measures its font at once. The list is
    // sorted, so the cached index becomes the position Add reports.
    auto *item = new TEasyFontItem(AFont, *FMeasurer);
    FCachedIndex = FFontList.Add(item);
    return item;
}

namespace {

// Width of the character at i (a surrogate pair as one); Units := its length.
int32_t CharAt(TEasyFontItem &Item, const QChar *s, int i, int len, int &units)
{
    // A high surrogate at the end of the range, or one not followed by a low surrogate, is
    // measured as a single unit.
    if (s[i].isHighSurrogate() && i + 1 < len && s[i + 1].isLowSurrogate()) {
        units = 2;
        return Item.GetCodePointWidth(QChar::surrogateToUcs4(s[i], s[i + 1]));
    }
    units = 1;
    return Item.GetCharWidth(s[i]);
}

} // namespace

int TEasyFontManager::GetWidth(TEasyFontHandle AFont, const QChar *AStr, int ALen)
{
    PEasyFontInfo info = nullptr;
    return GetWidthWithInfo(AFont, AStr, ALen, info);
}

// The item is found or made, and Info is set, even when ALen <= 0 and the loop adds nothing.
int TEasyFontManager::GetWidthWithInfo(TEasyFontHandle AFont, const QChar *AStr, int ALen, PEasyFontInfo &Info)
{
    TEasyFontItem *item = FindItem(AFont);
    Info = &item->FontInfo();
    int sum = 0;
    for (int i = 0, units = 1; i < ALen; i += units)
        sum += CharAt(*item, AStr, i, ALen, units);
    return sum;
}

// For example, with widths 5, 5, 5 and AWidth 12, the third character overflows (sum 15). The
// space left is 12 - 10 = 2, which is not more than 5 / 2, so 2 is returned with ARealWidth 10.
// With AWidth 13 the space left is 3, so 3 is returned with ARealWidth 15.
int TEasyFontManager::GetCharsInWidth(TEasyFontHandle AFont, const QChar *AStr, int ALen, int AWidth, bool AExact,
                                      int &ARealWidth)
{
    TEasyFontItem *item = FindItem(AFont);
    int sum = 0;
    for (int i = 0, units = 1; i < ALen; i += units) {
        const int w = CharAt(*item, AStr, i, ALen, units);
        sum += w;
        if (sum <= AWidth)
            continue;
        ARealWidth = sum - w;
        if (AExact || AWidth - (sum - w) <= w / 2)
            return i;
        ARealWidth = sum;
        return i + units;
    }
    ARealWidth = sum;
    // Everything fitted; a negative ALen reports 0 units.
    return std::max(ALen, 0);
}

PEasyFontInfo TEasyFontManager::GetFontInfo(TEasyFontHandle AFont) { return &FindItem(AFont)->FontInfo(); }

TEasyFontManager &FontManager()
{
    // One manager, with the Qt measurer, made on first call and kept for the process.
    static TEasyFontManager manager;
    return manager;
}

int FontManagerTextWidth(TEasyFontHandle AFont, const QChar *AStr, int ALen, PEasyFontInfo &Info)
{
    // Returning early leaves Info untouched and does not make a cache entry for the font.
    if (ALen == 0)
        return 0;
    return FontManager().GetWidthWithInfo(AFont, AStr, ALen, Info);
}

PEasyFontInfo FontManagerFontInfo(TEasyFontHandle AFont) { return FontManager().GetFontInfo(AFont); }
PEasyFontInfo FontManagerFontInfo(const QFont &AFont) { return FontManagerFontInfo(EasyFontHandle(AFont)); }

int EasyCharCells(char32_t Ch)
{
    // Nothing below 0x300 is wide or combining, so those codes skip the category lookup.
    if (Ch < 0x300)
        return 1;
    // A combining mark sits in the cell of the character before it.
    const QChar::Category cat = QChar::category(Ch);
    if (cat == QChar::Mark_NonSpacing || cat == QChar::Mark_Enclosing)
        return 0;
    if (Ch < 0x1100)
        return 1;
    // Finds the first range starting after Ch; the range before it is the only one that can hold
    // Ch.
    const auto it = std::upper_bound(std::begin(kWide), std::end(kWide), Ch,
                                     [](char32_t c, const WideRange &r) { return c < r.First; });
    if (it == std::begin(kWide))
        return 1;
    // For example, 0x4E2D finds {0x4E00, 0x9FFF} before the upper bound and gives 2. 0x3040 lies
    // after {0x2E80, 0x303E} ends and gives 1.
    return Ch <= (it - 1)->Last ? 2 : 1;
}

int EasyUnitCells(QStringView S, qsizetype Index)
{
    if (Index < 0 || Index >= S.size())
        return 0;
    const QChar c = S[Index];
    // The low half of a pair gives 0, because its high half already counted the pair's cells.
    if (c.isLowSurrogate() && Index > 0 && S[Index - 1].isHighSurrogate())
        return 0;
    if (c.isHighSurrogate() && Index + 1 < S.size() && S[Index + 1].isLowSurrogate())
        return EasyCharCells(QChar::surrogateToUcs4(c, S[Index + 1]));
    return EasyCharCells(c.unicode());
}

int EasyTextCells(QStringView S)
{
    int cells = 0;
    for (qsizetype i = 0; i < S.size(); ++i)
        cells += EasyUnitCells(S, i);
    return cells;
}

// A quick, broad test: any unit at 0x300 or above counts, surrogates included, so false proves
// that every unit takes one cell.
bool EasyHasWideUnits(QStringView S, qsizetype From, qsizetype To)
{
    if (To < 0 || To > S.size())
        To = S.size();
    for (qsizetype i = std::max<qsizetype>(From, 0); i < To; ++i)
        if (S[i].unicode() >= 0x300)
            return true;
    return false;
}

int EasyIndexToCells(QStringView S, qsizetype Index)
{
    // A negative index is returned unchanged, as a negative cell count.
    if (Index <= 0)
        return int(Index);
    const qsizetype inText = std::min(Index, S.size());
    // Columns past the end of the text count one cell each. For example, index 5 in "a中" gives 3
    // cells for the text plus 3 more.
    qint64 cells = Index - inText;
    if (!EasyHasWideUnits(S, 0, inText))
        cells += inText;
    else
        for (qsizetype i = 0; i < inText; ++i)
            cells += EasyUnitCells(S, i);
    // Capped at INT_MAX, so a huge index cannot wrap to a negative cell.
    return int(std::min<qint64>(cells, 2147483647));
}

// For example, in "a中b" cell 2 gives index 1 with CellStart 1, because the wide character covers
// cells 1 and 2. Cell 5 lies past the text's 4 cells and gives index 3 + 1 = 4 with CellStart 5.
int EasyCellsToIndex(QStringView S, int Cells, int &CellStart)
{
    if (Cells <= 0) {
        CellStart = 0;
        return 0;
    }
    // When every unit takes one cell, cells and indexes are equal.
    if (!EasyHasWideUnits(S)) {
        CellStart = Cells;
        return Cells;
    }
    int acc = 0;
    for (qsizetype i = 0; i < S.size(); ++i) {
        const int w = EasyUnitCells(S, i);
        // Units taking no cell (the low half of a pair, combining marks) cannot begin a cell, so
        // they are skipped.
        if (w == 0)
            continue;
        if (Cells < acc + w) {
            CellStart = acc;
            return int(i);
        }
        acc += w;
    }
    CellStart = Cells;
    return int(S.size()) + (Cells - acc);
}
