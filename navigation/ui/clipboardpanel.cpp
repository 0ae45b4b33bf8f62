/*
 * Shows the clipboard history from DataMainModule() in a dock panel and pastes a chosen entry into
 * the active editor. The list model is rebuilt from ClipboardHistory on every refresh, so row i
 * always stands for history item i. A custom delegate draws each row's text wrapped or cut to fit.
 * Double click, the Paste button and dragging a row onto an editor all paste the selected entry.
 * The panel is reached through a file-level pointer kept by its constructor and destructor.
 * BindClipboardPanel must run before the panel is used, because it records the window for focus
 * and listener lookups and installs the refresh callback and the drag-and-drop hook.
 */
#include "clipboardpanel.h"

#include "childform.h"
#include "constants.h"
#include "dataactions.h"
#include "datamain.h"
#include "datamainui.h"
#include "editorevents.h"
#include "mainform.h"
#include "proclibui.h"
#include "qf_editor.h"

#include <QApplication>
#include <QDockWidget>
#include <QDrag>
#include <QListView>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QStandardItemModel>
#include <QStyle>
#include <QTextLayout>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

// The drag payload is the row number written as decimal text.
const QString RowMimeType = QStringLiteral("application/x-vellumo-clipboard-row");
// Set by the panel's constructor and cleared by its destructor. Free functions and callbacks reach
// the panel through it, so null means no panel exists yet.
TpnClipboard *PanelInstance = nullptr;
// QPointer turns null once the window is destroyed, which every use below checks.
QPointer<TQuarnfold> PanelWindow;

// A lone CR also counts, so text with any line-end style takes the line-by-line path.
bool IsMultiLine(const QString &Text)
{
    return Text.contains(QLatin1Char('\n')) || Text.contains(QLatin1Char('\r'));
}

// Null when the window is gone or holds no listener child.
TClipboardListener *Listener()
{
    return PanelWindow ? PanelWindow->findChild<TClipboardListener *>() : nullptr;
}

} // namespace

// ---------------------------------------------------------------------------

QStringList TClipboardRowDelegate::LayoutLines(const QString &Text, const QFont &Font, int Width, int Height)
{
    // A negative Height means no limit; sizeHint uses that to count every line. Otherwise the line
    // count is Height divided by the line spacing, at least 1. For example, 40 px at 15 px spacing
    // allows 2 lines.
    const QFontMetrics Metrics(Font);
    const int LineHeight = Metrics.lineSpacing();
    const int MaxLines = Height < 0 ? INT_MAX : qMax(1, Height / LineHeight);
    QStringList Lines;
    if (IsMultiLine(Text)) {
        QString Norm = Text;
        // CR LF is normalised first and only then a lone CR, so a CR LF pair yields one line
        // break, not two.
        Norm.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
        const QStringList Source = Norm.split(QLatin1Char('\n'));
        for (int i = 0; i < Source.size() && Lines.size() < MaxLines; ++i) {
            QString Line = Metrics.elidedText(Source[i], Qt::ElideRight, Width);
            if (Lines.size() == MaxLines - 1 && i < Source.size() - 1 && !Line.endsWith(QChar(0x2026)))
                Line = Metrics.elidedText(Source[i] + QStringLiteral(" \u2026\u2026"), Qt::ElideRight, Width);
            Lines << Line;
        }
        return Lines;
    }
    // Text without line breaks is wrapped instead, at word boundaries where possible and anywhere
    // in a word that is too long.
    QTextLayout Layout(Text, Font);
    QTextOption Option;
    Option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    Layout.setTextOption(Option);
    Layout.beginLayout();
    QList<QPair<int, int>> Ranges;
    // Each line must get its width before the next one is created, since that width decides where
    // the line ends.
    for (QTextLine L = Layout.createLine(); L.isValid(); L = Layout.createLine()) {
        L.setLineWidth(Width);
        Ranges.append({L.textStart(), L.textLength()});
    }
    Layout.endLayout();
    for (int i = 0; i < Ranges.size() && Lines.size() < MaxLines; ++i) {
        QString Line = Text.mid(Ranges[i].first, Ranges[i].second);
        if (Lines.size() == MaxLines - 1 && i < Ranges.size() - 1)
            Line = Metrics.elidedText(Text.mid(Ranges[i].first), Qt::ElideRight, Width);
        Lines << Line.trimmed();
    }
    return Lines;
}

