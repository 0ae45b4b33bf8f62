/*
 * Plays a recorded macro in an editor, turns a packed shortcut code into its text, and runs the
 * "Edit & Run Macros" dialog over the stored macros. The dialog fills its list from Macros() and
 * keeps each macro's shortcut code in the item data of column 1. Rename, Delete and Assign write
 * their changes straight to the store. Run only records the choice and loads the macro into
 * MacroList; the caller plays it after the dialog is accepted. The run settings live in the
 * dialog's fields and are put back into the controls each time it is shown.
 */
#include "macrosedit.h"

#include "hooks.h"
#include "macros.h"

#include "easyedit.h"
#include "easysource.h"
#include "uitexts.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTreeWidget>
#include <QVBoxLayout>

std::function<bool(QWidget *, int &)> MacroShortcutDialogHook;
std::function<QString(int, const QString &)> ShortcutHolderHook;
std::function<void()> RebuildMacroShortcutsHook;
std::function<bool(QWidget *, QString &)> MacroNameInputHook;

int PlayMacro(TEasyEdit &Editor, int Count, bool ToEnd)
{
    TCustomEasyEditSource *s = Editor.EditSource();
    if (!s || s->MacroList().IsEmpty())
        return 0;
    int runs = 0;
    if (!ToEnd) {
        runs = std::max(1, Count);
        for (int i = 0; i < runs; ++i)
            s->PlayMacro();
    } else {
        // In ToEnd mode PlayMacroToEnd decides when to stop, from the caret line and the line
        // count after each run.
        runs = PlayMacroToEnd([s] { s->PlayMacro(); }, [&Editor] { return Editor.CurrentPosition().y(); },
                              [&Editor] { return Editor.LineCount(); });
    }
    // Focus goes back to the editor's host only when that host is a QWidget.
    if (QWidget *w = Editor.Host() ? dynamic_cast<QWidget *>(Editor.Host()) : nullptr)
        w->setFocus();
    return runs;
}

QString MacroShortcutText(int Sh)
{
    if (Sh == 0)
        return QString();
    QString t;
    if (Sh & 0x4000)
        t += QStringLiteral("Ctrl+");
    if (Sh & 0x2000)
        t += QStringLiteral("Shift+");
    if (Sh & 0x8000)
        t += QStringLiteral("Alt+");
    const int vk = Sh & 0xFF;
    if ((vk >= '0' && vk <= '9') || (vk >= 'A' && vk <= 'Z'))
        t += QChar(vk);
    else if (vk >= 112 && vk <= 135)
        t += QStringLiteral("F%1").arg(vk - 111);
    else
        t += QStringLiteral("#%1").arg(vk);
    return t;
}

TfmMacrosEdit::TfmMacrosEdit(QWidget *Parent) : QDialog(Parent)
{
    setObjectName(QStringLiteral("fmMacrosEdit"));
    setWindowTitle(QStringLiteral("Edit & Run Macros"));
    // The item data of column 1 keeps the raw shortcut code beside its text. Rename and
    // AssignShortcut pass that code back to UpdateMacro, so renaming keeps the macro's shortcut.
    MacroList.SetUndoOnlyChanges(true);
    auto *top = new QHBoxLayout(this);
    auto *left = new QVBoxLayout;
    lvMacros = new QTreeWidget(this);
    lvMacros->setObjectName(QStringLiteral("lvMacros"));
    lvMacros->setHeaderLabels({QStringLiteral("Macro"), QStringLiteral("Shortcut")});
    lvMacros->setRootIsDecorated(false);
    lvMacros->header()->resizeSection(0, 200);
    left->addWidget(lvMacros, 1);
    auto *group = new QGroupBox(QStringLiteral("Run Macro"), this);
    auto *gl = new QVBoxLayout(group);
    auto *row = new QHBoxLayout;
    rbRunTimes = new QRadioButton(QStringLiteral("Specified number of times:"), group);
    rbRunTimes->setChecked(true);
    sedRunCnt = new QSpinBox(group);
    sedRunCnt->setRange(1, 99999);
    sedRunCnt->setValue(1);
    row->addWidget(rbRunTimes);
    row->addWidget(sedRunCnt);
    row->addStretch(1);
    rbEndOfFile = new QRadioButton(QStringLiteral("Run until the end of file"), group);
    gl->addLayout(row);
    gl->addWidget(rbEndOfFile);
    left->addWidget(group);
    top->addLayout(left, 1);
    auto *right = new QVBoxLayout;
    btnOk = new QPushButton(QStringLiteral("Run"), this);
    btnRename = new QPushButton(QStringLiteral("Rename"), this);
    btnDelete = new QPushButton(QStringLiteral("Delete"), this);
    btnAssign = new QPushButton(QStringLiteral("Assign Shortcut..."), this);
    btnCancel = new QPushButton(QStringLiteral("Close"), this);
    btnOk->setDefault(true);
    for (QPushButton *b : {btnOk, btnRename, btnDelete, btnAssign})
        right->addWidget(b);
    right->addStretch(1);
    right->addWidget(btnCancel);
    top->addLayout(right);

    for (const TRecMacrosSignature &m : Macros().ReadMacrosTitles())
        new QTreeWidgetItem(lvMacros, {m.Name, MacroShortcutText(m.Sh)});
    for (int i = 0; i < lvMacros->topLevelItemCount(); ++i)
        lvMacros->topLevelItem(i)->setData(1, Qt::UserRole, Macros().ReadMacrosTitles().value(i).Sh);

    connect(lvMacros, &QTreeWidget::itemSelectionChanged, this, [this] { UpdateButtons(); });
    connect(lvMacros, &QTreeWidget::itemDoubleClicked, this, [this] { Run(); });
    // Editing the count picks the "times" mode.
    connect(sedRunCnt, &QSpinBox::valueChanged, this, [this] { rbRunTimes->setChecked(true); });
    connect(btnOk, &QPushButton::clicked, this, [this] { Run(); });
    connect(btnRename, &QPushButton::clicked, this, [this] { Rename(); });
    connect(btnDelete, &QPushButton::clicked, this, [this] { Delete(); });
    connect(btnAssign, &QPushButton::clicked, this, [this] { AssignShortcut(); });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    UpdateButtons();
    resize(480, 320);
}

