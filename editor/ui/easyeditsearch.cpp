// Find and replace in the editor with the shared search settings, the
// highlighting of every occurrence of a word, incremental search, go to line
// and the dialog commands.
#include "easyedit.h"

#include <algorithm>
#include <array>
#include <memory>
#include <optional>

namespace {

// Counter guard for the editor's nesting counters. It adds one to the referenced int when it is
// built and takes one off when it is destroyed, so the count is restored on every return path,
// thrown exceptions included.
struct Raise
{
    int &v;
    explicit Raise(int &x) : v(x) { ++v; }
    ~Raise() { --v; }
};

// Source update bracket: BeginSourceUpdate with the given operation when built, EndSourceUpdate
// when the scope ends, so early returns still close the update.
struct Update
{
    TCustomEasyEditSource *s;
    Update(TCustomEasyEditSource *src, TEasyOperation op) : s(src) { s->BeginSourceUpdate(op); }
    ~Update() { s->EndSourceUpdate(); }
};

// Takes off at most two trailing CR or LF characters. "abc\r\n" gives "abc", while "abc\n\n\n"
// gives "abc\n".
QString ChopBreak(QString s)
{
    for (int i = 0; i < 2 && !s.isEmpty() && (s.back() == u'\r' || s.back() == u'\n'); ++i)
        s.chop(1);
    return s;
}

// One dialog pointer per dialog kind, shared by every editor. The array is zero-initialised, so a
// kind nobody registered reads as nullptr. Only kinds whose value is below 3 index into it.
std::array<IEasyEditorDialog *, 3> &Dialogs()
{
    static std::array<IEasyEditorDialog *, 3> d{};
    return d;
}

} // namespace

// Gives nullptr for a kind that was never registered.
IEasyEditorDialog *EasyEditorDialog(TEasyDialogKind Kind) { return Dialogs()[size_t(Kind)]; }
// Registers a dialog for the kind; nullptr clears the slot again.
void SetEasyEditorDialog(TEasyDialogKind Kind, IEasyEditorDialog *Dialog) { Dialogs()[size_t(Kind)] = Dialog; }

// ------------------------------------------------------------ helpers

void TCustomEasyEdit::ShowSearchMessage(TEasyPromptKind Kind, const QString &Text)
{
    // Without a prompt object the message is dropped.
    if (FUserPrompt)
        FUserPrompt->Ask(Kind, Text, pbOk, nullptr);
}

// Turns a document point into coordinates relative to the selection. A block subtracts its smaller
// corner on both axes. A stream shifts x only on its first row. For a stream starting at (5,3),
// the point (8,3) becomes (3,0) and (8,4) becomes (8,1).
QPoint TCustomEasyEdit::PointToSelPoint(QPoint P) const
{
    if (FSelType == TEasySelType::slNone)
        return P;
    const QRect &r = FSelRect;
    if (FSelType == TEasySelType::slBlock)
        return QPoint(P.x() - std::min(r.left(), r.right()), P.y() - std::min(r.top(), r.bottom()));
    return QPoint(P.y() == r.top() ? P.x() - r.left() : P.x(), P.y() - r.top());
}

// Inverse of PointToSelPoint: row 0 of a stream gets the selection's left column added back, and
// later rows keep their x.
QPoint TCustomEasyEdit::SelPointToPoint(QPoint P) const
{
    if (FSelType == TEasySelType::slNone)
        return P;
    const QRect &r = FSelRect;
    if (FSelType == TEasySelType::slBlock)
        return QPoint(P.x() + std::min(r.left(), r.right()), P.y() + std::min(r.top(), r.bottom()));
    return QPoint(P.y() == 0 ? P.x() + r.left() : P.x(), P.y() + r.top());
}

// Seeds the shared find text only when eoFindTextAtCursor is on. It uses the selection with its
// trailing break removed, or else the text at the caret.
void TCustomEasyEdit::PrepareTextToFind()
{
    if (!(FOptions & eoFindTextAtCursor))
        return;
    TEasySearchSettings &gs = GlobalSearchSettings();
    if (FSelType != TEasySelType::slNone)
        gs.TextToFind = ChopBreak(SelText());
    else
        gs.TextToFind = EditSource()->GetTextAt(CurrentPosition(), false);
}

// ------------------------------------------------------------ one search step

