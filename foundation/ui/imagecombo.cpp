/*
 * A QComboBox whose popup rows and closed field are both painted by DrawItem. ImageItemDelegate
 * forwards each popup row to it. paintEvent draws the style's frame with its text and icon
 * cleared, then calls DrawItem in the edit field for the current index. Row height comes from
 * ItemHeight, which SetImageList sets from the list's image height.
 */
#include "imagecombo.h"

#include <QAbstractItemView>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QStylePainter>

namespace {

class ImageItemDelegate : public QStyledItemDelegate
{
public:
    explicit ImageItemDelegate(THMImageCombo *Combo) : QStyledItemDelegate(Combo), m_combo(Combo) {}

    QSize sizeHint(const QStyleOptionViewItem &Option, const QModelIndex &Index) const override
    {
        QSize s = QStyledItemDelegate::sizeHint(Option, Index);
        // An ItemHeight of 0 keeps the delegate's own height.
        if (m_combo->ItemHeight() > 0)
            s.setHeight(m_combo->ItemHeight());
        return s;
    }

    void paint(QPainter *Painter, const QStyleOptionViewItem &Option, const QModelIndex &Index) const override
    {
        // The row number selects both the image and the text. Without an image list DrawItem
        // paints nothing, so the rows stay blank.
        m_combo->DrawItem(*Painter, Option.rect, Index.row(), Option.state.testFlag(QStyle::State_Selected));
    }

private:
    THMImageCombo *m_combo;
};

} // namespace

THMImageCombo::THMImageCombo(QWidget *Parent) : QComboBox(Parent)
{
    setItemDelegate(new ImageItemDelegate(this));
}

void THMImageCombo::SetImageList(TImageList *Value)
{
    if (FImgLst)
        disconnect(FImgLst, nullptr, this, nullptr);
    FImgLst = Value;
    if (Value) {
        connect(Value, &TImageList::changed, this, qOverload<>(&QWidget::update));
        // Example: 16 px images give an item height of 20.
        if (Value->Count() > 0)
            SetItemHeight(Value->LogicalSize().height() + 4);
    }
    updateGeometry();
    update();
}

void THMImageCombo::SetItemHeight(int Value)
{
    FItemHeight = Value;
    // The popup's rows are laid out again so that they take the new height.
    if (view())
        view()->doItemsLayout();
    updateGeometry();
}

void THMImageCombo::SetItems(const QStringList &Items)
{
    clear();
    addItems(Items);
    if (count() > 0)
        setCurrentIndex(0);
}

void THMImageCombo::DrawItem(QPainter &Painter, const QRect &Rect, int Index, bool Selected) const
{
    if (!FImgLst)
        return; // drawn only with an image list
    const QPalette &pal = palette();
    Painter.save();
    Painter.fillRect(Rect, Selected ? pal.highlight() : pal.base());
    Painter.setPen(Selected ? pal.color(QPalette::HighlightedText) : pal.color(QPalette::Text));
    int textLeft = Rect.left() + 1;
    const QSize size = FImgLst->LogicalSize();
    if (Index >= 0 && Index < FImgLst->Count())
        FImgLst->Draw(Painter, Rect.left() + 1, Rect.top() + (Rect.height() - size.height()) / 2, Index, isEnabled());
    textLeft += size.width() + 5;
    Painter.drawText(QRect(textLeft, Rect.top(), Rect.right() - textLeft, Rect.height()),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, itemText(Index));
    // The selected row gets a focus frame drawn over the highlight colour.
    if (Selected) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        focus.rect = Rect;
        focus.backgroundColor = pal.color(QPalette::Highlight);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &Painter, this);
    }
    Painter.restore();
}

QSize THMImageCombo::sizeHint() const
{
    QSize s = QComboBox::sizeHint();
    // Adds room for one image plus 6 px beside the text.
    if (FImgLst)
        s.rwidth() += FImgLst->LogicalSize().width() + 6;
    return s;
}

QSize THMImageCombo::minimumSizeHint() const
{
    QSize s = QComboBox::minimumSizeHint();
    if (FImgLst)
        s.rwidth() += FImgLst->LogicalSize().width() + 6;
    return s;
}

void THMImageCombo::paintEvent(QPaintEvent *)
{
    QStylePainter p(this);
    QStyleOptionComboBox option;
    initStyleOption(&option);
    // The text and icon are cleared so that the style draws only the frame and arrow, leaving the
    // field to DrawItem.
    option.currentText.clear();
    option.currentIcon = QIcon();
    p.drawComplexControl(QStyle::CC_ComboBox, option);
    const QRect field = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
    DrawItem(p, field, currentIndex(), false);
}
