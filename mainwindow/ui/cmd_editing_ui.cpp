/*
 * Binds the main window's editing, comment, PHP, bookmark, tab and macro commands to the active
 * document, and arranges document panels among tab zones. Most commands look up the active child
 * form or editor when they run and return early when there is none. Context-driven commands read
 * the code kind through ActiveContext, and its result picks the comment style, the PHP insertion
 * form and the linked-file lookup. The tab commands move panels with MovePanel and size the
 * splitter with EqualSizes; TileDocuments first calls ResetDocumentTabs, so every split starts
 * from a single zone.
 */
#include "cmd_editing_ui.h"

#include "childform.h"
#include "childformmanager.h"
#include "cmd_editing.h"
#include "cmd_everyday_ui.h"
#include "cmd_everyday.h"
#include "codecontext.h"
#include "constants.h"
#include "dataactions.h"
#include "datamain.h"
#include "documentarea.h"
#include "easyedit.h"
#include "easyeditwidget.h"
#include "easysource.h"
#include "editprocs.h"
#include "editprocs_html.h"
#include "hooks.h"
#include "langutil_markup.h"
#include "macros.h"
#include "macrosedit.h"
#include "qf_documents.h"
#include "qf_editor.h"
#include "rtfedit.h"
#include "statushelpers.h"

#include <QApplication>
#include <QClipboard>
#include <QMainWindow>
#include <QMenu>
#include <QRadioButton>
#include <QSpinBox>
#include <QSplitter>
#include <QStatusBar>
#include <QUrl>

// Empty until it is installed; OpenLinkedFile passes it to both linked-file lookups.
std::function<QString(const QString &Name)> ResolveInProjectHook;

