/*
 * Implements drop-down panels. TPopupPanel is a frameless Qt::Popup: RollDown places it and shows
 * it, and RollUp hides it. The panel can also be hidden by Qt itself, for example on a click
 * outside, so hideEvent uses FRollingUp to tell the two cases apart before Finish hands focus back
 * and raises OnRollUp and then rolledUp. Keys and wheel events that reach the panel are routed in
 * event(): navigation goes to the wheel target, and everything else goes to the owner control.
 * TPopupLookupPanel fills a QListWidget from Items and rolls down only when some rows match; its
 * event filter makes hovering and clicking in the list select.
 */
#include "popuppanel.h"

#include "services.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QListWidget>
#include <QScreen>
#include <QStyledItemDelegate>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace {

// Rows of one fixed height.
class FixedRowDelegate : public QStyledItemDelegate
{
public:
    FixedRowDelegate(int Height, QObject *Parent) : QStyledItemDelegate(Parent), m_height(Height) {}
    QSize sizeHint(const QStyleOptionViewItem &Option, const QModelIndex &Index) const override
    {
        // Only the height is replaced; the style's width stays. FillList sizes the panel from
        // ItemHeight(), which uses the same ScaleToScreenDpi(15) that this delegate is built with.
        return QSize(QStyledItemDelegate::sizeHint(Option, Index).width(), m_height);
    }

private:
    int m_height;
};

bool IsListNavigationKey(int Key)
{
    // These keys move the list (the wheel target) instead of reaching the owner control.
    return Key == Qt::Key_PageUp || Key == Qt::Key_PageDown || Key == Qt::Key_Up || Key == Qt::Key_Down;
}

} // namespace

// ---- TPopupPanel ----

TPopupPanel::TPopupPanel(QWidget *AOwner) : QFrame(AOwner, Qt::Popup | Qt::FramelessWindowHint)
{
    setFrameStyle(QFrame::Box | QFrame::Plain);
    setLineWidth(1);
    // The panel never takes the focus itself; key presses that reach it are sorted out in event().
    setFocusPolicy(Qt::NoFocus);
    // A click outside closes the panel and stops there.
    setAttribute(Qt::WA_NoMouseReplay);
    // Shown without activating, so the owner's window stays the active one.
    setAttribute(Qt::WA_ShowWithoutActivating);
    hide();
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState State) {
        // RollUp does nothing while the panel is hidden, so this only cancels an open panel.
        if (State != Qt::ApplicationActive)
            RollUp(false);
    });
}

void TPopupPanel::PlaceBelow(QWidget *AlignmentControl)
{
    if (!AlignmentControl)
        return;
    // Example: a control at global y 500 and 20 high, with a panel 100 high, gives y 522. With a
    // screen bottom() of 599, 522 + 100 > 600, so y moves up by 120 to 402.
    QPoint pos = AlignmentControl->mapToGlobal(QPoint(0, AlignmentControl->height() + 2));
    QScreen *screen = AlignmentControl->screen() ? AlignmentControl->screen() : QGuiApplication::primaryScreen();
    // QRect::bottom() is top + height - 1, so the + 1 makes it the first row below the screen.
    if (screen && pos.y() + height() > screen->geometry().bottom() + 1)
        pos.ry() -= AlignmentControl->height() + height();
    move(pos);
}

void TPopupPanel::RollDown(QWidget *AnOwnerControl, QWidget *AlignmentControl)
{
    // FDoNotAllow is true while Finish runs its handlers, so a handler that calls RollDown cannot
    // reopen the panel.
    if (FDoNotAllow)
        return;
    if (!AnOwnerControl || isVisible()) {
        PlaceBelow(AlignmentControl);
        return;
    }
    FOwnerControl = AnOwnerControl;
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        // The wait cursor must be restored on both paths; if placing or showing throws, the panel
        // is treated as cancelled.
        PlaceBelow(AlignmentControl ? AlignmentControl : AnOwnerControl);
        show();
    } catch (...) {
        QGuiApplication::restoreOverrideCursor();
        RollUp(false);
        return;
    }
    QGuiApplication::restoreOverrideCursor();
}

