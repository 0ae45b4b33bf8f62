/*
 * Holds every command of the main window as a TAction owned by the TDataActions module. Catalogue
 * actions are built from ActionSpecs at construction; user and user-tool actions are added and
 * removed at run time. Actions are indexed by list, by name and, for catalogue actions, by
 * ActionId, and Execute, shortcuts and ActionRef all run the handler set through Bind or
 * AddUserAction. The module reaches the UI through FItems and the document through the Document
 * and Hooks callbacks, checking each before use. Through them it pushes enabled, checked and
 * caption states: DisableActions and EnableActions per document, RefreshCSSToolbar and
 * InvokeCodeFeatures from the code type at the caret.
 */
#include "dataactions.h"

#include "constants.h"
#include "datafile.h"
#include "escaping.h"
#include "stat_actions.h"
#include "storedlists.h"
#include "uitexts.h"

#include <QFileInfo>

namespace {

// Set by the first module constructed and cleared only by that module's destructor.
TDataActions *gDataActions = nullptr;

const QString kUserToolBase = QStringLiteral("ActUserTool");
const QString kLaunchMenu = QStringLiteral("LaunchMenu");

// Document types the actions tell apart.
constexpr int DocTypeCSS = 3;
constexpr int DocTypePHP = 9;
constexpr int DocTypeSASS = 19;
constexpr int DocTypeLESS = 20;
constexpr int DocTypeMarkdown = 23;

// Code types at the caret.
constexpr int CodeHtml = 1;
constexpr int CodeCss = 3;
constexpr int CodeJavaScript = 4;
constexpr int CodePhp = 6;
constexpr int CodeSmarty = 9;
constexpr int OutlineMarkdown = 12;

// Trims, then strips one pair of matching quotes. For example, "a b" in double quotes becomes a b
// and 'x' becomes x, while a value opening with one quote kind and closing with the other stays as
// it is.
QString Unquoted(QString Value)
{
    Value = Value.trimmed();
    if (Value.size() >= 2 && (Value.front() == u'"' || Value.front() == u'\'') && Value.back() == Value.front())
        Value = Value.mid(1, Value.size() - 2);
    return Value;
}

// The value of a "name=value" line of Params; Name compared ignoring case,
// the first line wins. Surrounding quotes of the value are dropped.
QString ParamValue(const QStringList &Params, const QString &Name)
{
    for (const QString &line : Params) {
        const qsizetype eq = line.indexOf(u'=');
        // eq > 0 skips lines without '=' and lines starting with it. For example, the line "Style
        // = 'color:red'" matches the Name "style" and yields color:red.
        if (eq > 0 && line.left(eq).trimmed().compare(Name, Qt::CaseInsensitive) == 0)
            return Unquoted(line.mid(eq + 1));
    }
    return {};
}

// The value of a declaration read by the style-sheet reader (property names
// are already lower case there); compared exactly.
QString DeclarationValue(const QStringList &Params, const QString &Property)
{
    for (const QString &line : Params) {
        const qsizetype eq = line.indexOf(u'=');
        // Unlike ParamValue, there is no trimming, no quote removal and no case folding.
        // "font-weight=bold" yields "bold" only for the exact Property "font-weight".
        if (eq > 0 && QStringView(line).left(eq) == Property)
            return line.mid(eq + 1);
    }
    return {};
}

} // namespace

TDataActions *DataActions() { return gDataActions; }

// Standard and markup actions are document commands for any tag of 0 or more, so a user action
// with tag -1 is not one. Tools, script and CSS actions count only with tag 0.
bool IsDocumentCommandTag(ActionListId List, int Tag)
{
    switch (List) {
    case ActionListId::alStandard:
    case ActionListId::alMarkup:
        return Tag >= 0;
    case ActionListId::alTools:
    case ActionListId::alScript:
    case ActionListId::alCSS:
        return Tag == 0;
    }
    // Reached only for a list value outside the cases above.
    return false;
}

// ---------------------------------------------------------------------------
// TAction

TAction::TAction(TDataActions *Module, const QString &Name, ActionListId List, const ActionSpec *Spec)
    : QObject(Module), FModule(Module), FList(List), FSpec(Spec)
{
    setObjectName(Name);
}

void TAction::Notify() { emit Changed(); }

// The generated setters follow the rule of the string setters: Notify fires only when the value
// really changes.
#define VELLUMO_SETTER(Setter, Field)                                                                                  \
    void TAction::Setter(decltype(Field) Value)                                                                        \
    {                                                                                                                  \
        if (Field == Value)                                                                                            \
            return;                                                                                                    \
        Field = Value;                                                                                                 \
        Notify();                                                                                                      \
    }

