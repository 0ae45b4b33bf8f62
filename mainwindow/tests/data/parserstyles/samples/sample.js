// Adds two numbers.
const limit = 10;
let ratio = 2.5;
function add(a, b) {
    return a + b;
}
if (limit > 5) {
    console.log("sum: " + add(1, 2));
}
