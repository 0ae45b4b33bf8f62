// Partial repaints through the real view: what the control invalidates and
// scrolls is applied to a window image the way a window system would, and
// the result must equal a fresh full paint of the same state pixel for
// pixel. Wide characters, tabs, combining marks, horizontal scrolling,
// column blocks beyond short lines, stream selections starting beyond a
// line end and folded lines, with the gutter and line numbers on.
#include "edittesthelpers.h"

#include "easypages.h"
#include "easysourcemarks.h"
#include "parserstyles.h"

#include <QDir>
#include <QFile>
#include <QPainter>
#include <QRegion>

#include <gtest/gtest.h>

namespace {

QStringList ReadDefinition()
{
    QFile f(QStringLiteral(TEST_DATA_DIR "/../../../../data/parsers/JSParser.dat"));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll()).replace(QStringLiteral("\r\n"), QStringLiteral("\n")).split(u'\n');
}

// A host that keeps a window image: invalidations gather in a dirty region,
// scrolls move pixels (and the dirty region) and dirty the uncovered strip,
// Flush paints the dirty region through the view, clipped to it.
class WindowHost : public FakeHost
{
public:
    TEasyEdit *edit = nullptr;
    QImage screen;
    QRegion dirty;

    void Invalidate(const QRect &R) override
    {
        FakeHost::Invalidate(R);
        dirty += R.isEmpty() ? QRect(QPoint(0, 0), size) : R;
    }
    void ScrollClient(int Dx, int Dy, const QRect &R) override
    {
        FakeHost::ScrollClient(Dx, Dy, R);
        const QRect area = (R.isEmpty() ? QRect(QPoint(0, 0), size) : R).intersected(QRect(QPoint(0, 0), size));
        const QImage copy = screen.copy(area);
        {
            QPainter p(&screen);
            p.setClipRect(area);
            p.drawImage(area.topLeft() + QPoint(Dx, Dy), copy);
        }
        const QRegion moved = QRegion(area.translated(Dx, Dy)).intersected(area);
        dirty = (dirty.intersected(QRegion(area)).translated(Dx, Dy).intersected(area)) +
                dirty.subtracted(QRegion(area)) + QRegion(area).subtracted(moved);
    }
    void Flush()
    {
        if (dirty.isEmpty())
            return;
        QPainter p(&screen);
        p.setClipRegion(dirty);
        edit->Paint(p, dirty.boundingRect(), dirty);
        dirty = QRegion();
    }
};

QImage FullPaint(TEasyEdit &e, QSize size)
{
    QImage img(size, QImage::Format_RGB32);
    img.fill(Qt::magenta);
    QPainter p(&img);
    e.Paint(p, img.rect());
    return img;
}

// The first pixel where two images differ, or (-1, -1).
QPoint FirstDifference(const QImage &a, const QImage &b)
{
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y))
                return QPoint(x, y);
    return QPoint(-1, -1);
}

struct RepaintFixture
{
    WindowHost host;
    TEasyEdit edit{nullptr};
    RepaintFixture()
    {
        host.edit = &edit;
        edit.SetFont(TestEditFont());
        edit.LineNumbers()->SetVisible(true);
        edit.LineNumbers()->SetStartFrom(1);
        edit.SetOptions(edit.Options() | eoPaintGutter);
        edit.SetSourceOptions(edit.SourceOptions() | srBeyondEol);
        host.size = QSize(40 * Cw() + edit.TextLeft(), 8 * Lh());
        edit.SetHost(&host);
        edit.SetOverwrite(false);
        edit.Colors()->SetSelBackColor(0x00FF00); // green selection, easy to find
        edit.Colors()->SetSelColor(0x000000);
    }
    int Cw() { return edit.Painter()->GetDefaultCharWidth(); }
    int Lh() { return edit.Painter()->GetDefaultLineHeight(); }
    // The window starts as a full paint; nothing is pending.
    void Show()
    {
        edit.Resized();
        host.screen = FullPaint(edit, host.size);
        host.dirty = QRegion();
    }
    // Paints what is pending and compares with a fresh full paint.
    ::testing::AssertionResult Same(const char *what)
    {
        host.Flush();
        const QImage full = FullPaint(edit, host.size);
        const QPoint d = FirstDifference(host.screen, full);
        if (d.x() < 0)
            return ::testing::AssertionSuccess();
        host.screen.save(QDir::current().absoluteFilePath(QStringLiteral("repaint-partial.png")));
        full.save(QDir::current().absoluteFilePath(QStringLiteral("repaint-full.png")));
        return ::testing::AssertionFailure() << what << ": the repaint differs from a full paint at (" << d.x() << ", "
                                             << d.y() << ")";
    }
    // Client pixel of the middle of cell (screen column Col, row Row).
    QPoint Cell(int Col, int Row)
    {
        return QPoint(edit.TextLeft() + (Col - edit.WindowChar()) * Cw() + Cw() / 2, Row * Lh() + Lh() / 2);
    }
    QRgb At(QPoint P) { return FullPaint(edit, host.size).pixel(P); }
};

