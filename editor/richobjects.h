#pragma once
// Objects a rich-text line can refer to: character attributes, paragraph
// formatting, embedded pictures and tables made of rows and cells. Tables
// hand their settings down to rows and rows to cells until a row or cell sets
// its own value. The Changed hooks are empty here; descendants (the RTF
// reader and writer, views) fill them in. Indexes count from 0.
#include "customparser.h"

#include <QString>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

// System colours in the TEasyColor encoding (0xFF0000nn).
inline constexpr TEasyColor EasySysColorBtnFace = 0xFF00000Fu;
inline constexpr TEasyColor EasySysColorBtnShadow = 0xFF000010u;

enum TEasyAlignment : uint8_t { algLeft, algCenter, algRight, algJustify };
enum TEasyVertAlignment : uint8_t { algTop, algMiddle, algBottom, algBaseLine };
enum TEasyNumberingStyle : uint8_t { nbsNone, nbsBullet, nbsNumber };
enum TEasyScriptStyle : uint8_t { ssNormal, ssSubScript, ssSuperScript };

enum TEasyTableFrame : uint8_t { tfAbove = 1, tfBelow = 2, tfLeftSide = 4, tfRightSide = 8 };
using TEasyTableFrames = uint8_t;
inline constexpr TEasyTableFrames EasyAllFrames = 15;

enum TEasyTableBorder : uint8_t {
    tbNoBorders,
    tbLeftBorder,
    tbTopBorder,
    tbRightBorder,
    tbBottomBorder,
    tbInsideBorders,
    tbOutsideBorders,
    tbInsideVertBorders,
    tbInsideHorzBorders,
    tbAllBorders
};
// Bit (1 << border) for each member.
using TEasyTableBorders = uint16_t;
constexpr TEasyTableBorders EasyBorder(TEasyTableBorder b) { return TEasyTableBorders(1u << b); }

// Which character attributes have been set: bit n for the n-th member.
enum TEasyConsistentAttr : uint8_t {
    caColor,
    caBkColor,
    caFace,
    caCharSet,
    caPitch,
    caSize,
    caBold,
    caItalic,
    caStrikeOut,
    caUnderline,
    caSubScript,
    caSuperScript,
    caStyle,
    caScriptStyle,
    caUserData,
    caUrl,
    caProtected
};
using TEasyConsistentAttrs = uint32_t;
constexpr TEasyConsistentAttrs EasyAttr(TEasyConsistentAttr a) { return TEasyConsistentAttrs(1u << a); }

enum TEasyFontPitch : uint8_t { fpDefault, fpVariable, fpFixed };

// A font as the core sees it; the GUI converts to and from its own font type.
struct TEasyFont {
    QString Name;
    int Size = 10;
    TEasyColor Color = EasySysColorWindowText;
    uint8_t Charset = 1;
    TEasyFontPitch Pitch = fpDefault;
    TEasyFontStyles Style = 0;
};

class TCustomEasyEditorAttributes
{
public:
    TCustomEasyEditorAttributes() = default;
    virtual ~TCustomEasyEditorAttributes() = default;

    uint8_t Charset() const { return FCharset; }
    TEasyColor Color() const { return FColor; }
    TEasyColor BkColor() const { return FBkColor; }
    QString Name() const { return FName; }
    TEasyFontPitch Pitch() const { return FPitch; }
    int Size() const { return FSize; }
    TEasyFontStyles Style() const { return FStyle; }
    TEasyScriptStyle ScriptStyle() const { return FScriptStyle; }
    int UserData() const { return FUserData; }
    QString Url() const { return FUrl; }
    bool Protected() const { return FProtected; }
    // The attributes set so far.
    TEasyConsistentAttrs State() const { return FState; }
    TEasyConsistentAttrs ConsistentAttributes() const { return GetConsistentAttributes(); }

