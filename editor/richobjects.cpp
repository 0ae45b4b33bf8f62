/*
 * Implements character attributes, paragraphs, embedded objects and the table model: a table owns
 * its rows through TEasyTableRows, and each row owns its cells through TEasyTableDataCells. Table
 * values (alignment, colours, margins, frame) flow down. A row or cell whose parent flag for a
 * value is set copies that value whenever it changes one level up, and setting a value directly
 * clears the flag. Change reports flow up: cell, cell collection, row, row collection, table
 * Changed. Each level holds them back while its own update count is above zero, and the
 * destructors raise that count first so teardown reports nothing.
 */
#include "richobjects.h"

#include "easyclasses.h"

namespace {

// Defaults of a new table: left, top, window background, window text,
// margins 4, 4, 2, 2, all four sides.
TEasyTableValues TableDefaults()
{
    // Value-initialised, so every value not set below starts at zero.
    TEasyTableValues v{};
    v[tvAlignment] = algLeft;
    v[tvVertAlignment] = algTop;
    v[tvBorderColor] = EasySysColorWindowText;
    v[tvBackColor] = EasySysColorWindow;
    v[tvLeftMargin] = 4;
    v[tvRightMargin] = 4;
    v[tvTopMargin] = 2;
    v[tvBottomMargin] = 2;
    v[tvFrame] = EasyAllFrames;
    return v;
}

TEasyTableParents AllParents()
{
    // Every value starts out inherited from the level above.
    TEasyTableParents p;
    p.fill(true);
    return p;
}

// Tests one border flag in a set built from EasyBorder bits.
bool Has(TEasyTableBorders set, TEasyTableBorder b) { return (set & EasyBorder(b)) != 0; }

} // namespace

// ---------------------------------------------------------------- attributes

bool TCustomEasyEditorAttributes::Unchanged(bool same, TEasyConsistentAttr attr) const
{
    // A setter is skipped only when the value is equal and its flag is already in
    // GetConsistentAttributes(). An equal value whose flag is missing still gets marked and
    // reports a change.
    return same && (GetConsistentAttributes() & EasyAttr(attr)) != 0;
}

void TCustomEasyEditorAttributes::Mark(TEasyConsistentAttr attr)
{
    // Marking only ever adds bits to FState.
    FState |= EasyAttr(attr);
}

// Each generated setter follows one pattern: skip when Unchanged, then store the value, mark the
// flag and call Changed.
#define EASY_ATTR_SETTER(Func, Type, Field, Flag)          \
    void TCustomEasyEditorAttributes::Func(Type value)     \
    {                                                      \
        if (Unchanged(Field == value, Flag))               \
            return;                                        \
        Field = value;                                     \
        Mark(Flag);                                        \
        Changed();                                         \
    }

EASY_ATTR_SETTER(SetCharset, uint8_t, FCharset, caCharSet)
EASY_ATTR_SETTER(SetColor, TEasyColor, FColor, caColor)
EASY_ATTR_SETTER(SetBkColor, TEasyColor, FBkColor, caBkColor)
EASY_ATTR_SETTER(SetName, const QString &, FName, caFace)
EASY_ATTR_SETTER(SetPitch, TEasyFontPitch, FPitch, caPitch)
EASY_ATTR_SETTER(SetSize, int, FSize, caSize)
EASY_ATTR_SETTER(SetUserData, int, FUserData, caUserData)
EASY_ATTR_SETTER(SetUrl, const QString &, FUrl, caUrl)
EASY_ATTR_SETTER(SetProtected, bool, FProtected, caProtected)
#undef EASY_ATTR_SETTER

void TCustomEasyEditorAttributes::SetStyle(TEasyFontStyles value)
{
    if (Unchanged(FStyle == value, caStyle))
        return;
    FStyle = value;
    Mark(caStyle);
    // Flags are only ever added.
    if (value & efsBold)
        Mark(caBold);
    if (value & efsItalic)
        Mark(caItalic);
    if (value & efsUnderline)
        Mark(caUnderline);
    if (value & efsStrikeOut)
        Mark(caStrikeOut);
    Changed();
}

void TCustomEasyEditorAttributes::SetScriptStyle(TEasyScriptStyle value)
{
    if (Unchanged(FScriptStyle == value, caScriptStyle))
        return;
    FScriptStyle = value;
    Mark(caScriptStyle);
    // Unlike the style flags, the subscript and superscript marks are cleared first, so at most
    // one of them is set; ssNormal leaves neither set.
    FState &= ~(EasyAttr(caSubScript) | EasyAttr(caSuperScript));
    if (value == ssSubScript)
        Mark(caSubScript);
    else if (value == ssSuperScript)
        Mark(caSuperScript);
    Changed();
}

