var o = {a: 1, b: 2};
function f() {
  var p = {c: 1, d: function(z) { return z; }};
  var n = new Date();
  var s = 'text', count = 12;
}
