# Tokens every language has. "tnone" must stay the first token: text that no
# rule claims gets token 0.
Token = tnone {Default}
Token = twhitespace {Whitespace}
Token = turl {URL}
