/*
 * Exercises the text painter through a PainterView harness: the test sets the view's lines, token
 * codes, options, selection and marks, then either queries the painter's measuring and mapping
 * methods or paints rows into an image and samples pixels and recorded draw calls. The
 * PainterMetrics fixture installs a measurer with fixed cell sizes in the shared FontManager and
 * re-measures through FontChanged, so the worked numbers below (8-pixel cells, 16-pixel rows) hold
 * only inside that fixture. Other tests use the view's own fonts and read sizes back from the
 * painter. Each painter state switched on for a test (minimap mode, draw canvas, background
 * painting) is switched off again before its objects go out of scope.
 */
#include "painterview.h"

#include <gtest/gtest.h>

#include <QDir>

namespace {

// Fonts of known size: cell 8 (bold 7 unless boldSame), height 15 (italic 18).
class MetricsMeasurer : public TEasyFontMeasurer
{
public:
    // Gives fixed metrics: every character is 8 pixels wide, or 7 in a bold face unless boldSame
    // is set.
    explicit MetricsMeasurer(bool boldSame) : FBoldSame(boldSame) {}
    void LowWidths(const QFont &f, int32_t (&w)[256]) override
    {
        for (int32_t &x : w)
            x = Ave(f);
    }
    int32_t CharWidth(const QFont &f, char32_t) override { return Ave(f); }
    TEasyFontInfo TextMetrics(const QFont &f) override
    {
        TEasyFontInfo i;
        // Height 15 (18 for italic) with ascent 12, so the descent is 3 or 6; MaxCharWidth stays 8
        // even for the narrower bold face.
        i.FontHeight = f.italic() ? 18 : 15;
        i.Ascent = 12;
        i.Descent = i.FontHeight - 12;
        i.AveCharWidth = Ave(f);
        i.MaxCharWidth = 8;
        return i;
    }
    // Reports no script metrics, so the painter works from the values above.
    bool ScriptMetrics(const QFont &, int32_t &, int32_t &, int32_t &) override { return false; }

private:
    int Ave(const QFont &f) const { return f.bold() && !FBoldSame ? 7 : 8; }
    bool FBoldSame;
};

class PainterMetrics : public ::testing::Test
{
protected:
    // The measurer is replaced first and the painter then re-measured; FontChanged before
    // SetMeasurer would keep the old sizes.
    void Use(bool boldSame)
    {
        FontManager().SetMeasurer(std::make_unique<MetricsMeasurer>(boldSame));
        view.painter->FontChanged();
    }
    void SetUp() override { Use(false); }
    // FontManager() is shared, so the fake measurer is removed after each test.
    void TearDown() override { FontManager().SetMeasurer(nullptr); }
    PainterView view;
};

QColor At(const QImage &img, int x, int y) { return img.pixelColor(x, y); }
// Reads a pixel as a TEasyColor for comparing with hex constants, in which, going by this file's
// comments, 0x0000FF is red and 0x800000 is navy.
TEasyColor Rgb(const QImage &img, int x, int y) { return EasyFromQColor(img.pixelColor(x, y)); }

} // namespace

TEST_F(PainterMetrics, RowHeightAndCellWidth)
{
    TEasyPainter &p = *view.painter;
    // The row is the font height 15 plus 1; the delta is the plain width 8 minus the bold width 7;
    // the baseline equals the ascent 12.
    EXPECT_EQ(p.GetDefaultLineHeight(), 16) << "font height + 1";
    EXPECT_EQ(p.GetDefaultCharWidth(), 8);
    EXPECT_EQ(p.GetCharWidthDelta(), 1) << "the bold face is narrower";
    EXPECT_EQ(p.BaseLine(), 12);

    TableParser parser;
    parser.Styles[1].Font = efsBold;
    view.parser = &parser;
    p.FontChanged();
    // Bold is still 15 pixels high, so the row stays 16; the italic style's 18 becomes the row
    // height as it is, not 19.
    EXPECT_EQ(p.GetDefaultLineHeight(), 16) << "a bold style of height 15 does not raise the row";
    parser.Styles[2].Font = efsItalic;
    p.FontChanged();
    EXPECT_EQ(p.GetDefaultLineHeight(), 18) << "a taller styled font does, without the + 1";
    p.SetSyntaxPaintEnabled(false);
    p.FontChanged();
    EXPECT_EQ(p.GetDefaultLineHeight(), 16) << "styles count only with syntax colouring";

    // With bold as wide as plain, the delta drops to 0.
    Use(true);
    EXPECT_EQ(p.GetCharWidthDelta(), 0);

    // In minimap mode every line is 2 pixels high and every character 1 pixel wide, whatever the
    // font.
    p.SetMinimapMode(true);
    EXPECT_EQ(p.GetDefaultLineHeight(), 2);
    EXPECT_EQ(p.GetDefaultCharWidth(), 1);
    p.SetMinimapMode(false);
}

