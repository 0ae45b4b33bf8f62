#pragma once
// The "Frameworks" dialog: which catalogued code libraries feed the
// completion popups, one Boolean registry value per library under the
// frameworks key. While the dialog is active, each change of a tick
// unloads that library so the next completion request follows the new
// choice; OK writes the choice, removes values of libraries no longer
// catalogued and marks the item caches for reloading.
#include <QDialog>

class QTreeWidget;
class TCodeLibraries;

class TfmFrameworks : public QDialog
{
    Q_OBJECT
public:
    // Libraries: the catalogue (null: the program's).
    explicit TfmFrameworks(QWidget *Parent = nullptr, TCodeLibraries *Libraries = nullptr);
    ~TfmFrameworks() override;

    void RefreshFrameWorks();
    void CommitLibraries();

    QTreeWidget *lvOptions;
    bool FlagEnableWatch = false;

protected:
    void showEvent(QShowEvent *Event) override;
    void done(int Result) override;

private:
    TCodeLibraries *FLibraries;
};
