#pragma once
// Word capitalisation.
#include <QString>

// True for the characters after which CapitalizeWords starts a new word:
// . - / \ , " ' ; : ( ) [ ] < > + = & ! * | % ~ @ ? LF CR
bool IsCapitalizeSeparator(QChar Ch);
// Trims blanks at both ends, lower-cases the text and upper-cases its first
// character and every character after a blank or a separator. A text of one
// character is just upper-cased.
QString CapitalizeWords(const QString &S);