bool TCustomEasyEdit::DoSearch(int &Len, bool Silent, bool WrapAround)
{
    // Len is cleared first so every failing path hands back 0.
    Len = 0;
    TCustomEasyEditSource *src = EditSource();
    TEasySearchSettings &gs = GlobalSearchSettings();
    const bool selScope = gs.Scope == TEasySearchScope::scSelectedText;
    Raise search(FSearchUpdateCount);
    // The selection counter is raised only when the match will become the selection. When a search
    // runs inside an existing selection, that selection has to stay, so the counter is left alone.
    const bool selectFound = (FOptions & eoSelectFoundText) && !(FSelType != TEasySelType::slNone && selScope);
    std::optional<Raise> sel;
    if (selectFound)
        sel.emplace(FSelUpdateCount);
    // Searching the selection with nothing selected fails. The message appears only on the first
    // search of a run and only when not silent.
    if (selScope && FSelType == TEasySelType::slNone) {
        if (!Silent && gs.FirstSearch)
            ShowSearchMessage(TEasyPromptKind::pkInformation,
                              QStringLiteral("Tried to search selected text but no text is selected"));
        return false;
    }
    // The source update opens only after the early return, so a failed precondition leaves no
    // bracket to close.
    Update u(src, oprOther);
    if (gs.WholeWordsOnly && !gs.RegularExpr) {
        // A text holding a delimiter can never be a whole word: the option goes off.
        bool none = true;
        for (QChar c : gs.TextToFind)
            if (IsCharInSet(c, src->Delimiters()))
                none = false;
        // The result is written into the shared settings, so the option stays off for later
        // searches too.
        gs.WholeWordsOnly = none;
    }
    const bool forward = gs.Direction == TEasySearchDirection::srForward;
    std::unique_ptr<TEasyStrings> selLines; // only for a search in the selection
    const TEasyStrings *strings = Lines();
    QPoint pt;
    // In selection scope, a first search from the cursor with the caret outside the block moves
    // the caret to the block's top-left. The search then runs over a copy of the selected lines,
    // with the caret mapped into selection coordinates.
    if (selScope) {
        const QPoint c = CurrentPosition();
        if (gs.FirstSearch && gs.Origin == TEasySearchOrigin::sgFromCursor && !InsideBlock(c.x(), c.y()))
            src->SetCurrentPosition(FSelRect.topLeft());
        selLines = std::make_unique<TEasyStrings>();
        selLines->Assign(SelStrings());
        strings = selLines.get();
        pt = PointToSelPoint(CurrentPosition());
    } else {
        const QPoint c = CurrentPosition();
        // Outside a selection the caret's display column is turned into a string index before
        // searching.
        pt = QPoint(GetRealChar(c.y(), c.x()), c.y());
    }
    // A forward search starts one index further on. ShowFoundText later takes one off the found x,
    // so the positions Search works in read as one-based.
    if (forward)
        pt.rx() += 1;
    bool found = false;
    // Search errors, such as an exception from the pattern, are shown unless Silent is set, and
    // count as not found.
    try {
        found = gs.Search(*strings, pt, Len, src->Delimiters());
    } catch (const std::exception &e) {
        if (!Silent)
            ShowSearchMessage(TEasyPromptKind::pkError, QString::fromUtf8(e.what()));
        return false;
    }
    if (found) {
        // The caret lands after a forward match and before a backward one, so the next search
        // steps past it.
        ShowFoundText(selScope, forward, forward, Len, pt);
        return true;
    }
    // A wrap jumps to (0,0) and searches once more with WrapAround off, so a call wraps at most
    // once.
    if (WrapAround) {
        src->JumpTo(0, 0);
        return DoSearch(Len, Silent, false);
    }
    if (!Silent && gs.ShowNotFound)
        ShowSearchMessage(TEasyPromptKind::pkInformation,
                          QStringLiteral("Search string '%1' not found").arg(gs.TextToFind));
    return false;
}

