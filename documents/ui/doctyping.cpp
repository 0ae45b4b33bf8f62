#include "doctyping.h"

#include "childform.h"
#include "codetext.h"
#include "completioninsert.h"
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

namespace {

TEasyEdit &EditorOf(TChildForm *F) { return F->Editor->Editor(); }

} // namespace

const TEasyStrings *TDocumentTypingHost::TextSource() const
{
    TCustomEasyEditSource *s = F->EditSource();
    return s ? &s->Strings() : nullptr;
}

int TDocumentTypingHost::SelStart() const { return EditorOf(F).SelStart(); }

int TDocumentTypingHost::SelLength() const
{
    const TEasyEdit &e = EditorOf(F);
    return e.SelType() == TEasySelType::slNone ? 0 : e.SelLength();
}

QString TDocumentTypingHost::TokenStyleNameAt(int Position) const
{
    TCustomEasyEditSource *s = F->EditSource();
    if (!s || Position < 1)
        return QStringLiteral("tnone");
    const TEasyStrings &lines = s->Strings();
    // Walk to the line holding the character (each break counts two).
    int start = 0;
    const int p = Position - 1;
    for (int y = 0; y < lines.Count(); ++y) {
        const int len = lines.Item(y).FText.TextLength();
        if (p < start + len) {
            TSourceTokenLines tokens(*s);
            const QString name = tokens.TokenNameAt(y, p - start + 1);
            return name.isEmpty() ? QStringLiteral("tnone") : name;
        }
        if (p < start + len + 2)
            return y + 1 < lines.Count() ? QStringLiteral("twhitespace") : QStringLiteral("tnone");
        start += len + 2;
    }
    return QStringLiteral("tnone");
}

int TDocumentTypingHost::CodeKind() const
{
    QString word;
    const int kind = F->GetCodeData(word);
    return kind == clPHP ? 5 : kind;
}

int TDocumentTypingHost::DocumentType() const { return F->DocType; }

QString TDocumentTypingHost::DoctypeName() const { return DoctypeNameOf(&EditorOf(F)); }

QString TDocumentTypingHost::FileName() const { return F->FName; }

QString TDocumentTypingHost::LineBreak() const
{
    TCustomEasyEditSource *s = F->EditSource();
    return s ? LineBreakChars(s->Strings().LineBreak()) : QStringLiteral("\r\n");
}

QString TDocumentTypingHost::IndentUnit() const { return ::IndentUnit(); }

bool TDocumentTypingHost::UsesXhtmlSyntax() const
{
    return F->DocType == dtSVG || DoctypeName().contains(QLatin1String("XHTML"));
}

void TDocumentTypingHost::ReplaceText(int Start, int Length, const QString &Text)
{
    TEasyEdit &e = EditorOf(F);
    e.SetSelType(TEasySelType::slNone);
    e.SetSelStart(std::max(0, Start - 1));
    if (Length > 0)
        e.SetSelLength(Length);
    e.SetSelText(Text);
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
    if (FUndoDepth++ == 0) {
        s->LockUndo();
        s->BeginSourceUpdate(oprOther);
    }
}

void TDocumentTypingHost::EndUndoStep()
{
    TCustomEasyEditSource *s = F->EditSource();
    if (!s || FUndoDepth == 0)
        return;
    if (--FUndoDepth == 0) {
        s->EndSourceUpdate();
        s->UnlockUndo();
    }
}

TDocumentTyping::TDocumentTyping(TChildForm *Form)
    : QObject(Form), Host(Form), Engine(Host), Aids(Host, Engine), F(Form)
{
    setObjectName(QStringLiteral("DocumentTyping"));
}

TDocumentTyping *TDocumentTyping::Of(TChildForm *Form)
{
    if (!Form || !Form->Editor || Form->FlagClosed || !Form->EditSource())
        return nullptr;
    auto *t = Form->findChild<TDocumentTyping *>(QStringLiteral("DocumentTyping"), Qt::FindDirectChildrenOnly);
    if (!t)
        t = new TDocumentTyping(Form);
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
    c.MarkupAutoComplete = HtmlAutoComplete;
    c.CssProfile = CSSSpec;
}

void TDocumentTyping::SyncIn() { Engine.ACType0 = F->ACType0; }

void TDocumentTyping::SyncOut()
{
    F->ACType0 = Engine.ACType0;
    switch (Engine.ActionAfterAC) {
    case TACAction::acaHint: F->ActionAfterAC = TChildForm::acaHint; break;
    case TACAction::acaDisplayAC: F->ActionAfterAC = TChildForm::acaDisplayAC; break;
    case TACAction::acaAddClosing: F->ActionAfterAC = TChildForm::acaAddClosing; break;
    default: break;
    }
    Engine.ActionAfterAC = TACAction::acaNoRestriction;
}

