// Completion, hints and code templates of the editor control: scheduling
// (timer 12), the filtered list, insertion as one undo step, templates with
// their caret marker (#1), and the text and colour hints.
#include "easyedit.h"
#include "easypopup.h"

#include "easymarks.h"
#include "easyutils.h"

#include <QGuiApplication>
#include <QWidget>

#include <algorithm>

namespace {

// Pairs BeginSourceUpdate(op) with EndSourceUpdate through scope, so the end call also runs on the
// early returns. Where a SourceUpdate is declared before an UndoGroup, the UndoGroup is destroyed
// first: UnlockUndo runs before EndSourceUpdate.
struct SourceUpdate
{
    TCustomEasyEditSource *s;
    SourceUpdate(TCustomEasyEditSource *src, TEasyOperation op) : s(src) { s->BeginSourceUpdate(op); }
    ~SourceUpdate() { s->EndSourceUpdate(); }
};

// Holds LockUndo for the scope and calls UnlockUndo when it ends, so every edit made while it
// lives falls into one undo group.
struct UndoGroup
{
    TCustomEasyEditSource *s;
    explicit UndoGroup(TCustomEasyEditSource *src) : s(src) { s->LockUndo(); }
    ~UndoGroup() { s->UnlockUndo(); }
};

// Sets the flag to true for the scope and then restores its earlier value rather than false, so a
// nested scope leaves an outer true in place.
struct FlagScope
{
    bool &f;
    bool old;
    explicit FlagScope(bool &flag) : f(flag), old(flag) { f = true; }
    ~FlagScope() { f = old; }
};

// True while a macro is being recorded, is waiting for a string, or is playing. Completion is then
// neither scheduled nor run.
bool MacroBusy(const TCustomEasyEditSource *src)
{
    const auto m = src->MacroState();
    return m == TEasyEditSourceMacroState::csRecordingMacro ||
           m == TEasyEditSourceMacroState::csRecordingMacroWaitingString ||
           m == TEasyEditSourceMacroState::csPlayingMacro;
}

// These markers wrap the text read by ReadCodeString(2) when a choice from a filtered list is
// turned into the text that is handed to DoBeforeInsertPopup and then inserted.
const QString kItemTypeStart = QStringLiteral("#ITEMTYPESTART#");
const QString kItemTypeEnd = QStringLiteral("#ITEMTYPEEND#");

} // namespace

// ------------------------------------------------------------ objects

TEasyListBox *TCustomEasyEdit::PopupListBox()
{
    // Made on first use, parented to the host's popup owner when there is one, and sized from
    // FPopupWindow at least 1 x 1. It stays hidden until ShowEasyPopup shows it, and later calls
    // return the same list until DestroyCompletion drops it.
    if (!FPopupListBox) {
        QWidget *owner = FHost ? FHost->PopupOwner() : nullptr;
        FPopupListBox = new TEasyListBox(owner);
        FPopupListBox->resize(std::max(FPopupWindow->Width, 1), std::max(FPopupWindow->Height, 1));
        FPopupListBox->hide();
    }
    return FPopupListBox;
}

TEasyHint *TCustomEasyEdit::PopupHint()
{
    // Made on first use and owned by the editor through the unique_ptr.
    if (!FPopupHint)
        FPopupHint = std::make_unique<TEasyHint>();
    return FPopupHint.get();
}

void TCustomEasyEdit::DestroyCompletion()
{
    // The timer goes first, so no DoAutoComplete can fire while the list is being torn down.
    if (FHost)
        FHost->KillTimer(12);
    if (FPopupListBox) {
        // The editor is going: its list must not be put back into widgets
        // that may be half destroyed already.
        if (TEasyPopup *p = EasyOpenPopup(); p && p->PopupControl() == FPopupListBox) {
            p->DetachControl();
            CloseEasyPopup(false);
        }
        // A list without a parent is deleted at once; one with a parent is handed to deleteLater,
        // so its deletion happens from the event loop and not inside this call.
        if (!FPopupListBox->parentWidget())
            delete FPopupListBox;
        else
            FPopupListBox->deleteLater();
        // Cleared so that PopupListShowing sees no list and the next PopupListBox call makes a new
        // one.
        FPopupListBox = nullptr;
    }
    if (FPopupHint)
        FPopupHint->CancelHint();
    // The cached rich-text rows belong to the list just dropped.
    FAcItemsRtfCopy1.reset();
}

// Maps through the popup owner's mapToGlobal. With no host or no owner the point comes back
// unchanged.
QPoint TCustomEasyEdit::ScreenPoint(QPoint ClientPt) const
{
    QWidget *owner = FHost ? FHost->PopupOwner() : nullptr;
    return owner ? owner->mapToGlobal(ClientPt) : ClientPt;
}

// Only our own list counts: it must exist, be the control of the open popup, and that popup must
// not be closing. Another open popup does not count.
bool TCustomEasyEdit::PopupListShowing() const
{
    TEasyPopup *p = EasyOpenPopup();
    return FPopupListBox && p && p->PopupControl() == FPopupListBox && !p->IsClosing();
}

bool TCustomEasyEdit::HintShowing() const { return FPopupHint && FPopupHint->Visible(); }

// The editor counts as active while its completion list is up, even when it does not have focus.
bool TCustomEasyEdit::IsEditorActive() const { return Focused() || PopupListShowing(); }

// ------------------------------------------------------------ slots

