#pragma once
// The find engine's view of one editor: its text joined with CR LF, its
// caret and selection as flat positions, and the edits of Replace and
// Replace All (one undoable step each).
#include "findreplace.h"

class TEasyEdit;

class TEditorFindTarget : public IFindEditor
{
public:
    explicit TEditorFindTarget(TEasyEdit &Edit) : FEdit(Edit) {}

    const QString &Text() override;
    int Caret() const override;
    void SetCaret(int Pos) override;
    int SelStart() const override;
    int SelLength() const override;
    void Select(int Start, int Length) override;
    void SelectMatch(int Start, int Length) override;
    void ReplaceSelection(const QString &Text) override;
    void ReplaceAllText(const QString &NewText) override;

private:
    // Replace All where the line count stays: only the lines that differ
    // change, in place, as one undoable step that keeps their old texts.
    // False when the line count differs or a changed line is read-only
    // (nothing changed then).
    bool ReplaceChangedLines(const QString &NewText);

    TEasyEdit &FEdit;
    QString FText;
};
