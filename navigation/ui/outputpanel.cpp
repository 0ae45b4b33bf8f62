/*
 * Shows results in two views inside one stacked layout: a flat list (lvOutput) for message and
 * validation lines, and a tree (vstOutput) over TOutputTreeModel for find results and to-do items.
 * Initialize switches to the list and clears it, while Initialize2 resets the model to one kind
 * and shows the tree. The vstAddLoadTree_ and vstLoadTodo_ methods then feed it files and status
 * updates, and the counts in SearchStatus reach the tooltip, the Status hook and the StatusChanged
 * signal. Double-clicks open the file behind a row, and replace items start a prompt that walks
 * the following matches. Every hook (FocusEditor, Status, Message, LastSearch, OpenSummary,
 * AskReplace, ConfirmOpenAll) is called only when set.
 */
#include "outputpanel.h"

#include "editorfindtarget.h"
#include "findreplace.h"
#include "searchutils.h"
#include "textfile.h"

#include "childform.h"
#include "childformmanager.h"
#include "easyedit.h"
#include "easyeditwidget.h"
#include "easysource.h"
#include "editprocs.h"
#include "qf_documents.h"
#include "qf_editor.h"

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPointer>
#include <QStackedLayout>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTreeView>
#include <QTreeWidget>

namespace {

// The one registered panel; QPointer turns it null if that panel is destroyed without the
// destructor clearing it.
QPointer<TpnOutput> Panel;

// The widget that shows the active editor.
TEasyEditWidget *EditorWidget()
{
    // Null when no document is active or the active one has no editor.
    TChildForm *w = DocumentManager().ActiveChild();
    return w ? w->Editor : nullptr;
}

void FocusActiveEditor()
{
    if (TEasyEditWidget *w = EditorWidget())
        w->setFocus();
}

// Index 4 is an ordinary file row and 5 a file whose matches are to be replaced (see the
// delegate); 2 and 3 share one icon, and any index outside 0..8 gives an empty icon.
QIcon OutputImage(int Index)
{
    QStyle *s = QApplication::style();
    switch (Index) {
    case 0: return s->standardIcon(QStyle::SP_MessageBoxInformation);
    case 1: return s->standardIcon(QStyle::SP_MessageBoxWarning);
    case 2:
    case 3: return s->standardIcon(QStyle::SP_MessageBoxCritical);
    case 4: return s->standardIcon(QStyle::SP_FileIcon);
    case 5: return s->standardIcon(QStyle::SP_FileDialogContentsView);
    case 6: return s->standardIcon(QStyle::SP_DialogCancelButton);
    case 7: return s->standardIcon(QStyle::SP_DialogApplyButton);
    case 8: return s->standardIcon(QStyle::SP_BrowserReload);
    default: return QIcon();
    }
}

// A window colour with lightness below 128 (of 255) counts as a dark style.
bool DarkPalette(const QPalette &P) { return P.color(QPalette::Window).lightness() < 128; }

// Draws find results: a file's name in dark grey (light grey on a dark
// style) with its match count bold after it, a match's place in grey, and
// the match line with the match in bold.
class TOutputDelegate : public QStyledItemDelegate
{
public:
    TOutputDelegate(TOutputTreeModel &Model, QObject *Parent) : QStyledItemDelegate(Parent), FModel(Model) {}

