/*
 * Puts the prompt's corner at Point, moves it above Point when its bottom would leave the monitor,
 * then pulls it inside the right, top and left edges.
 */
#include "replaceprompt.h"

QPoint ReplacePromptPosition(const QRect &Screen, const QSize &Window, QPoint Point)
{
    int x = Point.x(), y = Point.y();
    if (y > Screen.top() + Screen.height() - Window.height())
        y -= Window.height();
    if (x > Screen.left() + Screen.width() - Window.width())
        x = Screen.left() + Screen.width() - Window.width();
    if (y < Screen.top())
        y = Screen.top();
    if (x < Screen.left())
        x = Screen.left();
    return {x, y};
}
