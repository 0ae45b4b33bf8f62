# HTML (and SVG): text with entities, tags with their attributes, comments,
# DOCTYPE, CDATA and XML declarations. <style> and <script> lead into the
# style sheet and script rules; the file that joins them adds the ways back.
State = shtml
State = shtmltagname
State = shtmltag
State = shtmlattreq
State = shtmldq
State = shtmlsq
State = shtmlcomment
State = shtmldoctype
State = shtmlxmlinstr
State = shtmlcdata
State = shtmlstyletag
State = shtmlstyleend
State = shtmlscripttag
State = shtmlscripttpl
State = shtmlscriptend
State = shtmlstyletageq
State = shtmlscripttageq
State = shtmlscripttpleq
Token = tresword {HTML Known Tag Name}
Token = tunknown {HTML Unknown Tag Name}
Token = tident {HTML Identifier}
Token = tcomment {HTML Comment}
Token = tstring {HTML Value}
Token = tsymbol {HTML Symbol}
Token = tentity {HTML Entity}
Token = thtmlstyle {HTML Style Tag}
Token = thtmlscript {HTML JavaScript Tag}
Token = tdoctype {DOCTYPE Section}
Token = tXMLinstr {XML Processing Instruction}

// text
# Blanks have no rule: the parser's own step over unmatched words and
# blanks takes them fastest, as token 0.
shtml < shtml tnone
shtml <{?=[a-zA-Z]} shtmltagname tsymbol
shtml </ shtmltagname tsymbol
shtml <\!\-\- shtmlcomment tcomment
shtml <\!DOCTYPE shtmldoctype tdoctype
shtml <\?xml shtmlxmlinstr tXMLinstr
shtml <\!\[CDATA\[ shtmlcdata tcomment
shtml <style{?![a-zA-Z0-9_\-]} shtmlstyletag thtmlstyle
shtml <script{?![a-zA-Z0-9_\-]} shtmlscripttag thtmlscript

// tags
shtmltagname [a-zA-Z][a-zA-Z0-9:_.\-]* shtmltag tunknown
shtmltagname [a-zA-Z][a-zA-Z0-9:_.]*\-[a-zA-Z0-9:_.\-]* shtmltag tresword
@for a abbr acronym address applet area article aside audio b base basefont bdi bdo big blockquote body br button canvas caption center cite code col colgroup data datalist dd del details dfn dialog dir div dl dt em embed fieldset figcaption figure font footer form frame frameset h1 h2 h3 h4 h5 h6 head header hgroup hr html i iframe img input ins kbd label legend li link main map mark marquee menu meta meter nav nobr noframes noscript object ol optgroup option output p param picture pre progress q rp rt ruby s samp script search section select slot small source span strike strong style sub summary sup table tbody td template textarea tfoot th thead time title tr track tt u ul var video wbr xmp svg g defs symbol use path rect circle ellipse line polyline polygon text tspan textPath image clipPath mask pattern marker linearGradient radialGradient stop filter feBlend feColorMatrix feComposite feFlood feGaussianBlur feMerge feMergeNode feOffset foreignObject desc metadata switch animate animateMotion animateTransform set view math mi mn mo mrow msub msup mfrac msqrt mtext: shtmltagname '%S' shtmltag tresword
shtmltagname > shtml tsymbol
shtmltag [^#32#9"'>/=<]+ shtmltag tident
shtmltag [/<] shtmltag tsymbol
shtmltag = shtmlattreq tsymbol
shtmltag " shtmldq tstring
shtmltag #39 shtmlsq tstring
shtmltag > shtml tsymbol
shtmltag /> shtml tsymbol
shtmlattreq [^#32#9"'><]+ shtmltag tstring
shtmlattreq < shtmltag tstring
shtmlattreq " shtmldq tstring
shtmlattreq #39 shtmlsq tstring
shtmlattreq > shtml tsymbol
shtmldq [^"&<]+ shtmldq tstring
shtmldq [&<] shtmldq tstring
shtmldq " shtmltag tstring
shtmlsq [^'&<]+ shtmlsq tstring
shtmlsq [&<] shtmlsq tstring
shtmlsq #39 shtmltag tstring
@for shtml shtmldq shtmlsq: %S &[a-zA-Z][a-zA-Z0-9]*; %S tentity
@for shtml shtmldq shtmlsq: %S &#35[0-9]+; %S tentity
@for shtml shtmldq shtmlsq: %S &#35[xX][0-9a-fA-F]+; %S tentity

// comments and declarations
shtmlcomment [^\-<]+ shtmlcomment tcomment
shtmlcomment [\-<] shtmlcomment tcomment
shtmlcomment \-\-> shtml tcomment
shtmldoctype [^><]+ shtmldoctype tdoctype
shtmldoctype < shtmldoctype tdoctype
shtmldoctype > shtml tdoctype
shtmlxmlinstr [^?<]+ shtmlxmlinstr tXMLinstr
shtmlxmlinstr [?<] shtmlxmlinstr tXMLinstr
shtmlxmlinstr \?> shtml tXMLinstr
shtmlcdata [^\]<]+ shtmlcdata tcomment
shtmlcdata [\]<] shtmlcdata tcomment
shtmlcdata \]\]> shtml tcomment

// style and script elements
# Their attributes look like any tag's: names, "=", values. The tag itself
# ("<style", "<script" and the closing ">") keeps the element's token.
@for shtmlstyletag shtmlscripttag shtmlscripttpl: %S [^#32#9"'>/=<]+ %S tident
@for shtmlstyletag shtmlscripttag shtmlscripttpl: %S [/<] %S tsymbol
@for shtmlstyletag shtmlscripttag shtmlscripttpl: %S "[^"<]*" %S tstring
@for shtmlstyletag shtmlscripttag shtmlscripttpl: %S #39[^'<]*#39 %S tstring
@for shtmlstyletag shtmlscripttag shtmlscripttpl: %S = %Seq tsymbol
@for shtmlstyletag shtmlscripttag shtmlscripttpl: %Seq [^#32#9"'><]+ %S tstring
@for shtmlstyletag shtmlscripttag shtmlscripttpl: %Seq < %S tstring
@for shtmlstyletag shtmlscripttag shtmlscripttpl: %Seq "[^"<]*" %S tstring
@for shtmlstyletag shtmlscripttag shtmlscripttpl: %Seq #39[^'<]*#39 %S tstring
@for shtmlstyletag shtmlstyletageq: %S > scss thtmlstyle
@for shtmlscripttag shtmlscripttageq: %S > sjs thtmlscript
@for shtmlscripttpl shtmlscripttpleq: %S > shtml thtmlscript
shtmlstyleend [^><]+ shtmlstyleend thtmlstyle
shtmlstyleend < shtmlstyleend thtmlstyle
shtmlstyleend > shtml thtmlstyle
# Script types whose content is markup, not script.
shtmlscripttageq ["']text/html["'] shtmlscripttpl tstring
shtmlscripttageq ["']text/[a-zA-Z\-]*template["'] shtmlscripttpl tstring
# Such a script ends with its end tag, as every script does.
shtml </[sS][cC][rR][iI][pP][tT]{?![a-zA-Z0-9_\-]} shtmlscriptend thtmlscript
shtmlscriptend [^><]+ shtmlscriptend thtmlscript
shtmlscriptend < shtmlscriptend thtmlscript
shtmlscriptend > shtml thtmlscript
