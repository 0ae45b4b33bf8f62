/*
 * Computes the enabled state of named commands and menus from a snapshot of the document's state.
 * The first group depends only on text, selection, undo and document type; the rest, which needs
 * the caret's code type, is added only with FullCheck. PushCommandStates hands the list to an
 * installed hook, or keeps it in LastPushedCommandStates when none is installed. CommandStateOf
 * looks a name up in such a list.
 */
#include "commandstates.h"

#include "codecontext.h"
#include "constants.h"

#include <initializer_list>

std::function<void(const TCommandStates &States)> PushCommandStatesHook;
TCommandStates LastPushedCommandStates;

std::function<bool()> HasClosedTabHook;

// Without an installed hook there is no closed tab.
bool HasClosedTab() { return HasClosedTabHook ? HasClosedTabHook() : false; }

void PushCommandStates(const TCommandStates &States)
{
    if (PushCommandStatesHook)
        PushCommandStatesHook(States);
    else
        LastPushedCommandStates = States;
}

bool CommandStateOf(const TCommandStates &States, const QString &Name, bool *Found)
{
    // The first entry with the name decides; Found tells a missing name apart from a disabled one.
    for (const TCommandState &s : States)
        if (s.Name == Name) {
            if (Found)
                *Found = true;
            return s.Enabled;
        }
    if (Found)
        *Found = false;
    return false;
}

bool CommandStateHasText(const TCommandStateInput &In)
{
    // A single line counts as text only with more than one character, so one line of length 1
    // counts as no text.
    return In.LineCount > 1 || (In.LineCount == 1 && In.FirstLineLength > 1);
}

namespace {

class TStateList
{
public:
    explicit TStateList(TCommandStates &Out) : FOut(Out) {}
    // Entries are appended in call order, one per name; Bar sets the entry's third field to true.
    void Set(std::initializer_list<const char *> Names, bool Enabled, bool Bar = false)
    {
        for (const char *n : Names)
            FOut.append(TCommandState{QString::fromLatin1(n), Enabled, Bar});
    }
    void Bar(std::initializer_list<const char *> Names, bool Enabled) { Set(Names, Enabled, true); }

private:
    TCommandStates &FOut;
};

bool TypeIn(int Type, std::initializer_list<int> Types)
{
    for (int t : Types)
        if (t == Type)
            return true;
    return false;
}

} // namespace

