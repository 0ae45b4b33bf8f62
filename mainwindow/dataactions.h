#pragma once
// The action module: every user command of the program as a named action.
// Menus, toolbars, keyboard files, plug-ins and agent tools reach a command
// through its action; an action's name is its identity everywhere. The
// module holds the catalogue's actions (actions.tsv) in five lists, adds the
// runtime actions of user tools and plug-ins, and pushes the command states
// for the situation at hand (no document, a document, the caret context).
//
// Every execution passes the module: the usage statistics record the name
// first, then the handler runs. An action without a handler cannot run and
// counts as disabled wherever it is shown.
#include "actioncatalogue_gen.h"
#include "actionshost.h"
#include "shortcuttext.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <memory>
#include <vector>

class TAction;
class TDataActions;

using TActionHandler = std::function<void(TAction &Sender)>;

class TAction : public QObject
{
    Q_OBJECT

public:
    QString Name() const { return objectName(); }
    ActionListId List() const { return FList; }
    // The action's catalogue entry; nullptr for a runtime action.
    const ActionSpec *Spec() const { return FSpec; }

    QString Category() const { return FCategory; }
    void SetCategory(const QString &Value);
    QString Caption() const { return FCaption; }
    void SetCaption(const QString &Value);
    // "short|long": the short text is the tool tip, the long one the status
    // bar help.
    QString Hint() const { return FHint; }
    void SetHint(const QString &Value);
    TShortCut ShortCut() const { return FShortCut; }
    void SetShortCut(TShortCut Value);
    int ImageIndex() const { return FImageIndex; }
    void SetImageIndex(int Value);
    // An icon of its own (a plug-in's), as PNG bytes; empty: none. Its menu
    // items and buttons show it.
    QByteArray IconData() const { return FIconData; }
    void SetIconData(const QByteArray &Png);
    int Tag() const { return FTag; }
    void SetTag(int Value);
    bool Checked() const { return FChecked; }
    void SetChecked(bool Value);
    // True once the action was given a check mark state (by the catalogue or
    // by any SetChecked): its menu items show a check box.
    bool Checkable() const { return FCheckable; }
    // The state pushed by the code that changes the situation.
    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool Value);
    bool Visible() const { return FVisible; }
    void SetVisible(bool Value);

    const TActionHandler &OnExecute() const { return FOnExecute; }
    void SetOnExecute(TActionHandler Handler);
    // Enabled and with a handler: what menus, toolbars and keys may run.
    // A planned command never can.
    bool CanExecute() const { return FEnabled && FOnExecute != nullptr && FPlannedId.isEmpty(); }

    // A command whose feature comes in a later version: it stays disabled
    // whatever state is pushed, and its status tip names the feature
    // ("<Feature> comes in a later version."). PlannedId is the roadmap
    // number of the feature ("7.101"), which the program's census prints.
    void SetPlanned(const QString &PlannedId, const QString &Feature);
    QString PlannedId() const { return FPlannedId; }
    QString PlannedFeature() const { return FPlannedFeature; }

    // A document command needs an open document (the Tag rule of its list).
    bool IsDocumentCommand() const;

    // Runs the action through its module (see TDataActions::Execute).
    bool Execute();

signals:
    // Any property above changed.
    void Changed();

private:
    friend class TDataActions;
    TAction(TDataActions *Module, const QString &Name, ActionListId List, const ActionSpec *Spec);
    void Notify();

    TDataActions *FModule;
    ActionListId FList;
    const ActionSpec *FSpec;
    QString FCategory, FCaption, FHint;
    TShortCut FShortCut = 0;
    int FImageIndex = -1;
    QByteArray FIconData;
    int FTag = 0;
    bool FChecked = false;
    bool FCheckable = false;
    bool FEnabled = true;
    bool FVisible = true;
    TActionHandler FOnExecute;
    QString FPlannedId, FPlannedFeature;
};

// The status tip of a planned command: "<Feature> comes in a later version."
QString PlannedCommandTip(const QString &Feature);

// The Tag rule: whether an action of List with Tag is a document command.
// alStandard and alMarkup: Tag 0 or greater (1-9 bookmark numbers, 1-6
// heading levels); alTools, alScript and alCSS: Tag 0.
bool IsDocumentCommandTag(ActionListId List, int Tag);

