// The control's events and replaceable steps: draw-style and split-draw
// hooks, mouse leave, the part makers and the copy of the own class, text
// assignment, the wrap-list steps, the background pictures, the gutter's
// draw states and the ruler switch.
#include "easyeditwidget.h"
#include "easyprint.h"
#include "edittesthelpers.h"

#include <QPainter>

#include <gtest/gtest.h>

namespace {

// Paints the whole edit area of e into a fresh image of the given size. The magenta fill shows
// through wherever the editor draws nothing.
QImage Paint(TEasyEdit &e, QSize size)
{
    QImage img(size, QImage::Format_RGB32);
    img.fill(Qt::magenta);
    QPainter p(&img);
    e.Paint(p, img.rect());
    return img;
}

TEST(EditEvents, DrawStyleAndSplitDrawShapeTheRuns)
{
    EditFixture f;
    f.edit.SetSourceOptions(f.edit.SourceOptions() | srHighlightUrls); // runs go through the hooks
    f.edit.Colors()->SetHyperStringColor(0x0000FF);                    // red
    LoadText(f.edit, QStringLiteral("abcdefgh"));
    std::vector<std::pair<int, int>> asked;
    // Records every (line, column) pair the editor asks about. Columns 3 to 5 are 1-based, as the
    // inline note says, so style 8 covers 'cde'. The asked list only proves the hook is called at
    // all.
    f.edit.OnGetDrawStyle = [&](int line, int ch, uint16_t &style) {
        asked.emplace_back(line, ch);
        if (ch >= 3 && ch <= 5)
            style = 8; // the URL style: columns 2..4 (1-based 3..5)
    };
    QStringList runs;
    // A split at column 8 comes before 'h', the eighth character, so the last plain run 'fgh' is
    // cut into 'fg' and 'h'.
    f.edit.OnSplitDraw = [&](int, int ch, bool &split) { split = ch == 8; };
    f.edit.OnCustomDraw = [&](QPainter &, const QRect &, int line, int, const QString &text, TEasyDrawStates s) {
        if (line == 0 && (s & csdText) && (s & csdBeforePaint))
            runs << text;
        return false;
    };
    const QImage img = Paint(f.edit, f.host.size);
    EXPECT_FALSE(asked.empty());
    // Expected runs: 'ab' plain, 'cde' in style 8, 'fg' plain again, and 'h' cut off by the split
    // hook.
    EXPECT_EQ(runs, QStringList({QStringLiteral("ab"), QStringLiteral("cde"), QStringLiteral("fg"),
                                 QStringLiteral("h")}))
        << "a new style starts a run, and so does a split asked for at column 8";
    bool red = false;
    // Column 3 (0-based) is 'd', inside the styled run. One cell wide by one line high is scanned
    // for a strongly red, low-green pixel.
    const QPoint c = f.edit.TextToPixelPoint(QPoint(3, 0), false);
    for (int y = 0; y < f.Lh(); ++y)
        for (int x = c.x(); x < c.x() + f.Cw(); ++x)
            red |= qRed(img.pixel(x, y)) > 150 && qGreen(img.pixel(x, y)) < 100;
    EXPECT_TRUE(red) << "the replaced style paints the URL colour";
}

TEST(EditEvents, MouseLeaveEndsTheFoldHintAndTellsTheHandler)
{
    EditFixture f;
    int left = 0;
    f.edit.OnMouseLeave = [&] { ++left; };
    // Timer 13 is started by hand as if a hint were pending. MouseLeave must remove it and call
    // the handler exactly once.
    f.host.StartTimer(13, 500);
    f.edit.MouseLeave();
    EXPECT_EQ(left, 1);
    EXPECT_EQ(f.host.timers.count(13), 0u) << "the hint timer is stopped";
}

// A control with its own painter and its own class for copies.
class CountingPainter : public TEasyPainter
{
public:
    using TEasyPainter::TEasyPainter;
    // Number of PaintRowText calls. One paint of three unwrapped lines gives 3.
    int rows = 0;

protected:
    // Counts the row, then delegates so the row is still drawn as usual.
    void PaintRowText(QRect &ARect, int AStartChar, const QString &S, const QString &FmtS, int ALine, int ARow,
                      TEasyColor ALineColor, TEasyColor ALineBkColor) override
    {
        ++rows;
        TEasyPainter::PaintRowText(ARect, AStartChar, S, FmtS, ALine, ARow, ALineColor, ALineBkColor);
    }
};

// Editor whose parts table supplies the counting painter and whose copies are RowListEdit too. It
// asks for a wrap list even with word wrap off, and BeforeWrapLine records each line number as its
// rows are built.
class RowListEdit : public TEasyEdit
{
public:
    // Only the Painter maker is set. The other makers are left as a default-constructed
    // TEasyEditParts holds them.
    static TEasyEditParts Parts()
    {
        TEasyEditParts p;
        p.Painter = [](IEasyEditView *v) { return std::make_unique<CountingPainter>(v); };
        return p;
    }
    RowListEdit() : TEasyEdit(nullptr, nullptr, Parts()) {}
    // Called when the control is copied, as by the print preview below, so the copy keeps this
    // subclass.
    std::unique_ptr<TEasyEdit> CreateEditor(QObject *) const override { return std::make_unique<RowListEdit>(); }
    bool NeedWrapList() const override { return true; }
    void BeforeWrapLine(int Line) override { wrapped.push_back(Line); }
    std::vector<int> wrapped;
};

TEST(EditParts, MakersCopiesAndTheWrapListWithoutWordWrap)
{
    FakeHost host;
    RowListEdit e;
    e.SetFont(TestEditFont());
    e.SetHost(&host);
    LoadText(e, QStringLiteral("one\ntwo\nthree"));
    auto *painter = dynamic_cast<CountingPainter *>(e.Painter());
    ASSERT_NE(painter, nullptr) << "the painter comes from the control's maker";
    Paint(e, host.size);
    EXPECT_EQ(painter->rows, 3);
    // rows without word wrap: one per line, each line announced first
    EXPECT_EQ(e.WrapList()->Count(), 3);
    EXPECT_EQ(e.wrapped, (std::vector<int>{0, 1, 2}));
    // The single row of an unwrapped line ends at EasyMaxInt, not at the line's length of 5.
    EXPECT_EQ(e.WrapList()->Items()[2]->EndChar, EasyMaxInt);
    // a print copy is of the control's own class
    TEasyPrintPreview preview;
    // The preview's internal editor must be a RowListEdit, which shows it came from CreateEditor.
    // Afterwards the preview and the host are detached again before the locals are destroyed.
    preview.SetEditor(&e);
    EXPECT_NE(dynamic_cast<RowListEdit *>(preview.InternalEditor()), nullptr);
    preview.SetEditor(nullptr);
    e.SetHost(nullptr);
}

TEST(EditParts, AssignTextCopiesTheLinesOrTheSelection)
{
    EditFixture a, b;
    LoadText(a.edit, QStringLiteral("alpha\nbeta\ngamma"));
    b.edit.AssignText(a.edit, false);
    EXPECT_EQ(DumpText(b.edit).remove(u'|'), QStringLiteral("alpha\nbeta\ngamma"));
    a.edit.SetSelection(QRect(QPoint(2, 0), QPoint(2, 1)), TEasySelType::slStream);
    b.edit.AssignText(a.edit, true);
    EXPECT_EQ(DumpText(b.edit).remove(u'|'), QStringLiteral("pha\nbe"));
}

TEST(EditBackground, PicturesLieUnderTheTextAndTheGutter)
{
    EditFixture f;
    LoadText(f.edit, QStringLiteral("text"));
    f.edit.Background()->BeginUpdate();
    f.edit.Background()->SetOption(TEasyBackgroundOption::bgVertGradient);
    f.edit.Background()->SetGradientStartColor(0x0000FF); // red
    f.edit.Background()->SetGradientEndColor(0xFF0000);   // blue
    f.edit.Background()->EndUpdate();
    const QImage img = Paint(f.edit, f.host.size);
    // Samples a column 40 cells into the text area, right of the 4-character line, where only the
    // background lies. Under a vertical gradient its top and bottom pixels must differ, and
    // neither may be plain white.
    const int x = f.edit.TextLeft() + 40 * f.Cw();
    const QRgb top = img.pixel(x, 1), bottom = img.pixel(x, img.height() - 2);
    EXPECT_NE(top, bottom) << "a gradient, not the background colour";
    EXPECT_NE(top, qRgb(255, 255, 255));
    // Text is still drawn on it.
    bool ink = false;
    for (int y = 0; y < f.Lh(); ++y)
        for (int cx = f.edit.TextLeft(); cx < f.edit.TextLeft() + 4 * f.Cw(); ++cx)
            ink |= qGray(img.pixel(cx, y)) < 60;
    EXPECT_TRUE(ink);
    // Scrolling repaints everything while a picture lies under the text.
    f.host.Forget();
    // Copying pixels would move the gradient along with the text. The host must therefore record
    // no ScrollClient call here; Forget clears the earlier records first.
    f.edit.ScrollVert(scLineDown);
    EXPECT_TRUE(f.host.scrolls.empty());

    // The gutter's own picture.
    TEasyEditorGutter *g = f.edit.Gutter();
    // Both gradient ends are the same pure green, so each gutter pixel should be 0,255,0 in either
    // direction. x = 3 is taken to be inside the gutter.
    g->Background().BeginUpdate();
    g->Background().SetOption(TEasyBackgroundOption::bgHorzGradient);
    g->Background().SetGradientStartColor(0x00FF00);
    g->Background().SetGradientEndColor(0x00FF00);
    g->Background().EndUpdate();
    const QImage withGutter = Paint(f.edit, f.host.size);
    EXPECT_EQ(qGreen(withGutter.pixel(3, f.host.size.height() / 2)), 255);
    EXPECT_EQ(qRed(withGutter.pixel(3, f.host.size.height() / 2)), 0);
}

TEST(EditGutter, DrawStatesAndTheEditorsFoldImages)
{
    EditFixture f;
    f.edit.SetSourceOptions(f.edit.SourceOptions() | srAllowHiddenLines);
    LoadText(f.edit, QStringLiteral("a {\n  b\n}\nc"));
    // a block by hand: line 0 opens it, lines 1 and 2 are inside
    f.edit.Lines()->SetExpanded(0, true);
    // Counts before-paint calls per gutter draw state. One call can carry several flags, so each
    // flag is tested on its own.
    std::map<TEasyDrawStates, int> seen;
    f.edit.OnCustomDraw = [&](QPainter &, const QRect &, int, int, const QString &, TEasyDrawStates s) {
        for (TEasyDrawStates k : {csdGutterLine, csdCollapsedButton, csdCustomGutterImage, csdCollapsedLine,
                                  csdGutterImage})
            if ((s & k) && (s & csdBeforePaint))
                ++seen[k];
        return false;
    };
    Paint(f.edit, f.host.size);
    // With four lines and one open block, the paint yields one gutter line, one fold button with
    // its guide, and one custom image slot per line.
    EXPECT_EQ(seen[csdGutterLine], 1);
    EXPECT_EQ(seen[csdCollapsedLine], 1) << "the drawn fold button";
    EXPECT_EQ(seen[csdCollapsedButton], 1) << "its guide";
    EXPECT_EQ(seen[csdCustomGutterImage], 4) << "one slot per line shown";
    // With the editor's images the button is image 13 (expanded).
    seen.clear();
    // Copies the gutter's image list and pads it with blue 11x11 squares to 14 entries. Entry 13
    // is then made a distinct green so its pixels can be found.
    TEasyImageList images = f.edit.Gutter()->Images();
    while (images.Count() < 14) {
        QImage im(11, 11, QImage::Format_RGB32);
        im.fill(Qt::blue);
        images.Images.push_back(im);
    }
    QImage expanded(11, 11, QImage::Format_RGB32);
    expanded.fill(QColor(0, 200, 0));
    images.Images[13] = expanded;
    f.edit.Gutter()->SetImages(images);
    // With coUseEditorImages the fold button comes from the gutter images. It is reported as
    // csdGutterImage and no longer as csdCollapsedLine.
    f.edit.SetCollapseOptions(f.edit.CollapseOptions() | coUseEditorImages);
    const QImage img = Paint(f.edit, f.host.size);
    EXPECT_EQ(seen[csdCollapsedLine], 0);
    EXPECT_GE(seen[csdGutterImage], 1);
    bool green = false;
    for (int y = 0; y < f.Lh(); ++y)
        for (int x = 0; x < f.edit.TextLeft(); ++x)
            green |= img.pixel(x, y) == qRgb(0, 200, 0);
    EXPECT_TRUE(green) << "image 13 is drawn for the open block";
}

TEST(EditRulers, TheSwitchMakesAndFreesTheRulers)
{
    TEasyEditWidget w;
    w.Editor().SetFont(TestEditFont());
    w.resize(500, 300);
    w.show();
    TEasyEdit &e = w.Editor();
    // The viewport's top with no rulers, for comparison after the horizontal ruler is added and
    // removed.
    const int top = w.viewport()->geometry().top();
    // In character units a horizontal mark is one default character width and a vertical mark one
    // line height.
    e.Ruler()->SetUnits(TEasyRulerUnits::erCharacters);
    e.Ruler()->SetOptions(roHorzRuler | roVertRuler);
    ASSERT_NE(e.HorzRuler(), nullptr);
    ASSERT_NE(e.VertRuler(), nullptr);
    EXPECT_EQ(e.HorzRuler()->parentWidget(), &w);
    EXPECT_EQ(e.HorzRuler()->PixelsPerMark(), e.Painter()->GetDefaultCharWidth()) << "a mark per character";
    EXPECT_EQ(e.VertRuler()->PixelsPerMark(), e.Painter()->GetDefaultLineHeight());
    // The horizontal ruler takes 25 pixels above the viewport.
    EXPECT_EQ(w.viewport()->geometry().top(), top + 25) << "the text area moves below the ruler";
    // Dropping roHorzRuler frees the horizontal ruler and gives the space back. The vertical ruler
    // stays until SetRulersVisible(false, false).
    e.Ruler()->SetOptions(roVertRuler);
    EXPECT_EQ(e.HorzRuler(), nullptr);
    EXPECT_EQ(w.viewport()->geometry().top(), top);
    w.SetRulersVisible(false, false);
    EXPECT_EQ(e.VertRuler(), nullptr);
}

} // namespace
