/*
 * Shows the layout names of the folder in a list beside Activate, Delete and Close buttons.
 * Activate, or a double click on an entry, puts the current entry's text in SelItem and ends the
 * dialog with OK. Delete removes the current layout through DeleteWorkspaceLayout and drops its
 * entry only when that call reports success. Close rejects the dialog and leaves SelItem
 * untouched.
 */
#include "layoutsdialog.h"

#include "workspacelayouts.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

TfmLayouts::TfmLayouts(const QString &Folder, QWidget *Parent) : QDialog(Parent), FFolder(Folder)
{
    setObjectName(QStringLiteral("fmLayouts"));
    setWindowTitle(QStringLiteral("Environment Layouts"));
    FList = new QListWidget(this);
    FList->setObjectName(QStringLiteral("lbLayouts"));
    FList->addItems(WorkspaceLayoutNames(Folder));
    // The first entry starts out current, so Activate or Enter works without a click first; an
    // empty folder leaves no current row.
    if (FList->count() > 0)
        FList->setCurrentRow(0);
    FActivate = new QPushButton(QStringLiteral("&Activate"), this);
    FActivate->setObjectName(QStringLiteral("btnActivate"));
    // As the default button, Enter in the list activates the current layout.
    FActivate->setDefault(true);
    FDelete = new QPushButton(QStringLiteral("&Delete"), this);
    FDelete->setObjectName(QStringLiteral("btnDelete"));
    auto *close = new QPushButton(QStringLiteral("&Close"), this);
    close->setObjectName(QStringLiteral("btnClose"));
    auto *buttons = new QVBoxLayout;
    buttons->addWidget(FActivate);
    buttons->addWidget(FDelete);
    buttons->addStretch();
    buttons->addWidget(close);
    auto *layout = new QHBoxLayout(this);
    layout->addWidget(FList, 1);
    layout->addLayout(buttons);
    connect(FActivate, &QPushButton::clicked, this, &TfmLayouts::Activate);
    connect(FList, &QListWidget::itemDoubleClicked, this, &TfmLayouts::Activate);
    connect(FDelete, &QPushButton::clicked, this, &TfmLayouts::DeleteSelected);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    resize(360, 260);
}

void TfmLayouts::Activate()
{
    QListWidgetItem *item = FList->currentItem();
    // With no current entry (an empty list) the dialog stays open and SelItem stays as it was.
    if (!item)
        return;
    SelItem = item->text();
    accept();
}

void TfmLayouts::DeleteSelected()
{
    QListWidgetItem *item = FList->currentItem();
    if (!item)
        return;
    // The entry leaves the list only when the files were removed, so a failed delete still shows
    // the layout.
    if (DeleteWorkspaceLayout(FFolder, item->text()))
        delete FList->takeItem(FList->row(item));
}
