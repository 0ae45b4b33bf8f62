/*
 * Checks the rich-text object classes through their public setters: character attributes,
 * paragraphs, tables with rows and cells, and embedded objects. Local subclasses override Changed
 * to count or record change reports, so each test can see when a setter reports and when a
 * BeginUpdate/EndUpdate pair folds several changes into one. Tables are built with Fill, so every
 * cell comes from AddRow and InsertColumn. The table tests then follow how margins, frames and
 * borders pass from table to row to cell, and back from frames to borders.
 */
#include "richobjects.h"

#include <gtest/gtest.h>

namespace {

// A table that counts the change reports reaching it.
class CountingTable : public TCustomEasyTable
{
public:
    // Starts at zero; tests read it before and after a block so that only that block's reports are
    // counted.
    int changes = 0;
    void Changed() override { ++changes; }
};

// rows x cols table with every cell created through the normal paths.
void Fill(TCustomEasyTable &table, int rows, int cols)
{
    // Rows are added before the columns, and the tests expect rows x cols cells afterwards:
    // Fill(table, 2, 3) gives ColumnCount 3 and three cells in a row.
    for (int r = 0; r < rows; ++r)
        table.AddRow(r);
    for (int c = 0; c < cols; ++c)
        table.InsertColumn(c, 0);
}

// Reads one cell's frame flags; GetRow and Items are not checked here, so r and c must lie inside
// the table.
TEasyTableFrames FrameAt(const TCustomEasyTable &table, int r, int c)
{
    return table.GetRow(r)->Cells().Items(c)->Frame();
}

} // namespace

TEST(RichAttributes, SettersMarkSetAttributesAndScriptStyleSwapsFlags)
{
    struct Attrs : TCustomEasyEditorAttributes {
        int changes = 0;
        void Changed() override { ++changes; }
    } a;
    // SetStyle marks caStyle as set, plus one attribute flag per style bit, here bold and
    // underline.
    a.SetStyle(efsBold | efsUnderline);
    EXPECT_EQ(a.State(), EasyAttr(caStyle) | EasyAttr(caBold) | EasyAttr(caUnderline));
    a.SetStyle(efsItalic); // flags are only added
    EXPECT_TRUE(a.State() & EasyAttr(caBold));
    EXPECT_TRUE(a.State() & EasyAttr(caItalic));

    // Subscript and superscript exclude each other: setting one clears the other's flag, and
    // ssNormal clears both.
    a.SetScriptStyle(ssSubScript);
    EXPECT_TRUE(a.State() & EasyAttr(caSubScript));
    a.SetScriptStyle(ssSuperScript);
    EXPECT_FALSE(a.State() & EasyAttr(caSubScript));
    EXPECT_TRUE(a.State() & EasyAttr(caSuperScript));
    a.SetScriptStyle(ssNormal);
    EXPECT_FALSE(a.State() & (EasyAttr(caSubScript) | EasyAttr(caSuperScript)));

    // The base class reports no consistent attributes, so equal values are
    // still stored and reported.
    const int before = a.changes;
    a.SetSize(0);
    EXPECT_EQ(a.changes, before + 1);

    TEasyFont font;
    font.Name = QStringLiteral("Mono");
    font.Size = 12;
    font.Color = 0x0000FFu;
    font.Style = efsStrikeOut;
    TCustomEasyEditorAttributes b;
    b.SetScriptStyle(ssSuperScript);
    // Assigning a TEasyFont takes name, size, colour and style from it, and resets the superscript
    // set just before to ssNormal.
    b.Assign(font);
    EXPECT_EQ(b.Name(), font.Name);
    EXPECT_EQ(b.Size(), 12);
    EXPECT_EQ(b.Color(), 0x0000FFu);
    EXPECT_EQ(b.ScriptStyle(), ssNormal);
    b.SetUrl(QStringLiteral("http://x"));
    b.SetProtected(true);
    TCustomEasyEditorAttributes c;
    // Assigning another attributes object also carries the URL and the protected flag, along with
    // the style that came from the font.
    c.Assign(b);
    EXPECT_EQ(c.Url(), b.Url());
    EXPECT_TRUE(c.Protected());
    EXPECT_EQ(c.Style(), efsStrikeOut);
}