void TCustomEasyEditorAttributes::Assign(const TEasyFont &font)
{
    BeginUpdate();
    SetColor(font.Color);
    SetName(font.Name);
    SetCharset(font.Charset);
    SetStyle(font.Style);
    SetSize(font.Size);
    SetPitch(font.Pitch);
    // A font carries no script style, so it is reset to normal. Background, URL, user data and
    // protection are left as they were.
    SetScriptStyle(ssNormal);
    EndUpdate();
}

void TCustomEasyEditorAttributes::Assign(const TCustomEasyEditorAttributes &source)
{
    if (&source == this)
        return;
    // Unlike the font overload there is no update bracket here, so each differing field can report
    // its own change.
    SetCharset(source.FCharset);
    SetColor(source.FColor);
    SetBkColor(source.FBkColor);
    SetName(source.FName);
    SetPitch(source.FPitch);
    SetSize(source.FSize);
    SetStyle(source.FStyle);
    SetScriptStyle(source.FScriptStyle);
    SetUserData(source.FUserData);
    SetUrl(source.FUrl);
    SetProtected(source.FProtected);
}

// ---------------------------------------------------------------- paragraph

#define EASY_PARA_SETTER(Func, Type, Field)      \
    void TCustomEasyParagraph::Func(Type value) \
    {                                           \
        if (Field == value)                     \
            return;                             \
        Field = value;                          \
        DoChanged();                            \
    }

EASY_PARA_SETTER(SetLeftIndent, int, FLeftIndent)
EASY_PARA_SETTER(SetFirstIndent, int, FFirstIndent)
EASY_PARA_SETTER(SetRightIndent, int, FRightIndent)
EASY_PARA_SETTER(SetAlignment, TEasyAlignment, FAlignment)
EASY_PARA_SETTER(SetPageBreak, bool, FPageBreak)
#undef EASY_PARA_SETTER

void TCustomEasyParagraph::SetNumbering(TEasyNumberingStyle value)
{
    if (FNumbering == value)
        return;
    FNumbering = value;
    // Turning numbering on restarts the number at 1. A non-zero first-line indent is replaced by
    // -24 with a left indent of 48, and a zero first indent leaves both indents as they were.
    // Turning numbering off keeps the indents and the number.
    if (value != nbsNone) {
        if (FFirstIndent != 0) {
            FFirstIndent = -24;
            FLeftIndent = 48;
        }
        FNumber = 1;
    }
    // Set on every real change, switching to nbsNone included. The indents were written directly
    // above, so everything goes out in one DoChanged.
    FNumberingChanged = true;
    DoChanged();
}

void TCustomEasyParagraph::SetNumber(int value)
{
    // No equality check: setting the same number still reports a change.
    FNumber = value;
    DoChanged();
}

void TCustomEasyParagraph::DoChanged()
{
    // While an update is open the report is held back, and EndUpdate sends one when the count
    // returns to zero.
    if (FUpdateCount == 0)
        Changed();
}

void TCustomEasyParagraph::BeginUpdate()
{
    ++FUpdateCount;
}

void TCustomEasyParagraph::EndUpdate()
{
    if (FUpdateCount > 0 && --FUpdateCount == 0)
        Changed();
}

void TCustomEasyParagraph::Assign(const TCustomEasyParagraph &source)
{
    if (&source == this)
        return;
    // SetNumbering runs first because it may overwrite the indents and the number. The fields
    // copied after it make the source's values win, and the whole copy reports once.
    BeginUpdate();
    SetNumbering(source.FNumbering);
    FFirstIndent = source.FFirstIndent;
    FLeftIndent = source.FLeftIndent;
    FRightIndent = source.FRightIndent;
    FAlignment = source.FAlignment;
    FPageBreak = source.FPageBreak;
    FNumber = source.FNumber;
    EndUpdate();
}

// ---------------------------------------------------------------- editor object

void TCustomEasyEditorObject::SetWidth(int value)
{
    if (FWidth == value)
        return;
    FWidth = value;
    // Width changes pass 0 to Changed, while height, stretch and transparency changes pass 1.
    Changed(0);
}

void TCustomEasyEditorObject::SetHeight(int value)
{
    if (FHeight == value)
        return;
    FHeight = value;
    Changed(1);
}

void TCustomEasyEditorObject::SetStretch(bool value)
{
    if (FStretch == value)
        return;
    FStretch = value;
    Changed(1);
}

void TCustomEasyEditorObject::SetTransparent(bool value)
{
    if (FTransparent == value)
        return;
    FTransparent = value;
    Changed(1);
}