void TAction::SetCategory(const QString &Value)
{
    if (FCategory != Value) {
        FCategory = Value;
        Notify();
    }
}
void TAction::SetCaption(const QString &Value)
{
    if (FCaption != Value) {
        FCaption = Value;
        Notify();
    }
}
void TAction::SetIconData(const QByteArray &Png)
{
    if (FIconData != Png) {
        FIconData = Png;
        Notify();
    }
}
void TAction::SetHint(const QString &Value)
{
    if (FHint != Value) {
        FHint = Value;
        Notify();
    }
}
VELLUMO_SETTER(SetShortCut, FShortCut)
VELLUMO_SETTER(SetImageIndex, FImageIndex)
VELLUMO_SETTER(SetTag, FTag)
VELLUMO_SETTER(SetEnabled, FEnabled)
VELLUMO_SETTER(SetVisible, FVisible)
#undef VELLUMO_SETTER

void TAction::SetChecked(bool Value)
{
    // SetChecked also makes the action checkable. On a not-yet-checkable action it notifies even
    // when the value already matches, so listeners learn that it is now checkable.
    if (FChecked == Value && FCheckable)
        return;
    FChecked = Value;
    FCheckable = true;
    Notify();
}

void TAction::SetOnExecute(TActionHandler Handler)
{
    // Notifies every time, even when the same handler is set again, since std::function has no
    // equality to compare with.
    FOnExecute = std::move(Handler);
    Notify();
}

void TAction::SetPlanned(const QString &PlannedId, const QString &Feature)
{
    FPlannedId = PlannedId;
    FPlannedFeature = Feature;
    Notify();
}

QString PlannedCommandTip(const QString &Feature) { return Feature + QStringLiteral(" comes in a later version."); }

bool TAction::IsDocumentCommand() const { return IsDocumentCommandTag(FList, FTag); }

// Goes through the module, so usage counting and the CanExecute check apply to every caller.
bool TAction::Execute() { return FModule->Execute(*this); }

// ---------------------------------------------------------------------------
// TDataActions: creation, look-up, execution

TDataActions::TDataActions(QObject *Parent) : QObject(Parent)
{
    // Fields are set directly rather than through the setters, so no Changed signal fires while
    // the catalogue is built. A spec's Checked value also makes the action checkable. FCatalogue
    // is indexed by the spec's ActionId, which Action(id) reads.
    for (const ActionSpec &spec : ActionSpecs) {
        TAction *a = CreateAction(QString::fromUtf16(spec.Name), spec.List, &spec);
        a->FCategory = QString::fromUtf16(spec.Category);
        a->FCaption = QString::fromUtf16(spec.Caption);
        a->FHint = QString::fromUtf16(spec.Hint);
        a->FShortCut = TextToShortCut(QString::fromUtf16(spec.ShortCutText));
        a->FImageIndex = spec.ImageIndex;
        a->FTag = spec.Tag;
        a->FChecked = spec.Checked;
        a->FCheckable = spec.Checked;
        a->FVisible = !spec.Hidden;
        FCatalogue[size_t(spec.Id)] = a;
    }
    // Only the first module constructed becomes the global one; later modules leave it unchanged.
    if (!gDataActions)
        gDataActions = this;
}

TDataActions::~TDataActions()
{
    if (gDataActions == this)
        gDataActions = nullptr;
}

TAction *TDataActions::CreateAction(const QString &Name, ActionListId List, const ActionSpec *Spec)
{
    // Parented to the module, so each action is deleted with it unless DestroyAction removes it
    // first.
    auto *a = new TAction(this, Name, List, Spec);
    FLists[size_t(List)].append(a);
    FByName.insert(Name, a);
    return a;
}

void TDataActions::DestroyAction(TAction *Action)
{
    if (!Action || Action->Spec())
        return; // catalogue actions live as long as the module
    FLists[size_t(Action->List())].removeOne(Action);
    FByName.remove(Action->Name());
    // Cleared so that RunActionRef cannot call into a removed action.
    if (ActionRef == Action)
        ActionRef = nullptr;
    // Listeners get the signal while the action is still fully valid, before it is detached and
    // queued for deletion.
    emit ActionRemoved(Action);
    // The action may be running (a plug-in command that unloads its plug-in):
    // it goes once control is back in the event loop.
    Action->setParent(nullptr);
    Action->deleteLater();
}

// Returns null for an unknown name; names are compared exactly, with case.
TAction *TDataActions::FindAction(const QString &Name) const { return FByName.value(Name, nullptr); }

QList<TAction *> TDataActions::AllActions() const
{
    QList<TAction *> all;
    // Lists are joined in ActionListId order, each in creation order.
    for (const QList<TAction *> &list : FLists)
        all += list;
    return all;
}

bool TDataActions::Bind(const QString &Name, TActionHandler Handler)
{
    TAction *a = FindAction(Name);
    if (!a)
        return false;
    a->SetOnExecute(std::move(Handler));
    return true;
}

bool TDataActions::Execute(TAction &Action)
{
    try {
        // Usage is counted for every attempt, including attempts that CanExecute then refuses.
        TActionUse::IncUsage(Action.Name());
    } catch (...) {
        // The statistics never stop a command.
    }
    if (!Action.CanExecute())
        return false;
    const TActionHandler handler = Action.OnExecute(); // the handler may free its own action
    handler(Action);
    return true;
}

