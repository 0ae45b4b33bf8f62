#pragma once
// The main window's side of the everyday commands: fills the services of
// the command handlers from the document manager and the active editor,
// binds the editor commands and holds the compare dialog.
#include <QDialog>
#include <QString>
#include <QStringList>

#include <functional>

class QLineEdit;
class QListWidget;
class TDataActions;
class TEasyEdit;
struct TBookmarkAccess;

// The numbered bookmarks of Editor's text source.
TBookmarkAccess BookmarkAccess(TEasyEdit &Editor);

// The compare dialog ("Diff Compare"): the current file and the other file
// (typed, browsed or picked from the open documents). The list holds every
// titled open document but the current one; a document of the same file name
// in another folder is proposed, else the first one. OK or a double click
// with an empty other file beeps and keeps the dialog open.
class TfmDiffCompare : public QDialog
{
    Q_OBJECT

public:
    TfmDiffCompare(const QString &CurrentFile, const QStringList &OpenFiles, QWidget *Owner);
    QLineEdit *edCurrentFile = nullptr;
    QLineEdit *edOtherFile = nullptr;
    QListWidget *lbFiles = nullptr;
    class QPushButton *btnBrowse = nullptr;
    class QPushButton *btnOK = nullptr;
    // The chosen file: inserted at the top of the list, selected and copied.
    void AddBrowsedFile(const QString &FileName);
    // OK and the double click: closes with OK unless the other file is empty.
    void Confirm();
};

// Registers every everyday command (one call from the main window).
// ToolList gives the external-programs list ("name=caption,program,params").
void InstallEverydayCommands(TDataActions &Actions, QWidget *MainWindow, std::function<QStringList()> ToolList);
