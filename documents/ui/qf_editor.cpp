/*
 * Editing helpers that act on a given editor or on the editor of the document manager's active
 * window. They cover caret-line indentation for inserted text, wrapping the selection, snippets
 * and code templates, copy, cut and paste, block indent, word lookup with "_" as a delimiter, and
 * bookmarks. Multi-line inserts and wraps first take the caret line's blank prefix (CaretPrefix)
 * and add it after every line break (IndentBreaks), which also turns every break into CRLF. The
 * three hooks let the snippet library and the action module plug in; each is checked before it is
 * called, so an empty hook means no prompts, no templates and no action updates.
 */
#include "qf_editor.h"

#include "childform.h"
#include "childformmanager.h"
#include "constants.h"
#include "folding.h"
#include "qf_documents.h"

#include "displayoptions.h"
#include "easyedit.h"
#include "easyeditwidget.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QRegularExpression>

#include <algorithm>

#include "editscope.h"

// Receives Before and After joined by a NUL character and may rewrite the text in place; a false
// result cancels the insert.
std::function<bool(QString &Text)> ExpandSnippetPromptsHook;
std::function<QList<TTemplateSnippet>()> TemplateSnippetsHook;
std::function<void(int Number, bool Checked)> SetBookmarkActionCheckedHook;

namespace {

using editscope::TSourceUpdate;

// Built once and shared; CRLF is listed first so a Windows break is matched as one break, not two.
const QRegularExpression &Breaks()
{
    static const QRegularExpression re(QStringLiteral("\r\n|\r|\n"));
    return re;
}

bool HasBreak(const QString &S) { return S.contains(u'\n') || S.contains(u'\r'); }

bool OnlyBlanks(const QString &S)
{
    for (QChar c : S)
        if (c != u' ' && c != u'\t')
            return false;
    return true;
}

// Every line break of Text followed by Indent.
QString IndentBreaks(const QString &Text, const QString &Indent)
{
    // Any mix of CRLF, CR and LF is split, and every break comes back as CRLF plus Indent; "a\nb"
    // with Indent "  " becomes "a\r\n  b".
    QStringList parts = Text.split(Breaks());
    return parts.join(QStringLiteral("\r\n") + Indent);
}

// The caret line's text before the caret, or as many blanks as the caret
// column on an empty line.
QString CaretPrefix(TCustomEasyEdit &E)
{
    // GetRealChar turns the caret's display column into a character index, so tabs before the
    // caret are counted as the characters they are.
    const QPoint c = E.CurrentPosition();
    const QString line = E.Lines()->GetStr(c.y());
    // The caret may sit past the end of an empty line; its column in blanks then stands in for the
    // indentation.
    if (line.isEmpty())
        return QString(c.x(), u' ');
    return line.left(E.GetRealChar(c.y(), c.x()));
}


// Runs Proc with "_" a word delimiter of the source, restoring the set after.
template <typename F>
auto WithUnderscoreDelimiter(TCustomEasyEdit &E, F Proc)
{
    // The old set is captured before any change so the Restore guard can put it back even if Proc
    // throws.
    TCustomEasyEditSource *src = E.EditSource();
    const TEasyCharSet old = src->Delimiters();
    // When "_" is already a delimiter nothing is changed, and the guard stays inactive so the set
    // is left alone.
    const bool add = !old.test(size_t('_'));
    struct Restore
    {
        TCustomEasyEditSource *S;
        TEasyCharSet Old;
        bool Active;
        ~Restore()
        {
            if (Active)
                S->SetDelimiters(Old);
        }
    } restore{src, old, add};
    if (add) {
        TEasyCharSet d = old;
        d.set(size_t('_'));
        src->SetDelimiters(d);
    }
    // The result of Proc is passed through, so a QString-returning lambda gives its string to the
    // caller.
    return Proc();
}

} // namespace

TEasyEdit *GetActiveEditor()
{
    TChildForm *f = DocumentManager().ActiveChild();
    // Null when there is no active window or the window has no editor widget.
    return f && f->Editor ? &f->Editor->Editor() : nullptr;
}

int GetActiveCodeData(QString &Word)
{
    Word.clear();
    TChildForm *f = DocumentManager().ActiveChild();
    // Word is cleared first, so it is empty whenever there is no active window.
    return f ? f->GetCodeData(Word, false) : 0;
}

