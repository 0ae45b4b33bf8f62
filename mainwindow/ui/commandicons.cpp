/*
 * Maps command and toolbar item names to freedesktop icon names through a fixed table, and turns
 * those names into QIcons from whichever icon theme is current. The table becomes a hash on first
 * lookup, and every query goes through that hash. InstallCommandIcons must run once before icons
 * are shown. It registers the compiled-in resources, puts ":/icons" first among Qt's theme search
 * paths, appends the desktop's icon folders, sets breeze as the fallback and picks the light or
 * dark program theme. Later style switches only need SelectCommandIconTheme.
 */
#include "commandicons.h"

#include <QHash>
#include <QStandardPaths>

// Kept outside the anonymous namespace because Q_INIT_RESOURCE must be used from the global
// namespace; InstallCommandIcons calls it so the themes under ":/icons" exist before any lookup.
static void InitCommandIconResources() { Q_INIT_RESOURCE(commandicons); }

namespace {

// One table row: the item name as a UTF-16 literal and its icon name in ASCII. This lets the table
// be constexpr, with no QString built until IconTable fills its hash. Items may share an icon,
// e.g. ActHTMLTable and MenuTables both use insert-table.
struct TCommandIcon { const char16_t *Item; const char *Icon; };

// breeze where its icon says what the command does, the program's own for
// the web commands.
constexpr TCommandIcon CommandIcons[] = {
    // File
    {u"ActFileNew", "document-new"},          {u"ActFileNewHTML", "text-html"},
    {u"ActFileNewCSS", "text-css"},           {u"ActFileOpen", "document-open"},
    {u"ActFileSave", "document-save"},        {u"ActFileSaveAs", "document-save-as"},
    {u"ActFileSaveAll", "document-save-all"}, {u"ActProjectUpload", "go-up"},
    {u"ActPrint", "document-print"},          {u"ActPrintPrev", "document-print-preview"},
    {u"ActClose", "document-close"},          {u"ActExit", "application-exit"},
    {u"cmdPreviewIn", "internet-web-browser"}, {u"ActPreview", "view-preview"},
    // Edit
    {u"ActSpellCheck", "tools-check-spelling"}, {u"ActCut", "edit-cut"},
    {u"ActCopy", "edit-copy"},                {u"ActPaste", "edit-paste"},
    {u"ActExtClip", "vellumo-clipboard-stack"}, {u"ActUndo", "edit-undo"},
    {u"ActRedo", "edit-redo"},                {u"ActIndent", "format-indent-more"},
    {u"ActUnindent", "format-indent-less"},   {u"ActSelectAll", "edit-select-all"},
    {u"ActDelete", "edit-delete"},            {u"SetLayoutMenu", "view-grid"},
    // Search
    {u"ActFind", "edit-find"},                {u"ActReplace", "edit-find-replace"},
    {u"ActFindInFiles", "search"},            {u"ActFindBrace", "vellumo-match-bracket"},
    {u"ActFindPrev", "go-previous"},          {u"ActFindNext", "go-next"},
    {u"ActNavigateBack", "go-previous"},      {u"ActNavigateForward", "go-next"},
    {u"ActBookmark", "bookmark-new"},         {u"ActGoTo", "go-jump"},
    // HTML
    {u"ActHTMLLink", "insert-link"},          {u"ActHTMLImage", "insert-image"},
    {u"ActHTMLLine", "insert-horizontal-rule"}, {u"ActBlockComment", "vellumo-block-comment"},
    {u"ActHTMLParagraph", "vellumo-html-paragraph"}, {u"ActHTMLUList", "format-list-unordered"},
    {u"ActHTMLOList", "format-list-ordered"}, {u"MenuHeading", "vellumo-html-heading"},
    {u"MenuTables", "insert-table"},          {u"MenuForms", "vellumo-form"},
    {u"ActHTMLBreak", "vellumo-html-break"},  {u"ActHTMLSpace", "vellumo-html-space"},
    {u"ActHTMLChar", "vellumo-html-char"},    {u"ActJavaScript", "vellumo-html-javascript"},
    {u"MenuDoctype", "vellumo-html-doctype"}, {u"ActTidyRun", "vellumo-html-tidy"},
    {u"ActColToHex", "color-picker"},         {u"ActHTMLSubScr", "format-text-subscript"},
    {u"ActHTMLSupScr", "format-text-superscript"},
    // HTML formatting
    {u"MenuCSSFont", "font"},                 {u"ActCSSBold", "format-text-bold"},
    {u"ActCSSItalic", "format-text-italic"},  {u"ActCSSUnderline", "format-text-underline"},
    {u"ActCSSLeft", "format-justify-left"},   {u"ActCSSCenter", "format-justify-center"},
    {u"ActCSSRight", "format-justify-right"}, {u"ActCSSJustify", "format-justify-fill"},
    {u"MenuCSSLineHeight", "format-line-spacing-normal"}, {u"ActCSSParagraph", "vellumo-css-paragraph"},
    {u"ActCSSTextColor", "format-text-color"}, {u"ActCSSBgColor", "format-fill-color"},
    // HTML tables and forms
    {u"ActHTMLTable", "insert-table"},        {u"ActHTMLCell", "vellumo-table-header-cell"},
    {u"ActHTMLCellTd", "vellumo-table-cell"}, {u"ActHTMLRow", "edit-table-insert-row-below"},
    {u"ActHTMLForm", "vellumo-form"},         {u"ActHTMLTextBox", "vellumo-form-textbox"},
    {u"ActHTMLTextArea", "vellumo-form-textarea"}, {u"ActHTMLRadioButt", "vellumo-form-radio"},
    {u"ActHTMLCheckBox", "vellumo-form-checkbox"}, {u"ActHTMLListBox", "vellumo-form-select"},
    {u"ActHTMLButton", "vellumo-form-button"}, {u"ActHTMLFmImage", "vellumo-form-image"},
    // CSS
    {u"ActCSSSelector", "vellumo-css-selector"}, {u"ActCSSBraces", "vellumo-css-braces"},
    {u"ActCSSDuplicate", "vellumo-css-duplicate"}, {u"ActCSSDelete", "vellumo-css-delete"},
    {u"ActCSSBox", "vellumo-css-box"},        {u"ActCSSGradient", "vellumo-css-gradient"},
    {u"ActCSSW3Valid", "vellumo-css-w3c"},    {u"ActCSSValidate", "vellumo-css-check"},
    // JavaScript and PHP
    {u"MenuJSSnippets", "vellumo-js-snippets"}, {u"ActFunJS", "vellumo-js-function"},
    {u"ActDocWrite", "vellumo-js-write"},     {u"ActScriptAlert", "vellumo-js-alert"},
    {u"ActScriptConfirm", "vellumo-js-confirm"}, {u"MenuPHPSnippets", "vellumo-php-snippets"},
    {u"ActPHPVar", "vellumo-php-variable"},   {u"ActPHPTag", "vellumo-php-tag"},
    {u"ActPHPBlock", "vellumo-php-block"},    {u"ActPHPOutput", "vellumo-php-output"},
    {u"ActPHPInclude", "vellumo-php-include"}, {u"ActPHPRequire", "vellumo-php-require"},
    {u"ActLineComment", "vellumo-line-comment"},
    // Web
    {u"ActOpenURL", "go-jump-locationbar"},   {u"ActStopURL", "media-playback-stop"},
    {u"ActOpenURL2", "media-playback-start"},
    // AI
    {u"ActAIAsk", "vellumo-ai-ask"},          {u"ActAIWrite", "vellumo-ai-write"},
    {u"ActAIModify", "vellumo-ai-modify"},    {u"ActAICheck", "vellumo-ai-check"},
    {u"ActAIExplain", "vellumo-ai-explain"},  {u"ActAISimplify", "vellumo-ai-simplify"},
    {u"ActAIComments", "vellumo-ai-comments"},
    // Tabs
    {u"ActTabSplitVertically", "view-split-left-right"}, {u"ActTabDuplicate", "tab-duplicate"},
};

// Built once, on first use, as a function-local static that C++ initialises thread-safely.
// QHash::insert replaces, so a repeated item name would keep only its last row.
const QHash<QString, QString> &IconTable()
{
    static const QHash<QString, QString> table = [] {
        QHash<QString, QString> t;
        for (const TCommandIcon &i : CommandIcons)
            t.insert(QString::fromUtf16(i.Item), QString::fromLatin1(i.Icon));
        return t;
    }();
    return table;
}

} // namespace

