#pragma once
// Drop-down panels opened under an edit box (history and suggestion lists):
// they behave like a combo box's drop-down without taking the focus from the
// owner window. RollDown shows the panel and returns; the choice arrives
// through OnRollUp (and the rolledUp signal) when the panel closes.
//
// While a panel is open: Tab and Enter choose (Selected true), Escape
// cancels, Page Up, Page Down, Up and Down without Shift and the mouse wheel
// move the list's selection, every other key goes on to the owner control (so
// typing continues in the edit box); a click outside the panel closes it
// without a choice and never reaches the window below; the application
// losing the focus closes it without a choice.
#include <QFrame>
#include <QPointer>
#include <QStringList>

#include <functional>

class QListWidget;

class TPopupPanel : public QFrame
{
    Q_OBJECT
public:
    using TPopupRollUpEvent = std::function<void(TPopupPanel *Sender, bool Selected)>;

    // A hidden popup window; AOwner only keeps it alive.
    explicit TPopupPanel(QWidget *AOwner = nullptr);

    QWidget *OwnerControl() const { return FOwnerControl; }
    QWidget *WheelMouseTarget() const { return FWheelMouseTarget; }
    void SetWheelMouseTarget(QWidget *Target) { FWheelMouseTarget = Target; }
    // Raised when the panel closes; Selected is true when the user chose.
    TPopupRollUpEvent OnRollUp;

    // Ignored while OnRollUp runs. Without an owner control, or while the
    // panel is open, it is only placed below AlignmentControl. Otherwise
    // AnOwnerControl is remembered and the panel is placed below
    // AlignmentControl (or below the owner control without one) and shown.
    void RollDown(QWidget *AnOwnerControl, QWidget *AlignmentControl);
    // Only while open: hides the panel, gives the focus back to the owner
    // control and raises OnRollUp(Selected).
    void RollUp(bool Selected);
    // Top-left corner at the control's point (0, height + 2) on the screen;
    // when the panel's bottom would then lie below the screen's bottom, it
    // moves up by the control's height plus its own height, above the control.
    void PlaceBelow(QWidget *AlignmentControl);
    // The key handling of the open panel (see the header comment); true when
    // the key is used up by the panel.
    bool KeyPressDispatch(QKeyEvent *Event);

signals:
    void rolledUp(bool Selected);

protected:
    bool event(QEvent *Event) override;
    void hideEvent(QHideEvent *Event) override;

private:
    void Finish(bool Selected);

    bool FDoNotAllow = false;
    bool FRollingUp = false;
    bool FPendingSelected = false;
    QPointer<QWidget> FOwnerControl;
    QPointer<QWidget> FWheelMouseTarget;
};

// A popup panel holding a list to choose from: all of Items, or those that
// begin with a filter text (ignoring case).
class TPopupLookupPanel : public TPopupPanel
{
    Q_OBJECT
public:
    // At most this many rows are shown; more scroll.
    static constexpr int MaxVisibleRows = 8;

    explicit TPopupLookupPanel(QWidget *AOwner = nullptr);

    QStringList Items;
    int ExtraWidth = 0; // added to the alignment control's width

    // FillList without a filter; width = the alignment control's width +
    // ExtraWidth (when given); an empty list rolls up without a choice,
    // otherwise RollDown.
    void RollDownList(QWidget *AnOwnerControl, QWidget *AlignmentControl);
    // An empty filter rolls up without a choice; otherwise FillList with it,
    // the width as above, and roll up without a choice when nothing matched,
    // else RollDown.
    void RollDownFilter(QWidget *AnOwnerControl, QWidget *AlignmentControl, const QString &sFilter);
    // Refills the list: all Items, or those whose lower-cased text begins
    // with the lower-cased Filter, in Items order; the panel's height becomes
    // ItemHeight() times the rows (at most 8) plus 4.
    void FillList(const QString &Filter = QString());
    // The selected line, empty when none is selected.
    QString Selection() const;
    int ItemHeight() const;
    QListWidget *ListBox() const { return FListBox; }

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    void SetWidthFrom(QWidget *AlignmentControl);
    // Nothing to show: an open panel rolls up, a closed one still tells the
    // owner, as for a cancel.
    void CancelEmpty();

    QListWidget *FListBox = nullptr;
};
