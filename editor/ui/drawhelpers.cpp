/*
 * Provides the painting helpers of the editor: a banded gradient fill, a wavy underline, a frame
 * fill between two rectangles, a two-coloured line, colour inversion and rectangle intersection.
 * TEasyControlBackground renders its control's background into a kept image, either as a
 * stretched, centred or tiled bitmap or as a gradient. Each setter leads to Changed, which calls
 * Paint when NeedPaint says there is something to draw, or else only InvalidateControl.
 * BeginUpdate and EndUpdate hold off Changed so that several settings can be changed together and
 * trigger one repaint.
 */
#include "drawhelpers.h"

#include <QPainter>
#include <QPainterPath>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// Rounds toward minus infinity: FloorTo(7, 6) gives 6 and FloorTo(-7, 6) gives -12. CeilTo mirrors
// it, so CeilTo(7, 6) gives 12.
int FloorTo(int v, int m) { return v >= 0 ? v / m * m : -((-v + m - 1) / m * m); }
int CeilTo(int v, int m) { return -FloorTo(-v, m); }

// Shifts 0, 8 and 16 pick the bytes that GradientFill treats as red, green and blue.
int Component(TEasyColor c, int shift) { return int((c >> shift) & 0xFF); }

} // namespace

void GradientFill(QPainter &Canvas, int Width, int Height, bool Vertical, TEasyColor EndColor, TEasyColor StartColor)
{
    if (Width <= 0 || Height <= 0)
        return;
    const TEasyColor s = EasyResolveColor(StartColor), e = EasyResolveColor(EndColor);
    const int dr = Component(e, 0) - Component(s, 0);
    const int dg = Component(e, 8) - Component(s, 8);
    const int db = Component(e, 16) - Component(s, 16);
    // There is one band for each step of the largest channel difference, and each band is
    // extent/(steps+1)+1 pixels wide. For example, with an extent of 1000 and red going from 0 to
    // 9, steps is 9 and each band is 101 wide; the tenth band starts at 909 with red 9*9*101/1000
    // = 8.
    const int steps = std::max({std::abs(dr), std::abs(dg), std::abs(db)});
    const int extent = Vertical ? Height : Width;
    const int band = extent / (steps + 1) + 1;
    const QBrush saved = Canvas.brush();
    for (int l = 0; l <= steps; ++l) {
        const int start = l * band;
        // Bands that would start past the extent are not drawn.
        if (start > extent)
            break;
        const int r = Component(s, 0) + (l * dr * band) / extent;
        const int g = Component(s, 8) + (l * dg * band) / extent;
        const int b = Component(s, 16) + (l * db * band) / extent;
        const QRect rc = Vertical ? QRect(0, start, Width, band) : QRect(start, 0, band, Height);
        Canvas.fillRect(rc, QColor(std::clamp(r, 0, 255), std::clamp(g, 0, 255), std::clamp(b, 0, 255)));
    }
    Canvas.setBrush(saved);
}

std::vector<QPoint> WavyLinePoints(const QRect &R)
{
    const int left = FloorTo(R.left(), 6);
    const int right = CeilTo(EasyRectRight(R), 6);
    // Points lie 2 pixels apart over the span widened to multiples of 6. Count grows from 4 in
    // steps of 3, so it has the form 3k+1 and is at least n. For example, left 7 and right 20
    // widen to 6 and 24, which gives n 9 and a count of 10.
    const int n = (right - left) / 2;
    int count = 4;
    while (count < n)
        count += 3;
    static constexpr int kDelta[3] = {-2, 0, 2};
    std::vector<QPoint> pts;
    pts.reserve(size_t(count));
    const int y = EasyRectBottom(R) - 1;
    // The y offsets cycle through -2, 0 and +2, which makes the wave.
    for (int i = 0; i < count; ++i)
        pts.emplace_back(left + 2 * i, y + kDelta[i % 3]);
    return pts;
}

