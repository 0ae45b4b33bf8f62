# Plain text: blanks and web addresses.
State = stext
stext [#32#9]+ stext twhitespace
// address
stext https*://[^#32#9"<>]+ stext turl
stext ftp://[^#32#9"<>]+ stext turl
stext www\.[^#32#9"<>]+ stext turl
