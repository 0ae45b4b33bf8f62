# JSX elements in script code. Where an operand may start, "<" asks the
# application's tag scanner: an opening tag saves the state it leaves, and
# the ">" or "/>" that ends a closing or self-closing tag loads it again;
# the ">" of an opening tag leads to the element's children.
State = sjsxname, CaseSensitive
State = sjsxtag, CaseSensitive
State = sjsxattrdq, CaseSensitive
State = sjsxattrsq, CaseSensitive
State = sjsxtext, CaseSensitive
Token = tjshtmlinjs {Embedded HTML}
Token = tresword {HTML Known Tag Name}
Token = tstring {HTML Value}
Token = tident {HTML Identifier}
Token = tsymbol {HTML Symbol}

// children
sjsxtext [^<{]+ sjsxtext tjshtmlinjs
sjsxtext < sjsxtext tjshtmlinjs
sjsxtext \{ sjs tjssymbol2 SaveState

// elements
@for sjs sjsxtext: %S < sjsxname tsymbol Lookahead:Jsx
sjsxname [#32#9]+ sjsxname twhitespace
sjsxname / sjsxname tsymbol
sjsxname [a-zA-Z_$][a-zA-Z0-9_$.:\-]* sjsxtag tresword
sjsxtag [#32#9]+ sjsxtag twhitespace
sjsxtag [a-zA-Z_$][a-zA-Z0-9_$.:\-]* sjsxtag tident
sjsxtag = sjsxtag tsymbol
sjsxtag " sjsxattrdq tstring
sjsxtag #39 sjsxattrsq tstring
sjsxtag \{ sjs tjssymbol2 SaveState
sjsxattrdq [^"]+ sjsxattrdq tstring
sjsxattrdq " sjsxtag tstring
sjsxattrsq [^']+ sjsxattrsq tstring
sjsxattrsq #39 sjsxtag tstring
@for sjsxname sjsxtag: %S > sjsxtext tsymbol
@for sjsxname sjsxtag: %S > sjsxtag tsymbol Lookahead:JsxEnded
sjsxtag /> sjsxtext tsymbol
sjsxtag /> sjsxtag tsymbol Lookahead:JsxEnded
