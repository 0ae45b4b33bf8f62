/*
 * Holds an editable document over a TEasyStrings line store: the caret, the editing primitives
 * (insert, delete, join, break), undo recording, the mapping between display columns and string
 * indices for tabs, line styles, and the bookkeeping that tells the parser which lines to tokenise
 * again. Every change runs inside BeginSourceUpdate/EndSourceUpdate. Only the outermost pair
 * resets and then evaluates FChangedState, the changed line range and the modified flag, and sends
 * one notification to the registered views. Primitives raise FStringUpdateCount around their
 * writes so that StringsChanged, which the store calls on each change, can tell an own edit from
 * text loaded or assigned from outside. Coded notifications such as line updates, navigation and
 * block shifts go to the views through SendCoded, and a view may answer them in place.
 */
#include "easysource.h"
#include "easysourcemarks.h"

#include <QFile>
#include <QSaveFile>

#include <algorithm>

namespace {

// An empty string for zero or negative counts, so callers may pass a difference that can go below
// zero.
QString Blanks(int n)
{
    return n > 0 ? QString(n, u' ') : QString();
}

// Trailing blanks are blanks and tabs only: NUL and the other control
// characters at a line's end are text (a binary file keeps them).
bool IsTrailBlank(QChar c)
{
    return c == u' ' || c == u'\t';
}

// Counts spaces only; a tab ends the run.
int LeadingBlanks(const QString &s)
{
    int n = 0;
    while (n < s.size() && s[n] == u' ')
        ++n;
    return n;
}

// True for an empty line and for one made only of characters up to U+0020, tabs and control
// characters included.
bool IsBlankLine(const QString &s)
{
    return std::all_of(s.begin(), s.end(), [](QChar c) { return c.unicode() <= 32; });
}

// a + b without overflow past EasyMaxInt.
int AddClamped(int a, int b)
{
    return int(std::min<qint64>(qint64(a) + b, EasyMaxInt));
}

} // namespace

// The store's callbacks route its change, read, code-request and navigation-mark events back into
// this object. OnGetChangesTabsOnly tells the store that OnGetString only alters lines holding a
// tab.
TCustomEasyEditSource::TCustomEasyEditSource(QObject *AOwner)
    : QObject(AOwner),
      FStrings(std::make_unique<TEasyStrings>()),
      FMarks(std::make_unique<TEasyEditSourceMarks>()),
      FDelimiters(DefaultDelimiters()),
      FSupportedBrackets(EasyCharSet("()[]{}"))
{
    FStrings->OnChange = [this](void *) { StringsChanged(); };
    FStrings->OnGet = [this](void *, QString &s, bool changeTabs) { OnGetString(s, changeTabs); };
    FStrings->OnGetChangesTabsOnly = true;
    FStrings->OnCodesWanted = [this](int line) { RemakeCodes(line); };
    FStrings->OnNavMarkAdded = [this](void *, uint32_t &idx) {
        if (OnBeforeNavItemAdded)
            OnBeforeNavItemAdded(this, idx);
    };
    // The navigate-back list gets the same handler, so marks placed by either path reach
    // OnBeforeNavItemAdded.
    FStrings->NavigateBackLines().OnBeforeNavItemAdded = FStrings->OnNavMarkAdded;
    FSpellTokens = {QStringLiteral("tstring"), QStringLiteral("tcomment")};
    FStringTokens = {QStringLiteral("tstring")};
    // Heredoc end rules are compared line by line while highlighting (see
    // ParseStrings), so the document needs no separate signal.
    FDocState.OnChanged = [] {};
    // Without a parser this fills every spell token style with -1 and leaves the string token
    // table empty.
    UpdateTokenLookups();
    CreateUndoManager();
}

// The store outlives this body as a member, so its callbacks, which capture this, are cleared
// first; views are told of the end and the parser link is dropped before that.
TCustomEasyEditSource::~TCustomEasyEditSource()
{
    FNotifierList.BeforeDestroy(this);
    if (FParser) {
        FParser->RemoveNotifier(this);
        disconnect(FParserDestroyed);
    }
    FStrings->OnChange = nullptr;
    FStrings->OnGet = nullptr;
    FStrings->OnCodesWanted = nullptr;
}

// Characters 0..32 delimit words except code 1, which GetWord treats as a marker that bounds a
// word on its own.
TEasyCharSet TCustomEasyEditSource::DefaultDelimiters()
{
    TEasyCharSet set;
    for (int c = 0; c <= 32; ++c)
        set.set(size_t(c));
    set.reset(1);
    return set;
}

// ------------------------------------------------------------ update protocol

void TCustomEasyEditSource::BeginSourceUpdate(TEasyOperation Operation)
{
    // The outermost call clears the change state, sets the changed range to -1 (unset), notes the
    // caret, operation and line count for EndSourceUpdate, and lifts a temporary line highlight
    // unless this update is the one that lifts or sets it.
    if (FUpdateCount == 0) {
        FChangedState = 0;
        FFirstChangedLine = FLastChangedLine = FFirstChangedChar = FLastChangedChar = -1;
        FOldPosition = FCurrentPosition;
        FCurOperation = Operation;
        FSingleOperation = true;
        FUndo->BeginOutermostUpdate();
        FLinesCount = FStrings->Count();
        if (!FUnhighlighting)
            TempUnhighlightLine();
    }
    ++FUpdateCount;
}

void TCustomEasyEditSource::EndSourceUpdate()
{
    // Unmatched calls are ignored, and inner ones only count down; all the evaluation below
    // belongs to the outermost bracket.
    if (FUpdateCount <= 0 || --FUpdateCount > 0)
        return;
    if (FCurrentPosition != FOldPosition || FPosFlag)
        FChangedState |= csPositionChanged;
    FPosFlag = false;
    if (FChangedState & (csEdit | csParagraphChanged)) {
        if (!FSkipModifyFlag) {
            if (!FModified)
                FChangedState |= csModifiedChanged;
            FModified = true;
        }
        FParserStr = std::min(FParserStr, std::max(FFirstChangedLine, 0));
    }
    if (FStrings->Count() != FLinesCount)
        FChangedState |= csCountChanged;
    // A new edit drops what could be redone; an undo step, a mere trim or an edit made while
    // undoing keep the redo list.
    if ((FChangedState & csEdit) && !(FChangedState & (csUndo | csLineTrimmed)) && !FInUndo)
        ClearRedoList();
    if (FChangedState == 0)
        return;
    // Position and visibility changes alone, or a trim, do not count as a change of the source.
    if ((FChangedState & ~(csPositionChanged | csVisibleChanged)) && !(FChangedState & csLineTrimmed))
        SourceHasChanged = true;
    // Without undo lists an edit keeps the document modified until it is
    // saved or loaded again; with them the lists tell whether the text is back
    // at the saved point.
    if ((FChangedState & csEdit) && HasUndoLists() && (FOptions & srAllowUndo)) {
        const bool m = ComputeModified();
        if (m != FModified) {
            FModified = m;
            FChangedState |= csModifiedChanged;
        }
    }
    // Param 0 means the views receive no coded notification, only the fact of a change.
    FNotifierList.SendNotification(this, 0);
}

bool TCustomEasyEditSource::ComputeModified() const
{
    // With srUndoAfterSave, s is the undo count at the last save. For example s = 5 with u = 3 and
    // r = 2 gives n = 0, so both redo records (those undone since the save) are checked. A
    // negative n means the saved state is no longer reachable, so the text counts as modified.
    const int u = UndoCount(), r = RedoCount(), s = FSaveModifiedIdx;
    auto anyEdit = [this](bool redo, int from, int to) {
        for (int i = std::max(from, 0); i < to; ++i)
            if (IsEditRecord(redo, i))
                return true;
        return false;
    };
    if (FOptions & srUndoAfterSave) {
        if (s <= u)
            return anyEdit(false, s, u);
        const int n = r + u - s;
        return n < 0 || anyEdit(true, n, r);
    }
    // Without srUndoAfterSave a save clears the undo list, so any edit record left means a change
    // since then.
    return anyEdit(false, 0, u);
}

void TCustomEasyEditSource::ExtendChangedRange(int FirstChar, int LastChar, int FirstLine, int LastLine,
                                               bool AddEdit)
{
    // -1 marks an unset first value and is replaced by the first value given. The last values
    // start at -1, so max alone works for them.
    auto lower = [](int &v, int x) { v = v == -1 ? x : std::min(v, x); };
    lower(FFirstChangedChar, FirstChar);
    lower(FFirstChangedLine, FirstLine);
    FLastChangedChar = std::max(FLastChangedChar, LastChar);
    FLastChangedLine = std::max(FLastChangedLine, LastLine);
    if (AddEdit) {
        FChangedState |= csEdit;
        // A real edit inside the same update means the update is more than a trim.
        FChangedState &= ~csLineTrimmed;
    }
}

