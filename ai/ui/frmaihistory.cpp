/*
 * Lists the stored AI conversations in a dialog and lets the user reload or delete one. On each
 * show it reads every conversation through the free LoadConversations, narrows them with the free
 * FilterConversations by the search text, and FillList rebuilds the item model from that filtered
 * list, so a model row number is also an index into FFilteredConversations. SelectedRow guards
 * that mapping, and Load and Delete both act on FFilteredConversations[row]. ConfirmDelete and
 * BeforeLoad are static hooks that outside code can replace or set before the dialog runs.
 */
#include "frmaihistory.h"

#include "appsettings.h"
#include "constants.h"
#include "qf_ai_history.h"

#include <QApplication>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace {

// Item data roles written by FillList and read back by the delegate when it paints a row.
enum { TitleRole = Qt::UserRole + 1, AgeRole, CurrentRole };

// A row: the title (bold for the open conversation, cut with "...") at the
// left, its age at the right.
class TConversationDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *P, const QStyleOptionViewItem &Option, const QModelIndex &Index) const override
    {
        const bool selected = Option.state & QStyle::State_Selected;
        const QPalette &pal = Option.palette;
        P->save();
        P->fillRect(Option.rect, selected ? pal.color(QPalette::Highlight) : pal.color(QPalette::Base));
        P->setPen(selected ? pal.color(QPalette::HighlightedText) : pal.color(QPalette::Text));
        QFont regular = Option.font;
        QFont titleFont = regular;
        titleFont.setBold(Index.data(CurrentRole).toBool());
        const QString age = Index.data(AgeRole).toString();
        const int ageWidth = QFontMetrics(regular).horizontalAdvance(age);
        QString title = Index.data(TitleRole).toString();
        const QFontMetrics tm(titleFont);
        // Width left for the title after the age and a 16 px gap, e.g. a 300 px row with a 40 px
        // age leaves 244 px.
        const int room = Option.rect.width() - ageWidth - 16;
        if (tm.horizontalAdvance(title) > room) {
            // Drops one character at a time until the title plus "..." fits; on a very narrow row
            // the title can shrink to nothing and only "..." is drawn.
            while (!title.isEmpty() && tm.horizontalAdvance(title + QStringLiteral("...")) > room)
                title.chop(1);
            title += QStringLiteral("...");
        }
        P->setFont(titleFont);
        // Title and age are drawn into the same inset rectangle; only the alignment keeps them
        // apart, which is why the room above reserves the age's width.
        P->drawText(Option.rect.adjusted(4, 2, -4, 0), Qt::AlignLeft | Qt::AlignTop, title);
        P->setFont(regular);
        P->drawText(Option.rect.adjusted(4, 2, -4, 0), Qt::AlignRight | Qt::AlignTop, age);
        P->restore();
    }
    QSize sizeHint(const QStyleOptionViewItem &Option, const QModelIndex &) const override
    {
        // Row height is the larger of 20 scaled by the device pixel ratio and the font height plus
        // 4, e.g. ratio 2 with a 16 px font gives max(40, 20) = 40.
        const qreal scale = Option.widget ? Option.widget->devicePixelRatioF() : 1.0;
        return QSize(100, std::max(int(20 * scale), QFontMetrics(Option.font).height() + 4));
    }
};

} // namespace