void TfmMacrosEdit::showEvent(QShowEvent *e)
{
    ApplySettings();
    QDialog::showEvent(e);
}

void TfmMacrosEdit::ApplySettings()
{
    rbRunTimes->setChecked(gbRunTimes);
    rbEndOfFile->setChecked(!gbRunTimes);
    // The blocker stops setValue from firing valueChanged, which would check rbRunTimes and undo
    // the end-of-file choice made just above.
    const QSignalBlocker b(sedRunCnt);
    sedRunCnt->setValue(std::max(1, giRunTimes));
    for (int i = 0; i < lvMacros->topLevelItemCount(); ++i)
        if (lvMacros->topLevelItem(i)->text(0) == gsLastUsed) {
            lvMacros->setCurrentItem(lvMacros->topLevelItem(i));
            lvMacros->topLevelItem(i)->setSelected(true);
        }
    UpdateButtons();
}

void TfmMacrosEdit::UpdateButtons()
{
    const bool any = lvMacros->topLevelItemCount() > 0;
    btnOk->setEnabled(!lvMacros->selectedItems().isEmpty());
    btnRename->setEnabled(any);
    btnDelete->setEnabled(any);
    btnAssign->setEnabled(any && bool(MacroShortcutDialogHook));
}

void TfmMacrosEdit::Run()
{
    if (lvMacros->selectedItems().isEmpty())
        return;
    gsLastUsed = lvMacros->selectedItems().first()->text(0);
    giRunTimes = sedRunCnt->value();
    gbRunTimes = rbRunTimes->isChecked();
    // Loads the named macro into MacroList and closes with Accepted. The settings are saved first,
    // so the next showing restores them.
    QString title = gsLastUsed;
    Macros().ReadMacro(title, -1, MacroList, gbSaveMacroAfterExec);
    accept();
}

static QTreeWidgetItem *ChosenItem(QTreeWidget *List)
{
    if (List->selectedItems().isEmpty() && List->topLevelItemCount() > 0) {
        List->setCurrentItem(List->topLevelItem(0));
        List->topLevelItem(0)->setSelected(true);
    }
    return List->selectedItems().size() == 1 ? List->selectedItems().first() : nullptr;
}

void TfmMacrosEdit::Rename()
{
    QTreeWidgetItem *item = ChosenItem(lvMacros);
    if (!item)
        return;
    const QString old = item->text(0);
    QString name = old;
    const bool ok = MacroNameInputHook ? MacroNameInputHook(this, name) : [&] {
        bool accepted = false;
        name = QInputDialog::getText(this, QStringLiteral("Enter Value"), QStringLiteral("Macro Name:"),
                                     QLineEdit::Normal, old, &accepted);
        return accepted;
    }();
    // A cancelled, unchanged or empty name leaves everything as it was.
    if (!ok || name == old || name.isEmpty())
        return;
    if (Macros().MacroExists(name)) {
        DocumentPrompt(TDocPromptKind::Information,
                       QStringLiteral("A macro with the specified name already exists. Please enter a different name."),
                       dpbOk);
        return;
    }
    // The list text changes only when the store accepts the rename.
    if (Macros().UpdateMacro(old, name, item->data(1, Qt::UserRole).toInt()))
        item->setText(0, name);
}

void TfmMacrosEdit::Delete()
{
    QTreeWidgetItem *item = ChosenItem(lvMacros);
    if (!item)
        return;
    const QString name = item->text(0);
    if (DocumentPrompt(TDocPromptKind::Question,
                       QStringLiteral("Are you sure you want to delete the selected Macro?") + QStringLiteral(" - ") +
                           name,
                       dpbYes | dpbNo) == dpbNo)
        return;
    Macros().DeleteByName(name);
    delete item;
    if (RebuildMacroShortcutsHook)
        RebuildMacroShortcutsHook();
    // Deleting the last macro disables the buttons.
    UpdateButtons();
}

void TfmMacrosEdit::AssignShortcut()
{
    QTreeWidgetItem *item = ChosenItem(lvMacros);
    if (!item || !MacroShortcutDialogHook)
        return;
    int sh = item->data(1, Qt::UserRole).toInt();
    const QString name = item->text(0);
    // Reopens the shortcut dialog, starting from the last chosen key, until the key is free or
    // cleared (0). A key that this same macro already holds counts as free. Cancelling at any
    // point returns without changing anything.
    for (;;) {
        if (!MacroShortcutDialogHook(this, sh))
            return;
        QString holder = ShortcutHolderHook ? ShortcutHolderHook(sh, name) : Macros().ReadMacroNameByShortCut(sh);
        if (holder == name)
            holder.clear();
        if (sh == 0 || holder.isEmpty())
            break;
        DocumentPrompt(TDocPromptKind::Information, QString(txtMacroKeyTaken).replace(QLatin1String("%s"), holder),
                       dpbOk);
    }
    item->setText(1, MacroShortcutText(sh));
    item->setData(1, Qt::UserRole, sh);
    // Keeps the name and stores only the new shortcut. The key table is then rebuilt so the new
    // key takes effect.
    Macros().UpdateMacro(name, name, sh);
    if (RebuildMacroShortcutsHook)
        RebuildMacroShortcutsHook();
}
