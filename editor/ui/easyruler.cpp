/*
 * Implements the ruler widget. Indentations and sliders are placed from the page start, the page
 * end and the zero point set by the left page indent, and each stores its position as an indent
 * from one of those edges. A left-button press picks the first slider or indentation handle under
 * the pointer. Moves then apply snapping, a 40-pixel spacing and slider linking, and the release
 * reports each dragged object to OnChange. Painting composes bands, edge strips, marks and sliders
 * in an off-screen image, and an overlay made on first use on the parent draws the dotted move
 * line during drags.
 */
#include "easyruler.h"

#include "easyeditdefs.h"
#include "easypopup.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPolygon>

#include <algorithm>
#include <cmath>

namespace {

QColor Sys(TEasyColor c) { return EasyQColor(c); }

// Draws the pentagon used by the first, left and right sliders: with down the flat edge is at the
// top and the point at the bottom centre, otherwise the reverse. Example: r of (0, 0, 10, 8) gives
// rt 8, m 4 and ctr 4, and down traces (0,1), (8,1), (8,4), (4,8), (0,4).
void DrawMarker(QPainter &c, const QRect &r, bool down)
{
    // The rectangle narrowed by 2 pixels on the right.
    const int l = r.left(), t = r.top(), rt = r.left() + r.width() - 2, b = r.top() + r.height();
    const int m = (t + b) / 2, ctr = (l + rt) / 2;
    QPolygon p;
    if (down)
        p << QPoint(l, t + 1) << QPoint(rt, t + 1) << QPoint(rt, m) << QPoint(ctr, b) << QPoint(l, m);
    else
        p << QPoint(l, b) << QPoint(rt, b) << QPoint(rt, m + 1) << QPoint(ctr, t + 1) << QPoint(l, m + 1);
    c.drawPolygon(p);
}

} // namespace

// The dotted line that follows a drag across the ruler's parent.
class TEasyRulerMoveLine : public QWidget
{
public:
    explicit TEasyRulerMoveLine(QWidget *Parent) : QWidget(Parent)
    {
        // Mouse events pass through, so the overlay, which covers the whole parent, does not take
        // the drag away from the ruler; the two background attributes keep the parent visible
        // around the line.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setAttribute(Qt::WA_TranslucentBackground);
    }
    QLine Line;
    void paintEvent(QPaintEvent *) override
    {
        // EraseMoveLine sets a null line, so a reset overlay paints nothing.
        if (Line.isNull())
            return;
        QPainter p(this);
        QPen pen(Sys(EasySysColorWindowText), 1, Qt::DotLine);
        p.setPen(pen);
        p.drawLine(Line);
    }
};

// ------------------------------------------------------------ parts

void TEasyRulerIndentation::PaintToCanvas(QPainter &Canvas, const QRect &ARect, bool AVertical) const
{
    // The band is shadow-coloured with a two-pixel face-coloured edge on its inner side, where the
    // indent ends: the right side for a left indentation and the left side for a right one, or the
    // bottom and the top on a vertical ruler.
    Canvas.fillRect(ARect, Sys(EasySysColorBtnShadow));
    const bool left = Orientation == TEasyIndentOrientation::ioLeft;
    QRect edge;
    if (!AVertical)
        edge = left ? QRect(ARect.right() - 1, ARect.top(), 2, ARect.height())
                    : QRect(ARect.left(), ARect.top(), 2, ARect.height());
    else
        edge = left ? QRect(ARect.left(), ARect.bottom() - 1, ARect.width(), 2)
                    : QRect(ARect.left(), ARect.top(), ARect.width(), 2);
    Canvas.fillRect(edge, Sys(EasySysColorBtnFace));
}

void TEasyRulerSlider::PaintToCanvas(QPainter &Canvas, const QRect &ARect, TEasySliderOrientation AOrientation) const
{
    DrawMarker(Canvas, ARect, AOrientation == TEasySliderOrientation::toDown);
}

void TLeftRulerSlider::PaintToCanvas(QPainter &Canvas, const QRect &ARect, TEasySliderOrientation) const
{
    DrawMarker(Canvas, ARect, false);
}

