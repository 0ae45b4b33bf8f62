/*
 * Connects a document window's editor to the shared typing aids and completion engine.
 * TDocumentTypingHost reads the window for them: SelStart answers the editor's 0-based offset,
 * while ReplaceText, SetCaret and TokenStyleNameAt take 1-based positions, and nested undo steps
 * fold into one. TDocumentTyping::Of finds or makes the window's single TDocumentTyping child and
 * reloads the program settings into it on every call. RunAid wraps each typing-aid hook: SyncIn
 * copies the window's pair state into the engine first, and SyncOut copies it back only when the
 * aid acted. BindDocumentCompletion installs the editor's completion callbacks: OnAutoComplete
 * fills the list, OnBeforeInsertPopup rewrites the chosen row and the range it replaces, and
 * OnAfterInsertPopup puts the caret back and restores focus.
 */
#include "doctyping.h"

#include "childform.h"
#include "codetext.h"
#include "colorpicker.h"
#include "completioninsert.h"
#include "docwords.h"
#include "paramhints.h"
#include "smarttag.h"
#include "qf_editor.h"
#include "constants.h"
#include "doctext.h"
#include "doctype.h"
#include "editprocs_css.h"
#include "editprocs_html.h"
#include "hooks.h"
#include "tokenstyle.h"

#include "displayoptions.h"
#include "easyedit.h"
#include "easyeditwidget.h"
#include "easysource.h"

#include <QApplication>
#include <QPointer>
#include <QSet>
#include <QTimer>

#include <utility>

namespace {

// Assumes the window has an editor; TDocumentTyping::Of returns null for a window without one, so
// nothing built through Of reaches this with a null editor.
TEasyEdit &EditorOf(TChildForm *F) { return F->Editor->Editor(); }

} // namespace

const TEasyStrings *TDocumentTypingHost::TextSource() const
{
    TCustomEasyEditSource *s = F->EditSource();
    // Null when the window has no edit source; callers fall back to defaults (tnone, a CRLF break,
    // no undo step).
    return s ? &s->Strings() : nullptr;
}

int TDocumentTypingHost::SelStart() const { return EditorOf(F).SelStart(); }

int TDocumentTypingHost::SelLength() const
{
    const TEasyEdit &e = EditorOf(F);
    // A selection type of none counts as no selection, whatever length the editor still holds.
    return e.SelType() == TEasySelType::slNone ? 0 : e.SelLength();
}

QString TDocumentTypingHost::TokenStyleNameAt(int Position) const
{
    TCustomEasyEditSource *s = F->EditSource();
    if (!s || Position < 1)
        return QStringLiteral("tnone");
    const TEasyStrings &lines = s->Strings();
    const int count = lines.Count();
    if (count == 0)
        return QStringLiteral("tnone");
    // The line holding the character (each break counts two), from the line
    // store's block totals.
    const qint64 p = Position - 1;
    qint64 start = 0;
    // Finds line y and the offset where it starts, counting each break as two units. With lines
    // "ab" and "cd", Position 5 gives p 4, so y is 1 (2 characters plus a 2-unit break before it),
    // start is 4 and the column passed on is 1.
    const int y = lines.LineAtOffset(std::max<qint64>(p, 0), 2, start);
    // An offset past the last line's end.
    if (y >= count)
        return QStringLiteral("tnone");
    const int len = lines.Item(y).FText.TextLength();
    // Between the text and the next line the offset lies in a line break; after the last line it
    // lies outside the text.
    if (p >= start + len)
        return y + 1 < count ? QStringLiteral("twhitespace") : QStringLiteral("tnone");
    TSourceTokenLines tokens(*s);
    const QString name = tokens.TokenNameAt(y, int(p - start) + 1);
    // The parser gives no name where it has no token; that also reads as tnone.
    return name.isEmpty() ? QStringLiteral("tnone") : name;
}

int TDocumentTypingHost::CodeKind() const
{
    QString word;
    const int kind = F->GetCodeData(word);
    // Only PHP is renumbered (to 5); every other code kind passes through as GetCodeData answers
    // it.
    return kind == clPHP ? 5 : kind;
}