void TCustomEasyEdit::DoGetHintPos(QPoint &HintPos)
{
    if (OnGetHintPos)
        OnGetHintPos(HintPos);
}

// Key is passed by reference, so OnCodeParamChar may change both the key and the result. Without a
// handler the test is membership in FCodeParamChars.
bool TCustomEasyEdit::IsCodeParamChar(QChar &Key)
{
    bool r = FCodeParamChars.contains(Key);
    if (OnCodeParamChar)
        OnCodeParamChar(Key, r);
    return r;
}

bool TCustomEasyEdit::IsCodeParamShortCut(uint16_t Key, TEasyShiftState Shift)
{
    // A shortcut whose key is 0 never matches unless the handler says so.
    bool r = FCodeParamShortCut.first != 0 && FCodeParamShortCut == std::make_pair(Key, Shift);
    if (OnCodeParamShortCut)
        OnCodeParamShortCut(Key, Shift, r);
    return r;
}

bool TCustomEasyEdit::IsPopupChar(QChar Key)
{
    // By default any character with code 32 or above may open the popup; control characters do
    // not.
    bool r = Key.unicode() >= 32;
    if (OnQueryPopupChar)
        OnQueryPopupChar(Key, r);
    return r;
}

// When the handler sets handled, its Index is returned as it stands, even -1; otherwise
// FindInPopup does its own search.
bool TCustomEasyEdit::DoFindStringInPopup(const QStringList &Strings, const QString &s, int &Index)
{
    bool handled = false;
    if (OnFindStringInPopup)
        OnFindStringInPopup(Strings, s, Index, handled);
    return handled;
}

void TCustomEasyEdit::DoPopupDropped()
{
    if (OnPopupDropped)
        OnPopupDropped();
}

void TCustomEasyEdit::DoPopupClosed()
{
    if (OnPopupClosed)
        OnPopupClosed();
}

void TCustomEasyEdit::DoBeforeInsertPopup(QString &s, bool &UpdatePos)
{
    // The handler may rewrite s before it is inserted.
    if (OnBeforeInsertPopup)
        OnBeforeInsertPopup(s, UpdatePos);
}

void TCustomEasyEdit::DoAfterInsertPopup()
{
    if (OnAfterInsertPopup)
        OnAfterInsertPopup();
}

// ------------------------------------------------------------ scheduling

void TCustomEasyEdit::CancelAutoCompleteTimer()
{
    // The deferred flag is cleared too, so a ResumeAutoComplete after a cancel does nothing.
    FAutoCompleteDeferred = false;
    if (FHost)
        FHost->KillTimer(12);
}

void TCustomEasyEdit::StartAutoCompleteTimer()
{
    // FAutoCompletePause is the delay before the timer fires. No timer is started while a macro is
    // busy.
    if (FHost && !MacroBusy(EditSource()))
        FHost->StartTimer(12, FAutoCompletePause);
}

// Called twice for each typed character. With Before true it decides A before the character goes
// in: no popup character, a showing list (when OnAutoComplete is set) or a showing hint (when
// OnDisplayHint is set) make it false. With Before false and the same A, it records the anchor and
// starts the timer. For example, a '.' typed while the list shows with OnAutoComplete set gives A
// false, so no timer starts.
void TCustomEasyEdit::TypedCharCompletion(bool Before, QChar Key, bool &A)
{
    if (Before) {
        A = IsPopupChar(Key);
        if (A && OnAutoComplete)
            A = !PopupListShowing();
        if (A && OnDisplayHint)
            A = !HintShowing();
        // The first pass always cancels a pending timer, and also the hint unless FKeepHint is
        // set.
        CancelAutoCompleteTimer();
        if (!FKeepHint && FPopupHint)
            FPopupHint->CancelHint();
        return;
    }
    if (A) {
        // Taken after the character is in, so the anchor is the caret position just after it.
        FAutoCompletePos = CurrentPosition();
        FAutoCompleteChar = Key;
        StartAutoCompleteTimer();
    }
}

void TCustomEasyEdit::ExecAutoComplete(QChar Key)
{
    // Runs the same tests as the first pass of TypedCharCompletion, but from the current caret,
    // and schedules through the timer.
    bool a = true;
    if (OnAutoComplete)
        a = !PopupListShowing();
    if (a && OnDisplayHint)
        a = !HintShowing();
    CancelAutoCompleteTimer();
    if (a) {
        FAutoCompletePos = CurrentPosition();
        FAutoCompleteChar = Key;
        StartAutoCompleteTimer();
    }
}

void TCustomEasyEdit::ExecAutoCompleteNow(QChar Key)
{
    bool a = true;
    if (OnAutoComplete)
        a = !PopupListShowing();
    // Unlike ExecAutoComplete, the key '!' goes on even while a hint is showing, and the result is
    // produced at once rather than through the timer.
    if (a && OnDisplayHint)
        a = !HintShowing() || Key == u'!';
    CancelAutoCompleteTimer();
    if (a) {
        FAutoCompletePos = CurrentPosition();
        FAutoCompleteChar = Key;
        DoAutoComplete();
    }
}