TEST_F(PainterMetrics, CaretWrapAndPageSizes)
{
    TEasyPainter &p = *view.painter;
    // The caret is 2 pixels wide and one row high; it takes a full 8-pixel cell only when
    // overwrite and eoOverwriteCaret are both set.
    EXPECT_EQ(p.GetCaretSize(), QSize(2, 16));
    view.overwrite = true;
    EXPECT_EQ(p.GetCaretSize(), QSize(2, 16)) << "overwrite alone keeps the thin caret";
    view.options |= eoOverwriteCaret;
    EXPECT_EQ(p.GetCaretSize(), QSize(8, 16));

    // 100 pixels hold 12 whole 8-pixel cells (12.5 truncated); 3 pixels hold none, and the length
    // is raised to 1.
    p.InitWordWrap(100, QString());
    EXPECT_EQ(p.WrapLen(), 12);
    EXPECT_EQ(p.GetWrapLenForLine(3, QString(), 0), 12);
    p.InitWordWrap(3, QString());
    EXPECT_EQ(p.WrapLen(), 1) << "never below one character";

    struct Case
    {
        QRect r;
        QSize size;
    };
    // 81 by 50 pixels hold 10 columns and 3 rows. An empty rectangle gives -1 for both, while a
    // width of 7, too narrow for one cell, gives 0 columns.
    const Case cases[] = {
        {QRect(0, 0, 81, 50), QSize(10, 3)},
        {QRect(0, 0, 0, 0), QSize(-1, -1)},
        {QRect(0, 0, 7, 0), QSize(0, -1)},
    };
    for (const Case &c : cases)
        EXPECT_EQ(p.ScrollPageSize(c.r, false), c.size);
    // 3 cells are 24 pixels, and EasyMaxInt passes through unconverted.
    EXPECT_EQ(p.GetOffsetFromChar(3), 24);
    EXPECT_EQ(p.GetOffsetFromChar(EasyMaxInt), EasyMaxInt);
    EXPECT_EQ(p.GetTextWidth(nullptr, QStringLiteral("abc")), 24);
    EXPECT_EQ(p.AllocWidthBuffer(100)[99], 8) << "every width is one cell";
}

TEST_F(PainterMetrics, PixelToColumn)
{
    TEasyPainter &p = *view.painter;
    struct Case
    {
        int x;
        bool exact;
        bool wrap;
        int col;
    };
    // With 8-pixel cells a point at x 4 is exactly half-way and stays in column 0, while 5 goes to
    // column 1. In exact mode any x inside a cell (12 or 15 in cell 1) gives that cell. Negative x
    // in wrapped mode gives 0, and EasyMaxInt passes through.
    const Case cases[] = {
        {0, false, false, 0},  {3, false, false, 0},  {4, false, false, 0}, // half-way stays left
        {5, false, false, 1},  {12, true, false, 1},  {15, true, false, 1}, {16, false, false, 2},
        {-5, false, true, 0},  {-20, true, true, 0},  {EasyMaxInt, false, false, EasyMaxInt},
    };
    view.lines.Add(QString());
    for (const Case &c : cases) {
        view.wrap = c.wrap;
        if (c.wrap && view.wrapList.Count() == 0)
            view.wrapList.Add(new TEasyWrapItem{0, EasyMaxInt, 0, false});
        int line = 0;
        EXPECT_EQ(p.PixelToTextChar(line, c.x, false, false, c.exact), c.col) << c.x << " exact " << c.exact;
    }
}

TEST_F(PainterMetrics, PixelToTextPointCountsWholeRowsOnly)
{
    TEasyPainter &p = *view.painter;
    for (int i = 0; i < 20; ++i)
        view.lines.Add(QStringLiteral("line"));
    struct Case
    {
        int y, maxLine, row;
    };
    const Case cases[] = {
        {40, EasyMaxInt, 2}, // unbounded
        {40, 40, 1},         // row 2 would end at 48, below the limit
        {40, 48, 2},         // ends exactly on the limit
        {10, 10, 0},         // row 0 is kept even when cut
        {100, 40, 1},        // y is limited first
    };
    for (const Case &c : cases)
        EXPECT_EQ(p.PixelToTextPoint(QPoint(0, c.y), QPoint(0, 3), c.maxLine, false, false, false, true).y(),
                  3 + c.row)
            << c.y << "/" << c.maxLine;

    EXPECT_EQ(p.TextToPixelPoint(QPoint(3, 5), QPoint(0, 2), false, false), QPoint(24, 48));
    EXPECT_EQ(p.TextToPixelPoint(QPoint(EasyMaxInt, EasyMaxInt), QPoint(0, 2), false, false),
              QPoint(EasyMaxInt, EasyMaxInt));
}

TEST_F(PainterMetrics, LinesOnPageStopsAtTheEnd)
{
    TEasyPainter &p = *view.painter;
    for (int i = 0; i < 10; ++i)
        view.lines.Add(QStringLiteral("x"));
    int endChar = 0;
    EXPECT_EQ(p.LinesOnPage(QPoint(0, 7), QRect(0, 0, 100, 160), endChar), 3) << "taller than the rest";
    EXPECT_EQ(endChar, EasyMaxInt);
    EXPECT_EQ(p.LinesOnPage(QPoint(0, 0), QRect(0, 0, 100, 50), endChar), 3);
    EXPECT_EQ(p.BeyondEof(), 0) << "lowered again after the call";
}

TEST_F(PainterMetrics, PageRecordSnapsToCells)
{
    TEasyPainter &p = *view.painter;
    for (int i = 0; i < 10; ++i)
        view.lines.Add(QStringLiteral("text"));
    auto rec = p.CreatePainterRecord();
    auto *simple = dynamic_cast<TSimplePainterRecord *>(rec.get());
    ASSERT_NE(simple, nullptr);
    // EasyRect takes left, top, right, bottom. The left edge 30 is 20 pixels into the page, 2.5
    // cells, so painting starts at cell 2 and the edge snaps to 10 + 2 × 8 = 26. The right edge
    // 100 is 11.25 cells in and rounds up to 12. The top 37 snaps to 32, two rows, so StartLine is
    // 2 + 2 = 4.
    rec->PageRect = QRect(10, 0, 400, 320);
    rec->PaintRect = EasyRect(30, 37, 100, 90);
    rec->PageStartLine = 2;
    p.InitPainterRecord(*rec);
    EXPECT_EQ(simple->BegChar, 2);
    EXPECT_EQ(simple->EndChar, 12);
    EXPECT_EQ(rec->PaintRect.left(), 26);
    EXPECT_EQ(rec->PaintRect.top(), 32);
    EXPECT_EQ(rec->StartLine, 4);

    // Hidden lines with collapse buttons in the gutter leave the column range as it was.
    view.hidden = true;
    view.collapseOptions = coPaintCollapsedButtons;
    rec->PaintRect = EasyRect(30, 37, 100, 90);
    p.InitPainterRecord(*rec);
    // Fold buttons sit in the gutter: the page still paints only the
    // columns in the rectangle (a line of megabytes is not painted whole).
    EXPECT_EQ(simple->BegChar, 2);
    EXPECT_EQ(simple->EndChar, 12);
    EXPECT_EQ(rec->PaintRect.left(), 26);
}

