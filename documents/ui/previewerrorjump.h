#pragma once
// The jump to a script error of the preview: the error's line and column
// (1-based, as the page reports them) are kept, and 100 ms later the window
// shows its code editor and puts the caret there with navigate-back marks.
// The timer exists only while a jump is pending.
class TChildForm;

void StartPreviewScriptErrorJump(TChildForm *Form, int Line, int Column);
// Whether Form has a jump pending (tests).
bool PreviewScriptErrorJumpPending(TChildForm *Form);
