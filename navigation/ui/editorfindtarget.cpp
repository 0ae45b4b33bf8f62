#include "editorfindtarget.h"

#include "codetext.h"
#include "easyedit.h"
#include "easysource.h"
#include "easystrings.h"

#include <algorithm>
#include <atomic>
#include <limits>
#include <optional>
#include <thread>
#include <vector>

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

int TEditorFindTarget::LineCount() const { return FEdit.EditSource()->Strings().Count(); }

QStringView TEditorFindTarget::LineText(int Line) const
{
    const TEasyLineBlock &b = FEdit.EditSource()->Strings().Item(Line).FText;
    return QStringView(b.TextData(), b.TextLength());
}

int TEditorFindTarget::LineTexts(int First, int Count, QStringView *Out) const
{
    int run = 0;
    const TEasyStringItem *items = FEdit.EditSource()->Strings().Items(First, run);
    const int n = std::min(run, Count);
    for (int k = 0; k < n; ++k)
        Out[k] = QStringView(items[k].FText.TextData(), items[k].FText.TextLength());
    return n;
}

qint64 TEditorFindTarget::LineStart(int Line) const { return FEdit.EditSource()->Strings().LineOffset(Line, 2); }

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
    return changed->Lines.empty() || ExchangeLines(changed);
}

