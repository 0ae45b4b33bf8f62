/*
 * Desktop helpers. BrowseForFolder runs TFileChooser in folder mode and centres it on the active
 * window's screen. The scroll bar sizes come from the style. BeginDragIfItemSelected counts mouse
 * moves in the file-level MoveCounter and starts a drag through the installed starter, or else
 * through DefaultDrag. Dragging keeps a second drag from starting while one runs.
 */
#include "sysprocsui.h"

#include "filenames.h"
#include "openfiledialog.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QDrag>
#include <QFileDialog>
#include <QFileInfo>
#include <QListView>
#include <QMimeData>
#include <QScreen>
#include <QStyle>
#include <QTreeView>

namespace {

// Calls since the last drag start, capped at 3.
int MoveCounter = 0;
bool Dragging = false;

TDragStarter &Starter()
{
    static TDragStarter starter;
    return starter;
}

void DefaultDrag(QWidget *View)
{
    auto *view = qobject_cast<QAbstractItemView *>(View);
    // Only item views with a model and a selection model can drag. A model that gives no mime data
    // means no drag.
    if (!view || !view->model() || !view->selectionModel())
        return;
    const QModelIndexList indexes = view->selectionModel()->selectedIndexes();
    QMimeData *data = view->model()->mimeData(indexes);
    if (!data)
        return;
    auto *drag = new QDrag(view);
    drag->setMimeData(data);
    // exec blocks until the drop ends. Copy is the default action, and the QDrag is parented to
    // the view.
    drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::CopyAction);
}

} // namespace

bool BrowseForFolder(QString &Folder, const QString &Title, bool AllowNewFolder)
{
    TFileChooser dialog(QApplication::activeWindow(), Title, QString(), TFileChooser::PickFolder);
    if (!AllowNewFolder)
        dialog.setOption(QFileDialog::ReadOnly, true); // no new-folder button
    if (!Folder.isEmpty()) {
        dialog.Begin(Folder);
        QScreen *screen = QApplication::primaryScreen();
        if (QWidget *w = QApplication::activeWindow(); w && w->screen())
            screen = w->screen();
        if (screen) {
            const QRect area = screen->availableGeometry();
            // Before the dialog is shown, sizeHint may exceed size(), so the larger of each side
            // is used. Example: an area centre of (960, 540) with 800 × 600 puts the top-left at
            // (560, 240).
            const QSize size = dialog.sizeHint().expandedTo(dialog.size());
            dialog.move(area.center() - QPoint(size.width() / 2, size.height() / 2));
        }
    }
    if (dialog.exec() != QDialog::Accepted)
        return false;
    const QString chosen = dialog.ChosenFiles().value(0);
    // Anything that FileFacts does not report as a folder is refused, just like a cancel.
    if (chosen.isEmpty() || !FileFacts(chosen).IsFolder)
        return false;
    Folder = QDir::cleanPath(chosen);
    return true;
}

void SetWindowTranslucent(QWidget *Window, bool Translucent)
{
    if (Window)
        Window->setWindowOpacity(Translucent ? TranslucentAlpha / 255.0 : 1.0);
}

int HorzScrollBarHeight()
{
    // The same style metric gives both the horizontal bar's height and the vertical bar's width.
    return QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent);
}

int VertScrollBarWidth()
{
    return QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent);
}

bool BeginDragIfItemSelected(QWidget *Control, Qt::MouseButtons Buttons, int X, int Y)
{
    // The first two calls after a reset return false. The counter resets only when a drag is
    // attempted, so once it reaches 3 the next left-button move goes ahead.
    if (MoveCounter < 3)
        ++MoveCounter;
    if (Dragging || !Buttons.testFlag(Qt::LeftButton) || MoveCounter < 3)
        return false;
    MoveCounter = 0;
    auto *view = qobject_cast<QAbstractItemView *>(Control);
    if (!view && Control)
        view = qobject_cast<QAbstractItemView *>(Control->parentWidget());
    if (!view || !view->selectionModel())
        return false;
    bool selected = false;
    if (qobject_cast<QTreeView *>(view))
        selected = view->indexAt(QPoint(X, Y)).isValid();
    else
        selected = view->selectionModel()->hasSelection();
    if (!selected)
        return false;
    Dragging = true;
    struct Reset
    {
        // Reset clears Dragging even when the starter throws.
        ~Reset() { Dragging = false; }
    } reset;
    if (Starter())
        Starter()(view);
    else
        DefaultDrag(view);
    return true;
}

void SetDragStarter(TDragStarter Starter_)
{
    Starter() = std::move(Starter_);
}