int TDocumentTypingHost::DocumentType() const { return F->DocType; }

QString TDocumentTypingHost::DoctypeName() const { return DoctypeNameOf(&EditorOf(F)); }

QString TDocumentTypingHost::FileName() const { return F->FName; }

QString TDocumentTypingHost::LineBreak() const
{
    TCustomEasyEditSource *s = F->EditSource();
    // With no text source the break defaults to CRLF.
    return s ? LineBreakChars(s->Strings().LineBreak()) : QStringLiteral("\r\n");
}

QString TDocumentTypingHost::IndentUnit() const { return F->IndentUnitText(); }

bool TDocumentTypingHost::UsesXhtmlSyntax() const
{
    // The doctype test is case-sensitive: only a name holding "XHTML" in capitals counts.
    return F->DocType == dtSVG || DoctypeName().contains(QLatin1String("XHTML"));
}

void TDocumentTypingHost::ReplaceText(int Start, int Length, const QString &Text)
{
    TEasyEdit &e = EditorOf(F);
    // The selection type is cleared first so the new start places a plain caret rather than
    // extending an old selection.
    e.SetSelType(TEasySelType::slNone);
    e.SetSelStart(std::max(0, Start - 1));
    // A Length of 0 leaves an empty selection, so SetSelText inserts at Start.
    if (Length > 0)
        e.SetSelLength(Length);
    e.SetSelText(Text);
    // Cleared again so the inserted text is not left selected.
    e.SetSelType(TEasySelType::slNone);
}

void TDocumentTypingHost::SetCaret(int Position)
{
    TEasyEdit &e = EditorOf(F);
    e.SetSelType(TEasySelType::slNone);
    e.SetSelStart(std::max(0, Position - 1));
}

void TDocumentTypingHost::BeginUndoStep()
{
    TCustomEasyEditSource *s = F->EditSource();
    if (!s)
        return;
    // Only the outermost call locks undo and opens a source update, so an aid that calls other
    // aids still makes one undo step.
    if (FUndoDepth++ == 0) {
        s->LockUndo();
        s->BeginSourceUpdate(oprOther);
    }
}

void TDocumentTypingHost::EndUndoStep()
{
    TCustomEasyEditSource *s = F->EditSource();
    // An end without a matching begin is ignored, so the depth never goes below zero.
    if (!s || FUndoDepth == 0)
        return;
    // The last end closes the update before unlocking undo, the reverse of BeginUndoStep.
    if (--FUndoDepth == 0) {
        s->EndSourceUpdate();
        s->UnlockUndo();
    }
}

TDocumentTyping::TDocumentTyping(TChildForm *Form)
    : QObject(Form), Host(Form), Engine(Host), Aids(Host, Engine), F(Form)
{
    // The object name is what Of searches for; without it a second instance would be made.
    setObjectName(QStringLiteral("DocumentTyping"));
}

TDocumentTyping *TDocumentTyping::Of(TChildForm *Form)
{
    // Closed windows, windows without an editor and windows without a text source get no aids.
    if (!Form || !Form->Editor || Form->FlagClosed || !Form->EditSource())
        return nullptr;
    auto *t = Form->findChild<TDocumentTyping *>(QStringLiteral("DocumentTyping"), Qt::FindDirectChildrenOnly);
    // Made once per window as its child, so it is deleted with the window.
    if (!t)
        t = new TDocumentTyping(Form);
    // Settings are reloaded on every lookup, so a changed option takes effect at the next key.
    t->LoadSettings();
    return t;
}

