#pragma once
// One-line escaping of stored values: a value holding line breaks, tabs or "="
// still fits on one name=value line.
//
//   "\"    -> "\\"      "="   -> "\e"      tab -> "\t"
//   CR LF  -> "\n"      lone CR -> "\r"    lone LF -> "\l"
//
// A lone CR or LF gets its own escape so the stored line is never split and
// UnescapeListValue gives back exactly the text that was escaped.
#include <QString>

QString EscapeListValue(const QString &Text);

// Reads left to right: "\" starts an escape; n gives CR LF, r a CR, l a LF,
// t a tab, e "=", "\" a "\"; any other character stands for itself; a "\" at
// the very end is dropped. Accepts every input.
QString UnescapeListValue(const QString &Text);