void TCustomEasyEdit::ShowFoundText(bool SelScope, bool Forward, bool CaretAtEnd, int Len, QPoint Pt)
{
    Raise search(FSearchUpdateCount);
    TCustomEasyEditSource *src = EditSource();
    if (SelScope)
        Pt = SelPointToPoint(Pt);
    const int start = Pt.x() > 0 ? Pt.x() - 1 : 0;
    const int y = Pt.y();
    const int from = GetRelativeChar(y, start), to = GetRelativeChar(y, start + Len);
    if (FOptions & eoEnableSearchHighlight)
        SetSearchRect(QRect(QPoint(from, y), QPoint(to, y)));
    // Scrolling happens only when no source update is open.
    if (src->UpdateCount() == 0)
        EnsureVisible(QPoint(Forward ? from : to, y));
    // The match becomes the selection unless the search is confined to an existing selection,
    // which must not be replaced.
    if ((FOptions & eoSelectFoundText) && (FSelType == TEasySelType::slNone || !SelScope)) {
        Raise sel(FSelUpdateCount);
        SetSelection(QRect(QPoint(from, y), QPoint(to, y)), TEasySelType::slStream);
    }
    Raise sel(FSelUpdateCount);
    src->JumpTo(CaretAtEnd ? to : from, y);
}

// ------------------------------------------------------------ commands

bool TCustomEasyEdit::FindEx(bool Silent)
{
    // Starts a new search run outside replace mode. It searches once, with no wrap.
    TEasySearchSettings &gs = GlobalSearchSettings();
    gs.FirstSearch = true;
    gs.InReplace = false;
    int len = 0;
    return DoSearch(len, Silent, false);
}

// Without a selection the scope falls back to global. Nothing happens while FirstSearch is still
// set. Code 27 is the replace dialog code, and it keeps the run in replace mode.
void TCustomEasyEdit::FindNextEx(uint8_t Code, bool ARepeat)
{
    TEasySearchSettings &gs = GlobalSearchSettings();
    if (FSelType == TEasySelType::slNone)
        gs.Scope = TEasySearchScope::scGlobal;
    if (gs.FirstSearch)
        return;
    gs.InReplace = gs.InReplace || Code == 27;
    if (gs.InReplace) {
        int n = 0;
        DoReplace(n, ARepeat);
        return;
    }
    // For a repeat in incremental search, the caret first moves past the current match by the
    // length of the search string. The step with empty text then looks for the same string again.
    // On failure the caret and the highlight go back to where they were.
    if (FInIncrementalSearch) {
        TCustomEasyEditSource *src = EditSource();
        const QRect savedRect = FSearchRect;
        const QPoint savedCaret = CurrentPosition();
        FIncrSearchFlag = true;
        Raise search(FSearchUpdateCount);
        {
            Update u(src, oprNavigate);
            if (!FIncrSearchString.isEmpty() && !savedRect.isNull())
                src->JumpTo(savedCaret.x() + int(FIncrSearchString.size()), savedCaret.y());
            if (!IncrementalSearchStep(QString(), false)) {
                src->SetCurrentPosition(savedCaret);
                SetSearchRect(savedRect);
                if (gs.ShowNotFound && FUserPrompt)
                    FUserPrompt->Ask(TEasyPromptKind::pkError,
                                     QStringLiteral("Search string '%1' not found").arg(FIncrSearchString), pbOk,
                                     nullptr);
            }
            // The flag stays set until the update bracket has closed. A CheckIncrementalSearch
            // that runs before it is cleared keeps the search alive.
            FIncrSearchFlag = true;
        }
        FIncrSearchFlag = false;
        return;
    }
    int len = 0;
    DoSearch(len, false, ARepeat);
}

// Starts a new replace run: one replacement, or all of them when ReplaceAll is set or the user
// answers All.
bool TCustomEasyEdit::ReplaceEx(int &Count)
{
    TEasySearchSettings &gs = GlobalSearchSettings();
    gs.FirstSearch = true;
    gs.InReplace = true;
    return DoReplace(Count, false);
}

// Read-only text replaces nothing. The Finally guard closes each update and undo lock that
// ReplaceOnce opened on an All answer, and it puts ShowNotFound back on every exit.
bool TCustomEasyEdit::DoReplace(int &Count, bool WrapAround)
{
    Count = 0;
    if (ReadOnly())
        return false;
    TEasySearchSettings &gs = GlobalSearchSettings();
    TCustomEasyEditSource *src = EditSource();
    Raise sel(FSelUpdateCount);
    const bool savedShow = gs.ShowNotFound;
    int allBrackets = 0;
    struct Finally
    {
        TCustomEasyEditSource *src;
        TEasySearchSettings &gs;
        bool show;
        int &brackets;
        ~Finally()
        {
            for (; brackets > 0; --brackets) {
                src->UnlockUndo();
                src->EndSourceUpdate();
            }
            gs.ShowNotFound = show;
        }
    } fin{src, gs, savedShow, allBrackets};
    // With ReplaceAll already set, every match is replaced directly. Otherwise one replacement
    // runs first, and an All answer to its prompt carries on with the rest.
    if (gs.ReplaceAll)
        return ReplaceAllFound(Count, WrapAround, allBrackets);
    bool result = ReplaceOnce(Count, WrapAround, allBrackets);
    // After the first replacement, a later miss is no longer reported.
    gs.ShowNotFound = false;
    if (result && gs.ReplaceAll)
        result = ReplaceAllFound(Count, WrapAround, allBrackets);
    return result;
}

