# PHP opens anywhere in the markup, style sheets and scripts.
@each html css js: %S <\?{?![xX]} shtmlPHP tphptag SaveState
@each html css js: %S <\?= shtmlPHP tphptag SaveState
@each html css js: %S <\?[pP][hH][pP] shtmlPHP tphptag SaveState
@each html css js: %S <% shtmlasp thtmlasp SaveState