const QString kMixed = QStringLiteral("漢字テキスト abc 😀 e\u0301f\tx 한국어 end");

TEST(Repaint, CaretAndSelectionStepsOverWideCharactersEqualAFullPaint)
{
    RepaintFixture f;
    LoadText(f.edit, kMixed + QStringLiteral("\nplain line\n") + kMixed);
    f.Show();
    // The caret walks through the line with the arrow keys, selecting.
    for (int i = 0; i < 30; ++i) {
        Send(f.edit, {K(EasyKey::Right, EasyShift)});
        ASSERT_TRUE(f.Same("shift+right")) << "step " << i;
    }
    for (int i = 0; i < 30; ++i) {
        Send(f.edit, {K(EasyKey::Left)});
        ASSERT_TRUE(f.Same("left")) << "step " << i;
    }
}

TEST(Repaint, EveryStartColumnOfAPartialRepaintMatchesAfterHorizontalScroll)
{
    RepaintFixture f;
    LoadText(f.edit, kMixed + QStringLiteral("\n") + kMixed.mid(3) + QStringLiteral("\nshort"));
    f.edit.SetSelection(QRect(QPoint(5, 0), QPoint(9, 1)), TEasySelType::slStream);
    for (int scroll : {0, 1, 3}) {
        f.edit.SetWindowChar(scroll);
        f.Show();
        // Repaints that start in every cell, also inside a wide character,
        // and at odd pixels within a cell.
        for (int col = 0; col < 36; ++col)
            for (int dx : {0, 3}) {
                f.host.Invalidate(QRect(f.edit.TextLeft() + col * f.Cw() + dx, 0, 3 * f.Cw(), f.host.size.height()));
                ASSERT_TRUE(f.Same("column repaint")) << "scroll " << scroll << " column " << col << " +" << dx;
            }
    }
}

TEST(Repaint, ScrollingSidewaysAndBackMovesPixelsCorrectly)
{
    RepaintFixture f;
    LoadText(f.edit, kMixed + QStringLiteral("\n") + kMixed + kMixed + QStringLiteral("\n\tx"));
    f.Show();
    for (int i = 0; i < 6; ++i) {
        f.edit.ScrollHorz(scLineDown);
        ASSERT_TRUE(f.Same("scroll right")) << i;
    }
    for (int i = 0; i < 6; ++i) {
        f.edit.ScrollHorz(scLineUp);
        ASSERT_TRUE(f.Same("scroll left")) << i;
    }
}

TEST(Repaint, ColumnBlockBeyondShortLinesIsDrawnWhereTheMouseWent)
{
    RepaintFixture f;
    LoadText(f.edit, QStringLiteral("0123456789abcdef\nab\n漢字漢字漢字漢字\n\nxyz 0123456789"));
    f.Show();
    // Alt+drag from screen column 4 of row 0 to screen column 12 of row 4.
    const QPoint from = f.Cell(4, 0) - QPoint(f.Cw() / 2 - 1, 0), to = f.Cell(12, 4) - QPoint(f.Cw() / 2 - 1, 0);
    f.edit.MouseDown(1, EasyAlt, from.x(), from.y());
    for (int x = from.x(); x <= to.x(); x += f.Cw()) {
        f.edit.MouseMove(EasyAlt, x, from.y() + (to.y() - from.y()) * (x - from.x()) / (to.x() - from.x()));
        ASSERT_TRUE(f.Same("alt+drag"));
    }
    f.edit.MouseMove(EasyAlt, to.x(), to.y());
    f.edit.MouseUp(1, EasyAlt, to.x(), to.y());
    ASSERT_TRUE(f.Same("alt+drag end"));
    ASSERT_EQ(f.edit.SelType(), TEasySelType::slBlock);
    const QRgb green = qRgb(0, 255, 0);
    const QImage img = FullPaint(f.edit, f.host.size);
    for (int row = 0; row <= 4; ++row) {
        // Inside the block on every row, also beyond the short lines' ends.
        for (int col = 4; col <= 12; ++col) {
            const QPoint p = f.Cell(col, row);
            EXPECT_EQ(img.pixel(p.x(), row * f.Lh() + 1), green) << "row " << row << " col " << col;
        }
        EXPECT_NE(img.pixel(f.Cell(2, row).x(), row * f.Lh() + 1), green) << "left of the block, row " << row;
        EXPECT_NE(img.pixel(f.Cell(14, row).x(), row * f.Lh() + 1), green) << "right of the block, row " << row;
    }
    // The copied block is the same block.
    f.edit.CopyBlock();
    EXPECT_TRUE(f.host.clipboardColumn);
    // The right column belongs to the block; a wide character reaching
    // over the block's right edge is taken whole.
    EXPECT_EQ(f.host.clipboard, QStringLiteral("456789abc\n         \n漢字漢字漢\n         \n012345678"));
}