void TPopupPanel::RollUp(bool Selected)
{
    if (!isVisible())
        return;
    // These flags are read by hideEvent, which runs during hide() and finishes the roll-up.
    FRollingUp = true;
    FPendingSelected = Selected;
    hide(); // hideEvent finishes
}

void TPopupPanel::hideEvent(QHideEvent *Event)
{
    QFrame::hideEvent(Event);
    // Closed by RollUp, or by Qt (a click outside): the latter is a cancel.
    const bool selected = FRollingUp && FPendingSelected;
    FRollingUp = false;
    Finish(selected);
}

void TPopupPanel::Finish(bool Selected)
{
    // FOwnerControl is a QPointer, so an owner destroyed meanwhile reads as null and is skipped.
    if (FOwnerControl) {
        if (QWidget *form = FOwnerControl->window())
            form->repaint();
        if (FOwnerControl->isEnabled() && FOwnerControl->isVisible())
            FOwnerControl->setFocus(Qt::PopupFocusReason);
    }
    FDoNotAllow = true;
    struct Clear
    {
        bool &Flag;
        ~Clear() { Flag = false; }
    } clear{FDoNotAllow};
    if (OnRollUp)
        OnRollUp(this, Selected);
    emit rolledUp(Selected);
}

bool TPopupPanel::KeyPressDispatch(QKeyEvent *Event)
{
    int key = Event->key();
    if (key == Qt::Key_Tab || key == Qt::Key_Backtab)
        key = Qt::Key_Return;
    if (key == Qt::Key_Escape) {
        RollUp(false);
        return true;
    }
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        RollUp(true);
        return true;
    }
    // Shift with a navigation key goes on to the owner control instead. The copy sent to the list
    // carries no modifiers.
    if (!Event->modifiers().testFlag(Qt::ShiftModifier) && IsListNavigationKey(key) && FWheelMouseTarget) {
        QKeyEvent copy(Event->type(), key, Qt::NoModifier, Event->text());
        QCoreApplication::sendEvent(FWheelMouseTarget, &copy);
        return true;
    }
    return false;
}

bool TPopupPanel::event(QEvent *Event)
{
    switch (Event->type()) {
    case QEvent::KeyPress: {
        auto *key = static_cast<QKeyEvent *>(Event);
        // Every key press is consumed here, whether the panel used it or passed it on. The copy
        // keeps the auto-repeat flag and count.
        if (!KeyPressDispatch(key) && FOwnerControl) {
            // Typing goes on in the owner control.
            QKeyEvent copy(QEvent::KeyPress, key->key(), key->modifiers(), key->text(), key->isAutoRepeat(),
                           key->count());
            QCoreApplication::sendEvent(FOwnerControl, &copy);
        }
        return true;
    }
    case QEvent::KeyRelease:
        if (FOwnerControl) {
            auto *key = static_cast<QKeyEvent *>(Event);
            QKeyEvent copy(QEvent::KeyRelease, key->key(), key->modifiers(), key->text());
            QCoreApplication::sendEvent(FOwnerControl, &copy);
        }
        return true;
    case QEvent::Wheel:
        // A target that is the panel itself falls through to QFrame's handling instead of being
        // sent back into event().
        if (FWheelMouseTarget && FWheelMouseTarget != this) {
            // A scroll area takes the wheel on its viewport.
            QWidget *target = FWheelMouseTarget;
            if (auto *area = qobject_cast<QAbstractScrollArea *>(target))
                target = area->viewport();
            QCoreApplication::sendEvent(target, Event);
            return true;
        }
        break;
    default:
        break;
    }
    return QFrame::event(Event);
}

// ---- TPopupLookupPanel ----

