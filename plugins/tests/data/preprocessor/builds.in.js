// Blocks for several builds of the program.
var mode = "all";
/*$IF build > 99*/
mode = "new";
/*$IFEND*/
/*$IF build < 100*/
mode = "old";
oldApi(function () {
  return "é";
});
/*$IFEND*/
function after() { return mode; }