bool TDataActions::IsShortCut(TShortCut ShortCut)
{
    // A zero shortcut never matches, so pressing nothing cannot run actions that have no shortcut.
    if (!ShortCut)
        return false;
    // The first executable action with this shortcut runs, searched list by list; any later action
    // with the same shortcut is not reached.
    for (const QList<TAction *> &list : FLists)
        for (TAction *a : list)
            if (a->ShortCut() == ShortCut && a->CanExecute())
                return Execute(*a);
    return false;
}

bool TDataActions::RunActionRef()
{
    // Unlike Execute, this skips usage counting and the CanExecute check; it needs only a handler.
    if (!ActionRef || !ActionRef->OnExecute())
        return false;
    const TActionHandler handler = ActionRef->OnExecute();
    handler(*ActionRef);
    return true;
}

bool TDataActions::ApplyLanguage(const QString &Language, const QString &FileName)
{
    std::optional<TMemDataFile> file;
    // A missing file, or one that TMemDataFile rejects with EDataFileError, leaves file empty.
    // Every action then falls back to its spec texts and the method returns false.
    if (QFileInfo(FileName).isFile()) {
        try {
            file.emplace(FileName, QStringConverter::Utf8);
        } catch (const EDataFileError &) {
            file.reset();
        }
    }
    const auto text = [&](const QString &Key) -> QString {
        if (!file)
            return {};
        QString t = UnescapeListValue(file->ReadString(Language, Key, QString()));
        // An empty text in the chosen language falls back to the DefaultLanguageName section and
        // then to the spec. For example, a language file lacking "ActX.Hint" shows the default
        // language's hint.
        if (t.isEmpty() && Language.compare(DefaultLanguageName, Qt::CaseInsensitive) != 0)
            t = UnescapeListValue(file->ReadString(DefaultLanguageName, Key, QString()));
        return t;
    };
    // Only catalogue actions are translated; user actions keep the titles they were given.
    for (TAction *a : FCatalogue) {
        const QString caption = text(a->Name() + QStringLiteral(".Caption"));
        const QString hint = text(a->Name() + QStringLiteral(".Hint"));
        a->SetCaption(caption.isEmpty() ? QString::fromUtf16(a->Spec()->Caption) : caption);
        a->SetHint(hint.isEmpty() ? QString::fromUtf16(a->Spec()->Hint) : hint);
    }
    return file.has_value();
}

// ---------------------------------------------------------------------------
// Runtime actions

QString TDataActions::GetActionId(const QString &sBase, const QString &sName)
{
    // A case-sensitive prefix test. For example, base "ActUserTool" and name "ActUserTool3" give
    // "3", while a name without the prefix, or the bare prefix itself, gives an empty string.
    if (!sName.startsWith(sBase, Qt::CaseSensitive))
        return {};
    return sName.mid(sBase.size());
}

bool TDataActions::ShortCutTaken(TShortCut Value) const
{
    // When the hook is set it decides alone; the scan of the lists runs only without a hook.
    if (Hooks.ShortCutInUse)
        return Hooks.ShortCutInUse(Value);
    for (const QList<TAction *> &list : FLists)
        for (const TAction *a : list)
            if (a->ShortCut() == Value)
                return true;
    return false;
}

TAction *TDataActions::AddUserAction(const QString &MenuItem, TActionHandler Event, const QString &sID,
                                     const QString &sTitle, bool IsDocumentAction, const QString &Shortcut,
                                     const QString &ActionCategoryName, int MenuItemCategory)
{
    // A second add with the same id only updates the caption; handler, shortcut, tag and menu item
    // stay as the first add set them.
    if (TAction *existing = FindAction(sID)) {
        existing->SetCaption(sTitle);
        return existing;
    }
    TAction *a = CreateAction(sID, ActionListId::alStandard, nullptr);
    a->FCategory = ActionCategoryName;
    a->FCaption = sTitle;
    a->FOnExecute = std::move(Event);
    if (!Shortcut.isEmpty()) {
        const TShortCut value = TextToShortCut(Shortcut);
        // While docks are loading, the shortcut is queued in FStartUpShortcuts for
        // TakeStartUpShortcuts without the in-use check. Otherwise it is assigned only when
        // ShortCutTaken reports it free, and dropped when it is taken.
        if (value && FItems && FItems->DocksLoading())
            FStartUpShortcuts.append({sID, value});
        else if (value && !ShortCutTaken(value))
            a->FShortCut = value;
    }
    // Tag 0 makes the action a document command under IsDocumentCommandTag for alStandard, so
    // DisableActions and EnableActions toggle it; with -1 they leave it alone.
    a->FTag = IsDocumentAction ? 0 : -1;
    emit ActionAdded(a);
    if (FItems)
        FItems->PlaceActionItem(MenuItem, QStringLiteral("Cmd") + sID, MenuItemCategory, a);
    return a;
}

