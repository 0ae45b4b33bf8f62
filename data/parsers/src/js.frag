# ECMAScript. Two code states tell a regular expression from a division:
# "sjs" expects an operand (a "/" starts a regular expression), "sjsop"
# follows one (a "/" divides). "{" saves the state it leaves and "}" loads
# it, which also brings a template literal back after its "${...}".
# The condition of "if", "while" and "for" runs in copies of the code states
# ("sjsc" ...) where every "(" saves the state it leaves and every ")"
# loads it, so the ")" that closes the condition leads back to "sjskwcond",
# where, as at the start of a statement, a "/" starts a regular expression.
State = sjs, CaseSensitive
State = sjsop, CaseSensitive
State = sjsdq, CaseSensitive
State = sjssq, CaseSensitive
State = sjstpl, CaseSensitive
State = sjsprop, CaseSensitive
State = sjscomment, CaseSensitive
State = sjslinecomment, CaseSensitive
State = sjsregex, CaseSensitive
State = sjsregexclass, CaseSensitive
State = sjskwcond, CaseSensitive
State = sjsc, CaseSensitive
State = sjscop, CaseSensitive
State = sjscdq, CaseSensitive
State = sjscsq, CaseSensitive
State = sjsctpl, CaseSensitive
State = sjscprop, CaseSensitive
State = sjsccomment, CaseSensitive
State = sjsclinecomment, CaseSensitive
State = sjscregex, CaseSensitive
State = sjscregexclass, CaseSensitive
Token = tjsstring {JavaScript String}
Token = tjscomment {JavaScript Comment}
Token = tjsident {JavaScript Identifier}
Token = tjsinteger {JavaScript Integer}
Token = tjsfloat {JavaScript Float}
Token = tjsresword {JavaScript Reserved Word}
Token = tjssymbol {JavaScript Symbol}
Token = tjssymbol2 {JavaScript Brackets}

