/*
 * Builds the three dialogs that prepare uploads. TfmPublishProject shows TPublishListModel rows in
 * a tree view: LoadList gathers the files, reads the remembered ticks and upload times, and hands
 * the built rows to the model. The mark actions, the space key and the check boxes then change
 * ticks in the model, and accept stores the state before the caller reads the ticks through
 * TickedFiles. The global fmPublishProject points at the live publish dialog, so both Show
 * functions refuse to open a second one; PublishRemoteSubPath, which they set before LoadList,
 * prefixes the keys of upload times and saved ticks. TfmPublish collects the ticked linked files,
 * and TfmFilexSettings edits the file panel's global settings on OK.
 */
#include "publishdialogs.h"

#include "childform.h"
#include "childformmanager.h"
#include "cmd_everyday.h"
#include "constants.h"
#include "openfiledialog.h"
#include "projectremote.h"
#include "remotelocation.h"
#include "startup.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QStyledItemDelegate>
#include <QTreeView>
#include <QTreeWidget>
#include <QVBoxLayout>

// Set by the constructor and cleared by the destructor, so it is non-null exactly while a publish
// dialog object exists.
TfmPublishProject *fmPublishProject = nullptr;

namespace {

// The intro for a whole project; ShowPublishFilesDialog replaces it with the next text when chosen
// folders and files are listed.
const QString PublishText = QStringLiteral(
    "Your project contains following files.<BR>Please <B>mark the files</B> you wish to <B>upload to FTP</B> server.");
const QString PublishFilesText = QStringLiteral(
    "The directory contains following files.<BR>Please <B>mark the files</B> you wish to <B>upload to FTP</B> server.");

// Ticked rows are painted in the ticked colour, selected or not, except the
// first column of a selected row, which keeps the selection's text colour.
class TTickedRowDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    // The tick lives only in column 0, so each cell looks up its row's first column to decide the
    // colour. Setting both Text and HighlightedText keeps the ticked colour on selected rows. The
    // early return for a selected first cell leaves that one cell in the selection's own text
    // colour, so the name stays readable against the highlight.
    void initStyleOption(QStyleOptionViewItem *Option, const QModelIndex &Index) const override
    {
        QStyledItemDelegate::initStyleOption(Option, Index);
        const QModelIndex first = Index.siblingAtColumn(0);
        if (first.data(Qt::CheckStateRole).toInt() != Qt::Checked)
            return;
        if (Index.column() == 0 && (Option->state & QStyle::State_Selected))
            return;
        const QColor c = TPublishListModel::CheckedColor();
        Option->palette.setColor(QPalette::Text, c);
        Option->palette.setColor(QPalette::HighlightedText, c);
    }
};

// A 48x48 remote-folder icon from the theme, with the style's network-drive icon as the fallback
// when the theme lacks one; both publish dialogs show it beside their text.
QLabel *PictureLabel(QWidget *Parent)
{
    auto *l = new QLabel(Parent);
    l->setPixmap(QIcon::fromTheme(QStringLiteral("folder-remote"),
                                  QApplication::style()->standardIcon(QStyle::SP_DriveNetIcon))
                     .pixmap(48, 48));
    l->setAlignment(Qt::AlignTop);
    return l;
}

// Collects the PName of every open, not closed document whose PName is set and differs from its
// FName. ListPublishFiles drops these paths from the list, so they are never offered for upload.
QStringList PreviewCopiesOfOpenDocuments()
{
    QStringList copies;
    for (TChildForm *w : DocumentManager().Children())
        if (!w->FlagClosed && !w->PName.isEmpty() && w->PName != w->FName)
            copies << w->PName;
    return copies;
}

// Page is relative to OnlineHelpBase, for example "projects/dlgpublish.htm".
void OpenHelpPage(const QString &Page)
{
    ShellOpenReportErrors(OnlineHelpBase + Page);
}

} // namespace