// Hands the queued pairs to the caller and leaves the queue empty, so each pair is taken once.
QList<QPair<QString, TShortCut>> TDataActions::TakeStartUpShortcuts() { return std::exchange(FStartUpShortcuts, {}); }

void TDataActions::RemoveUserAction(const QString &sID)
{
    // The bar item is removed first, and only when one exists under the "Cmd" name.
    if (FItems && FItems->BarItemKind(QStringLiteral("Cmd") + sID) != TBarItemKind::None)
        FItems->RemoveBarItem(QStringLiteral("Cmd") + sID);
    DestroyAction(FindAction(sID));
}

QString TDataActions::AddUserCategory(const QString &MenuItem, const QString &sID, const QString &sTitle,
                                      int MenuItemCategory)
{
    const QString name = QStringLiteral("Cmd") + sID;
    // Adds the submenu only when no submenu of that name exists yet, so repeated calls return the
    // same name without adding it twice.
    if (FItems && FItems->BarItemKind(name) != TBarItemKind::SubMenu)
        FItems->AddSubMenu(MenuItem, name, sTitle, MenuItemCategory);
    return name;
}

void TDataActions::RemoveUserCategory(const QString &sID)
{
    if (FItems)
        FItems->RemoveBarItem(QStringLiteral("Cmd") + sID);
}

void TDataActions::UserToolActionExecute(TAction &Sender)
{
    if (Hooks.RunUserTool)
        Hooks.RunUserTool(GetActionId(kUserToolBase, Sender.Name()));
}

TAction *TDataActions::AddUserToolAction(const QString &sID, const QString &sTitle)
{
    TActionHandler handler;
    // Without a RunUserTool hook the action gets an empty handler.
    if (Hooks.RunUserTool)
        handler = [this](TAction &Sender) { UserToolActionExecute(Sender); };
    // The menu category is two below the bar's category count; without FItems it is 0.
    const int category = FItems ? FItems->BarCategoryCount() - 2 : 0;
    return AddUserAction(kLaunchMenu, std::move(handler), sID, sTitle, false, QString(), QStringLiteral("User"),
                         category);
}

void TDataActions::LoadToolsMenu(const QStringList &List)
{
    // An emptied list removes the earlier tool actions too, so that no
    // command, bar item or shortcut is left to run a program that is gone.
    CleanUpUserToolActions();
    // The launch menu is enabled only when the list has entries.
    SetItemEnabled(kLaunchMenu, !List.isEmpty());
    // Each entry gives the id "ActUserTool" plus the entry's line name, and the title from the
    // first comma field of its value.
    for (const QString &entry : List)
        AddUserToolAction(kUserToolBase + ListLineName(entry), GetCommaTextField(ListLineValue(entry), 0));
}

void TDataActions::CleanUpUserToolActions()
{
    // Iterates a copy from the back, since DestroyAction removes entries from the alStandard list
    // during the loop.
    const QList<TAction *> standard = FLists[size_t(ActionListId::alStandard)];
    for (qsizetype i = standard.size() - 1; i >= 0; --i) {
        TAction *a = standard.at(i);
        // Skips catalogue actions and any action whose name lacks the "ActUserTool" prefix or is
        // only that prefix.
        if (a->Spec())
            continue;
        const QString id = GetActionId(kUserToolBase, a->Name());
        if (id.isEmpty())
            continue;
        if (FItems && FItems->BarItemKind(QStringLiteral("Cmd") + kUserToolBase + id) != TBarItemKind::None)
            FItems->RemoveBarItem(QStringLiteral("Cmd") + kUserToolBase + id);
        DestroyAction(a);
    }
}

// ---------------------------------------------------------------------------
// Pushed states

const QStringList &TDataActions::CssToolbarControls()
{
    static const QStringList names = {
        QStringLiteral("edCSSFont"),  QStringLiteral("edCSSFontSize"),       QStringLiteral("ListCSSFont"),
        QStringLiteral("ListCSSFontSize"), QStringLiteral("MenuCSSFont"), QStringLiteral("ListCssCommonStyles"),
        QStringLiteral("MenuCSSLineHeight")};
    return names;
}

const QStringList &TDataActions::DocumentMenus()
{
    static const QStringList names = {
        QStringLiteral("MenuTidy"),          QStringLiteral("MenuDoctype"),       QStringLiteral("MenuForms"),
        QStringLiteral("MenuFrames"),        QStringLiteral("MenuMeta"),          QStringLiteral("MenuTables"),
        QStringLiteral("MenuHeading"),       QStringLiteral("MenuEncoding"),      QStringLiteral("MenuConvert"),
        QStringLiteral("MenuJSSnippets"),    QStringLiteral("MenuPHP"),           QStringLiteral("MenuPHPSnippets"),
        QStringLiteral("MenuToggleBookmarks"), QStringLiteral("MenuGotoBookmarks"), QStringLiteral("MenuSelection"),
        QStringLiteral("MenuCase"),          QStringLiteral("TabsMenu"),          QStringLiteral("MenuConvertChars")};
    return names;
}

