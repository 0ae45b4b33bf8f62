/*
 * Finds tags and elements around the caret, selects, deletes or recases them, and toggles the
 * highlight of the selection's occurrences. SelStart gives 0-based offsets into the whole text.
 * The markup block helpers use 1-based ones, hence the ±1 at each hand-over.
 */
#include "tagprocs.h"

#include "codetext.h"
#include "constants.h"
#include "editprocs.h"
#include "folding.h"
#include "langutil_markup.h"
#include "langutil_scan.h"
#include "proclib.h"

#include "easyedit.h"

namespace {

// The element at the caret: its block; false when none.
bool ElementAtCaret(TCustomEasyEdit &E, TMarkupBlock &Block)
{
    const QString text = LowerCopy(CodeText(*E.Lines()));
    const int s = E.SelStart();
    const int a = s >= 1 ? int(text.lastIndexOf(u'<', s - 1)) : -1; // 0-based
    if (a < 0 || text.indexOf(u'>', std::max(0, s - 2)) < 0)
        return false;
    const bool closing = a + 1 < text.size() && text[a + 1] == u'/';
    // Example: for "</div>" at a = 10, the name starts at 1-based 13.
    int p = a + (closing ? 3 : 2); // 1-based start of the name
    const QString name = ScanCharsInSet(text, CharSets::LettersDigits, p);
    if (name.isEmpty())
        return false;
    if (closing)
        return GetEnclosingMarkupBlock(text, a + 1, name, Block);
    return GetNextMarkupBlock(text, a + 1, name, Block);
}

void FoldSelection(TCustomEasyEdit &E)
{
    // Nothing is folded while CodeCollapse2 is set.
    if (CodeCollapse2)
        return;
    const int start = E.SelStart();
    const int first = E.PosToTextPoint(start).y();
    const int last = E.PosToTextPoint(start + E.SelLength()).y();
    UpdateSelectionFold(*E.EditSource(), first, last, true);
}

} // namespace

bool SelectTag(TCustomEasyEdit &E)
{
    const QString text = CodeText(*E.Lines());
    const int s = E.SelStart();
    // 0-based: a the last "<" at or before the character before the caret,
    // c the last ">" before that, d the first ">" from the caret.
    const int a = s >= 1 ? int(text.lastIndexOf(u'<', s - 1)) : -1;
    const int c = s >= 2 ? int(text.lastIndexOf(u'>', s - 2)) : -1;
    const int d = int(text.indexOf(u'>', std::max(0, s - 1)));
    // The caret must be inside a tag. Example: in "<b>x" with the caret at 2, a = 0, c = -1 and d
    // = 2, so "<b>" is selected. With the caret at 4, c = 2 fails.
    if (a < 0 || d < 0 || a >= d || c >= a)
        return false;
    E.SetSelStart(a);
    E.SetSelLength(d - a + 1);
    return true;
}

void DelTag(TCustomEasyEdit &E)
{
    SelectTag(E);
    if (E.SelType() != TEasySelType::slNone)
        E.DeleteBlock();
}

bool SelectTextBetweenTags(TCustomEasyEdit &E)
{
    TMarkupBlock b;
    if (!ElementAtCaret(E, b))
        return false;
    GoToTextPosition(E, b.Position - 1, true);
    // An empty element leaves just the caret at the content's start.
    if (!b.Contents.isEmpty())
        E.SetSelLength(int(b.Contents.size()));
    FoldSelection(E);
    return true;
}

bool FindClosingTag(TCustomEasyEdit &E)
{
    TMarkupBlock b;
    if (!ElementAtCaret(E, b))
        return false;
    GoToTextPosition(E, b.TagStart - 1, true);
    E.SetSelLength(b.TagEnd - b.TagStart);
    FoldSelection(E);
    return true;
}

void UpperTags(TCustomEasyEdit &E, int DocType, bool Upper, bool OnlyNames)
{
    if (DocType != dtHTML && DocType != dtPHP && DocType != dtSVG)
        return;
    if (E.SelType() == TEasySelType::slNone)
        return;
    const QString sel = E.SelText();
    if (sel.isEmpty())
        return;
    E.SetSelText(ConvertTagCase(sel, Upper, OnlyNames));
}

void DoHighlightSelectedWord(TCustomEasyEdit &E, bool &Flag)
{
    const QString sel = E.SelType() == TEasySelType::slNone ? QString() : E.SelText();
    // Flag is left unchanged when there is nothing to highlight.
    if (sel.isEmpty() || sel.trimmed() != sel)
        return;
    Flag = E.HighlightFindWords(sel, false);
}

void DoUnHighlightSelectedWords(TCustomEasyEdit &E, bool &Flag)
{
    E.UnHighlightFindWords();
    Flag = false;
}