void TCustomEasyEditSource::InvalidateLines(int FromLine, int ToLine)
{
    // A parser-wide invalidation places no navigate-back mark; an ordinary line change does.
    if (!(FChangedState & csParserChanged))
        FStrings->PutNavigateBackMark(FromLine);
    // Token state is only worth clearing when something consumes it: a parser, spelling, URL
    // highlighting or marks that need special words.
    if (FParser || IsSpellingActive() || (FOptions & srHighlightUrls) || FMarks->NeedSpecialWords(*this)) {
        const int to = std::min(ToLine, FStrings->Count() - 1);
        // The range is clamped to the store, so EasyMaxInt may be passed for "to the end".
        for (int i = std::max(FromLine, 0); i <= to; ++i)
            FStrings->Item(i).FItemState &= ~istParsed;
        // The lines above stay current; the watermark must not pass these.
        if (FromLine <= to)
            FParserStr = std::min(FParserStr, std::max(FromLine, 0));
    }
    FStrings->ResetChangedLines();
}

void TCustomEasyEditSource::AddNotifier(const void *View, TEasySourceNotifyProc Proc)
{
    FNotifierList.DeleteItem(View, 0);
    // A view registered again replaces its earlier handler. Param 1 comes only from SendCoded and
    // hands over the notification being sent; param 0 hands over null.
    FNotifierList.AddItem(View, 0, [this, Proc = std::move(Proc)](void *, int param) {
        Proc(this, param ? FSentNotification : nullptr);
    });
}

void TCustomEasyEditSource::RemoveNotifier(const void *View)
{
    FNotifierList.DeleteItem(View, 0);
}

void TCustomEasyEditSource::SendCoded(TEasySourceNotification &N)
{
    // SentDelta keeps the value sent, because a view may rewrite Delta as its answer (Navigate
    // reads it back).
    N.SentDelta = N.Delta;
    // Saving and restoring the pointer lets a view send a coded notification of its own while
    // handling one.
    TEasySourceNotification *previous = FSentNotification;
    FSentNotification = &N;
    FNotifierList.SendNotification(this, 1);
    FSentNotification = previous;
}

void TCustomEasyEditSource::BeginBlockUpdate()
{
    // The outermost bracket resets the store's changed-line range, so EndBlockUpdate sees only
    // lines changed inside it.
    if (FBlockUpdateCount++ == 0)
        FStrings->ResetChangedLines();
}

void TCustomEasyEditSource::EndBlockUpdate()
{
    if (FBlockUpdateCount <= 0 || --FBlockUpdateCount > 0)
        return;
    // A block in which no line changed sends nothing.
    const int first = FStrings->FirstChangedLine(), last = FStrings->LastChangedLine();
    if (first < 0)
        return;
    InvalidateLines(first, last);
    TEasySourceNotification n;
    n.Code = oprUpdateLines;
    n.Delta = QPoint(first, last);
    SendCoded(n);
}

void TCustomEasyEditSource::LinesCollapseChanged()
{
    TEasySourceNotification n;
    n.Code = oprLinesCollapsed;
    SendCoded(n);
}

// Called by the store after each change. Outside a block update the views get the changed lines at
// once; inside one, EndBlockUpdate sends them in a single notification.
void TCustomEasyEditSource::StringsChanged()
{
    TEasyStrings &s = *FStrings;
    const int first = s.FirstChangedLine(), last = s.LastChangedLine();
    if (FBlockUpdateCount == 0) {
        TEasySourceNotification n;
        n.Code = oprUpdateLines;
        n.Delta = QPoint(first, last);
        SendCoded(n);
    }
    // A visibility change, such as collapsing or hiding, is reported without marking an edit.
    if (s.VisibleChanged()) {
        BeginSourceUpdate(oprOther);
        FChangedState |= csVisibleChanged;
        ExtendChangedRange(0, EasyMaxInt, first, last, false);
        EndSourceUpdate();
    } else if (FStringUpdateCount == 0) {
        // The text was loaded or assigned from outside: a fresh document.
        FSkipModifyFlag = true;
        BeginSourceUpdate(oprOther);
        ExtendChangedRange(0, EasyMaxInt, std::max(first, 0), last, true);
        FChangedState |= csPositionChanged | csEdit | csModifiedChanged;
        FChangedState &= ~csLineTrimmed;
        // The caret goes to column 0 of the first changed line, clamped to the store; -1 (no line)
        // gives 0.
        FCurrentPosition = QPoint(0, std::clamp(first, 0, std::max(s.Count() - 1, 0)));
        ClearUndoLists();
        FSaveModifiedIdx = 0; // the saved point of the old text means nothing now
        s.ResetChangedLines();
        // The range passed is the one ExtendChangedRange just set from first and last.
        InvalidateLines(FFirstChangedLine, FLastChangedLine);
        // FSkipModifyFlag keeps EndSourceUpdate from setting FModified again, while
        // csModifiedChanged still tells the views the flag was reset.
        FModified = false;
        EndSourceUpdate();
        FSkipModifyFlag = false;
    } else if (FBlockUpdateCount == 0 && first >= 0) {
        // A primitive's own write: only the written line needs tokenising
        // again. Lines below that merely moved keep their tokens; each is
        // checked against the context it was tokenised from.
        InvalidateLines(first, first);
    }
}

void TCustomEasyEditSource::OnGetString(QString &s, bool ChangeTabs) const
{
    // A line without a tab is returned as the store holds it, which lets the store read such lines
    // in place.
    if (!s.contains(u'\t'))
        return;
    // When ChangeTabs is false, the line passes through the tab stops when NeedTabs holds. When it
    // is true, it passes through only when tabs are not needed and no primitive is writing.
    if (!ChangeTabs) {
        if (NeedTabs())
            s = FTabStopList.GetRealString(s);
    } else if (!NeedTabs() && FStringUpdateCount == 0) {
        s = FTabStopList.GetRealString(s);
    }
}

// The count marks the write as the source's own, so StringsChanged does not treat it as newly
// loaded text.
void TCustomEasyEditSource::PutOwnLine(int Line, const QString &S)
{
    ++FStringUpdateCount;
    FStrings->Put(Line, S);
    --FStringUpdateCount;
}

void TCustomEasyEditSource::RecordUndo(TEasyOperation Operation, const TEasyUndoPayload &Payload)
{
    // Without srAllowUndo nothing is recorded and FSingleOperation stays as it is.
    if (!(FOptions & srAllowUndo))
        return;
    AddUndoRecord(Operation, Payload);
    FSingleOperation = false;
}

void TCustomEasyEditSource::LockUndo()
{
    // Brackets nest. Each UnlockUndo leaves one undo group, and only the outermost one records the
    // group's end.
    ++FLockUndoCount;
    FUndo->LockUndo();
}

void TCustomEasyEditSource::UnlockUndo()
{
    // An unmatched UnlockUndo is ignored.
    if (FLockUndoCount <= 0)
        return;
    FUndo->LeaveUndoGroup();
    if (--FLockUndoCount > 0)
        return;
    // The group end is an oprBlockUndo record that carries no data.
    TEasyUndoPayload p;
    p.HasData = false;
    RecordUndo(oprBlockUndo, p);
}

bool TCustomEasyEditSource::LineIsReadOnly(int Line) const
{
    return FStrings->GetLineReadOnly(Line);
}

// ----------------------------------------------------------------- properties

void TCustomEasyEditSource::SetOptions(TEasySourceOptions Value)
{
    if (Value == FOptions)
        return;
    const TEasySourceOptions old = FOptions;
    const bool oldTabs = NeedTabs();
    // Records made under the other srUndoOnlyChanges mode cannot be replayed under the new one, so
    // the lists are dropped.
    if ((old ^ Value) & srUndoOnlyChanges)
        ClearUndoLists();
    FOptions = Value;
    FStrings->SetHideLines((FOptions & srAllowHiddenLines) != 0);
    // When tabs stop being needed, every tab in the text is replaced by blanks, and the lines are
    // tokenised again below.
    const bool tabsDropped = oldTabs && !NeedTabs();
    if (tabsDropped)
        ExpandAllTabs();
    // srUseTab and srSmartTab are kept apart: turning on srUseTab drops srSmartTab, and srSmartTab
    // stays only by dropping srUseTab when tabs were already needed.
    if ((FOptions & srUseTab) && !oldTabs)
        FOptions &= ~srSmartTab;
    else if ((FOptions & srSmartTab) && oldTabs)
        FOptions &= ~srUseTab;
    const int count = FStrings->Count();
    // Turning srBeyondEof off pulls a caret below the last line to that line's end.
    if ((old & srBeyondEof) && !(FOptions & srBeyondEof) && FCurrentPosition.y() > count - 1 && count > 0)
        JumpTo(LineEndCol(count - 1), count - 1);
    if (((old ^ FOptions) & (srLiveSpell | srAllowHiddenLines)) || tabsDropped)
        ParserChanged();
}