void TDocumentTyping::LoadSettings()
{
    TTypingSettings &s = Aids.Settings;
    s.HtmlAutoComplete = HtmlAutoComplete;
    s.HtmlAutoIndent = HtmlAutoIndent;
    s.CompleteBraces = CompleteBraces;
    s.RuleFormat = RuleFormat;
    s.InsertEmptyLine = InsertEmptyLine;
    s.CurlyBracket = CurlyBracketAutoComplete;
    s.SquareBracket = SquareBracketAutoComplete;
    s.RoundBracket = optRoundBracketAutoComplete;
    s.SingleQuote = SingleQuoteAutoComplete;
    s.DoubleQuote = DoubleQuoteAutoComplete;
    s.CurlyBracketAutoIndent = CurlyBracketAutoIndent;
    s.LeaveTrailSpaces = LeaveTrailSpaces;
    TCompletionSettings &c = Engine.Settings;
    c.AutoComplete = AutoComplete;
    c.UpperCaseTags = UpperCaseTags;
    c.UpperCaseTagNames = UpperCaseTagNames;
    // Markup completion in the engine follows the same option as the typing aids' HTML completion.
    c.MarkupAutoComplete = HtmlAutoComplete;
    c.CssProfile = CSSSpec;
}

// The engine works on a copy of the window's ACType0; SyncOut writes it back.
void TDocumentTyping::SyncIn() { Engine.ACType0 = F->ACType0; }

void TDocumentTyping::SyncOut()
{
    F->ACType0 = Engine.ACType0;
    // Only the hint, list and closing-tag actions are carried over; any other engine action leaves
    // the window's value as it was.
    switch (Engine.ActionAfterAC) {
    case TACAction::acaHint: F->ActionAfterAC = TChildForm::acaHint; break;
    case TACAction::acaDisplayAC: F->ActionAfterAC = TChildForm::acaDisplayAC; break;
    case TACAction::acaAddClosing: F->ActionAfterAC = TChildForm::acaAddClosing; break;
    default: break;
    }
    // Reset so that one aid's follow-up action is not applied again after the next.
    Engine.ActionAfterAC = TACAction::acaNoRestriction;
}

namespace {

// Runs Aid on the aids of Document (a TChildForm); false for any other
// object.
template <typename A> bool RunAid(QObject *Document, A Aid)
{
    // qobject_cast yields null for a non-window, and Of returns null for it.
    TDocumentTyping *t = TDocumentTyping::Of(qobject_cast<TChildForm *>(Document));
    if (!t)
        return false;
    t->SyncIn();
    const bool done = Aid(t->Aids);
    // State is written back only when the aid acted, so an aid that did nothing cannot overwrite
    // the window's pair state.
    if (done)
        t->SyncOut();
    return done;
}

} // namespace

// Both hooks start empty: no row images and no value dialogs until web tools install them.
std::function<const TEasyImageList *()> CompletionImagesHook;
std::function<void(TCompletionDialogs &)> CompletionValueDialogsHook;

void InstallDocumentTypingHooks()
{
    // Each automatic insertion offers its smart button.
    AutoInsertClosingTagHook = [](QObject *D) {
        const bool done = RunAid(D, [](TypingAids &A) { return A.AutoInsertClosingTag(true); });
        if (done)
            OfferSmartTag(sbtTagAutoComplete, sbpLowerRight, 1);
        return done;
    };
    AutoInsertClosingBraceHook = [](QObject *D) {
        const bool done = RunAid(D, [](TypingAids &A) { return A.AutoInsertClosingBrace(); });
        if (done)
            OfferSmartTag(sbtCSSBraceComplete, sbpUpperRight, 15);
        return done;
    };
    AutoInsertClosingPairHook = [](QObject *D, int PairCode) {
        return RunAid(D, [PairCode](TypingAids &A) { return A.AutoInsertClosingPair(PairCode); });
    };
    // After "</" the end tag's line takes the indentation of its opening
    // tag; the completion list that follows offers the name.
    CompleteClosingTagNameHook = [](QObject *D) {
        return RunAid(D, [](TypingAids &A) { return A.AlignClosingTagIndent(); });
    };
    SplitTagPairOnEnterHook = [](QObject *D) {
        return RunAid(D, [](TypingAids &A) { return A.SplitTagPairOnEnter(); });
    };
    SplitBracesOnEnterHook = [](QObject *D) {
        return RunAid(D, [](TypingAids &A) { return A.SplitBracesOnEnter(); });
    };
    RequestCompletionHook = [](QObject *D, QChar Trigger, bool Now) {
        auto *f = qobject_cast<TChildForm *>(D);
        // A closed or editor-less window ignores the request.
        if (!f || f->FlagClosed || !f->Editor)
            return;
        TEasyEdit &e = f->Editor->Editor();
        // Now chooses the editor's immediate completion over its ordinary one.
        if (Now)
            e.ExecAutoCompleteNow(Trigger);
        else
            e.ExecAutoComplete(Trigger);
    };
}