    // Only find-result nodes are drawn here; other kinds and indexes without a node fall back to
    // the default painting. The item's frame and selection are drawn with empty text, and the text
    // is then drawn as runs.
    void paint(QPainter *P, const QStyleOptionViewItem &Option, const QModelIndex &Index) const override
    {
        const TOutputNode *n = FModel.Node(Index);
        if (!n || FModel.Kind() != TOutputPaneItems::opiFindResults) {
            QStyledItemDelegate::paint(P, Option, Index);
            return;
        }
        QStyleOptionViewItem opt = Option;
        initStyleOption(&opt, Index);
        const QWidget *w = opt.widget;
        const bool selected = opt.state & QStyle::State_Selected;
        const bool focused = w && w->hasFocus();
        opt.text.clear();
        // Only a file row's first column gets an icon.
        opt.icon = Index.column() == 0 && n->Typ == 0 ? OutputImage(n->IsItemToBeReplaced ? 5 : 4) : QIcon();
        QStyle *style = w ? w->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &opt, P, w);
        // The text area is inset by 2 pixels on each side, and the clip rect keeps long runs
        // inside the cell.
        const QRect r = style->subElementRect(QStyle::SE_ItemViewItemText, &opt, w).adjusted(2, 0, -2, 0);
        const QPalette &pal = opt.palette;
        // When a row is selected and the view has focus, every run takes the highlighted-text
        // colour, so grey and the caption colour give way to it.
        const QColor windowText = selected && focused ? pal.color(QPalette::HighlightedText) : pal.color(QPalette::Text);
        const QColor grey = selected && focused ? windowText : pal.color(QPalette::Disabled, QPalette::Text);
        P->save();
        P->setClipRect(r);
        int x = r.left();
        // Each run is drawn at x and then moves x on by its width, so runs sit one after another,
        // e.g. a caption 80 pixels wide puts the bold count at left + 80.
        auto run = [&](const QString &Text, const QColor &Colour, bool Bold) {
            QFont f = opt.font;
            f.setBold(Bold);
            P->setFont(f);
            P->setPen(Colour);
            const QFontMetrics fm(f);
            P->drawText(QRect(x, r.top(), r.right() - x + 1, r.height()), Qt::AlignVCenter | Qt::AlignLeft, Text);
            x += fm.horizontalAdvance(Text);
        };
        // Column 0 holds a file's caption plus its bold count text, or a match's place in grey;
        // column 1 holds a match line (Typ 1) split around the bold match.
        if (Index.column() == 0) {
            if (n->Typ == 0) {
                const QColor caption = selected && focused ? windowText
                                       : DarkPalette(pal) ? QColor(186, 186, 186)
                                                          : QColor(83, 83, 83);
                run(FModel.Caption(*n), caption, false);
                run(FModel.StaticText(*n), grey, true);
            } else {
                run(FModel.Caption(*n), grey, false);
            }
        } else if (n->Typ == 1) {
            // Tabs become two spaces so that the drawn text and the measured width agree.
            auto tabs = [](QString S) { return S.replace(u'\t', QStringLiteral("  ")); };
            run(tabs(n->FragmentStart), windowText, false);
            run(tabs(n->Name), windowText, true);
            run(tabs(n->FragmentEnd), windowText, false);
        }
        P->restore();
    }

private:
    TOutputTreeModel &FModel;
};

} // namespace

// Null before any panel exists or after the registered one is gone.
TpnOutput *TpnOutput::Instance() { return Panel; }

// Stack page 0 is the list and page 1 the tree; the constructor registers this panel as the
// instance.
TpnOutput::TpnOutput(QWidget *Parent) : QWidget(Parent)
{
    setObjectName(QStringLiteral("pnOutput"));
    Panel = this;
    FStack = new QStackedLayout(this);
    FStack->setContentsMargins(0, 0, 0, 0);

    lvOutput = new QTreeWidget(this);
    lvOutput->setObjectName(QStringLiteral("lvOutput"));
    lvOutput->setRootIsDecorated(false);
    lvOutput->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvOutput->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvOutput->setContextMenuPolicy(Qt::CustomContextMenu);
    lvOutput->setHeaderHidden(true);
    FStack->addWidget(lvOutput);

    Model = new TOutputTreeModel(this);
    vstOutput = new QTreeView(this);
    vstOutput->setObjectName(QStringLiteral("vstOutput"));
    vstOutput->setModel(Model);
    vstOutput->setHeaderHidden(true);
    vstOutput->setUniformRowHeights(true);
    vstOutput->setSelectionBehavior(QAbstractItemView::SelectRows);
    vstOutput->setSelectionMode(QAbstractItemView::ExtendedSelection);
    vstOutput->setEditTriggers(QAbstractItemView::NoEditTriggers);
    vstOutput->setContextMenuPolicy(Qt::CustomContextMenu);
    // The delegate reads the same model, so it sees each node's Typ and the model's kind.
    vstOutput->setItemDelegate(new TOutputDelegate(*Model, vstOutput));
    vstOutput->header()->setStretchLastSection(true);
    FStack->addWidget(vstOutput);

    // A double-click goes to the to-do handler or the find-results handler depending on the
    // model's current kind.
    connect(vstOutput, &QTreeView::doubleClicked, this, [this](const QModelIndex &I) {
        if (Model->Kind() == TOutputPaneItems::opiTodo)
            DblClickTodo(I);
        else
            DblClickFindResults(I);
    });
    connect(lvOutput, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem *Item) { DblClickList(Item); });
    connect(lvOutput, &QWidget::customContextMenuRequested, this, &TpnOutput::ListMenu);
    connect(vstOutput, &QWidget::customContextMenuRequested, this, &TpnOutput::TreeMenu);
}

