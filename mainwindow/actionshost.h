#pragma once
// What the action module asks of its surroundings, in three groups:
//
// - TMainWindowItems: the main window's named items (toolbar boxes, buttons,
//   sub-menus, status panes and the bar items "Cmd" + action name), reached by
//   component name. The main window implements it; tests fake it.
// - TActionsDocumentHost: the active document, its code context at the caret,
//   the style-sheet reading of the code intelligence and the closed-tabs
//   list. The document layer installs it.
// - TActionsHooks: calls into panels and subsystems that may not exist (the
//   objects panel, the inspector, the outline, the find window, plug-ins, the
//   keyboard table, the settings import, the user-tool runner). Each
//   subsystem installs its own; an empty hook means "that panel or subsystem
//   is not there" and the step that needs it does nothing.
//
// Positions: caret and selection positions are 0-based flat offsets into the
// document's whole text (the number of characters before them, a line break
// counting as its two characters CR LF). Text positions handed to and
// returned by the style-sheet reading and the tag data are 1-based character
// indexes, 0 meaning "none". A 0-based caret offset P, passed where a 1-based
// position is expected, therefore names the last character before the caret.
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <functional>
#include <optional>

class TAction;

// Kind of a bar item found by name.
enum class TBarItemKind { None, Button, SubMenu, Other };

// Colour value for the status panes: 0xRRGGBB, or WindowTextColor for the
// system's window-text colour.
constexpr int WindowTextColor = -1;

class TMainWindowItems
{
public:
    virtual ~TMainWindowItems() = default;

    // Enables or disables a named control (a toolbar box, a button, a
    // sub-menu, a bar item). An unknown name does nothing.
    virtual void SetItemEnabled(const QString &Name, bool Enabled) = 0;
    // Sets the text of a named edit box or status pane; ItemText reads it
    // back (empty for an unknown name).
    virtual void SetItemText(const QString &Name, const QString &Text) = 0;
    virtual QString ItemText(const QString &Name) const = 0;

    // The font of a status pane: bold or normal, and its colour (0xRRGGBB or
    // WindowTextColor).
    virtual void SetStatusPaneStyle(const QString &Name, bool Bold, int Color) = 0;
    // True when the status bar's own font colour is white (the dark
    // interface).
    virtual bool StatusBarFontIsWhite() const = 0;

    // Bar items. BarItemKind: what the bar manager holds under that name.
    virtual TBarItemKind BarItemKind(const QString &Name) const = 0;
    // Makes sure a button named ItemName exists: when there is none, a button
    // link is added to the sub-menu MenuName and its item named ItemName. The
    // item then goes into bar category Category and is bound to Action.
    virtual void PlaceActionItem(const QString &MenuName, const QString &ItemName, int Category,
                                 TAction *Action) = 0;
    // Adds a sub-menu named ItemName with Caption under the sub-menu
    // MenuName, in bar category Category.
    virtual void AddSubMenu(const QString &MenuName, const QString &ItemName, const QString &Caption,
                            int Category) = 0;
    // Frees a bar item (button or sub-menu); an unknown name does nothing.
    virtual void RemoveBarItem(const QString &Name) = 0;
    // Number of the bar manager's categories.
    virtual int BarCategoryCount() const = 0;

    // True from the start of the main window's creation to the end of its
    // first showing (docks and plug-ins still loading).
    virtual bool DocksLoading() const = 0;
    // Records whether the CSS toolbar should be shown and starts the
    // toolbar timer that shows or hides it a moment later.
    virtual void RequestCssToolbarVisibility(bool Visible) = 0;
};

// The active document as the actions see it.
struct TActiveDocumentInfo
{
    int DocumentType = 0;      // file-type code (1 HTML, 3 CSS, 9 PHP, 19 SASS, 20 LESS, 23 Markdown ...)
    int SelStart = 0;          // 0-based flat offset of the selection start (the caret without a selection)
    int SelLength = 0;         // length of the selection, 0 when nothing is selected
    int CaretPos = 0;          // 0-based flat offset of the caret
    bool IsCurrChild = true;   // the active document is the one the main window last refreshed for
};

// The part of the cached code context (the document window's code-status
// data) the actions read.
struct TCodeStatusInfo
{
    bool Valid = false;
    int LanguageType = 0;      // code type at the caret: 0 none, 1 markup, 2 XML, 3 CSS, 4 JavaScript, 6 PHP ...
    QString TagName;           // the markup tag that encloses the caret
    int TagStart = 0;          // 1-based position of its "<"; 0 when no tag encloses the caret
    QStringList TagParams;     // its attributes as "name=value" lines, names as written
};