void TBottomRulerSlider::PaintToCanvas(QPainter &Canvas, const QRect &ARect, TEasySliderOrientation) const
{
    Canvas.drawRect(QRect(QPoint(ARect.left(), ARect.top() + 1),
                          QPoint(ARect.left() + ARect.width() - 2, ARect.top() + ARect.height() - 1)));
}

void TTableRulerSlider::PaintToCanvas(QPainter &Canvas, const QRect &ARect, TEasySliderOrientation) const
{
    // Unlike the other sliders it fills ARect itself: two face-coloured side columns, a shadow
    // interior, and a four-by-four grid of white dots two pixels apart starting at (left + 4, top
    // + 2).
    const int l = ARect.left(), t = ARect.top(), r = ARect.left() + ARect.width(), b = ARect.top() + ARect.height();
    Canvas.fillRect(QRect(l, t, 2, b - t), Sys(EasySysColorBtnFace));
    Canvas.fillRect(QRect(r - 2, t, 2, b - t), Sys(EasySysColorBtnFace));
    Canvas.fillRect(QRect(QPoint(l + 2, t), QPoint(r - 3, b - 2)), Sys(EasySysColorBtnShadow));
    Canvas.setPen(Qt::white);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            Canvas.drawPoint(l + 4 + 2 * i, t + 2 + 2 * j);
}

// Creates the slider subclass for AType and sets its top from ARuler's current height: with the
// default height 25, the left and right sliders sit at 10 and the bottom one at 17. The right
// slider counts its indent back from the page end less the right page indent. Sliders are
// appended, so the call order decides the list order that MoveSlider's spacing rules depend on.
TEasyRulerSlider &TEasyRulerSliders::AddSlider(TEasyRulerSliderType AType, TEasySliderOrientation AOrientation,
                                                const TEasyRuler &ARuler)
{
    std::unique_ptr<TEasyRulerSlider> s;
    const int h = ARuler.height();
    switch (AType) {
    case TEasyRulerSliderType::rtFirst:
        s = std::make_unique<TFirstRulerSlider>();
        s->Top = 3;
        break;
    case TEasyRulerSliderType::rtLeft:
        s = std::make_unique<TLeftRulerSlider>();
        s->Top = h - 15;
        break;
    case TEasyRulerSliderType::rtRight:
        s = std::make_unique<TRightRulerSlider>();
        s->FIndent = 0;
        s->IndentOrientation = TEasyIndentOrientation::ioRight;
        s->Top = h - 15;
        break;
    case TEasyRulerSliderType::rtBottom:
        s = std::make_unique<TBottomRulerSlider>();
        s->Top = h - 8;
        break;
    case TEasyRulerSliderType::rtTable:
        s = std::make_unique<TTableRulerSlider>();
        s->Top = 5;
        break;
    }
    s->FSliderType = AType;
    s->Orientation = AOrientation;
    FItems.push_back(std::move(s));
    return *FItems.back();
}

// ------------------------------------------------------------ ruler

TEasyRuler::TEasyRuler(QWidget *Parent) : QWidget(Parent)
{
    // The whole area is painted from an off-screen image, so Qt need not erase it first; mouse
    // tracking lets mouseMoveEvent update the cursor while no button is held.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    FPixelsPerInch = EasyScreenPixelsPerInch();
    // Index 0 is the left (or top) page indentation and index 1 the right (or bottom) one;
    // LeftPageIndent, RightPageIndent and the limits in MoveIndentation read them by these
    // positions.
    FIndentations.resize(2);
    FIndentations[1].Orientation = TEasyIndentOrientation::ioRight;
    QFont f(QStringLiteral("Times New Roman"));
    f.setPointSize(7);
    setFont(f);
    // Setting the opposite orientation first gets past SetOrientation's equality check, so that
    // call sizes the ruler and builds the sliders.
    FOrientation = TEasyRulerOrientation::roVertical; // applied below
    SetOrientation(TEasyRulerOrientation::roHorizontal);
    FontChanged();
}

TEasyRuler::~TEasyRuler()
{
    // The overlay is a child of the parent widget, not of the ruler; the QPointer becomes null if
    // the parent already destroyed it, so it is deleted only while it still exists.
    if (FMoveLine)
        delete FMoveLine;
}