// Default answer to a delete: a Yes/No box, true only for Yes.
std::function<bool(QWidget *Owner)> TfmAIHistory::ConfirmDelete = [](QWidget *Owner) {
    return QMessageBox::question(Owner, QStringLiteral("AI Chat History"), QStringLiteral("Delete this conversation?"),
                                 QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
};
// Empty by default; btnLoadClick calls it only when it has been set.
std::function<void()> TfmAIHistory::BeforeLoad;

TfmAIHistory::TfmAIHistory(QWidget *Owner) : QDialog(Owner)
{
    setObjectName(QStringLiteral("fmAIHistory"));
    setWindowTitle(QStringLiteral("AI Chat History"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowSystemMenuHint);
    resize(500, 400);
    auto *layout = new QVBoxLayout(this);
    auto *searchRow = new QHBoxLayout;
    auto *lblSearch = new QLabel(QStringLiteral("Search:"), this);
    edtSearch = new QLineEdit(this);
    edtSearch->setObjectName(QStringLiteral("edtSearch"));
    lblSearch->setBuddy(edtSearch);
    searchRow->addWidget(lblSearch);
    searchRow->addWidget(edtSearch, 1);
    layout->addLayout(searchRow);
    List = new QListView(this);
    List->setObjectName(QStringLiteral("List"));
    FModel = new QStandardItemModel(this);
    List->setModel(FModel);
    List->setItemDelegate(new TConversationDelegate(List));
    List->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Key presses on the list go through eventFilter so that Enter loads and Delete deletes.
    List->installEventFilter(this);
    layout->addWidget(List, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    btnLoad = new QPushButton(QStringLiteral("Load"), this);
    btnLoad->setObjectName(QStringLiteral("btnLoad"));
    btnLoad->setDefault(true);
    // Load and Delete start disabled and are enabled only once SelectedRow finds a selected row.
    btnLoad->setEnabled(false);
    btnDelete = new QPushButton(QStringLiteral("Delete"), this);
    btnDelete->setObjectName(QStringLiteral("btnDelete"));
    btnDelete->setEnabled(false);
    btnClose = new QPushButton(QStringLiteral("Close"), this);
    buttons->addWidget(btnLoad);
    buttons->addWidget(btnDelete);
    buttons->addWidget(btnClose);
    layout->addLayout(buttons);
    // Every change of the search text refilters the full list and refills the view.
    connect(edtSearch, &QLineEdit::textChanged, this, [this] { FilterConversations(); });
    connect(btnLoad, &QPushButton::clicked, this, [this] { btnLoadClick(); });
    connect(btnDelete, &QPushButton::clicked, this, [this] { btnDeleteClick(); });
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
    // A double-click on empty space leaves no selected row, so nothing loads.
    connect(List, &QListView::doubleClicked, this, [this] {
        if (SelectedRow() >= 0)
            btnLoadClick();
    });
    connect(List, &QListView::clicked, this, [this] { EnableButtons(); });
}

// The list is reread on every show, so conversations saved or removed while the dialog was hidden
// appear correctly.
void TfmAIHistory::showEvent(QShowEvent *E)
{
    QDialog::showEvent(E);
    if (QScreen *s = screen())
        move(s->availableGeometry().center() - rect().center());
    LoadConversations();
    FillList();
    EnableButtons();
}

void TfmAIHistory::LoadConversations()
{
    // The current conversation's name is kept so FillList can draw that row bold.
    FConversations = ::LoadConversations();
    FCurrentConversationFile = AICurrentConversationFile;
    FilterConversations();
}

void TfmAIHistory::FilterConversations()
{
    FFilteredConversations = ::FilterConversations(FConversations, edtSearch->text());
    FillList();
}

void TfmAIHistory::FillList()
{
    // Clearing the model also drops the selection, so the EnableButtons call at the end disables
    // Load and Delete until a row is picked again.
    FModel->clear();
    const QDateTime now = AIClock();
    for (const TConversationItem &c : FFilteredConversations) {
        auto *item = new QStandardItem(c.Title);
        item->setData(c.Title, TitleRole);
        item->setData(RelativeAge(c.StartTime, now), AgeRole);
        // Only the file-name part is compared, because AICurrentConversationFile holds a bare file
        // name (btnLoadClick stores QFileInfo(...).fileName()).
        item->setData(QFileInfo(c.FileName).fileName() == FCurrentConversationFile, CurrentRole);
        FModel->appendRow(item);
    }
    EnableButtons();
}

int TfmAIHistory::SelectedRow() const
{
    const QModelIndex i = List->currentIndex();
    // The current index counts only when it is also selected and within the filtered list;
    // otherwise -1.
    return i.isValid() && List->selectionModel()->isSelected(i) && i.row() < int(FFilteredConversations.size())
               ? i.row()
               : -1;
}

void TfmAIHistory::EnableButtons()
{
    const bool any = SelectedRow() >= 0;
    btnLoad->setEnabled(any);
    btnDelete->setEnabled(any);
}

bool TfmAIHistory::eventFilter(QObject *Watched, QEvent *E)
{
    if (Watched == List && E->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(E);
        if ((k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) && SelectedRow() >= 0) {
            btnLoadClick();
            return true;
        }
        if (k->key() == Qt::Key_Delete && SelectedRow() >= 0 && btnDelete->isEnabled()) {
            btnDeleteClick();
            return true;
        }
        // Other keys may move the current row; the queued call runs after the list has handled the
        // key, so the buttons follow the new selection.
        QMetaObject::invokeMethod(this, [this] { EnableButtons(); }, Qt::QueuedConnection);
    }
    return QDialog::eventFilter(Watched, E);
}

void TfmAIHistory::btnLoadClick()
{
    const int row = SelectedRow();
    if (row < 0)
        return;
    if (BeforeLoad)
        BeforeLoad();
    // The open conversation is saved before another one replaces it, but only when it has any
    // history.
    if (AIChatHistory.HasHistory())
        SaveAIConversation();
    try {
        // The new name is stored and persisted before the load; accept runs only when nothing
        // throws, and on an error the message is shown and the dialog stays open.
        AICurrentConversationFile = QFileInfo(FFilteredConversations[size_t(row)].FileName).fileName();
        SaveCurrentAIConversationFile();
        LoadCurrentAIConversation();
        accept();
    } catch (const std::exception &e) {
        QMessageBox::critical(this, windowTitle(), QStringLiteral("Error loading conversation: ") + QString::fromUtf8(e.what()));
    }
}

void TfmAIHistory::btnDeleteClick()
{
    const int row = SelectedRow();
    // The confirmation is asked only when a row is selected.
    if (row < 0 || !ConfirmDelete(this))
        return;
    try {
        const QString file = FFilteredConversations[size_t(row)].FileName;
        DeleteConversation(file);
        // Read again after the delete so the bold mark follows whatever AICurrentConversationFile
        // holds now.
        FCurrentConversationFile = AICurrentConversationFile;
        // Removed from the filtered list by position and from the full list by file name, so a
        // later change of the search text does not bring it back.
        FFilteredConversations.erase(FFilteredConversations.begin() + row);
        std::erase_if(FConversations, [&](const TConversationItem &c) { return c.FileName == file; });
        FillList();
    } catch (const std::exception &e) {
        QMessageBox::critical(this, windowTitle(), QStringLiteral("Error deleting conversation: ") + QString::fromUtf8(e.what()));
    }
}

// Owned by the active window; returns true only when Load reached accept.
bool ShowAIHistory()
{
    TfmAIHistory dialog(QApplication::activeWindow());
    return dialog.exec() == QDialog::Accepted;
}