TEST(PainterTokens, TabbedLinesReadTheCodeOfTheCoveringCharacter)
{
    PainterView view;
    // Each of the six characters gets its own code, 11 to 16, so each display column shows which
    // source character covers it.
    view.needTabs = true;
    view.lines.Add(QStringLiteral("a\tbc\td"));
    for (int i = 1; i <= 6; ++i)
        view.lines.PutData(0, i, 1, uint16_t(10 + i));
    // display: "a" + 7 tab blanks + "bc" + 6 tab blanks + "d"
    const QString display = view.tabs.GetRealString(view.lines.GetStr(0));
    ASSERT_EQ(display.size(), 17);
    std::vector<uint16_t> plain, cached;
    // The running cache state starts at -1 and is carried from each call to the next, column by
    // column.
    int nextP = -1, len = -1, pos = -1;
    for (int col = 1; col <= 17; ++col) {
        plain.push_back(view.painter->GetSyntaxData(0, col));
        cached.push_back(view.painter->GetSyntaxDataCache(0, col, nextP, len, pos));
    }
    const std::vector<uint16_t> expected = {11, 12, 12, 12, 12, 12, 12, 12, 13, 14, 15, 15, 15, 15, 15, 15, 16};
    EXPECT_EQ(plain, expected);
    EXPECT_EQ(cached, expected) << "the running cache agrees with the plain lookup";
}

TEST(TokenCodes, MisspellingMarksDecode)
{
    struct Case
    {
        uint16_t code, plain;
        bool misspelled;
    };
    // Codes 0x7FFF and above read as misspelled, giving the code minus 0x7FFF (0x8004 gives 5).
    // 0xFFFE reads as a misspelled 0xFFFF, and 0xFFFF itself is not misspelled.
    const Case cases[] = {
        {0, 0, false},        {5, 5, false},          {0x7FFE, 0x7FFE, false}, {0x7FFF, 0, true},
        {0x8004, 5, true},    {0xFFFE, 0xFFFF, true}, {0xFFFF, 0xFFFF, false},
    };
    for (const Case &c : cases) {
        // The flag starts opposite to the expected answer, so each case checks that the call sets
        // it.
        bool m = !c.misspelled;
        EXPECT_EQ(EasyDecodeTokenCode(c.code, m), c.plain) << c.code;
        EXPECT_EQ(m, c.misspelled) << c.code;
    }
}

TEST(PainterTokenStyle, ParserColoursAndMisspelledCodes)
{
    PainterView view;
    TableParser parser;
    parser.Styles[0xFFFF] = {0x111111, 0x222222, efsItalic};
    parser.Styles[3] = {0x333333, 0xFFFFFF, 0};
    view.parser = &parser;
    TEasyTokenStyle s;
    // 0xFFFE takes the style stored for 0xFFFF, both colours and the italic face.
    s.Code = 0xFFFE;
    view.painter->GetTokenStyle(s);
    EXPECT_EQ(s.BkColor, 0x222222u) << "0xFFFE is a misspelled 0xFFFF";
    EXPECT_EQ(s.FontColor, 0x111111u);
    EXPECT_EQ(s.FontStyle, efsItalic);

    s.Code = 3;
    view.painter->GetTokenStyle(s);
    EXPECT_EQ(s.BkColor, 0xFFFFFFu) << "the view's colour stands for its effective background";

    // The hook sees the token's text in S and replaces AColor, which comes back as the background.
    parser.CustomStyleFunction = [](TCustomStyleParams &p) {
        if (p.S == QStringLiteral("hook"))
            p.AColor = 0x0000FF;
    };
    s.S = QStringLiteral("hook");
    view.painter->GetTokenStyle(s);
    EXPECT_EQ(s.BkColor, 0x0000FFu);

    // Without a parser, code 8 gets the hyperlink colour and underline once URL marking is on.
    view.parser = nullptr;
    view.painter->SetNeedUrls(true);
    s.Code = 8;
    view.painter->GetTokenStyle(s);
    EXPECT_EQ(s.FontColor, view.colors.HyperStringColor());
    EXPECT_EQ(s.FontStyle, efsUnderline);
    s.Code = 0x7FF7;
    view.painter->SetNeedUrls(false);
    view.painter->GetTokenStyle(s);
    EXPECT_EQ(s.FontStyle, efsUnderline) << "0x7FF7 is a hyperlink with or without URL marking";
}

TEST(PainterRuns, LongRunsGoOutInPiecesOf512)
{
    PainterView view;
    // 1300 characters of one run go out as 512 + 512 + 276.
    view.lines.Add(QString(1300, QLatin1Char('x')));
    view.recordDraws = true;
    view.PaintLines(200, 1);
    std::vector<int> pieces;
    // Only before-paint text calls count; after-paint and other states would count each piece
    // twice.
    for (const DrawCall &d : view.draws)
        if ((d.States & csdBeforePaint) && (d.States & csdText))
            pieces.push_back(int(d.Text.size()));
    EXPECT_EQ(pieces, (std::vector<int>{512, 512, 276}));
}

