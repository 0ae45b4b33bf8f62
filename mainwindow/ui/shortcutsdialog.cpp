/*
 * Provides the Keyboard Shortcuts dialog, the Assign Shortcut dialog with its capture box, and the
 * macro editor's shortcut services. TfmShortcuts keeps FRows as its model, and Fill rebuilds the
 * tree from it, so after each Fill the top-level item i shows FRows[i]. Sorting and searching work
 * on FRows and then select by index. AssignShortcut asks for a key through AskShortcut, checks it
 * against the user table and the other rows, and sets FChanged. done writes the file only when
 * something changed and no save has happened yet.
 */
#include "shortcutsdialog.h"

#include "dataactions.h"
#include "keyroutingfilter.h"
#include "macrosedit.h"
#include "uitexts.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

// When set, AskShortcut calls this instead of showing TfmShortcutAssign.
std::function<bool(QWidget *, TShortCut &)> AssignShortcutDialogHook;
// When set, AskTakeOver calls this instead of showing a message box.
std::function<bool(QWidget *, const QString &)> ShortcutTakeOverHook;

// ---- capture box

TShortcutCaptureBox::TShortcutCaptureBox(QWidget *Parent) : QLineEdit(Parent)
{
    setReadOnly(true);
    // The key routing leaves this box every key (see keyroutingfilter.h).
    setProperty("vellumoKeyRole", QStringLiteral("KeyCapture"));
    // Shown whenever the box is empty, for instance after Backspace cleared it.
    setPlaceholderText(QStringLiteral("None"));
}

void TShortcutCaptureBox::SetShortCut(TShortCut Value)
{
    FShortCut = Value;
    setText(ShortCutToText(Value));
}

bool TShortcutCaptureBox::event(QEvent *Event)
{
    // Tab with a modifier is a combination; plain Tab still moves the focus.
    if (Event->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(Event);
        if ((k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab) &&
            (k->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            // Passed straight to keyPressEvent and consumed, so the combination is recorded
            // instead of moving the focus.
            keyPressEvent(k);
            return true;
        }
    }
    if (Event->type() == QEvent::ShortcutOverride) {
        // Accepting ShortcutOverride stops application shortcuts from firing, so every combination
        // arrives here as a KeyPress.
        Event->accept();
        return true;
    }
    return QLineEdit::event(Event);
}

void TShortcutCaptureBox::keyPressEvent(QKeyEvent *Event)
{
    const int key = Event->key();
    // Meta does not count as a modifier here, so Meta+Space behaves like plain Space.
    const bool modifier = Event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    switch (key) {
    // A modifier alone records nothing; the old value stays until a non-modifier key arrives.
    case Qt::Key_Shift: case Qt::Key_Control: case Qt::Key_Alt: case Qt::Key_Meta: case Qt::Key_AltGr:
        Event->accept();
        return;
    case Qt::Key_Backspace:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        // The special meanings apply only without Shift, Ctrl or Alt; with a modifier held these
        // keys fall through and are recorded, for example Ctrl+Space.
        if (!modifier) {
            if (key == Qt::Key_Backspace)
                SetShortCut(0);
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                // Ignoring the event lets it propagate to the dialog, whose default button then
                // accepts.
                Event->ignore(); // the dialog's default button
                return;
            }
            Event->accept();
            return;
        }
        break;
    default:
        break;
    }
    // A zero result leaves the box unchanged, but the key is still accepted so nothing else acts
    // on it.
    const TShortCut sc = ShortCutFromKeyEvent(*Event);
    if (sc)
        SetShortCut(sc);
    Event->accept();
}

// ---- Assign Shortcut

