// Small drawing procedures of the editor (gradient bands, the wavy underline,
// frames, the two-colour edge line, inverted colours, rectangle
// intersection) and the background picture of a control.
//
// Rectangles follow the editor's pixel convention: right and bottom are
// exclusive edges (a rectangle from x = L to x = R covers R - L pixels). A
// QRect is read that way through EasyRectRight/EasyRectBottom, and made with
// EasyRect(left, top, right, bottom).
#pragma once

#include "easyeditdefs.h"

#include <QBrush>
#include <QImage>
#include <QPen>
#include <QRect>

#include <functional>

class QPainter;
class QWidget;

inline QRect EasyRect(int Left, int Top, int Right, int Bottom) { return QRect(Left, Top, Right - Left, Bottom - Top); }
inline int EasyRectRight(const QRect &R) { return R.left() + R.width(); }
inline int EasyRectBottom(const QRect &R) { return R.top() + R.height(); }

// Fills Width x Height from (0, 0) with bands going from StartColor to
// EndColor: horizontal strips top to bottom when Vertical, else vertical
// strips left to right. One band per step of the largest component
// difference, each (extent div (steps + 1)) + 1 pixels.
void GradientFill(QPainter &Canvas, int Width, int Height, bool Vertical, TEasyColor EndColor, TEasyColor StartColor);
// The points of the wavy underline along R's bottom, 2 pixels apart, first
// point and then groups of three Bezier points.
std::vector<QPoint> WavyLinePoints(const QRect &R);
void DrawWavyLine(QPainter &Canvas, const QRect &R, TEasyColor Color);
// Fills the four bands of Outer around Inner with Color.
void FillFrame(QPainter &Canvas, const QRect &Outer, const QRect &Inner, TEasyColor Color);
// A vertical line with Pen at X + 1 and one in Color at X, from R's top
// through its bottom edge.
void DrawDoubleLine(QPainter &Canvas, const QRect &R, int X, const QPen &Pen, TEasyColor Color);
// The RGB value of Color (system colours resolved) with its 24 bits inverted.
TEasyColor InvertColor(TEasyColor Color);
// Dest := A intersected with B, all zeros when that is empty (also when the
// two only touch). True when not empty.
bool IntersectRects(QRect &Dest, const QRect &A, const QRect &B);

enum class TEasyBackgroundOption : uint8_t { bgNone, bgStretch, bgCenter, bgTile, bgHorzGradient, bgVertGradient };

// The background of a control: a picture (stretched, centred or tiled) or a
// gradient, rendered into TempBackground as large as the paint rectangle.
class TEasyControlBackground
{
public:
    explicit TEasyControlBackground(QWidget *AControl = nullptr);
    virtual ~TEasyControlBackground();
    TEasyControlBackground(const TEasyControlBackground &) = delete;
    TEasyControlBackground &operator=(const TEasyControlBackground &) = delete;

    // Copies Bitmap, Option and both gradient colours as one change.
    void Assign(const TEasyControlBackground &Source);
    void BeginUpdate() { ++FUpdateCount; }
    void EndUpdate();

    bool NeedPaint() const;
    // The control's client rectangle; empty while it has no window.
    virtual QRect GetPaintRect() const;
    // The brush the control paints its background with.
    virtual QBrush GetPaintBrush() const;
    // Renders the background into TempBackground (when NeedPaint), then
    // repaints the control.
    virtual void Paint();

    TEasyBackgroundOption Option() const { return FOption; }
    void SetOption(TEasyBackgroundOption Value);
    TEasyColor GradientStartColor() const { return FGradientStartColor; }
    void SetGradientStartColor(TEasyColor Value);
    TEasyColor GradientEndColor() const { return FGradientEndColor; }
    void SetGradientEndColor(TEasyColor Value);
    const QImage &Bitmap() const { return FBitmap; }
    void SetBitmap(const QImage &Value);
    const QImage &TempBackground() const { return FTempBackground; }
    QWidget *Control() const { return FControl; }

    // Asks the control to repaint; the default invalidates the widget.
    std::function<void()> OnInvalidate;

protected:
    void Changed();
    void InvalidateControl();
    QImage FTempBackground;

private:
    QWidget *FControl;
    QImage FBitmap;
    TEasyBackgroundOption FOption = TEasyBackgroundOption::bgNone;
    TEasyColor FGradientStartColor = 0xFF0000u;
    TEasyColor FGradientEndColor = 0;
    int FUpdateCount = 0;
};