TEST(PainterRuns, RunsSplitByTokenAndHighlightState)
{
    PainterView view;
    TableParser parser;
    parser.Styles[1] = {0, 0x0000FF, 0};
    parser.Styles[2] = {0, 0x00FF00, 0};
    view.parser = &parser;
    // Code 1 covers "aaaa" and code 2 covers "bbbbcc". The find range ends before position 8 and
    // the special word covers 6 to 9, so the runs split at 5, 6, 8 and 10.
    view.lines.Add(QStringLiteral("aaaabbbbcc"));
    view.lines.PutData(0, 1, 4, 1);
    view.lines.PutData(0, 5, 6, 2);
    // find word at positions 6..7, special word 6..9 (1-based): the find word
    // is entered first, the rest of the special word ("bc", one token code)
    // follows.
    view.finds = {{6, 8}};
    view.special = {{6, 10}};
    view.recordDraws = true;
    const QImage img = view.PaintLines(200, 1);
    std::vector<QString> runs;
    for (const DrawCall &d : view.draws)
        if ((d.States & csdBeforePaint) && (d.States & csdText))
            runs.push_back(d.Text);
    EXPECT_EQ(runs, (std::vector<QString>{QStringLiteral("aaaa"), QStringLiteral("b"), QStringLiteral("bb"),
                                          QStringLiteral("bc"), QStringLiteral("c")}));
    const int cw = view.painter->GetDefaultCharWidth();
    // The last pixel row of the line shows the background without glyph pixels.
    const int y = view.painter->GetDefaultLineHeight() - 1; // below every glyph
    // Cell 0 has code 1's blue, cell 4 (the first 'b') code 2's green, cell 5 the find colour,
    // cell 7 the special-word colour, cell 9 ('c') green again, and cell 11 lies past the text.
    EXPECT_EQ(Rgb(img, 1, y), 0x0000FFu);
    EXPECT_EQ(Rgb(img, 4 * cw + 1, y), 0x00FF00u);
    EXPECT_EQ(Rgb(img, 5 * cw + 1, y), view.colors.SelectedMatchColor()) << "find word wins";
    EXPECT_EQ(Rgb(img, 7 * cw + 1, y), view.colors.BlockMatchErrorColor());
    EXPECT_EQ(Rgb(img, 9 * cw + 1, y), 0x00FF00u);
    EXPECT_EQ(Rgb(img, 11 * cw, y), 0xFFFFFFu) << "the row beyond the text keeps the background";
}

TEST(PainterRuns, SelectionOnAnInvertedLineStyle)
{
    PainterView view;
    TEasyLineStyle &style = view.styles.Add();
    // Green text on dark blue: a pair that reads.
    style.SetColor(0x00FF00);
    style.SetBackColor(0x800000);
    view.styledLine = 0;
    view.lines.Add(QStringLiteral("abcd"));
    view.selType = TEasySelectionType::slStream;
    view.selLine = 0;
    view.selFrom = 1;
    // The selection runs from column 1 past the end of "abcd", so cell 5, beyond the text, is
    // selected too, while cell 8 is not.
    view.selTo = 6; // beyond the end of the line
    const int cw = view.painter->GetDefaultCharWidth();
    const int y = view.painter->GetDefaultLineHeight() - 1;
    const QImage img = view.PaintLines(20 * cw, 1);
    EXPECT_EQ(Rgb(img, 1, y), 0x800000u) << "unselected: the style's background";
    EXPECT_EQ(Rgb(img, cw + 1, y), 0x00FF00u) << "selected: the style's text colour as background";
    EXPECT_EQ(Rgb(img, 5 * cw + 1, y), 0x00FF00u) << "selected beyond the end alike";
    EXPECT_EQ(Rgb(img, 8 * cw + 1, y), 0x800000u) << "rest of the row in the style's background";

    // With eoInvertLineStyle cleared the selected cell takes the selection colour instead of the
    // style's text colour.
    view.options &= ~eoInvertLineStyle;
    const QImage plain = view.PaintLines(20 * cw, 1);
    EXPECT_EQ(Rgb(plain, cw + 1, y), EasyResolveColor(view.colors.GetSelBackColor()))
        << "without inversion the selection colour shows";

    // A text colour that does not read on the style's background (green on
    // red) gives way to black or white, whichever reads.
    view.options |= eoInvertLineStyle;
    style.SetBackColor(0x0000FF);
    const QImage unreadable = view.PaintLines(20 * cw, 1);
    EXPECT_EQ(Rgb(unreadable, 1, y), 0x0000FFu);
    EXPECT_EQ(Rgb(unreadable, cw + 1, y), 0x000000u) << "selected: the readable text colour as background";
}

TEST(PainterRuns, SearchMatchAndFormattingMarks)
{
    // Only "ab" carries the search mark; the passed display string draws the blanks as dots.
    PainterView view;
    view.lines.Add(QStringLiteral("ab  cd   "));
    const QString fmt = QStringLiteral("ab\u00B7\u00B7cd...");
    view.options |= eoPaintFormattingMarks;
    view.searchFrom = 0;
    view.searchTo = 2;
    view.collapseMarkFrom = 6;
    view.recordDraws = true;
    const QImage img = view.PaintLines(200, 1, 0, 1, fmt);
    std::vector<std::pair<QString, TEasyDrawStates>> runs;
    for (const DrawCall &d : view.draws)
        if ((d.States & csdBeforePaint) && (d.States & csdText))
            runs.emplace_back(d.Text, d.States & csdSearchMark);
    const std::vector<std::pair<QString, TEasyDrawStates>> expected = {
        {QStringLiteral("ab"), csdSearchMark},
        {QStringLiteral("\u00B7\u00B7"), 0}, // the marks are drawn in place of the blanks
        {QStringLiteral("cd"), 0},
        {QStringLiteral("..."), 0}};
    EXPECT_EQ(runs, expected);
    const int cw = view.painter->GetDefaultCharWidth(), lh = view.painter->GetDefaultLineHeight();
    EXPECT_EQ(Rgb(img, 1, lh - 1), view.colors.SearchMatchBackColor()) << "search match background";
    // the piece under the collapsed-block mark is framed in the mark colour
    const TEasyColor frame = EasyResolveColor(view.colors.FmtMarkColor());
    // The frame's left edge is at cell 6 and its right edge is the last pixel of cell 8, the three
    // cells of "...".
    EXPECT_EQ(Rgb(img, 6 * cw, lh / 2), frame);
    EXPECT_EQ(Rgb(img, 9 * cw - 1, lh / 2), frame);
    EXPECT_NE(Rgb(img, 4 * cw, lh / 2), frame) << "ordinary text is not framed";
    // Counts pixels in cells 2 and 3, the dots, that are either in the mark colour or darker than
    // the white ground.
    int markInk = 0;
    for (int x = 2 * cw; x < 4 * cw; ++x)
        for (int y = 0; y < lh; ++y)
            markInk += Rgb(img, x, y) == frame || img.pixelColor(x, y).lightness() < 230;
    EXPECT_GT(markInk, 0) << "the blank marks are visible";
}