void TCustomEasyEditSource::ExpandAllTabs()
{
    // A new change stamp makes LineHasTab's tab-free cache and the restart points stale.
    FStrings->TouchChangeStamp();
    for (int i = 0; i < FStrings->Count(); ++i) {
        TEasyStringItem &it = FStrings->Item(i);
        const QString s = it.FText.Text();
        if (!s.contains(u'\t'))
            continue;
        const QString expanded = FTabStopList.GetRealString(s);
        // Highlighting data is rebuilt by the parser, so only the text is replaced.
        if (DataIsHighlighting()) {
            FStrings->SetLineText(i, expanded);
            continue;
        }
        // The data is content: each blank of a tab repeats the tab's code.
        std::vector<uint16_t> codes;
        const uint16_t *d = it.FText.Data();
        const int dl = it.FText.DataLength();
        int col = 0;
        // Each character's code is repeated over the columns it covers. With Get(1) = 4, "a\tb"
        // with codes x, y, z becomes x, y, y, y, z for "a   b". Characters past the data get code
        // 0.
        for (int k = 0; k < s.size(); ++k) {
            const uint16_t c = k < dl ? d[k] : 0;
            const int w = s[k] == u'\t' ? FTabStopList.Get(col) - col : 1;
            codes.insert(codes.end(), size_t(w), c);
            col += w;
        }
        // The codes are written after the text is set, sized to the expanded line.
        FStrings->SetLineText(i, expanded);
        it.FText.ResizeData(int(codes.size()));
        std::copy(codes.begin(), codes.end(), it.FText.Data());
    }
}

void TCustomEasyEditSource::SetParser(TCustomEasyParser *Value)
{
    // Even when the parser is unchanged, the token lookups are rebuilt below, so styles renamed
    // inside the same parser are picked up.
    if (Value != FParser) {
        BeginSourceUpdate(oprOther);
        if (FParser) {
            FParser->RemoveNotifier(this);
            disconnect(FParserDestroyed);
        }
        FParser = Value;
        // Lines reserve room for token codes only while a parser is set.
        FStrings->SetReserveCodes(Value != nullptr);
        if (Value) {
            Value->AddNotifier(this, [this](QObject *, int) { ParserChanged(); });
            // A parser destroyed elsewhere clears the pointer and forces a full reparse, so no
            // line keeps tokens from it.
            FParserDestroyed = connect(Value, &QObject::destroyed, this, [this] {
                FParser = nullptr;
                BeginSourceUpdate(oprOther);
                ExtendChangedRange(0, EasyMaxInt, 0, EasyMaxInt, false);
                ParserChanged();
                EndSourceUpdate();
            });
        }
        // Document state kept for the old parser, such as the heredoc end rules, does not carry
        // over to a new one.
        FDocState.Clear();
        ExtendChangedRange(0, EasyMaxInt, 0, EasyMaxInt, false);
        ParserChanged();
        EndSourceUpdate();
    }
    UpdateTokenLookups();
}

void TCustomEasyEditSource::ParserChanged()
{
    BeginSourceUpdate(oprOther);
    FParserStr = 0;
    FChangedState |= csParserChanged;
    InvalidateLines(0, EasyMaxInt);
    UpdateDelimiters();
    UpdateTokenLookups();
    EndSourceUpdate();
}

void TCustomEasyEditSource::UpdateDelimiters()
{
    // With no parser, or a parser without delimiters, the current set stays as it is.
    if (!FParser || FParser->Delimiters().isEmpty())
        return;
    TEasyCharSet set = DefaultDelimiters();
    // Characters are folded into the 256-entry set by their code modulo 256, so U+0128 sets the
    // same entry as '('.
    for (QChar c : FParser->Delimiters())
        set.set(c.unicode() % 256);
    FDelimiters = set;
}

void TCustomEasyEditSource::UpdateTokenLookups()
{
    // While the flag is set, SpellTokensChanged and StringTokensChanged do nothing, so rebuilding
    // the lookups starts no reparse.
    FDisableSpellChange = true;
    FSpellTokenStyles.assign(size_t(FSpellTokens.size()), -1);
    FUrlStyle = -1;
    FStringTokensArray.clear();
    if (FParser) {
        for (int i = 0; i < FSpellTokens.size(); ++i)
            FSpellTokenStyles[size_t(i)] = FParser->GetStyleByName(FSpellTokens[i]);
        FUrlStyle = FParser->GetStyleByName(QStringLiteral("turl"));
        // The string token table is indexed by style index; a name whose index is negative or
        // beyond the style count is skipped.
        FStringTokensArray.assign(size_t(std::max(FParser->GetStyleCount(), 0)), false);
        for (const QString &name : FStringTokens) {
            const int idx = FParser->GetStyleByName(name);
            if (idx >= 0 && size_t(idx) < FStringTokensArray.size())
                FStringTokensArray[size_t(idx)] = true;
        }
    }
    FDisableSpellChange = false;
}

void TCustomEasyEditSource::SetSpellTokens(const QStringList &Value)
{
    FSpellTokens = Value;
    SpellTokensChanged();
}

void TCustomEasyEditSource::SetStringTokens(const QStringList &Value)
{
    FStringTokens = Value;
    StringTokensChanged();
}

void TCustomEasyEditSource::SpellTokensChanged()
{
    // Any change of the token lists retokenises the whole text, unless the lookups themselves are
    // being rebuilt.
    if (!FDisableSpellChange)
        ParserChanged();
}

void TCustomEasyEditSource::StringTokensChanged()
{
    if (!FDisableSpellChange)
        ParserChanged();
}

void TCustomEasyEditSource::SetSupportedBrackets(const TEasyCharSet &Value)
{
    if (Value == FSupportedBrackets)
        return;
    FSupportedBrackets = Value;
    ParserChanged();
}

void TCustomEasyEditSource::SetReadOnly(bool Value)
{
    if (Value == FReadOnly)
        return;
    // A change runs in its own update, so views are notified through csReadOnlyChanged.
    BeginSourceUpdate(oprOther);
    FReadOnly = Value;
    FChangedState |= csReadOnlyChanged;
    EndSourceUpdate();
}

void TCustomEasyEditSource::SetModified(bool Value)
{
    if (Value == FModified)
        return;
    BeginSourceUpdate(oprOther);
    FModified = Value;
    FChangedState |= csModifiedChanged;
    EndSourceUpdate();
}

void TCustomEasyEditSource::SetStrings(const QStringList &Lines)
{
    // The store reports the assignment through StringsChanged as outside text, which starts a
    // fresh document.
    FStrings->Assign(Lines);
}

void TCustomEasyEditSource::SetTabStops(const QString &Value)
{
    FTabStopList.SetTabStops(Value);
}

void TCustomEasyEditSource::SetMarks(std::unique_ptr<TEasySourceMarks> Marks)
{
    // Null installs an empty TEasySourceMarks, so FMarks is never null.
    FMarks = Marks ? std::move(Marks) : std::make_unique<TEasySourceMarks>();
}

QPoint TCustomEasyEditSource::CharacterPos() const
{
    // When NeedTabs holds, the caret's display column is turned into a string index through the
    // tab stops.
    if (!NeedTabs())
        return FCurrentPosition;
    return QPoint(GetRealChar(FCurrentPosition.y(), FCurrentPosition.x()), FCurrentPosition.y());
}

// --------------------------------------------------------------------- queries

int TCustomEasyEditSource::LineEndCol(int Line) const
{
    // Lines outside the store end at column 0. A line without a tab ends at its text length; one
    // with a tab ends at the length Get returns.
    if (Line < 0 || Line >= FStrings->Count())
        return 0;
    if (!NeedTabs() || !LineHasTab(Line))
        return FStrings->Item(Line).FText.TextLength();
    return int(FStrings->Get(Line).size());
}

QStringView TCustomEasyEditSource::LineView(int Line) const
{
    // The view points into the store's block without a copy and is only good until the line
    // changes.
    if (Line < 0 || Line >= FStrings->Count())
        return QStringView();
    const TEasyLineBlock &b = FStrings->Item(Line).FText;
    return QStringView(b.TextData(), b.TextLength());
}

