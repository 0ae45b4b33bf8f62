# Markdown. "smd" is the start of a block (after a blank line), "smdpara"
# the inside of a paragraph: indented code may only start a block, and a
# line of "=" or "-" under a paragraph makes it a header.
State = smd
State = smdpara
State = smdfence
State = smdtildefence
Token = theader {Header}
Token = tbold {Bold}
Token = titalic {Italic}
Token = tbolitalic {Bold Italic}
Token = tstrikethrough {Strikethrough}
Token = tlistmarker {List Marker}
Token = tquotemarker {Quote Marker}
Token = tlink {Link}
Token = tinlinecode {Inline Code}
Token = tcodeblock {Code Block}

// inline
@for smd smdpara: %S [^#32#9*_`~\[!<&\\a-zA-Z0-9]+ smdpara tnone
@for smd smdpara: %S [a-zA-Z0-9][a-zA-Z0-9_]* smdpara tnone
@for smd smdpara: %S [#32#9]+ %S twhitespace
@for smd smdpara: %S [*_`~\[!<&\\] smdpara tnone
@for smd smdpara: %S \\. smdpara tnone
@for smd smdpara: %S \*[^*#32][^*]*\* smdpara titalic
@for smd smdpara: %S _[^_#32][^_]*_ smdpara titalic
@for smd smdpara: %S \*\*[^*]+\*\* smdpara tbold
@for smd smdpara: %S __[^_]+__ smdpara tbold
@for smd smdpara: %S \*\*\*[^*]+\*\*\* smdpara tbolitalic
@for smd smdpara: %S ___[^_]+___ smdpara tbolitalic
@for smd smdpara: %S ~~[^~]+~~ smdpara tstrikethrough
@for smd smdpara: %S `[^`]+` smdpara tinlinecode
@for smd smdpara: %S ``[^`]+{`[^`]+}*`` smdpara tinlinecode
@for smd smdpara: %S \[[^\]]*\]\([^)]*\) smdpara tlink
@for smd smdpara: %S \[[^\]]*\]\[[^\]]*\] smdpara tlink
@for smd smdpara: %S \!\[[^\]]*\]\([^)]*\) smdpara tlink
@for smd smdpara: %S <https*://[^>#32]+> smdpara tlink
@for smd smdpara: %S <[a-zA-Z0-9._%+\-]+@[a-zA-Z0-9.\-]+> smdpara tlink
@for smd smdpara: %S https*://[^#32#9<>)\]]+ smdpara turl
@for smd smdpara: %S www\.[^#32#9<>)\]]+ smdpara turl
@for smd smdpara: %S \| %S tlistmarker

// blocks
@for smd smdpara: %S ^[#32#9]*$ smd twhitespace
smd ^#32#32#32#32.* smd tcodeblock
smd ^#9.* smd tcodeblock
@for smd smdpara: %S ^[#32]*[\-*+][#32#9] smdpara tlistmarker
@for smd smdpara: %S ^[#32]*[0-9]+[.)][#32#9] smdpara tlistmarker
@for smd smdpara: %S ^[#32]*[\-*+]$ smd tlistmarker
@for smd smdpara: %S ^[#32]*>[#32>]* smdpara tquotemarker
@for smd smdpara: %S ^[#32]*\[[^\]]+\]:.* smd tlink
@for smd smdpara: %S ^[#32]*\|[#32|:\-]*\-[#32|:\-]*$ smdpara tlistmarker
@for smd smdpara: %S ^[#32]*:*\-+:*[#32]*\|[#32|:\-]*$ smdpara tlistmarker
@for smd smdpara: %S ^[#32]*\*[#32]*\*[#32]*\*[#32*]*$ smd theader
@for smd smdpara: %S ^[#32]*_[#32]*_[#32]*_[#32_]*$ smd theader
smd ^[#32]*\-[#32]*\-[#32]*\-[#32\-]*$ smd theader
smdpara ^[#32]*\-+[#32]*$ smd theader
smdpara ^[#32]*=+[#32]*$ smd theader
@for smd smdpara: %S ^[#32]*\#+[#32#9].* smd theader
@for smd smdpara: %S ^[#32]*\#+$ smd theader
@for smd smdpara: %S ^[#32]*```.* smdfence tcodeblock
@for smd smdpara: %S ^[#32]*~~~.* smdtildefence tcodeblock

// fenced code
smdfence [^#10]+ smdfence tcodeblock
smdfence ^[#32]*```[#32]*$ smd tcodeblock
smdtildefence [^#10]+ smdtildefence tcodeblock
smdtildefence ^[#32]*~~~[#32]*$ smd tcodeblock
