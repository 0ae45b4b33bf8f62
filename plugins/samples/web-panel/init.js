// A dock panel beside the messages panel with this plug-in's page. The page
// reports "ready" on a channel, asks a question on another and shows the
// answer; once it has loaded the plug-in sends it a greeting and lists the
// page's reply in the messages.
var panel = new TDockPanel('WebPanel', 'dockPanelOutput');
panel.Caption = 'Web Panel';
var page = Script.CreateScriptableWebkit(panel, 'file://' + Script.Path + 'page.html', 'onCreated');
page.OnLoadEnd = 'onLoaded';
page.Subscribe('web-panel', 'onPageMessage');
page.Subscribe('web-panel-ask', 'onPageQuestion');

function onCreated(Sender, Unused) {
}

function onLoaded(Sender, Unused, Frame, StatusCode, Unused2) {
  page.SendWithCallback('hello', 'from the plug-in', 'onAnswer');
}

function onAnswer(Result) {
  Script.Message('answer: ' + Result);
}

function onPageMessage(Channel, Value) {
  Script.Message('page says: ' + Value);
}

function onPageQuestion(Channel, Value) {
  return 'answer to ' + Value;
}
