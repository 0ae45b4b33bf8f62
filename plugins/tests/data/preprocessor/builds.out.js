// Blocks for several builds of the program.
var mode = "all";
/*$IF build > 99*/
mode = "new";
/*$IFEND*/
                                                                                    
function after() { return mode; }
