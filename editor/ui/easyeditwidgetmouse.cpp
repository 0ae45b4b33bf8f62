// The editor widget's mouse side: button events into the core, dragging text
// out (QDrag) and dropping text in, the hand cursor, URL opening, the hint over
// folded blocks, and message boxes for the core's questions.
#include "easyeditwidget.h"

#include <QDesktopServices>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QToolTip>
#include <QUrl>

namespace {

// Format key whose presence marks a dragged block as a column block; its content is only the flag
// value "1".
const QString kColumnMime = QStringLiteral("application/x-vellumo-column-block");

// Turns a Qt button into the bit the core's MouseDown and MouseUp take: left 1, right 2, middle 4.
// Any other button gives 0.
int ButtonOf(Qt::MouseButton b)
{
    switch (b) {
    case Qt::LeftButton: return 1;
    case Qt::RightButton: return 2;
    case Qt::MiddleButton: return 4;
    default: return 0;
    }
}

} // namespace

// Maps Qt modifiers onto the editor's shift bits, and Meta is dropped. For example, Ctrl+Shift
// gives EasyShift|EasyCtrl = 5, the same set the key bindings are looked up with.
TEasyShiftState MouseShiftOf(Qt::KeyboardModifiers m)
{
    TEasyShiftState s = 0;
    if (m & Qt::ShiftModifier)
        s |= EasyShift;
    if (m & Qt::AltModifier)
        s |= EasyAlt;
    if (m & Qt::ControlModifier)
        s |= EasyCtrl;
    return s;
}

namespace {

// Questions of the editor as message boxes placed where the editor asks.
class TMessageBoxPrompt : public IEasyUserPrompt
{
public:
    explicit TMessageBoxPrompt(QWidget *Parent) : FParent(Parent) {}
    // Builds a modal box holding only the buttons whose bits are set in Buttons, added in the
    // order Yes, No, All, Cancel, Ok. It returns the bit of the button that was clicked.
    TEasyPromptButton Ask(TEasyPromptKind Kind, const QString &Text, uint8_t Buttons, const QPoint *ScreenPos) override
    {
        QMessageBox box(FParent);
        box.setText(Text);
        box.setIcon(Kind == TEasyPromptKind::pkError          ? QMessageBox::Critical
                    : Kind == TEasyPromptKind::pkConfirmation ? QMessageBox::Question
                                                              : QMessageBox::Information);
        QAbstractButton *yes = nullptr, *no = nullptr, *cancel = nullptr, *all = nullptr, *ok = nullptr;
        if (Buttons & pbYes)
            yes = box.addButton(QMessageBox::Yes);
        if (Buttons & pbNo)
            no = box.addButton(QMessageBox::No);
        if (Buttons & pbAll)
            all = box.addButton(QStringLiteral("All"), QMessageBox::YesRole);
        if (Buttons & pbCancel)
            cancel = box.addButton(QMessageBox::Cancel);
        if (Buttons & pbOk)
            ok = box.addButton(QMessageBox::Ok);
        // When ScreenPos is given, the box is moved to that screen point before it is shown.
        if (ScreenPos)
            box.move(*ScreenPos);
        box.exec();
        QAbstractButton *c = box.clickedButton();
        if (c && c == yes)
            return pbYes;
        if (c && c == no)
            return pbNo;
        if (c && c == all)
            return pbAll;
        if (c && c == ok)
            return pbOk;
        (void)cancel;
        // A click on Cancel, or closing the box with no click, ends here: the result is pbCancel
        // if Cancel was offered, otherwise pbOk.
        return (Buttons & pbCancel) ? pbCancel : pbOk;
    }

private:
    QWidget *FParent;
};

} // namespace

// Mouse tracking lets move events reach the viewport with no button held. Drops are accepted on
// the widget and on its viewport. The prompt is owned here and only lent to the core as a raw
// pointer, so it lives exactly as long as this widget.
void TEasyEditWidget::InitMouse()
{
    viewport()->setMouseTracking(true);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    FPrompt = std::make_unique<TMessageBoxPrompt>(this);
    FEditor->SetUserPrompt(FPrompt.get());
}

void TEasyEditWidget::mousePressEvent(QMouseEvent *e)
{
    // Focus is taken before the core sees the press, so keys typed after a click go to this
    // editor.
    setFocus(Qt::MouseFocusReason);
    const QPoint p = e->position().toPoint();
    // The last argument false marks a single press; the double-click handler passes true.
    FEditor->MouseDown(ButtonOf(e->button()), MouseShiftOf(e->modifiers()), p.x(), p.y(), false);
    e->accept();
}

void TEasyEditWidget::mouseDoubleClickEvent(QMouseEvent *e)
{
    const QPoint p = e->position().toPoint();
    // Qt delivers the first press and release before this event, so the core now gets a second
    // MouseDown flagged as a double click, followed by DblClick.
    FEditor->MouseDown(ButtonOf(e->button()), MouseShiftOf(e->modifiers()), p.x(), p.y(), true);
    FEditor->DblClick();
    e->accept();
}

void TEasyEditWidget::mouseReleaseEvent(QMouseEvent *e)
{
    const QPoint p = e->position().toPoint();
    FEditor->MouseUp(ButtonOf(e->button()), MouseShiftOf(e->modifiers()), p.x(), p.y());
    e->accept();
}

