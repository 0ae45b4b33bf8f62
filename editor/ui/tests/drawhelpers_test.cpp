/*
 * Tests the drawing helpers: gradient fills, wavy underline points, frame fills, colour inversion,
 * rectangle intersection, double lines and the control background. Each drawing test paints onto
 * an RGB32 image through a QPainter held in an inner block, so painting has ended before pixels
 * are read back with Px as 00BBGGRR colours. The background tests share a fixture whose off-screen
 * widget gives the renderer a real size and whose OnInvalidate handler counts repaint requests.
 */
#include "drawhelpers.h"

#include <gtest/gtest.h>

#include <QPainter>
#include <QWidget>

#include <set>

namespace {

// A canvas filled with one colour shows any pixel a helper leaves alone.
QImage Canvas(int w, int h, QColor fill = Qt::white)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(fill);
    return img;
}

TEasyColor Px(const QImage &img, int x, int y) { return EasyFromQColor(img.pixelColor(x, y)); }

} // namespace

TEST(GradientFill, BandsFollowTheLargestComponentStep)
{
    struct Case
    {
        const char *name;
        int w, h;
        TEasyColor start, end;
        int band;   // expected band size
        int bands;  // distinct colours expected along the gradient
    };
    // 512 rows over 255 steps need bands of 3 rows, 170 full bands plus one of 2, giving 171
    // colours; 100 rows get one row each; equal colours use band 51, above the 50 rows, so every
    // row is compared with the one before.
    const Case cases[] = {
        {"255 steps over 512 rows", 4, 512, 0x000000, 0x0000FF, 3, 171},
        {"255 steps over 100 rows", 4, 100, 0x000000, 0x0000FF, 1, 100},
        {"equal colours", 4, 50, 0x123456, 0x123456, 51, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QImage img = Canvas(c.w, c.h, Qt::magenta);
        {
            QPainter p(&img);
            // The end colour is passed before the start colour, and row 0 is expected to carry the
            // start colour, so the last colour argument is painted first.
            GradientFill(p, c.w, c.h, true, c.end, c.start);
        }
        std::set<TEasyColor> seen;
        for (int y = 0; y < c.h; ++y) {
            ASSERT_NE(img.pixelColor(0, y), QColor(Qt::magenta)) << "row " << y << " left unpainted";
            seen.insert(Px(img, 0, y));
            // rows of one band share their colour
            if (y % c.band != 0)
                EXPECT_EQ(Px(img, 0, y), Px(img, 0, y - 1)) << y;
        }
        EXPECT_EQ(int(seen.size()), c.bands);
        EXPECT_EQ(Px(img, 0, 0), c.start);
    }
}

TEST(GradientFill, HorizontalStripsRunLeftToRightAndEmptySizesPaintNothing)
{
    QImage img = Canvas(256, 2);
    {
        QPainter p(&img);
        GradientFill(p, 256, 2, false, 0xFF0000, 0x000000);
        // A zero width and a negative height must leave the red gradient untouched.
        GradientFill(p, 0, 2, false, 0x00FF00, 0x00FF00);
        GradientFill(p, 2, -1, true, 0x00FF00, 0x00FF00);
    }
    EXPECT_EQ(Px(img, 0, 0), 0x000000u);
    EXPECT_EQ(Px(img, 255, 1), 0xFD0000u) << "bands 2 wide: the last one, at 254, gets 127 * 255 * 2 div 256";
    EXPECT_EQ(Px(img, 128, 0), Px(img, 128, 1));
    EXPECT_LT(Px(img, 100, 0), Px(img, 200, 0));
}

TEST(WavyLine, PointsAlignToSixAndFormABezierChain)
{
    struct Case
    {
        QRect r;
        int firstX;
        int count;
    };
    const Case cases[] = {
        {EasyRect(0, 0, 12, 10), 0, 7},  // span 12 -> N 6 -> 7 points
        {EasyRect(7, 0, 13, 10), 6, 7},  // 6..18 -> N 6
        {EasyRect(3, 0, 4, 10), 0, 4},   // 0..6 -> N 3 -> at least 4 points
        {EasyRect(0, 0, 30, 10), 0, 16}, // N 15 -> 16 = 3*4+4
    };
    for (const Case &c : cases) {
        const auto pts = WavyLinePoints(c.r);
        ASSERT_EQ(int(pts.size()), c.count) << c.r.left() << ".." << EasyRectRight(c.r);
        // Counts of the form 3k + 1 suit a chain of cubic Bezier segments: one start point plus
        // three per segment.
        EXPECT_EQ((int(pts.size()) - 1) % 3, 0);
        EXPECT_EQ(pts[0].x(), c.firstX);
        // The first point sits 3 rows above the rectangle's bottom of 10, and the next two
        // alternate between 9 and 11, two pixels apart horizontally.
        EXPECT_EQ(pts[0].y(), 10 - 1 - 2);
        EXPECT_EQ(pts[1].y(), 9);
        EXPECT_EQ(pts[2].y(), 11);
        EXPECT_EQ(pts[1].x() - pts[0].x(), 2);
    }
}

TEST(FillFrame, FillsOnlyTheBandAroundTheInnerRectangle)
{
    QImage img = Canvas(10, 10);
    {
        QPainter p(&img);
        // (8, 8) is filled and (9, 9) is not, so right and bottom are exclusive: the frame covers
        // 1 to 8 around the hole 3 to 6.
        FillFrame(p, EasyRect(1, 1, 9, 9), EasyRect(3, 3, 7, 7), 0x0000FF);
    }
    EXPECT_EQ(Px(img, 1, 1), 0x0000FFu);
    EXPECT_EQ(Px(img, 8, 8), 0x0000FFu);
    EXPECT_EQ(Px(img, 5, 2), 0x0000FFu);
    EXPECT_EQ(Px(img, 5, 7), 0x0000FFu);
    EXPECT_EQ(Px(img, 5, 5), 0xFFFFFFu) << "inner rectangle untouched";
    EXPECT_EQ(Px(img, 0, 0), 0xFFFFFFu) << "outside untouched";
    EXPECT_EQ(Px(img, 9, 9), 0xFFFFFFu);
}

TEST(DrawingHelpers, InvertColorAndIntersection)
{
    EXPECT_EQ(InvertColor(0x00FF00), 0xFF00FFu);
    EXPECT_EQ(InvertColor(0), 0xFFFFFFu);
    SetEasySystemColorResolver([](int i) { return i == 5 ? TEasyColor(0x102030) : TEasyColor(0); });
    // Each component is flipped after resolving: 0xFF - 0x10 = 0xEF, 0xFF - 0x20 = 0xDF, 0xFF -
    // 0x30 = 0xCF.
    EXPECT_EQ(InvertColor(EasySysColorWindow), 0xEFDFCFu) << "system colours are resolved first";
    // An empty function is installed so the test's resolver does not reach later tests.
    SetEasySystemColorResolver({});

    struct Case
    {
        QRect a, b;
        bool result;
        QRect dest;
    };
    const Case cases[] = {
        {EasyRect(0, 0, 10, 10), EasyRect(5, 5, 20, 20), true, EasyRect(5, 5, 10, 10)},
        {EasyRect(0, 0, 10, 10), EasyRect(10, 0, 20, 10), false, QRect(0, 0, 0, 0)}, // touching
        {EasyRect(0, 0, 10, 10), EasyRect(30, 30, 40, 40), false, QRect(0, 0, 0, 0)},
    };
    for (const Case &c : cases) {
        // d starts non-empty to show it is overwritten, with an empty rectangle when the inputs
        // only touch or lie apart.
        QRect d(1, 2, 3, 4);
        EXPECT_EQ(IntersectRects(d, c.a, c.b), c.result);
        EXPECT_EQ(d, c.dest);
    }
}

TEST(DrawDoubleLine, PenLineRightOfTheColourLine)
{
    QImage img = Canvas(6, 6);
    {
        QPainter p(&img);
        // At x 2 the colour line fills column 2 and the one-pixel pen line column 3, over rows 1
        // to 4.
        DrawDoubleLine(p, EasyRect(0, 1, 6, 4), 2, QPen(Qt::black, 1), 0x0000FF);
    }
    EXPECT_EQ(Px(img, 3, 2), 0x000000u);
    EXPECT_EQ(Px(img, 2, 2), 0x0000FFu);
    EXPECT_EQ(Px(img, 2, 4), 0x0000FFu) << "the line reaches the bottom edge";
    EXPECT_EQ(Px(img, 2, 0), 0xFFFFFFu);
}

class ControlBackgroundTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The widget is shown off screen so the background renders at its real 40 by 30 size
        // without a visible window.
        widget.resize(40, 30);
        widget.setAttribute(Qt::WA_DontShowOnScreen);
        widget.show();
        bg.OnInvalidate = [this] { ++invalidations; };
    }
    QWidget widget;
    TEasyControlBackground bg{&widget};
    int invalidations = 0;
};