bool TCustomEasyEditSource::LineHasTab(int Line) const
{
    // Plain lines are taken as tab-free without a scan.
    if (Line < 0 || Line >= FStrings->Count() || FStrings->LineIsPlain(Line))
        return false;
    const quint64 stamp = FStrings->ChangeStamp();
    // One line is remembered as tab-free together with the store's change stamp; any change to the
    // store invalidates that entry.
    if (Line == FTabFreeLine && stamp == FTabFreeStamp)
        return false;
    if (LineView(Line).contains(u'\t'))
        return true;
    FTabFreeLine = Line;
    FTabFreeStamp = stamp;
    return false;
}

void TCustomEasyEditSource::ReplaceOwnLine(int Line, int Pos, int Removed, const QString &Text)
{
    const bool tabFree = !LineHasTab(Line);
    // OnGet (tabs to blanks) may change only text with a tab.
    if (FStrings->OnGet && !(FStrings->OnGetChangesTabsOnly && tabFree && !Text.contains(u'\t'))) {
        QString str = FStrings->GetStr(Line);
        str.replace(Pos, Removed, Text);
        PutOwnLine(Line, str);
        return;
    }
    // The restart points before the edit stay good for the changed line;
    // those well past it, moved by the edit's length, tell where tokenising
    // it again may end (while the line was tokenised to its end and has
    // its codes, which move with the text).
    const bool restarts = FRestarts.Line == Line && FRestarts.Stamp == FStrings->ChangeStamp();
    if (restarts) {
        auto &points = FRestarts.Points;
        auto &ahead = FRestarts.Ahead;
        const TEasyStringItem &it = FStrings->Item(Line);
        // The line has codes when it has one per character.
        const bool codes = it.FText.DataLength() == it.FText.TextLength();
        const bool whole = codes && (it.FItemState & istParsed) && FLineResume.Line != Line;
        // Only points at least RestartMargin past the removed run survive. With Pos 10 and Removed
        // 2, points at 13 + RestartMargin or later are kept and then moved by Text.size() - 2.
        const qint64 from = qint64(Pos) + Removed + RestartMargin + 1;
        const int delta = int(Text.size()) - Removed;
        // The points of a tokenising that reached the line's end; and those
        // an unfinished tokenising after an earlier edit has not reached
        // yet (they lie past the points it made).
        std::vector<TLineRestarts::TPoint> kept;
        if (codes) {
            if (whole)
                for (auto &p : points)
                    if (p.Pos >= from)
                        kept.push_back(std::move(p));
            for (auto &p : ahead)
                if (p.Pos >= from && (kept.empty() || p.Pos > kept.back().Pos))
                    kept.push_back(std::move(p));
            for (auto &p : kept)
                p.Pos += delta;
        }
        ahead = std::move(kept);
        // (The point at the line's start reads no text before it.)
        while (!points.empty() && points.back().Pos > 1 && qint64(points.back().Pos) + RestartMargin > qint64(Pos) + 1)
            points.pop_back();
        // Stamp 0 marks the points as being moved while the store writes.
        FRestarts.Stamp = 0;
    }
    const int codesBefore = FStrings->Item(Line).FText.DataLength();
    ++FStringUpdateCount;
    FStrings->ReplaceInLine(Line, Pos, Removed, Text);
    --FStringUpdateCount;
    // FCodesHeld follows the total count of codes held across lines.
    FCodesHeld += FStrings->Item(Line).FText.DataLength() - codesBefore;
    // (A parse while the change was announced started the line afresh.)
    if (restarts && FRestarts.Line == Line && FRestarts.Stamp == 0)
        FRestarts.Stamp = FStrings->ChangeStamp();
    // When neither the old line nor the inserted text holds a tab, the line is still tab-free, and
    // the cache is set to the new stamp so the next LineHasTab does not rescan it.
    if (tabFree && !Text.contains(u'\t')) {
        FTabFreeLine = Line;
        FTabFreeStamp = FStrings->ChangeStamp();
    }
}

int TCustomEasyEditSource::GetRealChar(int Line, int Char) const
{
    // EasyMaxInt (line end) and lines without tabs map to themselves.
    if (!NeedTabs() || Char == EasyMaxInt || !LineHasTab(Line))
        return Char;
    int aLen = 0, dif = 0;
    return FTabStopList.PosToRealPos(FStrings->GetStr(Line), Char, aLen, dif);
}

int TCustomEasyEditSource::GetRelativeChar(int Line, int Char) const
{
    if (!NeedTabs() || Char == EasyMaxInt || !LineHasTab(Line))
        return Char;
    return FTabStopList.RealPosToPos(FStrings->GetStr(Line), Char);
}

int TCustomEasyEditSource::GetRelativeCharCache(int Line, int Char, int LenS, int &cacheRes, int &cacheLen,
                                                int &cacheP) const
{
    if (!NeedTabs() || Char == EasyMaxInt || !LineHasTab(Line))
        return Char;
    // The conversion runs only when cacheRes is -1 or cacheP is nonzero; otherwise Char is
    // returned unchanged.
    if (cacheRes == -1 || cacheP != 0)
        return FTabStopList.RealPosToPosCache(FStrings->GetStr(Line), Char, LenS, cacheRes, cacheLen, cacheP);
    return Char;
}

bool TCustomEasyEditSource::IsDelimiter(QStringView s, int Index) const
{
    // Index is 1-based; indices outside the string are not delimiters.
    return Index >= 1 && Index <= s.size() && IsCharInSet(s[Index - 1], FDelimiters);
}

// Positions in and out are in different bases: APoint.x is 0-based, while ABegin and AEnd are
// 1-based and inclusive. In "ab cd" with x = 3 the word is 4..5 ("cd"). An empty line or a
// negative x gives 0, 0.
void TCustomEasyEditSource::GetWord(QPoint APoint, int &ABegin, int &AEnd, TEasyWordSelType AType) const
{
    ABegin = 0;
    AEnd = 0;
    // Read in place: a word in a line of megabytes costs no copy of the line.
    QString holder;
    const QStringView s = FStrings->GetView(APoint.y(), holder);
    if (APoint.x() < 0 || s.isEmpty())
        return;
    const int len = int(s.size());
    auto delim = [&](int i) { return IsDelimiter(s, i); };
    auto marker = [&](int i) { return i >= 1 && i <= len && s[i - 1].unicode() == 1; };
    // The walk starts at the character under the caret, or at the last character when the caret is
    // past the end.
    int i = std::min(APoint.x() + 1, len);
    ABegin = i;
    while (i > 0 && delim(i))
        --i;
    bool stepped = false;
    // The walk moves back over word characters until a delimiter or a code-1 marker bounds the
    // word.
    while (i > 1 && !delim(i - 1) && !marker(i) && (!stepped || !marker(i - 1))) {
        --i;
        stepped = true;
    }
    // Reaching 0 means only delimiters lay before, so the word is looked for after the caret
    // instead.
    if (i == 0)
        i = ABegin;
    while (i <= len && delim(i))
        ++i;
    // With no word after the delimiters, ABegin keeps the start and AEnd becomes len + 1.
    if (i <= len) {
        ABegin = i;
        stepped = false;
        while (i < len && !delim(i + 1) && !marker(i) && (!stepped || !marker(i + 1))) {
            ++i;
            stepped = true;
        }
        // wsWordAndSpace takes one following space in as well, and wsToNextWord every following
        // delimiter.
        if (AType == TEasyWordSelType::wsWordAndSpace) {
            if (i < len && s[i] == u' ')
                ++i;
        } else if (AType == TEasyWordSelType::wsToNextWord) {
            while (i < len && delim(i + 1))
                ++i;
        }
    }
    AEnd = i;
}

QString TCustomEasyEditSource::GetTextAt(QPoint Pt, bool CheckWord) const
{
    QString holder;
    const QStringView s = FStrings->GetView(Pt.y(), holder);
    // With CheckWord, a caret beyond the text or on a delimiter gives no word.
    if (CheckWord && (Pt.x() < 0 || Pt.x() >= s.size() || IsDelimiter(s, Pt.x() + 1)))
        return QString();
    int b = 0, e = 0;
    GetWord(Pt, b, e, TEasyWordSelType::wsWord);
    // A one-character word has b == e; the end is clamped to the line.
    if (b < e || (b == e && b > 0))
        return s.mid(b - 1, std::min(e, int(s.size())) - b + 1).toString();
    return QString();
}

// ---------------------------------------------------------------- line styles

