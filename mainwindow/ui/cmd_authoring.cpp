/*
 * Binds three authoring actions to global dialog hooks that are assigned elsewhere. Each action
 * does nothing while its hook is empty or its dialog answers false.
 */
#include "cmd_authoring.h"

#include "childformmanager.h"
#include "dataactions.h"
#include "editprocs_html.h"
#include "qf_editor.h"

#include "easyedit.h"

// These hooks are global std::function objects, empty until the code that provides each dialog
// assigns it.
std::function<void()> ShowSpecialCharactersHook;
std::function<QString(const QString &Text, bool EntitiesToChars)> ReplaceCharEntitiesHook;
std::function<bool(QString &Snippet)> ShowJSLibraryDialogHook;
std::function<bool(const QString &Caption, const QString &DataFile, QString &Name)> ShowVariablesDialogHook;
std::function<void()> ShowFrameworksDialogHook;

void BindAuthoringCommands(TDataActions &Actions)
{
    Actions.Bind(QStringLiteral("ActJSLibrary"), [](TAction &) {
        QString snippet;
        // Nothing is inserted on an empty snippet either; otherwise the snippet goes into the head
        // section.
        if (!ShowJSLibraryDialogHook || !ShowJSLibraryDialogHook(snippet) || snippet.isEmpty())
            return;
        InsertInHeadSection(snippet, QString());
    });
    Actions.Bind(QStringLiteral("ActPHPVar"), [](TAction &) {
        QString name;
        if (!ShowVariablesDialogHook
            || !ShowVariablesDialogHook(QStringLiteral("PHP Server Variables"), QStringLiteral("phpvar.ini"), name))
            return;
        TEasyEdit *e = GetActiveEditor();
        if (!e)
            return;
        // With a chosen name such as HOST, the text $_SERVER["HOST"] is inserted at the caret.
        // Without a name, the selection is wrapped in the same brackets.
        if (!name.isEmpty())
            InsertTextAtCaret(*e, QStringLiteral("$_SERVER[\"") + name + QStringLiteral("\"]"));
        else
            WrapSelectionWith(*e, QStringLiteral("$_SERVER[\""), QStringLiteral("\"]"));
    });
    Actions.Bind(QStringLiteral("ActSelectFrameworks"), [](TAction &) {
        if (ShowFrameworksDialogHook)
            ShowFrameworksDialogHook();
    });
}