void InsertTextAtCaret(TCustomEasyEdit &E, const QString &Text)
{
    QString text = Text;
    // Single-line text is inserted as it is; only text with a break gets the caret line's
    // indentation.
    if (HasBreak(text)) {
        const int x = E.CurrentPosition().x();
        const QString p = CaretPrefix(E);
        // Only a prefix of blanks at a column above 0 counts as indentation: caret at column 4 of
        // "    " with "a\nb" inserts "a\r\n    b".
        if (OnlyBlanks(p) && x > 0)
            text = IndentBreaks(text, p);
    }
    E.SetSelText(text);
    // The inserted text is not left selected.
    E.SetSelType(TEasySelType::slNone);
}

void InsertTextAtCaret(const QString &Text)
{
    if (TEasyEdit *e = GetActiveEditor())
        InsertTextAtCaret(*e, Text);
}

QString TrimLineEnds(const QString &Text)
{
    // Splitting on LF alone keeps a CR at the end of a CRLF line; it is taken off before trimming
    // and put back after, so line breaks survive.
    QStringList lines = Text.split(QLatin1Char('\n'));
    for (QString &l : lines) {
        const bool cr = l.endsWith(u'\r');
        if (cr)
            l.chop(1);
        while (!l.isEmpty() && (l.back() == u' ' || l.back() == u'\t'))
            l.chop(1);
        if (cr)
            l += u'\r';
    }
    return lines.join(u'\n');
}

void InsertIndentedPair(TCustomEasyEdit &E, const QString &Before, const QString &After, const QString &Indent,
                        bool Lead)
{
    // Steps below: 1 decides whether the caret should land on a new empty line; 2 indents the
    // breaks of both halves; 3 records the old selection's length, the caret's column and the
    // start; 4 replaces the selection; 5 places the caret and reselects.
    const QString oldSel = E.SelText();
    // 1.
    const bool toEmptyLine = (Before.endsWith(u'\n') || Before.endsWith(u'\r')) && oldSel.isEmpty();
    // 2.
    QString before = IndentBreaks(Before, Indent);
    // Example with Before "{\n", After "\n}", Indent "  ": before becomes "{\r\n  ", after becomes
    // "\r\n  }".
    QString after = IndentBreaks(After, Indent);
    // Lead puts the indentation in front of the first line as well and ends the pair with a break,
    // for text that starts the line itself.
    if (Lead) {
        before = Indent + before;
        after += QStringLiteral("\r\n");
    }
    // 3.
    const int L = int(oldSel.size());
    const int x = E.CurrentPosition().x();
    // C is the column the caret should land at on the empty line; at column 0 the indentation's
    // width is used.
    const int C = x > 0 ? x : int(Indent.size());
    const int start = E.SelStart();
    // 4.
    E.SetSelText(before + oldSel + after);
    // 5.
    E.SetSelStart(start + int(TrimLineEnds(before).size()));
    // TrimLineEnds drops the trailing blanks of before, so in the example the caret first lands at
    // start+3, column 0 of the new line, and is then moved to column C there.
    if (toEmptyLine) {
        const QPoint p = E.CurrentPosition();
        E.SetCurrentPosition(QPoint(C, p.y()));
    }
    // The old selection is selected again (L characters from the caret) so it stays marked inside
    // the pair.
    if (L > 0)
        E.SetSelLength(L);
}

void WrapSelectionWith(TCustomEasyEdit &E, const QString &Before, const QString &After)
{
    // A multi-line pair written at a blank-only prefix goes to InsertIndentedPair so both halves
    // line up with the caret line.
    if (HasBreak(Before) || HasBreak(After)) {
        const QString p = CaretPrefix(E);
        if (OnlyBlanks(p) && E.CurrentPosition().x() >= 1) {
            InsertIndentedPair(E, Before, After, p, false);
            return;
        }
    }
    const QString sel = E.SelText();
    const int start = E.SelStart();
    E.SetSelText(Before + sel + After);
    // The caret lands just after Before, at the start of the wrapped text, which is selected again
    // when there was any.
    E.SetSelStart(start + int(Before.size()));
    if (!sel.isEmpty())
        E.SetSelLength(int(sel.size()));
}

void WrapSelectionWith(const QString &Before, const QString &After)
{
    if (TEasyEdit *e = GetActiveEditor())
        WrapSelectionWith(*e, Before, After);
}

