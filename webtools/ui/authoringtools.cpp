/*
 * Installs the web-authoring windows into the program's hook variables as lambdas. Each hook
 * creates its window when it is called. The Special Characters window is shown without blocking.
 * The other dialogs run modally, and their results go back through the reference arguments.
 */
#include "authoringtools.h"

#include "charentities.h"
#include "cmd_authoring.h"
#include "colorpickerdialog.h"
#include "frameworksdialog.h"
#include "jslibrarydialog.h"
#include "mainform.h"
#include "specialchars.h"
#include "variablesdialog.h"

#include <QApplication>

void InstallAuthoringTools()
{
    InstallColorPicker();
    // The window is parented to the main form, or to the active window when the program has no
    // instance; it is shown without blocking and brought to the front.
    ShowSpecialCharactersHook = [] {
        QWidget *owner = TQuarnfold::Instance();
        TfmChar *f = SpecialCharactersWindow(owner ? owner : QApplication::activeWindow());
        f->show();
        f->raise();
    };
    ReplaceCharEntitiesHook = [](const QString &Text, bool EntitiesToChars) {
        return ReplaceCharEntities(Text, EntitiesToChars);
    };
    // On Cancel the hook returns false and Snippet keeps its old value.
    ShowJSLibraryDialogHook = [](QString &Snippet) {
        TfmInsertJSLibrary f(QApplication::activeWindow());
        if (f.exec() != QDialog::Accepted)
            return false;
        Snippet = f.Snippet;
        return true;
    };
    // The caption and data file are set before the dialog runs; Name is written only on OK.
    ShowVariablesDialogHook = [](const QString &Caption, const QString &DataFile, QString &Name) {
        TfmVariable f(TQuarnfold::Instance());
        f.setWindowTitle(Caption);
        f.LoadData(DataFile);
        if (f.exec() != QDialog::Accepted)
            return false;
        Name = f.SelectedName();
        return true;
    };
    // The dialog's result is not passed back to the caller.
    ShowFrameworksDialogHook = [] {
        TfmFrameworks f(TQuarnfold::Instance());
        f.exec();
    };
}