// Clears the registration only if it still points here, so a later panel stays registered.
TpnOutput::~TpnOutput()
{
    if (Panel == this)
        Panel = nullptr;
}

// ValidationSource -1 keeps DblClickList off its three validation parsers until a caller sets a
// source.
void TpnOutput::Initialize()
{
    FStack->setCurrentWidget(lvOutput);
    lvOutput->clear();
    lvOutput->setColumnCount(1);
    lvOutput->setHeaderHidden(true);
    // The single column takes the panel width less 30, but never less than 100, e.g. width 80
    // gives 100.
    lvOutput->setColumnWidth(0, std::max(100, width() - 30));
    ValidationSource = -1;
    if (FocusEditor)
        FocusEditor();
}

// The image index is stored under UserRole for DblClickList to read, and Data goes under UserRole
// + 1 only when non-empty. SubItems fill columns 1 onward.
QTreeWidgetItem *TpnOutput::AddLine(const QString &Caption, int Image, const QStringList &SubItems,
                                    const QString &Data)
{
    auto *item = new QTreeWidgetItem(lvOutput);
    item->setText(0, Caption);
    for (int i = 0; i < SubItems.size(); ++i)
        item->setText(i + 1, SubItems[i]);
    item->setIcon(0, OutputImage(Image));
    item->setData(0, Qt::UserRole, Image);
    if (!Data.isEmpty())
        item->setData(0, Qt::UserRole + 1, Data);
    return item;
}

void TpnOutput::ShowTree() { FStack->setCurrentWidget(vstOutput); }

// Resets the loading state: gLoadExpandedTree counts detailed files, Open All is allowed unless
// CallType is 1, and gResultTypeLoaded stays -1 until the first file arrives.
void TpnOutput::Initialize2(TOutputPaneItems Kind, int CallType)
{
    Model->Reset(Kind);
    gLoadExpandedTree = 0;
    gAllowOpenAll = CallType != 1;
    ShowTree();
    SearchStatus = {};
    vstOutput->setToolTip(QString());
    gResultTypeLoaded = -1;
    // Find results start with a 100-pixel first column, other kinds with 170.
    vstOutput->setColumnWidth(0, Kind == TOutputPaneItems::opiFindResults ? 100 : 170);
    vstOutput->header()->setSectionResizeMode(0, QHeaderView::Interactive);
    if (FocusEditor)
        FocusEditor();
}

void TpnOutput::vstAddLoadTree_FindResults(const QString &FileName, const QList<TFifMatch> &Matches,
                                           int MatchCount, bool AdvResults, bool IsItemToBeReplaced, int ImgID)
{
    // Kind 1 marks detailed results and 2 plain ones. Each detailed file with matches adds to
    // gLoadExpandedTree, which the final status update reads.
    gResultTypeLoaded = AdvResults ? 1 : 2;
    if (AdvResults && !Matches.isEmpty())
        ++gLoadExpandedTree;
    Model->AddFile(FileName, Matches, MatchCount, AdvResults, IsItemToBeReplaced, ImgID);
    // A file row runs across both columns (its second column is empty).
    vstOutput->setFirstColumnSpanned(Model->TopCount() - 1, QModelIndex(), true);
}

void TpnOutput::UpdateStatusText()
{
    // The same text goes to the tree's tooltip, to the Status hook (kind 0) and to the signal.
    const QString text = StatusText();
    vstOutput->setToolTip(text);
    if (Status)
        Status(text, 0);
    emit StatusChanged(text);
}

QString TpnOutput::StatusText() const { return SearchStatusText(SearchStatus); }

void TpnOutput::CountUnreadable() { ++SearchStatus.Unreadable; }