QSize TClipboardRowDelegate::sizeHint(const QStyleOptionViewItem &Option, const QModelIndex &Index) const
{
    const QString Text = Index.data(Qt::UserRole).toString();
    // The option's rect is used when it has a width; otherwise 200 px. Either way the result is at
    // least 1 px.
    const int Width = qMax(1, Option.rect.width() > 0 ? Option.rect.width() - TextLeft - TextInset : 200);
    // The rows are as wide as the list's visible area (without its scroll
    // bar), so no text runs under the scroll bar.
    const auto *View = qobject_cast<const QAbstractScrollArea *>(Option.widget);
    const int ViewWidth = View ? View->viewport()->width() : 0;
    const int W = ViewWidth > 0 ? qMax(1, ViewWidth - TextLeft - TextInset) : Width;
    const int Lines = LayoutLines(Text, Option.font, W, -1).size();
    // Height is the line count times the line spacing plus the inset above and below, capped at
    // MaxRowHeight. A capped row is then cut by paint, which limits the lines to the rect height.
    const int Height = Lines * QFontMetrics(Option.font).lineSpacing() + 2 * TextInset;
    return {W + TextLeft + TextInset, qMin(Height, MaxRowHeight)};
}

void TClipboardRowDelegate::paint(QPainter *Painter, const QStyleOptionViewItem &Option, const QModelIndex &Index) const
{
    Painter->save();
    const bool Selected = Option.state & QStyle::State_Selected;
    const QPalette &Pal = Option.palette;
    const QColor Back = Selected ? Pal.color(QPalette::Highlight) : Pal.color(QPalette::Base);
    Painter->fillRect(Option.rect, Back);
    // An unselected row's border is drawn in the base colour, so only selected rows show a visible
    // frame.
    Painter->setPen(Selected ? Pal.color(QPalette::Highlight).darker(120) : Pal.color(QPalette::Base));
    Painter->drawRect(Option.rect.adjusted(0, 0, -1, -1));
    const QIcon Icon = qvariant_cast<QIcon>(Index.data(Qt::DecorationRole));
    if (!Icon.isNull())
        Icon.paint(Painter, QRect(Option.rect.topLeft() + QPoint(2, 2), QSize(16, 16)));
    const QRect TextRect = Option.rect.adjusted(TextLeft, TextInset, -TextInset, -TextInset);
    Painter->setFont(Option.font);
    Painter->setPen(Selected ? Pal.color(QPalette::HighlightedText) : Pal.color(QPalette::Text));
    // The same layout as sizeHint, but limited by the text rect's height, so a capped row ends
    // with the ellipsis line.
    const QStringList Lines =
        LayoutLines(Index.data(Qt::UserRole).toString(), Option.font, TextRect.width(), TextRect.height());
    const int LineHeight = QFontMetrics(Option.font).lineSpacing();
    int Y = TextRect.top();
    // The clip keeps a partly fitting last line from spilling into the next row.
    Painter->setClipRect(TextRect);
    for (const QString &Line : Lines) {
        Painter->drawText(QRect(TextRect.left(), Y, TextRect.width(), LineHeight), Qt::AlignLeft | Qt::TextSingleLine,
                          Line);
        Y += LineHeight;
    }
    Painter->restore();
}

// ---------------------------------------------------------------------------