TEST(PainterRuns, TextOverABackgroundPictureIsTransparent)
{
    PainterView view;
    TableParser parser;
    parser.Styles[1] = {0, 0x00FF00, 0};
    view.parser = &parser;
    view.lines.Add(QStringLiteral("aabb"));
    view.lines.PutData(0, 3, 2, 1);
    // A magenta picture as background: the plain run "aa" leaves it showing, and the code-1 run
    // "bb" is filled green.
    QImage picture(200, 40, QImage::Format_RGB32);
    picture.fill(QColor(0xFF, 0x00, 0xFF));
    view.background = &picture;
    const QImage img = view.PaintLines(200, 1);
    const int cw = view.painter->GetDefaultCharWidth(), lh = view.painter->GetDefaultLineHeight();
    EXPECT_EQ(Rgb(img, 1, lh - 1), 0xFF00FFu) << "the picture shows through plain text";
    EXPECT_EQ(Rgb(img, 2 * cw + 1, lh - 1), 0x00FF00u) << "a run of another colour is filled";
}

TEST(PainterRuns, CustomDrawCanTakeOverARun)
{
    PainterView view;
    view.lines.Add(QStringLiteral("hello"));
    // The handler claims every text draw, so the painter paints no glyphs and only the recorded
    // calls show the order: before and after the text, then the column after the text.
    view.onDraw = [](const DrawCall &d) { return (d.States & csdText) != 0; };
    const QImage img = view.PaintLines(100, 1);
    for (int x = 0; x < 5 * view.painter->GetDefaultCharWidth(); ++x)
        for (int y = 0; y < img.height(); ++y)
            ASSERT_EQ(Rgb(img, x, y), 0xFFFFFFu) << "the handler drew the text, the painter did not";
    ASSERT_GE(view.draws.size(), 4u);
    EXPECT_EQ(view.draws[0].States, TEasyDrawStates(csdBeforePaint | csdText));
    EXPECT_EQ(view.draws[1].States, TEasyDrawStates(csdAfterPaint | csdText));
    EXPECT_EQ(view.draws[2].States, TEasyDrawStates(csdBeforePaint | csdAfterText));
    EXPECT_EQ(view.draws[2].Char, 5) << "the column after the text";
}

TEST(PainterRuns, WideCharactersTakeTwoCellsAndPairsOne)
{
    PainterView view;
    TEasyPainter &p = *view.painter;
    const int cw = p.GetDefaultCharWidth();
    view.lines.Add(QString::fromUcs4(U"a\u4E2Db"));
    view.lines.Add(QString::fromUcs4(U"\U0001F600x\U0001D400y"));
    // The ideograph takes two cells, so "a", the ideograph and "b" take 4 cells. The emoji takes
    // two cells and the other surrogate pair one, so the second line takes 5 cells.
    EXPECT_EQ(p.GetTextWidth(nullptr, view.lines.GetStr(0)), 4 * cw);
    EXPECT_EQ(p.GetTextWidth(nullptr, view.lines.GetStr(1)), 5 * cw);

    struct Case
    {
        int line, col, x;
    };
    // Columns count UTF-16 units: in the second line column 2 is after the emoji (2 cells), column
    // 3 after "x", column 5 after the second pair (4 cells). Column 9 of the first line lies 6
    // columns past its end, at 4 + 6 = 10 cells.
    const Case toPixel[] = {{0, 1, cw}, {0, 2, 3 * cw}, {0, 3, 4 * cw}, {1, 2, 2 * cw},
                            {1, 3, 3 * cw}, {1, 5, 4 * cw}, {1, 6, 5 * cw}, {0, 9, 10 * cw}};
    for (const Case &c : toPixel)
        EXPECT_EQ(p.TextToPixelPoint(QPoint(c.col, c.line), QPoint(0, 0), false, false).x(), c.x)
            << c.line << ":" << c.col;

    struct Back
    {
        int line, x;
        bool exact;
        int col;
    };
    // The ideograph spans cells 1 and 2 with its middle at 2 × cw; x past that rounds to column 2.
    // In the second line x = cw + 1 is past the emoji's middle and gives column 2, never 1 inside
    // the pair. Past the end 6 × cw is one cell beyond 5 cells, column 6 + 1 = 7.
    const Back toColumn[] = {
        {0, 3 * cw + 1, true, 2},     {0, 2 * cw, true, 1},  // inside the ideograph
        {0, cw + cw / 2, false, 1}, {0, 2 * cw + 1, false, 2}, // past its half
        {1, cw, true, 0},            {1, cw + 1, false, 2},  // a pair is never split
        {1, 6 * cw, true, 7},        // past the end: one column per cell
    };
    for (const Back &b : toColumn) {
        int line = b.line;
        EXPECT_EQ(p.PixelToTextChar(line, b.x, false, false, b.exact), b.col) << b.line << " x=" << b.x;
    }

    // 'b' is drawn in the fourth cell, after the two cells of the ideograph.
    const QImage img = view.PaintLines(6 * cw, 1);
    int inked = 0;
    // Cell 3 must hold ink from 'b'; more than 5 pixels tells a glyph from noise.
    for (int x = 3 * cw; x < 4 * cw; ++x)
        for (int y = 0; y < img.height(); ++y)
            inked += Rgb(img, x, y) != 0xFFFFFFu;
    EXPECT_GT(inked, 5);
}

