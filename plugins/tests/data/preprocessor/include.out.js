var before = 1;
/*$INCLUDE parts/helper.inc*/function helper() {
                                             
  return 42;
}

var after = helper();
