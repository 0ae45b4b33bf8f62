#pragma once
// The arithmetic of printing and of the print preview window, apart from
// any printer or widget: the dark-scheme test, the printer's page size in
// millimetres, the pages a print dialog's choice sends out and the zoom
// steps of a mouse click on the preview.
#include <QSize>

// True when a background of Red, Green and Blue (0..255) counts as a dark
// scheme: 0.299 R + 0.587 G + 0.114 B below 190. Printing is then
// colourless.
bool IsDarkBackground(int Red, int Green, int Blue);

// A page of Pixels device pixels at DpiX x DpiY dots per inch, in whole
// millimetres (pixels divided by dots per millimetre, rounded). An invalid
// QSize when the size or the resolution is not positive.
QSize PrinterPageMillimetres(QSize Pixels, int DpiX, int DpiY);

// What the print dialog chose.
enum class TPrintRange { AllPages, Selection, PageRange };

// The pages to print, 0-based and inclusive: every page for AllPages (and
// for Selection, whose pages are those of the selected text), else From..To
// (1-based, as the dialog shows them) clamped to 1..PageCount. Empty (Last
// < First) when there is nothing to print.
struct TPrintSpan
{
    int First = 0;
    int Last = -1;
    bool IsEmpty() const { return Last < First; }
};
TPrintSpan PrintPageSpan(TPrintRange Range, int From, int To, int PageCount);

// A click on the preview: the left button zooms in by 50 up to 400, any
// other button zooms out by 50 down to 50; a scale already at its limit
// stays.
int ClickZoomScale(int Scale, bool LeftButton);