// Runs when the timer fires or from ExecAutoCompleteNow and ResumeAutoComplete. It tries the list
// handler first and then the hint handler; each succeeds only when it allows and returns something
// non-empty.
bool TCustomEasyEdit::DoAutoComplete()
{
    if (MacroBusy(EditSource()))
        return false;
    const QPoint c = CurrentPosition();
    const bool handlers = OnAutoComplete || OnDisplayHint;
    // Gives up when the caret has left the anchor: it may stay on the anchor row, or, with a
    // handler, in the anchor column. Anchor (5,3): caret (6,3) goes on, caret (5,4) goes on, caret
    // (7,4) returns false.
    if (FInTemplateCallBack || !(c.y() == FAutoCompletePos.y() || (handlers && c.x() == FAutoCompletePos.x())))
        return false;
    if (OnAutoComplete) {
        QStringList strings;
        bool allow = false, filter = false;
        // Cleared before the handler runs. If it is set again when the handler returns without a
        // list, the hint is skipped, and ResumeAutoComplete retries later.
        FAutoCompleteDeferred = false;
        OnAutoComplete(strings, FAutoCompleteChar, allow, filter);
        // The strings are kept in the popup window even when no list is shown.
        FPopupWindow->SetStrings(strings);
        if (allow && !strings.isEmpty()) {
            FAutoCompleteDeferred = false;
            ShowPopupListBox(strings, false, filter);
            return true;
        }
        if (FAutoCompleteDeferred)
            return false;
    }
    if (OnDisplayHint) {
        QString s;
        bool allow = false;
        OnDisplayHint(s, FAutoCompleteChar, allow);
        if (allow && !s.isEmpty()) {
            // The hint goes just below the caret's row: the caret's pixel point plus that row's
            // height, mapped to the screen.
            QPoint p = TextToPixelPoint(c, FLineEnd.Pos);
            p.ry() += FPainter->GetLineHeight(c.x(), c.y(), FLineEnd.Pos);
            ShowPopupHint(s, ScreenPoint(p), false);
            return true;
        }
    }
    return false;
}

void TCustomEasyEdit::ResumeAutoComplete()
{
    // Does something only after a deferred attempt, runs DoAutoComplete at most once, and not
    // while the list is already up.
    if (!FAutoCompleteDeferred)
        return;
    FAutoCompleteDeferred = false;
    if (PopupListShowing())
        return;
    DoAutoComplete();
}

// ------------------------------------------------------------ the list

void TCustomEasyEdit::ShowPopupListBox(const QStringList &AStrings, bool UseCurrentPos, bool FilterStrings)
{
    // Always opens the list in editing mode, so OnPopupListChanged is attached to its clicks.
    ShowCompletionList(AStrings, true, FilterStrings, UseCurrentPos);
}

void TCustomEasyEdit::HidePopupListBox()
{
    if (PopupListShowing())
        CloseEasyPopup(false);
}

// Closes any open list, sets the anchor, stores the strings, builds the rows (from the cached
// rich-text copy when filtering allows it), places and opens the popup, and only then lets
// UpdatePopupList apply the typed word.
void TCustomEasyEdit::ShowCompletionList(const QStringList &Strings, bool Editing, bool FilterStrings,
                                         bool UseCurrentPos)
{
    HidePopupListBox();
    if (UseCurrentPos)
        FAutoCompletePos = CurrentPosition();
    DoGetHintPos(FAutoCompletePos);
    // Compared by address, so passing FPopupWindow's own list does not assign it to itself.
    if (&Strings != &FPopupWindow->Strings())
        FPopupWindow->SetStrings(Strings);
    FPopupWindow->FilterStrings = FilterStrings;
    const QStringList &items = FPopupWindow->Strings();
    // An empty list also ends a template request, so FInTemplateCallBack does not stay set with no
    // list to choose from.
    if (items.isEmpty()) {
        FInTemplateCallBack = false;
        return;
    }
    TEasyListBox *list = PopupListBox();
    list->SetImages(FPopupWindow->Images);
    list->hide();
    list->Clear();
    const QStringList &code = FPopupWindow->CodeStrings();
    bool build = true, keepCache = false;
    // The cache is reused only when its row count equals the code count and its first row's text
    // starts with the first code string. Fewer cached rows, no codes, or a different first text
    // drop the cache and rebuild it. More cached rows rebuild the list but keep the cache. Cache
    // 50 and codes 40: rebuilt, cache kept. Cache 30 and codes 40: dropped, rebuilt, and exported
    // again as 40.
    if (FilterStrings && FAcItemsRtfCopy1) {
        const auto &cache = *FAcItemsRtfCopy1;
        const QString firstText =
            cache.empty() ? QString() : [&] {
                QString t;
                for (const auto &r : cache.front().Runs)
                    t += r.FString;
                return t;
            }();
        if (int(cache.size()) < code.size() || code.isEmpty() || !firstText.startsWith(code.first())) {
            FAcItemsRtfCopy1.reset();
        } else if (int(cache.size()) > code.size()) {
            keepCache = true;
        } else {
            // Imported from a copy, so the cache stays whole for the next list.
            TEasyRtfInfoList copy = cache;
            list->ImportExportList(copy, true, &items);
            build = false;
        }
    }
    if (build) {
        for (int i = 0; i < items.size(); ++i)
            list->AddRtfString(items[i], FPopupWindow->GetImageIndex(i));
    }
    // Every item is marked visible first, so UpdatePopupList starts from the full list and hides
    // the ones that do not match.
    if (FilterStrings) {
        for (int i = 0; i < items.size(); ++i)
            FPopupWindow->SetItemVisible(i, true);
        if (build) {
            // Run on the freshly built rows before they are exported, so the cache holds the rows
            // as they are after it.
            list->SimulateTAB(-1);
            if (!FAcItemsRtfCopy1 && !keepCache) {
                FAcItemsRtfCopy1 = std::make_unique<TEasyRtfInfoList>();
                list->ImportExportList(*FAcItemsRtfCopy1, false);
            }
        }
    }
    list->SetRowCount(int(list->Items().size()));
    // Widths are given for 96 pixels per inch and scaled. At 144 ppi a filtered list is 400 * 144
    // / 96 = 600 pixels wide, at most half the monitor. An unfiltered list takes its columns plus
    // 20, at least 90 scaled.
    const int ppi = EasyScreenPixelsPerInch();
    QPoint p = TextToPixelPoint(FAutoCompletePos, FLineEnd.Pos);
    // The popup's top is placed one default line height below the anchor's row.
    p.ry() += FPainter->GetDefaultLineHeight();
    const QRect mon = EasyMonitorRect(ScreenPoint(p));
    int width;
    if (FilterStrings)
        width = std::min(mon.width() / 2, 400 * ppi / 96);
    else
        width = std::min(mon.width() / 2, std::max(list->AdjustColumns() + 20, 90 * ppi / 96));
    list->resize(width, list->height());
    list->SetSelectedIndex(0);
    list->OnClick = nullptr;
    // The list stays within the right edge of the caret's monitor.
    if (ScreenPoint(p).x() + width > mon.right() + 1)
        p.rx() -= width;
    // Stays true while the list is open; CompletionChosen clears it.
    FPopupFlag = true;
    // The popup calls CompletionChosen when it closes, with whether the choice was accepted.
    ShowEasyPopup(
        list, FHost ? FHost->PopupOwner() : nullptr, p.x(), p.y(),
        [this](QWidget *, bool Accept) { CompletionChosen(Accept); }, FPainter->GetDefaultLineHeight(),
        FPopupWindow->CloseOnSingleClick, FPopupWindow->SizeAble);
    // Runs after the popup is shown, so PopupListShowing is true in it and SizePopup gets its
    // chance.
    UpdatePopupList(list);
    // OnClick was cleared before the list was filled and placed, and is set only now.
    if (Editing)
        list->OnClick = [this] {
            if (OnPopupListChanged)
                OnPopupListChanged();
        };
    DoPopupDropped();
}

