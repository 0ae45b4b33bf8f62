#pragma once
// Completion commands of the main window: Show Auto Complete (the list at
// once, document words where no other list applies) and the open dialogs
// behind the list's "Choose Image..." and "Choose URL..." entries.
class TDataActions;

void BindCompletionCommands(TDataActions &Actions);
