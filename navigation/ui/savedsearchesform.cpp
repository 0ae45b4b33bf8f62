/*
 * Edits the saved searches held in WorkItems, which the list widget mirrors row for row. Every
 * edit changes WorkItems and the list at the same index, so the two stay aligned. showEvent
 * rebuilds the list from WorkItems on each show, so WorkItems has to be filled before the dialog
 * is shown. Renaming asks through the TfmFind::AskSearchName hook, and Close accepts the dialog.
 */
#include "savedsearchesform.h"

#include "findwindow.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

TfmSavedSearches::TfmSavedSearches(QWidget *Owner) : QDialog(Owner)
{
    setObjectName(QStringLiteral("fmSavedSearches"));
    setWindowTitle(QStringLiteral("Saved Searches"));
    auto *layout = new QHBoxLayout(this);
    List = new QListWidget(this);
    List->setObjectName(QStringLiteral("List"));
    layout->addWidget(List, 1);
    auto *buttons = new QVBoxLayout;
    layout->addLayout(buttons);
    auto button = [this, buttons](const char *Name, const QString &Caption) {
        auto *b = new QPushButton(Caption, this);
        b->setObjectName(QLatin1String(Name));
        // With auto-default off, a focused button does not become the default, so Enter does not
        // rename or delete.
        b->setAutoDefault(false);
        buttons->addWidget(b);
        return b;
    };
    btnRename = button("btnRename", QStringLiteral("Rename"));
    btnUp = button("btnUp", QStringLiteral("\u2191"));
    btnDown = button("btnDown", QStringLiteral("\u2193"));
    btnDelete = button("btnDelete", QStringLiteral("Delete"));
    buttons->addStretch(1);
    btnClose = button("btnClose", QStringLiteral("Close"));
    connect(btnRename, &QPushButton::clicked, this, &TfmSavedSearches::Rename);
    connect(List, &QListWidget::itemDoubleClicked, this, [this] { Rename(); });
    connect(btnUp, &QPushButton::clicked, this, [this] { MoveSelected(-1); });
    connect(btnDown, &QPushButton::clicked, this, [this] { MoveSelected(1); });
    connect(btnDelete, &QPushButton::clicked, this, &TfmSavedSearches::DeleteSelected);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);
    // Any change of the current row updates the enabled state of the buttons.
    connect(List, &QListWidget::currentRowChanged, this, [this] { UpdateButtons(); });
}

void TfmSavedSearches::showEvent(QShowEvent *Event)
{
    QDialog::showEvent(Event);
    // The list is refilled from WorkItems each time, dropping rows from an earlier showing.
    List->clear();
    for (const TSavedFind &f : std::as_const(WorkItems))
        List->addItem(f.Name);
    UpdateButtons();
}

void TfmSavedSearches::UpdateButtons()
{
    // currentRow() is -1 when nothing is selected. Up needs a row above and Down a row below: with
    // 3 rows, row 2 disables Down.
    const int i = List->currentRow();
    btnUp->setEnabled(i > 0);
    btnDown->setEnabled(i >= 0 && i < List->count() - 1);
    btnRename->setEnabled(i >= 0);
    btnDelete->setEnabled(i >= 0);
}

void TfmSavedSearches::Rename()
{
    const int i = List->currentRow();
    if (i < 0 || i >= WorkItems.size())
        return;
    QString name = WorkItems[i].Name;
    // The hook may be unset; without it, or when the question is cancelled, the name stays as it
    // was.
    if (TfmFind::AskSearchName && TfmFind::AskSearchName(this, name)) {
        WorkItems[i].Name = name;
        List->item(i)->setText(name);
    }
    UpdateButtons();
}

void TfmSavedSearches::MoveSelected(int Delta)
{
    // Delta is -1 or 1. For example, row 0 with -1 gives j = -1, so nothing moves.
    const int i = List->currentRow(), j = i + Delta;
    if (i < 0 || j < 0 || j >= WorkItems.size())
        return;
    WorkItems.swapItemsAt(i, j);
    // Only the texts are swapped, so the list items stay where they are while matching the swapped
    // WorkItems.
    const QString a = List->item(i)->text();
    List->item(i)->setText(List->item(j)->text());
    List->item(j)->setText(a);
    // The selection follows the moved entry, so repeated clicks keep moving it.
    List->setCurrentRow(j);
    UpdateButtons();
}

void TfmSavedSearches::DeleteSelected()
{
    const int i = List->currentRow();
    if (i < 0 || i >= WorkItems.size())
        return;
    WorkItems.removeAt(i);
    // takeItem hands the item over to the caller, so it is deleted here.
    delete List->takeItem(i);
    if (List->count() > 0)
        List->setCurrentRow(std::min(i, List->count() - 1));
    UpdateButtons();
}