TEST(Repaint, StreamSelectionStartingBeyondALineEnd)
{
    RepaintFixture f;
    LoadText(f.edit, QStringLiteral("first line\nab\nthird line here\nlast"));
    f.edit.SetWindowChar(2);
    f.Show();
    f.edit.SetSelection(QRect(QPoint(8, 1), QPoint(5, 2)), TEasySelType::slStream);
    ASSERT_TRUE(f.Same("select from beyond the end"));
    const QRgb green = qRgb(0, 255, 0);
    const QImage img = FullPaint(f.edit, f.host.size);
    const int y1 = f.Lh() + 1;
    EXPECT_NE(img.pixel(f.Cell(6, 1).x(), y1), green) << "before the selection's start";
    EXPECT_EQ(img.pixel(f.Cell(8, 1).x(), y1), green) << "the selection starts where it was made";
    EXPECT_EQ(img.pixel(f.Cell(30, 1).x(), y1), green) << "and runs to the row's end";
    EXPECT_EQ(img.pixel(f.Cell(3, 2).x(), 2 * f.Lh() + 1), green);
    EXPECT_NE(img.pixel(f.Cell(6, 2).x(), 2 * f.Lh() + 1), green);
    f.edit.SetSelType(TEasySelType::slNone);
    ASSERT_TRUE(f.Same("deselect"));
}

TEST(Repaint, FoldMarkIsAFramedPieceAfterTheText)
{
    RepaintFixture f;
    TEasyEditorParser parser;
    parser.SetRules(ReadDefinition());
    const QStringList probe{QStringLiteral("{")};
    parser.SetStrings(&probe);
    parser.Reset();
    const int brace = parser.NextToken();
    f.edit.SetSourceOptions(f.edit.SourceOptions() | srAllowHiddenLines);
    f.edit.SetParser(&parser);
    LoadText(f.edit, QStringLiteral("if (x) {\n  y();\n}\nz();"));
    f.edit.CollapseCode({QStringLiteral("{")}, {QStringLiteral("}")}, {QStringLiteral("{...}")}, {brace}, true, false,
                        false, false);
    ASSERT_TRUE(f.edit.Lines()->GetCollapsed(0));
    f.edit.Colors()->SetFmtMarkColor(0x0000FF); // red
    f.edit.EditSource()->ParseToLine(f.edit.LineCount());
    f.Show();
    const QImage img = FullPaint(f.edit, f.host.size);
    const int len = f.edit.Lines()->Get(0).size();
    const QString mark = f.edit.Lines()->GetHiddenMark(0);
    ASSERT_FALSE(mark.isEmpty());
    EXPECT_EQ(f.edit.Lines()->Get(0), QStringLiteral("if (x) {")) << "the mark is not part of the text";
    // The frame: the mark's left and right edges and its top, in the mark colour.
    const int left = f.Cell(len, 0).x() - f.Cw() / 2, right = left + int(mark.size()) * f.Cw() - 1;
    const QRgb red = qRgb(255, 0, 0);
    EXPECT_EQ(img.pixel(left, f.Lh() / 2), red);
    EXPECT_EQ(img.pixel(right, f.Lh() / 2), red);
    EXPECT_EQ(img.pixel(left + f.Cw(), 0), red);
    EXPECT_NE(img.pixel(left - 1, f.Lh() / 2), red) << "the frame starts after the text";
    // The mark's glyphs are in the mark colour too.
    bool markInk = false;
    for (int x = left + 2; x < right - 1; ++x)
        for (int y = 2; y < f.Lh() - 2; ++y)
            markInk |= qRed(img.pixel(x, y)) > 2 * qGreen(img.pixel(x, y)) + 40;
    EXPECT_TRUE(markInk);
    // Moving over the folded line and selecting it repaints like a full paint.
    for (int i = 0; i < 12; ++i) {
        Send(f.edit, {K(EasyKey::Right, EasyShift)});
        ASSERT_TRUE(f.Same("over the fold")) << i;
    }
    f.edit.SetParser(nullptr);
}

} // namespace