void InsertSnippetPair(TCustomEasyEdit &E, const QString &Before, const QString &After)
{
    if (!After.isEmpty()) {
        // The halves are joined with a NUL so the hook sees and rewrites them in one call; the
        // first NUL left afterwards splits them again.
        QString joined = Before + QChar(0) + After;
        if (ExpandSnippetPromptsHook && !ExpandSnippetPromptsHook(joined))
            return;
        const qsizetype z = joined.indexOf(QChar(0));
        // If the hook removed the NUL, the whole text becomes Before and After is empty.
        WrapSelectionWith(E, joined.left(z), z < 0 ? QString() : joined.mid(z + 1));
    } else {
        QString text = Before;
        if (ExpandSnippetPromptsHook && !ExpandSnippetPromptsHook(text))
            return;
        InsertTextAtCaret(E, text);
    }
}

void InsertSnippetPair(const QString &Before, const QString &After)
{
    if (TEasyEdit *e = GetActiveEditor())
        InsertSnippetPair(*e, Before, After);
}

void LoadCodeTemplates(TCustomEasyEdit *Editor)
{
    // The snippets are fetched once and reused for every editor loaded below.
    const QList<TTemplateSnippet> items = TemplateSnippetsHook ? TemplateSnippetsHook() : QList<TTemplateSnippet>();
    auto load = [&](TCustomEasyEdit &E) {
        TEasyCodeTemplates *t = E.CodeTemplates();
        t->Clear();
        for (const TTemplateSnippet &s : items) {
            TEasyCodeTemplate &c = t->Add();
            c.Name = s.CallWord;
            c.Desc = s.Title;
            // The halves are joined with the character 1 to mark where Before ends, then split
            // into the template's lines.
            c.Code = (s.Before + QChar(1) + s.After).split(Breaks());
        }
        E.TemplatesCustomSort();
    };
    if (Editor) {
        load(*Editor);
        return;
    }
    // With no editor given, only windows that have already loaded templates are refreshed; the
    // others are left to load them later.
    for (TChildForm *f : DocumentManager().Children())
        if (f->TemplatesLoaded && f->Editor)
            load(f->Editor->Editor());
}

void PasteIntoActiveDocument()
{
    TChildForm *f = DocumentManager().ActiveChild();
    if (!f) {
        // Without an open document the paste goes into a new untitled one of the current DocType;
        // "HTML" gives the name "*.html".
        CreateDocumentWindow(QStringLiteral("*.") + DocType.toLower(), QString(), QString(), false, false, nullptr);
        f = DocumentManager().ActiveChild();
    }
    if (!f || !f->Editor)
        return;
    // The folds are handled before pasting: either a collapse refresh is flagged for later or the
    // open folds around the selection are cleared right away.
    if (CodeCollapse2)
        f->FlagRefreshCollapseNeeded = true;
    else
        ClearOpenSelectionFolds(*f->EditSource());
    f->Editor->Editor().PasteFromClipboard();
}

void CopySelectionOrWord(TCustomEasyEdit &E)
{
    // An empty selection counts as none; then the word at the cursor is copied as plain text, and
    // the clipboard is left unchanged when there is no word.
    if (E.SelType() != TEasySelType::slNone && !E.SelText().isEmpty()) {
        E.CopyToClipboard();
        return;
    }
    const QString word = E.EditSource()->TextAtCursor();
    if (!word.isEmpty())
        QGuiApplication::clipboard()->setText(word);
}

void CutSelectionOrWord(TCustomEasyEdit &E)
{
    // With nothing selected the word at the caret is marked first so the cut takes that word.
    if (E.SelType() == TEasySelType::slNone || E.SelText().isEmpty())
        E.MarkWord();
    E.CutToClipboard();
}

namespace {

// The lines a block indent acts on: the selection's, or the caret line.
void BlockLines(TCustomEasyEdit &E, bool IncludeEndAtColumnZero, int &First, int &Last)
{
    // An empty selection counts as none, so the block is the caret line alone.
    if (E.SelType() == TEasySelType::slNone || E.SelText().isEmpty()) {
        First = Last = E.CurrentPosition().y();
        return;
    }
    const int start = E.SelStart();
    const QPoint a = E.PosToTextPoint(start), b = E.PosToTextPoint(start + E.SelLength());
    First = a.y();
    Last = b.y();
    if (!IncludeEndAtColumnZero && b.x() == 0 && b.y() > a.y())
        --Last;
}

void IndentBlock(TCustomEasyEdit &E, bool Indent)
{
    int first, last;
    // Indent leaves out a last line reached only at column 0, while unindent takes it in.
    BlockLines(E, !Indent, first, last);
    TCustomEasyEditSource *src = E.EditSource();
    // The block is widened to whole lines, from column 0 of the first to the end of the last, with
    // the caret at its end, before ProcessBlock acts on it.
    const QPoint from(0, first), to(src->LineEndCol(last), last);
    E.SetCurrentPosition(to);
    E.SetSelection(QRect(from, to), TEasySelType::slStream);
    E.SetSelPoints(from, to);
    // The block command is chosen by TabsToSpaces, one pair of codes for indent and unindent with
    // spaces and another pair with tabs.
    if (TabsToSpaces)
        E.ProcessBlock(Indent ? 33 : 37);
    else
        E.ProcessBlock(Indent ? 64 : 65);
}

} // namespace