void DrawWavyLine(QPainter &Canvas, const QRect &R, TEasyColor Color)
{
    const std::vector<QPoint> pts = WavyLinePoints(R);
    QPainterPath path(pts[0]);
    // The path starts at pts[0] and then uses the points in triples. Because there are 3k+1
    // points, every point goes into a cubic segment.
    for (size_t i = 1; i + 2 < pts.size(); i += 3)
        path.cubicTo(pts[i], pts[i + 1], pts[i + 2]);
    // The pen and brush are saved and restored so that the caller's painter state is left as it
    // was.
    const QPen saved = Canvas.pen();
    const QBrush savedBrush = Canvas.brush();
    Canvas.setPen(QPen(EasyQColor(Color), 1, Qt::SolidLine));
    Canvas.setBrush(Qt::NoBrush);
    Canvas.drawPath(path);
    Canvas.setPen(saved);
    Canvas.setBrush(savedBrush);
}

void FillFrame(QPainter &Canvas, const QRect &Outer, const QRect &Inner, TEasyColor Color)
{
    const int ol = Outer.left(), ot = Outer.top(), orr = EasyRectRight(Outer), ob = EasyRectBottom(Outer);
    const int il = Inner.left(), it = Inner.top(), ir = EasyRectRight(Inner), ib = EasyRectBottom(Inner);
    // The four bands are the full-height strips left and right of Inner, plus the top and bottom
    // pieces between those strips. Each band is clipped to Outer, and a band that comes out empty
    // is skipped.
    const QRect bands[4] = {EasyRect(ol, ot, il, ob), EasyRect(ir, ot, orr, ob), EasyRect(il, ot, ir, it),
                            EasyRect(il, ib, ir, ob)};
    const QColor c = EasyQColor(Color);
    for (const QRect &b : bands) {
        QRect d;
        if (IntersectRects(d, b, Outer))
            Canvas.fillRect(d, c);
    }
}

void DrawDoubleLine(QPainter &Canvas, const QRect &R, int X, const QPen &Pen, TEasyColor Color)
{
    const QPen saved = Canvas.pen();
    const int top = R.top(), bottom = EasyRectBottom(R);
    Canvas.setPen(Pen);
    // The line at X+1 uses the given pen; the line at X uses the same pen in Color.
    Canvas.drawLine(X + 1, top, X + 1, bottom);
    QPen second = Pen;
    second.setColor(EasyQColor(Color));
    Canvas.setPen(second);
    Canvas.drawLine(X, top, X, bottom);
    Canvas.setPen(saved);
}

// Keeps only the 24 colour bits and flips each of them, so 0x00102030 becomes 0x00EFDFCF.
TEasyColor InvertColor(TEasyColor Color) { return (EasyResolveColor(Color) & 0x00FFFFFFu) ^ 0x00FFFFFFu; }

bool IntersectRects(QRect &Dest, const QRect &A, const QRect &B)
{
    const int l = std::max(A.left(), B.left()), t = std::max(A.top(), B.top());
    const int r = std::min(EasyRectRight(A), EasyRectRight(B)), b = std::min(EasyRectBottom(A), EasyRectBottom(B));
    // Rectangles that only touch or do not overlap return false and leave Dest as a zero
    // rectangle.
    if (r <= l || b <= t) {
        Dest = QRect(0, 0, 0, 0);
        return false;
    }
    Dest = EasyRect(l, t, r, b);
    return true;
}

// --- TEasyControlBackground

TEasyControlBackground::TEasyControlBackground(QWidget *AControl) : FControl(AControl) {}

TEasyControlBackground::~TEasyControlBackground() = default;

void TEasyControlBackground::Assign(const TEasyControlBackground &Source)
{
    // The update bracket turns the four setter notifications into one Changed call, made at
    // EndUpdate.
    BeginUpdate();
    SetBitmap(Source.FBitmap);
    SetOption(Source.FOption);
    SetGradientStartColor(Source.FGradientStartColor);
    SetGradientEndColor(Source.FGradientEndColor);
    EndUpdate();
}

void TEasyControlBackground::EndUpdate()
{
    // An EndUpdate without a matching BeginUpdate finds the count at zero and does nothing.
    if (FUpdateCount > 0 && --FUpdateCount == 0)
        Changed();
}

bool TEasyControlBackground::NeedPaint() const
{
    if (GetPaintRect().isEmpty())
        return false;
    // Gradients need no bitmap, the bitmap modes need a non-empty bitmap, and bgNone never paints.
    switch (FOption) {
    case TEasyBackgroundOption::bgHorzGradient:
    case TEasyBackgroundOption::bgVertGradient:
        return true;
    case TEasyBackgroundOption::bgStretch:
    case TEasyBackgroundOption::bgCenter:
    case TEasyBackgroundOption::bgTile:
        return !FBitmap.isNull() && FBitmap.width() > 0 && FBitmap.height() > 0;
    case TEasyBackgroundOption::bgNone:
        break;
    }
    return false;
}

