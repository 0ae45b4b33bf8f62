// The ruler: a measuring scale along the top (horizontal) or the left side
// (vertical) of the editor, with a page band between PageStart and PageEnd,
// two draggable indentations at its ends, marks in millimetres, inches,
// pixels or characters and, on a horizontal ruler, paragraph and table
// sliders. Positions are pixels along the ruler.
//
// The geometry, the snapping to the scale, the marks and the dragging rules
// are plain functions of the ruler's state (tests call them directly); the
// widget only paints them and turns mouse events into MouseDown, MouseMove
// and MouseUp. The dotted line that follows a drag is drawn by a small
// overlay on the parent widget.
#pragma once

#include "displayoptions.h"

#include <QFont>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

enum class TEasyRulerOrientation : uint8_t { roHorizontal, roVertical };
enum class TEasySliderOrientation : uint8_t { toUp, toDown };
// Which page edge an indent counts from (top and bottom on a vertical ruler).
enum class TEasyIndentOrientation : uint8_t { ioLeft, ioRight };
enum class TEasyRulerSliderType : uint8_t { rtFirst, rtLeft, rtRight, rtBottom, rtTable };

enum TEasyRulerOption : uint8_t {
    roDiscrete = 1,     // positions snap to the scale
    roShowSliders = 2,  // the paragraph sliders of a horizontal ruler
    roFixedIndents = 4, // indentations cannot be dragged
    roDrawMoveLine = 8, // a dotted line follows a drag across the parent
};
using TEasyRulerOptions = uint8_t;

class TEasyRulerIndentation
{
public:
    int Indent() const { return FIndent; }
    void SetIndent(int Value) { FIndent = std::max(Value, 0); }
    int PrevIndent() const { return FPrevIndent; }
    TEasyIndentOrientation Orientation = TEasyIndentOrientation::ioLeft;
    bool Dragging = false;
    // The band from the page edge over the indent.
    void PaintToCanvas(QPainter &Canvas, const QRect &ARect, bool AVertical) const;

private:
    friend class TEasyRuler;
    int FIndent = 36;
    int FPrevIndent = 0;
};

class TEasyRulerSlider
{
public:
    virtual ~TEasyRulerSlider() = default;
    TEasyRulerSliderType SliderType() const { return FSliderType; }
    int Indent() const { return FIndent; }
    void SetIndent(int Value) { FIndent = std::max(Value, 0); }
    int PrevIndent() const { return FPrevIndent; }
    int Top = 0;
    bool Dragging = false;
    TEasySliderOrientation Orientation = TEasySliderOrientation::toUp;
    TEasyIndentOrientation IndentOrientation = TEasyIndentOrientation::ioLeft;
    virtual int Height() const { return 8; }
    virtual int Width() const { return 10; }
    virtual void PaintToCanvas(QPainter &Canvas, const QRect &ARect, TEasySliderOrientation AOrientation) const;

private:
    friend class TEasyRuler;
    friend class TEasyRulerSliders;
    TEasyRulerSliderType FSliderType = TEasyRulerSliderType::rtFirst;
    int FIndent = 0;
    int FPrevIndent = 0;
};

class TFirstRulerSlider : public TEasyRulerSlider
{
};
class TLeftRulerSlider : public TEasyRulerSlider
{
public:
    void PaintToCanvas(QPainter &Canvas, const QRect &ARect, TEasySliderOrientation AOrientation) const override;
};
class TRightRulerSlider : public TLeftRulerSlider
{
};
class TBottomRulerSlider : public TEasyRulerSlider
{
public:
    void PaintToCanvas(QPainter &Canvas, const QRect &ARect, TEasySliderOrientation AOrientation) const override;
};
class TTableRulerSlider : public TEasyRulerSlider
{
public:
    int Height() const override { return 14; }
    int Width() const override { return 16; }
    void PaintToCanvas(QPainter &Canvas, const QRect &ARect, TEasySliderOrientation AOrientation) const override;
};

class TEasyRuler;