void IndentSelection(TCustomEasyEdit &E) { IndentBlock(E, true); }

void UnindentSelection(TCustomEasyEdit &E) { IndentBlock(E, false); }

void SnapSelectionToLineStart(TCustomEasyEdit &E)
{
    if (E.SelType() == TEasySelType::slNone)
        return;
    const int start = E.SelStart();
    const QPoint a = E.PosToTextPoint(start), b = E.PosToTextPoint(start + E.SelLength());
    // Nothing changes for a selection on one line or one that already starts at column 0.
    if (a.y() == b.y() || a.x() == 0)
        return;
    const QString line = E.Lines()->GetStr(a.y());
    // The start is moved to column 0 only when just blanks stand before it on its line; the end
    // stays where it was.
    if (!OnlyBlanks(line.left(E.GetRealChar(a.y(), a.x()))))
        return;
    const QPoint from(0, a.y());
    E.SetSelection(QRect(from, b), TEasySelType::slStream);
    E.SetSelPoints(from, b);
}

QString GetWordAtPointWithDelimiters(TCustomEasyEdit &E, QPoint Point, bool CheckWord)
{
    // While the lookup runs, "_" is a delimiter, so it ends a word instead of joining two.
    return WithUnderscoreDelimiter(E, [&] { return E.EditSource()->GetTextAt(Point, CheckWord); });
}

void MarkWordWithDelimiters(TCustomEasyEdit &E)
{
    WithUnderscoreDelimiter(E, [&] {
        E.MarkWord();
        return 0;
    });
}

void RefreshBookmarkLineStyles(TCustomEasyEdit &E)
{
    TCustomEasyEditSource *src = E.EditSource();
    const int count = E.LineCount();
    // Style 0 marks a bookmarked line: every such mark is cleared to -1 first, so lines whose
    // bookmark went lose their highlight.
    for (int i = 0; i < count; ++i)
        if (src->GetLineStyle(i) == 0)
            src->SetLineStyle(i, -1);
    if (!HighlightBookmarked)
        return;
    for (int n = 0; n <= 9; ++n) {
        QPoint p;
        // Only lines with no other style (negative) take the mark, so other line styles are kept;
        // bookmarks out of the line range are skipped.
        if (src->FindBookMark(n, p) && p.y() >= 0 && p.y() < count && src->GetLineStyle(p.y()) < 0)
            src->SetLineStyle(p.y(), 0);
    }
}

void RefreshEditorsSharingSource(TCustomEasyEdit &E)
{
    RefreshBookmarkLineStyles(E);
    for (TChildForm *f : DocumentManager().Children())
        if (f->Editor && f->EditSource() == E.EditSource())
            f->Editor->Editor().InvalidateAll();
}

bool IsPointAfter(QPoint A, QPoint B) { return A.y() > B.y() || (A.y() == B.y() && A.x() > B.x()); }

int FindNearestBookmark(TCustomEasyEdit &E, QPoint Point, bool Before)
{
    int best = -1;
    QPoint bestPoint;
    for (int n = 0; n <= 9; ++n) {
        QPoint p;
        if (!E.EditSource()->FindBookMark(n, p))
            continue;
        // Both tests are strict, so a bookmark exactly at Point is never chosen.
        const bool ok = Before ? IsPointAfter(Point, p) : IsPointAfter(p, Point);
        if (!ok)
            continue;
        // A later bookmark replaces the best only when it is strictly nearer, so of two at the
        // same place the lower number is kept.
        if (best < 0 || (Before ? IsPointAfter(p, bestPoint) : IsPointAfter(bestPoint, p))) {
            best = n;
            bestPoint = p;
        }
    }
    return best;
}

void UpdateBookmarkActionStates()
{
    TEasyEdit *e = GetActiveEditor();
    for (int n = 0; n <= 9; ++n) {
        QPoint p;
        // Without an active editor all ten actions are unchecked.
        const bool has = e && e->EditSource()->FindBookMark(n, p);
        if (SetBookmarkActionCheckedHook)
            SetBookmarkActionCheckedHook(n, has);
    }
}