void TEasyRuler::SetOrientation(TEasyRulerOrientation Value)
{
    if (Value == FOrientation)
        return;
    FOrientation = Value;
    // Only a horizontal ruler has sliders; a vertical one keeps none, and its page start and end
    // stay as they were.
    FSliders.Clear();
    if (Value == TEasyRulerOrientation::roVertical) {
        resize(25, 400);
    } else {
        // The resize comes before RebuildSliders so AddSlider places the sliders from the new
        // height of 25.
        resize(400, 25);
        FPageStart = 0;
        FPageEnd = 400;
        RebuildSliders();
    }
    update();
}

void TEasyRuler::RebuildSliders()
{
    FSliders.Clear();
    if (FOrientation != TEasyRulerOrientation::roHorizontal || !(FOptions & roShowSliders))
        return;
    using T = TEasyRulerSliderType;
    using O = TEasySliderOrientation;
    // The order first, left, bottom, right matters: MoveSlider keeps the right slider at least 40
    // pixels past the left-oriented sliders earlier in the list. Rebuilding also resets every
    // slider indent to its default.
    FSliders.AddSlider(T::rtFirst, O::toDown, *this);
    FSliders.AddSlider(T::rtLeft, O::toUp, *this);
    FSliders.AddSlider(T::rtBottom, O::toUp, *this);
    FSliders.AddSlider(T::rtRight, O::toDown, *this);
}

void TEasyRuler::SetLeftPageIndent(int Value)
{
    // Guards an emptied indentation list; SetIndent clamps negatives, so a negative Value is
    // stored as 0.
    if (FIndentations.empty() || FIndentations[0].Indent() == Value)
        return;
    FIndentations[0].SetIndent(Value);
    update();
}

void TEasyRuler::SetRightPageIndent(int Value)
{
    if (FIndentations.size() < 2 || FIndentations[1].Indent() == Value)
        return;
    FIndentations[1].SetIndent(Value);
    update();
}

void TEasyRuler::SetPageStart(int Value)
{
    if (Value != FPageStart) {
        FPageStart = Value;
        update();
    }
}

void TEasyRuler::SetPageEnd(int Value)
{
    if (Value != FPageEnd) {
        FPageEnd = Value;
        update();
    }
}

void TEasyRuler::SetPixelsPerMark(int Value)
{
    // Kept at least 1 because Snap divides by the step and Marks advances by it; with 0 the
    // division fails or the mark loop does not end.
    Value = std::max(Value, 1);
    if (Value == FPixelsPerMark)
        return;
    FPixelsPerMark = Value;
    // Only pixel and character units use this step, so other units need no repaint.
    if (FUnits == TEasyRulerUnits::erPixels || FUnits == TEasyRulerUnits::erCharacters)
        update();
}

void TEasyRuler::SetOptions(TEasyRulerOptions Value)
{
    if (Value == FOptions)
        return;
    // XOR shows whether roShowSliders changed; sliders are rebuilt only then, so other option
    // changes keep the dragged slider positions.
    const bool sliders = (Value ^ FOptions) & roShowSliders;
    FOptions = Value;
    if (sliders)
        RebuildSliders();
    update();
}

void TEasyRuler::SetUnits(TEasyRulerUnits Value)
{
    if (Value != FUnits) {
        FUnits = Value;
        update();
    }
}

void TEasyRuler::SetPixelsPerInch(int Value)
{
    // At least 1 because Snap divides by it.
    FPixelsPerInch = std::max(Value, 1);
    update();
}

void TEasyRuler::FontChanged()
{
    // The vertical ruler's texts run upwards in the same font.
    FVertFont = font();
}

void TEasyRuler::DoChange(TEasyRuler *Sender, void *ARulerObject)
{
    if (OnChange)
        OnChange(Sender, ARulerObject);
}

void TEasyRuler::changeEvent(QEvent *e)
{
    // Keeps FVertFont in step with fonts set later through setFont.
    if (e->type() == QEvent::FontChange)
        FontChanged();
    QWidget::changeEvent(e);
}

int TEasyRuler::IndentationPos(const TEasyRulerIndentation &I) const
{
    // Example: with the page at 0..400 and the default indent 36, a left indentation sits at 36
    // and a right one at 364.
    return I.Orientation == TEasyIndentOrientation::ioLeft ? FPageStart + I.Indent() : FPageEnd - I.Indent();
}