TfmShortcutAssign::TfmShortcutAssign(QWidget *Parent) : QDialog(Parent)
{
    setWindowTitle(QStringLiteral("Assign Shortcut"));
    auto *layout = new QVBoxLayout(this);
    lblPrompt = new QLabel(QStringLiteral("Press desired shortcut key combination."), this);
    hkShortcut = new TShortcutCaptureBox(this);
    auto *buttons = new QDialogButtonBox(this);
    btnOk = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    btnCancel = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    // The default button is what accepts when the capture box ignores Enter.
    btnOk->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(lblPrompt);
    layout->addWidget(hkShortcut);
    layout->addWidget(buttons);
}

void TfmShortcutAssign::showEvent(QShowEvent *Event)
{
    QDialog::showEvent(Event);
    // The focus moves to the capture box on every show, so the first key press is recorded without
    // a click.
    hkShortcut->setFocus();
}

bool AskShortcut(QWidget *Owner, TShortCut &ShortCut)
{
    // The hook replaces the whole dialog and is responsible for updating ShortCut itself.
    if (AssignShortcutDialogHook)
        return AssignShortcutDialogHook(Owner, ShortCut);
    TfmShortcutAssign dlg(Owner);
    dlg.hkShortcut->SetShortCut(ShortCut);
    // When cancelled, ShortCut keeps its starting value.
    if (dlg.exec() != QDialog::Accepted)
        return false;
    ShortCut = dlg.hkShortcut->ShortCut();
    return true;
}