// Replaces one match. It gives false when read-only, when nothing is found or on Cancel. A No
// answer gives true without changing the text, so a replace-all loop goes on to the next match.
bool TCustomEasyEdit::ReplaceOnce(int &Count, bool WrapAround, int &AllBrackets)
{
    TEasySearchSettings &gs = GlobalSearchSettings();
    TCustomEasyEditSource *src = EditSource();
    int len = 0;
    if (ReadOnly() || !DoSearch(len, false, WrapAround))
        return false;
    TEasyPromptButton answer = pbYes;
    if (gs.PromptOnReplace && FUserPrompt) {
        // The confirmation is placed at the match's left edge, just below its row, in screen
        // coordinates when there is a host.
        const QPoint a = TextToPixelPoint(FSearchRect.topLeft(), false);
        const QPoint b = TextToPixelPoint(QPoint(FSearchRect.right(), FSearchRect.bottom() + 1), false);
        QPoint at(a.x(), b.y());
        if (FHost)
            at = FHost->MapToScreen(at);
        answer = FUserPrompt->Ask(TEasyPromptKind::pkConfirmation,
                                  QStringLiteral("Replace this occurence of '%1'?").arg(gs.TextToFind),
                                  pbYes | pbNo | pbCancel | pbAll, &at);
    }
    if (answer == pbCancel)
        return false;
    if (answer == pbNo)
        return true;
    // All turns off further prompts and opens an update and an undo lock. DoReplace's guard closes
    // them through AllBrackets.
    if (answer == pbAll) {
        gs.PromptOnReplace = false;
        gs.ReplaceAll = true;
        src->BeginSourceUpdate(oprOther);
        src->LockUndo();
        ++AllBrackets;
    }
    const bool forward = gs.Direction == TEasySearchDirection::srForward;
    {
        Update u(src, oprOther);
        QString repl = gs.ReplaceWith;
        const QPoint c = CurrentPosition();
        const int caretReal = GetRealChar(c.y(), c.x());
        // DoSearch left the caret after a forward match and at the start of a backward one. A
        // forward caret at real index 10 with len 4 gives a start of 6.
        const int startReal = forward ? caretReal - len : caretReal;
        // An all-upper match makes the replacement upper case and an all-lower match makes it
        // lower case. A match that only starts with a capital capitalises the replacement's first
        // character.
        if (gs.PreserveCase) {
            const QString matched = Lines()->GetStr(c.y()).mid(startReal, len);
            if (matched == matched.toUpper())
                repl = repl.toUpper();
            else if (matched == matched.toLower())
                repl = repl.toLower();
            else if (!matched.isEmpty() && matched[0] == matched[0].toUpper() && !repl.isEmpty())
                repl[0] = repl[0].toUpper();
        }
        Raise search(FSearchUpdateCount);
        // The match is deleted from its start before the replacement goes in. A forward search
        // then moves the caret after the inserted text, so the next search cannot match inside it.
        src->JumpTo(GetRelativeChar(c.y(), startReal), c.y());
        if (len > 0)
            src->DeleteText(len);
        if (!repl.isEmpty()) {
            src->InsertString(repl);
            if (forward)
                src->JumpTo(GetRelativeChar(c.y(), startReal + int(repl.size())), c.y());
        }
    }
    ++Count;
    // The old match highlight is cleared, since its text is gone.
    SetSearchRect(QRect());
    return true;
}