// ---------------------------------------------------------------- cells

TCustomEasyTableDataCell *TEasyTableDataCells::Items(int index) const
{
    if (index < 0 || index >= Count())
        EasyListIndexError(index);
    return FItems[size_t(index)].get();
}

TCustomEasyTableDataCell *TEasyTableDataCells::Add()
{
    return Insert(Count());
}

TCustomEasyTableDataCell *TEasyTableDataCells::Insert(int index)
{
    // index may equal Count(), which appends.
    if (index < 0 || index > Count())
        EasyListIndexError(index);
    // A cell in a row that belongs to a table comes from the table's CellClass, so a table type
    // can supply its own cell type. A collection without a table makes a plain cell.
    TCustomEasyTable *table = FRow ? FRow->Table() : nullptr;
    std::unique_ptr<TCustomEasyTableDataCell> cell(table ? table->CellClass(this)
                                                         : new TCustomEasyTableDataCell(this));
    // The pointer is taken before the cell is moved into the vector, which then owns it.
    TCustomEasyTableDataCell *result = cell.get();
    FItems.insert(FItems.begin() + index, std::move(cell));
    Update();
    return result;
}

void TEasyTableDataCells::Delete(int index)
{
    if (index < 0 || index >= Count())
        EasyListIndexError(index);
    FItems.erase(FItems.begin() + index);
    Update();
}

void TEasyTableDataCells::Clear()
{
    // Clearing an empty collection reports nothing, unlike TEasyParserStyles::Clear.
    if (FItems.empty())
        return;
    FItems.clear();
    Update();
}

int TEasyTableDataCells::IndexOf(const TCustomEasyTableDataCell *cell) const
{
    for (size_t i = 0; i < FItems.size(); ++i)
        if (FItems[i].get() == cell)
            return int(i);
    return -1;
}

void TEasyTableDataCells::Update()
{
    // Cells report to their row, and the row passes the report on unless it is in an update.
    if (FRow)
        FRow->DoChanged();
}

void TEasyTableDataCells::Assign(const TEasyTableDataCells &source)
{
    if (&source == this)
        return;
    // The row's update bracket turns the clear and each added cell into one report. Without a row,
    // Update does nothing anyway.
    if (FRow)
        FRow->BeginUpdate();
    FItems.clear();
    for (const auto &cell : source.FItems)
        Add()->Assign(*cell);
    if (FRow)
        FRow->EndUpdate();
}

TCustomEasyTableDataCell::TCustomEasyTableDataCell(TEasyTableDataCells *collection)
    : FCollection(collection), FParents(AllParents())
{
    // Starts from the defaults, then takes every value except the frame from the row. The frame is
    // always all four sides, whatever the row's frame is.
    const TCustomEasyTableRow *row = collection ? collection->Row() : nullptr;
    FValues = TableDefaults();
    if (row)
        for (int v = 0; v < EasyTableValueCount; ++v)
            if (v != tvFrame)
                FValues[size_t(v)] = row->Value(TEasyTableValue(v));
    FValues[tvFrame] = EasyAllFrames;
}

void TCustomEasyTableDataCell::SetValue(TEasyTableValue v, qint64 value)
{
    if (FValues[v] == value)
        return;
    FValues[v] = value;
    // A value set directly, even to the row's current value, stops inheriting, so later row
    // changes no longer overwrite it.
    FParents[v] = false;
    Changed();
}

void TCustomEasyTableDataCell::SetParent(TEasyTableValue v, bool value)
{
    if (FParents[v] == value)
        return;
    FParents[v] = value;
    // Turning the flag back on pulls the row's current value at once. Turning it off keeps the
    // present value.
    if (value && Row())
        FValues[v] = Row()->Value(v);
    Changed();
}

void TCustomEasyTableDataCell::SetWidth(int value)
{
    // No equality check: every call reports a change.
    FWidth = value;
    Changed();
}

void TCustomEasyTableDataCell::SetColSpan(int value)
{
    // A span of 1 is stored as 0, so 0 and 1 both mean a single column. SetColSpan(3) stores 3.
    FColSpan = value == 1 ? 0 : value;
    Changed();
}

void TCustomEasyTableDataCell::SetRowSpan(int value)
{
    FRowSpan = value;
    Changed();
}

int TCustomEasyTableDataCell::Index() const
{
    // Linear search, so Left, NextCell and PrevCell cost grows with the number of cells in the
    // row.
    return FCollection ? FCollection->IndexOf(this) : -1;
}

TCustomEasyTableRow *TCustomEasyTableDataCell::Row() const
{
    return FCollection ? FCollection->Row() : nullptr;
}