// The handler has the first word. Otherwise the first item whose text, with one "{\rtf\b " (8
// characters) removed, starts with Word regardless of case. "{\rtf\b Begin}" and "be" give
// "Begin}", which starts with "BE". An empty word matches row 0.
int TCustomEasyEdit::FindInPopup(const QStringList &Strings, const QString &Word)
{
    int index = -1;
    if (DoFindStringInPopup(Strings, Word, index))
        return index;
    const QString w = Word.toUpper();
    for (int i = 0; i < Strings.size(); ++i) {
        QString s = Strings[i];
        const int at = s.indexOf(QLatin1String("{\\rtf\\b "));
        if (at >= 0)
            s.remove(at, 8);
        if (s.toUpper().startsWith(w))
            return i;
    }
    return -1;
}

// The word comes from OnGetACWord or from the text at the caret. Unfiltered lists only select the
// first match. Filtered lists insert and delete rows in place, so the rows keep the items' order.
void TCustomEasyEdit::UpdatePopupList(TEasyListBox *List)
{
    TCustomEasyEditSource *src = EditSource();
    const QPoint c = CurrentPosition();
    QString w;
    if (OnGetACWord) {
        OnGetACWord(w);
    } else {
        // The position before the caret is tried first, so the word that ends right at the caret
        // is found, as with the caret just after "abc".
        const int pos = TextPointToPos(c);
        if (pos > 0)
            w = src->GetTextAt(PosToTextPoint(pos - 1), true);
        if (w.isEmpty())
            w = src->GetTextAt(c, true);
        // Past the end of the line there is no word.
        if (c.x() > src->LineEndCol(c.y()))
            w.clear();
    }
    const QStringList &items = FPopupWindow->Strings();
    const QStringList &code = FPopupWindow->CodeStrings();
    int index = -1;
    FPopupWindow->SetChanged(false);
    if (!FPopupWindow->FilterStrings) {
        index = FindInPopup(code.size() == items.size() ? code : items, w);
    } else {
        List->SetRowCount(0);
        const QString lw = w.toLower();
        // Counts the visible items before item i, which is that item's row. With A visible and B
        // turning visible, B is inserted at row 1.
        int running = 0;
        for (int i = 0; i < items.size(); ++i) {
            // An item without a code text matches only the empty word.
            const bool visible = w.isEmpty() || (i < code.size() && code[i].toLower().startsWith(lw));
            const bool was = FPopupWindow->GetItemVisible(i);
            if (visible && !was) {
                List->InsertRtfString(running, items[i], FPopupWindow->GetImageIndex(i));
                FPopupWindow->SetItemVisible(i, true);
                List->SimulateTAB(running);
            } else if (!visible && was) {
                FPopupWindow->SetItemVisible(i, false);
                List->DeleteItem(running);
            }
            if (visible)
                ++running;
        }
        List->SetRowCount(int(List->Items().size()));
        FPopupWindow->SetChanged(true);
        // A filtered list selects its first row.
        index = 0;
    }
    // Only an unfiltered list whose popup window reports a change is rebuilt from its visible
    // items; an empty item list closes the popup instead.
    if (FPopupWindow->Changed() && !FPopupWindow->FilterStrings) {
        if (!items.isEmpty()) {
            List->Clear();
            for (int i = 0; i < items.size(); ++i)
                if (FPopupWindow->GetItemVisible(i))
                    List->AddRtfString(items[i], FPopupWindow->GetImageIndex(i));
            List->SetRowCount(int(List->Items().size()));
        } else {
            HidePopupListBox();
            return;
        }
    }
    // Index may be -1 when nothing matched. The selection is set again after sizing and scrolling,
    // and a single row is always selected.
    List->SetSelectedIndex(index);
    if (PopupListShowing())
        SizePopup(List);
    if (List->currentIndex().isValid())
        List->scrollTo(List->currentIndex());
    if (index != -1 && List->RowCount() > 0)
        List->SetSelectedIndex(index);
    if (List->RowCount() == 1)
        List->SetSelectedIndex(0);
}