QRect TEasyRuler::IndentationBand(const TEasyRulerIndentation &I) const
{
    const bool left = I.Orientation == TEasyIndentOrientation::ioLeft;
    // The band runs from the page edge to the indent position, so with those numbers the left band
    // covers 0..36 and the right band 364..400, across the ruler's full height or width.
    const int a = left ? FPageStart : FPageEnd - I.Indent();
    const int b = left ? FPageStart + I.Indent() : FPageEnd;
    if (FOrientation == TEasyRulerOrientation::roHorizontal)
        return QRect(a, 0, b - a, height());
    return QRect(0, a, width(), b - a);
}

QRect TEasyRuler::IndentationHandle(const TEasyRulerIndentation &I) const
{
    // The grab area is 8 pixels wide, centred on the indent position, across the whole ruler.
    const int p = IndentationPos(I);
    if (FOrientation == TEasyRulerOrientation::roHorizontal)
        return QRect(p - 4, 0, 8, height());
    return QRect(0, p - 4, width(), 8);
}

int TEasyRuler::SliderPos(const TEasyRulerSlider &S) const
{
    // Left-oriented sliders count from the zero point, right-oriented ones back from the page end
    // less the right page indent; with the defaults, a first slider at indent 0 sits at 36 and the
    // right slider at 364.
    return S.IndentOrientation == TEasyIndentOrientation::ioLeft ? ZeroPoint() + S.Indent()
                                                                   : FPageEnd - RightPageIndent() - S.Indent();
}

QRect TEasyRuler::SliderRect(const TEasyRulerSlider &S) const
{
    const int p = SliderPos(S);
    // A QRect built from two corners includes both, so a 10-wide slider at 36 with Top 3 and
    // height 8 spans x 31..41 and y 3..11.
    return QRect(QPoint(p - S.Width() / 2, S.Top), QPoint(p + S.Width() / 2, S.Top + S.Height()));
}

int TEasyRuler::Snap(int Value) const
{
    if (!(FOptions & roDiscrete))
        return Value;
    const double ppi = FPixelsPerInch;
    // Millimetres snap to the nearest 2.5 mm and inches to the nearest quarter inch; other units
    // round down to a multiple of PixelsPerMark.
    switch (FUnits) {
    case TEasyRulerUnits::erMilimeters: {
        // 2.5 mm is 25 * ppi / 254 pixels. Example at 96 ppi: 20 is 20 * 254 / 2400 = 2.12 steps,
        // rounded to 2, which is 18.9 pixels, returned as 19.
        const long steps = std::lround(Value * 254.0 / (25.0 * ppi));
        return int(std::lround(steps * 25.0 * ppi / 254.0));
    }
    case TEasyRulerUnits::erInches: {
        // At 96 ppi a quarter inch is 24 pixels, so 30 is 1.25 steps, rounded to 1, returned as
        // 24.
        const long steps = std::lround(Value * 4.0 / ppi);
        return int(std::lround(steps * ppi / 4.0));
    }
    default: {
        const int step = FPixelsPerMark;
        // Integer division truncates toward zero, so negatives are pushed away from zero to floor
        // them: with step 8, 13 gives 8 and -3 gives -8.
        const int q = Value >= 0 ? Value / step : -((-Value + step - 1) / step);
        return q * step;
    }
    }
}

