/*$IF build >= 100*/
var outer = 1;
/*$IF build != 100*/
var inner = 2;
/*$IFEND*/
/*$IF nothing < 1*/
var kept = 3;
/*$IFEND*/
/*$IFEND*/