namespace {

TChildForm *Active() { return DocumentManager().ActiveChild(); }


// The code context of the active document: its kind, its word and the
// token before the caret (an invalid context gives 0).
int ActiveContext(QString &Word, QString &TokenPrev)
{
    TChildForm *w = Active();
    if (!w)
        return 0;
    const int kind = w->GetCodeData(Word);
    // When the cached code data is not valid, 0 is returned and TokenPrev keeps the value the
    // caller passed, so callers treat it as an unknown context.
    if (!w->CodeDataCache.Data().Valid)
        return 0;
    TokenPrev = w->CodeDataCache.Data().TokenPrev;
    return kind;
}

// Moves Panel into Zone as its last tab.
void MovePanel(TDocumentPanel *Panel, TDocumentTabZone *Zone)
{
    // Nothing happens when the panel is not in a tab zone or is already in Zone, so moving every
    // panel into the first zone leaves that zone's own panels in place.
    auto *old = qobject_cast<TDocumentTabZone *>(Panel->TabZone());
    if (!old || old == Zone)
        return;
    // Caption and hint are read before the move and set again after it, because the tab is
    // re-added with empty text.
    const QString caption = Panel->Caption(), hint = Panel->Hint();
    {
        // Signals of both zones are blocked while the tab leaves one zone and enters the other, so
        // no tab change is reported for the in-between state.
        const QSignalBlocker b1(old), b2(Zone);
        old->removeTab(old->indexOf(Panel));
        Zone->addTab(Panel, QString());
    }
    Panel->SetCaptionAndHint(caption, hint);
}

void EqualSizes(QWidget *Zone)
{
    // Only a zone inside a QSplitter is resized. Each pane gets the splitter's width (or its
    // height, for a vertical one) divided by the pane count, with a minimum of 1 pixel: 900 pixels
    // over 3 panes gives 300 each.
    if (auto *s = qobject_cast<QSplitter *>(Zone ? Zone->parentWidget() : nullptr)) {
        const int total = s->orientation() == Qt::Horizontal ? s->width() : s->height();
        s->setSizes(QList<int>(s->count(), std::max(total / std::max(s->count(), 1), 1)));
    }
}

void ShowActive()
{
    // Brings the active document forward and focuses its editor once the panels have moved.
    if (TChildForm *w = Active()) {
        w->Show();
        if (w->Editor)
            w->Editor->setFocus();
    }
}

void OpenLinkedFile()
{
    TChildForm *w = Active();
    if (!w || !w->Editor)
        return;
    QString word, prev;
    const int kind = ActiveContext(word, prev);
    word = word.toLower();
    TCustomEasyEdit &e = w->Editor->Editor();
    TLinkedFileStep step;
    // img counts only in context kind 1, while script, a and link are matched in any context. The
    // tag around the caret must carry the attribute that LinkedFileAttribute names for that tag,
    // or nothing opens.
    if ((kind == 1 && word == QLatin1String("img")) || word == QLatin1String("script") || word == QLatin1String("a") ||
        word == QLatin1String("link")) {
        TTagData tag;
        QStringList params;
        const QString attr = LinkedFileAttribute(word);
        if (!ReadTagAroundCaret(e, tag, params) || !HasTagParam(params, attr))
            return;
        step = LinkedFileStep(word, GetTagParamValue(tag, attr), w->FName, ResolveInProjectHook);
    } else if (kind == 6) {
        const QPoint caret = e.EditSource()->CurrentPosition();
        const QString line = e.Lines()->GetStr(caret.y());
        step = PhpLinkedFileStep(PhpPathAtCaret(line, e.GetRealChar(caret.y(), caret.x())), w->FName,
                                 ResolveInProjectHook);
    }
    // Web targets and local files go to the system's handler, and documents open in the editor. A
    // target that is not found or is refused shows the file-not-found message, with %s replaced by
    // the target.
    switch (step.Kind) {
    case TLinkedFileStep::Nothing: break;
    case TLinkedFileStep::OpenUrl: ShellOpenReportErrors(step.Target); break;
    case TLinkedFileStep::OpenFile: ShellOpenReportErrors(QUrl::fromLocalFile(step.Target).toString()); break;
    case TLinkedFileStep::OpenDocument: OpenFile(step.Target); break;
    case TLinkedFileStep::NotFound:
    case TLinkedFileStep::Refused:
        DocumentPrompt(TDocPromptKind::Information,
                       QString::fromUtf16(MsgFileNotFound).replace(QStringLiteral("%s"), step.Target), dpbOk);
        break;
    }
}

void RunMacroManager(QWidget *MainWindow)
{
    // The dialog starts from the stored macro settings, and they are written back only when it is
    // accepted; cancelling leaves them unchanged.
    TfmMacrosEdit dlg(MainWindow);
    dlg.gsLastUsed = MacroSettings.gsMacroLastUsed;
    dlg.giRunTimes = MacroSettings.giMacroRunTimes;
    dlg.gbRunTimes = MacroSettings.gbMacroRunTimes;
    if (dlg.exec() != QDialog::Accepted)
        return;
    // The chosen macro is copied into the active document's macro list and played there as many
    // times as the spin box says, or to the end of the file when that option is checked. With no
    // active editor nothing plays, but the settings are still stored.
    if (TChildForm *w = Active(); w && w->Editor) {
        CopyUndoList(dlg.MacroList, w->EditSource()->MacroList());
        PlayMacro(w->Editor->Editor(), dlg.sedRunCnt->value(), dlg.rbEndOfFile->isChecked());
        if (dlg.gbSaveMacroAfterExec)
            SaveAfterMacro();
    }
    MacroSettings.gsMacroLastUsed = dlg.gsLastUsed;
    MacroSettings.giMacroRunTimes = dlg.giRunTimes;
    MacroSettings.gbMacroRunTimes = dlg.gbRunTimes;
}

} // namespace

// ---------------------------------------------------------------------------
// Tabs

void ResetDocumentTabs()
{
    // Does nothing without a main document area. Otherwise every panel moves into the first tab
    // zone, and then the area is tidied.
    TDocumentArea *area = TDocumentArea::Main();
    if (!area)
        return;
    TDocumentTabZone *first = area->FirstTabZone();
    const QList<TDocumentPanel *> panels = area->Panels();
    for (TDocumentPanel *p : panels)
        MovePanel(p, first);
    area->Tidy();
    ShowActive();
}

