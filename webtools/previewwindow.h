#pragma once
// The preview window's rules that need no window: the size a size item asks
// for, the address a typed text stands for, and when the window must be
// shown again.
#include <QRect>
#include <QSize>
#include <QString>

// The largest width or height the window's page may be given; a larger
// size item is refused (the screen size stays), so a typo cannot ask the
// engine for an impossible surface.
inline constexpr int MaxPreviewPageSide = 16384;

// The page size of a size item ("320 x 568 - Phone, small"): width and
// height start as the screen's; each part that can be read replaces it. A
// width or height above MaxPreviewPageSide, or below 1, gives the screen
// size.
QSize PreviewItemSize(const QString &Item, const QSize &Screen);

// The item standing for the document's generated preview file; the address
// box's first entry.
inline constexpr char16_t GeneratePreviewFileItem[] = u"Generate Preview File";

// What a text typed in the address box loads: an existing file or a text
// holding "://" as it stands, anything else with "http://" in front.
QString PreviewAddressOf(const QString &Text, bool ExistingFile);

// Whether the command must show the window: it is hidden, or it overlaps
// the main window (both rectangles shrunk by 15 pixels on every side).
bool PreviewWindowMustShow(bool Visible, const QRect &Window, const QRect &MainWindow);

// The developer tools' width beside a dock site Width pixels wide: half of
// it up to 1000 pixels, a third of a wider one.
int PreviewDevToolsWidth(int Width);
