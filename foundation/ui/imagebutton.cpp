/*
 * CalcButtonLayout places a glyph and a caption inside a rectangle, and THMBitBtn paints the
 * style's bevel with its glyph and caption at those places. The glyph comes from the image list
 * when Images is set and ImageIndex is at least 0, otherwise from the button's own pixmap.
 * sizeHint and paintEvent both measure with the same GlyphSize. Setters that can change the
 * glyph's size also call updateGeometry, while the index setters only repaint.
 */
#include "imagebutton.h"

#include <QPainter>
#include <QStyleOptionButton>
#include <QStylePainter>

TButtonLayoutResult CalcButtonLayout(const QRect &Client, QSize GlyphSize, QSize TextSize, TButtonLayout Layout,
                                     int Margin, int Spacing, bool RightToLeft)
{
    // Only horizontal layouts are mirrored; top and bottom stay as they are.
    if (RightToLeft) {
        if (Layout == blGlyphLeft)
            Layout = blGlyphRight;
        else if (Layout == blGlyphRight)
            Layout = blGlyphLeft;
    }
    const bool horizontal = Layout == blGlyphLeft || Layout == blGlyphRight;
    const int space = horizontal ? Client.width() : Client.height();
    const int glyph = horizontal ? GlyphSize.width() : GlyphSize.height();
    const int text = horizontal ? TextSize.width() : TextSize.height();
    // With only one of the two items present, no gap is left beside it.
    if (text == 0 || glyph == 0)
        Spacing = 0;
    if (Margin == -1) {
        if (Spacing < 0) {
            // Example: space 100, glyph 16, caption 40 gives (100 - 56) / 3 = 14 for both the
            // margin and the spacing.
            Margin = (space - glyph - text) / 3;
            Spacing = Margin;
        } else {
            // Example: space 100, glyph 16, caption 40, spacing 4 gives (100 - 60 + 1) / 2 = 20.
            Margin = (space - glyph - text - Spacing + 1) / 2;
        }
    } else if (Spacing < 0) {
        // Example: margin 5 with space 100, glyph 16, caption 40 gives (100 - 5 - 56) / 2 = 19.
        Spacing = (space - Margin - glyph - text) / 2;
    }

    TButtonLayoutResult r;
    // Across the layout direction: centred.
    int gx, gy, tx, ty;
    switch (Layout) {
    case blGlyphLeft:
        gx = Client.left() + Margin;
        tx = gx + glyph + Spacing;
        gy = Client.top() + (Client.height() - GlyphSize.height()) / 2;
        ty = Client.top() + (Client.height() - TextSize.height()) / 2;
        break;
    case blGlyphRight:
        // Measured from the right edge: the glyph sits Margin from the right, and the caption sits
        // Spacing to the left of the glyph.
        gx = Client.left() + Client.width() - Margin - glyph;
        tx = gx - Spacing - text;
        gy = Client.top() + (Client.height() - GlyphSize.height()) / 2;
        ty = Client.top() + (Client.height() - TextSize.height()) / 2;
        break;
    case blGlyphTop:
        gy = Client.top() + Margin;
        ty = gy + glyph + Spacing;
        gx = Client.left() + (Client.width() - GlyphSize.width()) / 2;
        tx = Client.left() + (Client.width() - TextSize.width()) / 2;
        break;
    case blGlyphBottom:
    default:
        gy = Client.top() + Client.height() - Margin - glyph;
        ty = gy - Spacing - text;
        gx = Client.left() + (Client.width() - GlyphSize.width()) / 2;
        tx = Client.left() + (Client.width() - TextSize.width()) / 2;
        break;
    }
    // The rectangles keep the full glyph and caption sizes even where these exceed Client.
    r.GlyphRect = QRect(QPoint(gx, gy), GlyphSize);
    r.TextRect = QRect(QPoint(tx, ty), TextSize);
    return r;
}

THMBitBtn::THMBitBtn(QWidget *Parent) : QPushButton(Parent) {}

THMBitBtn::THMBitBtn(const QString &Caption, QWidget *Parent) : QPushButton(Caption, Parent) {}