bool TEditorFindTarget::ExchangeLines(const std::shared_ptr<TEasyLineTextsRec> &Changed)
{
    TCustomEasyEditSource *src = FEdit.EditSource();
    src->BeginSourceUpdate(oprOther);
    src->LockUndo();
    bool done = false;
    try {
        done = src->ExchangeLineTexts(Changed);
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

namespace {

// The lines of a large Replace All are rebuilt in slices on several
// threads from this many changed lines on.
constexpr size_t SliceLines = 100000;

// One line's replacements: Replacements[First, Last) all lie on Line.
struct TLineGroup
{
    int Line;
    size_t First, Last;
};

// Builds the new text of one line into Block; false when a replacement
// reaches out of the line, puts a break in or the line would hold a CR LF.
// Changed is false (and Block untouched) when the line stays as it is.
bool BuildLine(QStringView Old, const TFindReplacements &Replacements, const TLineGroup &Group, bool ReserveCodes,
               TEasyLineBlock &Block, bool &Changed)
{
    qsizetype length = Old.size(), copied = 0;
    Changed = false;
    for (size_t k = Group.First; k < Group.Last; ++k) {
        const TFindReplacement &r = Replacements[k];
        if (r.Column < copied || r.Length < 0 || r.Column + qsizetype(r.Length) > Old.size())
            return false;
        // A break put in makes a new line.
        if (r.Text.contains(QLatin1Char('\r')) || r.Text.contains(QLatin1Char('\n')))
            return false;
        Changed = Changed || QStringView(r.Text) != Old.mid(r.Column, r.Length);
        length += r.Text.size() - r.Length;
        copied = r.Column + r.Length;
    }
    if (!Changed)
        return true;
    if (length > std::numeric_limits<int>::max())
        return false;
    // The new line is written straight into its block.
    QChar *const begin = Block.NewText(int(length), ReserveCodes ? int(length) : 0);
    QChar *out = begin;
    copied = 0;
    for (size_t k = Group.First; k < Group.Last; ++k) {
        const TFindReplacement &r = Replacements[k];
        out = std::copy(Old.begin() + copied, Old.begin() + r.Column, out);
        out = std::copy(r.Text.begin(), r.Text.end(), out);
        copied = r.Column + r.Length;
    }
    std::copy(Old.begin() + copied, Old.end(), out);
    // A CR LF inside a line would split it in two.
    const QStringView now(begin, length);
    return !(now.contains(u'\r') && now.contains(QLatin1String("\r\n")));
}

} // namespace

bool TEditorFindTarget::ReplaceInLines(const TFindReplacements &Replacements)
{
    TEasyStrings &strings = FEdit.EditSource()->Strings();
    const int lines = strings.Count();
    const bool reserveCodes = strings.ReserveCodes();
    // The replacements of each line, lines ascending.
    std::vector<TLineGroup> groups;
    groups.reserve(Replacements.size());
    for (size_t k = 0; k < Replacements.size();) {
        const int line = Replacements[k].Line;
        if ((!groups.empty() && line <= groups.back().Line) || line < 0 || line >= lines)
            return false;
        size_t end = k + 1;
        while (end < Replacements.size() && Replacements[end].Line == line)
            ++end;
        groups.push_back({line, k, end});
        k = end;
    }
    std::vector<TEasyLineBlock> blocks(groups.size());
    std::vector<char> changed(groups.size(), 0);
    std::atomic<bool> failed{false};
    auto build = [&](size_t First, size_t Last, bool Lease) {
        // Threads building many lines take their cells without the pool's
        // lock.
        std::optional<TEasyBlockLease> lease;
        if (Lease)
            lease.emplace();
        for (size_t g = First; g < Last && !failed.load(std::memory_order_relaxed); ++g) {
            int run = 0;
            const TEasyLineBlock &stored = strings.Items(groups[g].Line, run)->FText;
            bool differs = false;
            if (!BuildLine(QStringView(stored.TextData(), stored.TextLength()), Replacements, groups[g], reserveCodes,
                           blocks[g], differs))
                failed = true;
            changed[g] = differs;
        }
    };
    const size_t slices =
        groups.size() < SliceLines ? 1 : std::clamp<size_t>(std::thread::hardware_concurrency(), 1, 8);
    if (slices == 1) {
        build(0, groups.size(), false);
    } else {
        std::vector<std::thread> threads;
        const size_t step = (groups.size() + slices - 1) / slices;
        for (size_t from = step; from < groups.size(); from += step)
            threads.emplace_back(build, from, std::min(groups.size(), from + step), true);
        build(0, std::min(groups.size(), step), true);
        for (std::thread &t : threads)
            t.join();
    }
    if (failed)
        return false;
    auto rec = std::make_shared<TEasyLineTextsRec>();
    const size_t differing = size_t(std::count(changed.begin(), changed.end(), char(1)));
    rec->Lines.reserve(differing);
    rec->Blocks.reserve(differing);
    for (size_t g = 0; g < groups.size(); ++g) {
        if (!changed[g])
            continue;
        rec->Lines.push_back(groups[g].Line);
        rec->Blocks.push_back(std::move(blocks[g]));
    }
    return rec->Lines.empty() || ExchangeLines(rec);
}

void TEditorFindTarget::ReplaceMatches(const TFindReplacements &Replacements)
{
    if (ReplaceInLines(Replacements))
        return;
    // Replacements that add or take away lines are made one by one, from
    // the last to the first, so that the lines between them keep their own
    // breaks.
    EditAsOneStep([&] {
        TEasyStrings &strings = FEdit.EditSource()->Strings();
        const int last = strings.Count() - 1;
        const qint64 end = strings.LineOffset(last, 2) + strings.Item(last).FText.TextLength();
        for (auto r = Replacements.rbegin(); r != Replacements.rend(); ++r) {
            // After the last line's break (an empty match at the very end):
            // a new last line.
            const bool pastEnd = r->Start >= end + 2;
            const QPoint from = FEdit.PosToTextPoint(pastEnd ? int(end) : r->Start);
            if (r->Length > 0 && !pastEnd) {
                SelectPoints(FEdit, from, FEdit.PosToTextPoint(r->Start + r->Length));
            } else {
                FEdit.SetSelType(TEasySelType::slNone);
                FEdit.EditSource()->JumpTo(from.x(), from.y());
            }
            FEdit.SetSelText(pastEnd ? QStringLiteral("\r\n") + r->Text : r->Text);
        }
    });
}

void TEditorFindTarget::ReplaceAllText(const QString &NewText)
{
    if (ReplaceChangedLines(NewText))
        return;
    EditAsOneStep([&] {
        FEdit.SelectAll();
        FEdit.SetSelText(NewText);
    });
}

void TEditorFindTarget::EditAsOneStep(const std::function<void()> &Edit)
{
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
        Edit();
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