TCustomEasyTable *TCustomEasyTableDataCell::Table() const
{
    return Row() ? Row()->Table() : nullptr;
}

int TCustomEasyTableDataCell::Left() const
{
    // The row's left edge plus the widths of all earlier cells. With row left 10 and earlier
    // widths 30 and 40, the result is 80.
    int left = Row() ? Row()->Left() : 0;
    const int index = Index();
    for (int i = 0; i < index; ++i)
        left += FCollection->Items(i)->FWidth;
    return left;
}

int TCustomEasyTableDataCell::Height() const
{
    // Every cell is as tall as its row.
    return Row() ? Row()->Height() : 0;
}

bool TCustomEasyTableDataCell::IsFirstCell() const
{
    return Index() == 0;
}

bool TCustomEasyTableDataCell::IsLastCell() const
{
    return FCollection && Index() == FCollection->Count() - 1;
}

TCustomEasyTableDataCell *TCustomEasyTableDataCell::FirstCell() const
{
    return FCollection && FCollection->Count() > 0 ? FCollection->Items(0) : nullptr;
}

TCustomEasyTableDataCell *TCustomEasyTableDataCell::LastCell() const
{
    return FCollection && FCollection->Count() > 0 ? FCollection->Items(FCollection->Count() - 1) : nullptr;
}

TCustomEasyTableDataCell *TCustomEasyTableDataCell::NextCell() const
{
    const int index = Index();
    // A detached cell has index -1 and yields nullptr, so FCollection is dereferenced only when it
    // exists.
    return index >= 0 && index + 1 < FCollection->Count() ? FCollection->Items(index + 1) : nullptr;
}

TCustomEasyTableDataCell *TCustomEasyTableDataCell::PrevCell() const
{
    const int index = Index();
    return index > 0 ? FCollection->Items(index - 1) : nullptr;
}

void TCustomEasyTableDataCell::BeginUpdate()
{
    // A cell has no update count of its own; it uses its row's, and a detached cell has none.
    if (Row())
        Row()->BeginUpdate();
}

void TCustomEasyTableDataCell::EndUpdate()
{
    if (Row())
        Row()->EndUpdate();
}

void TCustomEasyTableDataCell::Changed()
{
    if (FCollection)
        FCollection->Update();
}

TEasyTableBorders TCustomEasyTableDataCell::Border() const
{
    // A cell framed on all four sides reports the four sides plus outside. Otherwise each frame
    // side maps to its border flag; tfAbove plus tfLeftSide gives top and left. A cell with no
    // side reports tbNoBorders.
    const TEasyTableFrames frame = Frame();
    if ((frame & EasyAllFrames) == EasyAllFrames)
        return EasyBorder(tbLeftBorder) | EasyBorder(tbTopBorder) | EasyBorder(tbRightBorder)
               | EasyBorder(tbBottomBorder) | EasyBorder(tbOutsideBorders);
    TEasyTableBorders result = 0;
    if (frame & tfAbove)
        result |= EasyBorder(tbTopBorder);
    if (frame & tfBelow)
        result |= EasyBorder(tbBottomBorder);
    if (frame & tfLeftSide)
        result |= EasyBorder(tbLeftBorder);
    if (frame & tfRightSide)
        result |= EasyBorder(tbRightBorder);
    return result ? result : EasyBorder(tbNoBorders);
}