std::vector<TEasyRuler::Mark> TEasyRuler::Marks() const
{
    double step;
    switch (FUnits) {
    case TEasyRulerUnits::erMilimeters: step = 2.5 * FPixelsPerInch / 25.4; break;
    case TEasyRulerUnits::erInches: step = FPixelsPerInch / 4.0; break;
    default: step = FPixelsPerMark; break;
    }
    const bool metric = FUnits == TEasyRulerUnits::erMilimeters || FUnits == TEasyRulerUnits::erInches;
    auto text = [&](int i) {
        // Every fourth mark is numbered, where i / 4 counts centimetres or inches in metric units
        // and characters number each mark; even marks between get a bar, and odd ones a middle dot
        // in metric units or no text otherwise.
        if (i % 4 == 0)
            return QString::number(FUnits == TEasyRulerUnits::erCharacters ? i : i / 4);
        if (i % 2 == 0)
            return QStringLiteral("|");
        return metric ? QStringLiteral("\u00B7") : QString();
    };
    std::vector<Mark> r;
    const int zero = ZeroPoint();
    // Counting starts at 1, so the zero point carries no mark, and each direction stops at the
    // first mark on or past its page edge. Example at 96 ppi in millimetres with zero at 36 and
    // the page start at 0: the left side gives 27, 17 and 8, then -2 ends it; on the right the
    // fourth mark is at 74 and is labelled 1.
    for (int dir : {-1, 1}) {
        for (int i = 1;; ++i) {
            const int pos = zero + dir * int(std::lround(i * step));
            if (dir < 0 ? pos <= FPageStart : pos >= FPageEnd)
                break;
            r.push_back({pos, text(i)});
        }
    }
    return r;
}

Qt::CursorShape TEasyRuler::CursorAt(QPoint P) const
{
    // Fixed indentations and the one being dragged keep the arrow; sliders do not change the
    // cursor here.
    if (!(FOptions & roFixedIndents))
        for (const auto &I : FIndentations)
            if (!I.Dragging && IndentationHandle(I).contains(P))
                return FOrientation == TEasyRulerOrientation::roVertical ? Qt::SizeVerCursor : Qt::SizeHorCursor;
    return Qt::ArrowCursor;
}

void TEasyRuler::MouseDown(QPoint P)
{
    // Sliders are tested before indentation handles, and only the first hit starts a drag. The
    // previous indent saved at the press lets an OnChange handler compare it with the final one.
    FDrawX = -1;
    FLeftDown = true;
    for (int i = 0; i < FSliders.Count(); ++i) {
        TEasyRulerSlider &s = FSliders.Items(i);
        if (SliderRect(s).contains(P)) {
            setCursor(Qt::ArrowCursor);
            s.Dragging = true;
            s.FPrevIndent = s.Indent();
            update(SliderRect(s));
            return;
        }
    }
    for (auto &I : FIndentations) {
        if (IndentationHandle(I).contains(P)) {
            I.Dragging = true;
            I.FPrevIndent = I.Indent();
            update(IndentationBand(I));
            return;
        }
    }
}

void TEasyRuler::MouseMove(QPoint P)
{
    if (!FLeftDown)
        return;
    // A dragged slider takes precedence and follows x only; roFixedIndents stops indentation drags
    // but not slider drags.
    for (int i = 0; i < FSliders.Count(); ++i) {
        if (FSliders.Items(i).Dragging) {
            MoveSlider(i, P.x());
            return;
        }
    }
    if (FOptions & roFixedIndents)
        return;
    for (int i = 0; i < int(FIndentations.size()); ++i) {
        if (FIndentations[size_t(i)].Dragging) {
            MoveIndentation(i, FOrientation == TEasyRulerOrientation::roHorizontal ? P.x() : P.y());
            return;
        }
    }
}

void TEasyRuler::MouseUp()
{
    // The move line is erased first; then each dragged object is passed to OnChange as
    // ARulerObject while Dragging is still true, and only after that is released.
    FLeftDown = false;
    EraseMoveLine();
    for (int i = 0; i < FSliders.Count(); ++i) {
        TEasyRulerSlider &s = FSliders.Items(i);
        if (s.Dragging) {
            DoChange(this, &s);
            s.Dragging = false;
        }
    }
    for (auto &I : FIndentations) {
        if (I.Dragging) {
            DoChange(this, &I);
            I.Dragging = false;
        }
    }
    update();
}

