// The page of a custom preview size and its rulers.
#include "previewlayout.h"

#include <gtest/gtest.h>

namespace {

// Each row feeds one input to LayoutPreviewForCustomSize along with the layout it should yield,
// and SCOPED_TRACE tags any failure with the row's name.
TEST(PreviewLayout, CustomSizeTable)
{
    struct Case
    {
        const char *name;
        TPreviewLayoutInput in;
        bool fit;
        QPoint pos;
        bool aligned;
        QRect rulerX, rulerY;
    };
    // The two rows with 20 and 16 as their last values differ only in the seventh value, true
    // against false, and their page positions lie 10 and 8 apart: (310, 258) against (300, 250).
    const Case cases[] = {
        {"no width: fit", {0, 600, 1000, 800, 0, 0, true, 20, 20}, true, {}, true, {}, {}},
        {"no height: fit", {400, -1, 1000, 800, 0, 0, true, 20, 20}, true, {}, true, {}, {}},
        {"centred with rulers", {400, 300, 1000, 800, 0, 0, true, 20, 16}, false, {310, 258}, false,
         QRect(290, 242, 420, 16), QRect(290, 258, 20, 300)},
        {"rulers hidden: no ruler room", {400, 300, 1000, 800, 0, 0, false, 20, 16}, false, {300, 250}, true, {},
         {}},
        {"page wider than the box stays right of the ruler", {1500, 300, 1000, 800, 0, 0, true, 20, 16}, false,
         {20, 258}, false, QRect(0, 242, 1520, 16), QRect(0, 258, 20, 300)},
        {"scrolled", {1500, 1200, 1000, 800, 100, 50, true, 20, 16}, false, {-80, -34}, false,
         QRect(-100, -50, 1520, 16), QRect(-100, -34, 20, 1200)},
        {"one ruler without size keeps alignment", {400, 300, 1000, 800, 0, 0, true, 0, 16}, false, {300, 258},
         true, {}, {}},
        {"odd sums truncate", {401, 301, 1000, 800, 0, 0, false, 0, 0}, false, {299, 249}, true, {}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const TPreviewLayout l = LayoutPreviewForCustomSize(c.in);
        EXPECT_EQ(l.FitToWindow, c.fit);
        // A fitted layout is checked only for FitToWindow, so rows expecting a fit leave the
        // position and rulers empty.
        if (c.fit)
            continue;
        EXPECT_EQ(l.PagePos, c.pos);
        EXPECT_EQ(l.RulersAligned, c.aligned);
        // Ruler rectangles are compared only when RulersAligned is false, so rows expecting
        // alignment give empty rectangles that are never read.
        if (!c.aligned) {
            EXPECT_EQ(l.RulerX, c.rulerX);
            EXPECT_EQ(l.RulerY, c.rulerY);
        }
    }
}

} // namespace
