import { helper } from "./helper.js";
const LIMIT = 10;
let counter = 0;
class Shape {
  constructor(w) { this.w = w; }
  area() { function inner() { return 1; } return inner(); }
}
function outer(a, b) {
  var local = a + b;
  function nested() { return local; }
  return nested();
}