TpnClipboard::TpnClipboard(QWidget *Parent) : QWidget(Parent)
{
    setObjectName(QStringLiteral("pnClipboard"));
    PanelInstance = this;
    auto *Bar = new QToolBar(this);
    Bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    btnPaste = Bar->addAction(QStringLiteral("Paste"));
    btnPaste->setObjectName(QStringLiteral("btnPaste"));
    btnClearAll = Bar->addAction(QStringLiteral("Clear All"));
    btnClearAll->setObjectName(QStringLiteral("btnClearAll"));
    btnDisable = Bar->addAction(QStringLiteral("Disable"));
    btnDisable->setObjectName(QStringLiteral("btnDisable"));
    btnDisable->setToolTip(QStringLiteral("Disable Clipboard Monitoring"));
    btnDisable->setCheckable(true);
    // Set before the toggled signal is connected, so building the panel does not call
    // SetMonitoring.
    btnDisable->setChecked(!WatchClipboard);
    ListBox = new QListView(this);
    ListBox->setObjectName(QStringLiteral("ListBox"));
    ListBox->setToolTip(QStringLiteral("Double click to Paste"));
    ListBox->setFrameShape(QFrame::NoFrame);
    ListBox->setUniformItemSizes(false);
    // Adjust lays the rows out again on resize, so sizeHint recomputes the wrap for the new width.
    ListBox->setResizeMode(QListView::Adjust);
    ListBox->setWordWrap(true);
    ListBox->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ListBox->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListBox->setItemDelegate(new TClipboardRowDelegate(ListBox));
    FModel = new QStandardItemModel(this);
    ListBox->setModel(FModel);
    // The viewport filter supplies the drag behaviour in eventFilter.
    ListBox->viewport()->installEventFilter(this);
    ListBox->setContextMenuPolicy(Qt::CustomContextMenu);
    auto *Popup = new QMenu(this);
    pmRemove = Popup->addAction(QStringLiteral("Remove"));
    pmRemove->setObjectName(QStringLiteral("pmRemove"));
    connect(ListBox, &QWidget::customContextMenuRequested, this, [this, Popup](const QPoint &Pos) {
        // Remove is enabled from the selection at the moment the menu opens.
        pmRemove->setEnabled(SelectedRow() >= 0);
        Popup->popup(ListBox->viewport()->mapToGlobal(Pos));
    });
    connect(pmRemove, &QAction::triggered, this, &TpnClipboard::RemoveSelected);
    connect(btnPaste, &QAction::triggered, this, &TpnClipboard::btnPasteClick);
    connect(btnClearAll, &QAction::triggered, this, &TpnClipboard::ClearAll);
    connect(btnDisable, &QAction::toggled, this, [this](bool Off) { SetMonitoring(!Off); });
    connect(ListBox, &QListView::doubleClicked, this, [this] { btnPasteClick(); });
    connect(ListBox->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { btnPaste->setEnabled(SelectedRow() >= 0); });
    auto *Layout = new QVBoxLayout(this);
    Layout->setContentsMargins(0, 0, 0, 0);
    Layout->setSpacing(0);
    Layout->addWidget(Bar);
    Layout->addWidget(ListBox);
    // Fills the list at once; with nothing selected yet, this also leaves Paste disabled.
    RefreshList();
}

TpnClipboard::~TpnClipboard()
{
    // Cleared only if it still points here, so a newer panel's pointer is not lost.
    if (PanelInstance == this)
        PanelInstance = nullptr;
}

TpnClipboard *TpnClipboard::Instance() { return PanelInstance; }

int TpnClipboard::SelectedRow() const
{
    const QModelIndexList Rows = ListBox->selectionModel() ? ListBox->selectionModel()->selectedRows() : QModelIndexList();
    // With several rows selected, the first one reported counts. With none selected the result is
    // -1.
    return Rows.isEmpty() ? -1 : Rows.first().row();
}

void TpnClipboard::RefreshList()
{
    // clear() also drops the selection, so after every refresh Paste is disabled again until a row
    // is chosen.
    FModel->clear();
    TDataMain *Data = DataMainModule();
    const QIcon Icon = style()->standardIcon(QStyle::SP_FileIcon);
    if (Data)
        for (int i = 0; i < Data->ClipboardHistory.Count(); ++i) {
            // The shown text is only a placeholder. The delegate draws the history text stored
            // under Qt::UserRole.
            auto *Item = new QStandardItem(Icon, QStringLiteral("..."));
            Item->setData(Data->ClipboardHistory.Item(i), Qt::UserRole);
            Item->setEditable(false);
            FModel->appendRow(Item);
        }
    btnPaste->setEnabled(SelectedRow() >= 0);
}

void TpnClipboard::btnPasteClick()
{
    const int Row = SelectedRow();
    TDataMain *Data = DataMainModule();
    if (Row < 0 || !Data)
        return;
    // The entry first becomes the system clipboard text, and only then is the active document
    // pasted into, so the paste uses this entry.
    SetClipboardUnicodeText(Data->ClipboardHistory.Item(Row));
    PasteIntoActiveDocument();
    if (PanelWindow)
        PanelWindow->SetEditorFocus();
}