int TCustomEasyEditSource::GetLineStyle(int Index) const
{
    const auto it = FLineStyles.find(Index);
    // -1 stands for a line without a style.
    return it == FLineStyles.end() ? -1 : it->second;
}

void TCustomEasyEditSource::SetLineStyle(int Index, int Value)
{
    BeginSourceUpdate(oprOther);
    // A negative style removes the entry; either way the line is repainted through
    // csLineStyleChanged.
    if (Value < 0)
        FLineStyles.erase(Index);
    else
        FLineStyles[Index] = Value;
    FChangedState |= csLineStyleChanged;
    ExtendChangedRange(0, EasyMaxInt, Index, Index, false);
    EndSourceUpdate();
}

void TCustomEasyEditSource::ToggleLineStyle(int Index, int Value)
{
    // Setting the style a line already has removes it.
    SetLineStyle(Index, GetLineStyle(Index) == Value ? -1 : Value);
}

void TCustomEasyEditSource::TempHighlightLine(int Index, int StyleIndex)
{
    // Only one temporary highlight exists at a time. Its previous style is kept, and the next
    // outermost BeginSourceUpdate restores it.
    TempUnhighlightLine();
    FTempHighlightIdx = GetLineStyle(Index);
    FTempHighlightStr = Index;
    const bool was = FUnhighlighting;
    // Without the flag, BeginSourceUpdate inside SetLineStyle would lift the highlight being set.
    FUnhighlighting = true; // this update must not undo the highlight it makes
    SetLineStyle(Index, StyleIndex);
    FUnhighlighting = was;
}

void TCustomEasyEditSource::TempUnhighlightLine()
{
    if (FTempHighlightStr < 0)
        return;
    const int line = FTempHighlightStr, style = FTempHighlightIdx;
    // The record is cleared before the style is restored, so the SetLineStyle call finds nothing
    // to lift again.
    FTempHighlightStr = -1;
    FTempHighlightIdx = -1;
    const bool was = FUnhighlighting;
    FUnhighlighting = true;
    SetLineStyle(line, style);
    FUnhighlighting = was;
}

void TCustomEasyEditSource::SetUsePages(bool Value)
{
    if (Value == FUsePages)
        return;
    FUsePages = Value;
    const int last = FStrings->Count() - 1;
    // Paged mode limits the caret like srBeyondEof being off, so a caret below the last line moves
    // to that line's end.
    if (Value && FCurrentPosition.y() > std::max(last, 0))
        JumpTo(last >= 0 ? LineEndCol(last) : 0, std::max(last, 0));
}

void TCustomEasyEditSource::ShiftPositions(int DeltaX, int DeltaY)
{
    QRect r;
    // The rectangle carries the caret position and the shift to the views: left/top are the caret,
    // right/bottom the deltas.
    r.setCoords(FCurrentPosition.x(), FCurrentPosition.y(), DeltaX, DeltaY);
    TEasySourceNotification n;
    n.Code = oprUpdateBlock;
    n.Rect = &r;
    n.Delta = QPoint(-1, -1);
    SendCoded(n);
    // The marks report which change flags their shift caused.
    FChangedState |= FMarks->ShiftMarks(*this, FCurrentPosition, DeltaX, DeltaY);
    if (DeltaY == 0 || FLineStyles.empty())
        return;
    // Line styles follow the text as bookmarks do (a style stands at column
    // 0 of its line): a break at column 0 of a styled line carries the style
    // down with the text, lines below move; on a join the joined line's style
    // comes onto the caret line, and styles of lines removed with a larger
    // deletion stay at the caret line. Where two styles meet on one line the
    // lower index stands, as a lookup in the sorted mark list finds it.
    const int x = FCurrentPosition.x(), y = FCurrentPosition.y();
    std::map<int, int> moved;
    bool changed = false;
    for (const auto &[line, style] : FLineStyles) {
        int to = line;
        if (DeltaY > 0 && (line > y || (line == y && x <= 0)))
            to = line + DeltaY;
        else if (DeltaY < 0 && line > y)
            to = std::max(line + DeltaY, y);
        changed |= to != line;
        auto [it, inserted] = moved.emplace(to, style);
        if (!inserted)
            it->second = std::min(it->second, style);
    }
    if (changed) {
        FLineStyles.swap(moved);
        FChangedState |= csLineStyleChanged;
    }
}

// ----------------------------------------------------------------------- caret

int TCustomEasyEditSource::PairSafe(QStringView s, int Index, bool Forward)
{
    // Index counts the characters before the column. For "a" followed by a surrogate pair, index 2
    // lies inside the pair and becomes 3 going forwards or 1 going backwards.
    if (Index > 0 && Index < s.size() && s[Index - 1].isHighSurrogate() && s[Index].isLowSurrogate())
        return Forward ? Index + 1 : Index - 1;
    return Index;
}

// Lines outside the store and columns at or before 0 are returned as given.
int TCustomEasyEditSource::SnapColumn(int Line, int Col, bool Forward) const
{
    if (Line < 0 || Line >= FStrings->Count() || Col <= 0)
        return Col;
    const int c = GetRealChar(Line, Col);
    const int safe = PairSafe(LineView(Line), c, Forward);
    // The halves of a pair are one column each.
    return Col + (safe - c);
}

// Outside an update the old position is taken here, so the caret move is reported against it.
void TCustomEasyEditSource::Navigate(int DeltaX, int DeltaY)
{
    if (FUpdateCount == 0)
        FOldPosition = FCurrentPosition;
    const int x = FCurrentPosition.x(), y = FCurrentPosition.y();
    DeltaX = std::max(DeltaX, -x);
    DeltaY = std::max(DeltaY, -y);
    const int count = FStrings->Count();
    bool clamped = false;
    if (!(FOptions & srBeyondEof) || FUsePages) {
        if (qint64(y) + DeltaY >= count) {
            DeltaY = count - y;
            if (count > 0)
                DeltaY -= 1;
            clamped = true;
        }
    }
    const int l = LineEndCol(y + DeltaY);
    if (qint64(x) + DeltaX > l) {
        // Past the end of the line the views are asked through oprNavigate and may rewrite Delta.
        // Otherwise the caret is clamped to the line end, except while undoing outside macro
        // playback.
        if ((FOptions & srBeyondEol) || FTemplateInsFlag) {
            TEasySourceNotification n;
            n.Code = oprNavigate;
            n.Delta = QPoint(DeltaX, DeltaY);
            SendCoded(n);
            DeltaX = std::max(n.Delta.x(), -x);
            DeltaY = std::max(n.Delta.y(), -y);
        } else if (FMacroState == TEasyEditSourceMacroState::csPlayingMacro || !(FChangedState & csUndo)) {
            DeltaX = l - x;
        }
    }
    if (clamped)
        DeltaX = l - x;
    const int ty = y + DeltaY;
    int aLen = 0, dif = 0;
    if ((FOptions & srAlwaysOnTabs) && (FOptions & srUseTab) && LineHasTab(ty)) {
        FTabStopList.PosToRealPos(FStrings->GetStr(ty), x + DeltaX, aLen, dif);
        if (dif != 0) {
            // A caret inside a tab goes to its nearer edge. With aLen 3, dif 1 it goes back one
            // column; with dif 3 it goes forward one (3 - 3 + 1).
            if ((aLen + 1) / 2 >= dif)
                DeltaX -= dif;
            else
                DeltaX += aLen - dif + 1;
        }
    } else if (InCollapseMark(x + DeltaX, ty, true, aLen, dif)) {
        if ((aLen + 1) / 2 >= dif)
            DeltaX -= dif;
        else
            DeltaX += aLen - dif + 1;
    }
    // Never between the halves of a surrogate pair.
    DeltaX = SnapColumn(ty, x + DeltaX, DeltaX > 0) - x;

    // A move that does not move still reports a position change through FPosFlag.
    if (DeltaX == 0 && DeltaY == 0) {
        BeginSourceUpdate(oprNavigate);
        FPosFlag = true;
        EndSourceUpdate();
        return;
    }
    BeginSourceUpdate(oprNavigate);
    if (DeltaY != 0) {
        const bool editBefore = (FChangedState & csEdit) != 0;
        const bool undoable = !(FOptions & srBeyondEol);
        // Leaving the line trims its trailing blanks. The trim is undoable unless srBeyondEol is
        // set; a non-undoable trim with no edit before it is flagged csLineTrimmed, which keeps
        // the redo list and SourceHasChanged as they are.
        if (TrimTrailingSpaces(undoable) && !undoable && !editBefore)
            FChangedState |= csLineTrimmed;
    }
    FCurrentPosition = QPoint(x + DeltaX, y + DeltaY);
    TEasyUndoPayload p;
    p.Delta = QPoint(DeltaX, DeltaY);
    // The move's data is kept in undo only inside an insert, or when undo records more than
    // changes.
    p.HasData = FCurOperation == oprInsert || !(FOptions & srUndoOnlyChanges);
    RecordUndo(oprNavigate, p);
    // Only jumps expand a collapsed block hiding the target line, and
    // srDoNotExpandLinesAutomatically prevents even that.
    if (FJumpFlag && !FStrings->GetLineVisible(FCurrentPosition.y()) && !FDoNotExpandLinesAutomatically) {
        FStrings->ExpandPrevCollapsed(FCurrentPosition.y());
        LinesCollapseChanged();
    }
    EndSourceUpdate();
}

