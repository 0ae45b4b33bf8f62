const m = require('./lib');
var other = require("missing-module");
m.start();
