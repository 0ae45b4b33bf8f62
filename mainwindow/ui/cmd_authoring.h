#pragma once
// Commands whose windows belong to the web tools: the Special Characters
// window and the entity conversions, the hosted JavaScript library picker,
// the PHP server variables and the frameworks of completion. The web tools
// install the hooks; without one the command does nothing.
#include <QString>

#include <functional>

class TDataActions;

// Shows the Special Characters window (made on first use).
extern std::function<void()> ShowSpecialCharactersHook;
// Text with special characters turned into entities or (EntitiesToChars) back.
extern std::function<QString(const QString &Text, bool EntitiesToChars)> ReplaceCharEntitiesHook;
// The hosted-library picker: true with the chosen script tag (may be empty
// when OK was pressed without a choice).
extern std::function<bool(QString &Snippet)> ShowJSLibraryDialogHook;
// The variables dialog captioned Caption over section "Variables" of the
// data file DataFile: true on OK, Name the chosen variable or empty.
extern std::function<bool(const QString &Caption, const QString &DataFile, QString &Name)> ShowVariablesDialogHook;
// The frameworks dialog (modal).
extern std::function<void()> ShowFrameworksDialogHook;

// Binds ActJSLibrary, ActPHPVar and ActSelectFrameworks.
void BindAuthoringCommands(TDataActions &Actions);
