var msg = `it's ${name} here`;
function afterTemplate() {}
var re = /'/g;
function check(s) { return /'/.test(s); }
function afterRegex() {}