void TCustomEasyEditSource::JumpTo(int Char, int Line)
{
    const bool was = FJumpFlag;
    FJumpFlag = true;
    // The deltas are computed in 64 bits and clamped, so a jump to EasyMaxInt cannot overflow.
    Navigate(int(std::clamp<qint64>(qint64(Char) - FCurrentPosition.x(), -EasyMaxInt, EasyMaxInt)),
             int(std::clamp<qint64>(qint64(Line) - FCurrentPosition.y(), -EasyMaxInt, EasyMaxInt)));
    FJumpFlag = was;
}

bool TCustomEasyEditSource::InCollapseMark(int Col, int Line, bool Strict, int &ALen, int &Dif) const
{
    // Only a collapsed line shows a mark, and only with collapsing marks in use and hidden lines
    // allowed.
    if (!FUseCollapsingMarks || !(FOptions & srAllowHiddenLines) || Line < 0 || Line >= FStrings->Count()
        || !FStrings->GetCollapsed(Line))
        return false;
    QString mark = FStrings->GetHiddenMark(Line);
    if (mark.isEmpty())
        mark = QStringLiteral("...");
    const int d = LineEndCol(Line), e = int(mark.size());
    ALen = e - 1;
    Dif = Col - d;
    // The mark sits right after the line end. For a line ending at 10 with "...", column 11 gives
    // Dif 1, inside the mark; without Strict, any column past the end counts.
    return Col > d && (!Strict || Col < d + e);
}

void TCustomEasyEditSource::MoveLeft()
{
    const int x = FCurrentPosition.x(), y = FCurrentPosition.y();
    int aLen = 0, dif = 0;
    // (A line without a tab has no tab to jump over: it is not copied.)
    if (NeedTabs() && x > 0 && (!(FOptions & srCursorThroughTabs) || (FOptions & srAlwaysOnTabs)) && LineHasTab(y)) {
        FTabStopList.PosToRealPos(FStrings->GetStr(y), x - 1, aLen, dif);
        if (dif > 0) {
            Navigate(-(dif + 1), 0);
            return;
        }
    }
    if (x > 0 && InCollapseMark(x - 1, y, true, aLen, dif) && dif > 0) {
        Navigate(-(dif + 1), 0);
        return;
    }
    // At column 0, srMoveUpAtLineBegin sends the caret to the end of the line above; without it,
    // Navigate clamps the move to nothing.
    if (x > 0 || !(FOptions & srMoveUpAtLineBegin))
        Navigate(-1, 0);
    else if (y > 0)
        JumpTo(LineEndCol(y - 1), y - 1);
}

void TCustomEasyEditSource::MoveRightEx(bool Force)
{
    const int x = FCurrentPosition.x(), y = FCurrentPosition.y();
    int aLen = 0, dif = 0;
    // Force makes the caret jump over a tab even when the options let it walk through.
    if (NeedTabs() && (Force || !(FOptions & srCursorThroughTabs) || (FOptions & srAlwaysOnTabs)) && LineHasTab(y)) {
        FTabStopList.PosToRealPos(FStrings->GetStr(y), x + 1, aLen, dif);
        if (dif > 0) {
            Navigate(aLen - dif + 2, 0);
            return;
        }
    }
    if (InCollapseMark(x + 1, y, true, aLen, dif) && dif > 0) {
        Navigate(aLen - dif + 2, 0);
        return;
    }
    // At or past the line end, srMoveDownAtLineEnd goes to the next line's start, or beyond the
    // last line only with srBeyondEof.
    if ((FOptions & srMoveDownAtLineEnd) && x >= LineEndCol(y)
        && (y < FStrings->Count() - 1 || (FOptions & srBeyondEof)))
        JumpTo(0, y + 1);
    else
        Navigate(1, 0);
}

bool TCustomEasyEditSource::TrimTrailingSpaces(bool Undoable)
{
    if (FOptions & srLeaveTrailSpaces)
        return false;
    const int y = FCurrentPosition.y();
    if (y < 0 || y >= FStrings->Count())
        return false;
    const QString s = FStrings->Get(y);
    // Only blanks and tabs are trailing; a line without them is left alone and false is returned.
    int k = int(s.size());
    while (k > 0 && IsTrailBlank(s[k - 1]))
        --k;
    const int n = int(s.size()) - k;
    if (n == 0)
        return false;
    BeginSourceUpdate(oprDelete);
    const TEasySourceOptions saved = FOptions;
    // srBeyondEol is set for the duration, so the caret can be put back where it stood even past
    // the new line end.
    FOptions |= srBeyondEol;
    if (Undoable) {
        const int oldX = FCurrentPosition.x();
        JumpToChar(k);
        DeleteString(n);
        JumpToChar(oldX);
    } else {
        // The non-undoable path trims the raw stored text, which may hold tabs, and writes it
        // without an undo record.
        QString raw = FStrings->GetStr(y);
        int r = int(raw.size());
        while (r > 0 && IsTrailBlank(raw[r - 1]))
            --r;
        raw.truncate(r);
        PutOwnLine(y, raw);
    }
    FOptions = saved;
    // DeleteString tokenised the line already and widened the range as needed.
    const bool widened = !Undoable && ReparseLine(y);
    // A retokenising that reaches past the line widens the changed range to the end of the
    // document.
    ExtendChangedRange(k, EasyMaxInt, y, widened ? EasyMaxInt : y, true);
    EndSourceUpdate();
    return true;
}

void TCustomEasyEditSource::DeleteLeft()
{
    const int x = FCurrentPosition.x(), y = FCurrentPosition.y();
    if (x <= 0) {
        // Nothing to unindent and nothing to the left on this line. With
        // srMoveUpAtLineBegin the caret moves to the end of the line above,
        // where the delete finds nothing after it; without it the caret
        // stays (a delete here would remove the character to the right).
        // Joining the lines is the view's business.
        if ((FOptions & srMoveUpAtLineBegin) && y > 0) {
            MoveLeft();
            DeleteString(1);
        }
        return;
    }
    // Back-unindent applies only while the caret stands exactly at the end of the line's leading
    // spaces.
    if (FOptions & srBackUnindents) {
        // In place where the line needs no change for it.
        QString holder;
        const QStringView s = FStrings->GetView(y, holder);
        qsizetype blanks = 0;
        while (blanks < s.size() && s[blanks] == u' ')
            ++blanks;
        if (x == blanks) {
            // The text from the unindent column to the caret is deleted. If tab stops then leave
            // fewer leading blanks than the target, blanks are inserted to reach it.
            const int c = BackUnindentPos();
            JumpTo(c, y);
            DeleteString(x - c);
            if (NeedTabs()) {
                const int lead = LeadingBlanks(FStrings->Get(y));
                if (lead < c) {
                    JumpTo(lead, y);
                    InsertString(Blanks(c - lead));
                }
            }
            JumpTo(c, y);
            return;
        }
    }
    MoveLeft();
    DeleteString(1);
}

int TCustomEasyEditSource::BackUnindentPos() const
{
    const int x = FCurrentPosition.x(), y = FCurrentPosition.y();
    for (int i = y - 1; i >= 1; --i) {
        const QString s = FStrings->Get(i);
        if (IsBlankLine(s))
            continue;
        const int lead = LeadingBlanks(s);
        if (lead < x)
            return lead;
    }
    if (y == 0)
        return 0;
    const QString s0 = FStrings->Get(0);
    if (s0.isEmpty())
        return 0;
    const int lead = LeadingBlanks(s0);
    return lead < x ? lead : 0;
}