bool TEasyEditWidget::OpenUrl(const QString &Url)
{
    // StrictMode makes malformed text invalid instead of repairing it, so such text returns false
    // without reaching the desktop.
    const QUrl u(Url, QUrl::StrictMode);
    if (!u.isValid())
        return false;
    // Web, ftp and mail addresses only, whoever asks.
    const QString scheme = u.scheme().toLower();
    // The scheme is lower-cased first, so "HTTPS:" passes, while file, javascript or any other
    // scheme returns false.
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https") && scheme != QLatin1String("ftp") &&
        scheme != QLatin1String("mailto"))
        return false;
    return QDesktopServices::openUrl(u);
}

void TEasyEditWidget::SetCursorShape(int Shape)
{
    // Shape 91 gives the pointing hand, 2 the drag-move cursor, and every other value the I-beam.
    viewport()->setCursor(Shape == 91 ? Qt::PointingHandCursor : Shape == 2 ? Qt::DragMoveCursor : Qt::IBeamCursor);
}

QMimeData *TEasyEditWidget::CreateDragData(const QString &Text, bool ColumnBlock)
{
    // The caller owns the object; StartDrag hands it to QDrag. Plain text is always set so that
    // other programs can take the drop, and DropData reads the column flag back with hasFormat.
    auto *data = new QMimeData;
    data->setText(Text);
    if (ColumnBlock)
        data->setData(kColumnMime, QByteArray("1"));
    return data;
}

void TEasyEditWidget::StartDrag(const QString &Text, bool ColumnBlock)
{
    auto *drag = new QDrag(this);
    drag->setMimeData(CreateDragData(Text, ColumnBlock));
    // exec blocks until the drop ends, with Move as the default action. The action the target
    // reports then decides in FinishDrag whether the source text is deleted.
    FinishDrag(drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::MoveAction));
}

void TEasyEditWidget::FinishDrag(Qt::DropAction Action)
{
    // A move into another editor takes the text away here.
    if (Action == Qt::MoveAction)
        FEditor->DeleteBlock();
}

// Returns the action to report to the drag's source. Nothing is inserted when the data is null,
// holds no text, or the editor is read-only.
Qt::DropAction TEasyEditWidget::DropData(const QMimeData *Data, QPoint Pos, bool Copy, bool FromSelf)
{
    if (!Data || !Data->hasText() || FEditor->ReadOnly())
        return Qt::IgnoreAction;
    if (FromSelf) {
        // inside one document: the selection moves (or is copied) to the drop point
        FEditor->SetPosByMouse(Pos.x(), Pos.y());
        // DropSelection gets true to move and false to copy. When it reports failure, the
        // selection is cleared so no stale block stays marked.
        if (!FEditor->DropSelection(!Copy))
            FEditor->SetSelType(TEasySelType::slNone);
        return Qt::IgnoreAction; // nothing more for the drag's source to do
    }
    // Text from another source clears the selection first, then is inserted at Pos, as a column
    // block when the column format is present.
    FEditor->SetSelType(TEasySelType::slNone);
    FEditor->DropText(Data->text(), Pos, Data->hasFormat(kColumnMime));
    // MoveAction makes a source editor's FinishDrag delete its block; CopyAction leaves the block
    // in place.
    return Copy ? Qt::CopyAction : Qt::MoveAction;
}

void TEasyEditWidget::dragEnterEvent(QDragEnterEvent *e)
{
    // Leaving the event unaccepted refuses the drag over a read-only editor or for data without
    // text.
    if (e->mimeData()->hasText() && !FEditor->ReadOnly())
        e->acceptProposedAction();
}

void TEasyEditWidget::dragMoveEvent(QDragMoveEvent *e)
{
    if (e->mimeData()->hasText() && !FEditor->ReadOnly())
        e->acceptProposedAction();
}

void TEasyEditWidget::dropEvent(QDropEvent *e)
{
    // Holding Ctrl at drop time copies instead of moving.
    const bool copy = e->modifiers() & Qt::ControlModifier;
    const Qt::DropAction a = DropData(e->mimeData(), e->position().toPoint(), copy, e->source() == this);
    // A refused drop from another source is left unaccepted.
    if (a == Qt::IgnoreAction && e->source() != this)
        return;
    // A drop from this widget reports CopyAction, so this widget's own FinishDrag does not delete
    // the block that DropSelection has already moved.
    e->setDropAction(a == Qt::IgnoreAction ? Qt::CopyAction : a);
    e->accept();
}

void TEasyEditWidget::ShowHint(const QString &Text, QPoint Pos)
{
    // showText takes global coordinates, so Pos is mapped from the viewport. The text is
    // HTML-escaped and wrapped in pre, so its markup characters, spaces and line breaks show as
    // they are.
    QToolTip::showText(viewport()->mapToGlobal(Pos), QStringLiteral("<pre>%1</pre>").arg(Text.toHtmlEscaped()),
                       viewport());
    FHintShown = true;
}

void TEasyEditWidget::HideHint()
{
    // The flag keeps this widget from hiding a tool tip it did not show.
    if (FHintShown)
        QToolTip::hideText();
    FHintShown = false;
}

// The tool tip can close on its own, so both this widget's flag and Qt's visibility must hold.
bool TEasyEditWidget::HintVisible() const { return FHintShown && QToolTip::isVisible(); }
