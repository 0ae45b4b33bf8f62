/*
 * Computes from plain numbers where a custom-size preview page and its rulers go, returning the
 * fit-to-window default when either page size is not positive.
 */
#include "previewlayout.h"

#include <algorithm>

TPreviewLayout LayoutPreviewForCustomSize(const TPreviewLayoutInput &In)
{
    TPreviewLayout out;
    if (In.Width <= 0 || In.Height <= 0)
        return out;
    out.FitToWindow = false;
    const int rw = In.RulersVisible ? In.RulerYWidth : 0;
    const int rh = In.RulersVisible ? In.RulerXHeight : 0;
    // Integer division truncates toward zero.
    const int x = std::max((In.ClientWidth + rw - In.Width) / 2, rw) - In.ScrollX;
    const int y = std::max((In.ClientHeight + rh - In.Height) / 2, rh) - In.ScrollY;
    out.PagePos = QPoint(x, y);
    if (rw > 0 && rh > 0) {
        out.RulersAligned = false;
        out.RulerX = QRect(x - rw, y - rh, In.Width + rw, rh);
        out.RulerY = QRect(x - rw, y, rw, In.Height);
    }
    return out;
}
