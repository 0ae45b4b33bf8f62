// The editor events of the document window: keys (smart Home, Tab
// indentation, stepping over an automatic closing character, pairs, tags
// and braces through code intelligence, splits on Enter, auto-replace),
// key-up follow-ups, selection changes, re-indented paste and file drops.
#include "docsyntaxcheck.h"
#include "editorevents.h"

#include "childform.h"
#include "childformmanager.h"
#include "constants.h"
#include "editprocs.h"
#include "folding.h"
#include "hooks.h"
#include "indentation.h"
#include "qf_documents.h"
#include "qf_editor.h"
#include "smarttag.h"
#include "tagprocs.h"

#include "easyedit.h"
#include "easyeditwidget.h"

#include <QKeyEvent>

#include "editscope.h"

// Entries are "key=value" strings, both sides escaped with EscapeListValue; AutoReplaceList falls
// back to DefaultAutoReplaceList when this hook is null or returns null.
std::function<QStringList *()> AutoReplaceListHook;
QStringList DefaultAutoReplaceList;
std::function<void(QPoint GlobalPos, bool Minimap)> ShowEditorPopupMenuHook;
std::function<bool(const QMimeData *Data, QObject *Source, bool Drop, TChildForm *Form)> PanelDragDropHook;

QStringList &AutoReplaceList()
{
    if (AutoReplaceListHook)
        if (QStringList *l = AutoReplaceListHook())
            return *l;
    return DefaultAutoReplaceList;
}

// Backslash doubles, '=' becomes \e so it cannot end a key early, newline and tab become \n and
// \t, and carriage returns are dropped: "a=b" followed by CR LF becomes a\eb\n.
QString EscapeListValue(const QString &Text)
{
    QString out;
    for (QChar c : Text) {
        if (c == u'\\')
            out += QStringLiteral("\\\\");
        else if (c == u'=')
            out += QStringLiteral("\\e");
        else if (c == u'\n')
            out += QStringLiteral("\\n");
        else if (c == u'\t')
            out += QStringLiteral("\\t");
        else if (c != u'\r')
            out += c;
    }
    return out;
}

// Reverses EscapeListValue except that \n yields CR LF; an unknown escape yields its second
// character and a lone trailing backslash is kept. a\eb\n gives "a=b" followed by CR LF.
QString UnescapeListValue(const QString &Text)
{
    QString out;
    for (qsizetype i = 0; i < Text.size(); ++i) {
        const QChar c = Text[i];
        if (c != u'\\' || i + 1 >= Text.size()) {
            out += c;
            continue;
        }
        const QChar n = Text[++i];
        if (n == u'e')
            out += u'=';
        else if (n == u'n')
            out += QStringLiteral("\r\n");
        else if (n == u't')
            out += u'\t';
        else
            out += n;
    }
    return out;
}

namespace {

using editscope::TSourceUpdate;

// Characters that may stand before an auto-replace key for it to match as a whole word: line
// breaks, space, and the listed ASCII punctuation. Letters, digits, the two quote marks, '_', '`',
// '|' and '~' are not delimiters.
bool IsReplaceDelimiter(QChar C)
{
    const char16_t c = C.unicode();
    return c == u'\r' || c == u'\n' || c == u' ' || c == u'!' || (c >= u'#' && c <= u'&') || (c >= u'(' && c <= u'/')
           || (c >= u':' && c <= u'@') || (c >= u'[' && c <= u'^') || c == u'{' || c == u'}';
}

// True whenever the source's macro state is anything but csNoAction; the key handlers then return
// false and leave the key to the editor.
bool Recording(TCustomEasyEditSource *S) { return S->MacroState() != TEasyEditSourceMacroState::csNoAction; }

// Selects from Anchor to Caret (points), the caret at Caret.
void SelectPoints(TEasyEdit &E, QPoint Anchor, QPoint Caret)
{
    // The rectangle is ordered so its top-left is the earlier point, while SetSelPoints keeps the
    // real anchor and caret, so a backward selection still extends from Anchor.
    const bool forward = Anchor.y() < Caret.y() || (Anchor.y() == Caret.y() && Anchor.x() <= Caret.x());
    E.SetCurrentPosition(Caret);
    E.SetSelection(forward ? QRect(Anchor, Caret) : QRect(Caret, Anchor), TEasySelType::slStream);
    E.SetSelPoints(Anchor, Caret);
}


} // namespace