void TCustomEasyEditSource::AutoIndentTo(bool Apply, int Col)
{
    // Without srAutoIndent nothing happens, not even the caret move.
    if (!(FOptions & srAutoIndent))
        return;
    if (Apply && Col > 0) {
        if (!(FOptions & srUseTab)) {
            InsertString(Blanks(Col));
        } else if (FOptions & srOptimalFill) {
            int aLen = 0, dif = 0;
            // With optimal fill the column is reached by tabs while they fit, then by dif blanks.
            const int tabs = FTabStopList.PosToRealPos(QString(Col, u'\t'), Col, aLen, dif);
            InsertString(QString(tabs, u'\t') + Blanks(std::max(dif, 0)));
        } else if (FOptions & srPrevIndent) {
            // srPrevIndent copies as much of the line above as covers Col, including a tab that
            // reaches past it.
            const QString prev = FStrings->GetStr(FCurrentPosition.y() - 1);
            int aLen = 0, dif = 0;
            int k = FTabStopList.PosToRealPos(prev, Col, aLen, dif);
            if (dif > 0)
                ++k;
            InsertString(prev.left(std::min<int>(k, int(prev.size()))));
        } else {
            InsertString(Blanks(Col));
        }
    }
    // Without Apply only the caret moves to Col.
    JumpTo(Col, FCurrentPosition.y());
}

// ------------------------------------------------------------------ primitives

void TCustomEasyEditSource::InsertString(const QString &S, bool DisableSpellingCheck)
{
    InsertStringWithData(S, QString(), DisableSpellingCheck);
}

void TCustomEasyEditSource::InsertStringWithData(const QString &S, const QString &Data, bool DisableSpellingCheck)
{
    const int x = FCurrentPosition.x(), y = FCurrentPosition.y();
    // Read-only documents or lines, and a CanChange veto, insert nothing.
    if (IsReadOnly() || LineIsReadOnly(y) || !CanChange(oprInsert, S))
        return;
    ++FStringUpdateCount;
    BeginSourceUpdate(oprInsert);
    if (y >= FStrings->Count()) {
        const int first = FStrings->Count();
        // Inserting below the last line first adds empty lines up to the caret line.
        while (FStrings->Count() <= y)
            FStrings->Add(QString());
        ExtendChangedRange(0, EasyMaxInt, first, EasyMaxInt, true);
    }
    // A line without a tab is read in place and changed in place: a long
    // line (minified code) is not copied at each key.
    const bool direct = !NeedTabs() || !LineHasTab(y);
    QString str;
    if (!direct)
        str = FStrings->GetStr(y);
    const QStringView line = direct ? LineView(y) : QStringView(str);
    int p = x;
    QString t = S;
    int aLen = 0, dif = 0;
    // On a line with tabs the caret's column is turned into a string index. A caret inside a tab
    // puts dif blanks before the text.
    if (!direct) {
        p = FTabStopList.PosToRealPos(str, x, aLen, dif);
        if (dif > 0)
            t = Blanks(dif) + S;
    }
    // The insertion point is never inside a surrogate pair.
    p = PairSafe(line, p, false);
    if (direct && p <= line.size()) {
        BeforeLineChange(p, y, Data, int(t.size()), oprInsert);
        ReplaceOwnLine(y, p, 0, t);
    } else {
    if (direct)
        str = FStrings->GetStr(y);
    // A caret past the line end is reached by padding. A blank line with srTabIndent and
    // srOptimalFill uses tabs while GetRealString stays within x, then blanks; any other line uses
    // blanks.
    if (str.size() < p) {
        if (IsBlankLine(str) && (FOptions & srTabIndent) && (FOptions & srOptimalFill)) {
            // Fill to display column x: tabs while they fit, then blanks.
            while (FTabStopList.GetRealString(str + u'\t').size() <= x)
                str += u'\t';
            while (FTabStopList.GetRealString(str).size() < x)
                str += u' ';
        } else {
            str += Blanks(p - int(str.size()));
        }
        p = int(str.size());
    }
    str.insert(p, t);
    BeforeLineChange(p, y, Data, int(t.size()), oprInsert);
    PutOwnLine(y, str);
    }
    AfterLineChange(p, y, oprInsert);
    const bool widened = ReparseLine(y);
    ExtendChangedRange(x, EasyMaxInt, y, widened ? EasyMaxInt : y, true);

    // The undo record gets class 1 for a single word character, 2 for blank text, 0 otherwise.
    int runClass = 0;
    if (S.size() == 1 && IsCharInSet(S[0], WordChars))
        runClass = 1;
    else if (IsBlankLine(S))
        runClass = 2;
    TEasyUndoPayload rec;
    rec.Len = int(t.size());
    rec.RunClass = runClass;
    rec.Pt = QPoint(x, y);
    // A text put in front of a tab is undone together with the caret steps around it as one group.
    if (dif <= 0) {
        RecordUndo(oprInsert, rec);
    } else {
        LockUndo();
        TEasyUndoPayload back;
        back.Delta = QPoint(-dif, 0);
        RecordUndo(oprNavigate, back);
        RecordUndo(oprInsert, rec);
        TEasyUndoPayload fwd;
        fwd.Delta = QPoint(dif, 0);
        RecordUndo(oprNavigate, fwd);
        UnlockUndo();
    }
    // Marks and views move by the display width of the inserted text, not its character count.
    ShiftPositions(GetRelativeChar(y, p + int(t.size())) - GetRelativeChar(y, p), 0);
    if (!DisableSpellingCheck && (FOptions & srLiveSpell))
        ParseLine(y, true);
    EndSourceUpdate();
    --FStringUpdateCount;
}

void TCustomEasyEditSource::DeleteString(int Len)
{
    const int x = FCurrentPosition.x(), y = FCurrentPosition.y();
    if (IsReadOnly() || LineIsReadOnly(y) || !CanChange(oprDelete, QString::number(Len)))
        return;
    // Nothing happens outside the store or for a length of 0 or less.
    if (y < 0 || y >= FStrings->Count() || Len <= 0)
        return;
    if (NeedTabs() && LineHasTab(y)) {
        int aLen = 0, dif = 0;
        FTabStopList.PosToRealPos(FStrings->GetStr(y), x, aLen, dif);
        // A caret inside a tab first splits it into blanks, all in one undo group; the delete then
        // runs again only if the caret now stands on a character boundary.
        if (dif >= 1) {
            // Split the tab: blanks in front of the caret, then delete from the tab.
            LockUndo();
            Navigate(-dif, 0);
            InsertString(Blanks(dif));
            Navigate(dif, 0);
            FTabStopList.PosToRealPos(FStrings->GetStr(y), FCurrentPosition.x(), aLen, dif);
            if (dif == 0)
                DeleteString(Len);
            UnlockUndo();
            return;
        }
    }
    ++FStringUpdateCount;
    BeginSourceUpdate(oprDelete);
    // A line without a tab is read and changed in place.
    const bool direct = !NeedTabs() || !LineHasTab(y);
    QString str;
    if (!direct)
        str = FStrings->GetStr(y);
    const QStringView line = direct ? LineView(y) : QStringView(str);
    int p = x;
    int len = Len;
    if (!direct) {
        int aLen = 0, dif = 0;
        p = FTabStopList.PosToRealPos(str, x, aLen, dif);
        // On a tab line Len counts display columns and becomes a character count; an end inside a
        // tab takes that tab in as well. EasyMaxInt means to the line end.
        if (FMacroState == TEasyEditSourceMacroState::csPlayingMacro
            || (!(FChangedState & csUndo) && Len != EasyMaxInt)) {
            int a2 = 0, d2 = 0;
            const int e = FTabStopList.PosToRealPos(str, AddClamped(x, Len), a2, d2);
            len = e - p + (d2 > 0 ? 1 : 0);
        }
    }
    p = PairSafe(line, p, false);
    const int from = std::min<int>(p, int(line.size()));
    // With from 3, len 5 and a line of 6, end is 6; the end never splits a surrogate pair.
    int end = len == EasyMaxInt ? int(line.size()) : int(std::min<qint64>(qint64(from) + len, line.size()));
    end = PairSafe(line, end, true);
    const QString d = line.mid(from, end - from).toString();
    if (!d.isEmpty()) {
        TEasyUndoPayload rec;
        rec.AString = d;
        // The deleted characters' codes are saved with the text, so undo can put them back.
        FStrings->WantCodes(y);
        const TEasyLineBlock &block = FStrings->Item(y).FText;
        const int codes = std::clamp(block.DataLength() - from, 0, int(d.size()));
        if (codes > 0)
            rec.AData = QString(reinterpret_cast<const QChar *>(block.Data() + from), codes);
        rec.Pt = QPoint(x, y);
        rec.Len = 0;
        rec.Sel = int(d.size());
        RecordUndo(oprDelete, rec);
        // The width is measured before the line changes, so it is still known for shifting marks.
        const int width = GetRelativeChar(y, end) - GetRelativeChar(y, from);
        BeforeLineChange(from, y, QString(), len, oprDelete);
        if (direct) {
            ReplaceOwnLine(y, from, int(d.size()), QString());
        } else {
            str.remove(from, d.size());
            PutOwnLine(y, str);
        }
        AfterLineChange(from, y, oprDelete);
        const bool widened = ReparseLine(y);
        ExtendChangedRange(x, EasyMaxInt, y, widened ? EasyMaxInt : y, true);
        ShiftPositions(-width, 0);
        if (FOptions & srLiveSpell)
            ParseLine(y, true);
    }
    EndSourceUpdate();
    --FStringUpdateCount;
}