QRect TEasyControlBackground::GetPaintRect() const
{
    // The rectangle is empty until the control has its native window, so nothing is painted before
    // then.
    if (!FControl || !FControl->testAttribute(Qt::WA_WState_Created))
        return QRect();
    return FControl->rect();
}

QBrush TEasyControlBackground::GetPaintBrush() const
{
    if (!FControl)
        return QBrush(Qt::white);
    return FControl->palette().brush(FControl->backgroundRole());
}

void TEasyControlBackground::Paint()
{
    if (!NeedPaint())
        return;
    const QRect rc = GetPaintRect();
    // The image reaches from the origin to the rectangle's far corner so that it matches control
    // coordinates. It is reallocated only when that size changes and is cleared to white on every
    // paint.
    const QSize size(EasyRectRight(rc), EasyRectBottom(rc));
    if (FTempBackground.size() != size)
        FTempBackground = QImage(size, QImage::Format_RGB32);
    FTempBackground.fill(Qt::white);
    {
        // The painter lives in its own block so that painting has ended before the control is
        // invalidated.
        QPainter p(&FTempBackground);
        const int bw = FTempBackground.width(), bh = FTempBackground.height();
        const int pw = FBitmap.width(), ph = FBitmap.height();
        switch (FOption) {
        case TEasyBackgroundOption::bgStretch:
            p.drawImage(rc, FBitmap);
            break;
        case TEasyBackgroundOption::bgCenter:
            p.fillRect(QRect(0, 0, bw, bh), GetPaintBrush());
            // The bitmap is centred horizontally within the rectangle. For example, with bw 120,
            // left 20 and a 40-wide bitmap, it is drawn at x 50 and covers 50 to 90.
            p.drawImage(QPoint((bw - rc.left() - pw) / 2 + rc.left(), (bh - ph) / 2 + rc.top()), FBitmap);
            break;
        case TEasyBackgroundOption::bgTile: {
            // The loops run up to and including cols and rows, one tile past the edge. For
            // example, bw 100 with 30-wide tiles gives cols 4, so five columns are drawn, reaching
            // 150.
            const int cols = (bw - rc.left() + pw - 1) / pw;
            const int rows = (bh + ph - 1) / ph;
            for (int c = 0; c <= cols; ++c)
                for (int r = 0; r <= rows; ++r)
                    p.drawImage(QPoint(rc.left() + c * pw, r * ph), FBitmap);
            break;
        }
        case TEasyBackgroundOption::bgHorzGradient:
            GradientFill(p, bw, bh, false, FGradientEndColor, FGradientStartColor);
            break;
        case TEasyBackgroundOption::bgVertGradient:
            GradientFill(p, bw, bh, true, FGradientEndColor, FGradientStartColor);
            break;
        case TEasyBackgroundOption::bgNone:
            break;
        }
    }
    InvalidateControl();
}

void TEasyControlBackground::SetOption(TEasyBackgroundOption Value)
{
    if (Value == FOption)
        return;
    FOption = Value;
    Changed();
    // Unlike the other setters, a change of option invalidates the control even inside an update
    // bracket.
    InvalidateControl();
}

void TEasyControlBackground::SetGradientStartColor(TEasyColor Value)
{
    if (Value == FGradientStartColor)
        return;
    FGradientStartColor = Value;
    Changed();
}

void TEasyControlBackground::SetGradientEndColor(TEasyColor Value)
{
    if (Value == FGradientEndColor)
        return;
    FGradientEndColor = Value;
    Changed();
}

void TEasyControlBackground::SetBitmap(const QImage &Value)
{
    // There is no comparison here, so every call renders again.
    FBitmap = Value;
    Changed();
}

void TEasyControlBackground::Changed()
{
    // Skipped while an update bracket is open; EndUpdate calls this again once the count returns
    // to zero.
    if (FUpdateCount > 0)
        return;
    if (NeedPaint())
        Paint();
    else
        InvalidateControl();
}

void TEasyControlBackground::InvalidateControl()
{
    // When OnInvalidate is set, it is called instead of the control's update.
    if (OnInvalidate)
        OnInvalidate();
    else if (FControl)
        FControl->update();
}
