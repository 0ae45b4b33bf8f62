# LESS on top of the style sheet rules: line comments, @variables, mixin
# calls, guards and escapes.
State = slesstopvarafter
State = slesstopvalue
State = slessparams
@for scss scssnested scssstyle scssafterproperty scssvalue scssatrule scssatdecl: %S //.* %S tcsscomment
@for scss scssnested scssstyle scssvalue scssatrule scssatdecl: %S @\{[^}]*\} %S tcssvariable
@for scssvalue scssatrule scssatdecl: %S @[a-zA-Z_\-][a-zA-Z0-9_\-]* %S tcssvariable
@for scssvalue scssatrule scssatdecl: %S @@[a-zA-Z_\-][a-zA-Z0-9_\-]* %S tcssvariable
scssstyle @[a-zA-Z_\-][a-zA-Z0-9_\-]*{?=[#32]*:} scssafterproperty tcssvariable
scss @[a-zA-Z_\-][a-zA-Z0-9_\-]*{?=[#32]*:} slesstopvarafter tcssvariable
slesstopvarafter : slesstopvalue tcsssymbol
slesstopvarafter ; scss tcsssymbol
scssstyle [.#35][a-zA-Z_\-][a-zA-Z0-9_\-]*{?=[#32]*\(} scssvalue tcssfunction
scssvalue ~" scssvaluedq tcssstring
scssvalue ~#39 scssvaluesq tcssstring
@for scss scssnested: %S when %S tcssembedrules
@clone scssvalue slesstopvalue
slesstopvalue "[^"]*" slesstopvalue tcssstring
slesstopvalue #39[^']*#39 slesstopvalue tcssstring
slesstopvalue ~"[^"]*" slesstopvalue tcssstring
slesstopvalue ; scss tcsssymbol
# A mixin's parameter list at the top level.
@clone scssvalue slessparams
slessparams "[^"]*" slessparams tcssstring
slessparams #39[^']*#39 slessparams tcssstring
slessparams \) slessparams tcssbracket LoadState
scss [.#35][a-zA-Z_\-][a-zA-Z0-9_\-]*\( slessparams tcssfunction SaveState
# A variable inside a guard or an operation.
@for scss scssnested: %S @[a-zA-Z_\-][a-zA-Z0-9_\-]*{?=[#32]*[=<>)]} %S tcssvariable
