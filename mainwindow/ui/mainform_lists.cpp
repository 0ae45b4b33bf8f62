// The main window's list menus that act on the active document (new
// documents, doctypes, encodings, the CSS toolbar's lists, macros, related
// styles, spelling suggestions, browsers) and the editor's popup menu.
#include "mainform.h"

#include "childform.h"
#include "childformmanager.h"
#include "cmd_css.h"
#include "cmd_preview.h"
#include "editprocs_css.h"
#include "editprocs_html.h"
#include "macros.h"
#include "macrosedit.h"
#include "newdocuments.h"
#include "qf_documents.h"
#include "qf_editor.h"
#include "spelling.h"
#include "actionbinder.h"
#include "dataactions.h"

#include "constants.h"
#include "storedlists.h"

#include "easyedit.h"
#include "easyeditwidget.h"
#include "easysource.h"

#include <QComboBox>
#include <QFileInfo>
#include <QMenu>

namespace {

// This entry is shown when there are no related style rules, so the menu is never empty. Clicking
// it passes index 0 to OpenRelatedCssRule.
const QString NotApplicable = QStringLiteral("(n/a)");

// Keeps the stored lines' order, so a menu index is also an index into the stored list that
// ValueAt reads.
QStringList Names(const QStringList &Lines)
{
    QStringList names;
    for (const QString &line : Lines)
        names << ListLineName(line);
    return names;
}

// An index outside the list, such as -1 or the list's size, gives an empty string. The click
// handlers treat empty as nothing to do.
QString ValueAt(const QStringList &Lines, int Index)
{
    return Index >= 0 && Index < Lines.size() ? ListLineValue(Lines.at(Index)) : QString();
}

} // namespace

// Index 0, "default", is applied as an empty value, and the other entries are applied as they
// stand.
const QStringList &CssLineSpacings()
{
    static const QStringList list = {QStringLiteral("default"), QStringLiteral("normal"), QStringLiteral("1"),
                                     QStringLiteral("1.15"),    QStringLiteral("1.5"),    QStringLiteral("2"),
                                     QStringLiteral("2.5"),     QStringLiteral("3")};
    return list;
}

// Fills Entries for a list this window owns, in the order DocumentListClick later indexes.
// NewDocList and LstRelatedStyles append to Entries, while the other lists replace it. An unknown
// name returns false and leaves Entries untouched.
bool TQuarnfold::DocumentListEntries(const QString &ListName, QStringList &Entries)
{
    if (ListName == u"NewDocList") {
        for (const QString &type : std::as_const(Environment.NewDocTypes.Items))
            Entries << NewDocTypeDescription(type.trimmed());
    } else if (ListName == u"ListDoctype") {
        Entries = Names(Environment.Doctypes.Items);
    } else if (ListName == u"ListEncoding") {
        Entries = Names(Environment.Encodings.Items);
    } else if (ListName == u"ListCssCommonStyles") {
        Entries = Names(Environment.CommonStyles.Items);
    } else if (ListName == u"CSSLineSpacingList") {
        Entries = CssLineSpacings();
    } else if (ListName == u"ListMacros") {
        // The macros are reloaded from their file each time, so the list matches the file and not
        // an earlier read.
        Macros().LoadMacrosFromFile();
        for (const TRecMacrosSignature &m : Macros().ReadMacrosTitles())
            Entries << m.Name;
    } else if (ListName == u"LstRelatedStyles") {
        // The related rules are collected afresh first. A rule that comes from a file is shown as
        // "name [file name]" without its folder.
        CollectRelatedCssRules();
        for (const TStyleSelector &rule : std::as_const(CSSSettings.ssRelatedStyles))
            Entries << (rule.FileName.isEmpty()
                            ? rule.Name
                            : rule.Name + QStringLiteral(" [") + QFileInfo(rule.FileName).fileName() + u']');
        if (Entries.isEmpty())
            Entries << NotApplicable;
    } else if (ListName == u"SuggestionMenuList") {
        // The suggestions are those PopupMenuPopup stored for the misspelled word.
        Entries = FSuggestions;
    } else {
        return false;
    }
    return true;
}