    // Each stores the value, marks the attribute as set and calls Changed,
    // unless the value is unchanged and ConsistentAttributes already holds it.
    void SetCharset(uint8_t value);
    void SetColor(TEasyColor value);
    void SetBkColor(TEasyColor value);
    void SetName(const QString &value);
    void SetPitch(TEasyFontPitch value);
    void SetSize(int value);
    void SetStyle(TEasyFontStyles value);
    void SetScriptStyle(TEasyScriptStyle value);
    void SetUserData(int value);
    void SetUrl(const QString &value);
    void SetProtected(bool value);

    virtual TEasyConsistentAttrs GetConsistentAttributes() const { return 0; }
    virtual void Changed() {}
    virtual void BeginUpdate() {}
    virtual void EndUpdate() {}
    virtual void Clear() {}
    // From a font: colour, name, character set, style, size, pitch; the
    // script style becomes normal.
    void Assign(const TEasyFont &font);
    void Assign(const TCustomEasyEditorAttributes &source);

private:
    bool Unchanged(bool same, TEasyConsistentAttr attr) const;
    void Mark(TEasyConsistentAttr attr);

    uint8_t FCharset = 1;
    TEasyColor FColor = EasySysColorWindowText;
    TEasyColor FBkColor = EasyNoColor;
    QString FName;
    TEasyFontPitch FPitch = fpDefault;
    int FSize = 0;
    TEasyFontStyles FStyle = 0;
    TEasyScriptStyle FScriptStyle = ssNormal;
    TEasyConsistentAttrs FState = 0;
    int FUserData = 0;
    QString FUrl;
    bool FProtected = false;
};

class TCustomEasyParagraph
{
public:
    TCustomEasyParagraph() = default;
    virtual ~TCustomEasyParagraph() = default;

    int LeftIndent() const { return FLeftIndent; }
    // The first-line indent; a numbered paragraph adds 24 for the number.
    int FirstIndent() const { return GetFirstIndent(); }
    int GetFirstIndent() const { return FNumbering != nbsNone ? FFirstIndent + 24 : FFirstIndent; }
    int RightIndent() const { return FRightIndent; }
    TEasyNumberingStyle Numbering() const { return FNumbering; }
    TEasyAlignment Alignment() const { return FAlignment; }
    bool PageBreak() const { return FPageBreak; }
    int Number() const { return FNumber; }
    bool NumberingChanged() const { return FNumberingChanged; }
    int ListIndex() const { return FListIndex; }
    void SetListIndex(int value) { FListIndex = value; }
    int UpdateCount() const { return FUpdateCount; }

    void SetLeftIndent(int value);
    void SetFirstIndent(int value);
    void SetRightIndent(int value);
    // A style other than none puts the number in a hanging indent (first
    // -24, left 48) when the first indent was not 0, and restarts at 1.
    void SetNumbering(TEasyNumberingStyle value);
    void SetAlignment(TEasyAlignment value);
    void SetPageBreak(bool value);
    void SetNumber(int value);

    virtual void Changed() {}
    // Calls Changed unless an update is open.
    virtual void DoChanged();
    virtual void BeginUpdate();
    virtual void EndUpdate();
    virtual bool IsTable() const { return false; }
    void Assign(const TCustomEasyParagraph &source);

private:
    int FLeftIndent = 0;
    int FFirstIndent = 0;
    int FRightIndent = 0;
    TEasyNumberingStyle FNumbering = nbsNone;
    TEasyAlignment FAlignment = algLeft;
    bool FPageBreak = false;
    int FNumber = 1;
    bool FNumberingChanged = false;
    int FListIndex = 0;

protected:
    int FUpdateCount = 0;
};

