/*
 * Edits the CSS around the caret of an editor view: each edit reads the whole text, finds the rule
 * or declaration with the style parsers, and rewrites a span through ReplaceRange and Select. The
 * parsers give 1-based starts, and 0 or less means not found, so offsets mostly drop by one before
 * they reach the editor. New and duplicated rules first run ShowNewSelectorDialogHook, then
 * ApplyCssDeclarations, which calls InsertCssRule once per selector; rule changes end with
 * InvokeCodeFeatures for the inspector, explorer and CSS toolbar. CollectRelatedCssRules fills
 * CSSSettings.ssRelatedStyles, and OpenRelatedCssRule reads it by index, so the list must be
 * collected first.
 */
#include "editprocs_css.h"

#include "childform.h"
#include "childformmanager.h"
#include "codetext.h"
#include "constants.h"
#include "editprocs.h"
#include "hooks.h"
#include "langutil_declarations.h"
#include "langutil_markup.h"
#include "langutil_pagestyles.h"
#include "langutil_scan.h"
#include "qf_documents.h"
#include "qf_editor.h"

#include "easyedit.h"
#include "easyeditwidget.h"

#include "editscope.h"

TCSSSettings CSSSettings;
std::function<bool(QString &Selector, bool &SingleSelector)> ShowNewSelectorDialogHook;

namespace {

using editscope::Text;
using editscope::ReplaceRange;
using editscope::Select;




bool IsStyleSheet(int DocType) { return DocType == dtCSS || DocType == dtSASS || DocType == dtLESS; }

// Null when there is no active document or it has no editor; DocType is 0 when there is no
// document, else the document's type.
TEasyEdit *ActiveEditorAndType(int &DocType)
{
    TChildForm *f = DocumentManager().ActiveChild();
    DocType = f ? f->DocType : 0;
    return f && f->Editor ? &f->Editor->Editor() : nullptr;
}

// Navigate-back marks at the old and the new caret when it moved.
void MarkMove(TCustomEasyEdit &E, QPoint Old)
{
    const QPoint now = E.CurrentPosition();
    // An unmoved caret gets no marks; otherwise the old point is marked first, then the new one.
    if (now == Old)
        return;
    E.EditSource()->PlaceNavigateBackMark(Old.y(), Old.x(), QPoint(-1, -1), true);
    E.EditSource()->PlaceNavigateBackMark(now.y(), now.x(), QPoint(-1, -1), true);
}

} // namespace

QString GetCaretLineIndent(TCustomEasyEdit &E)
{
    const QString line = E.Lines()->GetStr(E.CurrentPosition().y());
    int n = 0;
    // Stops one short of the line's end, so a line of blanks only leaves its last blank out: "   "
    // gives two blanks, "\tx" gives "\t", and an empty line gives an empty indent.
    while (n < line.size() - 1 && (line[n] == u' ' || line[n] == u'\t'))
        ++n;
    return line.left(n);
}

// With TabsToSpaces, BlockIndent blanks, or none when it is negative; otherwise one tab.
QString IndentUnit() { return TabsToSpaces ? QString(std::max(0, BlockIndent), u' ') : QStringLiteral("\t"); }