namespace {

// The words of the document around the caret, the library items of its
// type and the names the document writes after the same object.
bool FillDocumentWordCompletion(TDocumentTyping *T, QStringList &Strings, bool &UseImages)
{
    CompletionEngine &g = T->Engine;
    // All three parallel lists and the kind are reset so no row of an earlier list survives.
    Strings.clear();
    g.CodeStrings.clear();
    g.Images.clear();
    g.ACType = -1;
    const QString text = CodeText(T->Host);
    const TEasyEdit &e = EditorOf(T->Host.Form());
    const QPoint caret = e.CurrentPosition();
    TDefaultACItems items;
    QString word;
    // Passes the caret offset, its column and the current line's length; the context sets the
    // engine's word start, word length and line offset for the insertion.
    GetDocumentWordContext(text, T->Host.SelStart(), caret.x(), int(e.Lines()->Get(caret.y()).size()),
                           T->Host.DocumentType(), items, g.ACLineOffset, g.ACWordLength, g.ACWordStart, word);
    for (const TDefaultACItem &item : items) {
        // Each shown row is the name with a grey description in the list's rich-text form, while
        // CodeStrings keeps the bare name that is inserted.
        Strings << item.itName + QStringLiteral("{\\colortbl\\red128\\green128\\blue128} {\\cf0  - ") +
                       item.description + QStringLiteral(" }");
        g.CodeStrings << item.itName;
        // Images stays parallel to the rows: 15 for a source-text item, 0 otherwise.
        g.Images << (item.itType == ditSourceTextItem ? 15 : 0);
    }
    UseImages = !items.empty();
    // Cleared so the command's forced request counts once.
    g.UserForcedAC = false;
    // Always true: the list is allowed even when no item was found.
    return true;
}

// The range the chosen item replaces: the word it completes (and the
// characters typed since the list opened), padded with blanks when the
// caret stood beyond the line end. The editor inserts the item where its
// completion start then is.
void ApplyReplacedRange(TChildForm *F, CompletionEngine &G)
{
    TEasyEdit &e = F->Editor->Editor();
    const QRect sel = e.SelRect();
    // Only a selection that spans something counts; an empty selection rectangle is treated as a
    // caret.
    const bool selected = e.SelType() != TEasySelType::slNone && sel.topLeft() != sel.bottomRight();
    // The characters typed since the list opened: the caret's offset minus the offset of the
    // completion position.
    const int d = e.SelStart() - e.TextPointToPos(e.AutoCompletePos());
    const TCompletionRange r = CompletionReplacedRange(G.ACType, G.ACWordStart, G.ACWordLength, G.ACLineOffset, d,
                                                       selected);
    // A selection is replaced as it stands, so no line-end padding is kept for it.
    if (selected)
        G.ACLineOffset = 0;
    // Nothing is replaced when the rules say so or give no valid 1-based start.
    if (!r.Replace || r.Start < 1)
        return;
    // Start is 1-based; the editor's offset is 0-based.
    e.SetSelStart(r.Start - 1);
    if (r.Length > 0)
        e.SetSelLength(r.Length);
    // The completion position goes to the start of the range before its text is replaced.
    e.SetAutoCompletePos(e.CurrentPosition());
    // Replacing the selection with the padding deletes the completed word; e.g. a range of 4
    // characters and no padding removes those 4 and leaves the caret where they began.
    if (r.Length > 0 || r.Padding > 0)
        e.SetSelText(QString(r.Padding, u' '));
    // Set again after the padding, so the item lands right after any blanks.
    e.SetAutoCompletePos(e.CurrentPosition());
}

} // namespace