// An embedded object (a picture); the graphic itself is not owned.
class TCustomEasyEditorObject
{
public:
    TCustomEasyEditorObject() = default;
    virtual ~TCustomEasyEditorObject() = default;

    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    bool Stretch() const { return FStretch; }
    bool Transparent() const { return FTransparent; }
    QString Source() const { return FSource; }
    QString FileName() const { return FFileName; }
    void *InternalObject() const { return FInternalObject; }
    void SetInternalObject(void *value) { FInternalObject = value; }
    void SetSource(const QString &value) { FSource = value; }
    void SetFileName(const QString &value) { FFileName = value; }

    // Changed(0) after a width change, Changed(1) after the others.
    void SetWidth(int value);
    void SetHeight(int value);
    void SetStretch(bool value);
    void SetTransparent(bool value);

    virtual void Changed(int) {}
    virtual void *QueryObject() { return nullptr; }

private:
    int FWidth = 16;
    int FHeight = 16;
    bool FStretch = false;
    bool FTransparent = false;
    void *FInternalObject = nullptr;
    QString FSource;
    QString FFileName;
};

// The nine settings a table hands down to rows and rows to cells.
enum TEasyTableValue : uint8_t {
    tvAlignment,
    tvVertAlignment,
    tvBorderColor,
    tvBackColor,
    tvLeftMargin,
    tvRightMargin,
    tvTopMargin,
    tvBottomMargin,
    tvFrame
};
inline constexpr int EasyTableValueCount = 9;
using TEasyTableValues = std::array<qint64, EasyTableValueCount>;
using TEasyTableParents = std::array<bool, EasyTableValueCount>;

class TCustomEasyTable;
class TCustomEasyTableRow;
class TCustomEasyTableDataCell;

// Typed accessors over the nine values, shared by table, row and cell.
#define EASY_TABLE_VALUE_GETTERS                                                                   \
    TEasyAlignment Alignment() const { return TEasyAlignment(Value(tvAlignment)); }                \
    TEasyVertAlignment VertAlignment() const { return TEasyVertAlignment(Value(tvVertAlignment)); } \
    TEasyColor BorderColor() const { return TEasyColor(Value(tvBorderColor)); }                    \
    TEasyColor BackColor() const { return TEasyColor(Value(tvBackColor)); }                        \
    int LeftMargin() const { return int(Value(tvLeftMargin)); }                                    \
    int RightMargin() const { return int(Value(tvRightMargin)); }                                  \
    int TopMargin() const { return int(Value(tvTopMargin)); }                                      \
    int BottomMargin() const { return int(Value(tvBottomMargin)); }                                \
    TEasyTableFrames Frame() const { return TEasyTableFrames(Value(tvFrame)); }                    \
    void SetAlignment(TEasyAlignment v) { SetValue(tvAlignment, v); }                              \
    void SetVertAlignment(TEasyVertAlignment v) { SetValue(tvVertAlignment, v); }                  \
    void SetBorderColor(TEasyColor v) { SetValue(tvBorderColor, v); }                              \
    void SetBackColor(TEasyColor v) { SetValue(tvBackColor, v); }                                  \
    void SetLeftMargin(int v) { SetValue(tvLeftMargin, v); }                                       \
    void SetRightMargin(int v) { SetValue(tvRightMargin, v); }                                     \
    void SetTopMargin(int v) { SetValue(tvTopMargin, v); }                                         \
    void SetBottomMargin(int v) { SetValue(tvBottomMargin, v); }                                   \
    void SetFrame(TEasyTableFrames v) { SetValue(tvFrame, v); }