// Sets property P to V in the rule around the caret, adds the declaration when the rule lacks it,
// or removes it when V is empty; M reaches the parser as the value prefixes to match. False when
// the caret is in no rule or there is nothing to remove.
bool SetCssPropertyAtCaret(TCustomEasyEdit &E, const QString &P, const QString &V, const QStringList &M)
{
    TCustomEasyEditSource *src = E.EditSource();
    // 1. Trailing blanks of the caret line go.
    {
        const QPoint c = E.CurrentPosition();
        const QString line = E.Lines()->GetStr(c.y());
        // Trailing blanks are cut before the text is read, so the parser's offsets fit the text
        // that gets edited. Example: in "a: b;   " with the caret at index 8, end is 5, so the
        // text from index 5 on is deleted and the caret goes back to min(8, 5) = 5.
        int end = int(line.size());
        while (end > 0 && (line[end - 1] == u' ' || line[end - 1] == u'\t'))
            --end;
        if (end < line.size()) {
            const int caretIndex = E.GetRealChar(c.y(), c.x());
            src->BeginSourceUpdate(oprOther);
            src->JumpTo(src->GetRelativeChar(c.y(), end), c.y());
            // The caret now stands on the first trailing blank, so this deletes from there to the
            // line's end.
            src->DeleteString(EasyMaxInt);
            src->EndSourceUpdate();
            src->JumpTo(src->GetRelativeChar(c.y(), std::min(caretIndex, end)), c.y());
        }
    }
    // 2.
    const QString text = Text(E);
    TStyleData d;
    // The rule's 1-based start around the caret; 0 or less means the caret is in no rule.
    d.StyleStart = FindEnclosingRuleStart(text, E.SelStart());
    if (d.StyleStart <= 0)
        return false;
    // The property is searched lowercased, and ParseStyleData fills the declaration's and the
    // rule's positions into d.
    d.SearchParam = P.toLower();
    d.SearchValueMatch = M;
    ParseStyleData(text, d, -1);
    const bool present = d.SearchParamStart > 0;
    if (!V.isEmpty() && present) {
        // 3.
        int at = d.SearchValueStart - 1; // 0-based
        QString insert = V;
        if (d.SearchValueLength == 0) {
            if (at > 0 && text[at - 1] == u'\n') {
                --at;
                if (at > 0 && text[at - 1] == u'\r')
                    --at;
                insert = u' ' + V;
            } else if (at >= 0 && at < text.size() && (text[at] == u'\r' || text[at] == u'\n')) {
                insert = u' ' + V;
            }
        }
        ReplaceRange(E, at, d.SearchValueLength, insert);
        Select(E, at, int(insert.size()));
        return true;
    }
    if (!V.isEmpty()) {
        // 4.
        const QString sep = d.EndSemiColon ? QString() : QStringLiteral(";");
        const QString indent = GetCaretLineIndent(E);
        const int from = d.LastParamEnd; // 0-based: after the last declaration
        const int close = d.StyleEnd - 1; // 0-based "}"
        const bool empty = d.Style.trimmed().isEmpty();
        QString insert;
        int replace = 0, valueAt = 0;
        // Empty multiline rule: everything from after the last declaration to the "}" is replaced.
        // The declaration goes on its own line, one indent unit deeper than the caret line, and
        // the "}" comes back at the caret line's indent.
        if (d.Multiline && empty) {
            insert = sep + QStringLiteral("\r\n") + indent + IndentUnit() + P + QStringLiteral(": ");
            valueAt = int(insert.size());
            insert += V + QStringLiteral("\r\n") + indent;
            replace = close - from;
        } else if (d.Multiline) {
            insert = sep + QStringLiteral("\r\n") + indent + P + QStringLiteral(": ");
            valueAt = int(insert.size());
            insert += V;
        } else {
            insert = sep + u' ' + P + QStringLiteral(": ");
            valueAt = int(insert.size());
            insert += V + u' ';
            replace = close - from;
        }
        // max keeps a negative span from reaching ReplaceRange. Only V is selected, since valueAt
        // counts the separator, break, indent and "P: " ahead of it.
        ReplaceRange(E, from, std::max(0, replace), insert);
        Select(E, from + valueAt, int(V.size()));
        return true;
    }
    // 6.
    if (present && d.SearchValueStart > 0) {
        ReplaceRange(E, d.SearchParamStart - 1, d.SearchParamLength, QString());
        E.SetSelType(TEasySelType::slNone);
        return true;
    }
    return false;
}

// Uses the active editor; false without one.
bool SetCssPropertyAtCaret(const QString &Property, const QString &Value, const QStringList &Matches)
{
    TEasyEdit *e = GetActiveEditor();
    return e && SetCssPropertyAtCaret(*e, Property, Value, Matches);
}

