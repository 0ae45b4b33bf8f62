#pragma once
// The spelling commands: Spelling Check (the dialog on the active document),
// Add Word To Dictionary (the word at the caret) and Auto Spell Check (the
// live underline on or off for every document).
class TDataActions;

void BindSpellingCommands(TDataActions &Actions);
