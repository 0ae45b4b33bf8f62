#pragma once
// The logic of the CSS value dialogs, apart from their windows: the New
// Selector wizard's selector text and result, the Edit Value dialog's split of
// a CSS number into its number and unit and its spin steps, and the Text
// Shadow dialog's reading of a text-shadow value, its presets and its
// preview page.
#include <QString>
#include <QStringList>

// ---- New Selector ----------------------------------------------------------

// The combinators of the wizard, in the order of its box: "None",
// "Descendant", "> Child", "+ Direct sibling", "~ Sibling".
QStringList SelectorCombinatorNames();
// The pseudo classes the wizard offers.
QStringList SelectorPseudoClasses();
// The selector the wizard builds: First (element, class or id, pseudo class
// joined), then, for Combinator 1-4, the combinator (" ", " > ", " + ",
// " ~ ") and Second joined the same way.
struct TSelectorPart
{
    QString Element;
    QString ClassOrId;
    QString Pseudo;
};
QString BuildWizardSelector(const TSelectorPart &First, int Combinator, const TSelectorPart &Second);
// A class (IsId false) or id edit's text with its prefix: an empty text
// stays empty; a text starting with the other prefix gets this one in its
// place; a text with no prefix gets one in front.
QString PrefixClassOrId(const QString &Text, bool IsId);
// The dialog's result: Single joins the entries with ", ", else each entry
// is followed by ";".
QString JoinSelectorEntries(const QStringList &Entries, bool Single);

// ---- Edit Value ------------------------------------------------------------

struct TEditValueSplit
{
    QString Number; // "0" when the value has no number
    QString Unit;   // the rest, trimmed
    int Digits = 0; // digits after the first "."
};
// Takes digits, "+", "-" and "." from the start (a sign after the first
// character ends the number), puts "0" in front of a leading "." (also after
// a sign) and drops every "+".
TEditValueSplit SplitEditValue(const QString &Value);
// The spin edit's step as decimals (0: step 1, 1: step 0.1, 2: step 0.01).
// On opening: from the digits after the point (exactly one gives 1, any
// other count 2).
int EditValueOpeningDecimals(int Digits);
// After a change of the value: from the hundredths of the value.
int EditValueChangeDecimals(double Value);
// The decimals the spin edit needs to show Value without losing a digit (at
// most 2), so that a coarser step never rounds the value away.
int EditValueHeldDecimals(double Value);
// The unit box's index for Unit among Units (the box's entries): empty Unit
// gives 0 (or -1 without entries); with FromList the entry equal to the unit
// in lower case, else 1 (or -1 with fewer entries); without FromList -1 (the
// unit is shown as typed).
int EditValueUnitIndex(const QStringList &Units, const QString &Unit, bool FromList);
// The result: Number, then Unit for Kind 1, "%" for Kind 2, nothing else.
QString JoinEditValue(const QString &Number, int Kind, const QString &Unit);

// ---- Text Shadow -----------------------------------------------------------

struct TTextShadowPreset
{
    const char16_t *Name;
    int X, Y, Blur;
    const char16_t *Color;
    int Background; // 0 white, 1 gray, 2 black
};
// "Clear", "Normal", "Outset", "Pressed", "Cloudy".
const QList<TTextShadowPreset> &TextShadowPresets();

struct TTextShadowFields
{
    QString X = QStringLiteral("1");
    QString Y = QStringLiteral("1");
    QString Blur = QStringLiteral("3");
    QString Color;              // the colour part as written; empty: the swatch's own
    bool ColorSet = false;      // Color holds a colour read from the value
    bool BlackSwatch = false;   // a value was read: the swatch starts black
    bool SeveralShadows = false; // more than one shadow: the others will be replaced
};
// The fields for a text-shadow value: an empty value keeps the defaults;
// otherwise x, y and blur start at "0" and the swatch black, and the first
// shadow's parts fill them: the first colour (hex, rgb(a), hsl(a) or a
// colour name) the swatch, the others in order x, y and blur (digits and a
// leading "-" only).
TTextShadowFields ReadTextShadow(const QString &Code);
// x + "px " + y + "px " + blur + "px " + colour; an empty field is written 0.
QString TextShadowCode(const QString &X, const QString &Y, const QString &Blur, const QString &Color);
// The preview's page style: bold, then the background (0 white, 1 gray, 2 black).
QString TextShadowPageStyle(bool Bold, int Background);
// The preview page of the sample text with the shadow Code; Css: the rule's
// declarations, inside the body rule.
QString TextShadowPreviewPage(const QString &PageStyle, const QString &Css, const QString &Code);

// ---- Gradient --------------------------------------------------------------

// "Vertical", "Horizontal", "Diagonal 1", "Diagonal 2".
QStringList GradientTypeNames();
// The direction written for a type ("to bottom" ...).
QString GradientDirection(int Type);

struct TGradientFields
{
    int Type = 0;
    QString Color1 = QStringLiteral("#5CC3FF");
    QString Color2 = QStringLiteral("#0060BF");
    bool Warning = false; // a value was given: it will be replaced
};
// Reads a "linear-gradient(" value (in lower case): its direction picks the
// type (a reversed one swaps the colours), its first two colour stops the
// colours (positions ignored). A value of fewer than three parts keeps the
// defaults.
TGradientFields ReadGradient(const QString &Code);
QString GradientValue(int Type, const QString &Color1, const QString &Color2);
// The preview: the gradient over a grey checkerboard.
QString GradientPreviewPage(const QString &Value);
