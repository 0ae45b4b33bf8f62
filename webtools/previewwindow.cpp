/*
 * Works out the preview window's size, address, visibility and developer-tools width from plain
 * sizes, rectangles and text, with no window involved.
 */
#include "previewwindow.h"

#include "previewaids.h"

QSize PreviewItemSize(const QString &Item, const QSize &Screen)
{
    int w = 0, h = 0;
    ParsePreviewSize(Item, w, h);
    // A side that ParsePreviewSize leaves at 0 or below falls back to the screen's side. For
    // example, a width of 320 alone on a 1920x1080 screen gives 320x1080.
    const QSize size(w > 0 ? w : Screen.width(), h > 0 ? h : Screen.height());
    if (size.width() > MaxPreviewPageSide || size.height() > MaxPreviewPageSide)
        return Screen;
    return size;
}

QString PreviewAddressOf(const QString &Text, bool ExistingFile)
{
    if (ExistingFile || Text.contains(QLatin1String("://")))
        return Text;
    return QStringLiteral("http://") + Text;
}

bool PreviewWindowMustShow(bool Visible, const QRect &Window, const QRect &MainWindow)
{
    if (!Visible)
        return true;
    // Each rectangle loses 30 pixels of width and height, so windows that only touch or barely
    // overlap do not count. A window 30 pixels or smaller on a side becomes invalid and never
    // counts.
    const QRect a = Window.adjusted(15, 15, -15, -15);
    const QRect b = MainWindow.adjusted(15, 15, -15, -15);
    return a.isValid() && b.isValid() && a.intersects(b);
}

int PreviewDevToolsWidth(int Width)
{
    // Width 1000 gives 500; width 1200 gives 400.
    return Width <= 1000 ? Width / 2 : Width / 3;
}