// Acts on the entry at Index in the named list. It returns true for every list it owns, even when
// the index is out of range or the action is skipped, and false only for an unknown name.
bool TQuarnfold::DocumentListClick(const QString &ListName, int Index)
{
    if (ListName == u"NewDocList") {
        if (Index >= 0 && Index < Environment.NewDocTypes.Items.size()) {
            const QString type = Environment.NewDocTypes.Items.at(Index).trimmed();
            // The new document is named "*." plus the type's extension and starts with that type's
            // template text.
            NewDocumentWithText(QStringLiteral("*.") + NewDocTypeExtension(type), NewDocTypeTemplateText(type), false);
        }
    } else if (ListName == u"ListDoctype") {
        QString doctype = ValueAt(Environment.Doctypes.Items, Index);
        // A literal backslash-n in a stored doctype becomes a CRLF line break before it is
        // inserted.
        doctype.replace(QStringLiteral("\\n"), QStringLiteral("\r\n"));
        if (TEasyEdit *e = GetActiveEditor(); e && !doctype.isEmpty())
            InsertDoctype(*e, doctype);
    } else if (ListName == u"ListEncoding") {
        const QString charset = ValueAt(Environment.Encodings.Items, Index);
        if (!charset.isEmpty() && GetActiveEditor())
            SetMetaCharset(charset);
    } else if (ListName == u"ListCssCommonStyles") {
        const QString style = ValueAt(Environment.CommonStyles.Items, Index);
        // A stored style such as "color: red" is split at its first colon into the property
        // "color" and the value "red". A style with no colon, or with one in first place, is
        // skipped.
        const qsizetype colon = style.indexOf(u':');
        if (colon > 0)
            ApplyCssToolbarValue(style.left(colon).trimmed(), style.mid(colon + 1).trimmed(), true);
    } else if (ListName == u"ListCSSFont") {
        const QStringList fonts = CssFontList();
        if (Index >= 0 && Index < fonts.size()) {
            // Index 0 of the font list stands for no family, so both the edit text and the applied
            // value are empty.
            const QString family = Index == 0 ? QString() : fonts.at(Index);
            if (auto *box = qobject_cast<QComboBox *>(BoxByName(QStringLiteral("edCSSFont")))) {
                // The box's signals are blocked while its text is set here, so the value is
                // applied only through the call below.
                const QSignalBlocker quiet(box);
                box->setEditText(family);
            }
            ApplyCssToolbarValue(QStringLiteral("font-family"), family, true);
        }
    } else if (ListName == u"CSSLineSpacingList") {
        if (Index >= 0 && Index < CssLineSpacings().size())
            ApplyCssToolbarValue(QStringLiteral("line-height"), Index == 0 ? QString() : CssLineSpacings().at(Index),
                                 false, QStringLiteral("normal"));
    } else if (ListName == u"ListMacros") {
        Macros().LoadMacrosFromFile();
        const TArrMacrosSignature macros = Macros().ReadMacrosTitles();
        TChildForm *w = DocumentManager().ActiveChild();
        // A macro plays only in an active document with an editor and edit source that is neither
        // recording nor playing. Otherwise nothing happens, and the list still counts as handled.
        if (Index < 0 || Index >= macros.size() || !w || !w->Editor || !w->EditSource()
            || w->EditSource()->MacroState() != TEasyEditSourceMacroState::csNoAction)
            return true;
        QString title = macros.at(Index).Name;
        TEasyUndoList list;
        bool saveAfter = false;
        if (!Macros().ReadMacro(title, -1, list, saveAfter))
            return true;
        // The macro's undo list is copied into the document's macro list and played once. The
        // document is saved afterwards only when the macro asks for it.
        CopyUndoList(list, w->EditSource()->MacroList());
        PlayMacro(w->Editor->Editor(), 1, false);
        if (saveAfter)
            SaveActiveDocument();
        // The title is recorded as last used only after the macro has been read and played.
        MacroSettings.gsMacroLastUsed = title;
    } else if (ListName == u"LstRelatedStyles") {
        OpenRelatedCssRule(Index);
    } else if (ListName == u"SuggestionMenuList") {
        if (TEasyEdit *e = GetActiveEditor(); e && Index >= 0 && Index < FSuggestions.size())
            e->SetSelText(FSuggestions.at(Index));
    } else if (ListName == u"LstPreviewMenu") {
        const QString program = ValueAt(Environment.Browsers.Items, Index);
        if (!program.isEmpty() && DocumentManager().ActiveChild())
            ExecFilePreview(program);
    } else {
        return false;
    }
    return true;
}

