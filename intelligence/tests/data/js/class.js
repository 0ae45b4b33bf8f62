class Shape {
  constructor(w) {
    this.w = w;
  }
  area() {
    return this.w * 2;
  }
}
const Square = class {
  side() {}
};
