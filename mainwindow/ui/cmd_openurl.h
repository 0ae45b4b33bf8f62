#pragma once
// The URL box of the Web toolbar and the open-from-web commands: Open URL
// (the box's address as a document: an existing file opens, anything else
// is downloaded), Run (the address handed to the desktop), Open from Web
// (the Open URL window first) and Stop URL Download.
class QComboBox;
class TDataActions;
class TQuarnfold;

// Binds ActOpenURL, ActOpenURL2, ActOpenURLMenu and ActStopURL, and Enter in
// the window's URL box to Open URL; the box lists the address history.
void BindOpenUrlCommands(TQuarnfold &Window, TDataActions &Actions);

// Open URL on the text of Box: nothing when empty; the address moves to the
// top of the history (no duplicate) and the box lists the history keeping
// its text; an existing file opens as a document, anything else starts a
// download into a new document.
void OpenURLFromCombobox(TQuarnfold &Window, QComboBox *Box);
// The Open URL window with the history; on OK as OpenURLFromCombobox with
// its address (the main window's URL box keeps its own text).
void OpenFileFromUrlWithDialog(TQuarnfold &Window);
