#pragma once
// The IDE information and symbol tools shared by the assistant and the
// coding agents: ide_info (what the IDE is, its menus, help and preference
// notes, keyboard shortcuts) and search_php_symbols (definitions of a PHP
// class, function, property or constant in the active document and the
// project's code index, shown as numbered excerpts). Main thread only.
#include <QList>
#include <QString>

// Keywords is accepted and not used.
void AIToolIdeInfo(const QString &Keywords, QString &Text);
// Empty Text: no hit.
void SearchPhpSymbols(const QString &Symbol, QString &Text);
// Positions are 1-based offsets into the file's text (CR LF line breaks);
// an empty Title means the file name. Each excerpt covers the line of a
// position and one line on each side; overlapping excerpts merge.
void FormatSymbolExcerpts(const QString &FileName, const QList<int> &Positions, const QString &Title,
                          QString &Text);