void TpnOutput::vstAddLoadTree_UpdateStatus(int Ommited, int MatchesFound, int UpdateType)
{
    // A non-zero UpdateType reports one file. It stores the omitted count, and except for type 3
    // it also counts the file, e.g. two updates with 5 and 0 matches give TotalFiles 2, MatchFiles
    // 1 and MatchCount 5.
    if (UpdateType != 0) {
        SearchStatus.Ommited = Ommited;
        if (UpdateType != 3) {
            ++SearchStatus.TotalFiles;
            if (MatchesFound != 0)
                ++SearchStatus.MatchFiles;
            SearchStatus.MatchCount += MatchesFound;
        }
        UpdateStatusText();
        return;
    }
    // Type 0 closes the load: the text is refreshed, and the tree is expanded only when exactly
    // one detailed file had matches.
    UpdateStatusText();
    if (gLoadExpandedTree == 1)
        vstOutput->expandAll();
}

void TpnOutput::vstLoadTodo_AddResults(const QString &FileName, const QList<TFifMatch> &Items)
{
    // Each to-do file expands the whole tree as it is added.
    Model->AddTodo(FileName, Items);
    vstOutput->expandAll();
}

void TpnOutput::vstLoadTodo_UpdateStatus(int Ommited, int MatchesFound, int UpdateType)
{
    // The final to-do update only removes empty groups and leaves the status text as it was; other
    // updates share the find counters.
    if (UpdateType == 0) {
        Model->RemoveEmptyGroups();
        return;
    }
    vstAddLoadTree_UpdateStatus(Ommited, MatchesFound, UpdateType);
}

// ---------------------------------------------------------------------------
// Opening

namespace {

// The editor of FileName's document, brought forward or opened and made the
// active one.
TEasyEdit *BringForward(const QString &FileName)
{
    // OpenFileAtLine runs first. The open documents are then searched for one that is not closed,
    // has an editor and matches by file name, or by "*" plus its caption when FileName starts with
    // "*"; the first match is made active and its editor returned.
    if (FileName.isEmpty() || !OpenFileAtLine(FileName, 0, 0))
        return nullptr;
    TChildFormManager &m = DocumentManager();
    for (TChildForm *w : m.Children())
        if (!w->FlagClosed && w->Editor
            && (w->FName == FileName || (FileName.startsWith(u'*') && QStringLiteral("*") + w->Caption() == FileName))) {
            if (m.ActiveChild() != w) {
                w->Show();
                m.SetActiveChild(w);
            }
            return &w->Editor->Editor();
        }
    return nullptr;
}

} // namespace

