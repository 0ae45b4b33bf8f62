exports.start = function() {};
