// The shared cache of character widths and font metrics of the editor.
//
// A font is known by its handle (EasyFontHandle): one handle per distinct
// font description, never reused for another font, so cached widths can
// never belong to a different font. Widths of the codes 0..255 are measured
// once per font, other characters once per font on first use; a surrogate
// pair is one character, measured as its code point. Only the UI thread uses
// the manager.
//
// Display cells: the editor draws every character in whole cells of the
// fixed-pitch grid; East Asian wide and full-width characters take two cells,
// a surrogate pair one character (EasyCharCells, EasyTextCells).
#pragma once

#include "easyclasses.h"

#include <QFont>
#include <QString>

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <unordered_map>
#include <vector>

using TEasyFontHandle = uint32_t;

// The handle of Font's description (family, size, style ...): equal fonts
// share one handle. 0 is never a handle.
TEasyFontHandle EasyFontHandle(const QFont &Font);
// The font of a handle; the system fixed font for an unknown handle.
QFont EasyFontFromHandle(TEasyFontHandle Handle);

struct TEasyFontInfo
{
    int32_t OverHang = 0;
    int32_t Ascent = 0;
    int32_t Descent = 0;
    int32_t AveCharWidth = 0;
    int32_t FontHeight = 0;
    int32_t MaxCharWidth = 0;
    int32_t SubSize = 0;
    int32_t SubOffset = 0;
    int32_t SuperOffset = 0;
};
using PEasyFontInfo = const TEasyFontInfo *;

class EEasyHashError : public std::runtime_error
{
public:
    explicit EEasyHashError(const QString &message) : std::runtime_error(message.toStdString()) {}
};

// A map from 16-bit keys to 32-bit values: a fixed number of buckets, each
// the head of a chain through an append-only entry table.
class TWordToIntHash
{
public:
    explicit TWordToIntHash(int ASize);
    bool Exists(uint16_t Key) const { return Lookup(Key) >= 0; }
    // Raises "No such item for %d" for a missing key.
    int32_t GetTable(uint16_t Key) const;
    void SetTable(uint16_t Key, int32_t Value);
    int EntryCount() const { return int(FTable.size()); }
    int BucketCount() const { return int(FBuckets.size()); }

private:
    struct Entry
    {
        uint16_t Key;
        int32_t Value;
        int32_t Next;
    };
    int Lookup(uint16_t Key) const;
    std::vector<int32_t> FBuckets;
    std::vector<Entry> FTable;
};

// The device side of measuring. The default measurer asks Qt; tests may put
// in one with known widths.
class TEasyFontMeasurer
{
public:
    virtual ~TEasyFontMeasurer() = default;
    // Advance widths of the codes 0..255.
    virtual void LowWidths(const QFont &Font, int32_t (&Widths)[256]) = 0;
    // Advance width of one character (a code point, possibly above 0xFFFF).
    virtual int32_t CharWidth(const QFont &Font, char32_t Ch) = 0;
    // OverHang, Ascent, Descent, AveCharWidth, FontHeight, MaxCharWidth.
    virtual TEasyFontInfo TextMetrics(const QFont &Font) = 0;
    // The subscript size, subscript offset and superscript offset from the
    // font's outline tables; false when the font has none.
    virtual bool ScriptMetrics(const QFont &Font, int32_t &SubSize, int32_t &SubOffset, int32_t &SuperOffset) = 0;
};
std::unique_ptr<TEasyFontMeasurer> MakeQtFontMeasurer();

// The cache entry of one font.
class TEasyFontItem
{
public:
    TEasyFontItem(TEasyFontHandle Handle, TEasyFontMeasurer &Measurer);
    TEasyFontHandle FontHandle() const { return FFontHandle; }
    const TEasyFontInfo &FontInfo() const { return FFontInfo; }
    // Width of one UTF-16 unit (a lone surrogate is measured as itself).
    int32_t GetCharWidth(QChar AChar);
    // Width of a code point.
    int32_t GetCodePointWidth(char32_t Ch);
    // Measures one character (does not store it).
    int32_t AddCharWidth(char32_t Ch);
    const TWordToIntHash &Hash() const { return FHash; }
    int MeasureCount() const { return FMeasureCount; }

private:
    TEasyFontHandle FFontHandle;
    QFont FFont;
    TEasyFontMeasurer &FMeasurer;
    TEasyFontInfo FFontInfo;
    int32_t FBuffWidths[256] = {};
    TWordToIntHash FHash{256};
    std::unordered_map<char32_t, int32_t> FSupplementary; // code points above 0xFFFF
    int FMeasureCount = 0;
};