void InsertCssRule(TCustomEasyEdit &E, const QString &Selector, bool Wrap, const QString &D, bool BlankLineBefore)
{
    // RuleFormat 2 puts "{" on the line after the selector, and any other value keeps it after a
    // blank; 0 or less keeps an empty rule on one line.
    const int F = RuleFormat;
    // 1.
    QString opening = QStringLiteral("\r\n") + Selector;
    if (BlankLineBefore)
        opening.prepend(QStringLiteral("\r\n"));
    opening += F == 2 ? QStringLiteral("\r\n") : QStringLiteral(" ");
    opening += u'{' + D;
    QString closing = QStringLiteral("}");
    // 2.
    if (D.isEmpty()) {
        if (F <= 0) {
            opening += u' ';
            closing.prepend(u' ');
        } else {
            opening += QStringLiteral("\r\n");
            closing.prepend(QStringLiteral("\r\n"));
        }
    }
    // 3.
    if (E.SelType() != TEasySelType::slNone)
        E.DeleteBlock();
    if (Wrap) {
        WrapSelectionWith(E, opening, closing);
        E.SetSelType(TEasySelType::slNone);
        const QPoint c = E.CurrentPosition();
        // After wrapping an empty rule, the caret moves up a line when there is no selector
        // either; when the braces are on separate lines it moves right by BlockIndent.
        if (D.isEmpty() && Selector.isEmpty())
            E.SetCurrentPosition(QPoint(c.x(), std::max(0, c.y() - 1)));
        else if (D.isEmpty() && F > 0)
            E.SetCurrentPosition(QPoint(c.x() + BlockIndent, c.y()));
    } else {
        InsertTextAtCaret(E, opening + closing);
    }
}

void ApplyCssDeclarations(TCustomEasyEdit &E, const QString &Selectors, const QString &Declarations,
                          bool BlankLineBefore, bool SingleSelector)
{
    // One selector makes one wrapped rule. Otherwise the text is split at ";" and each piece
    // becomes its own rule, but only the last is wrapped and the earlier ones are inserted whole.
    // For example "h1;h2" gives an h1 rule, then an h2 rule.
    if (SingleSelector) {
        InsertCssRule(E, Selectors, true, Declarations, BlankLineBefore);
        return;
    }
    const QStringList pieces = Selectors.split(u';');
    for (int i = 0; i < pieces.size(); ++i)
        InsertCssRule(E, pieces[i], i == pieces.size() - 1, Declarations, BlankLineBefore);
}

bool FindCssRuleAtCaret(TCustomEasyEdit &E, int DocType, TStyleSelector &Rule)
{
    const QString text = Text(E);
    TStyleSelectors rules;
    if (IsStyleSheet(DocType))
        ParseStyleSelectors(text, CSSSelSeparate, rules);
    else
        GetDocumentStyleSelectors(text, CSSSelSeparate, rules);
    // The first rule in the parser's list with StyleStart <= SelStart < StyleEnd wins.
    const int s = E.SelStart();
    for (const TStyleSelector &r : rules)
        if (r.StyleStart > 0 && r.StyleStart <= s && s < r.StyleEnd) {
            Rule = r;
            return true;
        }
    return false;
}

bool DeleteCssRuleAtCaret(TCustomEasyEdit &E, int DocType)
{
    TStyleSelector rule;
    if (!FindCssRuleAtCaret(E, DocType, rule))
        return false;
    // BlankStart is 1-based, and 0 or less counts as 1, so the blanks before the rule go with it,
    // through StyleEnd.
    const int from = std::max(1, rule.BlankStart) - 1;
    ReplaceRange(E, from, rule.StyleEnd - from, QString());
    E.SetSelType(TEasySelType::slNone);
    InvokeCodeFeatures(cfInspector | cfExplorer | cfCssToolbar);
    return true;
}

void DeleteCssRuleAtCaret()
{
    int type = 0;
    if (TEasyEdit *e = ActiveEditorAndType(type))
        DeleteCssRuleAtCaret(*e, type);
}

bool DuplicateCssRuleAtCaret(TCustomEasyEdit &E, int DocType)
{
    QString selector;
    bool single = false;
    // Nothing happens unless the hook exists and the dialog is accepted.
    if (!ShowNewSelectorDialogHook || !ShowNewSelectorDialogHook(selector, single))
        return false;
    const QPoint old = E.CurrentPosition();
    TStyleSelector rule;
    if (FindCssRuleAtCaret(E, DocType, rule)) {
        const QString text = Text(E);
        // The text between the braces: StyleEnd - 1 is the 0-based "}", which is left out.
        const QString body = text.mid(rule.StyleStart, rule.StyleEnd - rule.StyleStart - 1);
        // The copy goes after the rule's "}" with a blank line before. The result is true once the
        // dialog is accepted, even when the caret was in no rule and nothing was copied.
        E.SetSelStart(rule.StyleEnd);
        ApplyCssDeclarations(E, selector, body, true, single);
        MarkMove(E, old);
    }
    InvokeCodeFeatures(cfInspector | cfExplorer | cfCssToolbar);
    return true;
}