void TCustomEasyTableDataCell::ApplyBorders(TEasyTableBorders borders, bool firstRow, bool lastRow, bool firstCell,
                                            bool lastCell)
{
    TEasyTableFrames frame = 0;
    // tbNoBorders wins over tbAllBorders, which wins over the rest. Otherwise a side is on when it
    // is named directly, when outside is set and the cell is on that edge of the table, or when an
    // inside setting applies. For tbOutsideBorders the top-left cell of a 3 by 3 table gets above
    // and left, and the middle cell gets nothing.
    if (Has(borders, tbNoBorders)) {
        frame = 0;
    } else if (Has(borders, tbAllBorders)) {
        frame = EasyAllFrames;
    } else {
        const bool outside = Has(borders, tbOutsideBorders);
        const bool inside = Has(borders, tbInsideBorders);
        const bool horz = inside || Has(borders, tbInsideHorzBorders);
        const bool vert = inside || Has(borders, tbInsideVertBorders);
        if (Has(borders, tbTopBorder) || (outside && firstRow) || (horz && !firstRow))
            frame |= tfAbove;
        // An inside horizontal setting adds the bottom side only to rows that are neither first
        // nor last. The top side, above, goes to every row but the first; the vertical sides
        // follow the same pattern with cells.
        if (Has(borders, tbBottomBorder) || (outside && lastRow) || (horz && !firstRow && !lastRow))
            frame |= tfBelow;
        if (Has(borders, tbLeftBorder) || (outside && firstCell) || (vert && !firstCell))
            frame |= tfLeftSide;
        if (Has(borders, tbRightBorder) || (outside && lastCell) || (vert && !firstCell && !lastCell))
            frame |= tfRightSide;
    }
    SetFrame(frame);

    // Turns one side of a neighbour on or off through SetFrame, so the neighbour reports its own
    // change.
    auto withSide = [](TCustomEasyTableDataCell *cell, TEasyTableFrame side, bool on) {
        const TEasyTableFrames f = cell->Frame();
        cell->SetFrame(on ? TEasyTableFrames(f | side) : TEasyTableFrames(f & ~side));
    };
    TCustomEasyTableRow *row = Row();
    const int index = Index();
    // The neighbours then get the matching side, so shared edges agree: the cell above takes this
    // cell's top as its bottom, and the cell below takes its bottom as its top. Neighbour rows
    // with fewer cells than this index are skipped.
    if (row && index >= 0) {
        if (TCustomEasyTableRow *prev = row->PrevRow(); prev && index < prev->GetCellCount())
            withSide(prev->Cells().Items(index), tfBelow, frame & tfAbove);
        if (TCustomEasyTableRow *next = row->NextRow(); next && index < next->GetCellCount())
            withSide(next->Cells().Items(index), tfAbove, frame & tfBelow);
    }
    // Left and right neighbours likewise get the side facing this cell. SetBorders visits cells in
    // order, so a later cell can overwrite sides set on earlier ones.
    if (TCustomEasyTableDataCell *prev = PrevCell())
        withSide(prev, tfRightSide, frame & tfLeftSide);
    if (TCustomEasyTableDataCell *next = NextCell())
        withSide(next, tfLeftSide, frame & tfRightSide);
}

void TCustomEasyTableDataCell::Assign(const TCustomEasyTableDataCell &source)
{
    if (&source == this)
        return;
    // Everything, parent flags included, is copied inside the row's update, so the Changed call is
    // merged into one report. FCollection is not copied, and the cell stays in its own row.
    BeginUpdate();
    FValues = source.FValues;
    FWidth = source.FWidth;
    FColSpan = source.FColSpan;
    FRowSpan = source.FRowSpan;
    FTextPosition = source.FTextPosition;
    FTextLength = source.FTextLength;
    FRealTextLength = source.FRealTextLength;
    FRealWidth = source.FRealWidth;
    FParents = source.FParents;
    Changed();
    EndUpdate();
}

// ---------------------------------------------------------------- rows

TCustomEasyTableRow::TCustomEasyTableRow(void *owner, TCustomEasyTable *table)
    : FParents(AllParents()), FCells(std::make_unique<TEasyTableDataCells>(this)), FTable(table), FOwner(owner)
{
    // Like a cell: a row takes every value except the frame from its table, and the frame starts
    // as all four sides.
    FValues = TableDefaults();
    if (table)
        for (int v = 0; v < EasyTableValueCount; ++v)
            if (v != tvFrame)
                FValues[size_t(v)] = table->Value(TEasyTableValue(v));
    FValues[tvFrame] = EasyAllFrames;
}

TCustomEasyTableRow::~TCustomEasyTableRow()
{
    // Cells must not report to a row being destroyed.
    ++FUpdateCount;
    FCells.reset();
}

void TCustomEasyTableRow::SetValue(TEasyTableValue v, qint64 value)
{
    // Setting a value directly clears the row's parent flag and pushes the value to cells that
    // still inherit it. Cells with their own value keep it, and the row reports once.
    if (FValues[v] == value)
        return;
    FValues[v] = value;
    FParents[v] = false;
    for (int i = 0; i < FCells->Count(); ++i) {
        TCustomEasyTableDataCell *cell = FCells->Items(i);
        if (cell->FParents[v])
            cell->FValues[v] = value;
    }
    DoChanged();
}

// Called when the table's value changes. Unlike SetValue it keeps the row's parent flag set and
// always writes, and the bracket merges the cell updates into one report.
void TCustomEasyTableRow::TakeFromTable(TEasyTableValue v, qint64 value)
{
    BeginUpdate();
    FValues[v] = value;
    for (int i = 0; i < FCells->Count(); ++i) {
        TCustomEasyTableDataCell *cell = FCells->Items(i);
        if (cell->FParents[v])
            cell->FValues[v] = value;
    }
    EndUpdate();
}

