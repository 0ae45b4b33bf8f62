#include "viewplace.h"

#include <QAbstractItemView>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QScrollBar>

#include <memory>

namespace {

struct TViewPlace
{
    QPointer<QAbstractItemView> View;
    // The row kept in place: the current row when it is in view, else the
    // row at the top; it follows its row through changes of the model.
    // None while the view is at its very top (rows made there show as they
    // come).
    QPersistentModelIndex Anchor;
    int AnchorY = 0; // its place in the view

    void Remember()
    {
        Anchor = QPersistentModelIndex();
        if (!View || View->verticalScrollBar()->value() == 0)
            return;
        const QRect shown = View->viewport()->rect();
        const QModelIndex current = View->currentIndex();
        const QRect at = current.isValid() ? View->visualRect(current) : QRect();
        Anchor = at.isValid() && shown.contains(at) ? current : View->indexAt(QPoint(1, 1));
        AnchorY = View->visualRect(Anchor).top();
    }
    void Restore()
    {
        const QPersistentModelIndex anchor = Anchor;
        const int y = AnchorY;
        if (!View || !anchor.isValid() || View->visualRect(anchor).top() == y)
            return;
        View->scrollTo(anchor, QAbstractItemView::PositionAtTop);
        QScrollBar *bar = View->verticalScrollBar();
        if (View->verticalScrollMode() == QAbstractItemView::ScrollPerPixel) {
            bar->setValue(bar->value() - y);
        } else if (const int height = View->visualRect(anchor).height(); height > 0) {
            bar->setValue(bar->value() - (y + height / 2) / height);
        }
    }
};

} // namespace

void KeepRowsInPlace(QAbstractItemView *View)
{
    QAbstractItemModel *model = View ? View->model() : nullptr;
    if (!model)
        return;
    auto place = std::make_shared<TViewPlace>();
    place->View = View;
    place->Remember();
    // Scrolled (or a row chosen): the row to keep is taken again once the
    // view has settled (while it takes a change of the model in, its scroll
    // bar goes through passing values).
    auto rememberSoon = [place] {
        QMetaObject::invokeMethod(place->View, [place] { place->Remember(); }, Qt::QueuedConnection);
    };
    QObject::connect(View->verticalScrollBar(), &QScrollBar::valueChanged, View, rememberSoon);
    if (QItemSelectionModel *selection = View->selectionModel())
        QObject::connect(selection, &QItemSelectionModel::currentChanged, View, rememberSoon);
    // The view's own slots run first (it connected first): it has taken the
    // change in when the row is put back in its place.
    auto restore = [place] { place->Restore(); };
    QObject::connect(model, &QAbstractItemModel::rowsInserted, View, restore);
    QObject::connect(model, &QAbstractItemModel::rowsRemoved, View, restore);
}