void TDataActions::SetItemEnabled(const QString &Name, bool Enabled)
{
    if (FItems)
        FItems->SetItemEnabled(Name, Enabled);
}

void TDataActions::DisableActions()
{
    // Only document commands are disabled, so commands that need no document stay usable.
    static constexpr ActionListId order[] = {ActionListId::alMarkup, ActionListId::alScript, ActionListId::alStandard,
                                             ActionListId::alTools, ActionListId::alCSS};
    for (ActionListId list : order)
        for (TAction *a : FLists[size_t(list)])
            if (a->IsDocumentCommand())
                a->SetEnabled(false);
    for (const QString &name : CssToolbarControls())
        SetItemEnabled(name, false);
    // The status panes are blanked rather than disabled.
    if (FItems)
        for (const char16_t *pane : {u"StatusPanelPosition", u"StatusPanelModified", u"StatusPanelSize",
                                     u"StatusPanelEncoding"})
            FItems->SetItemText(QString::fromUtf16(pane), QString());
    for (const char16_t *name : {u"cbxFind", u"TidyTasksList", u"cmdTidy"})
        SetItemEnabled(QString::fromUtf16(name), false);
    for (const QString &name : DocumentMenus())
        SetItemEnabled(name, false);
    if (Hooks.CloseFindDialog)
        Hooks.CloseFindDialog();
}

void TDataActions::EnableActions()
{
    // Every markup action is enabled whatever its tag, while script, standard and tools actions
    // need IsDocumentCommand. CSS actions are left to RefreshCSSToolbar.
    for (TAction *a : FLists[size_t(ActionListId::alMarkup)])
        a->SetEnabled(true);
    for (ActionListId list : {ActionListId::alScript, ActionListId::alStandard, ActionListId::alTools})
        for (TAction *a : FLists[size_t(list)])
            if (a->IsDocumentCommand())
                a->SetEnabled(true);
    for (const char16_t *name : {u"cbxFind", u"TidyTasksList", u"cmdTidy"})
        SetItemEnabled(QString::fromUtf16(name), true);
    for (const QString &name : DocumentMenus())
        SetItemEnabled(name, true);
    // Repeats TMacroCommands::UpdateStates, so Run, Save and Manager stay disabled while a
    // recording runs.
    const bool recording = Action(ActionId::ActMacroRecord)->Checked();
    for (ActionId id : {ActionId::ActMacroRun, ActionId::ActMacroSave, ActionId::ActMacroManager})
        Action(id)->SetEnabled(!recording);
    // Stays disabled when the HasClosedTabs callback is unset.
    Action(ActionId::ActTabReopenClosed)->SetEnabled(Document.HasClosedTabs && Document.HasClosedTabs());
}

// Puts the CSS toolbar in its state for when no rule is at the caret. The rule-only actions are
// always disabled, the formatting actions and lists follow E, the font edit boxes are disabled and
// cleared, the toggle checks are cleared and the current values are reset.
void TDataActions::SetCssNeutral(bool E)
{
    for (ActionId id : {ActionId::ActCSSDuplicate, ActionId::ActCSSDelete, ActionId::ActCSSBox, ActionId::ActCSSGradient,
                        ActionId::ActCSSTextShadow})
        Action(id)->SetEnabled(false);
    for (ActionId id : {ActionId::ActCSSParagraph, ActionId::ActCSSBold, ActionId::ActCSSItalic,
                        ActionId::ActCSSUnderline, ActionId::ActCSSCenter, ActionId::ActCSSLeft, ActionId::ActCSSRight,
                        ActionId::ActCSSJustify, ActionId::ActCSSTextColor, ActionId::ActCSSBgColor, ActionId::ActCSSLine,
                        ActionId::ActCSSFont})
        Action(id)->SetEnabled(E);
    for (const char16_t *name : {u"ListCSSFont", u"ListCSSFontSize", u"MenuCSSFont", u"ListCssCommonStyles",
                                 u"MenuCSSLineHeight"})
        SetItemEnabled(QString::fromUtf16(name), E);
    // The edit lock is held only while the edit boxes are cleared and is released right after;
    // RefreshCSSToolbar pairs it the same way around its text changes.
    if (Document.SetCssEditLock)
        Document.SetCssEditLock(true);
    for (const char16_t *name : {u"edCSSFont", u"edCSSFontSize"}) {
        SetItemEnabled(QString::fromUtf16(name), false);
        if (FItems)
            FItems->SetItemText(QString::fromUtf16(name), QString());
    }
    if (Document.SetCssEditLock)
        Document.SetCssEditLock(false);
    for (ActionId id : {ActionId::ActCSSBold, ActionId::ActCSSItalic, ActionId::ActCSSUnderline, ActionId::ActCSSLeft,
                        ActionId::ActCSSCenter, ActionId::ActCSSRight, ActionId::ActCSSJustify})
        Action(id)->SetChecked(false);
    if (Document.SetCurrentCssValues)
        Document.SetCurrentCssValues(QString(), QString(), QString());
}

