#pragma once
// Where the preview page and its rulers go when the preview shows a page of
// a custom size: the page is centred in the scroll box (never left of or
// above the rulers), moved by the scroll position, and the rulers follow its
// edges. Pure arithmetic; the preview host applies the result.
#include <QPoint>
#include <QRect>

struct TPreviewLayoutInput
{
    int Width = 0;         // custom page width; 0 or less: fit to the window
    int Height = 0;        // custom page height; 0 or less: fit to the window
    int ClientWidth = 0;   // the scroll box's client area
    int ClientHeight = 0;
    int ScrollX = 0;       // the scroll box's scroll position
    int ScrollY = 0;
    bool RulersVisible = false;
    int RulerYWidth = 0;   // width of the vertical ruler
    int RulerXHeight = 0;  // height of the horizontal ruler
};

struct TPreviewLayout
{
    // True: the page fills the client area, the horizontal ruler is aligned
    // to the top and the vertical one to the left.
    bool FitToWindow = true;
    QPoint PagePos;        // top left of the page (FitToWindow false)
    // False when the rulers were given the bounds below instead of their
    // alignment (both rulers have a size).
    bool RulersAligned = true;
    QRect RulerX;          // (X - rw, Y - rh, W + rw, rh)
    QRect RulerY;          // (X - rw, Y, rw, H)
};

TPreviewLayout LayoutPreviewForCustomSize(const TPreviewLayoutInput &In);