// Keeps replacing until ReplaceOnce fails or is cancelled, and always gives false. Without
// prompts, a single update, block update and undo lock wrap the whole loop, and the Close guard
// ends them.
bool TCustomEasyEdit::ReplaceAllFound(int &Count, bool WrapAround, int &AllBrackets)
{
    TEasySearchSettings &gs = GlobalSearchSettings();
    TCustomEasyEditSource *src = EditSource();
    const bool prompt = gs.PromptOnReplace;
    // Without questions the views hear of the changed lines once, at the
    // end, not once a replacement.
    if (!prompt) {
        src->BeginSourceUpdate(oprOther);
        src->BeginBlockUpdate();
        src->LockUndo();
    }
    struct Close
    {
        TCustomEasyEditSource *src;
        bool on;
        ~Close()
        {
            if (on) {
                src->UnlockUndo();
                src->EndBlockUpdate();
                src->EndSourceUpdate();
            }
        }
    } close{src, !prompt};
    // After each success the not-found message is switched off, so only a run that replaces
    // nothing can report a miss.
    while (ReplaceOnce(Count, WrapAround, AllBrackets))
        gs.ShowNotFound = false;
    gs.ShowNotFound = false;
    if (!prompt)
        SetSearchRect(QRect());
    return false;
}

// Counts matches from the caret onward with silent, non-wrapping searches. The Restore guard then
// clears the highlight and puts the caret back. A zero-length match that leaves the caret where it
// was stops the loop, which would otherwise never end.
int TCustomEasyEdit::OccurrenceCount()
{
    TCustomEasyEditSource *src = EditSource();
    Raise sel(FSelUpdateCount);
    Update u(src, oprNavigate);
    const QPoint saved = CurrentPosition();
    struct Restore
    {
        TCustomEasyEdit *e;
        TCustomEasyEditSource *s;
        QPoint p;
        ~Restore()
        {
            e->SetSearchRect(QRect());
            s->SetCurrentPosition(p);
        }
    } restore{this, src, saved};
    int n = 0, len = 0;
    QPoint last(-1, -1);
    while (DoSearch(len, true, false)) {
        const QPoint now = CurrentPosition();
        if (now == last && len == 0)
            break;
        last = now;
        ++n;
    }
    return n;
}

void TCustomEasyEdit::GotoLine()
{
    TCustomEasyEditSource *src = EditSource();
    const int line = std::clamp(GlobalSearchSettings().GotoLineNumber - 1, 0, std::max(LineCount() - 1, 0));
    src->JumpTo(0, line);
    src->PlaceNavigateBackMark(line, 0, QPoint(0, 0), true);
}

// ------------------------------------------------------------ dialogs

bool TCustomEasyEdit::CreateDialog(uint8_t &Code, IEasyEditorDialog *&Dialog, bool &Modal)
{
    // OnBeforeCreateDialog may change Code, supply a dialog or mark the request handled. A handled
    // request without a dialog gives false. Codes 26 and 68 open find, codes 27 and 69 to 71 open
    // replace, and code 28 opens go to line seeded with the caret's one-based line.
    Dialog = nullptr;
    Modal = true;
    bool handled = false;
    if (OnBeforeCreateDialog)
        OnBeforeCreateDialog(Code, Dialog, handled);
    if (!handled) {
        switch (Code) {
        case 26:
        case 68:
            PrepareTextToFind();
            Dialog = EasyEditorDialog(TEasyDialogKind::dkFind);
            break;
        case 27:
        case 69:
        case 70:
        case 71:
            PrepareTextToFind();
            Dialog = EasyEditorDialog(TEasyDialogKind::dkReplace);
            break;
        case 28:
            Dialog = EasyEditorDialog(TEasyDialogKind::dkGotoLine);
            GlobalSearchSettings().GotoLineNumber = CurrentPosition().y() + 1;
            break;
        default: break;
        }
    }
    if (!Dialog)
        return false;
    // Created decides whether the dialog runs modally.
    Modal = Dialog->Created(*this, Code);
    if (OnAfterCreateDialog)
        OnAfterCreateDialog(Code, Dialog);
    return true;
}

// A modeless dialog is only shown. A modal Run may change the code, and the resulting code picks
// the command. Codes 70 and 71 turn ReplaceAll on for the editor or for the targets, and 69 turns
// it off.
void TCustomEasyEdit::ExecuteDialog(uint8_t Code)
{
    IEasyEditorDialog *dialog = nullptr;
    bool modal = true;
    if (!CreateDialog(Code, dialog, modal))
        return;
    if (!modal) {
        dialog->Show(*this, Code);
        return;
    }
    uint8_t code = Code;
    if (!dialog->Run(*this, code))
        return;
    TEasySearchSettings &gs = GlobalSearchSettings();
    switch (code) {
    case 26: Find(); break;
    case 27: Replace(); break;
    case 28: GotoLine(); break;
    case 68: DoFindInTargets(); break;
    case 69:
        gs.ReplaceAll = false;
        DoReplaceInTargets();
        break;
    case 70:
        gs.ReplaceAll = true;
        Replace();
        break;
    case 71:
        gs.ReplaceAll = true;
        DoReplaceInTargets();
        break;
    default: break;
    }
}