void TEasyRuler::MoveSlider(int Index, int X)
{
    TEasyRulerSlider &s = FSliders.Items(Index);
    // The old rectangle is invalidated before the move so the slider's previous image gets
    // repainted.
    update(SliderRect(s));
    using T = TEasyRulerSliderType;
    const auto left = TEasyIndentOrientation::ioLeft, right = TEasyIndentOrientation::ioRight;
    // Keeps sliders 40 pixels apart: a right-oriented or table slider stays at least 40 past each
    // left-oriented slider earlier in the list, and a left-oriented slider stays at least 40
    // before each right-oriented slider later in it.
    for (int i = 0; i < FSliders.Count(); ++i) {
        const TEasyRulerSlider &o = FSliders.Items(i);
        if (i < Index && o.IndentOrientation == left &&
            (s.IndentOrientation == right || s.SliderType() == T::rtTable))
            X = std::max(X, SliderPos(o) + 40);
        if (i > Index && o.IndentOrientation == right && s.IndentOrientation == left)
            X = std::min(X, SliderPos(o) - 40);
    }
    const int old = s.Indent();
    const int zero = ZeroPoint();
    // Snapping is measured from the zero point in both cases, and a right slider then stores its
    // distance back from the page end less the right indent. Example at 96 ppi in millimetres,
    // page 0..400, both page indents 36: X 300 gives 264, snapped to 265, so the indent is 364 -
    // 36 - 265 = 63 and the slider lands at 301.
    if (s.IndentOrientation == left)
        s.SetIndent(Snap(X - zero));
    else
        s.SetIndent((FPageEnd - RightPageIndent()) - zero - Snap(X - zero));
    // The delta is taken after SetIndent's clamp at 0, so linked sliders follow the distance
    // actually moved.
    const int delta = s.Indent() - old;
    for (int i = 0; i < FSliders.Count(); ++i) {
        TEasyRulerSlider &o = FSliders.Items(i);
        if (i == Index)
            continue;
        const QRect before = SliderRect(o);
        // Linked moves: left and bottom share one indent, a bottom drag shifts the first slider by
        // the same delta, and a table slider carries the table sliders after it; other pairs are
        // left alone and not repainted.
        if (s.SliderType() == T::rtLeft && o.SliderType() == T::rtBottom)
            o.SetIndent(s.Indent());
        else if (s.SliderType() == T::rtBottom && o.SliderType() == T::rtLeft)
            o.SetIndent(s.Indent());
        else if (s.SliderType() == T::rtBottom && o.SliderType() == T::rtFirst)
            o.SetIndent(o.Indent() + delta);
        else if (s.SliderType() == T::rtTable && o.SliderType() == T::rtTable && i > Index)
            o.SetIndent(o.Indent() + delta);
        else
            continue;
        update(before);
        update(SliderRect(o));
    }
    update(SliderRect(s));
    if (FOptions & roDrawMoveLine) {
        const int pos = SliderPos(s);
        if (pos != FDrawX)
            DrawMoveLine(pos);
    }
}

void TEasyRuler::MoveIndentation(int Index, int P)
{
    TEasyRulerIndentation &I = FIndentations[size_t(Index)];
    update(IndentationBand(I));
    int s;
    // A right indentation is measured back from the page end and kept at least 40 pixels past the
    // previous indentation's position; a left one is kept at least 40 pixels before the next one's
    // edge and then made relative to the page start.
    if (I.Orientation == TEasyIndentOrientation::ioRight) {
        s = FPageEnd - P;
        if (Index > 0)
            s = std::min(s, FPageEnd - FIndentations[size_t(Index - 1)].Indent() - FPageStart - 40);
    } else {
        s = P;
        if (Index + 1 < int(FIndentations.size()))
            s = std::min(s, FPageEnd - FIndentations[size_t(Index + 1)].Indent() - 40);
        s -= FPageStart;
    }
    // The floor of 2 is applied before snapping, which can lower the value further, and SetIndent
    // clamps it at 0. Example at 96 ppi in millimetres, page 0..400, right indent 36: dragging the
    // left one to 350 is capped at 324 and snapped to 321.
    I.SetIndent(Snap(std::max(s, 2)));
    if (FOptions & roDrawMoveLine) {
        const int pos = IndentationPos(I);
        if (pos != FDrawX)
            DrawMoveLine(pos);
    }
    // The whole ruler repaints because a left indent moves the zero point, and with it every
    // slider and mark.
    update();
}

