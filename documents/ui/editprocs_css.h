#pragma once
// The CSS editing procedures: one property set, changed or removed in the
// rule around the caret, new rules (also "Insert Braces"), the rule around
// the caret duplicated or deleted, and the rules that style the tag at the
// caret. Style sheets (CSS, SASS, LESS) are read as CSS text, every other
// document through its style elements.
#include "langutil_css.h"

#include <QString>
#include <QStringList>

#include <functional>

class TCustomEasyEdit;

struct TCSSSettings
{
    QString CurrCSSTextColor;
    QString CurrCSSBgColor;
    QString CurrCSSLineH;
    TStyleSelectors ssRelatedStyles;
    bool FlagLockCSSEdit = false;
};
extern TCSSSettings CSSSettings;

// The "New Selector" dialog: the selector text and the single-selector
// flag; false when cancelled. Installed by the web tools; default: cancelled.
extern std::function<bool(QString &Selector, bool &SingleSelector)> ShowNewSelectorDialogHook;

// The blanks and tabs that start the caret line (one character short of
// its end at most).
QString GetCaretLineIndent(TCustomEasyEdit &Editor);
// One indent unit: BlockIndent blanks, or a tab without TabsToSpaces.
QString IndentUnit();
// True when a change was made. Matches: optional value prefixes.
bool SetCssPropertyAtCaret(TCustomEasyEdit &Editor, const QString &Property, const QString &Value,
                           const QStringList &Matches = {});
bool SetCssPropertyAtCaret(const QString &Property, const QString &Value, const QStringList &Matches = {});
void InsertCssRule(TCustomEasyEdit &Editor, const QString &Selector, bool Wrap, const QString &Declarations,
                   bool BlankLineBefore);
void ApplyCssDeclarations(TCustomEasyEdit &Editor, const QString &Selectors, const QString &Declarations,
                          bool BlankLineBefore, bool SingleSelector);
// The first rule that holds the caret; false when none. DocType decides how
// the text is read.
bool FindCssRuleAtCaret(TCustomEasyEdit &Editor, int DocType, TStyleSelector &Rule);
bool DeleteCssRuleAtCaret(TCustomEasyEdit &Editor, int DocType);
void DeleteCssRuleAtCaret();
bool DuplicateCssRuleAtCaret(TCustomEasyEdit &Editor, int DocType);
void DuplicateCssRuleAtCaret();
bool InsertNewCssRule(TCustomEasyEdit &Editor, int DocType);
void InsertNewCssRule();
// The rules of the page's style elements and linked sheets that match the
// tag at the caret of the active document.
bool CollectRelatedCssRules();
void OpenRelatedCssRule(int Index);
