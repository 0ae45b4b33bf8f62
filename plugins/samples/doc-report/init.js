// After each save: report.json in this plug-in's folder lists the saved
// file, its encoding code and the open documents; the text at the address
// of the StatusUrl setting goes to the status bar (empty when the request
// fails); a one-shot timer notes that the report is done.
Script.ConnectSignal('document_after_save', 'onSaved');

var saves = 0;
var doneTimer = null;

function onSaved(doc) {
  saves++;
  var names = [];
  for (var i = 0; i < Documents.Count; i++)
    names.push(Documents.Tab[i].FileName);
  var report = new TScriptableJSON();
  report.Parse(JSON.stringify({documents: names}));
  report.SetValue('file', doc.FileName);
  report.SetValue('encoding', doc.Encoding);
  report.SetValue('count', Documents.Count);
  report.SetValue('saves', saves);
  SaveStringToFile(report.Stringify(), Script.Path + 'report.json', 2);
  var url = Script.ReadSetting('StatusUrl', '');
  if (url != '')
    Script.HTTPGet(url, 'onStatus');
  doneTimer = Script.TimeOut(50, 'onDone');
}

function onStatus(text) {
  Script.Status = text;
}

function onDone() {
  // Killing a timer inside its own callback, even twice, is safe.
  doneTimer.Kill();
  doneTimer.Kill();
  Script.Message('report ' + saves + ' written');
}