TEST_F(ControlBackgroundTest, NeedPaintDependsOnOptionAndPicture)
{
    EXPECT_FALSE(bg.NeedPaint());
    bg.SetOption(TEasyBackgroundOption::bgTile);
    EXPECT_FALSE(bg.NeedPaint()) << "no picture to tile";
    QImage pic(4, 4, QImage::Format_RGB32);
    pic.fill(Qt::red);
    bg.SetBitmap(pic);
    EXPECT_TRUE(bg.NeedPaint());
    bg.SetOption(TEasyBackgroundOption::bgVertGradient);
    EXPECT_TRUE(bg.NeedPaint());
    TEasyControlBackground windowless(nullptr);
    windowless.SetOption(TEasyBackgroundOption::bgVertGradient);
    EXPECT_FALSE(windowless.NeedPaint()) << "no window, no paint rectangle";
}

TEST_F(ControlBackgroundTest, ChangesInsideAnUpdateApplyOnceAtTheEnd)
{
    // Between BeginUpdate and EndUpdate the setters only record values; the image is rendered once
    // EndUpdate runs.
    bg.BeginUpdate();
    bg.SetOption(TEasyBackgroundOption::bgHorzGradient);
    bg.SetGradientStartColor(0x000000);
    bg.SetGradientEndColor(0x0000FF);
    EXPECT_TRUE(bg.TempBackground().isNull()) << "nothing rendered inside the update";
    bg.EndUpdate();
    ASSERT_EQ(bg.TempBackground().size(), QSize(40, 30));
    EXPECT_EQ(Px(bg.TempBackground(), 0, 0), 0x000000u);
    // The low byte is red in 00BBGGRR, so the rightmost column lies near the red end colour.
    EXPECT_GT(Px(bg.TempBackground(), 39, 0) & 0xFF, 200u);

    const int before = invalidations;
    bg.SetGradientEndColor(0x0000FF);
    EXPECT_EQ(invalidations, before) << "an unchanged value does nothing";
}