void TEasyRuler::DrawMoveLine(int Pos)
{
    // FDrawX is recorded even without a parent, so the callers skip redrawing at the same
    // position.
    FDrawX = Pos;
    QWidget *parent = parentWidget();
    if (!parent)
        return;
    // The overlay is made on first use as a child of the parent and covers all of it; the line is
    // in parent coordinates, offset by the ruler's position, and runs from the ruler's far edge to
    // the parent's far edge.
    if (!FMoveLine)
        FMoveLine = new TEasyRulerMoveLine(parent);
    FMoveLine->setGeometry(parent->rect());
    const QPoint o = pos();
    if (FOrientation == TEasyRulerOrientation::roHorizontal)
        FMoveLine->Line = QLine(o.x() + Pos, o.y() + height(), o.x() + Pos, parent->height());
    else
        FMoveLine->Line = QLine(o.x() + width(), o.y() + Pos, parent->width(), o.y() + Pos);
    FMoveLine->show();
    // Raised so sibling widgets do not hide the line.
    FMoveLine->raise();
    FMoveLine->update();
}

void TEasyRuler::EraseMoveLine()
{
    if (FMoveLine) {
        FMoveLine->Line = QLine();
        FMoveLine->hide();
    }
    FDrawX = -1;
}

void TEasyRuler::paintEvent(QPaintEvent *)
{
    QImage img(size(), QImage::Format_RGB32); // drawn off-screen, copied at once
    QPainter c(&img);
    c.fillRect(img.rect(), Sys(EasySysColorWindow));
    const bool horz = FOrientation == TEasyRulerOrientation::roHorizontal;
    for (const auto &I : FIndentations)
        I.PaintToCanvas(c, IndentationBand(I), !horz);
    const QColor face = Sys(EasySysColorBtnFace);
    if (horz) {
        // Face-coloured strips cover both long edges (5 pixels on the text side, 7 on the other)
        // and everything outside the page, so the page and the indentation bands show only between
        // them.
        c.fillRect(QRect(0, 0, width(), 5), face);
        c.fillRect(QRect(0, height() - 7, width(), 7), face);
        c.fillRect(QRect(0, 0, FPageStart, height()), face);
        c.fillRect(QRect(FPageEnd, 0, width() - FPageEnd, height()), face);
    } else {
        c.fillRect(QRect(0, 0, 5, height()), face);
        c.fillRect(QRect(width() - 7, 0, 7, height()), face);
        c.fillRect(QRect(0, 0, width(), FPageStart), face);
        c.fillRect(QRect(0, FPageEnd, width(), height() - FPageEnd), face);
    }
    c.setPen(Sys(EasySysColorWindowText));
    c.setFont(horz ? font() : FVertFont);
    const QFontMetrics fm(c.font());
    for (const Mark &m : Marks()) {
        if (m.Text.isEmpty())
            continue;
        const int w = fm.horizontalAdvance(m.Text);
        // Texts are centred on their mark; on a vertical ruler the painter turns a quarter turn
        // counter-clockwise so the text reads upward, still centred on the mark.
        if (horz) {
            c.drawText(QPoint(m.Pos - w / 2, 6 + fm.ascent()), m.Text);
        } else {
            c.save();
            c.translate(6 + fm.ascent(), m.Pos + w / 2);
            c.rotate(-90);
            c.drawText(QPoint(0, 0), m.Text);
            c.restore();
        }
    }
    if (horz) {
        c.setPen(Sys(EasySysColorWindowText));
        // The sliders draw their outlines with this pen over the button-face brush.
        c.setBrush(face);
        for (int i = 0; i < FSliders.Count(); ++i) {
            const TEasyRulerSlider &s = FSliders.Items(i);
            s.PaintToCanvas(c, SliderRect(s), s.Orientation);
        }
    }
    c.end();
    QPainter(this).drawImage(0, 0, img);
}

void TEasyRuler::mousePressEvent(QMouseEvent *e)
{
    if (e->button() == Qt::LeftButton)
        MouseDown(e->position().toPoint());
}

void TEasyRuler::mouseMoveEvent(QMouseEvent *e)
{
    // Without the left button held, a move only updates the cursor; these moves arrive because of
    // the mouse tracking set in the constructor.
    if (e->buttons() & Qt::LeftButton)
        MouseMove(e->position().toPoint());
    else
        setCursor(CursorAt(e->position().toPoint()));
}

void TEasyRuler::mouseReleaseEvent(QMouseEvent *e)
{
    if (e->button() == Qt::LeftButton)
        MouseUp();
}
