// The ruler: marks in each unit, snapping, dragging indentations and
// sliders with their limits and followers, fixed indents and the move line.
#include "easyruler.h"

#include <QDir>
#include <QPainter>
#include <QTest>

#include <gtest/gtest.h>

namespace {

struct RulerFixture
{
    QWidget parent;
    TEasyRuler *r;
    std::vector<void *> changed;
    RulerFixture()
    {
        parent.resize(460, 200);
        // The parent widget owns the ruler, so the ruler is deleted along with the fixture and the
        // test never deletes r itself.
        r = new TEasyRuler(&parent);
        r->SetPixelsPerInch(96);
        r->move(0, 0);
        // Only the second argument, the object that changed, is kept, so a test can check both how
        // many notifications came and which indentation or slider sent each one.
        r->OnChange = [this](TEasyRuler *, void *o) { changed.push_back(o); };
        parent.show();
    }
    // Indentation 0 is the left one and 1 the right one, as the clamping test below relies on.
    TEasyRulerIndentation &Ind(int i) { return r->Indentations()[size_t(i)]; }
    // Searches by type instead of by index. It throws when no slider has that type, which happens
    // when sliders are hidden or the ruler is vertical, because the slider list is then empty.
    TEasyRulerSlider &Slider(TEasyRulerSliderType t)
    {
        for (int i = 0; i < r->Sliders().Count(); ++i)
            if (r->Sliders().Items(i).SliderType() == t)
                return r->Sliders().Items(i);
        throw std::runtime_error("no such slider");
    }
    // Gives the index that MoveSlider expects, or -1 when no slider has that type.
    int IndexOf(TEasyRulerSliderType t)
    {
        for (int i = 0; i < r->Sliders().Count(); ++i)
            if (r->Sliders().Items(i).SliderType() == t)
                return i;
        return -1;
    }
    // A full press, one move and a release. Tests that check the state in the middle of a drag
    // call these three steps themselves.
    void Drag(QPoint from, QPoint to)
    {
        r->MouseDown(from);
        r->MouseMove(to);
        r->MouseUp();
    }
};

TEST(Ruler, MarksInEachUnit)
{
    struct Case
    {
        TEasyRulerUnits units;
        std::vector<std::pair<int, QString>> first; // from the zero point on
    };
    // In the tables a middle dot marks a quarter, a bar marks a half, and a number marks a whole
    // unit. Pixels and characters leave their quarter marks without text.
    const QString dot = QStringLiteral("\u00B7"), bar = QStringLiteral("|");
    // With 2.5 mm steps of 9.45 pixels, rounding gives 9, 19, 28, 38 and 47. The fourth step is 10
    // mm and carries the label 1. An inch at 96 pixels per inch is four 24-pixel steps, so the
    // label 1 sits at 96.
    const Case cases[] = {
        // 2.5 mm steps at 96 pixels per inch: 9.45 pixels.
        {TEasyRulerUnits::erMilimeters, {{9, dot}, {19, bar}, {28, dot}, {38, "1"}, {47, dot}, {76, "2"}}},
        {TEasyRulerUnits::erInches, {{24, dot}, {48, bar}, {72, dot}, {96, "1"}, {192, "2"}}},
        {TEasyRulerUnits::erPixels, {{8, ""}, {16, bar}, {32, "1"}, {64, "2"}}},
        {TEasyRulerUnits::erCharacters, {{8, ""}, {16, bar}, {32, "4"}, {64, "8"}}},
    };
    for (const Case &c : cases) {
        RulerFixture f;
        f.r->SetLeftPageIndent(0);
        f.r->SetUnits(c.units);
        std::map<int, QString> marks;
        for (const auto &m : f.r->Marks())
            marks[m.Pos] = m.Text;
        for (const auto &[pos, text] : c.first) {
            ASSERT_TRUE(marks.count(pos)) << int(c.units) << " pos " << pos;
            EXPECT_EQ(marks[pos], text) << int(c.units) << " pos " << pos;
        }
        // Every mark lies strictly inside the page, so none lands on the page start or the page
        // end.
        for (const auto &m : f.r->Marks()) {
            EXPECT_GT(m.Pos, f.r->PageStart());
            EXPECT_LT(m.Pos, f.r->PageEnd());
        }
    }
}

// Page start 10 plus left indent 100 puts the zero point at 110. Inch steps of 24 go back to 86,
// 62, 38 and 14. The next step, at -10, would fall before the page start, so no mark is made
// there.
TEST(Ruler, MarksRunBothWaysFromTheIndentedZeroPoint)
{
    RulerFixture f;
    f.r->SetUnits(TEasyRulerUnits::erInches);
    f.r->SetPageStart(10);
    f.r->SetLeftPageIndent(100); // zero at 110
    std::vector<int> before;
    for (const auto &m : f.r->Marks())
        if (m.Pos < 110)
            before.push_back(m.Pos);
    EXPECT_EQ(before, std::vector<int>({86, 62, 38, 14})) << "toward the page start, strictly after it";
}

// The discrete cases agree with rounding to the nearest step: 30 is 6 past 24 and 18 short of 48,
// so it snaps to 24, and 37 is 11 short of 48, so it snaps to 48. In millimetres, 14 is nearer
// 9.45 than 18.9, while 15 is nearer 18.9. With roDiscrete cleared the value comes back unchanged.
TEST(Ruler, SnappingToTheScale)
{
    struct Case
    {
        TEasyRulerUnits units;
        bool discrete;
        int in, out;
    };
    const Case cases[] = {
        {TEasyRulerUnits::erInches, true, 30, 24},   {TEasyRulerUnits::erInches, true, 37, 48},
        {TEasyRulerUnits::erMilimeters, true, 14, 9}, {TEasyRulerUnits::erMilimeters, true, 15, 19},
        {TEasyRulerUnits::erPixels, true, 15, 8},     {TEasyRulerUnits::erCharacters, true, 16, 16},
        {TEasyRulerUnits::erInches, false, 37, 37},
    };
    for (const Case &c : cases) {
        RulerFixture f;
        f.r->SetUnits(c.units);
        // Only roDiscrete is switched, so every other default option stays as it was.
        f.r->SetOptions(c.discrete ? f.r->Options() | roDiscrete : f.r->Options() & ~roDiscrete);
        EXPECT_EQ(f.r->Snap(c.in), c.out) << int(c.units) << " " << c.in;
    }
}

TEST(Ruler, DraggingTheLeftIndentationStopsAtQuarterInches)
{
    RulerFixture f;
    f.r->SetOptions(f.r->Options() & ~roShowSliders); // sliders sit on the indentations and win
    f.r->SetUnits(TEasyRulerUnits::erInches);
    f.r->SetLeftPageIndent(48);
    const QPoint handle(f.r->IndentationPos(f.Ind(0)), 10);
    EXPECT_EQ(f.r->CursorAt(handle), Qt::SizeHorCursor);
    f.r->MouseDown(handle);
    // 83 is 11 past 72 and 13 short of 96, so the handle snaps to 72. In the same way 130 snaps to
    // 120.
    f.r->MouseMove(QPoint(83, 10));
    EXPECT_EQ(f.Ind(0).Indent(), 72);
    EXPECT_EQ(f.r->DrawX(), 72) << "the move line follows";
    f.r->MouseMove(QPoint(130, 10));
    EXPECT_EQ(f.Ind(0).Indent(), 120);
    // OnChange fires once, on release, and not on each move. PrevIndent then holds the value from
    // the press, and DrawX -1 means the move line is hidden.
    f.r->MouseUp();
    EXPECT_EQ(f.Ind(0).PrevIndent(), 48);
    EXPECT_EQ(f.r->DrawX(), -1);
    ASSERT_EQ(f.changed.size(), 1u);
    EXPECT_EQ(f.changed[0], &f.Ind(0));
}

TEST(Ruler, IndentationsKeepFortyPixelsApartAndAtLeastTwo)
{
    RulerFixture f;
    f.r->SetOptions(f.r->Options() & ~roDiscrete);
    f.r->SetRightPageIndent(100); // right indentation at 300
    // The left indentation may go no further than 40 pixels before the right one at 300, so a
    // request for 390 stops at 260.
    f.r->MoveIndentation(0, 390);
    EXPECT_EQ(f.r->IndentationPos(f.Ind(0)), 260);
    f.r->MoveIndentation(1, 10);
    EXPECT_EQ(f.r->IndentationPos(f.Ind(1)), 300) << "right one stays 40 right of the left one";
    // A position left of the page clamps the indent to its lower limit of 2.
    f.r->MoveIndentation(0, -50);
    EXPECT_EQ(f.Ind(0).Indent(), 2);
}

TEST(Ruler, SlidersFollowEachOther)
{
    RulerFixture f;
    f.r->SetOptions(f.r->Options() & ~roDiscrete);
    f.r->SetLeftPageIndent(0);
    using T = TEasyRulerSliderType;
    ASSERT_EQ(f.r->Sliders().Count(), 4);
    f.Slider(T::rtFirst).SetIndent(10);
    // Moving the left slider carries the bottom slider with it, but the first-line slider stays at
    // its own position of 10.
    f.r->MoveSlider(f.IndexOf(T::rtLeft), 60);
    EXPECT_EQ(f.Slider(T::rtLeft).Indent(), 60);
    EXPECT_EQ(f.Slider(T::rtBottom).Indent(), 60) << "the bottom slider goes with the left one";
    EXPECT_EQ(f.Slider(T::rtFirst).Indent(), 10);
    // Moving the bottom slider by 20 moves the left slider to the same place and shifts the
    // first-line slider by the same 20, from 10 to 30.
    f.r->MoveSlider(f.IndexOf(T::rtBottom), 80);
    EXPECT_EQ(f.Slider(T::rtLeft).Indent(), 80);
    EXPECT_EQ(f.Slider(T::rtFirst).Indent(), 30) << "the first-line slider shifts by the change";
    // The right slider stays 40 pixels right of the left-side sliders.
    f.r->MoveSlider(f.IndexOf(T::rtRight), 50);
    // The request for 50 ends at 120, which is the left-side sliders at 80 plus the 40-pixel gap.
    EXPECT_EQ(f.r->SliderPos(f.Slider(T::rtRight)), 120);
    // A press and release with no move still reports the slider once.
    f.r->MouseDown(f.r->SliderRect(f.Slider(T::rtRight)).center());
    f.r->MouseUp();
    ASSERT_EQ(f.changed.size(), 1u);
    EXPECT_EQ(f.changed[0], &f.Slider(T::rtRight));
}

TEST(Ruler, FixedIndentsDoNotMoveButStillReportTheRelease)
{
    RulerFixture f;
    f.r->SetOptions((f.r->Options() | roFixedIndents) & ~roShowSliders);
    const QPoint handle(f.r->IndentationPos(f.Ind(1)), 12);
    EXPECT_EQ(f.r->CursorAt(handle), Qt::ArrowCursor);
    // The drag is 60 pixels long, yet the indent keeps its value of 36. The release is still
    // reported through OnChange.
    f.Drag(handle, handle - QPoint(60, 0));
    EXPECT_EQ(f.Ind(1).Indent(), 36);
    ASSERT_EQ(f.changed.size(), 1u);
    EXPECT_EQ(f.changed[0], &f.Ind(1));
}

TEST(Ruler, AVerticalRulerHasNoSliders)
{
    RulerFixture f;
    // Switching to vertical also resizes the widget to 25 by 400. Sliders appear only on a
    // horizontal ruler while roShowSliders is set.
    f.r->SetOrientation(TEasyRulerOrientation::roVertical);
    EXPECT_EQ(f.r->size(), QSize(25, 400));
    f.r->SetOptions(f.r->Options() | roShowSliders);
    EXPECT_EQ(f.r->Sliders().Count(), 0);
    f.r->SetOrientation(TEasyRulerOrientation::roHorizontal);
    EXPECT_EQ(f.r->Sliders().Count(), 4);
    f.r->SetOptions(f.r->Options() & ~roShowSliders);
    EXPECT_EQ(f.r->Sliders().Count(), 0);
}

TEST(RulerScreenshot, HorizontalAndVerticalRulers)
{
    QWidget host;
    host.resize(460, 300);
    // A white background means that the dark pixels counted below can only come from the drawn
    // move line.
    host.setAutoFillBackground(true);
    QPalette pal = host.palette();
    pal.setColor(QPalette::Window, Qt::white);
    host.setPalette(pal);
    auto *h = new TEasyRuler(&host);
    h->SetPixelsPerInch(96);
    // The horizontal ruler starts 25 pixels right of the vertical one, so its DrawX is shifted by
    // 25 in host coordinates.
    h->setGeometry(25, 0, 435, 25);
    h->SetPageStart(20);
    h->SetPageEnd(415);
    auto *v = new TEasyRuler(&host);
    v->SetOrientation(TEasyRulerOrientation::roVertical);
    v->SetPixelsPerInch(96);
    v->SetUnits(TEasyRulerUnits::erInches);
    v->setGeometry(0, 25, 25, 275);
    v->SetPageStart(10);
    v->SetPageEnd(265);
    v->SetLeftPageIndent(24);
    host.show();
    h->MouseDown(QPoint(h->IndentationPos(h->Indentations()[0]), 10));
    h->MouseMove(QPoint(90, 10));
    // The short wait lets the pending paint happen before the grab.
    QTest::qWait(10);
    const QImage img = host.grab().toImage();
    // The dotted move line crosses the host below the ruler.
    const int x = 25 + h->DrawX();
    int dark = 0;
    // The scan covers 260 rows below the ruler. More than 60 dark pixels show that a line is
    // drawn, and fewer than 200 show that it has gaps.
    for (int y = 30; y < 290; ++y)
        dark += qGray(img.pixel(x, y)) < 128;
    EXPECT_GT(dark, 60);
    EXPECT_LT(dark, 200) << "dotted";
    // The image is saved at double size in the current directory for someone to look at.
    EXPECT_TRUE(img.scaled(img.size() * 2).save(QDir::current().absoluteFilePath(QStringLiteral("ruler.png"))));
    h->MouseUp();
}

} // namespace
