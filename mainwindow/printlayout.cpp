#include "printlayout.h"

#include <QtMath>

#include <algorithm>

bool IsDarkBackground(int Red, int Green, int Blue)
{
    // In thousandths, so that a grey of exactly 190 is not taken as darker
    // by a rounding error.
    return 299 * Red + 587 * Green + 114 * Blue < 190000;
}

QSize PrinterPageMillimetres(QSize Pixels, int DpiX, int DpiY)
{
    if (Pixels.width() <= 0 || Pixels.height() <= 0 || DpiX <= 0 || DpiY <= 0)
        return QSize();
    return QSize(qRound(Pixels.width() / (DpiX / 25.4)), qRound(Pixels.height() / (DpiY / 25.4)));
}

TPrintSpan PrintPageSpan(TPrintRange Range, int From, int To, int PageCount)
{
    TPrintSpan s;
    if (PageCount <= 0)
        return s;
    if (Range != TPrintRange::PageRange) {
        s.First = 0;
        s.Last = PageCount - 1;
        return s;
    }
    // A dialog that leaves the range open (0) means the first or last page.
    if (From <= 0)
        From = 1;
    if (To <= 0)
        To = PageCount;
    s.First = std::clamp(From, 1, PageCount) - 1;
    s.Last = std::clamp(To, 1, PageCount) - 1;
    return s;
}

int ClickZoomScale(int Scale, bool LeftButton)
{
    if (LeftButton)
        return Scale < 400 ? Scale + 50 : Scale;
    return Scale > 50 ? Scale - 50 : Scale;
}
