# The ways back from style sheets and scripts inside markup: their end tags
# end them wherever they stand, inside strings and comments too.
@each css: %S </style{?![a-zA-Z0-9_\-]} shtmlstyleend thtmlstyle
# Script states tell case apart, so the end tag is spelt out in both cases.
@each js: %S </[sS][cC][rR][iI][pP][tT]{?![a-zA-Z0-9_\-]} shtmlscriptend thtmlscript
# Old pages wrap their style sheets and scripts in comment or CDATA marks.
scss <\!\-\- scss tcsscomment
scss \-\-> scss tcsscomment
scss <\!\[CDATA\[ scss tcsssymbol
scss \]\]> scss tcsssymbol
sjs <\!\-\- sjs tjscomment
@for sjs sjsop: %S \-\-> sjs tjscomment
sjs <\!\[CDATA\[ sjs tjssymbol
@for sjs sjsop: %S \]\]> sjs tjssymbol
