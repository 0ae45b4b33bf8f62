// Plugins > Forms > Selection Copier...: a window with an edit line, a memo
// and a button. The button adds the selected part of the edit line (all of
// it when nothing is selected) to the memo as a new line.
Script.RegisterAction('Forms', 'Selection Copier...', '', 'showCopier');

var form = null, edit = null, memo = null, status = null;

function buildForm() {
  form = new TForm(null);
  form.Caption = 'Selection Copier';
  form.Width = 420;
  form.Height = 260;

  var top = new TPanel(form);
  top.Parent = form;
  top.Height = 36;
  top.Align = alTop;

  edit = new TEdit(form);
  edit.Parent = top;
  edit.Name = 'copierEdit';
  edit.Left = 8;
  edit.Top = 6;
  edit.Width = 260;
  edit.Text = 'Select a part of this line';

  var copy = new TButton(form);
  copy.Parent = top;
  copy.Name = 'copierButton';
  copy.Caption = 'Copy Selection';
  copy.Left = 276;
  copy.Top = 5;
  copy.Width = 130;
  copy.OnClick = copySelection;

  var bottom = new TPanel(form);
  bottom.Parent = form;
  bottom.Height = 28;
  bottom.Align = alBottom;
  status = new TLabel(form);
  status.Parent = bottom;
  status.Left = 8;
  status.Top = 6;
  status.Caption = 'Nothing copied yet.';

  memo = new TMemo(form);
  memo.Parent = form;
  memo.Name = 'copierMemo';
  memo.Align = alClient;
}

function copySelection(Sender) {
  var text = edit.SelLength > 0 ? edit.SelText : edit.Text;
  memo.Lines.Add(text);
  status.Caption = 'Copied ' + text.length + ' characters from position ' + edit.SelStart + '.';
  status.Width = 380;
}

function showCopier(Sender) {
  if (form === null)
    buildForm();
  form.Show();
}