TCommandStates ComputeCommandStates(const TCommandStateInput &In, bool FullCheck)
{
    TCommandStates out;
    TStateList s(out);
    const bool hasText = CommandStateHasText(In);
    const int dt = In.DocType;
    // Any nonzero selection length counts, negative included.
    const bool hasSelection = In.SelLength != 0;

    s.Set({"ActSpellCheck"}, TypeIn(dt, {dtHTML, dtXML, dtCSS, dtText, dtPHP, dtSASS, dtLESS, dtSVG}));
    s.Set({"ActSelectAll", "ActDelete", "ActFind", "ActFindNext", "ActFindPrev", "ActReplace", "ActFindBrace",
           "ActGoTo", "ActUnindent", "ActIndent"},
          hasText);
    s.Set({"ActUndo"}, In.CanUndo);
    s.Set({"ActRedo"}, In.CanRedo);
    s.Set({"ActUpperCaseText", "ActLowerCaseText", "ActCapitalize", "ActToggleCase"}, hasText);
    s.Set({"ActAIModify", "ActAICheck", "ActAIExplain", "ActAISimplify", "ActAIComments"}, hasText && hasSelection);
    s.Set({"ActAddLineBreaks"}, hasText);
    s.Set({"ActCSSW3Valid"}, dt == dtCSS);
    s.Set({"ActCSSValidate"}, TypeIn(dt, {dtHTML, dtCSS, dtPHP, dtSVG}));
    s.Set({"ActCSSFormatter"}, TypeIn(dt, {dtHTML, dtCSS, dtPHP, dtSASS, dtLESS, dtSVG}));
    const bool compress = TypeIn(dt, {dtHTML, dtCSS, dtPHP, dtSVG});
    s.Set({"ActCSSCompress"}, compress);
    s.Set({"ActCSSPrefixize"}, compress);
    // Without FullCheck the list ends here, so CommandStateOf reports the later names as not
    // found.
    if (!FullCheck)
        return out;

    const int T = In.CodeType;
    // The numbers match TCodeLanguage's values: tag commands work in markup, XML, PHP and Smarty
    // (1, 2, 6, 9).
    const bool markup = TypeIn(T, {1, 2, 6, 9});
    // HTML insertion takes JavaScript (4) in place of XML.
    const bool htmlInsert = TypeIn(T, {1, 4, 6, 9});
    const bool isCss = T == 3;
    // Markdown documents also get lists, headings, bold and italic.
    const bool md = dt == dtMarkdown;
    s.Set({"ActBraceSelectText"}, In.BracePair);
    s.Set({"ActCopy", "ActCut"}, In.WordOrSelection);
    s.Bar({"MenuSelection"}, hasSelection);
    s.Set({"ActBlockComment"}, TypeIn(T, {1, 2, 3, 4, 6, 8, 9, 10}));
    s.Set({"ActLineComment"}, TypeIn(T, {4, 6, 8, 10}));
    s.Set({"ActHelpCode"}, hasText && TypeIn(T, {1, 3, 6, 9}));
    s.Bar({"cmdTidy", "TidyTasksList"}, dt == dtHTML || dt == dtPHP);
    s.Set({"ActDeleteTag", "ActSelectTag", "ActSelectContent", "ActSelectTagBlock"}, hasText && markup);
    s.Bar({"MenuDoctype"}, htmlInsert);
    s.Set({"ActHTMLSSLink", "ActHTMLStyle"}, htmlInsert);
    s.Set({"ActUpperTag", "ActLowerTag", "ActUpperTagName", "ActLowerTagName"}, hasText && markup);
    s.Bar({"MenuEncoding"}, htmlInsert);
    s.Set({"ActHTMLBreak", "ActHTMLImage", "ActHTMLLink", "ActHTMLLine", "ActHTMLList", "ActHTMLUserMetaVar",
           "ActHTMLMetaRef", "ActHTMLMetaViewport", "ActHTMLSysMetaVar"},
          htmlInsert);
    s.Set({"ActHTMLUList", "ActHTMLOList"}, htmlInsert || md);
    s.Set({"ActHTMLTable",     "ActHTMLCell",     "ActHTMLRow",      "ActHTMLCellTd",    "ActHTMLParagraph",
           "ActHTMLSupScr",    "ActHTMLSubScr",   "ActHTMLBig",      "ActHTMLSmall",     "ActHTMLFrameset",
           "ActHTMLFrame",     "ActHTMLBase",     "ActHTMLNoframes", "ActHTMLIFrame",    "ActHTMLForm",
           "ActHTMLTextBox",   "ActHTMLTextArea", "ActHTMLCheckBox", "ActHTMLRadioButt", "ActHTMLListBox",
           "ActHTMLButton",    "ActHTMLFmImage",  "ActHTMLHidden"},
          htmlInsert);
    s.Set({"ActH1", "ActH2", "ActH3", "ActH4", "ActH5", "ActH6"}, htmlInsert || md);
    s.Set({"ActHTMLChar", "ActHTMLSpace"}, htmlInsert);
    s.Bar({"MenuTables", "MenuForms", "MenuFrames", "MenuMeta"}, htmlInsert);
    s.Bar({"MenuHeading"}, htmlInsert || md);
    s.Set({"ActScript", "ActNoscript", "ActJavaScript"}, htmlInsert);
    s.Set({"ActCSSSelProp", "ActCSSSelSel", "ActCSSBraces", "ActCSSSelector", "ActCSSImport", "ActCSSMedia",
           "ActCSSDuplicate", "ActCSSDelete"},
          isCss);
    s.Set({"ActCSSParagraph"}, htmlInsert || isCss);
    s.Set({"ActCSSBold", "ActCSSItalic"}, htmlInsert || isCss || md);
    s.Set({"ActCSSUnderline", "ActCSSCenter", "ActCSSLeft", "ActCSSRight", "ActCSSJustify", "ActCSSTextColor",
           "ActCSSBgColor", "ActCSSLine", "ActCSSFont"},
          htmlInsert || isCss);
    s.Set({"ActCSSBox", "ActCSSGradient", "ActCSSTextShadow"}, isCss);
    s.Bar({"edCSSFont", "edCSSFontSize"}, isCss);
    s.Bar({"ListCSSFont", "ListCSSFontSize", "MenuCSSFont", "ListCssCommonStyles", "MenuCSSLineHeight"},
          htmlInsert || isCss);
    // Taken from the input snapshot, not from HasClosedTab.
    s.Set({"ActTabReopenClosed"}, In.HasClosedTab);
    return out;
}