static bool AskTakeOver(QWidget *Owner, const QString &Text)
{
    if (ShortcutTakeOverHook)
        return ShortcutTakeOverHook(Owner, Text);
    // CR LF pairs become LF for the message box; the hook receives the text unchanged.
    QString t = Text;
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return QMessageBox::information(Owner, Owner ? Owner->windowTitle() : QString(), t,
                                    QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

// ---- Keyboard Shortcuts

TfmShortcuts::TfmShortcuts(TDataActions &Module, QWidget *Parent) : QDialog(Parent), FModule(Module)
{
    setWindowTitle(QStringLiteral("Keyboard Shortcuts"));
    auto *layout = new QVBoxLayout(this);
    auto *findRow = new QHBoxLayout;
    auto *findLabel = new QLabel(QStringLiteral("&Find Command:"), this);
    edFind = new QLineEdit(this);
    findLabel->setBuddy(edFind);
    btnFindNext = new QPushButton(QStringLiteral("Find Next"), this);
    // No button in this dialog is auto-default, so Enter never clicks one; eventFilter decides
    // what Enter does instead.
    btnFindNext->setAutoDefault(false);
    findRow->addWidget(findLabel);
    findRow->addWidget(edFind, 1);
    findRow->addWidget(btnFindNext);
    layout->addLayout(findRow);

    lvShortcuts = new QTreeWidget(this);
    lvShortcuts->setColumnCount(2);
    lvShortcuts->setHeaderLabels({QStringLiteral("Command"), QStringLiteral("Shortcut")});
    lvShortcuts->setRootIsDecorated(false);
    lvShortcuts->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvShortcuts->setSelectionMode(QAbstractItemView::SingleSelection);
    lvShortcuts->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvShortcuts->header()->setSectionsClickable(true);
    lvShortcuts->header()->setSortIndicatorShown(false);
    lvShortcuts->setColumnWidth(0, 320);
    layout->addWidget(lvShortcuts, 1);

    auto *buttons = new QHBoxLayout;
    btnAssign = new QPushButton(QStringLiteral("Assign Shortcut..."), this);
    btnClose = new QPushButton(QStringLiteral("Close"), this);
    btnAssign->setAutoDefault(false);
    btnClose->setAutoDefault(false);
    buttons->addWidget(btnAssign);
    buttons->addStretch();
    buttons->addWidget(btnClose);
    layout->addLayout(buttons);
    resize(560, 480);

    // Every edit restarts the search at row 0, so typing selects the first matching row.
    connect(edFind, &QLineEdit::textChanged, this, [this] { FindFrom(0); });
    // The filters on the find box and the tree turn Enter into Find Next or Assign, so Enter does
    // not close the dialog.
    edFind->installEventFilter(this);
    lvShortcuts->installEventFilter(this);
    connect(btnFindNext, &QPushButton::clicked, this, &TfmShortcuts::FindNext);
    connect(lvShortcuts->header(), &QHeaderView::sectionClicked, this, &TfmShortcuts::SortBy);
    connect(lvShortcuts, &QTreeWidget::itemDoubleClicked, this, [this] { AssignShortcut(); });
    connect(lvShortcuts, &QTreeWidget::itemSelectionChanged, this,
            [this] { btnAssign->setEnabled(SelectedRow() >= 0); });
    connect(btnAssign, &QPushButton::clicked, this, &TfmShortcuts::AssignShortcut);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
    btnAssign->setEnabled(false);
}

void TfmShortcuts::LoadShortcuts()
{
    // FLoaded is set first so that SaveShortcuts may write; FChanged is reset because the rows are
    // fresh.
    FLoaded = true;
    FChanged = false;
    FRows = LoadShortcutRows(FModule);
    // A sort chosen through SortedColumn before loading is applied before the first Fill.
    if (SortedColumn >= 0)
        SortShortcutRows(FRows, SortedColumn, Descending);
    Fill();
    // The row whose Name equals ActionToSelect is selected; when no row matches, nothing is
    // selected.
    for (int i = 0; i < FRows.size(); ++i)
        if (FRows[i].Name == ActionToSelect)
            SelectRow(i);
}

void TfmShortcuts::Fill()
{
    const QString selected = SelectedRow() >= 0 ? FRows[SelectedRow()].Name : QString();
    lvShortcuts->clear();
    for (const TShortcutRow &r : FRows) {
        auto *item = new QTreeWidgetItem(lvShortcuts, {r.Caption, r.Shortcut});
        // The action name is kept in column 0's UserRole data.
        item->setData(0, Qt::UserRole, r.Name);
        if (r.Name == selected)
            lvShortcuts->setCurrentItem(item);
    }
}

int TfmShortcuts::SelectedRow() const
{
    const QList<QTreeWidgetItem *> sel = lvShortcuts->selectedItems();
    // The returned row is the item's top-level position, which indexes FRows directly.
    return sel.isEmpty() ? -1 : lvShortcuts->indexOfTopLevelItem(sel.first());
}

void TfmShortcuts::SelectRow(int Row)
{
    // Out-of-range rows, including -1, are ignored.
    if (Row < 0 || Row >= lvShortcuts->topLevelItemCount())
        return;
    QTreeWidgetItem *item = lvShortcuts->topLevelItem(Row);
    lvShortcuts->setCurrentItem(item);
    item->setSelected(true);
    lvShortcuts->scrollToItem(item);
}

void TfmShortcuts::SortBy(int Column)
{
    // Clicking the sorted column again flips the direction, while a different column starts
    // ascending; clicking column 1 twice sorts it ascending and then descending.
    Descending = Column == SortedColumn ? !Descending : false;
    SortedColumn = Column;
    SortShortcutRows(FRows, Column, Descending);
    Fill();
}

void TfmShortcuts::FindFrom(int Start)
{
    const int row = FindShortcutRow(FRows, edFind->text(), Start);
    // When nothing matches, the current selection is kept.
    if (row >= 0)
        SelectRow(row);
}

void TfmShortcuts::FindNext()
{
    const int sel = SelectedRow();
    // The search wraps around: with 10 rows and row 9 selected, or with no selection, it starts
    // again at row 0.
    FindFrom(sel < 0 || sel + 1 >= FRows.size() ? 0 : sel + 1);
}

void TfmShortcuts::AssignShortcut()
{
    const int row = SelectedRow();
    if (row < 0)
        return;
    // The dialog opens with the row's current key, converted back from its text.
    TShortCut sc = TextToShortCut(FRows[row].Shortcut);
    // Repeats until a key is settled or cleared; a cancel returns before FChanged is set, so
    // nothing counts as changed.
    for (;;) {
        if (!AskShortcut(this, sc))
            return;
        const QString text = ShortCutToText(sc);
        // A zero key, or one that has no text, clears the row.
        if (sc == 0 || text.isEmpty()) {
            FRows[row].Shortcut.clear();
            break;
        }
        TKBShortcutData holder;
        // A key held by anything other than an action cannot be taken over; the user is told who
        // holds it and is asked again.
        if (FindShortcut(sc, holder) && holder.AssignedType != kbsAction) {
            if (KeyboardHooks.ShowInformation)
                KeyboardHooks.ShowInformation(ShortcutTakenMessage(holder));
            else
                QMessageBox::information(this, windowTitle(),
                                         ShortcutTakenMessage(holder).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
            continue;
        }
        // When another row has the same text, it gives the key up only after Yes; No asks for a
        // key again.
        const int other = RowHoldingShortcut(FRows, text, row);
        if (other >= 0) {
            if (!AskTakeOver(this, QString(strShortcutExists).replace(QStringLiteral("%s"), FRows[other].Caption)))
                continue;
            FRows[other].Shortcut.clear();
            // Only the affected items are updated rather than refilled, so the order and the
            // selection stay as they are.
            lvShortcuts->topLevelItem(other)->setText(1, QString());
        }
        FRows[row].Shortcut = text;
        break;
    }
    // FChanged is set even when the same key is chosen again.
    FChanged = true;
    lvShortcuts->topLevelItem(row)->setText(1, FRows[row].Shortcut);
}

bool TfmShortcuts::SaveShortcuts()
{
    // FSaved is set before the check, so done never saves a second time, even after a refused
    // save.
    FSaved = true;
    if (!FLoaded)
        return false; // nothing was read, so nothing may replace the file
    return SaveShortcutRows(FRows, FileName, &FModule);
}

void TfmShortcuts::showEvent(QShowEvent *Event)
{
    // Loads only on the first show; showing the dialog again keeps the edits.
    if (!FLoaded)
        LoadShortcuts();
    QDialog::showEvent(Event);
}

void TfmShortcuts::done(int Result)
{
    // Closing without a change leaves the keyboard file as it was.
    if (!FSaved && FChanged)
        SaveShortcuts();
    QDialog::done(Result);
}

bool TfmShortcuts::eventFilter(QObject *Watched, QEvent *Event)
{
    if (Event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(Event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // Enter in the find box goes to the next match; Enter on the tree assigns a key to the
            // selected row.
            if (Watched == edFind)
                FindNext();
            else
                AssignShortcut();
            return true; // consumed: the dialog does not close
        }
    }
    return QDialog::eventFilter(Watched, Event);
}

bool RegenerateKeyboardFileFromDialog(TDataActions &Module, const QString &FileName)
{
    // The dialog is never shown: loading and then saving writes the file with the current keys,
    // and FileName is set before the save uses it.
    TfmShortcuts dlg(Module);
    dlg.FileName = FileName;
    dlg.LoadShortcuts();
    return dlg.SaveShortcuts();
}

void InstallMacroShortcutServices()
{
    // Bridges the macro editor's int key and TShortCut through AskShortcut; Sh changes only when
    // the dialog is accepted.
    MacroShortcutDialogHook = [](QWidget *Owner, int &Sh) {
        TShortCut sc = TShortCut(Sh);
        if (!AskShortcut(Owner, sc))
            return false;
        Sh = sc;
        return true;
    };
    ShortcutHolderHook = [](int Sh, const QString &Macro) {
        // The table is rebuilt first, so the lookup sees the latest assignments.
        RebuildShortcutTable();
        TKBShortcutData d;
        if (!FindShortcut(Sh, d))
            return QString();
        // Returns an empty string when no one holds the key; otherwise it returns the holder's
        // description.
        return d.AssignedType == kbsMacro && d.Description == Macro ? Macro : d.Description;
    };
    RebuildMacroShortcutsHook = [] { RebuildShortcutTable(); };
}