// Runs before the editor sees the key; true means the key is consumed and the editor must not act
// on it. The first step that consumes the key ends the call; a printable key the editor's key map
// does not bind goes on to EditorKeyPress at the end.
bool TChildForm::EditorKeyDown(QKeyEvent *Event)
{
    TEasyEdit &E = Editor->Editor();
    TCustomEasyEditSource *src = FSource;
    // 1.
    ResetCodeDataCache();
    StopCountingIdle();
    if (SmartTagExists())
        SmartTag().CloseSmart();
    // 2. Macros see the bare editor.
    if (Recording(src))
        return false;
    // The keypad flag is masked out so keypad keys compare like those of the main keyboard.
    const Qt::KeyboardModifiers mods = Event->modifiers() & ~Qt::KeypadModifier;
    int key = Event->key();
    // 3. Clipboard keys of the active editor. The editor does not act on
    // them again (that would copy or paste twice).
    if (GetActiveEditor() == &E && mods == Qt::ControlModifier) {
        if (key == Qt::Key_C) {
            CopySelectionOrWord(E);
            return true;
        }
        if (key == Qt::Key_X) {
            if (E.PopupListShowing())
                E.HidePopupListBox();
            CutSelectionOrWord(E);
            return true;
        }
        if (key == Qt::Key_V) {
            if (E.PopupListShowing())
                E.HidePopupListBox();
            PasteIntoActiveDocument();
            return true;
        }
    }
    // 4.
    int shiftState = int(mods);
    RaiseKeySignal(QStringLiteral("keydown"), this, key, shiftState);
    if (key == 0)
        return true;
    const Qt::KeyboardModifiers m = Qt::KeyboardModifiers(shiftState);
    const bool shift = m & Qt::ShiftModifier, ctrl = m & Qt::ControlModifier;
    // 5.
    const QPoint caret = E.CurrentPosition();
    // The caret's line in place: a key in a long line copies none of it.
    const TEasyStrings &lines = *E.Lines();
    // The stamp records the text version so step 12 can tell whether the view into the caret line
    // has gone stale.
    const quint64 stamp = lines.ChangeStamp();
    QStringView line = lines.GetStrView(caret.y());
    // GetRealChar turns the caret column into a character index in the line, and GetRelativeChar
    // turns an index back into a column; after is null when the caret is past the line's end.
    const int index = src->GetRealChar(caret.y(), caret.x());
    const QChar after = index >= 0 && index < line.size() ? line[index] : QChar();
    // 6. Smart Home.
    if (SmartHome && key == Qt::Key_Home && !ctrl) {
        // n counts leading spaces and tabs. In "    foo" with the caret anywhere but index 4, Home
        // goes to index 4; at index 4 the key falls through to the editor. An unindented line is
        // handled only under word wrap, going to index 0.
        int n = 0;
        while (n < line.size() && (line[n] == u' ' || line[n] == u'\t'))
            ++n;
        if ((n > 0 || WordWrap) && index != n) {
            const QPoint target(src->GetRelativeChar(caret.y(), n), caret.y());
            if (!shift) {
                E.SetSelType(TEasySelType::slNone);
                E.SetCurrentPosition(target);
            } else {
                // With Shift, an existing non-empty selection keeps its start as anchor; otherwise
                // the selection starts at the caret.
                QPoint anchor = caret;
                if (E.SelType() != TEasySelType::slNone && !E.SelText().isEmpty())
                    anchor = E.SelStartPoint();
                SelectPoints(E, anchor, target);
            }
            return true;
        }
    }
    // 7.
    if (key == Qt::Key_Escape) {
        // Escape is not consumed here: after hiding the hint or clearing the mark it goes on to
        // later steps and the editor.
        if (ParameterHintVisible(this))
            HideParameterHint(this);
        else
            ClearInvalidSyntaxLine(this);
    }
    // 8. Tab indentation.
    // Ctrl+Tab and Alt+Tab belong to the document switch and the desktop.
    const bool isTab = (key == Qt::Key_Tab || key == Qt::Key_Backtab) && !ctrl &&
                       !(m & Qt::AltModifier);
    const bool backTab = key == Qt::Key_Backtab || (key == Qt::Key_Tab && shift);
    if (isTab && TabIndent) {
        const QString sel = E.SelType() == TEasySelType::slNone ? QString() : E.SelText();
        // Shift+Tab without a real selection unindents only the caret line by one level, inside
        // one source update between LockUndo and UnlockUndo.
        if (backTab && sel.trimmed().isEmpty()) {
            src->LockUndo();
            {
                TSourceUpdate u(src);
                int n = 0;
                while (n < line.size() && (line[n] == u' ' || line[n] == u'\t'))
                    ++n;
                // With spaces, up to BlockIndent leading spaces go, or one tab when that is all
                // the line starts with: block indent 4 and six leading spaces remove 4. With tabs,
                // one leading tab goes, else up to TabSize spaces.
                int remove = 0;
                if (!IndentWithTabs()) {
                    while (remove < n && remove < E.BlockIndent() && line[remove] == u' ')
                        ++remove;
                    if (remove == 0 && n > 0 && line[0] == u'\t')
                        remove = 1;
                } else if (n > 0 && line[0] == u'\t') {
                    remove = 1;
                } else {
                    while (remove < n && remove < TabSize && line[remove] == u' ')
                        ++remove;
                }
                E.SetSelType(TEasySelType::slNone);
                if (remove > 0) {
                    src->JumpTo(0, caret.y());
                    src->DeleteString(src->GetRelativeChar(caret.y(), remove));
                }
                // The caret lands where the text begins, n - remove characters in: index 2 for the
                // six-space example.
                src->JumpTo(src->GetRelativeChar(caret.y(), n - remove), caret.y());
            }
            src->UnlockUndo();
            return true;
        }
        // A selection is indented or unindented as a block when it spans lines or equals its first
        // line once both are trimmed; a partial selection within one line falls through to the
        // later steps.
        if (!sel.trimmed().isEmpty()) {
            const bool multi = sel.contains(u'\n') || sel.contains(u'\r');
            const QString first = E.Lines()->GetStr(E.PosToTextPoint(E.SelStart()).y());
            if (multi || sel.trimmed() == first.trimmed()) {
                if (backTab)
                    UnindentSelection(E);
                else
                    IndentSelection(E);
                return true;
            }
        }
    }
    // 9. Tab to spaces: to the next stop of the text's own indent width
    // when it has one, else of the tab size.
    if (isTab && !backTab && !IndentWithTabs() && !SmartTabs) {
        TSourceUpdate u(src);
        if (E.SelType() != TEasySelType::slNone)
            E.DeleteBlock();
        const QPoint c = E.CurrentPosition();
        // Pads to the next multiple of the width: width 4 at column 6 inserts 2 spaces, at column
        // 8 inserts 4. max keeps a zero width from dividing by zero, and a selection is deleted
        // first so the padding replaces it.
        const int size = std::max(1, DocumentIndent().Detected ? IndentWidth() : TabSize);
        const int count = size - (c.x() % size);
        src->InsertString(QString(count, u' '));
        src->JumpTo(c.x() + count, c.y());
        return true;
    }
    // 10. Stepping over an automatic closing character: the key must type it.
    if (!after.isNull()) {
        bool on = false;
        switch (after.unicode()) {
        case u']': on = SquareBracketAutoComplete; break;
        case u'}': on = CurlyBracketAutoComplete; break;
        case u')': on = optRoundBracketAutoComplete; break;
        case u'\'': on = SingleQuoteAutoComplete; break;
        case u'"': on = DoubleQuoteAutoComplete; break;
        default: break;
        }
        // Stepped over only when that character's auto-complete option is on and the key types
        // that very character; ACType0 goes back to -1.
        if (on && Event->text() == QString(after)) {
            ACType0 = -1;
            E.SetSelType(TEasySelType::slNone);
            E.SetCurrentPosition(QPoint(src->GetRelativeChar(caret.y(), index + 1), caret.y()));
            return true;
        }
    }
    // 11. Enter splits a pair.
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    // Braces are tried before tag pairs, and each offers its smart tag only when it split
    // something.
    if (enter && !ctrl) {
        if (CurlyBracketAutoIndent && SplitBracesOnEnter(this)) {
            OfferSmartTag(sbtCurlyBracketIndent);
            return true;
        }
        if (HtmlAutoIndent && SplitTagPairOnEnter(this)) {
            OfferSmartTag(sbtTagAutoIndent);
            return true;
        }
    }
    // 12. Auto-replace.
    if (AutoReplace && (enter || key == Qt::Key_Space) && !ctrl) {
        const QStringList &list = AutoReplaceList();
        // M is the longest text after the first '=' of any entry (the whole entry when it has
        // none); the backward scan stops once the escaped candidate grows longer than M.
        int M = 0;
        for (const QString &entry : list)
            M = std::max(M, int(entry.size() - entry.indexOf(u'=') - 1));
        // The candidate grows one character leftwards from the caret. With an entry "teh=the",
        // line "a teh" and index 5, "h", "eh", "teh" are tried; "teh" matches, i becomes 2, and
        // the space at line[1] lets it stand. In "ateh" the 'a' is no delimiter, so found is reset
        // and longer candidates are tried; i reaching 0 counts as a boundary.
        int i = index;
        QString candidate, value;
        bool found = false;
        // The view holds only while the text is as it was.
        if (lines.ChangeStamp() != stamp)
            line = lines.GetStrView(caret.y());
        // Skips the scan when index lies past the line's end.
        if (line.size() >= i) {
            while (i > 0 && !found) {
                candidate.prepend(line[i - 1]);
                const QString esc = EscapeListValue(candidate);
                if (esc.size() > M)
                    break;
                for (const QString &entry : list)
                    if (entry.size() > esc.size() && entry.startsWith(esc) && entry[esc.size()] == u'=') {
                        value = UnescapeListValue(entry.mid(esc.size() + 1));
                        found = true;
                        break;
                    }
                --i;
                if (found && i > 0 && !IsReplaceDelimiter(line[i - 1]))
                    found = false;
            }
        }
        // A key starting with '<' is not replaced when a '>' follows the caret with no '<' before
        // it, that is, when the caret sits inside a tag.
        if (found && candidate.startsWith(u'<')) {
            const QStringView rest = line.mid(index);
            const qsizetype gt = rest.indexOf(u'>');
            if (gt >= 0 && !rest.left(gt).contains(u'<'))
                found = false;
        }
        if (found) {
            // A '|' marks where the caret goes and is removed from the text: "<b>|</b>" inserts
            // "<b></b>" with the caret after "<b>". Multi-line values go through
            // InsertTextAtCaret, or with a bar through WrapSelectionWith split at the bar.
            const qsizetype bar = value.indexOf(u'|');
            QString text = value;
            if (bar >= 0)
                text.remove(bar, 1);
            const bool multi = text.contains(u'\n');
            {
                TSourceUpdate u(src);
                // The typed key, from i to the caret, is selected and deleted inside the same
                // source update as the insertion.
                const QPoint from(src->GetRelativeChar(caret.y(), i), caret.y());
                SelectPoints(E, from, caret);
                E.DeleteBlock();
                E.SetSelType(TEasySelType::slNone);
                if (!multi) {
                    const QPoint at = E.CurrentPosition();
                    const int startIndex = src->GetRealChar(at.y(), at.x());
                    src->InsertString(text);
                    // A one-line value leaves the caret at the bar, or at the end of the value
                    // when it has none.
                    const int to = startIndex + int(bar >= 0 ? bar : text.size());
                    src->JumpTo(src->GetRelativeChar(at.y(), to), at.y());
                } else if (bar < 0) {
                    InsertTextAtCaret(E, text);
                } else {
                    WrapSelectionWith(E, text.left(bar), text.mid(bar));
                }
            }
            // Space is swallowed after any replacement, Enter only after a one-line value or one
            // with a bar; Enter after a multi-line value without a bar reaches the editor too. A
            // value ending in a space asks for completion.
            const bool consume = key == Qt::Key_Space || bar >= 0 || !multi;
            if (bar < 0 && value.endsWith(u' '))
                RequestCompletion(this, u' ', false);
            OfferSmartTag(sbtAutoReplace);
            if (consume)
                return true;
        }
    }
    // 13. The menu key: the editor menu one line below the caret.
    if (key == Qt::Key_Menu) {
        // The point is the caret column one line down, mapped from the viewport to the screen; the
        // key is consumed even when no menu hook is installed.
        const QPoint p = E.TextPointToPixel(QPoint(caret.x(), caret.y() + 1));
        if (ShowEditorPopupMenuHook)
            ShowEditorPopupMenuHook(Editor->viewport()->mapToGlobal(p), false);
        return true;
    }
    // The character the key types, unless the editor's key map takes the key.
    const QString text = Event->text();
    // A printable character typed without Ctrl or Alt, or with AltGr (group switch) or Ctrl+Alt
    // together, counts as typing; Event->modifiers(), not the signal's shift state, is used for
    // the key map lookup.
    const bool typing = !text.isEmpty() && text[0].isPrint()
                        && (!(m & (Qt::ControlModifier | Qt::AltModifier)) || (m & Qt::GroupSwitchModifier)
                            || ((m & Qt::ControlModifier) && (m & Qt::AltModifier)));
    if (typing) {
        TEasyShiftState es = 0;
        const uint16_t ek = TEasyEditWidget::EasyKeyFromQt(Event->key(), Event->modifiers(), es);
        const bool bound = ek != 0 && E.Keys().FindKeyData(ek, es, E.KeyState());
        if (!bound && EditorKeyPress(text))
            return true;
    }
    return false;
}

