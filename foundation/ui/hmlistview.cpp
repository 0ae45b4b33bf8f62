/*
 * A QTreeWidget shown as a flat list whose rows are measured and painted by RowDelegate. In list
 * and report style the delegate uses ItemHeight and either OnDrawItem or its own drawing; in the
 * other styles it defers wholly to QStyledItemDelegate. Setters that change row measurement call
 * Remeasure, and a change in the small image list repaints the viewport.
 */
#include "hmlistview.h"

#include "vclprocs.h"

#include <QHeaderView>
#include <QPainter>
#include <QStyledItemDelegate>

namespace {

class RowDelegate : public QStyledItemDelegate
{
public:
    explicit RowDelegate(THMListView *View) : QStyledItemDelegate(View), m_view(View) {}

    QSize sizeHint(const QStyleOptionViewItem &Option, const QModelIndex &Index) const override
    {
        QSize s = QStyledItemDelegate::sizeHint(Option, Index);
        // With uniform row heights set in the constructor, the view takes this single height for
        // every row.
        if (m_view->OwnerDraw() && m_view->ItemHeight() > 0)
            s.setHeight(m_view->ItemHeight());
        return s;
    }

    void paint(QPainter *Painter, const QStyleOptionViewItem &Option, const QModelIndex &Index) const override
    {
        if (!m_view->OwnerDraw()) {
            QStyledItemDelegate::paint(Painter, Option, Index);
            return;
        }
        const bool selected = Option.state.testFlag(QStyle::State_Selected);
        QTreeWidgetItem *item = m_view->itemFromIndex(Index);
        // OnDrawItem takes over the whole cell: the delegate draws no background, image or text,
        // and it does not save the painter state around the call.
        if (m_view->OnDrawItem) {
            m_view->OnDrawItem(*Painter, Option.rect, item, Index.column(), selected);
            return;
        }
        const QPalette &pal = Option.palette;
        Painter->save();
        Painter->fillRect(Option.rect, selected ? pal.highlight() : pal.base());
        Painter->setPen(selected ? pal.color(QPalette::HighlightedText) : pal.color(QPalette::Text));
        // 3 px of padding on each side of the text.
        QRect textRect = Option.rect.adjusted(3, 0, -3, 0);
        if (Index.column() == 0) {
            TImageList *images = m_view->SmallImages();
            // A missing image role gives -1, so no image is drawn and the text starts at the
            // padded left edge.
            const int image = Index.data(ListItemImageIndexRole).isValid() ? Index.data(ListItemImageIndexRole).toInt() : -1;
            if (images && image >= 0 && image < images->Count()) {
                const QSize size = images->LogicalSize();
                images->Draw(*Painter, Option.rect.left() + 1, Option.rect.top() + (Option.rect.height() - size.height()) / 2,
                             image);
                // The text starts 3 px after the image, which itself sits 1 px from the cell's
                // edge.
                textRect.setLeft(Option.rect.left() + 1 + size.width() + 3);
            }
        }
        const QString text = Index.data(Qt::DisplayRole).toString();
        if (!text.isEmpty()) {
            Qt::Alignment align = Qt::AlignLeft;
            const QVariant a = Index.data(Qt::TextAlignmentRole);
            if (a.isValid())
                align = Qt::Alignment(a.toInt()) & Qt::AlignHorizontal_Mask;
            const QString shown = Option.fontMetrics.elidedText(text, Qt::ElideRight, textRect.width());
            Painter->drawText(textRect, int(align | Qt::AlignVCenter | Qt::TextSingleLine), shown);
        }
        Painter->restore();
    }

private:
    THMListView *m_view;
};

} // namespace

THMListView::THMListView(QWidget *Parent) : QTreeWidget(Parent)
{
    setRootIsDecorated(false);
    setUniformRowHeights(true);
    setItemDelegate(new RowDelegate(this));
}

void THMListView::Remeasure()
{
    // Rows are measured again at the next layout.
    scheduleDelayedItemsLayout();
    // The layout is run at once instead of waiting for the delayed one.
    doItemsLayout();
    viewport()->update();
}

void THMListView::SetItemHeight(int Value)
{
    if (Value == FItemHeight)
        return;
    FItemHeight = Value;
    Remeasure();
}

void THMListView::SetViewStyle(TViewStyle Value)
{
    FViewStyle = Value;
    // The column header is shown only in report style.
    header()->setVisible(Value == vsReport);
    Remeasure();
}

void THMListView::SetSmallImages(TImageList *Value)
{
    if (FSmallImages)
        disconnect(FSmallImages, nullptr, this, nullptr);
    FSmallImages = Value;
    if (Value)
        connect(Value, &TImageList::changed, viewport(), qOverload<>(&QWidget::update));
    viewport()->update();
}