#define EASY_TABLE_PARENT_ACCESSORS                                                             \
    bool ParentAlignment() const { return Parent(tvAlignment); }                                \
    bool ParentVertAlignment() const { return Parent(tvVertAlignment); }                        \
    bool ParentBorderColor() const { return Parent(tvBorderColor); }                            \
    bool ParentBackColor() const { return Parent(tvBackColor); }                                \
    bool ParentLeftMargin() const { return Parent(tvLeftMargin); }                              \
    bool ParentRightMargin() const { return Parent(tvRightMargin); }                            \
    bool ParentTopMargin() const { return Parent(tvTopMargin); }                                \
    bool ParentBottomMargin() const { return Parent(tvBottomMargin); }                          \
    bool ParentFrame() const { return Parent(tvFrame); }                                        \
    void SetParentAlignment(bool v) { SetParent(tvAlignment, v); }                              \
    void SetParentVertAlignment(bool v) { SetParent(tvVertAlignment, v); }                      \
    void SetParentBorderColor(bool v) { SetParent(tvBorderColor, v); }                          \
    void SetParentBackColor(bool v) { SetParent(tvBackColor, v); }                              \
    void SetParentLeftMargin(bool v) { SetParent(tvLeftMargin, v); }                            \
    void SetParentRightMargin(bool v) { SetParent(tvRightMargin, v); }                          \
    void SetParentTopMargin(bool v) { SetParent(tvTopMargin, v); }                              \
    void SetParentBottomMargin(bool v) { SetParent(tvBottomMargin, v); }                        \
    void SetParentFrame(bool v) { SetParent(tvFrame, v); }

// The cells of one row.
class TEasyTableDataCells
{
public:
    explicit TEasyTableDataCells(TCustomEasyTableRow *row) : FRow(row) {}
    int Count() const { return int(FItems.size()); }
    TCustomEasyTableDataCell *Items(int index) const;
    TCustomEasyTableDataCell *Add();
    TCustomEasyTableDataCell *Insert(int index);
    void Delete(int index);
    void Clear();
    int IndexOf(const TCustomEasyTableDataCell *cell) const;
    // Reports the row changed.
    void Update();
    TCustomEasyTableRow *Row() const { return FRow; }
    void Assign(const TEasyTableDataCells &source);

private:
    TCustomEasyTableRow *FRow;
    std::vector<std::unique_ptr<TCustomEasyTableDataCell>> FItems;
};

class TCustomEasyTableDataCell
{
public:
    explicit TCustomEasyTableDataCell(TEasyTableDataCells *collection);
    virtual ~TCustomEasyTableDataCell() = default;

    qint64 Value(TEasyTableValue v) const { return FValues[v]; }
    // Stores a changed value, ends the cell's inheritance of it, Changed.
    void SetValue(TEasyTableValue v, qint64 value);
    bool Parent(TEasyTableValue v) const { return FParents[v]; }
    // Switched on, the row's current value is copied into the cell.
    void SetParent(TEasyTableValue v, bool value);
    EASY_TABLE_VALUE_GETTERS
    EASY_TABLE_PARENT_ACCESSORS

    // max(Width, RealWidth).
    int Width() const { return FWidth > FRealWidth ? FWidth : FRealWidth; }
    int StoredWidth() const { return FWidth; }
    void SetWidth(int value);
    int ColSpan() const { return FColSpan; }
    void SetColSpan(int value); // 1 is stored as 0
    int RowSpan() const { return FRowSpan; }
    void SetRowSpan(int value);
    int RealWidth() const { return FRealWidth; }
    void SetRealWidth(int value) { FRealWidth = value; }
    int TextPosition() const { return FTextPosition; }
    void SetTextPosition(int value) { FTextPosition = value; }
    int TextLength() const { return FTextLength; }
    void SetTextLength(int value) { FTextLength = value; }
    int RealTextLength() const { return FRealTextLength; }
    void SetRealTextLength(int value) { FRealTextLength = value; }

    int Index() const;
    int Left() const;
    int Height() const;
    TCustomEasyTableRow *Row() const;
    TCustomEasyTable *Table() const;
    bool IsFirstCell() const;
    bool IsLastCell() const;
    TCustomEasyTableDataCell *FirstCell() const;
    TCustomEasyTableDataCell *LastCell() const;
    TCustomEasyTableDataCell *NextCell() const;
    TCustomEasyTableDataCell *PrevCell() const;

