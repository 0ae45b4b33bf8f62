#pragma once
// Where the replace prompt goes: its top-left corner at Point, kept on
// Screen (the geometry of the monitor that shows the owner window).
// Below the bottom it goes above the point; past the right edge it ends at
// the right edge; never above or left of the monitor.
#include <QPoint>
#include <QRect>
#include <QSize>

QPoint ReplacePromptPosition(const QRect &Screen, const QSize &Window, QPoint Point);
