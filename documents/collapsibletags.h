#pragma once
// The elements whose start and end tags fold in the editor.
#include <QString>

// The entries of section "Collapsible" of "collapsibletags.ini" in the
// program's data folder, read once on first use; when the file is missing,
// unreadable or has no entries, the built-in list (head, body, article,
// section, nav, aside, header, footer, div, table, ul, ol). Names compare
// exactly, letter case included.
bool IsCollapsibleTag(const QString &Name);
// Forgets the set (tests); File replaces the data file's path when given.
void ResetCollapsibleTags(const QString &File = QString());
