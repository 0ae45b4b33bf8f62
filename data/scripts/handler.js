// Dispatch of the tool runner's requests: each driver registers its channel
// in QfTools; a request on "NAME" or "NAME:n" runs the driver with the
// payload, and the driver answers through QfReply on "NAME_RESULTS[:n]"
// with the tool's output and an error text.
window.QfTools = window.QfTools || {};
window.QfReply = function (channel, value, error) {
  var i = channel.indexOf(":");
  var results = i < 0 ? channel + "_RESULTS" : channel.substring(0, i) + "_RESULTS" + channel.substring(i);
  QuarnfoldData.SendNative(results, value == null ? "" : String(value), error == null ? "" : String(error));
};
// The header form: document name, options (JSON), then the source.
window.QfSplitHeader = function (payload) {
  var a = payload.indexOf("\n"), b = a < 0 ? -1 : payload.indexOf("\n", a + 1);
  if (a < 0 || b < 0) return { fileName: "", options: {}, source: "" };
  var options = {};
  try { options = JSON.parse(payload.substring(a + 1, b)); } catch (e) { options = {}; }
  return { fileName: payload.substring(0, a), options: options, source: payload.substring(b + 1) };
};
window.Quarnfold_OnData = function (channel, payload) {
  var i = channel.indexOf(":"), name = i < 0 ? channel : channel.substring(0, i);
  var tool = window.QfTools[name];
  if (!tool) { QfReply(channel, "", "No tool answers on " + name + "."); return; }
  try { tool(channel, payload); } catch (e) { QfReply(channel, "", String(e && e.message || e)); }
};
// An error text for the editor: "[n] message" when the tool names the
// 1-based line n of the text it was given.
window.QfErrorText = function (e, line) {
  var text = String(e && e.message || e);
  return line > 0 ? "[" + line + "] " + text : text;
};
// The style sheet dialect of a document name: scss, less or sass by its
// extension, else css.
window.QfCssSyntax = function (fileName) {
  var m = /\.([A-Za-z]+)$/.exec(fileName || "");
  var ext = m ? m[1].toLowerCase() : "";
  return ext === "scss" || ext === "less" || ext === "sass" ? ext : "css";
};