// Runs for one typed character before the editor inserts it; true means it was handled here, by a
// completion step, a plug-in replacement or a plug-in swallowing it. Longer strings and macro
// recording return false.
bool TChildForm::EditorKeyPress(const QString &Char)
{
    TEasyEdit &E = Editor->Editor();
    if (Recording(FSource) || Char.size() != 1)
        return false;
    const QChar c = Char[0];
    bool consumed = false;
    // 1.
    if ((c == u'"' || c == u'\'' || c == u':' || c == u'=' || c == u'>') && E.PopupListShowing())
        E.HidePopupListBox();
    // 2.
    if (c == u'>' && HtmlAutoComplete && AutoInsertClosingTag(this)) {
        consumed = true;
        OfferSmartTag(sbtTagAutoComplete);
    }
    // 3.
    if (!consumed && c == u'{' && CompleteBraces && AutoInsertClosingBrace(this)) {
        InvokeCodeFeatures(cfCssToolbar);
        consumed = true;
        OfferSmartTag(sbtCSSBraceComplete);
    }
    // 4. Pairs.
    if (!consumed) {
        struct TPair
        {
            char16_t Ch;
            bool *Setting;
            int Code;
            TSmartButtonType Tag;
        };
        // Code is the number passed to AutoInsertClosingPair and compared with ACType0: a quote is
        // not paired while ACType0 holds its own code. The loop stops at the first entry for the
        // character, whether or not a pair was inserted.
        const TPair pairs[] = {
            {u'{', &CurlyBracketAutoComplete, 98, sbtCurlyBracketComplete},
            {u'[', &SquareBracketAutoComplete, 97, sbtSquareBracketComplete},
            {u'(', &optRoundBracketAutoComplete, 96, sbtRoundBracketComplete},
            {u'\'', &SingleQuoteAutoComplete, 95, sbtSingleQuoteComplete},
            {u'"', &DoubleQuoteAutoComplete, 94, sbtDoubleQuoteComplete},
        };
        for (const TPair &p : pairs) {
            if (c != p.Ch || !*p.Setting)
                continue;
            if ((p.Code == 95 || p.Code == 94) && ACType0 == p.Code)
                continue;
            if (AutoInsertClosingPair(this, p.Code)) {
                // An opening round bracket sets acaHint, which EditorKeyUp turns into one
                // completion request for '(' on release.
                if (p.Code == 96)
                    ActionAfterAC = acaHint;
                consumed = true;
                OfferSmartTag(p.Tag);
            }
            break;
        }
    }
    // 5.
    int key = consumed ? 0 : int(c.unicode()), mods = 0;
    RaiseKeySignal(QStringLiteral("keypress"), this, key, mods);
    // A plug-in that replaced the character: the editor types its one.
    if (!consumed && key != 0 && key != int(c.unicode())) {
        E.KeyPressChar(QChar(char16_t(key)));
        return true;
    }
    return consumed || key == 0;
}