    void BeginUpdate();
    void EndUpdate();
    TEasyTableBorders Border() const;
    void SetBorder(TEasyTableBorders value) { ApplyBorders(value, true, true, true, true); }
    // Sets the frame from border styles given where the cell lies, then makes
    // the touching sides of the neighbours agree with it.
    void ApplyBorders(TEasyTableBorders borders, bool firstRow, bool lastRow, bool firstCell, bool lastCell);

    // Reports the row changed.
    virtual void Changed();
    virtual QString GetText(int) const { return QString(); }
    virtual void SetText(int, const QString &) {}
    virtual TCustomEasyEditorAttributes *CellAttribute(int) { return nullptr; }
    void Assign(const TCustomEasyTableDataCell &source);

private:
    friend class TCustomEasyTableRow;
    TEasyTableDataCells *FCollection;
    TEasyTableValues FValues{};
    TEasyTableParents FParents{};
    int FWidth = 60;
    int FColSpan = 0;
    int FRowSpan = 0;
    int FRealWidth = 0;
    int FTextPosition = 0;
    int FTextLength = 0;
    int FRealTextLength = 0;
};

class TCustomEasyTableRow : public TCustomEasyParagraph
{
public:
    TCustomEasyTableRow(void *owner, TCustomEasyTable *table);
    ~TCustomEasyTableRow() override;

    qint64 Value(TEasyTableValue v) const { return FValues[v]; }
    // Stores a changed value, ends the row's inheritance of it and copies it
    // into the cells that inherit it.
    void SetValue(TEasyTableValue v, qint64 value);
    bool Parent(TEasyTableValue v) const { return FParents[v]; }
    // Switched on, the table's value is taken into the row and its
    // inheriting cells.
    void SetParent(TEasyTableValue v, bool value);
    EASY_TABLE_VALUE_GETTERS
    EASY_TABLE_PARENT_ACCESSORS

    TEasyTableDataCells &Cells() { return *FCells; }
    const TEasyTableDataCells &Cells() const { return *FCells; }
    void SetCells(const TEasyTableDataCells &cells) { FCells->Assign(cells); }
    int GetCellCount() const { return FCells->Count(); }
    TCustomEasyTable *Table() const { return FTable; }
    TCustomEasyTable *GetTable() const { return FTable; }
    void *Owner() const { return FOwner; }
    int RealHeight() const { return FRealHeight; }
    void SetRealHeight(int value) { FRealHeight = value; }
    int Left() const { return GetFirstIndent() + LeftIndent(); }
    int Width() const;
    int Height() const { return FRealHeight; }
    int GetIndex() const;
    int Index() const { return GetIndex(); }
    bool IsFirstRow() const;
    bool IsLastRow() const;
    TCustomEasyTableRow *NextRow() const;
    TCustomEasyTableRow *PrevRow() const;
    TCustomEasyTableRow *FirstRow() const;
    TCustomEasyTableRow *LastRow() const;
    // The cell whose text span holds Char, the last cell when Char lies at
    // or after its start; null otherwise.
    TCustomEasyTableDataCell *GetCellAt(int chr) const;

    void Changed() override { DoChanged(); }
    // Reports the row to the table unless an update is open.
    void DoChanged() override;
    bool IsTable() const override { return true; }
    void Assign(const TCustomEasyTableRow &source);

private:
    friend class TCustomEasyTable;
    void TakeFromTable(TEasyTableValue v, qint64 value);

    TEasyTableValues FValues{};
    TEasyTableParents FParents{};
    int FRealHeight = 0;
    std::unique_ptr<TEasyTableDataCells> FCells;
    TCustomEasyTable *FTable;
    void *FOwner;
};

class TEasyTableRowItem
{
public:
    TEasyTableRowItem(void *owner, TCustomEasyTable *table);
    TCustomEasyTableRow *Row() const { return FRow.get(); }

private:
    std::unique_ptr<TCustomEasyTableRow> FRow;
};