TEST(RichParagraph, NumberingMovesIndentsOnlyWhenFirstIndentSet)
{
    struct Case {
        int firstIndent;
        int wantFirst; // stored, without the number's 24
        int wantLeft;
    } cases[] = {{10, -24, 48}, {0, 0, 0}};
    // With first indent 10, numbering shifts the indents: the stored first indent ends at -24 and
    // the left indent at 48. With first indent 0, both stay 0.
    for (const Case &c : cases) {
        TCustomEasyParagraph p;
        p.SetFirstIndent(c.firstIndent);
        p.SetNumber(7);
        // Choosing a numbering style resets the number set just before, 7, to 1 and raises
        // NumberingChanged in both cases.
        p.SetNumbering(nbsBullet);
        EXPECT_EQ(p.FirstIndent() - 24, c.wantFirst) << c.firstIndent;
        EXPECT_EQ(p.LeftIndent(), c.wantLeft) << c.firstIndent;
        EXPECT_EQ(p.Number(), 1);
        EXPECT_TRUE(p.NumberingChanged());
    }
    struct P : TCustomEasyParagraph {
        int changes = 0;
        void Changed() override { ++changes; }
    } p;
    // Between BeginUpdate and EndUpdate the two setters report nothing; EndUpdate sends one
    // combined Changed.
    p.BeginUpdate();
    p.SetLeftIndent(5);
    p.SetAlignment(algRight);
    EXPECT_EQ(p.changes, 0);
    p.EndUpdate();
    EXPECT_EQ(p.changes, 1);
}

TEST(RichTable, SettingsInheritFromTableToRowToCell)
{
    CountingTable table;
    // The margin is set before the cells exist, so new cells start from the table's 7. They also
    // start with all frames and a stored width of 60.
    table.SetLeftMargin(7);
    Fill(table, 2, 2);
    TCustomEasyTableRow *row0 = table.GetRow(0);
    TCustomEasyTableDataCell *cell = row0->Cells().Items(0);
    TCustomEasyTableDataCell *other = row0->Cells().Items(1);
    EXPECT_EQ(cell->LeftMargin(), 7);
    EXPECT_EQ(cell->Frame(), EasyAllFrames);
    EXPECT_EQ(cell->StoredWidth(), 60);

    // A cell's own value switches off its inheritance, so the later table value 9 reaches its
    // sibling and the other row but not this cell.
    cell->SetLeftMargin(3);
    EXPECT_FALSE(cell->ParentLeftMargin());
    table.SetLeftMargin(9);
    EXPECT_EQ(cell->LeftMargin(), 3);
    EXPECT_EQ(other->LeftMargin(), 9);
    EXPECT_EQ(table.GetRow(1)->LeftMargin(), 9);
    EXPECT_TRUE(row0->ParentLeftMargin()); // a row keeps inheriting

    // A row's own value goes to its inheriting cells only and ends the row's
    // inheritance; a later table change no longer reaches that row.
    row0->SetTopMargin(6);
    EXPECT_FALSE(row0->ParentTopMargin());
    EXPECT_EQ(other->TopMargin(), 6);
    EXPECT_TRUE(other->ParentTopMargin());
    table.SetTopMargin(1);
    EXPECT_EQ(row0->TopMargin(), 6);
    EXPECT_EQ(table.GetRow(1)->Cells().Items(0)->TopMargin(), 1);

    // Switching a cell's inheritance back on copies the row's value.
    cell->SetTopMargin(11);
    // Turning inheritance back on replaces the cell's own 11 with the row's 6 straight away.
    cell->SetParentTopMargin(true);
    EXPECT_EQ(cell->TopMargin(), 6);
    // Switching the row's back on takes the table's value down to the cells.
    row0->SetParentTopMargin(true);
    EXPECT_EQ(row0->TopMargin(), 1);
    EXPECT_EQ(cell->TopMargin(), 1);

    // Writing BorderWidth has no effect.
    table.SetBorderWidth(5);
    EXPECT_EQ(table.BorderWidth(), 1);
}

TEST(RichTable, InsertRowCopiesNeighbourAndGeometryAddsUp)
{
    CountingTable table;
    Fill(table, 2, 3);
    TCustomEasyTableRow *first = table.GetRow(0);
    // The inserted row copies the row at its place: back colour, cell count and the 100-wide
    // middle cell.
    first->SetBackColor(0x123456u);
    first->SetRealHeight(20);
    first->Cells().Items(1)->SetWidth(100);
    TCustomEasyTableRow *inserted = table.InsertRow(0, 0);
    EXPECT_EQ(table.RowCount(), 3);
    EXPECT_EQ(inserted->BackColor(), 0x123456u);
    EXPECT_EQ(inserted->GetCellCount(), 3);
    EXPECT_EQ(inserted->Cells().Items(1)->StoredWidth(), 100);
    EXPECT_EQ(inserted->GetIndex(), 0);
    EXPECT_TRUE(inserted->IsFirstRow());
    EXPECT_EQ(table.ColumnCount(), 3);
    // Widths 60 + 100 + 60 add up to 220, and the third cell's left edge is 60 + 100 = 160.
    EXPECT_EQ(table.Width(), 220);
    EXPECT_EQ(table.Height(), 40);
    EXPECT_EQ(inserted->Cells().Items(2)->Left(), 160);

    table.DeleteColumn(1, 0);
    EXPECT_EQ(table.ColumnCount(), 2);
    table.DeleteRow(0, 0);
    EXPECT_EQ(table.RowCount(), 2);

    // Text spans: the cell holding a char, the last cell past the end.
    TCustomEasyTableRow *row = table.GetRow(0);
    // Cell 0 spans positions 0 to 3 and cell 1 starts at 5. Position 3 falls in cell 0, 50 lies
    // past every span and goes to the last cell, and a negative position finds none.
    row->Cells().Items(0)->SetTextPosition(0);
    row->Cells().Items(0)->SetTextLength(4);
    row->Cells().Items(1)->SetTextPosition(5);
    row->Cells().Items(1)->SetTextLength(2);
    EXPECT_EQ(row->GetCellAt(3), row->Cells().Items(0));
    EXPECT_EQ(row->GetCellAt(50), row->Cells().Items(1));
    EXPECT_EQ(row->GetCellAt(-1), nullptr);

    const int before = table.changes;
    // Row and cell setters inside the table's update block are reported once, when EndUpdate
    // closes it.
    table.BeginUpdate();
    row->SetLeftMargin(1);
    row->Cells().Items(0)->SetWidth(1);
    EXPECT_EQ(table.changes, before);
    table.EndUpdate();
    EXPECT_EQ(table.changes, before + 1);
}

