/*
 * FakeMainWindow records each push the action module makes (enabled states, texts, pane styles,
 * CSS toolbar requests) in public fields that the tests read back. It answers the module's queries
 * from fields the tests set. FakeDocument holds one document's state, and Install puts lambdas
 * that capture it into the module's document host, so the module reads and changes that state
 * through the host. The lambdas capture this, so the FakeDocument must outlive the module's use of
 * them.
 */
#pragma once
// Fakes of the action module's surroundings: the main window's named items
// and the active document with its code context, answering from small
// fixtures set by the tests.
#include "actionshost.h"
#include "dataactions.h"

#include <QHash>
#include <QMap>
#include <QSet>
#include <QStringList>

struct FakeBarItem
{
    TBarItemKind Kind = TBarItemKind::None;
    QString Menu;      // the sub-menu holding it
    QString Caption;   // sub-menus
    int Category = -1;
    TAction *Action = nullptr;
};

class FakeMainWindow : public TMainWindowItems
{
public:
    QHash<QString, bool> Enabled;  // last state pushed per name
    QHash<QString, QString> Texts;
    // Color defaults to WindowTextColor, so an item that was never styled compares as plain.
    struct Style { bool Bold = false; int Color = WindowTextColor; };
    QHash<QString, Style> Styles;
    bool WhiteStatusFont = false;
    // Keyed by item name; value() on a name that is not there gives a FakeBarItem of kind None.
    QMap<QString, FakeBarItem> Bar;
    int Categories = 10;
    bool Loading = false;
    QList<bool> CssToolbarRequests;

    void SetItemEnabled(const QString &Name, bool E) override { Enabled[Name] = E; }
    void SetItemText(const QString &Name, const QString &Text) override { Texts[Name] = Text; }
    QString ItemText(const QString &Name) const override { return Texts.value(Name); }
    void SetStatusPaneStyle(const QString &Name, bool Bold, int Color) override { Styles[Name] = {Bold, Color}; }
    bool StatusBarFontIsWhite() const override { return WhiteStatusFont; }
    TBarItemKind BarItemKind(const QString &Name) const override { return Bar.value(Name).Kind; }
    void PlaceActionItem(const QString &MenuName, const QString &ItemName, int Category, TAction *Action) override
    {
        // operator[] adds an entry when the name is new. Only such a new entry becomes a Button in
        // MenuName. An existing item, such as a sub-menu, keeps its kind and menu, and only its
        // category and action change.
        FakeBarItem &item = Bar[ItemName];
        if (item.Kind == TBarItemKind::None) {
            item.Kind = TBarItemKind::Button;
            item.Menu = MenuName;
        }
        item.Category = Category;
        item.Action = Action;
    }
    void AddSubMenu(const QString &MenuName, const QString &ItemName, const QString &Caption, int Category) override
    {
        // Replaces any earlier entry with this name as a whole.
        Bar[ItemName] = {TBarItemKind::SubMenu, MenuName, Caption, Category, nullptr};
    }
    void RemoveBarItem(const QString &Name) override { Bar.remove(Name); }
    int BarCategoryCount() const override { return Categories; }
    bool DocksLoading() const override { return Loading; }
    void RequestCssToolbarVisibility(bool Visible) override { CssToolbarRequests << Visible; }
};

// The style-sheet reading as the code intelligence does it, enough for the
// fixtures: blocks without nesting, declarations split at ";".
inline int FakeFindEnclosingRuleStart(const QString &Text, int Position)
{
    // Returns the offset just past the last "{" before Position, or 0 when there is none or a
    // later "}" closes it. For "a{color:red}b{x:1" with Position at the end: open 13, close 11,
    // result 14. With Position 12: open 1, close 11, result 0.
    const QString head = Text.left(Position);
    const qsizetype open = head.lastIndexOf(u'{');
    const qsizetype close = head.lastIndexOf(u'}');
    if (open < 0 || open < close)
        return 0;
    return int(open) + 1;
}

inline bool FakeParseStyleData(const QString &Text, int StyleStart, QStringList &Params)
{
    // Reads from StyleStart to the next "}". With no "}", the result is false and Params is left
    // untouched.
    const qsizetype close = Text.indexOf(u'}', StyleStart);
    if (close < 0)
        return false;
    const QString block = Text.mid(StyleStart, close - StyleStart);
    for (const QString &decl : block.split(u';', Qt::SkipEmptyParts)) {
        const qsizetype colon = decl.indexOf(u':');
        if (colon > 0)
            Params << decl.left(colon).trimmed().toLower() + u'=' + decl.mid(colon + 1).trimmed();
    }
    return true;
}

// One document with the caret at the "|" of its fixture text.
struct FakeDocument
{
    bool Open = false;
    TActiveDocumentInfo Info;
    QString Text;
    int Kind = 0;
    QString Word;
    TCodeStatusInfo Status;
    bool TagReadable = false;
    TCaretTag Tag;
    bool SourceChanged = false;
    bool ClosedTabs = false;
    QList<bool> EditLocks;
    QStringList CssValues; // text colour, background colour, line height of the last refresh
    int CodeDataCalls = 0;

    // Text with "|" marking the caret (removed), document type.
    void Load(int DocumentType, const QString &Fixture)
    {
        Open = true;
        // Resetting Info keeps caret values from an earlier fixture from carrying over.
        Info = {};
        Info.DocumentType = DocumentType;
        Text = Fixture;
        const qsizetype caret = Text.indexOf(u'|');
        // Only the first "|" is removed. For "a{|}", Text becomes "a{}" with CaretPos and SelStart
        // 2. Without a "|", both keep the values of a reset Info.
        if (caret >= 0) {
            Text.remove(caret, 1);
            Info.CaretPos = Info.SelStart = int(caret);
        }
    }

    void Install(TDataActions &Module)
    {
        TActionsDocumentHost &h = Module.Document;
        h.ActiveDocument = [this]() -> std::optional<TActiveDocumentInfo> {
            // A closed document gives nullopt, which the module sees as no active document.
            if (!Open)
                return std::nullopt;
            return Info;
        };
        h.DocumentText = [this] { return Text; };
        h.GetCodeData = [this](QString &W, bool) {
            // The bool argument is ignored; CodeDataCalls lets tests count how often the module
            // asks.
            ++CodeDataCalls;
            W = Word;
            return Kind;
        };
        h.CodeStatusData = [this] { return Status; };
        h.ReadTagAtCaret = [this](TCaretTag &T) {
            if (!TagReadable)
                return false;
            T = Tag;
            return true;
        };
        h.FindEnclosingRuleStart = FakeFindEnclosingRuleStart;
        h.ParseStyleData = FakeParseStyleData;
        h.TakeSourceHasChanged = [this] {
            const bool was = SourceChanged;
            // The flag is cleared on read, so a second call gives false until a test sets it
            // again.
            SourceChanged = false;
            return was;
        };
        h.HasClosedTabs = [this] { return ClosedTabs; };
        // Every call is kept in order, not only the last state.
        h.SetCssEditLock = [this](bool L) { EditLocks << L; };
        h.SetCurrentCssValues = [this](const QString &C, const QString &B, const QString &L) {
            CssValues = {C, B, L};
        };
    }
};