void TpnClipboard::ClearAll()
{
    if (TDataMain *Data = DataMainModule()) {
        Data->ClipboardHistory.Clear();
        // Both the history and ClipboardBuff are emptied.
        Data->ClipboardBuff.clear();
    }
    RefreshList();
    if (PanelWindow)
        PanelWindow->SetEditorFocus();
}

void TpnClipboard::RemoveSelected()
{
    const int Row = SelectedRow();
    TDataMain *Data = DataMainModule();
    if (Row < 0 || !Data)
        return;
    // Row i is history item i, because RefreshList fills the model in history order.
    Data->ClipboardHistory.Remove(Row);
    RefreshList();
}

void TpnClipboard::SetMonitoring(bool On)
{
    WatchClipboard = On;
    if (TClipboardListener *L = Listener()) {
        if (On)
            L->StartClipboardMonitoring();
        else
            L->StopClipboardMonitoring();
    }
    // The button is changed only when it is out of step. A click on Disable calls this with On =
    // !checked, so the test fails and the toggled signal does not fire again.
    if (btnDisable->isChecked() == On)
        btnDisable->setChecked(!On);
}

bool TpnClipboard::eventFilter(QObject *Watched, QEvent *Event)
{
    if (Watched == ListBox->viewport()) {
        if (Event->type() == QEvent::MouseButtonPress) {
            // Each press restarts the move count used to decide when a drag begins.
            FMoves = 0;
        } else if (Event->type() == QEvent::MouseMove
                   && (static_cast<QMouseEvent *>(Event)->buttons() & Qt::LeftButton)) {
            // The row pressed is the one dragged: moving with the button
            // down does not select the rows passed over.
            const int Row = SelectedRow();
            if (Row < 0)
                return true;
            // A drag starts on every third move with the button down. exec() blocks until the drop
            // ends, so the counter only restarts with the next press.
            if (++FMoves % 3 == 0) {
                auto *Mime = new QMimeData;
                Mime->setData(RowMimeType, QByteArray::number(Row));
                auto *Drag = new QDrag(ListBox);
                Drag->setMimeData(Mime);
                Drag->exec(Qt::CopyAction);
            }
            // Left-button moves are swallowed, even with no row selected, so the list never
            // extends the selection while dragging.
            return true;
        }
    }
    return QWidget::eventFilter(Watched, Event);
}

// ---------------------------------------------------------------------------

void ShowClipboardPanel(TQuarnfold &Window)
{
    QDockWidget *Dock = Window.DockByName(QStringLiteral("dockPanelClipboard"));
    if (!Dock)
        return;
    if (!PanelInstance) {
        auto *Panel = new TpnClipboard(Dock);
        // The dock's existing widget is deleted and the panel takes its place, once only, because
        // PanelInstance is set from then on.
        delete Dock->widget();
        Dock->setWidget(Panel);
    }
    Dock->show();
    Dock->raise();
    // Refreshed on every show, so the list matches the history even if updates were skipped while
    // the dock was hidden.
    PanelInstance->RefreshList();
}

void BindClipboardPanel(TDataActions &Actions, TQuarnfold &Window)
{
    PanelWindow = &Window;
    TQuarnfold *W = &Window;
    Actions.Bind(QStringLiteral("ActExtClip"), [W](TAction &) { ShowClipboardPanel(*W); });
    if (TDataMain *Data = DataMainModule())
        Data->ClipboardPanelRefresh = [] {
            if (!PanelInstance)
                return;
            auto *Dock = qobject_cast<QDockWidget *>(PanelInstance->parentWidget());
            if (!Dock || Dock->isVisible())
                PanelInstance->RefreshList();
        };
    // A row dragged onto an editor is pasted there.
    PanelDragDropHook = [previous = PanelDragDropHook](const QMimeData *Data, QObject *Source, bool Drop,
                                                       TChildForm *Form) {
        // Only drags of this format started from this panel's list are handled. The hook returns
        // true both while hovering and on the drop, but only the drop pastes. The pasted entry is
        // the selected row, which is the row being dragged.
        if (Data && Data->hasFormat(RowMimeType) && PanelInstance && Source == PanelInstance->ListBox) {
            if (Drop)
                PanelInstance->btnPasteClick();
            return true;
        }
        // Any other drag goes to the hook installed before this one, or is declined when there was
        // none.
        return previous ? previous(Data, Source, Drop, Form) : false;
    };
}
