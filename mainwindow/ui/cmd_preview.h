#pragma once
// The colour command of the preview block: "Insert Color" picks a colour
// for the value at the caret (a colour function such as "rgba(...)" or a
// hex value, with or without its "#") and writes the choice back in the
// same notation, or inserts one where there is none. Without an active
// document it does nothing.
class TDataActions;

void BindPreviewCommands(TDataActions &Actions);