class TEasyRulerSliders
{
public:
    int Count() const { return int(FItems.size()); }
    TEasyRulerSlider &Items(int Index) { return *FItems.at(size_t(Index)); }
    const TEasyRulerSlider &Items(int Index) const { return *FItems.at(size_t(Index)); }
    TEasyRulerSlider &AddSlider(TEasyRulerSliderType AType, TEasySliderOrientation AOrientation,
                                const TEasyRuler &ARuler);
    void Clear() { FItems.clear(); }

private:
    std::vector<std::unique_ptr<TEasyRulerSlider>> FItems;
};

// (Sender, the indentation or slider whose drag ended)
using TEasyRulerChangeEvent = std::function<void(TEasyRuler *Sender, void *ARulerObject)>;

class TEasyRulerMoveLine;

class TEasyRuler : public QWidget
{
public:
    explicit TEasyRuler(QWidget *Parent = nullptr);
    ~TEasyRuler() override;

    TEasyRulerSliders &Sliders() { return FSliders; }
    std::vector<TEasyRulerIndentation> &Indentations() { return FIndentations; }
    TEasyRulerOrientation Orientation() const { return FOrientation; }
    void SetOrientation(TEasyRulerOrientation Value);
    int LeftPageIndent() const { return FIndentations.empty() ? 0 : FIndentations[0].Indent(); }
    void SetLeftPageIndent(int Value);
    int RightPageIndent() const { return FIndentations.size() < 2 ? 0 : FIndentations[1].Indent(); }
    void SetRightPageIndent(int Value);
    int PageStart() const { return FPageStart; }
    void SetPageStart(int Value);
    int PageEnd() const { return FPageEnd; }
    void SetPageEnd(int Value);
    int PixelsPerMark() const { return FPixelsPerMark; }
    void SetPixelsPerMark(int Value);
    TEasyRulerOptions Options() const { return FOptions; }
    void SetOptions(TEasyRulerOptions Value);
    TEasyRulerUnits Units() const { return FUnits; }
    void SetUnits(TEasyRulerUnits Value);
    // Pixels per inch that convert millimetres and inches (the screen's).
    int PixelsPerInch() const { return FPixelsPerInch; }
    void SetPixelsPerInch(int Value);
    TEasyRulerChangeEvent OnChange;

    // --- geometry and scale
    int ZeroPoint() const { return FPageStart + LeftPageIndent(); }
    int IndentationPos(const TEasyRulerIndentation &I) const;
    QRect IndentationBand(const TEasyRulerIndentation &I) const;
    QRect IndentationHandle(const TEasyRulerIndentation &I) const;
    int SliderPos(const TEasyRulerSlider &S) const;
    QRect SliderRect(const TEasyRulerSlider &S) const;
    // A length snapped to the scale (with roDiscrete; unchanged without).
    int Snap(int Value) const;
    struct Mark
    {
        int Pos;
        QString Text;
    };
    // The marks from the zero point toward the page start, then toward the
    // page end.
    std::vector<Mark> Marks() const;

    // --- dragging (positions in ruler pixels)
    void MouseDown(QPoint P);
    void MouseMove(QPoint P);
    void MouseUp();
    void MoveSlider(int Index, int X);
    void MoveIndentation(int Index, int P);
    // The move line now drawn (-1: none).
    int DrawX() const { return FDrawX; }
    // The cursor for the pointer at P (sizing over a free indentation handle).
    Qt::CursorShape CursorAt(QPoint P) const;

protected:
    virtual void FontChanged();
    virtual void DoChange(TEasyRuler *Sender, void *ARulerObject);
    void paintEvent(QPaintEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void changeEvent(QEvent *e) override;

private:
    void RebuildSliders();
    void DrawMoveLine(int Pos);
    void EraseMoveLine();
    TEasyRulerOrientation FOrientation = TEasyRulerOrientation::roHorizontal;
    TEasyRulerSliders FSliders;
    std::vector<TEasyRulerIndentation> FIndentations;
    int FPageStart = 0;
    int FPageEnd = 400;
    TEasyRulerOptions FOptions = roDiscrete | roShowSliders | roDrawMoveLine;
    QFont FVertFont;
    int FDrawX = -1;
    TEasyRulerUnits FUnits = TEasyRulerUnits::erMilimeters;
    int FPixelsPerMark = 8;
    int FPixelsPerInch = 96;
    bool FLeftDown = false;
    QPointer<TEasyRulerMoveLine> FMoveLine;
};
