#pragma once
// The association list as the preferences and the first-run wizard show it:
// one checkable row per extension (upper case), checked when it opens with
// this program.
#include "fileassoc.h"

#include <functional>

class QLineEdit;
class QListWidget;

// Shows Rows in List (its change signals blocked meanwhile).
void ShowAssociationRows(QListWidget &List, const QList<TAssocRow> &Rows);
// The rows List shows now, in order.
QList<TAssocRow> AssociationRowsOf(const QListWidget &List);
// "Add": a valid extension in the box becomes a checked row and the box
// empties (true); anything else calls Beep (false). The box gets the focus.
bool AddAssociationFromBox(QListWidget &List, QLineEdit &Extension, const std::function<void()> &Beep);