void InsReplTxtWithAC(TChildForm *Form)
{
    TDocumentTyping *t = TDocumentTyping::Of(Form);
    if (!t)
        return;
    // The forced flag lets OnAutoComplete fall back to the document's words when no other list
    // applies.
    t->Engine.UserForcedAC = true;
    // Any non-null key serves: OnAutoComplete offers document words and raises the plug-in signal
    // only for a non-null Key.
    Form->Editor->Editor().ExecAutoCompleteNow(u'!');
}

void BindDocumentCompletion(TChildForm *Form)
{
    TEasyEdit &e = Form->Editor->Editor();
    TChildForm *f = Form;
    // The call-word snippets are the editor's code templates from the start:
    // the editor offers templates only when it has some, so loading them on
    // the first template completion alone would never happen.
    LoadCodeTemplates(&e);
    f->TemplatesLoaded = true;
    e.OnAutoComplete = [f](QStringList &Strings, QChar Key, bool &AllowPopup, bool &FilterStrings) {
        // No list and no filtering unless a step below allows it.
        FilterStrings = false;
        AllowPopup = false;
        TDocumentTyping *t = TDocumentTyping::Of(f);
        if (!t)
            return;
        // A null Key is a template request; the templates are loaded here if they have not been
        // yet.
        if (Key.isNull() && !f->TemplatesLoaded && f->Editor) {
            LoadCodeTemplates(&f->Editor->Editor());
            f->TemplatesLoaded = true;
        }
        bool images = false;
        t->SyncIn();
        CompletionEngine &g = t->Engine;
        // A large script is parsed on a worker: the same request runs again
        // when the parse is there, unless the text or the caret moved on or
        // another document took the window's place.
        const TEasyStrings *source = t->Host.TextSource();
        const quint64 stamp = source ? source->ChangeStamp() : 0;
        const int caret = t->Host.SelStart();
        // The window is held by QPointer, so a window deleted before the parse finishes is
        // skipped; the stamp and the caret are taken now to compare then.
        g.ParseReady = [form = QPointer<TChildForm>(f), stamp, caret] {
            TDocumentTyping *typing = form ? TDocumentTyping::Of(form) : nullptr;
            if (!typing || !form->Editor || !form->Editor->isVisible())
                return;
            const TEasyStrings *now = typing->Host.TextSource();
            if (now && now->ChangeStamp() == stamp && typing->Host.SelStart() == caret)
                form->Editor->Editor().ResumeAutoComplete();
        };
        // The forced flag as it stood before RequestCompletion ran.
        const bool forced = g.UserForcedAC;
        AllowPopup = g.RequestCompletion(Strings, Key, images);
        const bool pending = g.ParsePending;
        // The editor waits; ParseReady resumes it when the parse arrives.
        if (pending)
            f->Editor->Editor().DeferAutoComplete();
        QString word;
        // The code context is read only for a key; template requests get 0.
        const int code = Key.isNull() ? 0 : f->GetCodeData(word);
        // The words of the document, when asked for by command outside
        // markup, style sheets, scripts and server code.
        if (!AllowPopup && !pending && forced && !Key.isNull() && AutoComplete
            && !QSet<int>{1, 3, 4, 6, 8, 9}.contains(code))
            AllowPopup = FillDocumentWordCompletion(t, Strings, images);
        // A refused list empties every parallel list, so the popup shows no stale rows.
        if (!AllowPopup) {
            Strings.clear();
            g.CodeStrings.clear();
            g.Images.clear();
            images = false;
        }
        // Plug-ins are asked only for a key and only when no parse is pending, after the engine
        // and the document words have had their turn.
        if (RaiseAutoCompleteSignalHook && !Key.isNull() && !pending) {
            const bool before = AllowPopup;
            RaiseAutoCompleteSignalHook(f, code, g.ACType, Strings, images, AllowPopup, Key);
            if (AllowPopup && !before) {
                // A plug-in's list: its rows are inserted as shown, unless
                // the plug-in gave each row its own code word.
                if (g.CodeStrings.size() != Strings.size())
                    g.CodeStrings = Strings;
                bool allow = true;
                // Prepares the engine's word state for the plug-in's list; its result does not
                // change AllowPopup here.
                g.PrepareWordCompletion(nullptr, allow);
            }
        }
        TEasyPopupWindow *popup = f->Editor->Editor().PopupWindow();
        if (popup) {
            popup->CodeStrings() = AllowPopup ? g.CodeStrings : QStringList();
            // The shared images when the list asked for them; each row's
            // image comes from the engine's parallel list.
            popup->Images = AllowPopup && images && CompletionImagesHook ? CompletionImagesHook() : nullptr;
            for (int i = 0; i < Strings.size(); ++i)
                popup->SetImageIndex(i, popup->Images && i < g.Images.size() ? g.Images[i] : -1);
        }
    };
    e.OnBeforeInsertPopup = [f](QString &S, bool &) {
        // Set before anything else, so it holds even when the window has no aids.
        f->FlagAfterPopup = true;
        TDocumentTyping *t = TDocumentTyping::Of(f);
        if (!t)
            return;
        CompletionEngine &g = t->Engine;
        TCompletionInsert in;
        in.Text = S;
        in.Kind = g.ACType;
        in.Kind0 = g.ACType0;
        in.AutoComplete = AutoComplete;
        in.HtmlAutoComplete = HtmlAutoComplete;
        in.ListItemAtCursor = g.ListItemAtCursorAC;
        in.DocumentText = CodeText(t->Host);
        in.DocumentFileName = f->FName;
        in.WordStart = g.ACWordStart;
        in.WordLength = g.ACWordLength;
        in.LineOffset = g.ACLineOffset;
        // The engine's number units are copied one by one into the insertion's fixed-size array.
        for (size_t i = 0; i < in.Units.size(); ++i)
            in.Units[i] = g.CSSNumberUnits[i];
        // A "(" right after the word the item replaces.
        const int after = std::max(g.ACWordStart + g.ACWordLength - 1, t->Host.SelStart());
        in.ParenFollows = after >= 0 && after < in.DocumentText.size() && in.DocumentText.at(after) == u'(';
        TCompletionDialogs dialogs;
        dialogs.ExpandSnippetPrompts = ExpandSnippetPromptsHook;
        dialogs.ChooseFile = ChooseCompletionFileHook;
        dialogs.Color = [f](const QString &Value, QString &Result) {
            // The dialog starts from the current value; the picker's answer decides whether Result
            // is used.
            Result = Value;
            return ShowColorPickerForText(f->window(), Result);
        };
        if (CompletionValueDialogsHook)
            CompletionValueDialogsHook(dialogs);
        // The insert signal is wired only when a plug-in hook exists, so the rules see no handler
        // otherwise.
        if (RaiseAutoCompleteInsertSignalHook)
            dialogs.AutoCompleteInsertSignal = [f](int &Kind, const QString &Item, QString &Text, bool &Handled,
                                                   int &LineOffset, int &WordLength, int &WordStart) {
                RaiseAutoCompleteInsertSignalHook(f, Kind, Item, Text, Handled, LineOffset, WordLength, WordStart);
            };
        // Rewrites the text, the kind, the word range and the follow-up action; its results are
        // copied back into the engine below.
        PrepareCompletionInsert(in, dialogs);
        S = in.Text;
        g.ACType = in.Kind;
        g.ACItemType = in.ItemType;
        g.ACWordLength = in.WordLength;
        g.ActionAfterAC = in.ActionAfterAC;
        // A script list opens for a typed space only when asked for: the
        // list a chosen function opens again between its brackets (the ids
        // of the page after getElementById) is the user's own request.
        if (in.ActionAfterAC == TACAction::acaDisplayAC && (in.Kind == 10 || in.Kind == 11))
            g.UserForcedAC = true;
        if (in.ActionAfterAC == TACAction::acaHint)
            g.HintCache = in.HintCache;
        // The caret flag goes on for any positive kind.
        g.ACSetCaretFlag = in.Kind > 0;
        t->CaretBack = in.CaretBack;
        g.ACWordStart = in.WordStart;
        g.ACLineOffset = in.LineOffset;
        t->SyncOut();
        // Set after SyncOut, which leaves the window's action alone for a reject.
        if (in.ActionAfterAC == TACAction::acaReject)
            f->ActionAfterAC = TChildForm::acaReject;
        // Runs last, so the replaced range uses the word start, length and line offset just
        // returned.
        ApplyReplacedRange(f, g);
    };
    e.OnAfterInsertPopup = [f] {
        TDocumentTyping *t = TDocumentTyping::Of(f);
        if (!t)
            return;
        if (t->CaretBack > 0) {
            // SelStart is 0-based and SetCaret 1-based: a caret at offset 20 with CaretBack 1 goes
            // to SetCaret(20), offset 19, e.g. between inserted brackets.
            t->Host.SetCaret(t->Host.SelStart() + 1 - t->CaretBack);
            // Cleared so the move is not applied a second time.
            t->CaretBack = 0;
        }
        InvokeCodeFeatures(cfInspector | cfExplorer | cfCssToolbar | cfCssPreview);
        if (f->NeedFocusToEditor()) {
            f->Editor->setFocus();
            // Recorded so OnPopupClosed does not set focus again.
            t->FlagAlreadySentFocus = true;
        }
    };
    e.OnPopupClosed = [f] {
        TDocumentTyping *t = TDocumentTyping::Of(f);
        if (!t)
            return;
        // Reads and clears the flag in one step, so it affects only this close.
        const bool sent = std::exchange(t->FlagAlreadySentFocus, false);
        if (!sent && f->NeedFocusToEditor())
            f->Editor->setFocus();
        // Once the list window is gone the focus settles: give it back then
        // if it went nowhere useful.
        QPointer<TChildForm> form(f);
        // Deferred to the next event-loop turn; the QPointer skips a window that was deleted by
        // then.
        QTimer::singleShot(0, f, [form] {
            if (form && !form->FlagClosed && form->NeedFocusToEditor() && QApplication::focusWidget() != form->Editor)
                form->Editor->setFocus();
        });
    };
    e.OnDisplayHint = [f](QString &Text, QChar Key, bool &AllowPopup) {
        TDocumentTyping *t = TDocumentTyping::Of(f);
        if (!t)
            return;
        QString word;
        const int code = f->GetCodeData(word);
        // The engine's parameter hint is tried for code kinds 1 and 4 only.
        if (code == 1 || code == 4)
            AllowPopup = ShowJsParameterHint(t->Host, t->Engine, Text, Key);
        // The plug-in hook runs after it and may change both the text and whether the hint shows.
        if (RaiseShowHintSignalHook)
            RaiseShowHintSignalHook(f, code, Text, Key, AllowPopup);
    };
    e.OnCodeParamChar = [f](QChar &Key, bool &IsStopChar) {
        QString word;
        // A key that does not continue a completion word in the window's code context stops the
        // completion.
        IsStopChar = !ContinuesCompletionWord(Key, f->DocType, f->GetCodeData(word));
    };
    e.OnFindStringInPopup = [f](const QStringList &Strings, const QString &, int &Index, bool &Handled) {
        TDocumentTyping *t = TDocumentTyping::Of(f);
        if (!t)
            return;
        const TEasyStrings *source = t->Host.TextSource();
        // ACWordStart is 1-based; the typed text runs from the word's start to the caret.
        const int from = std::max(0, t->Engine.ACWordStart - 1);
        const QString typed =
            source ? CodeTextMid(*source, from, std::max(0, t->Host.SelStart() - from)) : QString();
        // The insert texts are searched: the rows are formatted.
        const QStringList &code = t->Engine.CodeStrings;
        // The bare insert texts are searched when they run parallel to the rows; otherwise the
        // shown rows are.
        Index = FindCompletionRow(code.size() == Strings.size() ? code : Strings, {}, t->Engine.ACType, typed,
                                  t->Engine.ListItemAtCursorAC);
        // Always handled, so the editor's own search of the list never runs.
        Handled = true;
    };
}