TPopupLookupPanel::TPopupLookupPanel(QWidget *AOwner) : TPopupPanel(AOwner)
{
    auto *layout = new QVBoxLayout(this);
    // A 1-pixel margin inside the 1-pixel box frame. Together these make the + 4 in FillList's
    // height.
    layout->setContentsMargins(1, 1, 1, 1);
    FListBox = new QListWidget(this);
    FListBox->setFrameShape(QFrame::NoFrame);
    // The list never takes the focus either; its keys arrive through the panel's event().
    FListBox->setFocusPolicy(Qt::NoFocus);
    FListBox->setUniformItemSizes(true);
    FListBox->setSelectionMode(QAbstractItemView::SingleSelection);
    FListBox->setItemDelegate(new FixedRowDelegate(ScaleToScreenDpi(15), FListBox));
    // Tracking on both the list and its viewport lets MouseMove arrive without a pressed button,
    // so eventFilter can select on hover.
    FListBox->setMouseTracking(true);
    FListBox->viewport()->setMouseTracking(true);
    FListBox->viewport()->installEventFilter(this);
    layout->addWidget(FListBox);
    SetWheelMouseTarget(FListBox);
}

int TPopupLookupPanel::ItemHeight() const
{
    return ScaleToScreenDpi(15);
}

void TPopupLookupPanel::FillList(const QString &Filter)
{
    FListBox->clear();
    // Case-insensitive prefix match: filter "ab" keeps "Abc" and "ABX" but not "cab".
    const QString filter = Filter.toLower();
    for (const QString &item : std::as_const(Items))
        if (filter.isEmpty() || item.toLower().startsWith(filter))
            FListBox->addItem(item);
    const int rows = qMin(FListBox->count(), MaxVisibleRows);
    // Example: 12 matches with ItemHeight 15 give 8 rows, so the height is 8 × 15 + 4 = 124. With
    // 3 matches it is 49, and with none it is 4.
    setFixedHeight(ItemHeight() * rows + 4);
}

QString TPopupLookupPanel::Selection() const
{
    const QList<QListWidgetItem *> selected = FListBox->selectedItems();
    // Single selection means there is at most one selected item.
    return selected.isEmpty() ? QString() : selected.first()->text();
}

void TPopupLookupPanel::SetWidthFrom(QWidget *AlignmentControl)
{
    // Without a control, the width stays as it was.
    if (AlignmentControl)
        setFixedWidth(AlignmentControl->width() + ExtraWidth);
}

void TPopupLookupPanel::CancelEmpty()
{
    if (isVisible()) {
        RollUp(false);
        return;
    }
    // A closed panel never reaches Finish, so the handlers are raised here directly; the focus is
    // not moved and FDoNotAllow is not set.
    if (OnRollUp)
        OnRollUp(this, false);
    emit rolledUp(false);
}

void TPopupLookupPanel::RollDownList(QWidget *AnOwnerControl, QWidget *AlignmentControl)
{
    FillList();
    SetWidthFrom(AlignmentControl);
    if (FListBox->count() == 0)
        CancelEmpty();
    else
        RollDown(AnOwnerControl, AlignmentControl);
}

void TPopupLookupPanel::RollDownFilter(QWidget *AnOwnerControl, QWidget *AlignmentControl, const QString &sFilter)
{
    if (sFilter.isEmpty()) {
        CancelEmpty();
        return;
    }
    FillList(sFilter);
    SetWidthFrom(AlignmentControl);
    if (FListBox->count() == 0)
        CancelEmpty();
    else
        RollDown(AnOwnerControl, AlignmentControl);
}

bool TPopupLookupPanel::eventFilter(QObject *Watched, QEvent *Event)
{
    if (Watched == FListBox->viewport()) {
        // In SingleSelection mode setCurrentItem also selects, so Selection() follows the pointer.
        if (Event->type() == QEvent::MouseMove) {
            const auto *me = static_cast<QMouseEvent *>(Event);
            if (QListWidgetItem *item = FListBox->itemAt(me->position().toPoint()))
                FListBox->setCurrentItem(item);
        } else if (Event->type() == QEvent::MouseButtonPress) {
            const auto *me = static_cast<QMouseEvent *>(Event);
            // A press on an empty part of the list still chooses the current item. The press is
            // consumed so the list does not handle it itself.
            if (QListWidgetItem *item = FListBox->itemAt(me->position().toPoint()))
                FListBox->setCurrentItem(item);
            RollUp(true);
            return true;
        }
    }
    return TPopupPanel::eventFilter(Watched, Event);
}
