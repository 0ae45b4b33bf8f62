#pragma once
// The "Environment Layouts" dialog: the named workspace layouts of the
// layouts folder, sorted. "Activate" (also a double click) closes it with OK
// and the chosen name in SelItem; "Delete" removes the chosen layout's files
// and its entry; "Close" cancels. What an activated layout does is the
// caller's (the main window applies it).
#include <QDialog>
#include <QString>

class QListWidget;
class QPushButton;

class TfmLayouts : public QDialog
{
    Q_OBJECT
public:
    // Lists the layouts of Folder.
    TfmLayouts(const QString &Folder, QWidget *Parent = nullptr);

    // The chosen layout once the dialog ended with "Activate"; else empty.
    QString SelItem;

    QListWidget *List() const { return FList; }
    QPushButton *ActivateButton() const { return FActivate; }
    QPushButton *DeleteButton() const { return FDelete; }

private:
    void Activate();
    void DeleteSelected();

    QString FFolder;
    QListWidget *FList;
    QPushButton *FActivate, *FDelete;
};