namespace {

TEST(Repaint, TheTextStartsClearOfTheLineNumbers)
{
    RepaintFixture f;
    // At 14 pixels a digit's advance (8.4) is wider than the cell (8).
    QFont font = TestEditFont();
    font.setPixelSize(14);
    f.edit.SetFont(font);
    f.edit.LineNumbers()->SetColor(0xFF0000); // blue digits
    f.edit.LineNumbers()->SetBackColor(0xFFFFFF);
    QStringList lines;
    for (int i = 0; i < 50000; ++i)
        lines << QStringLiteral("function");
    f.edit.EditSource()->SetStrings(lines);
    f.edit.SetWindowLine(49960);
    const QImage img = FullPaint(f.edit, f.host.size);
    int numbersRight = -1, textLeft = img.width();
    for (int y = 0; y < f.Lh(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QRgb c = img.pixel(x, y);
            if (qBlue(c) > 128 && qRed(c) < 100 && x > numbersRight)
                numbersRight = x;
            if (x >= f.edit.TextLeft() && qGray(c) < 128 && x < textLeft)
                textLeft = x;
        }
    ASSERT_GE(numbersRight, 0) << "the number is drawn";
    EXPECT_LT(numbersRight + f.edit.LineNumbers()->Indent(), f.edit.TextLeft())
        << "the line numbers' indent lies between the numbers and the text";
    EXPECT_LT(numbersRight + 1, textLeft);
}

} // namespace

namespace {

struct PageFixture : RepaintFixture
{
    PageFixture()
    {
        QStringList lines;
        for (int i = 0; i < 300; ++i)
            lines << QStringLiteral("line %1 of the paged text").arg(i + 1);
        edit.EditSource()->SetStrings(lines);
        edit.Pages()->SetPixelsPerInch(96, 96);
        host.size = QSize(900, 700);
        edit.Resized();
        edit.SetBorderColor(0x808080);
        edit.SetColor(0xFFFFFF);
        TEasyPage &page = *edit.DefaultPage();
        page.Header().SetLeftText(QStringLiteral("HEADER"));
        page.Footer().SetCenterText(QStringLiteral("page \\[page]"));
        edit.SetPageType(TEasyPageType::ptPageLayout);
    }
};

TEST(PageLayout, SheetsWithFramesShadowsHeadersAndFooters)
{
    PageFixture f;
    const QImage img = FullPaint(f.edit, f.host.size);
    const TEasyPage &p0 = f.edit.Pages()->Items(0);
    const QRect sheet = p0.ClientSheetRect();
    EXPECT_EQ(sheet.left(), p0.LeftGutterWidth());
    EXPECT_EQ(sheet.top(), p0.TopGap());
    EXPECT_EQ(img.pixel(sheet.left() / 2, sheet.top() + 50), qRgb(128, 128, 128)) << "the border colour around";
    EXPECT_EQ(img.pixel(sheet.left() + 3, sheet.top() + 3), qRgb(255, 255, 255)) << "the sheet";
    EXPECT_EQ(img.pixel(sheet.left() - 1, sheet.top() + 50), qRgb(0, 0, 0)) << "its frame";
    EXPECT_EQ(img.pixel(sheet.right() + 2, sheet.top() + 50), qRgb(0, 0, 0)) << "its shadow";
    // The header's text in the top margin, the first line below it.
    bool ink = false;
    for (int y = sheet.top(); y < sheet.top() + p0.TopIndent(); ++y)
        for (int x = sheet.left() + p0.LeftIndent(); x < sheet.left() + 200; ++x)
            ink |= qGray(img.pixel(x, y)) < 200;
    EXPECT_TRUE(ink) << "the header is drawn";
    const QPoint first = f.edit.TextToPixelPoint(QPoint(0, 0), false);
    EXPECT_EQ(first, p0.PageRect().topLeft());
    EXPECT_EQ(first.y(), sheet.top() + p0.TopIndent());
    EXPECT_GE(first.x(), sheet.left() + p0.LeftIndent() + f.edit.TextLeft());
    EXPECT_EQ(f.edit.Pages()->ChangedPageIndex(), 1) << "pages are laid out as far as the window shows";
    f.edit.Pages()->LayoutAll();
    ASSERT_GE(f.edit.Pages()->ChangedPageIndex(), 2) << "the text fills several pages";
}

TEST(PageLayout, ScrollingPagingWheelAndClicks)
{
    PageFixture f;
    f.Show();
    const int lh = f.Lh();
    f.edit.ScrollVert(scLineDown);
    EXPECT_EQ(f.edit.WindowLine(), lh) << "a line is a row's height of pixels";
    ASSERT_TRUE(f.Same("scroll a line"));
    f.edit.MouseWheel(-120, false);
    EXPECT_EQ(f.edit.WindowLine(), lh + 3 * lh) << "three lines per notch";
    ASSERT_TRUE(f.Same("wheel"));
    f.edit.ScrollHorz(scLineDown);
    EXPECT_EQ(f.edit.WindowChar(), f.Cw());
    ASSERT_TRUE(f.Same("scroll sideways"));
    f.edit.ScrollHorz(scTop);
    f.edit.ScrollVert(scTop);
    ASSERT_TRUE(f.Same("back to the top"));
    // PageDown moves the window by its height less a row, the caret with it.
    f.edit.SetCurrentPosition(QPoint(2, 3));
    const QPoint before = f.edit.TextToPixelPoint(f.edit.CurrentPosition(), false);
    Send(f.edit, {K(EasyKey::Next)});
    EXPECT_EQ(f.edit.WindowLine(), f.host.size.height() - lh);
    const QPoint after = f.edit.TextToPixelPoint(f.edit.CurrentPosition(), false);
    EXPECT_NEAR(after.y(), before.y(), lh) << "the caret keeps its place in the window";
    EXPECT_GT(f.edit.CurrentPosition().y(), 3 + 20);
    ASSERT_TRUE(f.Same("page down"));
    // A click on a sheet puts the caret under the mouse, also on the second page.
    const TEasyPage &p1 = f.edit.Pages()->Items(1);
    f.edit.SetWindowLine(p1.OuterTop() - 40);
    const QPoint target(4, p1.StartLine() + 2);
    const QPoint at = f.edit.TextToPixelPoint(target, false) + QPoint(f.Cw() / 4, lh / 2);
    f.edit.MouseDown(1, 0, at.x(), at.y());
    f.edit.MouseUp(1, 0, at.x(), at.y());
    EXPECT_EQ(f.edit.CurrentPosition(), target);
    ASSERT_TRUE(f.Same("click"));
    // The end: page down on the last sheet reaches the last line.
    f.edit.SetCurrentPosition(QPoint(0, f.edit.LineCount() - 5));
    f.edit.ScrollVert(scBottom);
    Send(f.edit, {K(EasyKey::Next)});
    EXPECT_EQ(f.edit.CurrentPosition().y(), f.edit.LineCount() - 1);
}

} // namespace

namespace {

TEST(Repaint, TheCaretStepsOverACharacterWithItsCombiningMarks)
{
    RepaintFixture f;
    LoadText(f.edit, QStringLiteral("|e\u0301\u0323x"));
    Send(f.edit, {K(EasyKey::Right)});
    EXPECT_EQ(f.edit.CurrentPosition(), QPoint(3, 0)) << "past the e and both its marks";
    EXPECT_EQ(f.edit.TextToPixelPoint(QPoint(3, 0), false).x(), f.edit.TextLeft() + f.Cw()) << "one cell";
    Send(f.edit, {K(EasyKey::Left)});
    EXPECT_EQ(f.edit.CurrentPosition(), QPoint(0, 0));
}

} // namespace

namespace {

TEST(PageLayout, TheFoldButtonInASheetIsDrawnAndClicked)
{
    PageFixture f;
    f.edit.SetSourceOptions(f.edit.SourceOptions() | srAllowHiddenLines);
    f.edit.Lines()->SetExpanded(2, true);
    int buttons = 0;
    QRect box;
    f.edit.OnCustomDraw = [&](QPainter &, const QRect &r, int line, int, const QString &, TEasyDrawStates s) {
        if ((s & csdCollapsedLine) && (s & csdBeforePaint) && line == 2) {
            ++buttons;
            box = r;
        }
        return false;
    };
    f.Show();
    ASSERT_EQ(buttons, 1);
    const QRect text = f.edit.Pages()->Items(0).PageRect();
    EXPECT_LT(box.right(), text.left()) << "left of the text";
    EXPECT_GT(box.left(), text.left() - f.edit.TextLeft()) << "inside the sheet's gutter";
    EXPECT_TRUE(f.edit.PointOnGutter(box.center()));
    EXPECT_FALSE(f.edit.PointOnGutter(QPoint(text.left() + 5, box.center().y())));
    f.edit.OnCustomDraw = nullptr;
    f.edit.MouseDown(1, 0, box.center().x(), box.center().y());
    f.edit.MouseUp(1, 0, box.center().x(), box.center().y());
    EXPECT_TRUE(f.edit.Lines()->GetCollapsed(2)) << "the click folds the block";
}

} // namespace

namespace {

TEST(PageLayout, EachSheetWrapsToItsOwnWidth)
{
    PageFixture f;
    QStringList lines;
    for (int i = 0; i < 200; ++i)
        lines << QStringLiteral("word ").repeated(40).trimmed();
    f.edit.EditSource()->SetStrings(lines);
    f.edit.SetWordWrap(true);
    f.edit.Pages()->LayoutAll();
    ASSERT_GE(f.edit.Pages()->Count(), 3);
    // the second sheet gets a wide right margin: its rows are shorter
    f.edit.Pages()->Items(1).SetRightIndent(300);
    f.edit.Pages()->InvalidateFrom(1);
    f.edit.RewrapAllRows();
    f.edit.Pages()->LayoutAll();
    const auto longestRow = [&](int page) {
        const TEasyPage &p = f.edit.Pages()->Items(page);
        int cells = 0;
        for (const TEasyWrapItem *row : f.edit.WrapList()->Items()) {
            const bool onPage = (row->Line > p.StartLine() || (row->Line == p.StartLine() && row->StartChar >= p.StartChar())) &&
                                (row->Line < p.EndLine() || (row->Line == p.EndLine() && p.EndChar() == TEasyPage::EasyMaxIntValue));
            if (onPage && row->EndChar != EasyMaxInt)
                cells = std::max(cells, row->EndChar - row->StartChar);
        }
        return cells * f.Cw();
    };
    const int w0 = longestRow(0), w1 = longestRow(1);
    EXPECT_LE(w0, f.edit.PageTextWidth(f.edit.Pages()->Items(0)));
    EXPECT_LE(w1, f.edit.PageTextWidth(f.edit.Pages()->Items(1)));
    EXPECT_LT(w1, w0 - 200) << "the narrow sheet's rows are narrower";
    f.Show();
    f.edit.ScrollVert(scPageDown);
    ASSERT_TRUE(f.Same("narrow sheet"));
}

} // namespace

namespace {

// A script with a minimap beside it, the brackets registered as matching
// words the way documents register them, highlighted to its end.
struct MinimapFixture : RepaintFixture
{
    TEasyEditorParser parser;
    // Unmatched: every 40th line opens a block it never closes.
    explicit MinimapFixture(bool Unmatched = false)
    {
        parser.SetRules(ReadDefinition());
        edit.SetParser(&parser);
        TCustomEasyEditSource &src = *edit.EditSource();
        const int close = src.AddSpecialSearchWord(QStringLiteral("}"), QStringLiteral("tjssymbol2"), 2, 0, 2, false,
                                                   true, true);
        src.AddSpecialSearchWord(QStringLiteral("{"), QStringLiteral("tjssymbol2"), 1, uint16_t(close), 2, false,
                                 true, true);
        edit.SetOptions(edit.Options() | eoHighlightBrackets);
        edit.SetOptions2(edit.Options2() | eoMinimap | eoHighlightSpecialWords);
        QStringList lines;
        for (int i = 0; i < 3000; ++i)
            lines << (Unmatched && i % 40 == 7 ? QStringLiteral("function f%1() {").arg(i)
                      : i % 3 == 0         ? QStringLiteral("if (a%1 > 2) { b = c(%1) + 1; }").arg(i)
                                           : QStringLiteral("var v%1 = \"text %1\"; // note").arg(i));
        host.size = QSize(120 * Cw(), 30 * Lh());
        src.SetStrings(lines);
        src.ParseToLine(src.Strings().Count());
        edit.UpdateSpecialWords();
    }
    ~MinimapFixture() { edit.SetParser(nullptr); }
    // Runs the highlighting that follows an edit as the timer would.
    void Settle()
    {
        for (int i = 0; i < 10000 && host.timers.count(16); ++i)
            edit.TimerTick(16);
    }
};

// A key beside the minimap: the strip draws again only the lines that
// changed, the text only the rows the key touched (the paint's region is a
// row and the minimap's column, whose bounding rectangle reaches the bottom),
// and the window ends as a full paint would draw it.
TEST(Repaint, TypingDrawsOnlyTheChangedLinesOfTheMinimapAgain)
{
    struct Case
    {
        const char *name;
        QPoint at;
        QString typed;
        bool unmatched;
        int linesPerKey; // lines the strip draws again for each key, at most
        int rowsPerKey;  // text rows the paint after each key draws, at most
        int stripRowsPerKey; // pixel rows of the minimap's column shown again, at most (of 480)
    };
    const Case cases[] = {
        // The first letter makes `if` an identifier: the line hands on
        // another state, and the lines down to the next `if` line, which
        // ends as before, are tokenised and drawn again.
        {"letters at the start", QPoint(0, 0), QStringLiteral("abcdefgh"), false, 1, 4, 8},
        {"letters in a bracketed line", QPoint(15, 30), QStringLiteral("xyz"), false, 1, 1, 2},
        {"a string opened and closed", QPoint(0, 40), QStringLiteral("\"\""), false, 1, 1, 2},
        // The same, and the row of the unmatched brace the caret's block
        // pairs with (line 7) is drawn again with its mark; in the minimap the
        // rows of the marked braces.
        {"letters among unmatched braces", QPoint(0, 0), QStringLiteral("abcdefgh"), true, 1, 5, 20},
        // A brace changes the stack every line below hands on: the rows
        // below it are tokenised and drawn again.
        {"a brace opened and closed among unmatched ones", QPoint(0, 10), QStringLiteral("{}"), true, 2, 30, 60},
    };
    for (const Case &c : cases) {
        MinimapFixture f(c.unmatched);
        f.Show();
        const int strip = f.host.size.height() / 2;
        ASSERT_GE(f.edit.Minimap()->RenderedLines(), strip / 2) << "the first paint draws the strip";
        f.edit.EditSource()->JumpTo(c.at.x(), c.at.y());
        f.Settle();
        f.host.Flush();
        for (qsizetype i = 0; i < c.typed.size(); ++i) {
            const qint64 before = f.edit.Minimap()->RenderedLines();
            Send(f.edit, {T(c.typed.mid(i, 1))});
            // The minimap's column is shown again only at the rows of the
            // lines that changed (the strip draws two pixels a line).
            const int w = f.host.size.width();
            const QRect column(w - f.edit.Minimap()->GetFullWidth(), 0, f.edit.Minimap()->GetFullWidth(),
                               f.host.size.height());
            const QRegion shown = f.host.dirty.intersected(column);
            int pixelRows = 0;
            for (int y = 0; y < column.height(); ++y)
                pixelRows += shown.intersects(QRect(column.left(), y, column.width(), 1)) ? 1 : 0;
            EXPECT_LE(pixelRows, c.stripRowsPerKey) << c.name << ": key " << i << ", pixel rows of the minimap shown again";
            // The paint that shows the key.
            f.host.Flush();
            EXPECT_LE(f.edit.LastPaintedRows(), c.rowsPerKey) << c.name << ": key " << i;
            f.Settle();
            f.host.Flush();
            EXPECT_LE(f.edit.Minimap()->RenderedLines() - before, c.linesPerKey)
                << c.name << ": key " << i << " of a strip of " << strip << " lines";
        }
        EXPECT_TRUE(f.Same(c.name));
        // What the kept picture holds is what drawing it whole gives.
        const QImage kept = FullPaint(f.edit, f.host.size);
        f.edit.Minimap()->InvalidateAll();
        const QImage fresh = FullPaint(f.edit, f.host.size);
        const QPoint d = FirstDifference(kept, fresh);
        EXPECT_EQ(d, QPoint(-1, -1)) << c.name << ": the kept minimap differs from one drawn whole";
    }
}

// What the caret's matching words are, as a fresh view on the same text
// finds them (it pairs the words anew).
struct SpecialWordsSeen
{
    std::vector<QPoint> shown;
    int start, end;
    std::vector<int> invalid, intervals;
    bool operator==(const SpecialWordsSeen &) const = default;
};

SpecialWordsSeen Seen(const TEasyEdit &e)
{
    SpecialWordsSeen s{{}, e.SpecialWordStart(), e.SpecialWordEnd(), e.SpecialWordsInvalid(), e.BracketIntervals()};
    for (const TEasySpecialWordItem &w : e.SpecialWordsDisplayed())
        s.shown.push_back(w.FPoint);
    return s;
}

SpecialWordsSeen SeenAfresh(TEasyEdit &e)
{
    TEasyEdit fresh(nullptr);
    fresh.SetEditSource(e.EditSource());
    fresh.SetOptions(e.Options());
    fresh.SetOptions2(e.Options2());
    fresh.UpdateSpecialWords();
    SpecialWordsSeen s = Seen(fresh);
    fresh.SetEditSource(nullptr);
    return s;
}

TEST(EditSpecialWords, TypingReadsOnlyTheWordsAroundTheCaretAndFindsWhatAFreshPairingFinds)
{
    struct Case
    {
        const char *name;
        QPoint at;
        QString typed;
        int readPerKey; // words read at each key, at most; -1: the words are paired anew
    };
    const Case cases[] = {
        {"letters at the start", QPoint(0, 0), QStringLiteral("abcdef"), 0},
        {"letters inside a block", QPoint(15, 30), QStringLiteral("xyz"), 4},
        {"letters beside an unclosed block", QPoint(12, 47), QStringLiteral("abc"), 0},
        {"a block opened and closed", QPoint(0, 10), QStringLiteral("{}"), -1},
        {"a block closed and opened", QPoint(0, 10), QStringLiteral("}{"), -1},
        {"the last word typed away and back", QPoint(0, 2999), QStringLiteral("}"), -1},
    };
    for (const Case &c : cases) {
        MinimapFixture f(true);
        f.Show();
        f.edit.EditSource()->JumpTo(c.at.x(), c.at.y());
        f.Settle();
        for (qsizetype i = 0; i < c.typed.size(); ++i) {
            const qint64 before = f.edit.SpecialWordsRead();
            Send(f.edit, {T(c.typed.mid(i, 1))});
            f.Settle();
            if (c.readPerKey >= 0)
                EXPECT_LE(f.edit.SpecialWordsRead() - before, c.readPerKey) << c.name << ": key " << i;
            EXPECT_TRUE(Seen(f.edit) == SeenAfresh(f.edit)) << c.name << ": key " << i;
        }
        // The caret walks over the text: every place finds what a fresh pairing finds.
        for (QPoint p : {QPoint(0, 0), QPoint(14, 30), QPoint(20, 30), QPoint(16, 47), QPoint(0, 48),
                         QPoint(3, c.at.y()), QPoint(0, 2999), QPoint(30, 2999)}) {
            const qint64 before = f.edit.SpecialWordsRead();
            f.edit.SetCurrentPosition(p);
            f.Settle();
            // only the words of the block holding the caret are walked
            qint64 block = 0;
            if (f.edit.SpecialWordStart() >= 0) {
                const QPoint from = f.edit.SpecialWordsDisplayed()[size_t(f.edit.SpecialWordStart())].FPoint;
                const QPoint to = f.edit.SpecialWordsDisplayed()[size_t(f.edit.SpecialWordEnd())].FPoint;
                const TEasySpecialWordsList &list = f.edit.EditSource()->EditMarks()->SpecialWords().SpecialWords();
                for (int i = 0; i < list.Count(); ++i) {
                    const QPoint q = list.Get(i)->FPoint;
                    block += std::pair(q.y(), q.x()) >= std::pair(from.y(), from.x())
                             && std::pair(q.y(), q.x()) <= std::pair(to.y(), to.x());
                }
            }
            EXPECT_LE(f.edit.SpecialWordsRead() - before, block)
                << c.name << " at " << p.x() << "," << p.y() << ": a caret move pairs nothing anew";
            EXPECT_TRUE(Seen(f.edit) == SeenAfresh(f.edit)) << c.name << " at " << p.x() << "," << p.y();
        }
    }
}

} // namespace
