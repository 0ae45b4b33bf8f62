/*$IF build >= 100*/
var outer = 1;
                                              
/*$IF nothing < 1*/
var kept = 3;
/*$IFEND*/
/*$IFEND*/
