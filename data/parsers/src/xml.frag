# XML: elements and attributes, comments, CDATA, processing instructions,
# DOCTYPE with its internal subset, character and entity references.
State = sxmltext, CaseSensitive
State = sxmltagname, CaseSensitive
State = sxmltag, CaseSensitive
State = sxmldq, CaseSensitive
State = sxmlsq, CaseSensitive
State = sxmlcomment, CaseSensitive
State = sxmlcdata, CaseSensitive
State = sxmlinstr, CaseSensitive
State = sxmldoctype, CaseSensitive
State = sxmldtd, CaseSensitive
Token = tXMLattrname {Attribute Name}
Token = tXMLattrvalue {Attribute Value}
Token = tXMLcomment {Comment}
Token = tXMLident {Element Name}
Token = tXMLinteger {Integer}
Token = tXMLfloat {Float}
Token = tXMLresword {Reserved Word}
Token = tXMLinstr {Processing Instruction}
Token = tXMLcdata {CDATA Section}
Token = tXMLdoctype {DOCTYPE Section}
Token = tXMLsymbol {Symbol}

// text
# Blanks have no rule: the parser's own step over unmatched words and
# blanks takes them fastest, as token 0.
sxmltext & sxmltext tnone
sxmltext &[a-zA-Z_:][a-zA-Z0-9_:.\-]*; sxmltext tXMLresword
sxmltext &#35[0-9]+; sxmltext tXMLresword
sxmltext &#35x[0-9a-fA-F]+; sxmltext tXMLresword
sxmltext < sxmltext tXMLsymbol
sxmltext <{?=[a-zA-Z_:]} sxmltagname tXMLsymbol
sxmltext </ sxmltagname tXMLsymbol
sxmltext <\!\-\- sxmlcomment tXMLcomment
sxmltext <\!\[CDATA\[ sxmlcdata tXMLcdata
sxmltext <\?[a-zA-Z_:][a-zA-Z0-9_:.\-]* sxmlinstr tXMLinstr
sxmltext <\!DOCTYPE sxmldoctype tXMLdoctype

// tag
sxmltagname [a-zA-Z_:][a-zA-Z0-9_:.\-]* sxmltag tXMLident
sxmltagname > sxmltext tXMLsymbol
sxmltag [a-zA-Z_:][a-zA-Z0-9_:.\-]* sxmltag tXMLattrname
sxmltag xmlns sxmltag tXMLresword
sxmltag xmlns:[a-zA-Z_][a-zA-Z0-9_.\-]* sxmltag tXMLresword
sxmltag = sxmltag tXMLsymbol
sxmltag " sxmldq tXMLattrvalue
sxmltag #39 sxmlsq tXMLattrvalue
# A value on one line without references is one run.
sxmltag "[^"&]*" sxmltag tXMLattrvalue
sxmltag #39[^'&]*#39 sxmltag tXMLattrvalue
sxmltag > sxmltext tXMLsymbol
sxmltag /> sxmltext tXMLsymbol

// attribute value
# A value is a value, digits included: numbers inside quotes get no token of
# their own.
sxmldq [^"&]+ sxmldq tXMLattrvalue
sxmldq & sxmldq tXMLattrvalue
sxmldq &[a-zA-Z_#35][a-zA-Z0-9_]*; sxmldq tXMLresword
sxmldq " sxmltag tXMLattrvalue
sxmlsq [^'&]+ sxmlsq tXMLattrvalue
sxmlsq & sxmlsq tXMLattrvalue
sxmlsq &[a-zA-Z_#35][a-zA-Z0-9_]*; sxmlsq tXMLresword
sxmlsq #39 sxmltag tXMLattrvalue

// comment
sxmlcomment [^\-]+ sxmlcomment tXMLcomment
sxmlcomment \- sxmlcomment tXMLcomment
sxmlcomment \-\-> sxmltext tXMLcomment

// cdata
sxmlcdata [^\]]+ sxmlcdata tXMLcdata
sxmlcdata \] sxmlcdata tXMLcdata
sxmlcdata \]\]> sxmltext tXMLcdata

// processing instruction
sxmlinstr [^?]+ sxmlinstr tXMLinstr
sxmlinstr \? sxmlinstr tXMLinstr
sxmlinstr \?> sxmltext tXMLinstr

// doctype
sxmldoctype [^>\["']+ sxmldoctype tXMLdoctype
sxmldoctype "[^"]*" sxmldoctype tXMLattrvalue
sxmldoctype #39[^']*#39 sxmldoctype tXMLattrvalue
sxmldoctype \[ sxmldtd tXMLdoctype
sxmldoctype > sxmltext tXMLdoctype
sxmldtd [^\]<"']+ sxmldtd tXMLdoctype
sxmldtd < sxmldtd tXMLdoctype
sxmldtd "[^"]*" sxmldtd tXMLattrvalue
sxmldtd #39[^']*#39 sxmldtd tXMLattrvalue
sxmldtd \] sxmldoctype tXMLdoctype
