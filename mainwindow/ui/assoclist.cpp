/*
 * Fills and reads a QListWidget of checkable extension rows, and appends a row typed into a line
 * edit. Rows are added while the list's signals are blocked.
 */
#include "assoclist.h"

#include <QLineEdit>
#include <QListWidget>

namespace {

void AppendRow(QListWidget &List, const QString &Extension, bool Checked)
{
    auto *it = new QListWidgetItem(Extension, &List);
    it->setFlags(it->flags() | Qt::ItemIsUserCheckable);
    it->setCheckState(Checked ? Qt::Checked : Qt::Unchecked);
}

}

void ShowAssociationRows(QListWidget &List, const QList<TAssocRow> &Rows)
{
    // The blocker lasts to the function's end, so neither clear nor the appends emit change
    // signals.
    const QSignalBlocker block(&List);
    List.clear();
    for (const TAssocRow &row : Rows)
        AppendRow(List, row.Extension, row.Checked);
}

QList<TAssocRow> AssociationRowsOf(const QListWidget &List)
{
    QList<TAssocRow> rows;
    for (int i = 0; i < List.count(); ++i)
        rows << TAssocRow{List.item(i)->text(), List.item(i)->checkState() == Qt::Checked};
    return rows;
}

bool AddAssociationFromBox(QListWidget &List, QLineEdit &Extension, const std::function<void()> &Beep)
{
    const QString ext = Extension.text().trimmed();
    // The focus goes back to the box before validation, so it follows on both outcomes.
    Extension.setFocus();
    if (!IsValidAssociationExtension(ext)) {
        if (Beep)
            Beep();
        return false;
    }
    {
        const QSignalBlocker block(&List);
        // The row is stored upper case: " htm " becomes "HTM".
        AppendRow(List, ext.toUpper(), true);
    }
    Extension.clear();
    return true;
}