void DuplicateCssRuleAtCaret()
{
    int type = 0;
    if (TEasyEdit *e = ActiveEditorAndType(type))
        DuplicateCssRuleAtCaret(*e, type);
}

bool InsertNewCssRule(TCustomEasyEdit &E, int DocType)
{
    QString selector;
    bool single = false;
    if (!ShowNewSelectorDialogHook || !ShowNewSelectorDialogHook(selector, single))
        return false;
    const QPoint old = E.CurrentPosition();
    TStyleSelector rule;
    bool blank = false;
    // Inside a rule, the new rule follows its "}" after a blank line; elsewhere it goes at the
    // caret without one.
    if (FindCssRuleAtCaret(E, DocType, rule)) {
        E.SetSelStart(rule.StyleEnd);
        blank = true;
    }
    ApplyCssDeclarations(E, selector, QString(), blank, single);
    MarkMove(E, old);
    InvokeCodeFeatures(cfInspector | cfExplorer | cfCssToolbar);
    return true;
}

void InsertNewCssRule()
{
    int type = 0;
    if (TEasyEdit *e = ActiveEditorAndType(type))
        InsertNewCssRule(*e, type);
}

bool CollectRelatedCssRules()
{
    // Cleared first, so any early false leaves an empty list for OpenRelatedCssRule.
    CSSSettings.ssRelatedStyles.clear();
    TChildForm *f = DocumentManager().ActiveChild();
    if (!f)
        return false;
    QString word;
    const int language = f->GetCodeData(word, false);
    word = word.toLower();
    // Goes on only when GetCodeData returns 1 with a word. That lowercased word is what
    // CollectStyleSelectors matches, together with the id and class values of the tag at the
    // caret.
    if (language != 1 || word.isEmpty())
        return false;
    TEasyEdit &e = f->Editor->Editor();
    const QString text = Text(e);
    TTagData tag;
    QStringList params;
    tag.Params = &params;
    tag.TagStart = FindEnclosingTagStart(text, e.SelStart());
    if (tag.TagStart <= 0 || !ParseTagParams(text, tag))
        return false;
    TStyleSearch search;
    search.DoSearch = true;
    search.sID = GetTagParamValue(tag, QStringLiteral("id"));
    search.sClass = GetTagParamValue(tag, QStringLiteral("class"));
    TCSSItems items;
    // A document name that starts with "*" is passed as empty.
    CollectStyleSelectors(text, word, f->FName.startsWith(u'*') ? QString() : f->FName, CSSSettings.ssRelatedStyles,
                          search, 1, items, false);
    return true;
}

void OpenRelatedCssRule(int Index)
{
    // Index must lie inside the collected list.
    if (!GetActiveEditor() || Index < 0 || Index >= CSSSettings.ssRelatedStyles.size())
        return;
    const TStyleSelector rule = CSSSettings.ssRelatedStyles[Index];
    TChildForm *target = DocumentManager().ActiveChild();
    // A rule from another file: each open document with that name, compared case-insensitively, is
    // shown after the active caret is marked. When none is open, the file is opened and then
    // looked up. Rules without a file name belong to the active document.
    if (!rule.FileName.isEmpty()) {
        target = nullptr;
        for (TChildForm *f : DocumentManager().Children())
            if (f->FName.compare(rule.FileName, Qt::CaseInsensitive) == 0) {
                TEasyEdit &old = DocumentManager().ActiveChild()->Editor->Editor();
                const QPoint p = old.CurrentPosition();
                old.EditSource()->PlaceNavigateBackMark(p.y(), p.x(), QPoint(-1, -1), true);
                f->Show();
                target = f;
            }
        if (!target) {
            OpenFile(rule.FileName);
            target = FindDocumentByFileName(rule.FileName);
        }
    }
    // The caret goes to the rule's StyleStart with a forced mark.
    if (target && target->Editor)
        GoToTextPosition(target->Editor->Editor(), rule.StyleStart, true);
}
