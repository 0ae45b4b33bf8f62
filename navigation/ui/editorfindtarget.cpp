#include "editorfindtarget.h"

#include "codetext.h"
#include "easyedit.h"
#include "easysource.h"
#include "easystrings.h"

namespace {

void SelectPoints(TEasyEdit &E, QPoint A, QPoint B)
{
    E.EditSource()->JumpTo(B.x(), B.y());
    E.SetSelection(QRect(A, B), TEasySelType::slStream);
}

} // namespace

const QString &TEditorFindTarget::Text()
{
    // CodeText keeps the joined text per source and makes it again only
    // after a change, so a search does not copy the document each time.
    FText = CodeText(*FEdit.Lines());
    return FText;
}

int TEditorFindTarget::Caret() const { return FEdit.TextPointToPos(FEdit.EditSource()->CurrentPosition()); }

void TEditorFindTarget::SetCaret(int Pos)
{
    const QPoint p = FEdit.PosToTextPoint(Pos);
    FEdit.SetSelType(TEasySelType::slNone);
    FEdit.EditSource()->JumpTo(p.x(), p.y());
}

int TEditorFindTarget::SelStart() const
{
    int start = 0, end = 0;
    FEdit.GetSel(start, end);
    return start == end ? Caret() : start;
}

int TEditorFindTarget::SelLength() const
{
    int start = 0, end = 0;
    FEdit.GetSel(start, end);
    return std::max(0, end - start);
}

void TEditorFindTarget::Select(int Start, int Length)
{
    if (Length <= 0) {
        SetCaret(Start);
        return;
    }
    SelectPoints(FEdit, FEdit.PosToTextPoint(Start), FEdit.PosToTextPoint(Start + Length));
}

void TEditorFindTarget::SelectMatch(int Start, int Length)
{
    TCustomEasyEditSource *src = FEdit.EditSource();
    const QPoint old = src->CurrentPosition();
    src->PlaceNavigateBackMark(old.y(), old.x(), old, true);
    Select(Start, Length);
    const QPoint now = src->CurrentPosition();
    src->PlaceNavigateBackMark(now.y(), now.x(), old, true);
    FEdit.CenterCurrentLine(true);
}

void TEditorFindTarget::ReplaceSelection(const QString &Text) { FEdit.SetSelText(Text); }

bool TEditorFindTarget::ReplaceChangedLines(const QString &NewText)
{
    TCustomEasyEditSource *src = FEdit.EditSource();
    TEasyStrings &strings = src->Strings();
    const int lines = strings.Count();
    // The new text's lines as the editor splits them (at CR LF only); each
    // one that differs from the stored line is put in place of it. Another
    // line count leaves the whole text to be replaced.
    auto changed = std::make_shared<TEasyLineTextsRec>();
    const QStringView all(NewText);
    const QLatin1String crlf("\r\n");
    qsizetype from = 0;
    int line = 0;
    for (;; ++line) {
        const qsizetype at = all.indexOf(crlf, from);
        const QStringView text = at < 0 ? all.mid(from) : all.mid(from, at - from);
        if (line >= lines)
            return false;
        const TEasyLineBlock &stored = strings.Item(line).FText;
        if (QStringView(stored.TextData(), stored.TextLength()) != text) {
            changed->Lines.push_back(line);
            changed->Blocks.push_back(strings.NewLineBlock(text));
        }
        if (at < 0)
            break;
        from = at + 2;
    }
    if (line + 1 != lines)
        return false;
    if (changed->Lines.empty())
        return true;
    src->BeginSourceUpdate(oprOther);
    src->LockUndo();
    bool done = false;
    try {
        done = src->ExchangeLineTexts(changed);
        if (done)
            FEdit.SetSelType(TEasySelType::slNone);
    } catch (...) {
        src->UnlockUndo();
        src->EndSourceUpdate();
        throw;
    }
    src->UnlockUndo();
    src->EndSourceUpdate();
    return done;
}

void TEditorFindTarget::ReplaceAllText(const QString &NewText)
{
    if (ReplaceChangedLines(NewText))
        return;
    TCustomEasyEditSource *src = FEdit.EditSource();
    const int lines = src->Strings().Count();
    const QPoint caret = src->CurrentPosition();
    QList<QPair<int, QPoint>> marks;
    for (int n = 0; n <= src->MaxBookMarkNumber(); ++n) {
        QPoint p;
        if (src->FindBookMark(n, p))
            marks.append({n, p});
    }
    const TEasySourceOptions options = src->Options();
    const TEasyBlockSelMode selMode = FEdit.BlockSelMode();
    struct TRestore
    {
        TCustomEasyEditSource *Src;
        TEasyEdit &Edit;
        TEasySourceOptions Options;
        TEasyBlockSelMode Mode;
        ~TRestore()
        {
            Src->SetOptions(Options);
            Edit.SetBlockSelMode(Mode);
        }
    } restore{src, FEdit, options, selMode};
    src->SetOptions(options | srLeaveTrailSpaces);
    FEdit.SetBlockSelMode(TEasyBlockSelMode::bsBoth);
    src->BeginSourceUpdate(oprOther);
    src->RaiseState(csEdit);
    src->LockUndo();
    try {
        FEdit.SelectAll();
        FEdit.SetSelText(NewText);
        FEdit.SetSelType(TEasySelType::slNone);
        src->JumpTo(0, 0);
    } catch (...) {
        src->UnlockUndo();
        src->EndSourceUpdate();
        throw;
    }
    src->UnlockUndo();
    src->EndSourceUpdate();
    if (src->Strings().Count() == lines) {
        src->JumpTo(caret.x(), caret.y());
        for (const auto &m : std::as_const(marks))
            src->SetBookMark(m.first, m.second);
    } else {
        src->ClearAllBookmarks();
    }
}
