#pragma once
// A push button whose glyph comes from an image list, with the glyph's place
// (left, right, top or bottom of the caption), margin and spacing.
#include "imagelist.h"

#include <QPointer>
#include <QPushButton>

enum TButtonLayout { blGlyphLeft, blGlyphRight, blGlyphTop, blGlyphBottom };

struct TButtonLayoutResult
{
    QRect GlyphRect;
    QRect TextRect;
};

// Places a glyph of GlyphSize and a caption of TextSize in Client. Across the
// layout direction both are centred. Along it: without a caption or a glyph
// the spacing is 0; Margin -1 and Spacing -1 both become (space - glyph -
// caption) / 3; Margin -1 with a spacing gives the margin (space - glyph -
// caption - spacing + 1) / 2; a margin with Spacing -1 gives the spacing
// (space - margin - glyph - caption) / 2 (integer division towards zero).
// The glyph sits Margin from its side, the caption Spacing beyond the glyph.
// RightToLeft swaps left and right.
TButtonLayoutResult CalcButtonLayout(const QRect &Client, QSize GlyphSize, QSize TextSize, TButtonLayout Layout,
                                     int Margin, int Spacing, bool RightToLeft = false);

class THMBitBtn : public QPushButton
{
    Q_OBJECT
    Q_PROPERTY(TImageList *Images READ Images WRITE SetImages)
    Q_PROPERTY(int ImageIndex READ ImageIndex WRITE SetImageIndex)
    Q_PROPERTY(int DisabledIndex READ DisabledIndex WRITE SetDisabledIndex)
    Q_PROPERTY(QString Version READ Version)
public:
    explicit THMBitBtn(QWidget *Parent = nullptr);
    explicit THMBitBtn(const QString &Caption, QWidget *Parent = nullptr);

    QString Version() const { return QStringLiteral("THMBitBtn v1.0"); }
    TImageList *Images() const { return FImages; }
    void SetImages(TImageList *Value);
    int ImageIndex() const { return FImageIndex; }
    void SetImageIndex(int Value);
    // The image drawn (in colour) while the button is disabled; -1: the
    // ImageIndex image grayed.
    int DisabledIndex() const { return FDisabledIndex; }
    void SetDisabledIndex(int Value);
    // A glyph of its own, used without an image list.
    QPixmap Glyph() const { return FGlyph; }
    void SetGlyph(const QPixmap &Value);

    TButtonLayout Layout = blGlyphLeft;
    int Margin = -1;
    int Spacing = 4;
    bool WordWrap = false;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *Event) override;

private:
    QSize GlyphSize() const;

    QPointer<TImageList> FImages;
    int FImageIndex = -1;
    int FDisabledIndex = -1;
    QPixmap FGlyph;
};