// The tag at the caret as read by the code intelligence.
struct TCaretTag
{
    QString Name;              // the tag name as written
    QStringList Params;        // attributes as "name=value" lines, names as written
};

struct TActionsDocumentHost
{
    // The active document; nullopt when no document window is active.
    // Default: no document.
    std::function<std::optional<TActiveDocumentInfo>()> ActiveDocument;
    // The active document's whole text (each line break CR LF). Default: empty.
    std::function<QString()> DocumentText;
    // The code type at the caret and its word (the tag name in markup, the
    // word at the caret elsewhere), from the document window's code-context
    // cache; Advanced asks for the tag-start search that skips quoted values.
    // Default: 0 and an empty word.
    std::function<int(QString &Word, bool Advanced)> GetCodeData;
    // The document window's cached code-status data (after GetCodeData).
    // Default: invalid.
    std::function<TCodeStatusInfo()> CodeStatusData;
    // The tag that encloses the caret with its attributes; false when the
    // caret is in no tag. Default: false.
    std::function<bool(TCaretTag &Tag)> ReadTagAtCaret;
    // Style sheets: the 1-based position of the "{" of the declaration block
    // that the 1-based Position lies in (the last "{" at or before Position
    // that no "}" at or before Position closes), else 0. Default: 0.
    std::function<int(const QString &Text, int Position)> FindEnclosingRuleStart;
    // Reads the declaration block whose "{" is at the 1-based StyleStart;
    // appends one "property=value" line per declaration (property in lower
    // case, value trimmed) to Params. False when the block has no closing
    // "}". Default: false.
    std::function<bool(const QString &Text, int StyleStart, QStringList &Params)> ParseStyleData;
    // True when the active document's text changed since the last call;
    // the call clears the flag. Default: false.
    std::function<bool()> TakeSourceHasChanged;
    // True when the list of recently closed documents has an entry.
    // Default: false.
    std::function<bool()> HasClosedTabs;
    // The CSS editing state: while locked, the change handlers of the font
    // boxes do nothing. Default: nothing.
    std::function<void(bool Locked)> SetCssEditLock;
    // The colour, background colour and line height of the declaration block
    // at the caret, for the CSS commands (empty texts when none). Default:
    // nothing.
    std::function<void(const QString &TextColor, const QString &BgColor, const QString &LineHeight)>
        SetCurrentCssValues;
};

struct TActionsHooks
{
    // Objects panel: selects a tag (the panel is shown).
    std::function<void(const QString &TagName)> LoadMarkupTag;
    // Inspector panel: loads the tag at the caret from the document text, or
    // the style rule at the 0-based caret offset.
    std::function<void(const QString &Text)> InspectorLoadHtmlTag;
    std::function<void(const QString &Text, int CaretPos, bool Flag)> InspectorLoadCss;
    // Empties the inspector (another document became active, the active
    // tab closed, the preferences were confirmed).
    std::function<void()> ClearInspector;
    // Outline panel: its current language, a request to switch (false when it
    // refuses the language) and a refresh (Rebuild: build anew).
    std::function<int()> OutlineCurrentLang;
    std::function<bool(int Lang)> OutlineSetCurrentLang;
    std::function<void(bool Rebuild)> OutlineExecute;
    // The active document window previews the CSS rule at the caret.
    std::function<void()> PreviewCssRuleAtCaret;
    // The active editor schedules auto-completion as for the typed character.
    std::function<void(QChar Typed)> ExecAutoComplete;
    // Closes the find window when it exists.
    std::function<void()> CloseFindDialog;
    // Plug-ins: raises "update_code_type" with the code type at the caret.
    std::function<void(int Kind)> RaiseUpdateCodeTypeSignal;
    // Keyboard table: true when a snippet, library item, macro or command
    // already holds the shortcut. Default (empty): true when any action of
    // the module carries it.
    std::function<bool(quint16 ShortCut)> ShortCutInUse;
    // True when this run works on an imported settings file. Default: false.
    std::function<bool()> SettingsImportPending;
    // Runs the external program of a user tool (the entry name of the
    // external-programs list). Default (empty): tool actions have no handler
    // and stay disabled.
    std::function<void(const QString &ToolId)> RunUserTool;
};