void TCustomEasyTableRow::SetParent(TEasyTableValue v, bool value)
{
    if (FParents[v] == value)
        return;
    FParents[v] = value;
    // Turning the flag back on pulls the table's current value into the row and into its
    // inheriting cells. Without a table nothing is copied.
    if (value && FTable)
        TakeFromTable(v, FTable->Value(v));
}

int TCustomEasyTableRow::Width() const
{
    int width = 0;
    for (int i = 0; i < FCells->Count(); ++i)
        width += FCells->Items(i)->Width();
    return width;
}

int TCustomEasyTableRow::GetIndex() const
{
    // Linear search through the table's rows; -1 when the row has no table.
    return FTable ? FTable->Rows().IndexOfRow(this) : -1;
}

bool TCustomEasyTableRow::IsFirstRow() const
{
    return GetIndex() == 0;
}

bool TCustomEasyTableRow::IsLastRow() const
{
    return FTable && GetIndex() == FTable->RowCount() - 1;
}

TCustomEasyTableRow *TCustomEasyTableRow::NextRow() const
{
    const int index = GetIndex();
    // A detached row (index -1) yields nullptr before FTable is used.
    return index >= 0 && index + 1 < FTable->RowCount() ? FTable->GetRow(index + 1) : nullptr;
}

TCustomEasyTableRow *TCustomEasyTableRow::PrevRow() const
{
    const int index = GetIndex();
    return index > 0 ? FTable->GetRow(index - 1) : nullptr;
}

TCustomEasyTableRow *TCustomEasyTableRow::FirstRow() const
{
    return FTable && FTable->RowCount() > 0 ? FTable->GetRow(0) : nullptr;
}

TCustomEasyTableRow *TCustomEasyTableRow::LastRow() const
{
    return FTable && FTable->RowCount() > 0 ? FTable->GetRow(FTable->RowCount() - 1) : nullptr;
}

TCustomEasyTableDataCell *TCustomEasyTableRow::GetCellAt(int chr) const
{
    for (int i = 0; i < FCells->Count(); ++i) {
        TCustomEasyTableDataCell *cell = FCells->Items(i);
        // Finds the cell whose range [TextPosition, TextPosition + TextLength) holds chr. With
        // cells at 0 (length 3) and 4 (length 2), chr 5 gives the second cell.
        if (cell->TextPosition() <= chr && chr < cell->TextPosition() + cell->TextLength())
            return cell;
    }
    // A position not in any range but at or past the last cell's start falls to the last cell, so
    // chr 9 gives the second cell and chr 3 gives nullptr.
    if (FCells->Count() > 0) {
        TCustomEasyTableDataCell *last = FCells->Items(FCells->Count() - 1);
        if (chr >= last->TextPosition())
            return last;
    }
    return nullptr;
}

void TCustomEasyTableRow::DoChanged()
{
    // The row reports to the rows collection only when it is not in an update and belongs to a
    // table.
    if (FUpdateCount == 0 && FTable)
        FTable->Rows().Update(this);
}

void TCustomEasyTableRow::Assign(const TCustomEasyTableRow &source)
{
    if (&source == this)
        return;
    // The paragraph part, values, height, flags and cells are copied inside one update. The cells
    // are rebuilt as copies through this row's own collection.
    BeginUpdate();
    TCustomEasyParagraph::Assign(source);
    FValues = source.FValues;
    FRealHeight = source.FRealHeight;
    FParents = source.FParents;
    FCells->Assign(*source.FCells);
    EndUpdate();
}

// The row comes from the table's RowClass, so a table type can supply its own row type. Without a
// table a plain row is made.
TEasyTableRowItem::TEasyTableRowItem(void *owner, TCustomEasyTable *table)
    : FRow(table ? table->RowClass(owner) : new TCustomEasyTableRow(owner, nullptr))
{
}

TEasyTableRowItem *TEasyTableRows::GetItem(int index) const
{
    if (index < 0 || index >= Count())
        EasyListIndexError(index);
    return FItems[size_t(index)].get();
}

void TEasyTableRows::SetItem(int index, const TEasyTableRowItem &value)
{
    // Copies into the existing row instead of replacing it, so pointers to that row stay valid.
    GetItem(index)->Row()->Assign(*value.Row());
}

TCustomEasyTableRow *TEasyTableRows::AddRow()
{
    // The bracket holds back InsertRow's report until EndUpdate, which then sends one.
    BeginUpdate();
    TCustomEasyTableRow *row = InsertRow(Count());
    EndUpdate();
    return row;
}

TCustomEasyTableRow *TEasyTableRows::InsertRow(int index)
{
    if (index < 0 || index > Count())
        EasyListIndexError(index);
    // The new row gets the table's owner and a link to the table.
    FItems.insert(FItems.begin() + index, std::make_unique<TEasyTableRowItem>(FTable ? FTable->Owner() : nullptr, FTable));
    TCustomEasyTableRow *row = FItems[size_t(index)]->Row();
    Update(row);
    return row;
}