TEST(PainterRows, CurrentLineFramesTheWholeWrappedLine)
{
    PainterView view;
    view.wrap = true;
    view.lines.Add(QStringLiteral("aaaabbbb"));
    view.wrapList.Add(new TEasyWrapItem{0, 4, 0, false});
    view.wrapList.Add(new TEasyWrapItem{0, EasyMaxInt, 4, false});
    TEasyPen pen;
    pen.Color = 0x0000FF;
    view.divider.SetPen(pen);
    // No brush, so only the pen's frame lines colour the rows and the sampled pixels show where
    // the frame is.
    view.divider.SetBrush(TEasyBrush{0, Qt::NoBrush});
    view.divider.SetOptions(ldHighlightCurrentLine);
    view.caretLine = 0;
    const int lh = view.painter->GetDefaultLineHeight();
    const QImage img = view.PaintLines(200, 2);
    const int x = 150; // right of the text
    EXPECT_EQ(Rgb(img, x, 0), 0x0000FFu) << "top line on the first row";
    EXPECT_NE(Rgb(img, x, lh - 1), 0x0000FFu) << "no bottom line on the first row";
    EXPECT_NE(Rgb(img, x, lh), 0x0000FFu) << "no top line on the continuation row";
    EXPECT_EQ(Rgb(img, x, 2 * lh - 1), 0x0000FFu) << "bottom line on the last row";
    int inkSecondRow = 0;
    for (int px = 0; px < 4 * view.painter->GetDefaultCharWidth(); ++px)
        for (int y = lh + 1; y < 2 * lh - 1; ++y)
            inkSecondRow += img.pixelColor(px, y).lightness() < 100;
    EXPECT_GT(inkSecondRow, 0) << "the second row shows bbbb";
}

TEST(PainterRows, MisspelledRunsGetTheWavyUnderline)
{
    PainterView view;
    view.lines.Add(QStringLiteral("teh cat"));
    // Code 0x7FFF marks "teh" as misspelled with plain code 0; the view's live spelling and the
    // painter's spell flag are both turned on.
    view.lines.PutData(0, 1, 3, 0x7FFF); // misspelled code 0
    view.liveSpell = true;
    view.painter->SetNeedSpell(true);
    const QImage img = view.PaintLines(200, 1);
    const int cw = view.painter->GetDefaultCharWidth();
    int red = 0, elsewhere = 0;
    for (int y = 0; y < img.height(); ++y) {
        // Counts strongly red pixels under "teh" (cells 0 to 2) and under "cat" (cells 4 to 6);
        // only the first span may have them.
        for (int x = 0; x < 3 * cw; ++x)
            red += img.pixelColor(x, y).red() > 200 && img.pixelColor(x, y).green() < 120;
        for (int x = 4 * cw; x < 7 * cw; ++x)
            elsewhere += img.pixelColor(x, y).red() > 200 && img.pixelColor(x, y).green() < 120;
    }
    EXPECT_GT(red, 3);
    EXPECT_EQ(elsewhere, 0);
}

TEST(PainterRows, LineBookmarksAreRedTriangles)
{
    PainterView view;
    view.lines.Add(QStringLiteral("abc"));
    view.bookmarks = {2};
    const QImage img = view.PaintLines(100, 2);
    const int cw = view.painter->GetDefaultCharWidth(), lh = view.painter->GetDefaultLineHeight();
    // The triangle's lower left corner at cell 2 is red, while a point lh / 4 + 2 pixels right of
    // it and one row higher lies outside the triangle.
    EXPECT_EQ(Rgb(img, 2 * cw, lh - 1), 0x0000FFu);
    EXPECT_NE(Rgb(img, 2 * cw + lh / 4 + 2, lh - 2), 0x0000FFu);
}

TEST(FillSelRect, SelectedSpanBetweenTheOutsideFills)
{
    PainterView view;
    QImage img(30, 4, QImage::Format_RGB32);
    img.fill(Qt::black);
    struct Case
    {
        int left, right;
        TEasyColor at5, at15, at25;
    };
    const TEasyColor sel = EasyResolveColor(view.colors.GetSelBackColor());
    // Left and right bound the selected span; outside it the fill colour applies. A span of -5 to
    // 12 covers pixel 5 but not 15, and a span of 40 to 50 lies wholly past the 30-pixel
    // rectangle.
    const Case cases[] = {
        {10, 20, 0x00FF00, sel, 0x00FF00},
        {-5, 12, sel, 0x00FF00, 0x00FF00},
        {40, 50, 0x00FF00, 0x00FF00, 0x00FF00}, // nothing selected inside
    };
    for (const Case &c : cases) {
        img.fill(Qt::black);
        QPainter qp(&img);
        view.painter->SetDrawCanvas(&qp);
        // The painter draws on the canvas only between SetDrawCanvas calls; the canvas is released
        // before the QPainter ends.
        view.painter->DoFillSelRect(QRect(0, 0, 30, 4), c.left, c.right, 0x00FF00, EasyNoColor);
        view.painter->SetDrawCanvas(nullptr);
        qp.end();
        EXPECT_EQ(Rgb(img, 5, 1), c.at5) << c.left;
        EXPECT_EQ(Rgb(img, 15, 1), c.at15) << c.left;
        EXPECT_EQ(Rgb(img, 25, 1), c.at25) << c.left;
    }
    // no colour over a background picture: the outside is left alone
    img.fill(Qt::black);
    QPainter qp(&img);
    view.painter->SetDrawCanvas(&qp);
    // With background painting on and EasyNoColor as the fill, the outside keeps its black, and
    // the given 0x0000FF colours the span.
    view.painter->SetPaintBackground(true);
    view.painter->DoFillSelRect(QRect(0, 0, 30, 4), 10, 20, EasyNoColor, 0x0000FF);
    view.painter->SetPaintBackground(false);
    qp.end();
    EXPECT_EQ(Rgb(img, 5, 1), 0u);
    EXPECT_EQ(Rgb(img, 15, 1), 0x0000FFu);
}