TfmPublishProject::TfmPublishProject(QWidget *Owner) : QDialog(Owner)
{
    setObjectName(QStringLiteral("fmPublishProject"));
    setWindowTitle(tr("Publish Project to FTP"));
    setMinimumWidth(700);
    resize(800, 520);

    lbPicture = PictureLabel(this);
    lbText = new QLabel(PublishText, this);
    lbText->setTextFormat(Qt::RichText);
    lbText->setWordWrap(true);

    cbxFilter = new QComboBox(this);
    cbxFilter->setObjectName(QStringLiteral("cbxFilter"));
    cbxFilter->addItems({tr("Show All"), tr("Unpublished"), tr("Today"), tr("Week"), tr("Month")});
    auto *lbFilter = new QLabel(tr("&Filter:"), this);
    lbFilter->setBuddy(cbxFilter);

    Model = new TPublishListModel(this);
    VST = new QTreeView(this);
    VST->setObjectName(QStringLiteral("VST"));
    VST->setRootIsDecorated(false);
    VST->setUniformRowHeights(true);
    VST->setAllColumnsShowFocus(true);
    VST->setSelectionMode(QAbstractItemView::ExtendedSelection);
    VST->setSelectionBehavior(QAbstractItemView::SelectRows);
    // The menu is popped up by hand, with the view-relative point mapped through the viewport to
    // screen coordinates.
    VST->setContextMenuPolicy(Qt::CustomContextMenu);
    VST->setIconSize(QSize(16, 16));
    VST->setModel(Model);
    // The delegate belongs to VST and colours ticked rows as described above the class.
    VST->setItemDelegate(new TTickedRowDelegate(VST));
    VST->header()->setStretchLastSection(false);
    VST->header()->setSectionsClickable(true);
    VST->setColumnWidth(TPublishListModel::ColFileName, 305);
    VST->setColumnWidth(TPublishListModel::ColDirectory, 200);
    VST->setColumnWidth(TPublishListModel::ColModified, 120);
    VST->setColumnWidth(TPublishListModel::ColUploaded, 120);
    // Lets eventFilter turn the space key into a tick toggle for every selected row.
    VST->installEventFilter(this);

    cbAutoSelect = new QCheckBox(tr("&Auto select unpublished"), this);
    cbAutoSelect->setChecked(true);
    cbRemember = new QCheckBox(tr("&Remember selection"), this);

    cmdMarkAll = new QAction(tr("&Mark All"), this);
    cmdUnmarkAll = new QAction(tr("&Unmark All"), this);
    cmdMarkSelected = new QAction(tr("Mark &Selected"), this);
    cmdCompareWithRemote = new QAction(tr("Compare Selected with Remote"), this);
    cmdMarkAsPublished = new QAction(tr("Mark Selected as &Published"), this);
    connect(cmdMarkAll, &QAction::triggered, this, &TfmPublishProject::MarkAll);
    connect(cmdUnmarkAll, &QAction::triggered, this, &TfmPublishProject::UnmarkAll);
    connect(cmdMarkSelected, &QAction::triggered, this, &TfmPublishProject::MarkSelected);
    connect(cmdCompareWithRemote, &QAction::triggered, this, &TfmPublishProject::CompareSelectedWithRemote);
    connect(cmdMarkAsPublished, &QAction::triggered, this, &TfmPublishProject::MarkSelectedAsPublished);

    PopupMenu = new QMenu(this);
    PopupMenu->addAction(cmdMarkAll);
    PopupMenu->addAction(cmdMarkSelected);
    PopupMenu->addAction(cmdUnmarkAll);
    PopupMenu->addSeparator();
    PopupMenu->addAction(cmdCompareWithRemote);
    PopupMenu->addSeparator();
    PopupMenu->addAction(cmdMarkAsPublished);
    connect(VST, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &P) { PopupMenu->popup(VST->viewport()->mapToGlobal(P)); });

    // Each push button only triggers its action, so the button and the popup entry run the same
    // slot. autoDefault is off so that Enter stays with btnPublish.
    auto actionButton = [this](QAction *A) {
        auto *b = new QPushButton(A->text(), this);
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, A, &QAction::trigger);
        return b;
    };
    btnMarkAll = actionButton(cmdMarkAll);
    btnUnmarkAll = actionButton(cmdUnmarkAll);
    btnMarkSelected = actionButton(cmdMarkSelected);
    btnHelp = new QPushButton(QIcon::fromTheme(QStringLiteral("help-contents")), QString(), this);
    btnHelp->setToolTip(tr("Help"));
    btnHelp->setAutoDefault(false);
    connect(btnHelp, &QPushButton::clicked, this, [] { OpenHelpPage(QStringLiteral("projects/dlgpublish.htm")); });
    btnPublish = new QPushButton(tr("Publish"), this);
    btnPublish->setDefault(true);
    btnCancel = new QPushButton(tr("Cancel"), this);
    btnCancel->setAutoDefault(false);
    connect(btnPublish, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    // Sorting is done by the model rather than by the view. The indicator is therefore set by hand
    // from the column and order the model actually used.
    connect(VST->header(), &QHeaderView::sectionClicked, this, [this](int Column) {
        Model->SortByHeaderClick(Column);
        VST->header()->setSortIndicatorShown(true);
        VST->header()->setSortIndicator(Model->SortColumn(), Model->SortOrder());
    });
    // Each change of the filter reloads the whole list, which also reapplies the remembered and
    // automatic ticks.
    connect(cbxFilter, &QComboBox::currentIndexChanged, this, [this] { LoadList(); });

    // Creation: the remembered options.
    bool autoSelect = true;
    int dateFilter = 0;
    // The remembered options are applied under a signal blocker, so setting the filter does not
    // run LoadList before the caller has filled in ProjectName and the other sources.
    ReadPublishOptions(autoSelect, dateFilter);
    cbAutoSelect->setChecked(autoSelect);
    {
        const QSignalBlocker block(cbxFilter);
        cbxFilter->setCurrentIndex(dateFilter);
    }

    auto *top = new QHBoxLayout;
    top->addWidget(lbPicture);
    top->addWidget(lbText, 1);
    auto *filterRow = new QHBoxLayout;
    filterRow->addWidget(lbFilter);
    filterRow->addWidget(cbxFilter);
    filterRow->addStretch(1);
    auto *boxes = new QHBoxLayout;
    boxes->addWidget(cbAutoSelect);
    boxes->addWidget(cbRemember);
    boxes->addStretch(1);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(btnMarkAll);
    buttons->addWidget(btnUnmarkAll);
    buttons->addWidget(btnMarkSelected);
    buttons->addWidget(btnHelp);
    buttons->addStretch(1);
    buttons->addWidget(btnPublish);
    buttons->addWidget(btnCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(filterRow);
    layout->addWidget(VST, 1);
    layout->addLayout(boxes);
    layout->addLayout(buttons);

    // Registers this dialog as the one that exists; the Show functions check this pointer before
    // creating another.
    fmPublishProject = this;
}

TfmPublishProject::~TfmPublishProject()
{
    // The pointer is cleared only when it still refers to this dialog, so a dialog that was never
    // the registered one cannot clear another's entry.
    if (fmPublishProject == this)
        fmPublishProject = nullptr;
}

void TfmPublishProject::LoadList()
{
    // With no project name, root folder or chosen entries there is nothing to list, so the model
    // is just emptied.
    if (ProjectName.isEmpty() && ProjectFolder.isEmpty() && PublishProjectFoldersAndFiles.isEmpty()) {
        Model->SetEntries({});
        return;
    }
    // Listing may take a while; the wait cursor stays until restoreOverrideCursor below, and no
    // return happens in between.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const QDateTime now = QDateTime::currentDateTime();
    TPublishSource source;
    source.ProjectName = ProjectName;
    source.ProjectFolder = ProjectFolder;
    source.PublishProjectFoldersAndFiles = PublishProjectFoldersAndFiles;
    source.ProjectFilter = ProjectFilter;
    source.ProjectExcludeFilters = ProjectExcludeFilters;
    QStringList files, bases;
    // The combo index is turned into a cutoff by PublishDateLimit; for example, the Week entry
    // gives now minus 168 hours.
    ListPublishFiles(source, PublishDateLimit(cbxFilter->currentIndex(), now), PreviewCopiesOfOpenDocuments(), files,
                     bases);
    QStringList remembered;
    if (!ProjectName.isEmpty()) {
        // A non-empty remembered selection switches Remember on, so it is passed to
        // BuildPublishEntries below; an empty one leaves the box as the user set it.
        remembered = ReadRememberedSelection(ProjectName);
        if (!remembered.isEmpty())
            cbRemember->setChecked(true);
    }
    // Upload times exist only per project, so without a project name every row gets no upload
    // date.
    const QHash<QString, quint32> times = ProjectName.isEmpty() ? QHash<QString, quint32>() : ReadUploadTimes(ProjectName);
    // OnlyUnpublished is true only for the Unpublished filter. The remembered names are passed
    // only while Remember is ticked; otherwise every row starts unticked.
    Model->SetEntries(BuildPublishEntries(files, bases, PublishRemoteSubPath, times,
                                          cbxFilter->currentIndex() == pdfUnpublished, cbRemember->isChecked() ? &remembered : nullptr,
                                          now));
    // SetEntries resets the model's sort column to -1, so the header's indicator is hidden to
    // match the unsorted list.
    VST->header()->setSortIndicatorShown(false);
    QApplication::restoreOverrideCursor();
    // Runs after the remembered ticks are applied. CheckUnpublished only adds ticks to unpublished
    // rows and never clears a remembered one.
    if (cbAutoSelect->isChecked())
        Model->CheckUnpublished();
}

// Appends Files and BaseDirs as parallel lists in the model's current row order. The caller's
// lists are not cleared first.
void TfmPublishProject::TickedFiles(QStringList &Files, QStringList &BaseDirs) const
{
    for (const TMyFileRec &rec : Model->Entries())
        if (rec.Checked) {
            Files << rec.FileName;
            BaseDirs << rec.BaseDir;
        }
}

// selectedRows gives one index per fully selected row. The result is sorted ascending because the
// selection's own order follows the clicks, and MarkSelectedAsPublished removes rows from the end
// using this order.
QList<int> TfmPublishProject::SelectedRows() const
{
    QList<int> rows;
    for (const QModelIndex &i : VST->selectionModel()->selectedRows())
        rows << i.row();
    std::sort(rows.begin(), rows.end());
    return rows;
}

void TfmPublishProject::MarkAll()
{
    Model->SetAllChecked(true);
    VST->viewport()->update();
    // The focus move is skipped while the dialog is hidden, because ShowPublishFilesDialog calls
    // MarkAll before exec.
    if (isVisible())
        btnPublish->setFocus();
}

void TfmPublishProject::UnmarkAll()
{
    Model->SetAllChecked(false);
    VST->viewport()->update();
    btnPublish->setFocus();
}

void TfmPublishProject::MarkSelected()
{
    for (int row : SelectedRows())
        Model->SetChecked(row, true);
    VST->viewport()->update();
    btnPublish->setFocus();
}

// One stamp is used for all selected rows. Each row's DateUploaded is converted back from that
// stamp, so the date it shows equals the value that is saved.
void TfmPublishProject::MarkSelectedAsPublished()
{
    const QDateTime now = QDateTime::currentDateTime();
    const quint32 stamp = DateTimeToFileDate(now);
    QStringList lines;
    const QList<int> rows = SelectedRows();
    for (int row : rows) {
        TMyFileRec &rec = Model->Entry(row);
        // Each line has the form "name=stamp" with the row's relative name; the sub-path prefix is
        // passed to SaveProjectUploadState separately.
        lines << rec.FileName + u'=' + QString::number(stamp);
        rec.DateUploaded = FileDateToDateTime(stamp);
    }
    // Under the Unpublished filter these rows now count as published and leave the list. Removal
    // goes from the highest row down so the lower numbers stay valid: with rows 2 and 5 selected,
    // removing 5 first leaves row 2 where it was.
    if (cbxFilter->currentIndex() == pdfUnpublished)
        for (auto it = rows.crbegin(); it != rows.crend(); ++it)
            Model->RemoveEntry(*it);
    // For example, a SubPath of "img" gives the prefix "img/"; an empty SubPath gives no prefix.
    SaveProjectUploadState(ProjectName, lines, PublishKeyPrefix(PublishRemoteSubPath));
    VST->viewport()->update();
}

void TfmPublishProject::CompareSelectedWithRemote()
{
    const QList<int> rows = SelectedRows();
    if (rows.isEmpty())
        return;
    // The comparison needs an external tool set in the preferences, so without DiffPath the user
    // is told and nothing is downloaded.
    if (DiffPath.isEmpty()) {
        QMessageBox::information(this, ApplicationTitle(),
                                 tr("You must first specify an external file comparison tool in Preferences."));
        return;
    }
    // Only the first selected row is compared, and only when its full path is still an existing
    // regular file.
    const QString file = Model->Entries().at(rows.first()).FullName;
    if (QFileInfo(file).isFile())
        CompareWithRemote(file);
}

void TfmPublishProject::accept()
{
    // The ticks and options are saved only for a named project. The base accept comes last, so
    // exec returns Accepted only after the state has been written.
    if (!ProjectName.isEmpty())
        SavePublishState(ProjectName, PublishRemoteSubPath, Model->Entries(), cbRemember->isChecked(),
                         cbxFilter->currentIndex(), cbAutoSelect->isChecked());
    QDialog::accept();
}

bool TfmPublishProject::eventFilter(QObject *Watched, QEvent *Event)
{
    if (Watched == VST && Event->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(Event);
        // Only Shift, Ctrl, Alt and Meta count; other modifier bits, such as the keypad flag, do
        // not stop the toggle.
        const auto mods = k->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
        if (k->key() == Qt::Key_Space && mods == Qt::NoModifier) {
            const QList<int> rows = SelectedRows();
            if (!rows.isEmpty()) {
                // The new state is the inverse of the focused row's tick when the focus is inside
                // the selection, and of the first selected row's tick otherwise. For example, with
                // rows 1 and 3 selected and the focus on a ticked row 3, both rows become
                // unticked.
                const int focused = VST->currentIndex().isValid() ? VST->currentIndex().row() : -1;
                const int from = rows.contains(focused) ? focused : rows.first();
                const bool state = !Model->Entries().at(from).Checked;
                for (int row : rows)
                    Model->SetChecked(row, state);
            }
            // The space key is consumed even with no selection, so the view's own space handling
            // never toggles a row a second time.
            return true;
        }
    }
    return QDialog::eventFilter(Watched, Event);
}

// Gives column 0 the view's width less the visible other columns and a 25-pixel margin, with 60 as
// the minimum. For example, at a width of 800 with columns of 200, 120 and 120, column 0 gets 335;
// with Uploaded hidden it gets 455.
void TfmPublishProject::FitFirstColumn()
{
    int others = 0;
    for (int c = 1; c < TPublishListModel::ColCount; ++c)
        if (!VST->isColumnHidden(c))
            others += VST->columnWidth(c);
    VST->setColumnWidth(0, qMax(60, VST->width() - others - 25));
}

void TfmPublishProject::resizeEvent(QResizeEvent *Event)
{
    QDialog::resizeEvent(Event);
    FitFirstColumn();
}

void TfmPublishProject::showEvent(QShowEvent *Event)
{
    QDialog::showEvent(Event);
    FitFirstColumn();
}

// The dialog lives on the stack, so its destructor clears fmPublishProject when the function
// returns.
bool ShowPublishProjectDialog(QWidget *Owner, QStringList &Files, QStringList &BaseDirs, const TProjectFolder &Project,
                              const QString &ProjectName)
{
    if (fmPublishProject)
        return false;
    // PublishRemoteSubPath is cleared before LoadList, because LoadList uses it to build the
    // upload-time keys; a project publish uses no sub-path.
    PublishRemoteSubPath.clear();
    TfmPublishProject dlg(Owner);
    dlg.ProjectName = ProjectName;
    dlg.ProjectFolder = Project.RootFolder;
    dlg.ProjectFilter = Project.FileTypes;
    dlg.ProjectExcludeFilters = Project.ExcludeFilters;
    dlg.LoadList();
    // On cancel, Files and BaseDirs are left untouched.
    if (dlg.exec() != QDialog::Accepted)
        return false;
    dlg.TickedFiles(Files, BaseDirs);
    return true;
}

bool ShowPublishFilesDialog(QWidget *Owner, QStringList &Files, QStringList &BaseDirs, bool MarkAll,
                            const QString &ProjectName, const QString &SubPath, const QStringList &FoldersAndFiles)
{
    if (fmPublishProject)
        return false;
    // Must be set before LoadList, which uses the sub-path in every key it looks up.
    PublishRemoteSubPath = SubPath;
    TfmPublishProject dlg(Owner);
    dlg.setWindowTitle(QObject::tr("Publish files to FTP"));
    dlg.lbText->setText(PublishFilesText);
    {
        // Overrides the remembered filter read by the constructor with Show All, without
        // triggering an early LoadList.
        const QSignalBlocker block(dlg.cbxFilter);
        dlg.cbxFilter->setCurrentIndex(pdfShowAll);
    }
    if (ProjectName.isEmpty()) {
        dlg.cbAutoSelect->hide();
        dlg.cbRemember->hide();
    }
    // FitFirstColumn skips hidden columns, so the file name column takes up the Uploaded column's
    // room.
    dlg.VST->setColumnHidden(TPublishListModel::ColUploaded, true);
    dlg.ProjectName = ProjectName;
    dlg.PublishProjectFoldersAndFiles = FoldersAndFiles;
    // "*" lists every file in the chosen folders, whatever file types the project uses.
    dlg.ProjectFilter = QStringLiteral("*");
    // Both commands are disabled when there is no project name.
    dlg.cmdMarkAsPublished->setEnabled(!ProjectName.isEmpty());
    dlg.cmdCompareWithRemote->setEnabled(!ProjectName.isEmpty());
    dlg.LoadList();
    // Ticks are set after LoadList so that they apply to the loaded rows, and before exec, which
    // is why MarkAll checks isVisible.
    if (MarkAll)
        dlg.MarkAll();
    if (dlg.exec() != QDialog::Accepted)
        return false;
    dlg.TickedFiles(Files, BaseDirs);
    return true;
}

// ---- Linked files ----

TfmPublish::TfmPublish(QWidget *Owner) : QDialog(Owner)
{
    setObjectName(QStringLiteral("fmPublish"));
    setWindowTitle(tr("Upload Linked Files"));
    resize(460, 360);
    lbText = new QLabel(tr("There are one or more <B>files linked</B> to your document.<BR>Please <B>mark the files</B> "
                           "you wish <B>to upload</B> with your document."),
                        this);
    lbText->setTextFormat(Qt::RichText);
    lbText->setWordWrap(true);
    lvFiles = new QTreeWidget(this);
    lvFiles->setRootIsDecorated(false);
    lvFiles->setHeaderLabels({tr("File name")});
    // Recolours an item whenever it changes, including the unticked state set when items are added
    // and every tick set by Mark All.
    connect(lvFiles, &QTreeWidget::itemChanged, this, [](QTreeWidgetItem *Item, int) {
        const bool ticked = Item->checkState(0) == Qt::Checked;
        Item->setForeground(0, ticked ? QBrush(TPublishListModel::CheckedColor()) : QBrush());
    });
    btnOK = new QPushButton(tr("OK"), this);
    btnOK->setDefault(true);
    btnSkip = new QPushButton(tr("Skip"), this);
    btnMarkAll = new QPushButton(tr("&Mark All"), this);
    btnHelp = new QPushButton(QIcon::fromTheme(QStringLiteral("help-contents")), QString(), this);
    btnHelp->setToolTip(tr("Help"));
    for (QPushButton *b : {btnSkip, btnMarkAll, btnHelp})
        b->setAutoDefault(false);
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnSkip, &QPushButton::clicked, this, &QDialog::reject);
    // Each setCheckState raises itemChanged, so every item is also recoloured.
    connect(btnMarkAll, &QPushButton::clicked, this, [this] {
        for (int i = 0; i < lvFiles->topLevelItemCount(); ++i)
            lvFiles->topLevelItem(i)->setCheckState(0, Qt::Checked);
        btnOK->setFocus();
    });
    connect(btnHelp, &QPushButton::clicked, this, [] { OpenHelpPage(QStringLiteral("files/dlgpublish.htm")); });
    auto *top = new QHBoxLayout;
    top->addWidget(PictureLabel(this));
    top->addWidget(lbText, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(btnMarkAll);
    buttons->addWidget(btnHelp);
    buttons->addStretch(1);
    buttons->addWidget(btnOK);
    buttons->addWidget(btnSkip);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(lvFiles, 1);
    layout->addLayout(buttons);
}

// Files is read through std::as_const to build the rows, then emptied before exec. As a result,
// Skip or closing the dialog returns an empty list.
void ChooseLinkedFilesToUpload(QWidget *Owner, QStringList &Files)
{
    TfmPublish dlg(Owner);
    for (const QString &f : std::as_const(Files)) {
        auto *item = new QTreeWidgetItem(dlg.lvFiles, {f});
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(0, Qt::Unchecked);
    }
    Files.clear();
    if (dlg.exec() != QDialog::Accepted)
        return;
    for (int i = 0; i < dlg.lvFiles->topLevelItemCount(); ++i)
        if (dlg.lvFiles->topLevelItem(i)->checkState(0) == Qt::Checked)
            Files << dlg.lvFiles->topLevelItem(i)->text(0);
}

// ---- File panel settings ----

TfmFilexSettings::TfmFilexSettings(QWidget *Owner) : QDialog(Owner)
{
    setObjectName(QStringLiteral("fmFilexSettings"));
    setWindowTitle(tr("File Explorer Settings"));
    cbxFilter = new QComboBox(this);
    // Editable, so the user can type a mask list of their own in place of the preset lists.
    cbxFilter->setEditable(true);
    cbxFilter->addItems({QStringLiteral("*"), QStringLiteral("*.htm;*.html;*.css;*.js;*.php;*.php3;*.asp;*.aspx;*.txt;*.inc;"),
                         QStringLiteral("*.htm;*.html;*.css;*.js;*.php;*.php3;*.asp;*.aspx;*.txt;*.inc;*.gif;*.jpg;*.png;"),
                         QStringLiteral("*.gif;*.jpg;*.png;"), QStringLiteral("*.htm;*.html;*.php;*.php3;*.asp;*.aspx;")});
    auto *lbFilter = new QLabel(tr("&Show Files of Type:"), this);
    lbFilter->setBuddy(cbxFilter);
    auto *group = new QGroupBox(tr("Folder Tree Root"), this);
    rbDesktop = new QRadioButton(tr("&Desktop"), group);
    rbComputer = new QRadioButton(tr("&Computer"), group);
    rbCustom = new QRadioButton(tr("&Custom Folder:"), group);
    edFolder = new QLineEdit(group);
    btnBrowse = new QPushButton(tr("&Browse..."), group);
    btnBrowse->setToolTip(tr("Local Folder"));
    btnBrowse->setAutoDefault(false);
    cbHidden = new QCheckBox(tr("S&how Hidden Files and Folders"), this);
    btnOK = new QPushButton(tr("OK"), this);
    btnOK->setDefault(true);
    btnCancel = new QPushButton(tr("Cancel"), this);
    btnCancel->setAutoDefault(false);
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(rbCustom, &QRadioButton::clicked, this, [this] { edFolder->setFocus(); });
    connect(btnBrowse, &QPushButton::clicked, this, [this] {
        const QString dir = TFileChooser::ChooseFolder(this, tr("Select Folder:"), edFolder->text());
        if (dir.isEmpty())
            return;
        edFolder->setText(dir);
        rbCustom->setChecked(true);
    });

    auto *custom = new QHBoxLayout;
    custom->addWidget(rbCustom);
    custom->addWidget(edFolder, 1);
    custom->addWidget(btnBrowse);
    auto *g = new QVBoxLayout(group);
    g->addWidget(rbDesktop);
    g->addWidget(rbComputer);
    g->addLayout(custom);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lbFilter);
    layout->addWidget(cbxFilter);
    layout->addWidget(group);
    layout->addWidget(cbHidden);
    layout->addLayout(buttons);

    // Opening: the settings as they stand.
    cbxFilter->setCurrentText(FilexFilter);
    // An empty FilexTreeRoot stands for Computer and the exact text "Desktop" for the desktop; any
    // other value is shown as a custom folder.
    if (FilexTreeRoot.isEmpty())
        rbComputer->setChecked(true);
    else if (FilexTreeRoot == QStringLiteral("Desktop"))
        rbDesktop->setChecked(true);
    else {
        rbCustom->setChecked(true);
        edFolder->setText(FilexTreeRoot);
    }
    cbHidden->setChecked(ShowHiddenFiles);
}

// FilexFilter and ShowHiddenFiles are always stored.
void TfmFilexSettings::accept()
{
    FilexFilter = cbxFilter->currentText();
    if (rbComputer->isChecked())
        FilexTreeRoot.clear();
    else if (rbDesktop->isChecked())
        FilexTreeRoot = QStringLiteral("Desktop");
    else if (rbCustom->isChecked() && !edFolder->text().isEmpty() && QFileInfo(edFolder->text()).isDir())
        FilexTreeRoot = edFolder->text();
    ShowHiddenFiles = cbHidden->isChecked();
    QDialog::accept();
}

// Returns true whenever the user pressed OK, even if no value was actually changed.
bool ShowFilexSettings(QWidget *Owner)
{
    TfmFilexSettings dlg(Owner);
    return dlg.exec() == QDialog::Accepted;
}