TEST_F(ControlBackgroundTest, TileAndCentrePlaceThePicture)
{
    QImage pic(8, 8, QImage::Format_RGB32);
    pic.fill(Qt::blue);
    pic.setPixelColor(0, 0, Qt::red);
    TEasyControlBackground source(nullptr);
    source.SetBitmap(pic);
    source.SetOption(TEasyBackgroundOption::bgTile);
    // Assign copies picture and option from a windowless source, and bg renders them at its own
    // widget's size.
    bg.Assign(source);
    EXPECT_EQ(bg.Option(), TEasyBackgroundOption::bgTile);
    const QImage &t = bg.TempBackground();
    EXPECT_EQ(Px(t, 8, 8), 0x0000FFu) << "red corner repeats every 8 pixels";
    EXPECT_EQ(Px(t, 32, 24), 0x0000FFu);
    EXPECT_EQ(Px(t, 9, 8), 0xFF0000u) << "blue elsewhere";

    bg.SetOption(TEasyBackgroundOption::bgCenter);
    EXPECT_EQ(Px(bg.TempBackground(), 16, 11), 0x0000FFu) << "picture at ((40-8)/2, (30-8)/2)";
    EXPECT_EQ(Px(bg.TempBackground(), 17, 11), 0xFF0000u);
    EXPECT_NE(Px(bg.TempBackground(), 15, 11), 0x0000FFu);
}