void THMBitBtn::SetImages(TImageList *Value)
{
    if (FImages == Value)
        return;
    if (FImages)
        disconnect(FImages, nullptr, this, nullptr);
    FImages = Value;
    if (FImages)
        connect(FImages, &TImageList::changed, this, [this] {
            updateGeometry();
            update();
        });
    updateGeometry();
    update();
}

void THMBitBtn::SetImageIndex(int Value)
{
    if (Value != FImageIndex) {
        FImageIndex = Value;
        update();
    }
}

void THMBitBtn::SetDisabledIndex(int Value)
{
    if (Value != FDisabledIndex) {
        FDisabledIndex = Value;
        update();
    }
}

void THMBitBtn::SetGlyph(const QPixmap &Value)
{
    FGlyph = Value;
    updateGeometry();
    update();
}

QSize THMBitBtn::GlyphSize() const
{
    if (FImages && FImageIndex >= 0)
        return FImages->LogicalSize();
    if (!FGlyph.isNull())
        return FGlyph.deviceIndependentSize().toSize();
    return QSize(0, 0);
}

QSize THMBitBtn::sizeHint() const
{
    QSize hint = QPushButton::sizeHint();
    const QSize glyph = GlyphSize();
    if (!glyph.isEmpty()) {
        // Horizontal layouts widen the hint by the glyph plus the spacing (a negative spacing
        // counts as 0) and keep the height at least glyph + 8. Vertical layouts keep the width at
        // least glyph + 12 and add glyph plus spacing to the height.
        if (Layout == blGlyphLeft || Layout == blGlyphRight)
            hint = QSize(hint.width() + glyph.width() + qMax(Spacing, 0), qMax(hint.height(), glyph.height() + 8));
        else
            hint = QSize(qMax(hint.width(), glyph.width() + 12), hint.height() + glyph.height() + qMax(Spacing, 0));
    }
    return hint;
}

void THMBitBtn::paintEvent(QPaintEvent *)
{
    QStylePainter p(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    // Frame and face from the style; glyph and caption placed here.
    p.drawControl(QStyle::CE_PushButtonBevel, option);
    QRect content = style()->subElementRect(QStyle::SE_PushButtonContents, &option, this);
    // While pressed, the content is shifted by the style's button-shift metrics.
    if (isDown())
        content.translate(style()->pixelMetric(QStyle::PM_ButtonShiftHorizontal, &option, this),
                          style()->pixelMetric(QStyle::PM_ButtonShiftVertical, &option, this));

    const QString caption = text();
    const int textFlags = Qt::AlignCenter | Qt::TextShowMnemonic | (WordWrap ? Qt::TextWordWrap : 0);
    QSize textSize;
    if (!caption.isEmpty())
        textSize = fontMetrics().boundingRect(content, textFlags, caption).size();
    const QSize glyphSize = GlyphSize();
    const TButtonLayoutResult place =
        CalcButtonLayout(content, glyphSize, textSize, Layout, Margin, Spacing, layoutDirection() == Qt::RightToLeft);

    if (!glyphSize.isEmpty()) {
        QPixmap glyph;
        if (FImages && FImageIndex >= 0) {
            // While disabled, the DisabledIndex image is drawn in colour when set; otherwise the
            // ImageIndex image, or the button's own glyph, is drawn grayed.
            if (!isEnabled() && FDisabledIndex >= 0)
                glyph = FImages->Pixmap(FDisabledIndex);
            else
                glyph = isEnabled() ? FImages->Pixmap(FImageIndex) : GrayedPixmap(FImages->Pixmap(FImageIndex));
        } else {
            glyph = isEnabled() ? FGlyph : GrayedPixmap(FGlyph);
        }
        if (!glyph.isNull())
            p.drawPixmap(place.GlyphRect.topLeft(), glyph);
    }
    if (!caption.isEmpty())
        style()->drawItemText(&p, place.TextRect, textFlags, palette(), isEnabled(), caption, QPalette::ButtonText);
    if (hasFocus()) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        // The focus rectangle comes from the style's focus sub-element and is drawn last, over the
        // glyph and caption.
        focus.rect = style()->subElementRect(QStyle::SE_PushButtonFocusRect, &option, this);
        p.drawPrimitive(QStyle::PE_FrameFocusRect, focus);
    }
}