// ------------------------------------------------------------ every occurrence

bool TCustomEasyEdit::HighlightFindWords(const QString &StrToHighlight, bool CaseSensitive)
{
    // Old marks are repainted away first. An empty string leaves no marks and gives false.
    UnHighlightFindWords();
    if (StrToHighlight.isEmpty())
        return false;
    const TCustomEasyEditSource *src = EditSource();
    const Qt::CaseSensitivity cs = CaseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive;
    const int n = int(StrToHighlight.size());
    // Scans every line and keeps only whole-word matches, recorded with a one-based Char. Records
    // are appended line by line in rising order, which FindWordRanges relies on. In "ab cab ab",
    // the "ab" at 0 and the one at 7 are kept, as Char 1 and Char 8; the one inside "cab" is not.
    for (int line = 0; line < LineCount(); ++line) {
        // In place: every line is read, none copied.
        const QStringView s = Lines()->GetStrView(line);
        qsizetype from = 0;
        while (from < s.size()) {
            const qsizetype i = s.indexOf(StrToHighlight, from, cs);
            if (i < 0)
                break;
            const qsizetype after = i + n;
            // IsDelimiter takes one-based positions: after + 1 tests the character just past the
            // match, and i tests the one just before it.
            const bool whole = (after >= s.size() || src->IsDelimiter(s, int(after) + 1)) &&
                               (i == 0 || src->IsDelimiter(s, int(i)));
            if (whole) {
                FWordsToHilight.push_back({int(i) + 1, line, n});
                from = after;
            } else {
                from = after + 1;
            }
        }
    }
    InvalidateFindWords();
    return !FWordsToHilight.empty();
}

void TCustomEasyEdit::InvalidateFindWords()
{
    // Repaints each recorded range in display columns; without a host there is nothing to repaint.
    if (!FHost)
        return;
    for (const TEasyFindWordRec &w : FWordsToHilight)
        if (w.Char >= 0 && w.Line >= 0) {
            const int col = GetRelativeChar(w.Line, std::max(0, w.Char - 1));
            InvalidateRange(col, w.Line, col + w.Len, w.Line);
        }
}

void TCustomEasyEdit::UnHighlightFindWords()
{
    // Invalidation comes before clearing, or the old marks would stay on screen.
    InvalidateFindWords();
    FWordsToHilight.clear();
}

// Gives the marks of one line as one-based display column ranges. The binary search needs
// FWordsToHilight sorted by line, as HighlightFindWords builds it.
std::vector<TEasyPosRange> TCustomEasyEdit::FindWordRanges(int Line) const
{
    std::vector<TEasyPosRange> out;
    auto it = std::lower_bound(FWordsToHilight.begin(), FWordsToHilight.end(), Line,
                               [](const TEasyFindWordRec &w, int l) { return w.Line < l; });
    for (; it != FWordsToHilight.end() && it->Line == Line; ++it) {
        const int from = GetRelativeChar(Line, it->Char - 1) + 1;
        const int to = GetRelativeChar(Line, it->Char - 1 + it->Len) + 1;
        out.push_back({from, to});
    }
    return out;
}