// The height is the rows times (row height + 5), at most a quarter of the monitor, and at least
// one row. Row height 16 and 10 rows give 210; with a 1080 monitor the cap is 270, so 30 rows
// (630) give 270.
void TCustomEasyEdit::SizePopup(TEasyListBox *List)
{
    QWidget *form = List->parentWidget();
    if (!form)
        return;
    const int ih = List->DefaultRowHeight();
    const QRect mon = EasyMonitorRect(form->pos());
    const int h = std::max(ih, std::min(mon.height() / 4, List->RowCount() * (ih + 5)));
    form->resize(form->width(), h);
    auto *popup = dynamic_cast<TEasyPopup *>(form);
    if (!popup)
        return;
    // Flip above the line when the list would pass the monitor's bottom edge.
    if (QGuiApplication::screenAt(popup->OriginalPopupPos()) == nullptr)
        return;
    if (EasyPopupPassesBottom(popup->OriginalPopupPos().y(), h, mon))
        popup->SetPopupDirectionUp();
}

// Returns false when no list shows, so the caller handles the key itself. Otherwise the key goes
// to OnPopupKeyDown, which may set it to 0 to swallow it, then to the popup. Return and Escape are
// swallowed, unmodified navigation moves the selection, and Left, Right, Insert and Delete close
// the list and act in the editor.
bool TCustomEasyEdit::PopupKeyDown(uint16_t Key, TEasyShiftState Shift)
{
    if (!PopupListShowing())
        return false;
    // Not null here: PopupListShowing has just checked that the open popup holds our list.
    TEasyPopup *popup = EasyOpenPopup();
    if (OnPopupKeyDown)
        OnPopupKeyDown(Key, Shift);
    if (Key == 0)
        return true;
    if (popup->PopupKey(Key, Shift))
        return true;
    TEasyListBox *list = FPopupListBox;
    switch (Key) {
    case EasyKey::Return:
    case EasyKey::Escape: return true;
    case EasyKey::Prior:
    case EasyKey::Next:
    case EasyKey::End:
    case EasyKey::Home:
    case EasyKey::Up:
    case EasyKey::Down:
        if (Shift == 0) {
            list->DefaultKeyDown(Key);
            return true;
        }
        break;
    case EasyKey::Left:
    case EasyKey::Right:
    case EasyKey::Insert:
    case EasyKey::Delete:
        HidePopupListBox();
        KeyDown(Key, Shift);
        return true;
    default: break;
    }
    // Any other key acts in the editor; the list closes when the caret leaves the anchor row or
    // moves left of the anchor column.
    KeyDown(Key, Shift);
    const QPoint c = CurrentPosition();
    if (PopupListShowing() && (c.y() != FAutoCompletePos.y() || c.x() < FAutoCompletePos.x()))
        HidePopupListBox();
    return true;
}

// A code parameter character closes the list and types only that character, as IsCodeParamChar may
// have changed it. With selected text the key replaces it and completion starts again at once.
// Otherwise the key is typed and the list filtered again.
void TCustomEasyEdit::PopupKeyPress(const QString &Key)
{
    if (Key.isEmpty())
        return;
    QChar k = Key[0];
    if (IsCodeParamChar(k)) {
        HidePopupListBox();
        KeyPress(QString(k));
        return;
    }
    if (FSelType != TEasySelType::slNone && !SelText().isEmpty()) {
        HidePopupListBox();
        KeyPress(Key);
        ExecAutoCompleteNow(u' ');
        return;
    }
    if (k.unicode() >= 32 || Key.size() > 1)
        KeyPress(Key);
    else
        KeyPress(QString()); // a control character: its key down did the work
    if (PopupListShowing()) {
        UpdatePopupList(FPopupListBox);
        const QPoint c = CurrentPosition();
        if (c.y() != FAutoCompletePos.y() || c.x() < FAutoCompletePos.x())
            HidePopupListBox();
    }
}