// code
# Blanks have no rule: the parser's own step over unmatched words and
# blanks takes them fastest, as token 0.
@for sjs sjsop: %S [+\-*%&|^!~>=?:,;.@]+ sjs tjssymbol
@for sjs sjsop: %S <[<=]* sjs tjssymbol
@for sjs sjsop: %S [a-zA-Z_$][a-zA-Z0-9_$]* sjsop tjsident
@for sjs sjsop: %S \#[a-zA-Z_$][a-zA-Z0-9_$]* sjsop tjsident
@for sjs sjsop: %S [0-9][0-9_]*n* sjsop tjsinteger
@for sjs sjsop: %S 0[xX][0-9a-fA-F_]+n* sjsop tjsinteger
@for sjs sjsop: %S 0[bB][01_]+n* sjsop tjsinteger
@for sjs sjsop: %S 0[oO][0-7_]+n* sjsop tjsinteger
@for sjs sjsop: %S [0-9][0-9_]*\.[0-9_]* sjsop tjsfloat
@for sjs sjsop: %S \.[0-9][0-9_]* sjsop tjsfloat
@for sjs sjsop: %S [0-9][0-9_]*[eE][+\-]*[0-9_]+ sjsop tjsfloat
@for sjs sjsop: %S [0-9][0-9_]*\.[0-9_]*[eE][+\-]*[0-9_]+ sjsop tjsfloat
@for sjs sjsop: %S \.[0-9][0-9_]*[eE][+\-]*[0-9_]+ sjsop tjsfloat
@for sjs sjsop: %S [(\[] sjs tjssymbol2
@for sjs sjsop: %S [)\]] sjsop tjssymbol2
@for sjs sjsop: %S \{ sjs tjssymbol2 SaveState
@for sjs sjsop: %S \} sjsop tjssymbol2 LoadState
@for sjs sjsop: %S " sjsdq tjsstring
@for sjs sjsop: %S #39 sjssq tjsstring
@for sjs sjsop: %S ` sjstpl tjsstring
sjsop / sjs tjssymbol
sjsop /= sjs tjssymbol
sjs / sjsregex tjsstring
@for sjs sjsop: %S /\* sjscomment tjscomment
@for sjs sjsop: %S // sjslinecomment tjscomment
# After a dot a name is a property, even when it is a reserved word.
@for sjs sjsop: %S \.{?=[a-zA-Z_$#35]} sjsprop tjssymbol
sjsprop [a-zA-Z_$][a-zA-Z0-9_$]* sjsop tjsident
sjsprop \#[a-zA-Z_$][a-zA-Z0-9_$]* sjsop tjsident
sjsop \+\+ sjsop tjssymbol
sjsop \-\- sjsop tjssymbol
sjs ^\#\!.* sjs tjscomment
@for break case catch class const continue debugger default delete do else enum export extends finally function import in instanceof let new return static switch throw try typeof var void with yield async await implements interface package private protected public: sjs '%S' sjs tjsresword
@for break case catch class const continue debugger default delete do else enum export extends finally function import in instanceof let new return static switch throw try typeof var void with yield async await implements interface package private protected public: sjsop '%S' sjs tjsresword
@for if while for: sjs '%S' sjskwcond tjsresword
@for if while for: sjsop '%S' sjskwcond tjsresword
@for this super null true false undefined NaN Infinity arguments: sjs '%S' sjsop tjsresword
@for this super null true false undefined NaN Infinity arguments: sjsop '%S' sjsop tjsresword

// strings
sjsdq [^"\\<]+ sjsdq tjsstring
sjsdq < sjsdq tjsstring
sjsdq \\. sjsdq tjsstring
sjsdq " sjsop tjsstring
sjsdq $ sjs tjsstring
sjssq [^'\\<]+ sjssq tjsstring
sjssq < sjssq tjsstring
sjssq \\. sjssq tjsstring
sjssq #39 sjsop tjsstring
sjssq $ sjs tjsstring
sjstpl [^`\\$<]+ sjstpl tjsstring
sjstpl < sjstpl tjsstring
sjstpl \\. sjstpl tjsstring
sjstpl \$ sjstpl tjsstring
sjstpl \$\{ sjs tjssymbol2 SaveState
sjstpl ` sjsop tjsstring

// comments
sjscomment [^*<]+ sjscomment tjscomment
sjscomment [*<] sjscomment tjscomment
sjscomment \*/ sjs tjscomment

sjslinecomment [^<]+ sjslinecomment tjscomment
sjslinecomment < sjslinecomment tjscomment
sjslinecomment $ sjs tjscomment

// regular expressions
sjsregex [^\\/\[<]+ sjsregex tjsstring
sjsregex < sjsregex tjsstring
sjsregex \\. sjsregex tjsstring
sjsregex \[ sjsregexclass tjsstring
sjsregex /[a-zA-Z]* sjsop tjsstring
sjsregex $ sjs tjsstring
sjsregexclass [^\\\]<]+ sjsregexclass tjsstring
sjsregexclass < sjsregexclass tjsstring
sjsregexclass \\. sjsregexclass tjsstring
sjsregexclass \] sjsregex tjsstring
sjsregexclass $ sjs tjsstring

// conditions of if, while and for
@copy sjs sjskwcond
sjskwcond 'await' sjskwcond tjsresword
sjskwcond \( sjsc tjssymbol2 SaveState
@clone sjs>sjsc sjsop>sjscop sjsdq>sjscdq sjssq>sjscsq sjstpl>sjsctpl sjsprop>sjscprop sjscomment>sjsccomment sjslinecomment>sjsclinecomment sjsregex>sjscregex sjsregexclass>sjscregexclass
@for sjsc sjscop: %S \( sjsc tjssymbol2 SaveState
@for sjsc sjscop: %S \) sjscop tjssymbol2 LoadState
# Inside a condition a bracket opened where an operand may start, as in
# "((a + b) / 2)", also leads back to "sjsc" at its ")": there a "/" with a
# blank or a digit after it divides, since a regular expression seldom
# starts with either.
sjsc /[#32#9] sjsc tjssymbol
sjsc /{?![^0-9]} sjsc tjssymbol