void TCustomEasyEdit::SelectHilightedNext(bool MoveDownwards)
{
    TCustomEasyEditSource *src = EditSource();
    const QPoint c = CurrentPosition();
    // With no marks, this selects the word that ends at or runs through the caret. It does nothing
    // when a selection exists, at a line start, past the line end, or when the character before
    // the caret is a delimiter.
    if (FWordsToHilight.empty()) {
        if (FSelType != TEasySelType::slNone || c.y() >= LineCount())
            return;
        const QString s = Lines()->GetStr(c.y());
        const int i = GetRealChar(c.y(), c.x()); // the character before the caret is s[i - 1]
        if (i <= 0 || i > s.size() || src->IsDelimiter(s, i))
            return;
        // b walks back to the word's first index and e walks forward past its last. In "foo bar"
        // with the caret at real index 6, b stops at 4 and e stops at 7, which selects "bar".
        int b = i - 1;
        while (b > 0 && !src->IsDelimiter(s, b))
            --b;
        int e = i;
        while (e < s.size() && !src->IsDelimiter(s, e + 1))
            ++e;
        src->JumpTo(GetRelativeChar(c.y(), b), c.y());
        SetSelLength(e - b);
        return;
    }
    int index = -1;
    for (size_t k = 0; k < FWordsToHilight.size(); ++k) {
        const TEasyFindWordRec &w = FWordsToHilight[k];
        // This finds the first mark that ends at or after the caret, and the index then steps one
        // mark on or back. With no such mark, the index starts at -1, so moving down picks the
        // first mark and moving up picks the last.
        if (w.Line > c.y() || (w.Line == c.y() && (w.Char - 1) + w.Len >= GetRealChar(c.y(), c.x()))) {
            index = int(k);
            break;
        }
    }
    index += MoveDownwards ? 1 : -1;
    const int count = int(FWordsToHilight.size());
    // Both ends wrap around.
    if (index < 0)
        index = count - 1;
    else if (index >= count)
        index = 0;
    const TEasyFindWordRec &w = FWordsToHilight[size_t(index)];
    src->JumpTo(GetRelativeChar(w.Line, std::max(0, w.Char - 1)), w.Line);
    SetSelLength(w.Len);
}

// ------------------------------------------------------------ incremental search

void TCustomEasyEdit::InitIncrementalSearch()
{
    // Incremental search never runs in replace mode. The state change is raised inside an update
    // bracket.
    FInIncrementalSearch = true;
    GlobalSearchSettings().InReplace = false;
    Update u(EditSource(), oprOther);
    EditSource()->RaiseState(csIncrementalSearchChanged);
}

void TCustomEasyEdit::DoneIncrementalSearch()
{
    // Calling it twice is harmless: it only acts while the search is active.
    if (!FInIncrementalSearch)
        return;
    Update u(EditSource(), oprOther);
    FInIncrementalSearch = false;
    FIncrSearchString.clear();
    EditSource()->RaiseState(csIncrementalSearchChanged);
    SetSearchRect(QRect());
}

void TCustomEasyEdit::CheckIncrementalSearch()
{
    // Ends incremental search unless one of its own steps is in progress.
    if (!FIncrSearchFlag)
        DoneIncrementalSearch();
}

// With Shorten the candidate string loses its last character; otherwise Text is appended. The
// search uses its own settings object, so the global whole-word and regular expression options are
// neither used nor changed; only case and direction are copied.
bool TCustomEasyEdit::IncrementalSearchStep(const QString &Text, bool Shorten)
{
    const QString s = Shorten ? FIncrSearchString.left(std::max<qsizetype>(FIncrSearchString.size() - 1, 0))
                              : FIncrSearchString + Text;
    if (!FIncrementalSettings)
        FIncrementalSettings = std::make_unique<TEasySearchSettings>();
    TEasySearchSettings &is = *FIncrementalSettings;
    const TEasySearchSettings &gs = GlobalSearchSettings();
    is.CaseSensitive = gs.CaseSensitive;
    is.Direction = gs.Direction;
    is.TextToFind = s;
    is.WholeWordsOnly = false;
    is.InReplace = false;
    is.RegularExpr = false;
    is.FirstSearch = false;
    const bool forward = is.Direction == TEasySearchDirection::srForward;
    const QPoint c = CurrentPosition();
    QPoint pt(GetRealChar(c.y(), c.x()), c.y());
    if (forward)
        pt.rx() += 1;
    int len = 0;
    bool found = false;
    // An empty candidate never searches and counts as not found.
    if (!s.isEmpty()) {
        try {
            found = is.Search(*Lines(), pt, len, EditSource()->Delimiters());
        } catch (const std::exception &) {
            found = false;
        }
    }
    // The candidate becomes the search string only when found, so a keystroke that fails leaves
    // the old string. A forward search leaves the caret at the match start, and that lets the next
    // character extend the same match.
    if (found) {
        FIncrSearchString = s;
        FIncrSearchFlag = true;
        {
            Raise search(FSearchUpdateCount); // the caret move keeps the match marked
            Update u(EditSource(), oprNavigate);
            ShowFoundText(false, forward, !forward, len, pt);
        }
        FIncrSearchFlag = false;
        return true;
    }
    // A shortened string that no longer matches, including one shortened to empty, clears the
    // string and the highlight.
    if (Shorten) {
        FIncrSearchString.clear();
        SetSearchRect(QRect());
    }
    return false;
}