void TpnOutput::DblClickFindResults(const QModelIndex &Clicked)
{
    // Works from column 0 so a click on the match-line column finds the same node.
    QModelIndex index = Clicked.siblingAtColumn(0);
    const TOutputNode *node = Model->Node(index);
    if (!node)
        return;
    if (node->Typ == 0 && gResultTypeLoaded == 1)
        return; // detailed results: the double-click only toggles the file
    // A file row stands for itself, and a match row for its parent file.
    const QModelIndex fileIndex = node->Typ == 0 ? index : index.parent();
    const QString fileName = Model->Node(fileIndex)->Name;
    TEasyEdit *e = BringForward(fileName);
    if (!e)
        return;
    const TOutputSearchOptions opts = LastSearch ? LastSearch() : TOutputSearchOptions();
    // A file row jumps to the top of the file and opens the summary. The old position is marked
    // for navigating back, and it is marked again with the new position if the summary moved the
    // caret.
    if (node->Typ == 0) {
        TCustomEasyEditSource *src = e->EditSource();
        const QPoint p = src->CurrentPosition();
        src->PlaceNavigateBackMark(p.y(), p.x(), p, true);
        src->JumpTo(0, 0);
        if (OpenSummary)
            OpenSummary(opts, node->IsItemToBeReplaced);
        const QPoint now = src->CurrentPosition();
        if (now != p)
            src->PlaceNavigateBackMark(p.y(), p.x(), now, true);
        return;
    }
    // The walk over the file's matches.
    TCustomEasyEditSource *src = e->EditSource();
    // srLeaveTrailSpaces is on during the walk, and TRestore puts the old options back on every
    // return.
    const TEasySourceOptions saved = src->Options();
    src->SetOptions(saved | srLeaveTrailSpaces);
    struct TRestore
    {
        TCustomEasyEditSource *Src;
        TEasySourceOptions Options;
        ~TRestore() { Src->SetOptions(Options); }
    } restore{src, saved};
    TEditorFindTarget target(*e);
    for (;;) {
        TOutputNode *m = Model->Node(index);
        if (!m)
            return;
        vstOutput->setCurrentIndex(index);
        const QString &text = target.Text();
        // Positions are 1-based, e.g. Position 10 and Length 3 take characters 9 to 11 of the
        // text.
        const QString now = text.mid(m->Position - 1, m->Length);
        target.SelectMatch(m->Position - 1, m->Length);
        FocusActiveEditor();
        // The match is compared case-insensitively with its stored text, converted to CRLF breaks
        // when the stored length differs from Length. Any difference means the file changed, so
        // the walk beeps, reports with status kind 1 and stops.
        if (now.compare(m->Name.size() == m->Length ? m->Name : EnsureCRLFLineBreaks(m->Name), Qt::CaseInsensitive)
            != 0) {
            QApplication::beep();
            if (Status)
                Status(QStringLiteral("The file was changed; search results are not accurate."), 1);
            return;
        }
        // A match that is not to be replaced is only selected.
        if (!m->IsItemToBeReplaced)
            return;
        // The prompt's place is the screen point of the line below the caret; without an editor
        // widget it stays (0,0).
        QPoint below;
        if (TEasyEditWidget *w = EditorWidget()) {
            const QPoint end = e->EditSource()->CurrentPosition();
            below = w->viewport()->mapToGlobal(e->TextPointToPixel(QPoint(end.x(), end.y() + 1)));
        }
        // Without an AskReplace hook the answer is Cancel, which ends the walk.
        const int answer = AskReplace ? AskReplace(below) : int(QMessageBox::Cancel);
        if (answer == QMessageBox::Cancel)
            return;
        // Any answer other than Yes or Cancel skips to the next match row.
        QModelIndex next = index.sibling(index.row() + 1, 0);
        if (answer == QMessageBox::Yes) {
            QString replacement = opts.Replace;
            // The replacement is the regular-expression result, the case-matched text, or the
            // literal text, checked in that order.
            if (opts.RegExpr)
                replacement = RegexReplaceInSelection(0, target.Text(), m->Position - 1, now, opts.Replace,
                                                      opts.Search, opts.MatchCase);
            else if (opts.PresCase)
                replacement = MatchReplacementCase(now, opts.Replace);
            target.ReplaceSelection(replacement);
            // Later matches in the same file shift by the size change, measured with CRLF breaks
            // as Length is, e.g. 3 characters replaced by 5 add 2 to each later Position.
            const int delta = int(EnsureCRLFLineBreaks(replacement).size()) - m->Length;
            const QModelIndex parent = index.parent();
            for (int r = index.row() + 1; r < Model->rowCount(parent); ++r)
                Model->Node(Model->index(r, 0, parent))->Position += delta;
            const int row = index.row();
            // The replaced match's row is removed, so the next match moves into the same row.
            Model->RemoveNode(index);
            next = Model->index(row, 0, parent);
        }
        if (next.isValid()) {
            index = next;
            continue;
        }
        // The next file's first match.
        const QModelIndex file = index.parent();
        const QModelIndex nextFile = file.sibling(file.row() + 1, 0);
        if (!nextFile.isValid())
            return;
        vstOutput->expand(nextFile);
        const QModelIndex first = Model->index(0, 0, nextFile);
        if (!first.isValid())
            return;
        vstOutput->setCurrentIndex(first);
        DblClickFindResults(first);
        return;
    }
}

void TpnOutput::DblClickTodo(const QModelIndex &Index)
{
    // Opens the to-do item's file at its Row, column 0; rows without a file name do nothing.
    const TOutputNode *n = Model->Node(Index.siblingAtColumn(0));
    if (n && !n->FileName.isEmpty())
        OpenFileAtLine(n->FileName, n->Row, 0);
}