void TChildForm::EditorKeyUp(QKeyEvent *Event)
{
    // 1. A value the CSS toolbar just applied: this release is not the
    // editor's.
    if (FlagLockEditorKeyUp) {
        FlagLockEditorKeyUp = false;
        return;
    }
    TEasyEdit &E = Editor->Editor();
    const int key = Event->key();
    // 2.
    const TACAction remembered = ActionAfterAC;
    ManageActns(true);
    // 3.
    if (key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Up || key == Qt::Key_Down)
        InvokeCodeFeatures(cfInspector | cfExplorer | cfMarkup | cfObjects | cfCssToolbar);
    // 4.
    if (ParameterHintVisible(this))
        RefreshActiveParameterHint(this);
    else if (ActionAfterAC == acaHint) {
        RequestCompletion(this, u'(', true);
        ActionAfterAC = acaNoRestriction;
    }
    // 5.
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    // acaDisplayAC asks for completion once and becomes acaReject; otherwise Enter asks for
    // new-line completion unless a hint was pending or a popup just closed (FlagAfterPopup,
    // cleared below on every release).
    if (ActionAfterAC == acaDisplayAC) {
        RequestCompletion(this, u' ', false);
        ActionAfterAC = acaReject;
    } else if (enter && remembered != acaHint && !FlagAfterPopup) {
        RequestCompletion(this, u'\n', false);
    }
    // 6.
    if (ActionAfterAC == acaAddClosing)
        ActionAfterAC = acaReject;
    FlagAfterPopup = false;
    // 7.
    if (!CodeCollapse2) {
        // The lines from the points themselves: a flat position walks every
        // line before it.
        const bool none = E.SelType() == TEasySelType::slNone;
        const int first = none ? E.CurrentPosition().y() : E.SelRect().topLeft().y();
        const int last = none ? first : E.SelRect().bottomRight().y();
        UpdateSelectionFold(*FSource, first, last, true);
    }
    // 8. End-tag name after "</".
    const bool slash = key == Qt::Key_Slash || Event->text() == QLatin1String("/");
    if (slash && !(Event->modifiers() & Qt::ControlModifier) && HtmlAutoIndent && !Recording(FSource)
        && CompleteClosingTagName(this) && SmartButton) {
        OfferSmartTag(sbtTagAutoIndent);
        RequestCompletion(this, u' ', false);
    }
}