void TDataActions::RefreshCSSToolbar(bool /*InlineCss: not consulted*/)
{
    const std::optional<TActiveDocumentInfo> doc = Document.ActiveDocument ? Document.ActiveDocument() : std::nullopt;
    if (!doc)
        return;
    // A selection's start is used in place of the caret position.
    int pos = doc->SelLength > 0 ? doc->SelStart : doc->CaretPos;
    QString word;
    const int kind = Document.GetCodeData ? Document.GetCodeData(word, false) : 0;
    const TCodeStatusInfo data = Document.CodeStatusData ? Document.CodeStatusData() : TCodeStatusInfo();

    // A rule is read in CSS code, or in HTML code when CodeStatusData reports a valid tag with
    // TagStart above 0, in which case the tag's style attribute is read.
    if (kind == CodeCss || (kind == CodeHtml && data.Valid && data.TagStart > 0)) {
        // The document's text only where the rule is read from it: a script
        // or a large text is not joined for nothing.
        QString text;
        if (kind == CodeCss) {
            text = Document.DocumentText ? Document.DocumentText() : QString();
        } else {
            // The style attribute is edited as a declaration block of its own.
            text = u'{' + ParamValue(data.TagParams, QStringLiteral("style")) + u'}';
            // Position 1 is just after the added '{', inside the block. For example,
            // style="color:red" becomes "{color:red}".
            pos = 1;
        }
        const int ruleStart = Document.FindEnclosingRuleStart ? Document.FindEnclosingRuleStart(text, pos) : 0;
        // A start below 1 means no enclosing rule was found, and the neutral state is applied with
        // everything disabled.
        if (ruleStart < 1) {
            SetCssNeutral(false);
            return;
        }
        QStringList params;
        if (!Document.ParseStyleData || !Document.ParseStyleData(text, ruleStart, params)) {
            SetCssNeutral(false);
            return;
        }
        for (ActionId id : {ActionId::ActCSSParagraph, ActionId::ActCSSBold, ActionId::ActCSSItalic,
                            ActionId::ActCSSUnderline, ActionId::ActCSSCenter, ActionId::ActCSSLeft,
                            ActionId::ActCSSRight, ActionId::ActCSSJustify, ActionId::ActCSSTextColor,
                            ActionId::ActCSSBgColor, ActionId::ActCSSLine, ActionId::ActCSSFont})
            Action(id)->SetEnabled(true);
        for (const QString &name : CssToolbarControls())
            SetItemEnabled(name, true);
        // Duplicate, Delete, Box, Gradient and TextShadow need a real rule in CSS code, so they
        // stay disabled for a style attribute.
        for (ActionId id : {ActionId::ActCSSDuplicate, ActionId::ActCSSDelete, ActionId::ActCSSBox,
                            ActionId::ActCSSGradient, ActionId::ActCSSTextShadow})
            Action(id)->SetEnabled(kind == CodeCss);

        const auto value = [&](const char16_t *property) { return DeclarationValue(params, QString::fromUtf16(property)); };
        // Values must match exactly; a font-weight of "700", for example, leaves Bold unchecked.
        Action(ActionId::ActCSSBold)->SetChecked(value(u"font-weight") == u"bold");
        Action(ActionId::ActCSSItalic)->SetChecked(value(u"font-style") == u"italic");
        Action(ActionId::ActCSSUnderline)->SetChecked(value(u"text-decoration") == u"underline");
        const QString align = value(u"text-align");
        Action(ActionId::ActCSSLeft)->SetChecked(align == u"left");
        Action(ActionId::ActCSSCenter)->SetChecked(align == u"center");
        Action(ActionId::ActCSSRight)->SetChecked(align == u"right");
        Action(ActionId::ActCSSJustify)->SetChecked(align == u"justify");

        if (Document.SetCssEditLock)
            Document.SetCssEditLock(true);
        if (FItems) {
            FItems->SetItemText(QStringLiteral("edCSSFont"), value(u"font-family"));
            FItems->SetItemText(QStringLiteral("edCSSFontSize"), value(u"font-size"));
        }
        if (Document.SetCssEditLock)
            Document.SetCssEditLock(false);
        if (Document.SetCurrentCssValues)
            Document.SetCurrentCssValues(value(u"color"), value(u"background-color"), value(u"line-height"));
        return;
    }
    // In Markdown outside CSS, only Bold and Italic are enabled on top of the neutral state.
    if (doc->DocumentType == DocTypeMarkdown) {
        SetCssNeutral(false);
        Action(ActionId::ActCSSBold)->SetEnabled(true);
        Action(ActionId::ActCSSItalic)->SetEnabled(true);
    } else {
        // The commands then wrap the selection in markup: only where the
        // document's own command states let markup be inserted (HTML text,
        // script, PHP and template code), never in plain text.
        SetCssNeutral(kind == CodeHtml || kind == CodeJavaScript || kind == CodePhp || kind == CodeSmarty);
    }
}