void TpnOutput::DblClickList(QTreeWidgetItem *Item)
{
    if (!Item)
        return;
    // The image index set by AddLine and ValidationSource together choose how the row is parsed.
    const int image = Item->data(0, Qt::UserRole).toInt();
    TEasyEdit *e = GetActiveEditor();
    // Needs an active editor and a line and column of at least 1; both are converted to 0-based.
    auto go = [&](int Line, int Column) {
        if (!e || Line < 1 || Column < 1)
            return;
        GoToTextPoint(*e, QPoint(Column - 1, Line - 1), true);
        FocusActiveEditor();
    };
    if ((image == 1 || image == 2) && ValidationSource == 0) {
        if (!e)
            return;
        // Source 0 parses the caption: the first five characters are skipped, the line number runs
        // to the next space, and the column number begins eight characters after the line number's
        // start.
        QString c = Item->text(0).mid(5);
        const QString line = c.section(u' ', 0, 0);
        c = c.mid(line.size() + 8);
        bool ok1 = false, ok2 = false;
        const int l = line.toInt(&ok1), col = c.section(u' ', 0, 0).toInt(&ok2);
        if (ok1 && ok2)
            go(l, col);
        return;
    }
    if ((image == 1 || image == 2) && ValidationSource == 1) {
        if (!e)
            return;
        // Source 1 reads "line;char" from the data stored under UserRole + 1.
        const QString data = Item->data(0, Qt::UserRole + 1).toString();
        if (data.isEmpty())
            return;
        bool ok1 = false, ok2 = false;
        const int l = data.section(u';', 0, 0).toInt(&ok1), ch = data.section(u';', 1, 1).toInt(&ok2);
        if (ok1 && ok2)
            go(l, ch);
        return;
    }
    if (image >= 0 && image <= 2 && ValidationSource == 2) {
        if (!e)
            return;
        // Source 2 reads "line:col" from column 1. An empty place shows column 2's text through
        // Message instead.
        const QString place = Item->text(1);
        if (place.isEmpty()) {
            if (Message)
                Message(Item->text(2));
            return;
        }
        const int l = place.section(u':', 0, 0).trimmed().toInt(), col = place.section(u':', 1, 1).trimmed().toInt();
        // The product is positive only when both numbers share a sign, and go rejects values below
        // 1.
        if (l * col > 0)
            go(l, col);
        return;
    }
    // Other rows, and validation rows whose editor is missing, do not all reach here; those that
    // do are read as compiler-style locations.
    JumpFromOutputLine(Item->text(0));
}

void TpnOutput::JumpFromOutputLine(const QString &Line)
{
    // A line with no readable location is shown as a message.
    const QList<TOutputLocation> places = ReadOutputLocations(Line);
    if (places.isEmpty()) {
        if (Message)
            Message(Line);
        return;
    }
    for (const TOutputLocation &p : places) {
        TEasyEdit *e = GetActiveEditor();
        if (!p.Path.isEmpty()) {
            TChildFormManager &m = DocumentManager();
            TChildForm *active = m.ActiveChild();
            // Documents match when their file name ends with the location's path. Each one that
            // matches is shown and activated, so the last one stays active, and a path no document
            // matches skips that location.
            if (!(active && active->FName.endsWith(p.Path))) {
                bool any = false;
                for (int i = 0; i < m.FormCount(); ++i) {
                    TChildForm *w = m.GetChild(i);
                    if (w->FName.endsWith(p.Path)) {
                        w->Show();
                        m.SetActiveChild(w);
                        any = true;
                    }
                }
                if (!any)
                    continue;
            }
            e = GetActiveEditor();
        }
        if (!e)
            continue;
        TCustomEasyEditSource *src = e->EditSource();
        // The caret first goes to the start of the line, then to the column if one is given; a
        // column that is not a number counts as 1.
        src->JumpTo(0, std::max(0, p.Line - 1));
        if (!p.Column.isEmpty()) {
            bool ok = false;
            const int c = p.Column.toInt(&ok);
            src->JumpTo(std::max(0, (ok ? c : 1) - 1), std::max(0, p.Line - 1));
        }
        FocusActiveEditor();
    }
}

void TpnOutput::OpenAll()
{
    const int files = Model->TopCount();
    // More than five files ask for confirmation, but only when the hook is set.
    if (files > 5 && ConfirmOpenAll && !ConfirmOpenAll(files))
        return;
    QStringList names;
    // All names are collected before any file is opened.
    for (int i = 0; i < files; ++i)
        names << Model->Node(Model->index(i, 0))->Name;
    for (const QString &n : std::as_const(names))
        BringForward(n);
}

// ---------------------------------------------------------------------------
// Menus

QString TpnOutput::ListLineText(QTreeWidgetItem *Item) const
{
    // Columns are joined by tabs, and each line ends in CRLF.
    QString line = Item->text(0);
    for (int c = 1; c < lvOutput->columnCount(); ++c)
        line += QLatin1Char('\t') + Item->text(c);
    return line + QStringLiteral("\r\n");
}

