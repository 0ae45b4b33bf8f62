#include "replaceprompt.h"

#include <gtest/gtest.h>

TEST(ReplacePromptPosition, Table)
{
    struct Case
    {
        QRect Screen;
        QPoint Point;
        QPoint Expected;
    } cases[] = {
        {{0, 0, 1920, 1080}, {100, 200}, {100, 200}},      // fits below the point
        {{0, 0, 1920, 1080}, {100, 1050}, {100, 950}},     // near the bottom: above the point
        {{0, 0, 1920, 1080}, {1900, 200}, {1620, 200}},    // near the right edge: shifted left
        {{-1280, 0, 1280, 1024}, {-50, 990}, {-300, 890}}, // a monitor at negative x
        {{-1280, 0, 1280, 1024}, {-1400, -20}, {-1280, 0}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ReplacePromptPosition(c.Screen, QSize(300, 100), c.Point), c.Expected)
            << c.Point.x() << "," << c.Point.y();
}
