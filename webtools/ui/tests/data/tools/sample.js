// A small program for the minifier.
function greet(name, times) {
  var parts = [];
  for (var i = 0; i < times; i++) {
    parts.push("Hello, " + name + "! (" + (i + 1) + ")");
  }
  return parts.join("\n");
}
const unused = 42;
export function run() {
  console.log(greet("Ünïcödé wörld", 3));
  return `template ${unused * 2}`;
}