QString TpnOutput::ListAllText() const
{
    QString all;
    for (int i = 0; i < lvOutput->topLevelItemCount(); ++i)
        all += ListLineText(lvOutput->topLevelItem(i));
    return all;
}

void TpnOutput::ListMenu(const QPoint &At)
{
    QMenu menu(this);
    QTreeWidgetItem *current = lvOutput->currentItem();
    const bool selected = current && current->isSelected();
    QAction *remove = menu.addAction(QStringLiteral("&Remove Selected"));
    QAction *copyLine = menu.addAction(QStringLiteral("Copy &Line"));
    QAction *copy = menu.addAction(QStringLiteral("&Copy All as Text"));
    QAction *clear = menu.addAction(QStringLiteral("&Clear All Messages"));
    remove->setEnabled(selected);
    copyLine->setEnabled(selected);
    clear->setEnabled(lvOutput->topLevelItemCount() > 0);
    // Remove deletes only the current item, and only when it is selected; Copy Line copies that
    // same item.
    QAction *chosen = menu.exec(lvOutput->viewport()->mapToGlobal(At));
    if (chosen == remove)
        delete current;
    else if (chosen == copyLine)
        QApplication::clipboard()->setText(ListLineText(current));
    else if (chosen == copy)
        QApplication::clipboard()->setText(ListAllText());
    else if (chosen == clear)
        lvOutput->clear();
}

void TpnOutput::TreeMenu(const QPoint &At)
{
    // A right-click on a row makes it current before the menu is built.
    const QModelIndex at = vstOutput->indexAt(At);
    if (at.isValid())
        vstOutput->setCurrentIndex(at);
    QMenu menu(this);
    const bool any = Model->TopCount() > 0;
    const QModelIndex current = vstOutput->currentIndex().siblingAtColumn(0);
    const bool selected = current.isValid() && vstOutput->selectionModel()->isSelected(current);
    QAction *openAll = nullptr;
    // Open All exists only for find results, and is enabled when the load allowed it and there are
    // results.
    if (Model->Kind() == TOutputPaneItems::opiFindResults) {
        openAll = menu.addAction(QStringLiteral("O&pen All"));
        openAll->setEnabled(gAllowOpenAll && any);
    }
    QAction *collapse = menu.addAction(QStringLiteral("Co&llapse All"));
    QAction *expand = menu.addAction(QStringLiteral("&Expand All"));
    QAction *remove = menu.addAction(QStringLiteral("&Remove Selected"));
    QAction *copyLine = menu.addAction(QStringLiteral("Copy &Line"));
    QAction *copy = menu.addAction(QStringLiteral("C&opy All as Text"));
    QAction *clear = menu.addAction(QStringLiteral("&Clear All Messages"));
    for (QAction *a : {collapse, expand, copy, clear})
        a->setEnabled(any);
    remove->setEnabled(selected);
    copyLine->setEnabled(selected);
    QAction *chosen = menu.exec(vstOutput->viewport()->mapToGlobal(At));
    if (!chosen)
        return;
    if (chosen == openAll)
        OpenAll();
    else if (chosen == collapse)
        vstOutput->collapseAll();
    else if (chosen == expand)
        vstOutput->expandAll();
    else if (chosen == remove) {
        // Deleting children and later rows first keeps the remaining rows in place for the
        // deletions still to come.
        QModelIndexList rows = vstOutput->selectionModel()->selectedRows(0);
        // Children before their parents, later rows first.
        std::sort(rows.begin(), rows.end(), [](const QModelIndex &A, const QModelIndex &B) {
            const int pa = A.parent().isValid() ? A.parent().row() : A.row();
            const int pb = B.parent().isValid() ? B.parent().row() : B.row();
            if (pa != pb)
                return pa > pb;
            if (A.parent().isValid() != B.parent().isValid())
                return A.parent().isValid();
            return A.row() > B.row();
        });
        // Persistent indexes follow their rows as others are removed, and one that is no longer
        // valid is skipped.
        QList<QPersistentModelIndex> keep(rows.begin(), rows.end());
        for (const QPersistentModelIndex &i : keep)
            if (i.isValid())
                Model->RemoveNode(i);
    } else if (chosen == copyLine)
        QApplication::clipboard()->setText(Model->CopyText(current));
    else if (chosen == copy)
        QApplication::clipboard()->setText(Model->CopyAllText());
    else if (chosen == clear)
        Model->Clear();
}