// QHash::value gives an empty QString for an unknown item, which is the "no icon" answer
// CommandIcon tests for.
QString CommandIconName(const QString &ItemName) { return IconTable().value(ItemName); }

QIcon CommandIcon(const QString &ItemName)
{
    const QString name = CommandIconName(ItemName);
    // An item without a row gets a null icon instead of a theme lookup of an empty name.
    return name.isEmpty() ? QIcon() : QIcon::fromTheme(name);
}

// The names come in QHash order, not in the order of CommandIcons.
QStringList CommandIconItems() { return IconTable().keys(); }

QString CommandIconTheme(bool Dark) { return Dark ? QStringLiteral("vellumo-dark") : QStringLiteral("vellumo"); }

void SelectCommandIconTheme(bool Dark)
{
    const QString theme = CommandIconTheme(Dark);
    // Setting the name makes QIcon look its icons up again, so an unchanged name is left alone.
    if (QIcon::themeName() != theme)
        QIcon::setThemeName(theme);
}

void InstallCommandIcons(bool Dark)
{
    // Registered first, so that the ":/icons" path added below finds the program's themes.
    InitCommandIconResources();
    // Without a platform theme (an off-screen or bare session) Qt looks for
    // icon themes only in its resources; the desktop's icon folders are
    // added so that breeze, which the program's themes inherit, is found.
    QStringList paths = QIcon::themeSearchPaths();
    // Each desktop icon folder not already searched is appended after Qt's paths, so breeze can be
    // found for the program themes to inherit from.
    for (const QString &dir : QStandardPaths::locateAll(QStandardPaths::GenericDataLocation, QStringLiteral("icons"),
                                                        QStandardPaths::LocateDirectory))
        if (!paths.contains(dir))
            paths << dir;
    // Put in front so the program's own themes are searched before any desktop folder.
    if (!paths.contains(QStringLiteral(":/icons")))
        paths.prepend(QStringLiteral(":/icons"));
    // Written back only on a real change, so repeated calls leave the search paths untouched.
    if (paths != QIcon::themeSearchPaths())
        QIcon::setThemeSearchPaths(paths);
    // Names that neither the selected theme nor the themes it inherits provide are then looked up
    // in breeze.
    QIcon::setFallbackThemeName(QStringLiteral("breeze"));
    // Done last, so the first lookup under the new theme already sees the paths and fallback set
    // above.
    SelectCommandIconTheme(Dark);
}