// Called when the popup closes. In template mode the selected row leads to a template through
// FTemplateIndexes; otherwise the chosen text replaces what was typed since the anchor.
void TCustomEasyEdit::CompletionChosen(bool Accepted)
{
    // Nothing is inserted while the editor is being destroyed.
    if (FDestroying)
        return;
    TEasyListBox *list = FPopupListBox;
    const int i = list ? list->GetSelectedIndex() : -1;
    if (list && Accepted && i >= 0) {
        if (FInTemplateCallBack) {
            // The list shows the chosen templates in order.
            const int ti = i < int(FTemplateIndexes.size()) ? FTemplateIndexes[size_t(i)] : -1;
            FInTemplateCallBack = false;
            InsertCodeTemplate(ti);
        } else {
            TCustomEasyEditSource *src = EditSource();
            FAutoCompletePosEnd = CurrentPosition();
            QString t;
            const QStringList &code = FPopupWindow->CodeStrings();
            // Filtered lists insert the two code columns with the markers; unfiltered ones insert
            // the code string with each double backslash made single, or the row's own text when
            // there are not as many code strings as rows.
            if (FPopupWindow->FilterStrings)
                t = kItemTypeStart + list->ReadCodeString(2) + kItemTypeEnd + list->ReadCodeString(3);
            else if (code.size() == list->RowCount() && i < code.size())
                t = QString(code[i]).replace(QLatin1String("\\\\"), QLatin1String("\\"));
            else if (i < list->Items().size())
                t = list->Items()[i];
            // A step of its own: not merged with the typed prefix.
            SourceUpdate u(src, oprInsertBlock);
            UndoGroup g(src);
            bool updatePos = true;
            DoBeforeInsertPopup(t, updatePos);
            // Typed is the stored text from the anchor to the caret on the anchor row, empty when
            // the caret is on another row. Line "    pri" with the anchor at column 4 and the
            // caret at 7 gives "pri".
            const QPoint a = FAutoCompletePos, e = FAutoCompletePosEnd;
            const int ra = src->GetRealChar(a.y(), a.x());
            const QString typed = Lines()->GetStr(a.y()).mid(ra, e.y() == a.y() ? std::max(src->GetRealChar(a.y(), e.x()) - ra, 0) : 0);
            SetSelection(QRect(), TEasySelType::slNone);
            src->JumpTo(a.x(), a.y());
            // When the typed text already equals the choice nothing is replaced; the caret only
            // goes back to where it was.
            if (typed != t) {
                if (!typed.isEmpty())
                    src->DeleteString(int(typed.size()));
                QString norm = t;
                // All line ends become "\n" and are then joined with "\r\n", so "a\rb\r\nc" gives
                // the three lines a, b and c.
                norm.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
                const QStringList parts = norm.split(u'\n');
                src->InsertText(parts.join(QStringLiteral("\r\n")));
                const int endLine = a.y() + int(parts.size()) - 1;
                // One line ends at the anchor column plus its length; several end at the last
                // line's length on the last row.
                const int endCol = parts.size() == 1 ? a.x() + int(parts.last().size()) : int(parts.last().size());
                src->JumpTo(endCol, endLine);
            } else {
                src->JumpTo(e.x(), a.y());
            }
            SetSelection(QRect(), TEasySelType::slNone);
            DoAfterInsertPopup();
        }
    }
    // Cleared on every close, accepted or not.
    FInTemplateCallBack = false;
    FPopupFlag = false;
    DoPopupClosed();
}

// ------------------------------------------------------------ templates

void TCustomEasyEdit::ShowCodeTemplates()
{
    // The handler is asked with character 0 for a prefix list and may forbid templates.
    // TemplateToStrings gives the matching templates. Exactly one match with r >= 0 is inserted at
    // once; otherwise a list is shown, and FInTemplateCallBack stays set so that CompletionChosen
    // inserts the chosen template.
    if (!FCodeTemplates || FCodeTemplates->Count() == 0)
        return;
    QStringList l;
    bool allow = true, filter = false;
    if (OnAutoComplete)
        OnAutoComplete(l, QChar(0), allow, filter);
    if (!allow)
        return;
    const QString p = l.join(QStringLiteral("\r\n"));
    SelectTemplateWord();
    FInTemplateCallBack = true;
    std::vector<std::pair<QString, int>> chosen;
    // Cleared so the template list carries no code strings from an earlier completion.
    FPopupWindow->CodeStrings().clear();
    const int r = FCodeTemplates->TemplateToStrings(chosen, p);
    FTemplateIndexes.clear();
    QStringList texts;
    for (const auto &c : chosen) {
        texts << c.first;
        FTemplateIndexes.push_back(c.second);
    }
    if (chosen.size() != 1 || r < 0) {
        ShowCompletionList(texts, true, false, true);
        return;
    }
    // With a prefix the caret goes back to the anchor; without one the caret becomes the anchor.
    if (!p.isEmpty()) {
        if (CurrentPosition() != FAutoCompletePos)
            EditSource()->JumpTo(FAutoCompletePos.x(), FAutoCompletePos.y());
    } else {
        FAutoCompletePos = CurrentPosition();
    }
    InsertCodeTemplate(FTemplateIndexes.front());
    FInTemplateCallBack = false;
}

// Clears the selection, then, unless blocks are persistent, selects nothing when the caret is
// inside a word. It goes on only when the caret ends a word (or is past the end of a line whose
// last character is a word character) or sits on the first non-blank column.
void TCustomEasyEdit::SelectTemplateWord()
{
    SetSelection(FSelRect, TEasySelType::slNone);
    if (!(FOptions & eoPersistentBlocks)) {
        TCustomEasyEditSource *src = EditSource();
        const QPoint c = CurrentPosition();
        const QString line = Lines()->Get(c.y());
        auto isWord = [src](QChar ch) { return !IsCharInSet(ch, src->Delimiters()) && !ch.isSpace(); };
        const bool before = c.x() > 0 && c.x() <= line.size() && isWord(line[c.x() - 1]);
        const bool after = c.x() < line.size() && isWord(line[c.x()]);
        if (before && after)
            return; // inside a word
        const bool atEnd = before || (c.x() > line.size() && !line.isEmpty() && isWord(line.back()));
        int first = 0;
        while (first < line.size() && (line[first].isSpace() || IsCharInSet(line[first], src->Delimiters())))
            ++first;
        if (!atEnd && c.x() != first)
            return;
    }
    // The word at the caret is the template's name: it is selected, and
    // the caret stays where it is.
    TCustomEasyEditSource *src = EditSource();
    const QPoint c = CurrentPosition();
    int b = 0, e = 0;
    src->GetWord(c, b, e, TEasyWordSelType::wsWord);
    // Selects only when GetWord found a word or a start past column 0.
    if (b < e || (b == e && b > 0)) {
        SourceUpdate u(src, oprNavigate);
        SetSelection(QRect(QPoint(b - 1, c.y()), QPoint(e, c.y())), TEasySelType::slStream);
    }
}

