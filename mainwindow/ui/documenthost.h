#pragma once
// The action module's view of the documents: the active document window of
// the document manager, its text (lines joined with CR LF, so flat offsets
// index it), the tag at its caret and the style-sheet reading of the code
// models, and the closed-tabs list of the data module.
class TDataActions;

void InstallActionsDocumentHost(TDataActions &Actions);
