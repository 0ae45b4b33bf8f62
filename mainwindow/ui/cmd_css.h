#pragma once
// The CSS commands of the action module. Bold, italic, underline and the
// alignments work by the caret's context: in a CSS rule they set (or, when
// the rule has it already, remove) a property, on an HTML tag they set it in
// the tag's style attribute, elsewhere they wrap the selection in markup
// (Markdown emphasis in Markdown documents). The colour commands go through
// the colour picker; the rule commands create, duplicate, delete and select
// the rule around the caret. A command whose dialog is not installed does
// nothing (the program shows such commands disabled until the dialog comes).
// Without an active document every command does nothing.
class TDataActions;

void BindCssCommands(TDataActions &Actions);

#include <QString>

#include <functional>

// The dialogs of the web tools the CSS commands open (each false when
// cancelled). Defaults: none (the command does nothing), except the two
// wizards, which are built.
// A CSS value with its unit ("1.5em"); Kind 1: the unit list Units ("%|pt"),
// 2: a percentage, else a bare number; UnitFromList: an incoming unit is
// chosen from the list rather than shown as typed.
extern std::function<bool(QString &Value, int Kind, const QString &Units, bool UnitFromList)>
    ShowEditValueDialogHook;
// The font family; ImportCode gets a web font's "@import url(...)" snippet
// when one was chosen.
extern std::function<bool(QString &Family, QString &ImportCode)> ShowSelectFontDialogHook;
// The text shadow value; RuleText: the rule's declarations without it.
extern std::function<bool(QString &Value, const QString &RuleText)> ShowTextShadowDialogHook;
// Declarations as name=value lines.
extern std::function<bool(QString &Declarations)> ShowBoxDialogHook;
extern std::function<bool(QString &Declarations)> ShowParagraphDialogHook;
extern std::function<bool(QString &Query)> ShowMediaQueryDialogHook;
// The new-page and new-style-sheet wizards: the generated text. Defaults:
// the document wizards.
extern std::function<bool(QString &Text)> NewPageWizardHook;
extern std::function<bool(QString &Text)> NewStyleSheetWizardHook;

// Where a rule that must lead a style sheet goes: after a leading
// "@charset" rule (and its line break), which has to stay first; else 0.
int LeadingRuleInsertPosition(const QString &Text);

// The CSS toolbar's lists: Property ("font-family", "font-size",
// "line-height" or a common style's) with Value goes where the caret is:
// into the CSS rule at the caret, else into the style attribute of the tag
// at the caret, else a span with that style wraps the selection. An empty
// value removes the property from a rule or tag; elsewhere it inserts
// nothing, or a span with EmptySpanValue when that is not empty. Refresh:
// the CSS toolbar is refreshed after a change in a rule or tag. Nothing
// without an active document.
void ApplyCssToolbarValue(const QString &Property, const QString &Value, bool Refresh,
                          const QString &EmptySpanValue = QString());
