/*
 * Runs the Web toolbar's URL box and the open-from-web commands. Open URL and Open from Web trim
 * or take an address, move it to the top of the window's RecentUrls history, refill the box from
 * that history, then open an existing file or start a download. Run also puts the address in the
 * history and refills the box, but hands the address to the desktop instead. The box, the Open URL
 * dialog and Run share that one history list, owned by the window's environment, so every change
 * to it is followed by a refill. An event filter on the box and its line edit turns Enter into
 * Open URL.
 */
#include "cmd_openurl.h"

#include "cmd_everyday.h"
#include "dataactions.h"
#include "mainform.h"
#include "openurl.h"
#include "qf_documents.h"
#include "smallforms.h"
#include "storedlists.h"

#include <QComboBox>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>

namespace {

// The box is looked up by object name on each call. The result is null when the window has no such
// box or it is not a QComboBox, and every caller checks for that.
QComboBox *UrlBox(TQuarnfold &Window)
{
    return qobject_cast<QComboBox *>(Window.BoxByName(QStringLiteral("cbxURL")));
}

// The box lists the history and shows Text.
void RefillBox(QComboBox *Box, const QStringList &History, const QString &Text)
{
    if (!Box)
        return;
    // Signals are blocked so the clear, refill and text change below do not reach the box's
    // listeners as user edits; the blocker restores them when it leaves scope.
    const QSignalBlocker block(Box);
    Box->clear();
    Box->addItems(History);
    // No item is current, so the text set next is shown as given rather than the first history
    // entry that adding items selects.
    Box->setCurrentIndex(-1);
    Box->setEditText(Text);
}

// An existing file opens; any other address is downloaded.
void OpenAddress(const QString &Text)
{
    const QFileInfo info(Text);
    // Only a path naming an existing regular file counts, relative to the working folder; a
    // folder, a missing path or any address falls through to the download.
    if (info.isFile()) {
        OpenFile(info.absoluteFilePath(), false);
        return;
    }
    // An exception from starting the download goes no further, so the command or Enter handler
    // that called this never throws.
    try {
        StartOpenUrlDownload(Text);
    } catch (...) {
        // A download that cannot start says nothing more.
    }
}

// Enter in the URL box runs Open URL.
class TUrlBoxKeys : public QObject
{
public:
    // Parented to the box, so the filter is deleted with it; the window and box are held through
    // QPointer because either may be destroyed first.
    TUrlBoxKeys(TQuarnfold &Window, QComboBox *Box)
        : QObject(Box), FWindow(&Window), FBox(Box)
    {
    }

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override
    {
        if (Event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(Event)->key();
            // Return and keypad Enter both count; the key is consumed so the combo box does not
            // act on it too, and every other event goes to the default handling.
            if ((key == Qt::Key_Return || key == Qt::Key_Enter) && FWindow && FBox) {
                OpenURLFromCombobox(*FWindow, FBox);
                return true;
            }
        }
        return QObject::eventFilter(Watched, Event);
    }

private:
    QPointer<TQuarnfold> FWindow;
    QPointer<QComboBox> FBox;
};

}

void OpenURLFromCombobox(TQuarnfold &Window, QComboBox *Box)
{
    if (!Box)
        return;
    // Surrounding spaces are dropped, so text that is only spaces does nothing.
    const QString text = Box->currentText().trimmed();
    if (text.isEmpty())
        return;
    QStringList &history = Window.Environment.RecentUrls.Items;
    // The address goes to the top of the shared history before the refill, so the box lists it
    // first and still shows it as its text.
    PromoteToListTop(history, text);
    RefillBox(Box, history, text);
    OpenAddress(text);
}

void OpenFileFromUrlWithDialog(TQuarnfold &Window)
{
    QStringList &history = Window.Environment.RecentUrls.Items;
    // Kept alive after closing so Url can be read once exec returns; the QPointer is checked in
    // case the dialog was destroyed during exec, which leaves the text empty and ends the command.
    QPointer<TfmURL> dialog = new TfmURL(&Window);
    dialog->setAttribute(Qt::WA_DeleteOnClose, false);
    dialog->SetHistory(history);
    const bool ok = dialog->exec() == QDialog::Accepted;
    const QString text = dialog ? dialog->Url() : QString();
    delete dialog;
    if (!ok || text.isEmpty())
        return;
    PromoteToListTop(history, text);
    // The main window's box lists the new history but keeps the text it had, not the dialog's
    // address.
    if (QComboBox *box = UrlBox(Window))
        RefillBox(box, history, box->currentText());
    OpenAddress(text);
}

void BindOpenUrlCommands(TQuarnfold &Window, TDataActions &Actions)
{
    QComboBox *box = UrlBox(Window);
    if (box) {
        box->setEnabled(true);
        box->setEditable(true);
        // NoInsert stops the combo box from adding typed entries itself; its list comes only from
        // the history through RefillBox.
        box->setInsertPolicy(QComboBox::NoInsert);
        RefillBox(box, Window.Environment.RecentUrls.Items, QString());
        // One filter object serves both the box and its line edit, since an editable combo box's
        // key presses reach the line edit.
        auto *keys = new TUrlBoxKeys(Window, box);
        box->installEventFilter(keys);
        if (box->lineEdit())
            box->lineEdit()->installEventFilter(keys);
    }
    // The lambdas capture a QPointer, not the reference, so an action fired after the window is
    // destroyed does nothing.
    QPointer<TQuarnfold> window = &Window;
    if (TAction *a = Actions.FindAction(QStringLiteral("ActOpenURL")))
        a->SetOnExecute([window](TAction &) {
            if (window)
                OpenURLFromCombobox(*window, UrlBox(*window));
        });
    if (TAction *a = Actions.FindAction(QStringLiteral("ActOpenURLMenu")))
        a->SetOnExecute([window](TAction &) {
            if (window)
                OpenFileFromUrlWithDialog(*window);
        });
    if (TAction *a = Actions.FindAction(QStringLiteral("ActOpenURL2")))
        a->SetOnExecute([window](TAction &) {
            if (!window)
                return;
            QComboBox *b = UrlBox(*window);
            const QString text = b ? b->currentText().trimmed() : QString();
            if (text.isEmpty())
                return;
            // Run keeps every entry, an equal older one included.
            QStringList &history = window->Environment.RecentUrls.Items;
            history.prepend(text);
            RefillBox(b, history, text);
            // The address is handed to the desktop as it stands; nothing is downloaded or opened
            // as a document.
            ShellOpenReportErrors(text);
        });
    if (TAction *a = Actions.FindAction(QStringLiteral("ActStopURL")))
        a->SetOnExecute([](TAction &) {
            // An exception from stopping goes no further, so the command never throws.
            try {
                StopOpenUrlDownload();
            } catch (...) {
            }
        });
}