void TDataActions::InitActionsBySettings()
{
    // Export and import are both disabled while an import is pending; an unset hook counts as
    // nothing pending.
    const bool importPending = Hooks.SettingsImportPending && Hooks.SettingsImportPending();
    Action(ActionId::ActExportSettings)->SetEnabled(!importPending);
    Action(ActionId::ActImportSettings)->SetEnabled(!importPending);
    // Each menu check mirrors one setting, except ActAIToolsDisable, which is checked when
    // AIEnableTools is false.
    const struct { ActionId Id; bool Value; } marks[] = {
        {ActionId::ActPreviewToolbar, PreviewToolbar}, {ActionId::ActPreviewRulers, PreviewRulers},
        {ActionId::ActPreviewSynch, PreviewSynch},     {ActionId::ActPreviewTabs, PreviewTabs},
        {ActionId::ActWordWrap, WordWrap},             {ActionId::ActCodeCollapse, CodeCollapse},
        {ActionId::ActCodeCollapse2, CodeCollapse2},   {ActionId::ActMinimap, MiniMap},
        {ActionId::ActURL, ClickableURL},              {ActionId::ActHiddenCharacters, HiddenCharacters},
        {ActionId::ActAutoSpellCheck, SpellAutoCheck}, {ActionId::ActAIToolsDisable, !AIEnableTools},
    };
    for (const auto &m : marks)
        Action(m.Id)->SetChecked(m.Value);
}

