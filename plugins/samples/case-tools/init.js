// Plugins > Text > Upper Case Selection: the selected text in capitals, kept
// selected, undone by one Ctrl+Z. A document command: greyed while no
// document is open.
Script.RegisterDocumentAction('Text', 'Upper Case Selection', 'Ctrl+Alt+U', 'upperCaseSelection');

function upperCaseSelection(Sender) {
  var sel = Editor.Selection;
  var text = Editor.SelText;
  if (text == '') {
    Script.Status = 'Nothing is selected.';
    return;
  }
  var start = sel.SelStart;
  Editor.BeginEditing();
  Editor.SelText = text.toUpperCase();
  // Select the changed text again.
  sel.SelStart = start;
  sel.SelLength = text.length;
  Editor.Selection = sel;
  Editor.EndEditing();
  var x = {value: 0}, y = {value: 0};
  Editor.TextPosToCursorPos(start, x, y);
  Script.Status = 'Upper-cased ' + text.length + ' characters from line ' + (y.value + 1) + ', column ' + (x.value + 1) + '.';
}
