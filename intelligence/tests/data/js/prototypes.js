function A(name) {
  this.name = name;
}
A.prototype.draw = function(s) {
  var x = s;
};
A.prototype.size = 3;