void TileDocuments(bool Rows, int Count)
{
    TDocumentArea *area = TDocumentArea::Main();
    if (!area)
        return;
    // Starting from a single zone lets the splits below share out the panels in tab order.
    ResetDocumentTabs();
    const QList<TDocumentPanel *> panels = area->Panels();
    const int m = int(panels.size());
    // With fewer than two documents, or a Count below two, the documents stay in the single zone.
    const int n = std::min(Count, m);
    if (n < 2)
        return;
    const Qt::Orientation o = Rows ? Qt::Vertical : Qt::Horizontal;
    // Each new zone goes right after the first one, so the last share is
    // made first and the shares end up in tab order.
    TDocumentTabZone *zone = nullptr;
    for (int j = n - 1; j >= 1; --j) {
        // A share runs from j*m/n up to (j+1)*m/n. For 5 panels in 3 zones, j=2 gives panels 3-4
        // and j=1 gives panels 1-2, which leaves panel 0 in the first zone.
        const int from = j * m / n, to = (j + 1) * m / n;
        zone = area->SplitPanel(panels[from], o);
        // The split makes a zone that holds the share's first panel, and the rest of the share is
        // moved in after it; a failed split stops the moves.
        for (int k = from + 1; k < to && zone; ++k)
            MovePanel(panels[k], zone);
    }
    // The last zone created gives the splitter whose panes are made equal.
    EqualSizes(zone);
    ShowActive();
}

void CloneDocumentView(int Mode)
{
    TChildForm *w = Active();
    if (!w)
        return;
    TChildForm *view = nullptr;
    // Mode 0 adds the new view as another tab in the source's zone, or docks it when the source
    // has no panel in the main area.
    if (Mode == 0) {
        view = new TChildForm(w);
        TDocumentArea *area = TDocumentArea::Main();
        if (area && w->Panel()) {
            TDocumentPanel *panel = area->AddPanel(view, qobject_cast<TDocumentTabZone *>(w->Panel()->TabZone()));
            panel->SetCaptionAndHint(DocumentPanelCaption(view), DocumentPanelHint(view));
            view->show();
            view->FormShow();
            panel->ShowPanel();
            DocumentTabsChanged = true;
        } else {
            DockDocumentWindow(view, false);
        }
    } else {
        // Mode 1 splits with horizontal orientation (side by side) and mode 2 with vertical
        // orientation (one below the other).
        view = CreateSplitView(w, Mode == 1 ? Qt::Horizontal : Qt::Vertical);
        if (view && view->Panel())
            EqualSizes(view->Panel()->TabZone());
    }
    if (view) {
        // The new view becomes the active child, so later commands act on it.
        DocumentManager().SetActiveChild(view);
        if (view->Editor)
            view->Editor->setFocus();
    }
}

// ---------------------------------------------------------------------------