// The caret-context features InvokeCodeFeatures refreshes, in bit order.
enum class TCodeFeature : quint8 {
    cfInspector, cfExplorer, cfMarkup, cfObjects, cfAutoComplete, cfCssToolbar, cfCssPreview, cfCssRelated
};
// A set of features, one bit each.
using TCodeFeatures = quint8;
constexpr TCodeFeatures CodeFeature(TCodeFeature F) { return TCodeFeatures(1u << unsigned(F)); }
template <typename... F>
constexpr TCodeFeatures CodeFeatures(F... Features) { return TCodeFeatures((CodeFeature(Features) | ... | 0)); }
constexpr bool HasCodeFeature(TCodeFeatures Set, TCodeFeature F) { return (Set & CodeFeature(F)) != 0; }
constexpr TCodeFeatures AllCodeFeatures = 0xFF;

// The sets the callers pass.
constexpr TCodeFeatures CodeFeaturesMouseUp =
    CodeFeatures(TCodeFeature::cfInspector, TCodeFeature::cfExplorer, TCodeFeature::cfMarkup, TCodeFeature::cfObjects,
                 TCodeFeature::cfCssToolbar, TCodeFeature::cfCssPreview, TCodeFeature::cfCssRelated);
constexpr TCodeFeatures CodeFeaturesKeyUp =
    CodeFeatures(TCodeFeature::cfInspector, TCodeFeature::cfExplorer, TCodeFeature::cfMarkup, TCodeFeature::cfObjects,
                 TCodeFeature::cfCssToolbar, TCodeFeature::cfCssRelated);
// A document window became active, or was saved under a new name.
constexpr TCodeFeatures CodeFeaturesActivate =
    CodeFeatures(TCodeFeature::cfInspector, TCodeFeature::cfExplorer, TCodeFeature::cfMarkup, TCodeFeature::cfObjects,
                 TCodeFeature::cfCssToolbar);
constexpr TCodeFeatures CodeFeaturesCompletionInserted =
    CodeFeatures(TCodeFeature::cfInspector, TCodeFeature::cfExplorer, TCodeFeature::cfCssToolbar,
                 TCodeFeature::cfCssPreview);
// A CSS rule deleted or duplicated.
constexpr TCodeFeatures CodeFeaturesCssRuleChanged =
    CodeFeatures(TCodeFeature::cfInspector, TCodeFeature::cfExplorer, TCodeFeature::cfCssToolbar);
constexpr TCodeFeatures CodeFeaturesCssRuleCreated =
    CodeFeatures(TCodeFeature::cfInspector, TCodeFeature::cfExplorer, TCodeFeature::cfAutoComplete,
                 TCodeFeature::cfCssToolbar);
constexpr TCodeFeatures CodeFeaturesCssBraces =
    CodeFeatures(TCodeFeature::cfInspector, TCodeFeature::cfAutoComplete, TCodeFeature::cfCssToolbar);
// An item of the outline chosen.
constexpr TCodeFeatures CodeFeaturesOutlineItem =
    CodeFeatures(TCodeFeature::cfInspector, TCodeFeature::cfCssToolbar, TCodeFeature::cfCssPreview);
// The preferences confirmed.
constexpr TCodeFeatures CodeFeaturesPreferences =
    CodeFeatures(TCodeFeature::cfInspector, TCodeFeature::cfExplorer, TCodeFeature::cfMarkup, TCodeFeature::cfObjects);

class TDataActions : public QObject
{
    Q_OBJECT

public:
    // Creates every action of the catalogue with its fixed properties. The
    // first module created is the run's instance (DataActions()).
    explicit TDataActions(QObject *Parent = nullptr);
    ~TDataActions() override;

    // The surroundings (see actionshost.h). Items may be null until the main
    // window exists; the named-item steps are then skipped.
    void SetMainWindowItems(TMainWindowItems *Items) { FItems = Items; }
    TMainWindowItems *MainWindowItems() const { return FItems; }
    TActionsDocumentHost Document;
    TActionsHooks Hooks;

    // Look-up.
    TAction *Action(ActionId Id) const { return FCatalogue[size_t(Id)]; }
    // The action of that exact name (letter case counts); nullptr when none.
    TAction *FindAction(const QString &Name) const;
    // The actions of a list in order (runtime actions at the end of
    // alStandard).
    const QList<TAction *> &ActionList(ActionListId List) const { return FLists[size_t(List)]; }
    // Every action, list by list.
    QList<TAction *> AllActions() const;

    // Gives a catalogue action its handler; false for an unknown name.
    bool Bind(const QString &Name, TActionHandler Handler);
    void Bind(ActionId Id, TActionHandler Handler) { Action(Id)->SetOnExecute(std::move(Handler)); }

    // Runs an action: records its name in the usage statistics (an error
    // there never stops the action), then runs its handler when it is
    // enabled and has one. True when the handler ran.
    bool Execute(TAction &Action);

