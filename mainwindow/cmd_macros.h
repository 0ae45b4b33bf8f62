#pragma once
// Macro commands: Record (a second press stops), Run Current Macro, Save
// Macro. The recorded macro and the window it is recorded in live here; the
// main window fills TMacroAccess from its document manager.
#include "easyundo.h"

#include <QString>
#include <QtGlobal>

#include <functional>

class TCustomEasyEditSource;
class TDataActions;

inline constexpr char16_t MsgMacroRecording[] = u"Macro recording in progress...";

struct TMacroAccess
{
    // Handle of the active document window; 0 without one.
    std::function<quintptr()> ActiveWindow;
    // The text source of the window with that handle; null when it closed.
    std::function<TCustomEasyEditSource *(quintptr Window)> SourceOf;
    // Brings the window forward.
    std::function<void(quintptr Window)> BringToFront;
    // The input box (caption "Enter Value", prompt "Macro Name:"); false
    // when cancelled.
    std::function<bool(QString &Name)> AskName;
};

struct TMacroCommands
{
    TMacroAccess Access;
    TEasyUndoList RecordedMacro;
    quintptr CurrMacroWindow = 0;

    void Record(TDataActions &Actions);
    void Run(TDataActions &Actions);
    // True when a macro was added under a new name.
    bool Save(TDataActions &Actions);

private:
    void StopRecording(TDataActions &Actions);
    void UpdateStates(TDataActions &Actions);
};
TMacroCommands &MacroCommands();

// Binds ActMacroRecord, ActMacroRun and ActMacroSave.
void RegisterMacroCommands(TDataActions &Actions);