void TCustomEasyEditSource::JoinStrings()
{
    const int x = FCurrentPosition.x(), y = FCurrentPosition.y();
    if (IsReadOnly() || LineIsReadOnly(y) || LineIsReadOnly(y + 1) || !CanChange(oprJoin, QString()))
        return;
    const int count = FStrings->Count();
    // The last line, or an out-of-range line, has nothing to join.
    if (y < 0 || y >= count - 1 || count == 1)
        return;
    QString str = FStrings->GetStr(y);
    int p = x;
    if (NeedTabs()) {
        int aLen = 0, dif = 0;
        p = FTabStopList.PosToRealPos(str, x, aLen, dif);
    }
    // While undoing, trailing blanks after the caret are dropped before the test below.
    if (FChangedState & csUndo) {
        int r = int(str.size());
        while (r > 0 && IsTrailBlank(str[r - 1]))
            --r;
        if (str.size() > p + 1 && r <= p + 1)
            str.truncate(p);
    }
    // The join only goes ahead when at most one character lies at or after p.
    if (str.size() > p + 1)
        return;
    ++FStringUpdateCount;
    BeginSourceUpdate(oprJoin);
    // A caret past the end fills the gap with blanks. Line "ab" with the caret at 4 gives g = 2,
    // so "ab  " is followed by the next line; a negative g adds nothing.
    const int g = p - int(str.size());
    BeforeLineChange(p, y, QString(), g, oprJoin);
    const QString next = FStrings->GetStr(y + 1);
    const uint8_t ownBreak = FStrings->OwnBreak(y);
    auto &marks = FStrings->NavigateBackLines();
    // The navigate-back mark of the removed line is dropped unless the line below it held one as
    // well.
    const bool hadMarkBelow = marks.FindByLine(y + 2) >= 0;
    FDocState.LinesMoved(y + 1, -1);
    PutOwnLine(y, str + Blanks(g) + next);
    // The break that remains is the one after the next line.
    FStrings->SetOwnBreak(y, FStrings->OwnBreak(y + 1));
    FStrings->Delete(y + 1);
    if (!hadMarkBelow)
        marks.RemoveNavigateBackMark(y + 1);
    TEasyUndoPayload rec;
    rec.Pt = QPoint(x, y);
    rec.HasData = (FOptions & srUndoOnlyChanges) != 0;
    rec.OwnBreak = ownBreak;
    RecordUndo(oprJoin, rec);
    AfterLineChange(p, y, oprJoin);
    ExtendChangedRange(p, EasyMaxInt, y, EasyMaxInt, true);
    // Marks on the joined line move right by the first part's length and up one line.
    ShiftPositions(int(str.size()) + g, -1);
    EndSourceUpdate();
    --FStringUpdateCount;
}

void TCustomEasyEditSource::BreakString(uint8_t OwnBreak)
{
    const int x = FCurrentPosition.x(), y = FCurrentPosition.y();
    if (IsReadOnly() || LineIsReadOnly(y) || !CanChange(oprBreak, QString()))
        return;
    ++FStringUpdateCount;
    // An empty store gets one line, so breaking always has a line to split.
    if (FStrings->Count() == 0)
        FStrings->Add(QString());
    if (y < 0 || y >= FStrings->Count()) {
        --FStringUpdateCount;
        return;
    }
    BeginSourceUpdate(oprBreak);
    FDocState.LinesMoved(y + 1, 1);
    FStrings->Insert(y + 1, QString());
    // The new line takes over the old line's break, and the old line gets the one given.
    FStrings->SetOwnBreak(y + 1, FStrings->OwnBreak(y));
    FStrings->SetOwnBreak(y, OwnBreak);
    const TEasyStringItem &cur = FStrings->Item(y);
    // A line inside a hidden or collapsed region passes that state to the new line, at the same
    // hidden level.
    if (cur.FItemState & (istHidden | istExpanded | istCollapsed)) {
        const uint8_t level = cur.FHiddenLevel;
        FStrings->SetVisible(y + 1, false);
        FStrings->Item(y + 1).FHiddenLevel = level;
    }
    const QString str = FStrings->GetStr(y);
    int p = x;
    if (NeedTabs()) {
        int aLen = 0, dif = 0;
        p = FTabStopList.PosToRealPos(str, x, aLen, dif);
        // A caret inside a tab splits after that tab.
        if (dif > 0)
            ++p;
    }
    p = PairSafe(str, p, false);
    BeforeLineChange(p, y, QString(), 0, oprBreak);
    // A caret at or past the end leaves the new line empty.
    if (p < str.size()) {
        PutOwnLine(y + 1, str.mid(p));
        PutOwnLine(y, str.left(p));
    }
    TEasyUndoPayload rec;
    rec.Pt = QPoint(x, y);
    rec.HasData = (FOptions & srUndoOnlyChanges) != 0;
    RecordUndo(oprBreak, rec);
    AfterLineChange(p, y, oprBreak);
    ExtendChangedRange(x, EasyMaxInt, y, EasyMaxInt, true);
    ShiftPositions(-std::min<int>(p, int(str.size())), 1);
    // Outside undo, trailing blanks are trimmed from the first part as an undoable step.
    if (!(FChangedState & csUndo))
        TrimTrailingSpaces(true);
    EndSourceUpdate();
    --FStringUpdateCount;
    // The navigate-back mark moves to the new line after the update has been sent.
    FStrings->NavigateBackLines().RemoveNavigateBackMark(y);
    FStrings->PlaceNavigateBackMark(y + 1, 0, FCurrentPosition, true);
}

void TCustomEasyEditSource::AddString(int Index, const QString &S)
{
    BeginSourceUpdate(oprInsert);
    if (Index <= 0)
        JumpTo(0, 0);
    else
        JumpTo(LineEndCol(Index - 1), Index - 1);
    BreakString();
    JumpTo(0, Index);
    InsertString(S);
    EndSourceUpdate();
}

void TCustomEasyEditSource::Clear()
{
    BeginSourceUpdate(oprOther);
    // csBookMarkChanged makes the views refresh marks that Clear removes.
    FChangedState |= csBookMarkChanged;
    FStrings->Clear();
    FMarks->ClearMarks(*this);
    FLineStyles.clear();
    EndSourceUpdate();
}

// ----------------------------------------------------------------------- files

bool TCustomEasyEditSource::LoadFromStream(QIODevice &Stream)
{
    // OnGetString changes only lines that hold a tab: the store reads the
    // others straight into place.
    return FStrings->LoadFromStream(Stream);
}

bool TCustomEasyEditSource::LoadFromFile(const QString &FileName)
{
    // The file name is stored even when opening fails; a loaded file reaches StringsChanged as a
    // fresh document.
    FFileName = FileName;
    QFile f(FileName);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    return LoadFromStream(f);
}

bool TCustomEasyEditSource::SaveToStream(QIODevice &Stream)
{
    // The history goes only once the text is safely written.
    if (!FStrings->SaveToStream(Stream))
        return false;
    // Only the undo list goes: what can be redone and a recorded macro stay.
    if (!(FOptions & srUndoAfterSave))
        ClearUndoList();
    return true;
}

bool TCustomEasyEditSource::SaveToFile(const QString &FileName)
{
    FFileName = FileName;
    // QSaveFile writes a temporary file and replaces the target only on commit, so a failed save
    // leaves the old file in place.
    QSaveFile f(FileName);
    if (!f.open(QIODevice::WriteOnly) || !SaveToStream(f) || !f.commit())
        return false;
    // The saved point is taken only after the commit succeeded.
    SetJustSaved();
    return true;
}

bool TCustomEasyEditSource::SafeSaveToFile(const QString &FileName) const
{
    // The store writes the file; the saved point and the modified flag stay as they are.
    return FStrings->SaveToFile(FileName);
}

void TCustomEasyEditSource::SetJustSaved()
{
    // ComputeModified compares later undo counts with this index to tell whether the text is back
    // at the saved state.
    FSaveModifiedIdx = UndoCount();
    SetModified(false);
}
