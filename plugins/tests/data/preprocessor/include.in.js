var before = 1;
/*$INCLUDE parts/helper.inc*/
var after = helper();