// Ignores an index out of range and a read-only editor. The edits form one undo step with
// FTemplateInsFlag set, and the typed name is removed first. The template is then indented to
// match the caret, inserted, and the caret is placed at its marker or after its end.
void TCustomEasyEdit::InsertCodeTemplate(int Index)
{
    if (!FCodeTemplates || Index < 0 || Index >= FCodeTemplates->Count() || ReadOnly())
        return;
    TCustomEasyEditSource *src = EditSource();
    SourceUpdate u(src, oprInsertBlock);
    UndoGroup g(src);
    FlagScope f(src->FTemplateInsFlag);
    QStringList l = FCodeTemplates->GetItem(Index).Code;
    // The handler sees the lines joined by "\r\n" and may rewrite them; the result is split back
    // into lines.
    if (OnBeforeInsertPopup) {
        QString s = l.join(QStringLiteral("\r\n"));
        bool updatePos = true;
        DoBeforeInsertPopup(s, updatePos);
        l = s.split(QStringLiteral("\r\n"));
    }
    // The typed name goes: the stretch from the anchor to the caret, or the
    // word selected when the templates were asked for.
    const QPoint c = CurrentPosition();
    if (c != FAutoCompletePos) {
        // The columns from the anchor to the caret on the same row; on another row it is 0 and
        // nothing is selected.
        const int n = c.y() == FAutoCompletePos.y() ? c.x() - FAutoCompletePos.x() : 0;
        src->JumpTo(FAutoCompletePos.x(), FAutoCompletePos.y());
        if (n > 0)
            SetSelection(QRect(FAutoCompletePos, FAutoCompletePos + QPoint(n, 0)), TEasySelType::slStream);
        else
            SetSelection(QRect(), TEasySelType::slNone);
    }
    if (FSelType != TEasySelType::slNone)
        DeleteBlock();
    const QPoint v = CurrentPosition();
    const QString line = Lines()->GetStr(v.y()); // as stored, tabs kept
    const int realV = src->GetRealChar(v.y(), v.x());
    const QString prefix = line.left(std::min<int>(realV, int(line.size())));
    // True only when the text before the caret is all tabs.
    const bool tabs =
        !prefix.isEmpty() && std::all_of(prefix.begin(), prefix.end(), [](QChar ch) { return ch == u'\t'; });
    // After tabs the following lines take the same tabs; after other text
    // they land in the caret's column, one per row.
    const QString lead = tabs ? prefix : QString(v.x(), u' ');
    for (int i = 1; i < l.size(); ++i)
        if (tabs || !l[i].isEmpty())
            l[i] = lead + l[i];
    // The caret is in virtual space past the stored line end, so spaces are added to reach it. A
    // line of 3 characters with realV 6 gets 3 spaces.
    if (realV > line.size()) {
        src->JumpTo(src->LineEndCol(v.y()), v.y());
        src->InsertString(QString(realV - int(line.size()), u' '), false);
    }
    src->JumpTo(v.x(), v.y());
    src->InsertText(l.join(QStringLiteral("\r\n")));
    // The caret marker (#1): the caret goes after it, and it is deleted.
    int mx = -1, my = -1;
    // The first line that holds the marker counts. Mx points just after it, so DeleteLeft removes
    // it.
    for (int y = 0; y < l.size() && my < 0; ++y) {
        const int x = int(l[y].indexOf(QChar(1)));
        if (x >= 0)
            mx = x + 1, my = y;
    }
    // Turns a stored character index into a caret column, which differ where tabs are.
    auto placeAt = [&](int realCol, int y) { src->JumpTo(src->GetRelativeChar(y, realCol), y); };
    if (my >= 0) {
        // The first line was inserted at the caret, so its marker is offset by realV; later lines
        // already hold their lead. With realV 4 and "if (", marker, ")", mx is 5, the caret goes
        // to 9, and the marker at 8 is deleted.
        placeAt(my == 0 ? realV + mx : mx, v.y() + my);
        SetSelection(FSelRect, TEasySelType::slNone);
        src->DeleteLeft();
    } else {
        const int endLine = v.y() + int(l.size()) - 1;
        // Without a marker the caret goes to the end of the inserted text.
        placeAt(l.size() == 1 ? realV + int(l.last().size()) : int(l.last().size()), endLine);
        SetSelection(FSelRect, TEasySelType::slNone);
    }
    DoAfterInsertPopup();
}

