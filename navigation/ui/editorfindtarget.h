#pragma once
// The find engine's view of one editor: its text joined with CR LF, its
// caret and selection as flat positions, and the edits of Replace and
// Replace All (one undoable step each).
#include "findreplace.h"

#include <functional>
#include <memory>

class TEasyEdit;
struct TEasyLineTextsRec;

class TEditorFindTarget : public IFindEditor
{
public:
    explicit TEditorFindTarget(TEasyEdit &Edit) : FEdit(Edit) {}

    const QString &Text() override;
    int LineCount() const override;
    QStringView LineText(int Line) const override;
    int LineTexts(int First, int Count, QStringView *Out) const override;
    qint64 LineStart(int Line) const override;
    int Caret() const override;
    void SetCaret(int Pos) override;
    int SelStart() const override;
    int SelLength() const override;
    void Select(int Start, int Length) override;
    void SelectMatch(int Start, int Length) override;
    void ReplaceSelection(const QString &Text) override;
    void ReplaceAllText(const QString &NewText) override;
    // Replacements that stay inside their lines and leave no CR LF in one
    // change only those lines, in place (ReplaceChangedLines' undo step);
    // others are made one by one as one undoable step (a CR, LF or CR LF
    // they put in is a line break), so that every other line keeps its own
    // break.
    void ReplaceMatches(const TFindReplacements &Replacements) override;

private:
    // The lines the replacements change, rebuilt from the stored ones and
    // exchanged as one undoable step. False when one reaches out of its
    // line, a line would hold a CR LF, or a changed line is read-only
    // (nothing changed then).
    bool ReplaceInLines(const TFindReplacements &Replacements);
    // Runs Edit as one undoable step with trailing spaces left alone; the
    // caret and bookmarks as ReplaceAllText says.
    void EditAsOneStep(const std::function<void()> &Edit);
    // Exchanges the lines of Changed as one undoable step.
    bool ExchangeLines(const std::shared_ptr<TEasyLineTextsRec> &Changed);

    // Replace All where the line count stays: only the lines that differ
    // change, in place, as one undoable step that keeps their old texts.
    // False when the line count differs or a changed line is read-only
    // (nothing changed then).
    bool ReplaceChangedLines(const QString &NewText);

    TEasyEdit &FEdit;
    QString FText;
};