void TDataActions::InvokeCodeFeatures(TCodeFeatures Features)
{
    const std::optional<TActiveDocumentInfo> doc = Document.ActiveDocument ? Document.ActiveDocument() : std::nullopt;
    if (!doc)
        return;
    QString word;
    const int kind = Document.GetCodeData ? Document.GetCodeData(word, false) : 0;
    const bool inHtml = kind == CodeHtml;
    // The document text is fetched at most once per call, and only when a step needs it.
    std::optional<QString> textCache;
    const auto text = [&]() -> const QString & {
        if (!textCache)
            textCache = Document.DocumentText ? Document.DocumentText() : QString();
        return *textCache;
    };

    // Loads the tag word into the objects pane only when that pane's action is checked and a word
    // was found in HTML code.
    if (HasCodeFeature(Features, TCodeFeature::cfMarkup) && inHtml &&
        Action(ActionId::ActWinObjects)->Checked() && !word.isEmpty() && Hooks.LoadMarkupTag)
        Hooks.LoadMarkupTag(word);

    if (HasCodeFeature(Features, TCodeFeature::cfInspector) && Action(ActionId::ActInspector)->Checked()) {
        if (inHtml && Hooks.InspectorLoadHtmlTag)
            Hooks.InspectorLoadHtmlTag(text());
        else if (kind == CodeCss && Hooks.InspectorLoadCss)
            Hooks.InspectorLoadCss(text(), doc->CaretPos, false);
    }

    if (HasCodeFeature(Features, TCodeFeature::cfExplorer)) {
        int lang = kind;
        // A PHP document with no selection at the very start, whose text begins with "<?", is
        // outlined as PHP even though the caret reads as HTML. A Markdown document always uses the
        // Markdown outline.
        if (inHtml && doc->DocumentType == DocTypePHP && doc->SelStart == 0 && doc->SelLength == 0 &&
            text().startsWith(u"<?"))
            lang = CodePhp;
        if (doc->DocumentType == DocTypeMarkdown)
            lang = OutlineMarkdown;
        const bool shown = Action(ActionId::ActCodeExplorer)->Checked();
        bool rebuilt = false;
        // When the outline accepts a new language, it is rebuilt once with true, and the step
        // below then does not rebuild it again.
        if (shown && Hooks.OutlineCurrentLang && Hooks.OutlineSetCurrentLang && lang != Hooks.OutlineCurrentLang() &&
            Hooks.OutlineSetCurrentLang(lang)) {
            if (Hooks.OutlineExecute)
                Hooks.OutlineExecute(true);
            rebuilt = true;
        }
        // The text's change flag is read and cleared whether or not the
        // outline is shown.
        const bool sourceChanged = Document.TakeSourceHasChanged && Document.TakeSourceHasChanged();
        // Without a language switch, the outline is rebuilt when the document is not the current
        // child, passing true, or when its text has changed.
        if (shown && !rebuilt && (!doc->IsCurrChild || sourceChanged) && Hooks.OutlineExecute)
            Hooks.OutlineExecute(!doc->IsCurrChild);
    }

    if (HasCodeFeature(Features, TCodeFeature::cfCssToolbar))
        RefreshCSSToolbar(false);
    if (HasCodeFeature(Features, TCodeFeature::cfCssPreview) && Hooks.PreviewCssRuleAtCaret)
        Hooks.PreviewCssRuleAtCaret();
    // Autocomplete is started as if a space (character 32) had been typed.
    if (HasCodeFeature(Features, TCodeFeature::cfAutoComplete) && Hooks.ExecAutoComplete)
        Hooks.ExecAutoComplete(QChar(32));
    if (HasCodeFeature(Features, TCodeFeature::cfCssRelated))
        SetItemEnabled(QStringLiteral("cmdRelatedStyles"), inHtml && !word.isEmpty());

    // The steps of every call.
    word = word.toLower();
    // Tag comparisons below use the lower-cased word. The CSS toolbar is asked to show, only with
    // AutoToolbar on, for CSS code or a CSS, SASS or LESS document.
    if (AutoToolbar && FItems)
        FItems->RequestCssToolbarVisibility(kind == CodeCss || doc->DocumentType == DocTypeCSS ||
                                            doc->DocumentType == DocTypeSASS || doc->DocumentType == DocTypeLESS);

    Action(ActionId::ActUpdateImageSize)->SetEnabled(inHtml && word == u"img");

    TAction *linked = Action(ActionId::ActOpenLinkedFile);
    const bool linkTag = inHtml && (word == u"img" || word == u"a" || word == u"link" || word == u"script");
    // In PHP code the command opens the file at the cursor; on an img, a, link or script tag, its
    // caption names what will be opened.
    linked->SetEnabled(kind == CodePhp || linkTag);
    if (kind == CodePhp)
        linked->SetCaption(strOpenFileAtCursor);
    else if (linkTag)
        linked->SetCaption(word == u"img" ? strOpenSourceImage : word == u"a" ? strOpenLink : strOpenLinkFile);

    // Reset on every call, so RunActionRef and Edit This Tag act only on the tag now under the
    // caret.
    ActionRef = nullptr;
    if (inHtml) {
        static const struct { const char16_t *Tag; ActionId Dialog; } byName[] = {
            {u"a", ActionId::ActHTMLLink},         {u"img", ActionId::ActHTMLImage},
            {u"hr", ActionId::ActHTMLLine},        {u"ul", ActionId::ActHTMLList},
            {u"ol", ActionId::ActHTMLList},        {u"table", ActionId::ActHTMLTable},
            {u"td", ActionId::ActHTMLCell},        {u"th", ActionId::ActHTMLCell},
            {u"form", ActionId::ActHTMLForm},      {u"iframe", ActionId::ActHTMLIFrame},
            {u"textarea", ActionId::ActHTMLTextArea}, {u"select", ActionId::ActHTMLListBox},
        };
        // Each tag word appears once in the table, with ul/ol and td/th sharing a dialog, so at
        // most one entry sets ActionRef.
        for (const auto &entry : byName)
            if (word == QStringView(entry.Tag))
                ActionRef = Action(entry.Dialog);
        TCaretTag tag;
        // link and input need their attributes. A link edits as a style-sheet link only when its
        // lower-cased, unquoted attributes contain rel=stylesheet and type=text/css. An input
        // picks its dialog by type, and a missing type counts as a text box.
        if ((word == u"link" || word == u"input") && Document.ReadTagAtCaret && Document.ReadTagAtCaret(tag)) {
            if (word == u"link") {
                QStringList lower;
                for (const QString &line : tag.Params)
                    lower << ListLineName(line).trimmed().toLower() + u'=' + Unquoted(ListLineValue(line)).toLower();
                const QString attributes = lower.join(u'\n');
                if (attributes.contains(u"rel=stylesheet") && attributes.contains(u"type=text/css"))
                    ActionRef = Action(ActionId::ActHTMLSSLink);
            } else {
                const QString type = ParamValue(tag.Params, QStringLiteral("type")).trimmed().toLower();
                if (type.isEmpty() || type == u"text" || type == u"password" || type == u"file")
                    ActionRef = Action(ActionId::ActHTMLTextBox);
                else if (type == u"checkbox")
                    ActionRef = Action(ActionId::ActHTMLCheckBox);
                else if (type == u"radio")
                    ActionRef = Action(ActionId::ActHTMLRadioButt);
                else if (type == u"button" || type == u"submit" || type == u"reset")
                    ActionRef = Action(ActionId::ActHTMLButton);
                else if (type == u"image")
                    ActionRef = Action(ActionId::ActHTMLFmImage);
                else if (type == u"hidden")
                    ActionRef = Action(ActionId::ActHTMLHidden);
            }
        }
    }
    // Edit This Tag is enabled exactly when a dialog was found above.
    Action(ActionId::ActEditThisTag)->SetEnabled(ActionRef != nullptr);

    Action(ActionId::ActFindDeclaration)->SetEnabled(kind == CodePhp);
    // Listeners get the raw code type, which is 0 when GetCodeData is unset.
    if (Hooks.RaiseUpdateCodeTypeSignal)
        Hooks.RaiseUpdateCodeTypeSignal(kind);
}
