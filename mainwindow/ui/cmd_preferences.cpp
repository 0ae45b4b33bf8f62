/*
 * Connects the Preferences dialog to the main window. It installs the hooks that the dialog's OK
 * and the highlighter loader call back into, then binds the two commands that open the dialog.
 * Every hook and command holds the window by QPointer and returns quietly once the window is gone.
 */
#include "cmd_preferences.h"

#include "constants.h"
#include "dataactions.h"
#include "childform.h"
#include "documentarea.h"
#include "floatingdocuments.h"
#include "mainform.h"
#include "preferences.h"
#include "services.h"
#include "smallforms.h"
#include "spellsetup.h"

#include <QMessageBox>
#include <QTimer>

#include <QPointer>

void BindPreferencesCommands(TDataActions &Actions, TQuarnfold &Window)
{
    QPointer<TQuarnfold> w(&Window);
    PreferencesHooks.ConfigureSpellChecker = ShowSpellCheckerSetup;
    PreferencesHooks.RefreshTabCloseButtons = [w] {
        if (!w || !w->DocumentArea())
            return;
        w->DocumentArea()->ApplyTabOptions();
        // And those of every floating window.
        for (TfmFloating *f : FloatingWindows())
            f->Zone()->SetCloseButtons(ShowTabClose);
    };
    // A custom highlighter script that could not be used is named once.
    CustomParserFailedHook = [w](const QString &FileName, const QString &Problem) {
        const QString text = QStringLiteral("The custom highlighter script \"%1\" was not used: %2\r\n\r\n"
                                            "The built-in highlighting is used instead.")
                                 .arg(FileName, Problem);
        // The warning is posted to the event loop instead of being shown inside the loader's call,
        // and is dropped if the window closed in the meantime.
        QTimer::singleShot(0, w, [w, text] {
            if (w)
                QMessageBox::warning(w, QStringLiteral("Vellumo"), text);
        });
    };
    Actions.Bind(QStringLiteral("ActPreferences"), [w](TAction &) {
        if (w)
            ShowPreferences(w->Environment, w);
    });
    Actions.Bind(QStringLiteral("ActConfigureBrowsers"), [w](TAction &) {
        if (w)
            ShowPreferences(w->Environment, w, QStringLiteral("Preview - Browsers"));
    });
}