void TChildForm::EditorSelectionChanged()
{
    if (FlagClosed)
        return;
    TEasyEdit &E = Editor->Editor();
    // 2. Computed again at once when the caret line is highlighted already;
    // after a far jump in a long text the highlighter catches up in slices,
    // and the context follows at the next question instead of parsing the
    // whole way here.
    ResetCodeDataCache();
    if (FSource->ParserStr() > E.CurrentPosition().y()) {
        QString word;
        GetCodeData(word);
    }
    // 3.
    if (ACType0 >= 94 && ACType0 <= 98)
        ACType0 = -1;
    // 4.
    const QString sel = E.SelType() == TEasySelType::slNone ? QString() : E.SelText();
    // An existing highlight goes when the selection empties or differs from the text at the
    // cursor; a non-empty selection is highlighted again when the option is on,
    // FlagSelectionHighlighted tracking which state holds.
    if (FlagSelectionHighlighted && (sel.isEmpty() || sel != FSource->TextAtCursor()))
        DoUnHighlightSelectedWords(E, FlagSelectionHighlighted);
    if (HighlightSelectedWord && !sel.isEmpty())
        DoHighlightSelectedWord(E, FlagSelectionHighlighted);
    // 5.
    if (PauseTimer.isActive())
        return;
    // 6.
    if (DocumentManager().ActiveChild() == this) {
        const QPoint p = E.CurrentPosition();
        DocShowStatusPosition(p.y(), p.x());
    }
    // 7.
    ManageActns(false);
    // 8.
    if (LastEditedLineForSyntaxCheck >= 0 && E.CurrentPosition().y() != LastEditedLineForSyntaxCheck) {
        MustResetInvalidSyntaxLine = true;
        StartSyntaxCheckCounter(this);
    }
    // 10.
    NotifyAgentSelectionChanged();
    // 12.
    RaiseDocumentSignal(QStringLiteral("cursor_move"), this);
}

