# PHP code. "<?php", "<?=" and "<?" save the markup, style or script state
# they leave and "?>" loads it again, also from a line comment (where it
# ends the code) but not from a string or a block comment.
State = shtmlPHP
State = sphpdq
State = sphpsq
State = sphpbt
State = sphpcomment
State = sphplinecomment
State = sphpheredoc
State = sphpnowdoc
State = shtmlasp
Token = thtmlasp {ASP in HTML}
Token = tphpstring {PHP String}
Token = tphpcomment {PHP Comment}
Token = tphpinteger {PHP Integer}
Token = tphpfloat {PHP Float}
Token = tphpident {PHP Identifier}
Token = tphpresword {PHP Reserved Word}
Token = tphpvar {PHP Variable}
Token = tphpstringvar {PHP Variable In String}
Token = tphpsymbol {PHP Symbol}
Token = tphptag {PHP Tag}

// code
# Blanks have no rule: the parser's own step over unmatched words and
# blanks takes them fastest, as token 0.
shtmlPHP [+\-*%&|^!~<>=:,;.@]+ shtmlPHP tphpsymbol
shtmlPHP [/?] shtmlPHP tphpsymbol
shtmlPHP \?\? shtmlPHP tphpsymbol
shtmlPHP \?\?= shtmlPHP tphpsymbol
shtmlPHP \?\-> shtmlPHP tphpsymbol
shtmlPHP [{}()\[\]] shtmlPHP tphpsymbol
shtmlPHP [a-zA-Z_\\][a-zA-Z0-9_\\]* shtmlPHP tphpident
shtmlPHP \$[a-zA-Z_][a-zA-Z0-9_]* shtmlPHP tphpvar
shtmlPHP \$\$[a-zA-Z_][a-zA-Z0-9_]* shtmlPHP tphpvar
shtmlPHP [0-9][0-9_]* shtmlPHP tphpinteger
shtmlPHP 0[xX][0-9a-fA-F_]+ shtmlPHP tphpinteger
shtmlPHP 0[bB][01_]+ shtmlPHP tphpinteger
shtmlPHP 0[oO][0-7_]+ shtmlPHP tphpinteger
shtmlPHP [0-9][0-9_]*\.[0-9_]* shtmlPHP tphpfloat
shtmlPHP \.[0-9][0-9_]* shtmlPHP tphpfloat
shtmlPHP [0-9][0-9_]*[eE][+\-]*[0-9_]+ shtmlPHP tphpfloat
shtmlPHP [0-9][0-9_]*\.[0-9_]*[eE][+\-]*[0-9_]+ shtmlPHP tphpfloat
shtmlPHP " sphpdq tphpstring
shtmlPHP #39 sphpsq tphpstring
shtmlPHP ` sphpbt tphpstring
shtmlPHP /\* sphpcomment tphpcomment
shtmlPHP // sphplinecomment tphpcomment
shtmlPHP \# sphplinecomment tphpcomment
shtmlPHP \#\[ shtmlPHP tphpsymbol
shtmlPHP <<<[#32#9]*{[a-zA-Z_][a-zA-Z0-9_]*} sphpheredoc tphpstring Heredoc
shtmlPHP <<<[#32#9]*"{[a-zA-Z_][a-zA-Z0-9_]*}" sphpheredoc tphpstring Heredoc
shtmlPHP <<<[#32#9]*#39{[a-zA-Z_][a-zA-Z0-9_]*}#39 sphpnowdoc tphpstring Heredoc
shtmlPHP \?> shtmlPHP tphptag LoadState
@for abstract and array as break callable case catch class clone const continue declare default do echo else elseif empty enddeclare endfor endforeach endif endswitch endwhile enum eval exit die extends final finally fn for foreach function global goto if implements include include_once instanceof insteadof interface isset list match namespace new or print private protected public readonly require require_once return static switch throw trait try unset use var while xor yield null true false self parent never mixed void int float bool string iterable object __CLASS__ __DIR__ __FILE__ __FUNCTION__ __LINE__ __METHOD__ __NAMESPACE__ __TRAIT__ __halt_compiler: shtmlPHP '%S' shtmlPHP tphpresword
shtmlPHP 'yield from' shtmlPHP tphpresword

// strings
@for sphpdq sphpheredoc sphpbt: %S \\. %S tphpstring
@for sphpdq sphpheredoc sphpbt: %S [${] %S tphpstring
@for sphpdq sphpheredoc sphpbt: %S \$[a-zA-Z_][a-zA-Z0-9_]* %S tphpstringvar
@for sphpdq sphpheredoc sphpbt: %S \$[a-zA-Z_][a-zA-Z0-9_]*\->[a-zA-Z_][a-zA-Z0-9_]* %S tphpstringvar
@for sphpdq sphpheredoc sphpbt: %S \$[a-zA-Z_][a-zA-Z0-9_]*\[[^\]"']*\] %S tphpstringvar
@for sphpdq sphpheredoc sphpbt: %S \{\$[^}]*\} %S tphpstringvar
@for sphpdq sphpheredoc sphpbt: %S \$\{[^}]*\} %S tphpstringvar
sphpdq [^"\\${]+ sphpdq tphpstring
sphpdq " shtmlPHP tphpstring
sphpbt [^`\\${]+ sphpbt tphpstring
sphpbt ` shtmlPHP tphpstring
sphpheredoc [^\\${]+ sphpheredoc tphpstring
sphpsq [^'\\]+ sphpsq tphpstring
sphpsq \\. sphpsq tphpstring
sphpsq #39 shtmlPHP tphpstring
sphpnowdoc [^#10]+ sphpnowdoc tphpstring

// comments
sphpcomment [^*]+ sphpcomment tphpcomment
sphpcomment \* sphpcomment tphpcomment
sphpcomment \*/ shtmlPHP tphpcomment
sphplinecomment [^?]+ sphplinecomment tphpcomment
sphplinecomment \? sphplinecomment tphpcomment
sphplinecomment \?> sphplinecomment tphptag LoadState
sphplinecomment $ shtmlPHP tphpcomment

// ASP-style blocks
shtmlasp [^%]+ shtmlasp thtmlasp
shtmlasp % shtmlasp thtmlasp
shtmlasp %> shtmlasp thtmlasp LoadState