class TEasyTableRows
{
public:
    explicit TEasyTableRows(TCustomEasyTable *table) : FTable(table) {}
    int Count() const { return int(FItems.size()); }
    TEasyTableRowItem *GetItem(int index) const;
    TCustomEasyTableRow *GetRow(int index) const { return GetItem(index)->Row(); }
    void SetItem(int index, const TEasyTableRowItem &value);
    TCustomEasyTableRow *AddRow();
    TCustomEasyTableRow *InsertRow(int index);
    void RemoveRow(const TCustomEasyTableRow *row);
    void Delete(int index);
    void Clear();
    int IndexOfRow(const TCustomEasyTableRow *row) const;
    void BeginUpdate() { ++FUpdateCount; }
    void EndUpdate();
    int UpdateCount() const { return FUpdateCount; }
    // A row changed: the table hears of it unless an update is open.
    void Update(TCustomEasyTableRow *row);
    void Assign(const TEasyTableRows &source);

private:
    TCustomEasyTable *FTable;
    std::vector<std::unique_ptr<TEasyTableRowItem>> FItems;
    int FUpdateCount = 0;
};

class TCustomEasyTable
{
public:
    explicit TCustomEasyTable(void *owner = nullptr);
    virtual ~TCustomEasyTable();

    qint64 Value(TEasyTableValue v) const { return FValues[v]; }
    // Stores a changed value and hands it to the rows that inherit it.
    void SetValue(TEasyTableValue v, qint64 value);
    EASY_TABLE_VALUE_GETTERS

    TEasyColor InActiveBorderColor() const { return FInActiveBorderColor; }
    void SetInActiveBorderColor(TEasyColor value);
    int BorderWidth() const { return FBorderWidth; }
    void SetBorderWidth(int) {} // always 1
    int ListIndex() const { return FListIndex; }
    void SetListIndex(int value) { FListIndex = value; }
    void *Owner() const { return FOwner; }

    TEasyTableRows &Rows() { return *FRows; }
    const TEasyTableRows &Rows() const { return *FRows; }
    void SetRows(const TEasyTableRows &rows) { FRows->Assign(rows); }
    TCustomEasyTableRow *GetRow(int index) const { return FRows->GetRow(index); }
    void SetRow(int index, const TCustomEasyTableRow &value) { GetRow(index)->Assign(value); }
    int RowCount() const { return FRows->Count(); }
    int ColumnCount() const;
    int Width() const;
    int Height() const;
    int UpdateCount() const { return FUpdateCount; }

    void BeginUpdate() { ++FUpdateCount; }
    void EndUpdate();

    TCustomEasyTableRow *AddRow(int line) { return InsertRow(RowCount(), line); }
    void AddColumn(int line);

    // The border styles every cell's frame agrees with.
    TEasyTableBorders Borders() const;
    void SetBorders(TEasyTableBorders value);
    void Assign(const TCustomEasyTable &source);

    virtual TCustomEasyTableDataCell *CellClass(TEasyTableDataCells *collection);
    virtual TCustomEasyTableRow *RowClass(void *owner);
    virtual void Changed() {}
    // New rows copy the row before them (the next one at index 0).
    virtual TCustomEasyTableRow *InsertRow(int index, int line);
    virtual void DeleteRow(int index, int line);
    virtual void InsertColumn(int index, int line);
    virtual void DeleteColumn(int index, int line);

private:
    void *FOwner;
    TEasyTableValues FValues{};
    TEasyColor FInActiveBorderColor = EasySysColorBtnShadow;
    int FBorderWidth = 1;
    int FUpdateCount = 0;
    std::unique_ptr<TEasyTableRows> FRows;
    int FListIndex = 0;
};

#undef EASY_TABLE_VALUE_GETTERS
#undef EASY_TABLE_PARENT_ACCESSORS