// Refills the common-styles box from the stored list with its signals blocked and no entry
// selected. The activated handler is connected only once, guarded by the listConnected property,
// so repeated fills do not stack handlers. It acts only when the chosen item is the text the box
// now shows.
void TQuarnfold::FillCssToolbarBoxes()
{
    if (auto *box = qobject_cast<QComboBox *>(BoxByName(QStringLiteral("ListCssCommonStyles")))) {
        const QSignalBlocker quiet(box);
        box->clear();
        QStringList names;
        DocumentListEntries(QStringLiteral("ListCssCommonStyles"), names);
        box->addItems(names);
        box->setCurrentIndex(-1);
        box->setInsertPolicy(QComboBox::NoInsert);
        if (!box->property("listConnected").toBool()) {
            box->setProperty("listConnected", true);
            connect(box, &QComboBox::activated, this, [this, box](int Index) {
                if (Index >= 0 && box->itemText(Index) == box->currentText())
                    DocumentListClick(QStringLiteral("ListCssCommonStyles"), Index);
            });
        }
    }
}

void TQuarnfold::PopupMenuPopup(QMenu *Popup)
{
    // What the menu hides while it shows comes back when it closes, so the
    // shared commands stay visible in the menus of the menu bar.
    if (!Popup->property("popupRules").toBool()) {
        // The restore handler is connected once per menu, marked by the popupRules property.
        Popup->setProperty("popupRules", true);
        connect(Popup, &QMenu::aboutToHide, this, [this] {
            for (const QPointer<QAction> &a : std::as_const(FPopupHidden))
                if (a)
                    a->setVisible(true);
            FPopupHidden.clear();
        });
    }
    // Without an active editor, the menu shows with nothing hidden.
    TChildForm *w = DocumentManager().ActiveChild();
    if (!w || !w->Editor)
        return;
    // Every action this lambda hides is remembered in FPopupHidden so the aboutToHide handler can
    // show it again.
    const auto show = [this](QAction *A, bool Visible) {
        if (!A)
            return;
        A->setVisible(Visible);
        if (!Visible)
            FPopupHidden << A;
    };
    // Each of these context commands appears in the popup only while it is enabled.
    for (const char16_t *name : {u"ActUpdateImageSize", u"ActOpenLinkedFile", u"ActEditThisTag", u"ActFindDeclaration"})
        if (QAction *a = FBinder->QActionFor(QString::fromUtf16(name)))
            show(a, a->isEnabled());
    if (QMenu *related = MenuByName(QStringLiteral("cmdRelatedStyles")))
        show(related->menuAction(), related->menuAction()->isEnabled());
    QMenu *suggestions = MenuByName(QStringLiteral("SuggestionsMenu"));
    if (!suggestions)
        return;
    // The suggestions submenu is hidden and the old suggestions are cleared first, so a stale list
    // never appears.
    show(suggestions->menuAction(), false);
    FSuggestions.clear();
    if (!SpellAutoCheck)
        return;
    TEasyEdit &e = w->Editor->Editor();
    const QString word = GetWordAtPointWithDelimiters(e, e.CurrentPosition(), true);
    ISpellService *checker = SpellService();
    // There are no suggestions when there is no word at the caret, a selection exists, no spell
    // checker is loaded, or the word is spelled correctly.
    if (word.isEmpty() || e.SelLength() > 0 || !checker || !checker->IsLoaded() || checker->Check(word))
        return;
    MarkWordWithDelimiters(e);
    // Suggestions are looked up only after the word at the caret has been marked in the editor. A
    // chosen suggestion is later written with SetSelText.
    FSuggestions = checker->Suggest(word);
    suggestions->menuAction()->setVisible(true);
    // The submenu action was added to FPopupHidden by the hide above, so it is taken out of that
    // list again now that it is shown.
    FPopupHidden.removeAll(suggestions->menuAction());
    // The disabled "no suggestions" entry is visible only when the checker offers nothing for the
    // misspelled word.
    if (QAction *none = FWindowCommands.value(QStringLiteral("cmdNoSuggestions"))) {
        none->setVisible(FSuggestions.isEmpty());
        none->setEnabled(false);
    }
}