void BindEditingCommands(TDataActions &Actions, QWidget *MainWindow)
{
    // Basic edit commands.
    Actions.Bind(QStringLiteral("ActUndo"), [&Actions](TAction &) {
        // After undoing, the Undo and Redo commands are enabled by what the editor can still do,
        // and the status bar shows whether the text is still modified.
        TEasyEdit *e = GetActiveEditor();
        if (!e)
            return;
        e->Undo();
        Actions.Action(ActionId::ActUndo)->SetEnabled(e->CanUndo());
        Actions.Action(ActionId::ActRedo)->SetEnabled(e->CanRedo());
        ShowStatusModified(e->EditSource()->Modified());
    });
    Actions.Bind(QStringLiteral("ActRedo"), [&Actions](TAction &) {
        TEasyEdit *e = GetActiveEditor();
        if (!e)
            return;
        e->Redo();
        Actions.Action(ActionId::ActUndo)->SetEnabled(e->CanUndo());
        Actions.Action(ActionId::ActRedo)->SetEnabled(e->CanRedo());
        ShowStatusModified(e->EditSource()->Modified());
    });
    Actions.Bind(QStringLiteral("ActCut"), [](TAction &) {
        if (TEasyEdit *e = GetActiveEditor())
            CutSelectionOrWord(*e);
    });
    Actions.Bind(QStringLiteral("ActCopy"), [](TAction &) {
        if (TEasyEdit *e = GetActiveEditor())
            CopySelectionOrWord(*e);
    });
    Actions.Bind(QStringLiteral("ActPaste"), [](TAction &) { PasteIntoActiveDocument(); });
    Actions.Bind(QStringLiteral("ActCopySyn"), [](TAction &) {
        if (TEasyEdit *e = GetActiveEditor())
            EasyCopyWithColors(*e, QApplication::clipboard());
    });
    Actions.Bind(QStringLiteral("ActSelectAll"), [](TAction &) {
        TChildForm *w = Active();
        if (!w || !w->Editor)
            return;
        w->Editor->Editor().SelectAll();
        w->ManageActns(false);
    });
    Actions.Bind(QStringLiteral("ActDelete"), [](TAction &) {
        if (TEasyEdit *e = GetActiveEditor())
            e->DeleteBlock();
    });
    Actions.Bind(QStringLiteral("ActDeleteLine"), [](TAction &) {
        if (TEasyEdit *e = GetActiveEditor())
            e->DeleteStr(48);
    });
    Actions.Bind(QStringLiteral("ActIndent"), [](TAction &) {
        if (TEasyEdit *e = GetActiveEditor())
            IndentSelection(*e);
    });
    Actions.Bind(QStringLiteral("ActUnindent"), [](TAction &) {
        if (TEasyEdit *e = GetActiveEditor())
            UnindentSelection(*e);
    });
    Actions.Bind(QStringLiteral("ActDuplicateLine"), [](TAction &) {
        if (TEasyEdit *e = GetActiveEditor())
            DuplicateLine(*e);
    });

    // The numbered bookmarks act by the sub-menu that opened last.
    for (const char *menu : {"MenuToggleBookmarks", "MenuGotoBookmarks"}) {
        // Toggle menus set mode 1 and goto menus set mode 2. The mode is stored when a menu is
        // about to show, so the numbered commands below act by whichever menu opened last.
        const int mode = QByteArray(menu) == "MenuToggleBookmarks" ? 1 : 2;
        for (QMenu *m : MainWindow->findChildren<QMenu *>(QString::fromLatin1(menu)))
            QObject::connect(m, &QMenu::aboutToShow, m, [mode] {
                BookmarkMenuMode = mode;
                UpdateBookmarkActionStates();
            });
    }
    for (int n = 0; n <= 9; ++n)
        Actions.Bind(QStringLiteral("Bookmark%1Act").arg(n), [](TAction &Sender) {
            if (TEasyEdit *e = GetActiveEditor()) {
                NumberedBookmark(BookmarkAccess(*e), BookmarkMenuMode, Sender.Tag());
                // The commands' check marks show the bookmarks set now.
                UpdateBookmarkActionStates();
            }
        });

    // Comments by the code context.
    Actions.Bind(QStringLiteral("ActLineComment"), [](TAction &) {
        QString word, prev;
        // An empty prefix, for a context with no line comment, leaves the text unchanged.
        const QString prefix = LineCommentPrefix(ActiveContext(word, prev));
        if (!prefix.isEmpty())
            ToggleLineComment(GetActiveEditor(), prefix);
    });
    Actions.Bind(QStringLiteral("ActBlockComment"), [](TAction &) {
        QString word, prev;
        const TBlockCommentStyle style = BlockCommentStyle(ActiveContext(word, prev));
        TEasyEdit *e = GetActiveEditor();
        // Markup and block styles toggle a comment around the selection, and the previous token
        // tells whether the caret is already inside one. Hash-line styles toggle # line comments
        // instead.
        switch (style) {
        case TBlockCommentStyle::Markup: ToggleMarkupComment(e, CaretInComment(style, prev)); break;
        case TBlockCommentStyle::Block: ToggleBlockComment(e, CaretInComment(style, prev)); break;
        case TBlockCommentStyle::HashLine: ToggleLineComment(e, QStringLiteral("#")); break;
        case TBlockCommentStyle::None: break;
        }
    });

    // PHP insertions.
    for (const char *name : {"ActPHPTag", "ActPHPOutput", "ActPHPBlock", "ActPHPInclude", "ActPHPRequire"}) {
        const QString n = QString::fromLatin1(name);
        Actions.Bind(n, [n](TAction &) {
            TEasyEdit *e = GetActiveEditor();
            if (!e)
                return;
            bool inHtml = false;
            // Only include and require depend on the context: inHtml is true when the caret is in
            // context kind 1.
            if (n == QLatin1String("ActPHPInclude") || n == QLatin1String("ActPHPRequire")) {
                QString word, prev;
                inHtml = ActiveContext(word, prev) == 1;
            }
            // PhpInsertion picks the Before and After texts for the command's name, and these then
            // wrap the selection.
            const TWrapPair p = PhpInsertion(n, PHPTag, inHtml);
            WrapSelectionWith(*e, p.Before, p.After);
        });
    }
    Actions.Bind(QStringLiteral("ActOpenLinkedFile"), [](TAction &) { OpenLinkedFile(); });

    // Tabs and windows.
    Actions.Bind(QStringLiteral("ActTabReset"), [](TAction &) { ResetDocumentTabs(); });
    Actions.Bind(QStringLiteral("ActTabRows2"), [](TAction &) { TileDocuments(true, 2); });
    Actions.Bind(QStringLiteral("ActTabRows3"), [](TAction &) { TileDocuments(true, 3); });
    Actions.Bind(QStringLiteral("ActTabColumns2"), [](TAction &) { TileDocuments(false, 2); });
    Actions.Bind(QStringLiteral("ActTabColumns3"), [](TAction &) { TileDocuments(false, 3); });
    Actions.Bind(QStringLiteral("ActTabDuplicate"), [](TAction &) { CloneDocumentView(0); });
    Actions.Bind(QStringLiteral("ActTabSplitHorizontally"), [](TAction &) { CloneDocumentView(2); });
    Actions.Bind(QStringLiteral("ActTabSplitVertically"), [](TAction &) { CloneDocumentView(1); });
    for (const bool next : {true, false})
        Actions.Bind(next ? QStringLiteral("ActTabNext") : QStringLiteral("ActTabPrevious"), [next](TAction &) {
            const QList<TChildForm *> list = DocumentManager().Children();
            const int n = int(list.size());
            if (n == 0)
                return;
            const int at = int(list.indexOf(Active()));
            // If the active document is not in the list, the first document is chosen. Otherwise
            // the index steps forward or back and wraps around: with 3 documents and active index
            // 0, Previous gives (0+2)%3 = 2.
            TChildForm *to = list[at < 0 ? 0 : (at + (next ? 1 : n - 1)) % n];
            DocumentManager().SetActiveChild(to);
            to->Show();
            if (to->Editor)
                to->Editor->setFocus();
        });
    Actions.Bind(QStringLiteral("ActTabReopenClosed"), [](TAction &) {
        if (TDataMain *d = DataMainModule()) {
            // An empty name means no closed tab is recorded, and nothing opens.
            const QString name = d->GetLastClosedTab();
            if (!name.isEmpty())
                OpenFile(name);
        }
    });
    if (auto *mw = qobject_cast<QMainWindow *>(MainWindow)) {
        // The command's check mark is first set from the status bar's current visibility, so the
        // toggle below starts in step with it.
        if (TAction *a = Actions.FindAction(QStringLiteral("ActStatusBar")))
            a->SetChecked(mw->statusBar()->isVisibleTo(mw));
        Actions.Bind(QStringLiteral("ActStatusBar"), [mw](TAction &Sender) {
            // Visibility is read relative to the main window, so a hidden main window does not
            // make the status bar count as hidden.
            const bool show = !mw->statusBar()->isVisibleTo(mw);
            mw->statusBar()->setVisible(show);
            Sender.SetChecked(show);
        });
    }
    Actions.Bind(QStringLiteral("ActMacroManager"), [MainWindow](TAction &) { RunMacroManager(MainWindow); });
}
