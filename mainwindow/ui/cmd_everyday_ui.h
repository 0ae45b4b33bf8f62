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

// The compare dialog: the current file, the other file (typed, browsed or
// picked from the open documents).
class TfmDiffCompare : public QDialog
{
    Q_OBJECT

public:
    TfmDiffCompare(const QString &CurrentFile, const QStringList &OpenFiles, QWidget *Owner);
    QLineEdit *edOtherFile = nullptr;
    QListWidget *lstDocuments = nullptr;
};

// Registers every everyday command (one call from the main window).
// ToolList gives the external-programs list ("name=caption,program,params").
void InstallEverydayCommands(TDataActions &Actions, QWidget *MainWindow, std::function<QStringList()> ToolList);