TEST(RichTable, BordersMapToFramesAndBack)
{
    // Inside borders on a 2 x 2 table: only the inner edges.
    CountingTable table;
    Fill(table, 2, 2);
    // Inside borders on 2 x 2 leave each cell only the two edges it shares with neighbours, and
    // the cells stop inheriting their frame.
    table.SetBorders(EasyBorder(tbInsideBorders));
    EXPECT_EQ(FrameAt(table, 0, 0), tfBelow | tfRightSide);
    EXPECT_EQ(FrameAt(table, 0, 1), tfBelow | tfLeftSide);
    EXPECT_EQ(FrameAt(table, 1, 0), tfAbove | tfRightSide);
    EXPECT_EQ(FrameAt(table, 1, 1), tfAbove | tfLeftSide);
    // Borders() is read back from the frames and reports the general inside flag together with
    // both the vertical and horizontal inside flags.
    EXPECT_EQ(table.Borders(),
              EasyBorder(tbInsideBorders) | EasyBorder(tbInsideVertBorders) | EasyBorder(tbInsideHorzBorders));
    EXPECT_FALSE(table.GetRow(0)->Cells().Items(0)->ParentFrame());

    struct Case {
        TEasyTableBorders set;
        TEasyTableBorders want;
    } cases[] = {
        {EasyBorder(tbAllBorders), TEasyTableBorders(0x3FE)},
        {EasyBorder(tbNoBorders), EasyBorder(tbNoBorders)},
        {EasyBorder(tbOutsideBorders),
         EasyBorder(tbLeftBorder) | EasyBorder(tbTopBorder) | EasyBorder(tbRightBorder) | EasyBorder(tbBottomBorder)
             | EasyBorder(tbOutsideBorders)},
    };
    // Each setting is read back: all borders give the combined mask shown, none stays none, and
    // outside adds each of the four side flags.
    for (const Case &c : cases) {
        table.SetBorders(c.set);
        EXPECT_EQ(table.Borders(), c.want) << c.set;
    }

    // A lone cell: outside gives all four sides; frames read back as borders.
    TCustomEasyTable single;
    Fill(single, 1, 1);
    TCustomEasyTableDataCell *cell = single.GetRow(0)->Cells().Items(0);
    // On a 1 x 1 table the outside edges are all of the cell's edges, so outside borders give
    // every frame and no inside flag.
    cell->SetFrame(0);
    cell->SetBorder(EasyBorder(tbOutsideBorders));
    EXPECT_EQ(cell->Frame(), EasyAllFrames);
    EXPECT_EQ(single.Borders() & EasyBorder(tbInsideHorzBorders), 0);
    // Frame to border: above and left map to top and left. An empty frame reads back as no
    // borders, and the table then reports no outside, all or top flag.
    cell->SetFrame(tfAbove | tfLeftSide);
    EXPECT_EQ(cell->Border(), EasyBorder(tbTopBorder) | EasyBorder(tbLeftBorder));
    cell->SetFrame(0);
    EXPECT_EQ(cell->Border(), EasyBorder(tbNoBorders));
    EXPECT_EQ(single.Borders() & (EasyBorder(tbOutsideBorders) | EasyBorder(tbAllBorders) | EasyBorder(tbTopBorder)),
              0);
}

TEST(RichObject, SettersReportKind)
{
    // Records the kind passed to each Changed call, in order.
    struct Obj : TCustomEasyEditorObject {
        std::vector<int> kinds;
        void Changed(int kind) override { kinds.push_back(kind); }
    } o;
    // Width starts at 16. The repeated SetWidth(20) reports nothing, so five setter calls record
    // four kinds: 0 for the width and 1 each for height, stretch and transparency.
    EXPECT_EQ(o.Width(), 16);
    o.SetWidth(20);
    o.SetWidth(20);
    o.SetHeight(3);
    o.SetStretch(true);
    o.SetTransparent(true);
    EXPECT_EQ(o.kinds, (std::vector<int>{0, 1, 1, 1}));
    EXPECT_EQ(o.QueryObject(), nullptr);
}
