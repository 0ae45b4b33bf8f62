# SCSS on top of the style sheet rules: line comments, $variables,
# interpolation, placeholders and the rule-like at-rules.
State = scsstopvarafter
State = scsstopvalue
@for scss scssnested scssstyle scssafterproperty scssvalue scssatrule scssatdecl: %S //.* %S tcsscomment
@for scss scssnested scssstyle scssvalue scssatrule scssatdecl: %S \#\{[^}]*\} %S tcssvariable
@for scss scssnested: %S %[a-zA-Z_\-][a-zA-Z0-9_\-]* %S tcssselector
@for scssvalue scssatrule scssatdecl: %S \$[a-zA-Z_\-][a-zA-Z0-9_\-]* %S tcssvariable
scssstyle \$[a-zA-Z_\-][a-zA-Z0-9_\-]* scssafterproperty tcssvariable
scss \$[a-zA-Z_\-][a-zA-Z0-9_\-]* scsstopvarafter tcssvariable
scsstopvarafter : scsstopvalue tcsssymbol
scsstopvarafter ; scss tcsssymbol
@for mixin include function return if else each for while use forward extend debug warn error content at-root: scssstyle @%S{?![a-zA-Z0-9_\-]} scssatdecl tcssembedrules SaveState
@for mixin include function return if else each for while use forward extend debug warn error content at-root: scss @%S{?![a-zA-Z0-9_\-]} scssatdecl tcssembedrules SaveState
@for scssatrule scssatdecl: %S [!] %S tcsssymbol
@for scssvalue scssatrule scssatdecl: %S \![a-zA-Z]+ %S tcssimportant
scssstyle \#\{[^}]*\} scssnested tcssvariable SaveState
@clone scssvalue scsstopvalue
scsstopvalue "[^"]*" scsstopvalue tcssstring
scsstopvalue #39[^']*#39 scsstopvalue tcssstring
scsstopvalue ; scss tcsssymbol
