#pragma once
// The Saved Searches window: renames, reorders and deletes saved searches
// (WorkItems, the list being edited).
#include "savedsearches.h"

#include <QDialog>

class QListWidget;
class QPushButton;

class TfmSavedSearches : public QDialog
{
    Q_OBJECT

public:
    explicit TfmSavedSearches(QWidget *Owner);

    TSavedFindArr WorkItems;
    QListWidget *List = nullptr;
    QPushButton *btnRename = nullptr, *btnUp = nullptr, *btnDown = nullptr, *btnDelete = nullptr,
                *btnClose = nullptr;

    void Rename();
    void MoveSelected(int Delta);
    void DeleteSelected();
    void UpdateButtons();

protected:
    void showEvent(QShowEvent *Event) override;
};