    // The shortcut test of the five lists, in the order alStandard, alTools,
    // alMarkup, alCSS, alScript: the first action carrying ShortCut that can
    // run (enabled, with a handler) is executed. False when none ran, so a
    // key held by two actions (Ctrl+Q) goes to the first one that applies.
    bool IsShortCut(TShortCut ShortCut);

    // Translates captions and hints by action name from a language file (a
    // data file with one section per language; keys "<name>.Caption" and
    // "<name>.Hint"); a missing key takes the default language's text, else
    // the catalogue's English. Categories are never translated. False when
    // the file cannot be read (every text is then English).
    bool ApplyLanguage(const QString &Language, const QString &FileName);

    // ---- Runtime actions ----

    // When sName begins with sBase (letter case counts): the rest of it;
    // otherwise empty.
    static QString GetActionId(const QString &sBase, const QString &sName);
    // Creates a runtime action in alStandard, or re-captions the existing
    // action of that name (nothing else of it changes) and returns it. The
    // shortcut text is applied when it converts and no other holder uses the
    // key; while the main window is loading the keyboard file decides, so
    // the key is only kept for TakeStartUpShortcuts. The bar item "Cmd" +
    // sID is placed into MenuItem and bar category MenuItemCategory.
    TAction *AddUserAction(const QString &MenuItem, TActionHandler Event, const QString &sID, const QString &sTitle,
                           bool IsDocumentAction, const QString &Shortcut, const QString &ActionCategoryName,
                           int MenuItemCategory);
    // Frees the bar item "Cmd" + sID and the runtime action sID; unknown ids
    // do nothing. Catalogue actions are never freed.
    void RemoveUserAction(const QString &sID);
    // The sub-menu "Cmd" + sID, created under MenuItem (captioned sTitle, in
    // bar category MenuItemCategory) when missing; returns its name.
    QString AddUserCategory(const QString &MenuItem, const QString &sID, const QString &sTitle, int MenuItemCategory);
    void RemoveUserCategory(const QString &sID);
    // The default keys of the runtime actions added while the main window
    // was loading (action name, key), in their order; the list empties.
    QList<QPair<QString, TShortCut>> TakeStartUpShortcuts();
    // True when a command (or, through Hooks.ShortCutInUse, any holder)
    // already uses the key.
    bool ShortCutTaken(TShortCut Value) const;

    // User tools: "ActUserTool" + entry name, category "User", global, no
    // shortcut, bar item in "LaunchMenu".
    TAction *AddUserToolAction(const QString &sID, const QString &sTitle);
    // Rebuilds the tool actions from the external-programs list ("name=value"
    // lines, the value a comma text of caption, program and parameters). An
    // empty list disables "LaunchMenu" and removes every tool action.
    void LoadToolsMenu(const QStringList &List);
    // Frees every user-tool action and its bar item.
    void CleanUpUserToolActions();

    // ---- Pushed states ----

    // The situation without any open document.
    void DisableActions();
    // The situation with an open document.
    void EnableActions();
    // The CSS formatting commands and toolbar controls for the caret.
    void RefreshCSSToolbar(bool InlineCss = false);
    // Check marks and enabled states taken from the settings at the main
    // window's creation.
    void InitActionsBySettings();
    // Refreshes the caret-context features of the set for the active
    // document, and the tail steps every call runs.
    void InvokeCodeFeatures(TCodeFeatures Features);

    // The catalogue action whose handler "Edit this HTML Tag" reopens for the
    // tag at the caret (the tag's dialog); nullptr when the caret is in no
    // editable tag.
    TAction *ActionRef = nullptr;
    // Runs ActionRef's handler (not counted as a use of that action).
    bool RunActionRef();

    // The CSS toolbar controls and the eighteen document sub-menus.
    static const QStringList &CssToolbarControls();
    static const QStringList &DocumentMenus();

signals:
    // A runtime action was created, or is about to go (it is already out of
    // the lists and the look-up).
    void ActionAdded(TAction *Action);
    void ActionRemoved(TAction *Action);

private:
    TAction *CreateAction(const QString &Name, ActionListId List, const ActionSpec *Spec);
    void DestroyAction(TAction *Action);
    void SetCssNeutral(bool E);
    void SetItemEnabled(const QString &Name, bool Enabled);
    void UserToolActionExecute(TAction &Sender);

    TMainWindowItems *FItems = nullptr;
    std::array<TAction *, ActionCount> FCatalogue{};
    std::array<QList<TAction *>, ActionListCount> FLists;
    QHash<QString, TAction *> FByName;
    QList<QPair<QString, TShortCut>> FStartUpShortcuts;
};

// The run's action module (the first one created and still alive); nullptr
// before it exists.
TDataActions *DataActions();