class TEasyFontList : public TEasySortedList<TEasyFontItem *>
{
public:
    TEasyFontList() { SetSorted(true); }
    ~TEasyFontList() override { Clear(); }
    qint64 CompareByKey(TEasyFontItem *Item, qint64 Key) const override;
    qint64 Compare(TEasyFontItem *Item1, TEasyFontItem *Item2) const override;

protected:
    void Notify(TEasyFontItem *Item) override { delete Item; }
};

class TEasyFontManager
{
public:
    explicit TEasyFontManager(std::unique_ptr<TEasyFontMeasurer> Measurer = MakeQtFontMeasurer());
    ~TEasyFontManager();
    TEasyFontManager(const TEasyFontManager &) = delete;
    TEasyFontManager &operator=(const TEasyFontManager &) = delete;

    // Summed width of the first ALen units of AStr; a surrogate pair counts
    // once. ALen <= 0 gives 0.
    int GetWidth(TEasyFontHandle AFont, const QChar *AStr, int ALen);
    int GetWidthWithInfo(TEasyFontHandle AFont, const QChar *AStr, int ALen, PEasyFontInfo &Info);
    // How many units of AStr fit in AWidth pixels, with the pixel width they
    // take in ARealWidth. A character ending exactly on AWidth fits; one that
    // straddles it counts only when AExact is false and AWidth lies past its
    // half. A surrogate pair is never split.
    int GetCharsInWidth(TEasyFontHandle AFont, const QChar *AStr, int ALen, int AWidth, bool AExact, int &ARealWidth);
    PEasyFontInfo GetFontInfo(TEasyFontHandle AFont);

    int Count() const { return FFontList.Count(); }
    // Puts in another measuring service and forgets every cached font.
    void SetMeasurer(std::unique_ptr<TEasyFontMeasurer> Measurer);
    TEasyFontItem *Item(TEasyFontHandle AFont) { return FindItem(AFont); }

private:
    TEasyFontItem *FindItem(TEasyFontHandle AFont);

    std::unique_ptr<TEasyFontMeasurer> FMeasurer;
    TEasyFontList FFontList;
    int FCachedIndex = 0;
};

// The shared manager (made on first use).
TEasyFontManager &FontManager();
// 0 for ALen 0 (Info untouched); otherwise GetWidthWithInfo of FontManager.
int FontManagerTextWidth(TEasyFontHandle AFont, const QChar *AStr, int ALen, PEasyFontInfo &Info);
PEasyFontInfo FontManagerFontInfo(TEasyFontHandle AFont);
PEasyFontInfo FontManagerFontInfo(const QFont &AFont);

// Cells a code point takes: 2 for East Asian wide and full-width characters,
// 0 for a combining mark (it sits in the cell of the character before it
// and is drawn with it), else 1.
int EasyCharCells(char32_t Ch);
// Cells of the unit at Index of S: a high surrogate followed by a low one
// takes the cells of the pair's code point, that low surrogate 0.
int EasyUnitCells(QStringView S, qsizetype Index);
// Cells of a whole text.
int EasyTextCells(QStringView S);
// The one conversion between screen columns (cells) and characters (UTF-16
// indexes) of a display text; past the text's end every column is one cell.
// Cells taken by the units before Index.
int EasyIndexToCells(QStringView S, qsizetype Index);
// The index of the character that covers cell Cells, with the cell where
// that character begins in CellStart (less than Cells inside a wide
// character). A cell before 0 gives index 0 at cell 0.
int EasyCellsToIndex(QStringView S, int Cells, int &CellStart);
// Whether any unit of S from From to To (exclusive) may take other than one
// cell (a wide character, a combining mark or a surrogate pair).
bool EasyHasWideUnits(QStringView S, qsizetype From = 0, qsizetype To = -1);
