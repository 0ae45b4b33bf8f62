#pragma once
// The Tidy task dialogs: TfmTidy ("HTML Tidy Configuration") lists the tasks
// of "tidy.dat" and runs, creates, edits, copies, deletes them and marks the
// default one; TfmTidyConfig ("HTML Tidy Task") edits one task's options in a
// grid built from the option catalogue (one category row per group).
#include <QDialog>
#include <QString>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QStandardItemModel;
class QTreeView;
class QTreeWidget;

class TfmTidyConfig : public QDialog
{
    Q_OBJECT

public:
    // TaskName empty: a new task. JustCopy: the window copies TaskName.
    TfmTidyConfig(const QString &TaskName, bool JustCopy, QWidget *Owner, const QString &CatalogueFile = QString());

    QLineEdit *edTaskName = nullptr;
    QTreeView *Inspector = nullptr;
    QStandardItemModel *Model = nullptr;
    bool FlagDefault = false;
    bool JustCopy = false;

    // The value column of the option row Name (empty when there is none):
    // "true"/"false" for a check box, else the cell's text.
    QString GridValue(const QString &Name) const;
    void SetGridValue(const QString &Name, const QString &Value);
    void LoadSettings(const QString &TaskName);
    void SaveSettings(const QString &TaskName);
    // OK: refuses a new name that exists already (the window stays open).
    void Confirm();

private:
    void LoadTidyOptions(const QString &CatalogueFile);
    class QStandardItem *ValueItem(const QString &Name) const;
};

class TfmTidy : public QDialog
{
    Q_OBJECT

public:
    explicit TfmTidy(QWidget *Owner);

    QTreeWidget *lvTaskName = nullptr;
    QCheckBox *cbErrorsOnly = nullptr;
    QPushButton *btnExecute = nullptr, *btnNew = nullptr, *btnCopy = nullptr, *btnEdit = nullptr,
                *btnDelete = nullptr, *btnDefault = nullptr;

    void FillTaskList();
    QString SelectedTask() const;
    void UpdateButtons();
    // The task dialog for New (empty name), Edit or Copy; the list is
    // refilled after OK.
    void EditTask(const QString &TaskName, bool JustCopy);
    void DeleteSelected();
    void SetDefaultSelected();

protected:
    void done(int Result) override;
};

// Shows TfmTidy owned by Owner (the Configure Tidy command).
void ShowTidyDialog(QWidget *Owner);