void TChildForm::EditorBeforePaste(QStringList &Lines)
{
    if (!ReindentOnPaste || Recording(FSource))
        return;
    // The untouched clipboard lines go to the smart tag's undo cache together with the current
    // undo count.
    const QStringList before = Lines;
    // Two passes: the lines are first adapted to the document's indent width and tab use, then the
    // second and later lines are indented to the caret or selection start; changed is true when
    // either pass altered Lines.
    bool changed = AdaptIndentationToDocument(FSource->Strings(), Lines, IndentWidth(), IndentWithTabs());
    // The second and later lines follow the caret's indentation.
    TEasyEdit &e = Editor->Editor();
    QPoint selStart = FSource->CurrentPosition(), selEnd = selStart;
    if (e.SelType() != TEasySelType::slNone && !e.SelText().isEmpty()) {
        selStart = e.SelRect().topLeft();
        selEnd = e.SelRect().bottomRight();
    }
    const QStringList adapted = Lines;
    IndentPastedLinesToCaret(FSource->Strings(), selStart, selEnd, Lines, IndentWithTabs());
    changed = changed || Lines != adapted;
    // Lines is changed in place whether or not the smart tag is offered; the caller pastes the
    // result.
    if (changed && SmartButton) {
        SmartTag().CacheUndoPos(&Editor->Editor(), FSource->UndoManager().Undos().Count(), before);
        OfferSmartTag(sbtReindentOnPaste);
    }
}

bool TChildForm::EditorDropFiles(const QStringList &Files)
{
    // Only the first dropped file is opened; an empty list reports the drop as unhandled.
    if (Files.isEmpty())
        return false;
    OpenFile(Files.first());
    return true;
}