namespace {

// Runs Aid on the aids of Document (a TChildForm); false for any other
// object.
template <typename A> bool RunAid(QObject *Document, A Aid)
{
    TDocumentTyping *t = TDocumentTyping::Of(qobject_cast<TChildForm *>(Document));
    if (!t)
        return false;
    t->SyncIn();
    const bool done = Aid(t->Aids);
    if (done)
        t->SyncOut();
    return done;
}

} // namespace

void InstallDocumentTypingHooks()
{
    AutoInsertClosingTagHook = [](QObject *D) {
        return RunAid(D, [](TypingAids &A) { return A.AutoInsertClosingTag(true); });
    };
    AutoInsertClosingBraceHook = [](QObject *D) {
        return RunAid(D, [](TypingAids &A) { return A.AutoInsertClosingBrace(); });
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
        if (!f || f->FlagClosed || !f->Editor)
            return;
        TEasyEdit &e = f->Editor->Editor();
        if (Now)
            e.ExecAutoCompleteNow(Trigger);
        else
            e.ExecAutoComplete(Trigger);
    };
}

void BindDocumentCompletion(TChildForm *Form)
{
    TEasyEdit &e = Form->Editor->Editor();
    TChildForm *f = Form;
    e.OnAutoComplete = [f](QStringList &Strings, QChar Key, bool &AllowPopup, bool &FilterStrings) {
        FilterStrings = false;
        AllowPopup = false;
        TDocumentTyping *t = TDocumentTyping::Of(f);
        if (!t)
            return;
        bool images = false;
        t->SyncIn();
        AllowPopup = t->Engine.RequestCompletion(Strings, Key, images);
        TEasyPopupWindow *popup = f->Editor->Editor().PopupWindow();
        if (popup)
            popup->CodeStrings() = AllowPopup ? t->Engine.CodeStrings : QStringList();
    };
    e.OnBeforeInsertPopup = [f](QString &S, bool &) {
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
        for (size_t i = 0; i < in.Units.size(); ++i)
            in.Units[i] = g.CSSNumberUnits[i];
        // A "(" right after the word the item replaces.
        const int after = std::max(g.ACWordStart + g.ACWordLength - 1, t->Host.SelStart());
        in.ParenFollows = after >= 0 && after < in.DocumentText.size() && in.DocumentText.at(after) == u'(';
        TCompletionDialogs dialogs;
        dialogs.ExpandSnippetPrompts = ExpandSnippetPromptsHook;
        PrepareCompletionInsert(in, dialogs);
        S = in.Text;
        g.ACType = in.Kind;
        g.ACItemType = in.ItemType;
        g.ACWordLength = in.WordLength;
        g.ActionAfterAC = in.ActionAfterAC;
        if (in.ActionAfterAC == TACAction::acaHint)
            g.HintCache = in.HintCache;
        g.ACSetCaretFlag = in.Kind > 0;
        t->CaretBack = in.CaretBack;
        t->SyncOut();
        if (in.ActionAfterAC == TACAction::acaReject)
            f->ActionAfterAC = TChildForm::acaReject;
    };
    e.OnAfterInsertPopup = [f] {
        TDocumentTyping *t = TDocumentTyping::Of(f);
        if (!t || t->CaretBack <= 0)
            return;
        t->Host.SetCaret(t->Host.SelStart() + 1 - t->CaretBack);
        t->CaretBack = 0;
    };
    e.OnCodeParamChar = [f](QChar &Key, bool &IsStopChar) {
        QString word;
        IsStopChar = !ContinuesCompletionWord(Key, f->DocType, f->GetCodeData(word));
    };
    e.OnFindStringInPopup = [f](const QStringList &Strings, const QString &, int &Index, bool &Handled) {
        TDocumentTyping *t = TDocumentTyping::Of(f);
        if (!t)
            return;
        const QString text = CodeText(t->Host);
        const int from = std::max(0, t->Engine.ACWordStart - 1);
        const QString typed = text.mid(from, std::max(0, t->Host.SelStart() - from));
        // The insert texts are searched: the rows are formatted.
        const QStringList &code = t->Engine.CodeStrings;
        Index = FindCompletionRow(code.size() == Strings.size() ? code : Strings, {}, t->Engine.ACType, typed,
                                  t->Engine.ListItemAtCursorAC);
        Handled = true;
    };
}