TEST(IndentGuides, EmptyLinesTakeTheIndentAround)
{
    PainterView view;
    for (const char *s : {"", "    a", "", "        b", "  ", "c", ""})
        view.lines.Add(QString::fromLatin1(s));
    TIndentPainter &ip = view.painter->IndentPainter();
    const int expected[] = {0, 4, 8, 8, 8, 0, 0}; // line 4: its 2 blanks, raised to the 8 above
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(ip.DrawIndent(i), expected[i]) << "line " << i;
    // An empty line reports a negative LineIndent, here -2, and an indented line its blank count.
    EXPECT_EQ(ip.LineIndent(2), -2);
    EXPECT_EQ(ip.LineIndent(1), 4);

    view.lines.Put(2, QStringLiteral("x"));
    EXPECT_EQ(ip.DrawIndent(2), 8) << "cached until the source reports an edit";
    ip.EditorSourceChanged();
    EXPECT_EQ(ip.DrawIndent(2), 0);
}

// A run of empty lines longer than the cache holds: the cache starts over
// in the middle of the search for the indent around, and the answers stay
// those of the lines; an edit lets go of the lines held, not of every line.
TEST(IndentGuides, ARunOfEmptyLinesLongerThanTheCacheKeepsTheIndentAround)
{
    PainterView view;
    // The empty run is 500 lines longer than the cache holds. Every empty line takes the larger of
    // the indents around, 6 from "      top" and 2 from "  bottom", wherever the lookup starts;
    // line run + 1 is "  bottom" itself.
    const int run = int(TIndentPainter::MaxHeldLines) + 500;
    view.lines.Add(QStringLiteral("      top"));
    for (int i = 0; i < run; ++i)
        view.lines.Add(QString());
    view.lines.Add(QStringLiteral("  bottom"));
    TIndentPainter &ip = view.painter->IndentPainter();
    const struct {
        int Line, Draw;
    } cases[] = {{run, 6}, {1, 6}, {run / 2, 6}, {0, 6}, {run + 1, 2}};
    for (const auto &c : cases)
        EXPECT_EQ(ip.DrawIndent(c.Line), c.Draw) << "line " << c.Line;
    EXPECT_LE(size_t(ip.HeldLines()), TIndentPainter::MaxHeldLines);
    // An edit clears exactly the entries held, counted by the rise in EntriesCleared, and leaves
    // none held.
    const quint64 held = quint64(ip.HeldLines()), cleared = ip.EntriesCleared();
    ip.EditorSourceChanged();
    EXPECT_EQ(ip.EntriesCleared() - cleared, held);
    EXPECT_EQ(ip.HeldLines(), 0);
    // After the edit, the line above "    mid" takes the larger of 6 and 4; the line below takes 4
    // from the new line over the bottom's 2.
    view.lines.Put(run / 2, QStringLiteral("    mid"));
    ip.EditorSourceChanged();
    EXPECT_EQ(ip.DrawIndent(run / 2 - 1), 6) << "the larger of the indents around";
    EXPECT_EQ(ip.DrawIndent(run / 2 + 1), 4) << "the new line's indent, not the old one's around";
}

TEST(IndentGuides, DottedLinesAtEveryBlockIndent)
{
    PainterView view;
    view.lines.Add(QStringLiteral("        x"));
    view.options2 = eoDrawIndentLines;
    // Guides are drawn at multiples of the block indent within the line's indent of 8, so only at
    // column 4.
    view.blockIndent = 4;
    const int cw = view.painter->GetDefaultCharWidth(), lh = view.painter->GetDefaultLineHeight();
    const QImage img = view.PaintLines(200, 1);
    // Counts silver pixels in one pixel column over the first row.
    const auto column = [&](const QImage &im, int x) {
        int n = 0;
        for (int y = 0; y < lh; ++y)
            n += Rgb(im, x, y) == EasyColorSilver;
        return n;
    };
    // Dotted from y 1 down, every other pixel, (lh − 1 + 1) / 2 in all; y 0 stays white.
    EXPECT_EQ(column(img, 4 * cw), (lh - 1 + 1) / 2) << "every other pixel from one below the top";
    EXPECT_EQ(Rgb(img, 4 * cw, 0), 0xFFFFFFu);
    EXPECT_EQ(Rgb(img, 4 * cw, 1), EasyColorSilver);
    EXPECT_EQ(column(img, 8 * cw), 0) << "no guide at the line's own text";
    EXPECT_EQ(column(img, 2 * cw), 0);

    view.blockIndent = 0;
    // The cached indents are dropped, so the next paint uses the block indent of 0.
    view.painter->IndentPainter().EditorSourceChanged();
    const QImage none = view.PaintLines(200, 1);
    for (int x = 0; x < 8 * cw; ++x)
        ASSERT_EQ(column(none, x), 0) << "a block indent of 0 draws no guides";
}

