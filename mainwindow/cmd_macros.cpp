/*
 * Runs the macro commands against one process-wide TMacroCommands. Record starts recording in the
 * active window's text source, and StopRecording copies that source's macro list into
 * RecordedMacro. Run copies RecordedMacro back into the active source and plays it, and Save
 * stores it under a new name. CurrMacroWindow holds the recording window's handle and is nonzero
 * only while recording. Window lookups go through the Access callbacks, which must be filled
 * before a command runs, and UpdateStates keeps Run, Save and Manager disabled while Record is
 * checked.
 */
#include "cmd_macros.h"

#include "cmd_everyday.h"
#include "dataactions.h"
#include "easysource.h"
#include "hooks.h"
#include "macros.h"

TMacroCommands &MacroCommands()
{
    // A function-local static: the single instance is created on the first call and shared by
    // every command and by the handlers that RegisterMacroCommands binds.
    static TMacroCommands m;
    return m;
}

void TMacroCommands::UpdateStates(TDataActions &Actions)
{
    const bool recording = Actions.Action(ActionId::ActMacroRecord)->Checked();
    for (ActionId id : {ActionId::ActMacroRun, ActionId::ActMacroSave, ActionId::ActMacroManager})
        Actions.Action(id)->SetEnabled(!recording);
}

void TMacroCommands::StopRecording(TDataActions &Actions)
{
    Actions.Action(ActionId::ActMacroRecord)->SetChecked(false);
    DocSetStatusText(QString(), 0);
    // The recording window may have closed since recording began. SourceOf then gives null, the
    // list copy is skipped and RecordedMacro keeps its old steps, but the handle and the action
    // states are still reset below.
    if (TCustomEasyEditSource *s = Access.SourceOf ? Access.SourceOf(CurrMacroWindow) : nullptr) {
        if (Access.BringToFront)
            Access.BringToFront(CurrMacroWindow);
        s->StopRecordingMacro();
        CopyUndoList(s->MacroList(), RecordedMacro);
    }
    CurrMacroWindow = 0;
    UpdateStates(Actions);
}

void TMacroCommands::Record(TDataActions &Actions)
{
    const quintptr active = Access.ActiveWindow ? Access.ActiveWindow() : 0;
    if (!active)
        return;
    // A second press while any window is recording stops that recording instead of starting a new
    // one, even when a different window is now active.
    if (CurrMacroWindow) {
        StopRecording(Actions);
        return;
    }
    TCustomEasyEditSource *s = Access.SourceOf(active);
    if (!s)
        return;
    DocSetStatusText(QString::fromUtf16(MsgMacroRecording), 1);
    Actions.Action(ActionId::ActMacroRecord)->SetChecked(true);
    s->StartRecordingMacro();
    CurrMacroWindow = active;
    // A new recording starts with the save-after-run flag cleared. Save stores this flag with the
    // macro, and Run calls SaveAfterMacro when it is set.
    MacroSettings.gbSaveMacroAfterExec = false;
    UpdateStates(Actions);
}

void TMacroCommands::Run(TDataActions &Actions)
{
    const quintptr active = Access.ActiveWindow ? Access.ActiveWindow() : 0;
    TCustomEasyEditSource *s = active ? Access.SourceOf(active) : nullptr;
    if (!s)
        return;
    // Running while recording first stops the recording, so the steps just recorded are copied out
    // before they are copied back and played.
    if (s->MacroState() == TEasyEditSourceMacroState::csRecordingMacro || (CurrMacroWindow == active && CurrMacroWindow))
        StopRecording(Actions);
    CopyUndoList(RecordedMacro, s->MacroList());
    s->PlayMacro();
    if (MacroSettings.gbSaveMacroAfterExec)
        SaveAfterMacro();
}

bool TMacroCommands::Save(TDataActions &Actions)
{
    if (CurrMacroWindow && Actions.Action(ActionId::ActMacroRecord)->Checked())
        StopRecording(Actions);
    QString name;
    // Asks again until the name is not yet in the macro list. Cancelling, or having no AskName
    // callback, returns false with nothing added.
    for (;;) {
        if (!Access.AskName || !Access.AskName(name))
            return false;
        if (!Macros().MacroExists(name))
            break;
        DocumentPrompt(TDocPromptKind::Information, QString::fromUtf16(MsgMacroNameTaken), dpbOk);
    }
    Macros().AddMacro(name, RecordedMacro, MacroSettings.gbSaveMacroAfterExec);
    MacroSettings.gsMacroLastUsed = name;
    return true;
}

void RegisterMacroCommands(TDataActions &Actions)
{
    Actions.Bind(QStringLiteral("ActMacroRecord"), [&Actions](TAction &) { MacroCommands().Record(Actions); });
    Actions.Bind(QStringLiteral("ActMacroRun"), [&Actions](TAction &) { MacroCommands().Run(Actions); });
    Actions.Bind(QStringLiteral("ActMacroSave"), [&Actions](TAction &) { MacroCommands().Save(Actions); });
}
