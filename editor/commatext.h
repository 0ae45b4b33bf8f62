#pragma once
// Comma text: a string list written on one line, the one format the program
// uses wherever a list is stored as comma text (tab stops, stored lists,
// collection properties, program folders).
#include <QString>
#include <QStringList>

// Fields separated by commas or by characters up to the blank; a field
// beginning with a double quote runs to the closing quote, "" inside it
// standing for one quote. Leading and trailing separators are skipped, a
// comma at the very end adds an empty field, and a NUL character ends the
// text.
QStringList ParseCommaText(const QString &CommaText);
// The fields joined by ","; a field holding a blank, a control character, a
// comma or a double quote is quoted (quotes doubled). A list of one empty
// field gives "\"\"".
QString MakeCommaText(const QStringList &Fields);
// The Index-th field of CommaText; empty when there is none.
QString GetCommaTextField(const QString &CommaText, int Index);
