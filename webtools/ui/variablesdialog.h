#pragma once
// The "Variables" dialog: picks one name from the section "Variables" of a
// data file of the program's data folder (name = description per line).
#include <QDialog>

class QLabel;
class QTreeWidget;

class TfmVariable : public QDialog
{
    Q_OBJECT
public:
    explicit TfmVariable(QWidget *Parent = nullptr);

    // Fills the list from section "Variables" of FileName in the data folder
    // (a path with a folder is taken as it is); the first item is chosen.
    void LoadData(const QString &FileName);
    // The chosen variable's name; empty when none is chosen.
    QString SelectedName() const;

    QTreeWidget *lvVariables;
    QLabel *lbInfoTitle;
    QLabel *lbInfo;

private:
    void lvVariablesChange();
};