void TEasyTableRows::RemoveRow(const TCustomEasyTableRow *row)
{
    // A row not in this table is ignored.
    const int index = IndexOfRow(row);
    if (index >= 0)
        Delete(index);
}

void TEasyTableRows::Delete(int index)
{
    if (index < 0 || index >= Count())
        EasyListIndexError(index);
    FItems.erase(FItems.begin() + index);
    Update(nullptr);
}

void TEasyTableRows::Clear()
{
    if (FItems.empty())
        return;
    FItems.clear();
    Update(nullptr);
}

int TEasyTableRows::IndexOfRow(const TCustomEasyTableRow *row) const
{
    for (size_t i = 0; i < FItems.size(); ++i)
        if (FItems[i]->Row() == row)
            return int(i);
    return -1;
}

void TEasyTableRows::EndUpdate()
{
    if (FUpdateCount > 0 && --FUpdateCount == 0)
        Update(nullptr);
}

void TEasyTableRows::Update(TCustomEasyTableRow *)
{
    // Rows report to the table only when neither this collection nor the table is in an update.
    // The table's own EndUpdate reports in the second case.
    if (FUpdateCount == 0 && FTable && FTable->UpdateCount() == 0)
        FTable->Changed();
}

void TEasyTableRows::Assign(const TEasyTableRows &source)
{
    if (&source == this)
        return;
    BeginUpdate();
    FItems.clear();
    for (const auto &item : source.FItems)
        InsertRow(Count())->Assign(*item->Row());
    EndUpdate();
}

// ---------------------------------------------------------------- table

TCustomEasyTable::TCustomEasyTable(void *owner)
    : FOwner(owner), FValues(TableDefaults()), FRows(std::make_unique<TEasyTableRows>(this))
{
}

TCustomEasyTable::~TCustomEasyTable()
{
    // With the count raised, Update sees the table in an update and stays silent while the rows
    // are destroyed.
    ++FUpdateCount;
    FRows.reset();
}

TCustomEasyTableDataCell *TCustomEasyTable::CellClass(TEasyTableDataCells *collection)
{
    // Plain cells by default; Insert takes ownership of the returned object.
    return new TCustomEasyTableDataCell(collection);
}

TCustomEasyTableRow *TCustomEasyTable::RowClass(void *owner)
{
    return new TCustomEasyTableRow(owner, this);
}

void TCustomEasyTable::SetValue(TEasyTableValue v, qint64 value)
{
    // Only rows whose parent flag is set take the new value, and they pass it on to their
    // inheriting cells. Rows and cells with their own values keep them, and the table reports once
    // at EndUpdate.
    if (FValues[v] == value)
        return;
    BeginUpdate();
    FValues[v] = value;
    for (int i = 0; i < RowCount(); ++i) {
        TCustomEasyTableRow *row = GetRow(i);
        if (row->Parent(v))
            row->TakeFromTable(v, value);
    }
    EndUpdate();
}

void TCustomEasyTable::SetInActiveBorderColor(TEasyColor value)
{
    // No equality check: every call reports a change.
    FInActiveBorderColor = value;
    Changed();
}

void TCustomEasyTable::EndUpdate()
{
    if (FUpdateCount > 0 && --FUpdateCount == 0)
        Changed();
}

int TCustomEasyTable::ColumnCount() const
{
    // The column count comes from the first row only, since rows may hold different numbers of
    // cells.
    return RowCount() > 0 ? GetRow(0)->GetCellCount() : 0;
}

int TCustomEasyTable::Width() const
{
    int width = 0;
    // The table is as wide as its widest row and as tall as the sum of its rows.
    for (int i = 0; i < RowCount(); ++i)
        width = std::max(width, GetRow(i)->Width());
    return width;
}

int TCustomEasyTable::Height() const
{
    int height = 0;
    for (int i = 0; i < RowCount(); ++i)
        height += GetRow(i)->Height();
    return height;
}

TCustomEasyTableRow *TCustomEasyTable::InsertRow(int index, int)
{
    BeginUpdate();
    TCustomEasyTableRow *row = FRows->InsertRow(index);
    // The new row copies the row above it, cells included. At index 0 it copies the former first
    // row, now at 1, so it matches its neighbour in values and cell count.
    if (index > 0)
        row->Assign(*GetRow(index - 1));
    else if (RowCount() > 1)
        row->Assign(*GetRow(1));
    EndUpdate();
    return row;
}