TEST(Minimap, GlyphsAreRenderedOncePerCharacterAndColours)
{
    PainterView view;
    view.lines.Add(QStringLiteral("aaa ab"));
    QImage bitmap(20, 10, QImage::Format_RGB32);
    bitmap.fill(Qt::white);
    QPainter qp(&bitmap);
    TEasyPainter &p = *view.painter;
    // The painter keeps pointers to the record, the bitmap and the canvas, so all three are reset
    // at the end before these locals go.
    TSimplePainterRecord rec;
    rec.PageRect = rec.PaintRect = rec.LinesRect = bitmap.rect();
    p.SetCurPainterRecord(&rec);
    p.SetMinimapMode(true);
    p.SetMinimapBitmap(&bitmap);
    p.SetDrawCanvas(&qp);
    // "aaa ab" holds three distinct characters, so three glyphs are rendered and each later 'a' is
    // a copy, as the equal pixels show.
    EXPECT_EQ(p.PaintLine(0, 0, view.lines.GetStr(0), QString(), QRect(0, 2, 20, 8), false), 2);
    EXPECT_EQ(p.MinimapGlyphCount(), 3) << "a, blank, b";
    EXPECT_EQ(bitmap.pixel(0, 2), bitmap.pixel(1, 2)) << "copies of one glyph";
    EXPECT_EQ(qAlpha(bitmap.pixel(0, 3)), 255);
    // Rows at y 9 and -4 lie partly outside the 10-pixel bitmap; painting them renders no new
    // glyph.
    p.PaintLine(0, 0, view.lines.GetStr(0), QString(), QRect(0, 9, 20, 2), false);
    p.PaintLine(0, 0, view.lines.GetStr(0), QString(), QRect(0, -4, 20, 2), false);
    EXPECT_EQ(p.MinimapGlyphCount(), 3);
    p.SetMinimapMode(false);
    p.SetDrawCanvas(nullptr);
    p.SetCurPainterRecord(nullptr);
}

TEST(PainterScreenshot, SampleRendersTheMainFeatures)
{
    PainterView view;
    TableParser parser;
    parser.Styles[1] = {0x800000, 0xFFFFFF, efsBold};  // keyword: navy bold
    parser.Styles[2] = {0x008000, 0xFFFFFF, 0};        // string: green
    parser.Styles[3] = {0x808080, 0xFFFFFF, efsItalic}; // comment: grey italic
    view.parser = &parser;
    const QStringList text = {QStringLiteral("function greet(name) {"),
                              QStringLiteral("    // say helo"),
                              QStringLiteral("    if (name) {"),
                              QStringLiteral("        return \"Hello, \" + name;"),
                              QStringLiteral("    }"),
                              QString(),
                              QStringLiteral("    let w = \"\u4E2D\u6587 ok\";"),
                              QStringLiteral("}")};
    for (const QString &s : text)
        view.lines.Add(s);
    // Token codes per line: PutData takes the line, the 1-based first column, the length and the
    // code. "helo" gets code 3 marked as misspelled.
    view.lines.PutData(0, 1, 8, 1);
    view.lines.PutData(1, 5, 11, 3);
    view.lines.PutData(1, 12, 4, 0x7FFF + 3); // "helo" misspelled
    view.lines.PutData(2, 5, 2, 1);
    view.lines.PutData(3, 9, 6, 1);
    view.lines.PutData(3, 16, 9, 2);
    view.lines.PutData(6, 5, 3, 1);
    view.lines.PutData(6, 13, 7, 2);
    view.liveSpell = true;
    view.options2 = eoDrawIndentLines;
    view.blockIndent = 4;
    view.divider.SetOptions(ldHighlightCurrentLine);
    view.divider.SetBrush(TEasyBrush{0xF0E8E0});
    view.caretLine = 3;
    view.selType = TEasySelectionType::slStream;
    view.selLine = 0;
    view.selFrom = 9;
    view.selTo = 14;
    view.finds = {{16, 20}};
    view.findLine = 0;
    view.bookmarks = {4};
    const QImage img = view.PaintLines(420, 9, 0, 8);
    // The picture is written to the current directory for viewing; the test only fails if it
    // cannot be saved.
    const QString out = QDir::current().absoluteFilePath(QStringLiteral("painter-sample.png"));
    ASSERT_TRUE(img.save(out));
    const int lh = view.painter->GetDefaultLineHeight();
    EXPECT_EQ(Rgb(img, 400, 3 * lh + lh / 2), 0xF0E8E0u) << "current line filled";
    int guide = 0;
    for (int y = 3 * lh; y < 4 * lh; ++y)
        guide += Rgb(img, 4 * view.painter->GetDefaultCharWidth(), y) == EasyColorSilver;
    EXPECT_GT(guide, lh / 3) << "indent guide on the current line";
    EXPECT_EQ(Rgb(img, 400, 0), 0xFFFFFFu);
}

TEST_F(PainterMetrics, WrappedRowsMapBothWays)
{
    TEasyPainter &p = *view.painter;
    view.wrap = true;
    view.lines.Add(QStringLiteral("aaaabbbb"));
    view.lines.Add(QStringLiteral("cc"));
    view.wrapList.Add(new TEasyWrapItem{0, 4, 0, false});
    view.wrapList.Add(new TEasyWrapItem{0, EasyMaxInt, 4, false});
    view.wrapList.Add(new TEasyWrapItem{1, EasyMaxInt, 0, false});
    p.InitWordWrap(1000, QString());

    EXPECT_EQ(p.TextToPixelPoint(QPoint(6, 0), QPoint(0, 0), false, false), QPoint(16, 16));
    EXPECT_EQ(p.TextToPixelPoint(QPoint(1, 1), QPoint(0, 0), false, false), QPoint(8, 32));
    EXPECT_EQ(p.PixelToTextPoint(QPoint(16, 20), QPoint(0, 0), EasyMaxInt, false, false, false, true), QPoint(6, 0));

    struct Case
    {
        int row, x;
        bool checkEnd, endOfLine;
        QPoint point;
    };
    const Case cases[] = {
        {0, 80, false, false, QPoint(10, 0)},  // no limit
        {0, 80, true, false, QPoint(3, 0)},    // before the row's end
        {0, 80, true, true, QPoint(4, 0)},     // at the row's end
        {1, 80, true, false, QPoint(14, 0)},   // a line's last row has no limit
        {2, 8, true, false, QPoint(1, 1)},
    };
    for (const Case &c : cases) {
        int line = c.row;
        const int col = p.PixelToTextChar(line, c.x, c.checkEnd, c.endOfLine, true);
        EXPECT_EQ(QPoint(col, line), c.point) << "row " << c.row << " check " << c.checkEnd;
    }
}
