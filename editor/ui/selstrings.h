// The view's selection presented as a read-only list of lines: the text of
// each selected line (a stream selection) or of each selected display row (a
// column block), taken from the stored line text.
#pragma once

#include "easyeditview.h"

#include <QString>
#include <QStringList>

class TEasySelStrings
{
public:
    explicit TEasySelStrings(IEasyEditView *AEdit) : FEdit(AEdit) {}

    // 0 without a selection; the selected lines (stream) or display rows
    // (column block under word wrap).
    int Count() const;
    // The Index-th selected line's text, padded with blanks to the selected
    // width where the line is shorter; empty outside 0..Count-1.
    QString Get(int Index) const;
    QStringList Strings() const;
    // Deletes the selected text through the view (not while it is being
    // destroyed).
    void Clear();
    // The list is read-only: these do nothing.
    void Delete(int) {}
    void Insert(int, const QString &) {}
    void Exchange(int, int) {}

private:
    IEasyEditView *FEdit;
};