// Copies the templates, sorts them by name regardless of case (stable, so equal names keep their
// order), then clears the collection and adds them back.
void TCustomEasyEdit::TemplatesCustomSort()
{
    if (!FCodeTemplates || FCodeTemplates->Count() == 0)
        return;
    std::vector<TEasyCodeTemplate> items;
    for (int i = 0; i < FCodeTemplates->Count(); ++i)
        items.push_back(FCodeTemplates->GetItem(i));
    std::stable_sort(items.begin(), items.end(), [](const TEasyCodeTemplate &a, const TEasyCodeTemplate &b) {
        return a.Name.compare(b.Name, Qt::CaseInsensitive) < 0;
    });
    FCodeTemplates->Clear();
    for (auto &t : items)
        FCodeTemplates->Add() = t;
}

QString TCustomEasyEdit::GetMissingWordForInvalide(int WType)
{
    const std::vector<const TEasySpecialWordItem *> words = UnmatchedSpecialWords();
    // Only the types 1 and 2 are known; any other type, or no unmatched words, gives an empty
    // string.
    if ((WType != 1 && WType != 2) || words.empty())
        return QString();
    TCustomEasyEditSource *src = EditSource();
    const QPoint c = CurrentPosition();
    const int caretChar = src->GetRealChar(c.y(), c.x());
    // A word reaches the caret when it lies on a later row, or on the caret's row with its end at
    // or after the caret. Caret at stored char 10 and a word at 6 with length 4: 10 >= 10, so it
    // reaches.
    auto reaches = [&](const TEasySpecialWordItem *w) {
        return w->FPoint.y() > c.y() || (w->FPoint.y() == c.y() && w->FPoint.x() + w->FLength >= caretChar);
    };
    const TEasySpecialWordItem *chosen = nullptr;
    // Type 1 takes the first unmatched closing word that reaches the caret. Type 2 takes the last
    // unmatched opening word before the first word that reaches it, or the last opening word of
    // all when none reaches it.
    if (WType == 1) {
        for (const TEasySpecialWordItem *w : words)
            if (!w->FOpen && reaches(w)) {
                chosen = w;
                break;
            }
    } else {
        const TEasySpecialWordItem *lastOpen = nullptr;
        bool reached = false;
        for (const TEasySpecialWordItem *w : words) {
            if (reaches(w)) {
                reached = true;
                break;
            }
            if (w->FOpen)
                lastOpen = w;
        }
        if (!reached) {
            for (const TEasySpecialWordItem *w : words)
                if (w->FOpen)
                    lastOpen = w;
        }
        chosen = lastOpen;
    }
    if (!chosen)
        return QString();
    // The word's stored position is turned into a column before its text is read.
    const QPoint at(src->GetRelativeChar(chosen->FPoint.y(), chosen->FPoint.x()), chosen->FPoint.y());
    return src->GetTextAt(at, false);
}

void TCustomEasyEdit::TempHighlightLineWithStyle(int Index, const QString &StyleName)
{
    // A style name that is not found is ignored.
    const int style = FLineStyles->IndexOfName(StyleName);
    if (style >= 0)
        EditSource()->TempHighlightLine(Index, style);
}

// ------------------------------------------------------------ hints

void TCustomEasyEdit::ShowPopupHint(const QString &s, QPoint Point, bool AutoHide)
{
    ShowPopupHintEx(s, Point, AutoHide, true);
}

void TCustomEasyEdit::ShowPopupHintEx(const QString &s, QPoint Point, bool AutoHide, bool KeepActive)
{
    // TypedCharCompletion reads this before cancelling the hint on the next typed character.
    FKeepHint = KeepActive;
    TEasyHint *h = PopupHint();
    h->AutoHide = AutoHide;
    h->ActivateHintAtPos(Point, s);
}

void TCustomEasyEdit::ShowPopupColorHint(TEasyColor c, QPoint Point, bool AutoHide)
{
    ShowPopupColorHintEx(c, Point, AutoHide, true);
}

void TCustomEasyEdit::ShowPopupColorHintEx(TEasyColor c, QPoint Point, bool AutoHide, bool KeepActive)
{
    FKeepHint = KeepActive;
    TEasyHint *h = PopupHint();
    h->AutoHide = AutoHide;
    h->ActivateColorHintAtPos(Point, c);
}

// Puts the hint one row height above HintPos, or below when that would pass the editor's top. With
// p.y 40 and height 16 it goes to 24; with p.y 10 it goes to 26.
void TCustomEasyEdit::DisplayHintAbove(const QString &S, bool AutoHide, QPoint HintPos)
{
    QPoint p = TextToPixelPoint(HintPos, FLineEnd.Pos);
    const int height = FPainter->GetLineHeight(HintPos.x(), HintPos.y(), FLineEnd.Pos);
    // The hint stays inside the editor: a row at the top has no room above
    // it (the hint would cover what lies above the editor), so it goes below.
    if (p.y() - height >= 0)
        p.ry() -= height;
    else
        p.ry() += height;
    ShowPopupHint(S, ScreenPoint(p), AutoHide);
}

void TCustomEasyEdit::DisplayColorHintAbove(TEasyColor C, bool AutoHide, QPoint HintPos)
{
    QPoint p = TextToPixelPoint(HintPos, FLineEnd.Pos);
    // As the text hint: below the row when there is no room above it.
    if (p.y() - 28 >= 0)
        p.ry() -= 28;
    else
        p.ry() += FPainter->GetLineHeight(HintPos.x(), HintPos.y(), FLineEnd.Pos);
    ShowPopupColorHint(C, ScreenPoint(p), AutoHide);
}

void TCustomEasyEdit::HidePopupHint()
{
    if (FPopupHint && FPopupHint->Visible())
        FPopupHint->CancelHint();
    // Reset even when no hint was visible.
    FCollapsedHint = false;
}