void TCustomEasyTable::DeleteRow(int index, int)
{
    BeginUpdate();
    FRows->Delete(index);
    EndUpdate();
}

void TCustomEasyTable::AddColumn(int line)
{
    // Appends after the last cell of the first row; a table with no rows is left as it is.
    if (RowCount() > 0)
        InsertColumn(GetRow(0)->GetCellCount(), line);
}

void TCustomEasyTable::InsertColumn(int index, int)
{
    BeginUpdate();
    for (int i = 0; i < RowCount(); ++i) {
        TEasyTableDataCells &cells = GetRow(i)->Cells();
        // The index is clamped per row, so a row shorter than the index gets the cell appended.
        // Index 5 in a row of 3 inserts at 3.
        cells.Insert(std::clamp(index, 0, cells.Count()));
    }
    EndUpdate();
}

void TCustomEasyTable::DeleteColumn(int index, int)
{
    BeginUpdate();
    for (int i = 0; i < RowCount(); ++i) {
        TEasyTableDataCells &cells = GetRow(i)->Cells();
        // Rows that have no cell at that index are skipped.
        if (index >= 0 && index < cells.Count())
            cells.Delete(index);
    }
    EndUpdate();
}

TEasyTableBorders TCustomEasyTable::Borders() const
{
    TEasyTableBorders result = 0;
    // Starts from every flag from tbLeftBorder to tbAllBorders. Each side missing on a cell
    // removes the flags that would have drawn it. On the table's edge that is the side's own flag,
    // outside and all; inside the table it is inside, all and the inside direction.
    for (int b = tbLeftBorder; b <= tbAllBorders; ++b)
        result |= EasyBorder(TEasyTableBorder(b));
    const TEasyTableBorders inside = EasyBorder(tbInsideBorders) | EasyBorder(tbAllBorders);
    bool anySide = false;
    const int rows = RowCount();
    for (int r = 0; r < rows; ++r) {
        const TCustomEasyTableRow *row = GetRow(r);
        const int cells = row->GetCellCount();
        for (int c = 0; c < cells; ++c) {
            const TEasyTableFrames frame = row->Cells().Items(c)->Frame() & EasyAllFrames;
            if (frame)
                anySide = true;
            if (frame == EasyAllFrames)
                continue;
            if (!(frame & tfAbove))
                result &= ~(r == 0 ? EasyBorder(tbTopBorder) | EasyBorder(tbOutsideBorders) | EasyBorder(tbAllBorders)
                                   : inside | EasyBorder(tbInsideHorzBorders));
            if (!(frame & tfBelow))
                result &= ~(r == rows - 1
                                ? EasyBorder(tbBottomBorder) | EasyBorder(tbOutsideBorders) | EasyBorder(tbAllBorders)
                                : inside | EasyBorder(tbInsideHorzBorders));
            if (!(frame & tfLeftSide))
                result &= ~(c == 0 ? EasyBorder(tbLeftBorder) | EasyBorder(tbOutsideBorders) | EasyBorder(tbAllBorders)
                                   : inside | EasyBorder(tbInsideVertBorders));
            if (!(frame & tfRightSide))
                result &= ~(c == cells - 1
                                ? EasyBorder(tbRightBorder) | EasyBorder(tbOutsideBorders) | EasyBorder(tbAllBorders)
                                : inside | EasyBorder(tbInsideVertBorders));
        }
    }
    // A table of one row cannot have inside horizontal lines.
    if (rows <= 1)
        result &= ~EasyBorder(tbInsideHorzBorders);
    if (result == 0 && !anySide)
        return EasyBorder(tbNoBorders);
    return result;
}

void TCustomEasyTable::SetBorders(TEasyTableBorders value)
{
    BeginUpdate();
    const int rows = RowCount();
    for (int r = 0; r < rows; ++r) {
        TCustomEasyTableRow *row = GetRow(r);
        const int cells = row->GetCellCount();
        // Each cell gets its frame from the border set and its position at the table's edges, and
        // the whole table reports once at the end.
        for (int c = 0; c < cells; ++c)
            row->Cells().Items(c)->ApplyBorders(value, r == 0, r == rows - 1, c == 0, c == cells - 1);
    }
    EndUpdate();
}

void TCustomEasyTable::Assign(const TCustomEasyTable &source)
{
    if (&source == this)
        return;
    BeginUpdate();
    // Values go through SetValue, so inheriting rows and cells take them. The rows are then
    // replaced by copies of the source's rows, whose own values overwrite them.
    for (int v = 0; v < EasyTableValueCount; ++v)
        SetValue(TEasyTableValue(v), source.FValues[size_t(v)]);
    FRows->Assign(*source.FRows);
    EndUpdate();
}
