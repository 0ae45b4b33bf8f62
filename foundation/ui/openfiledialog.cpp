#include "openfiledialog.h"

#include "filenames.h"
#include "folderlistmodel.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSortFilterProxyModel>
#include <QStackedWidget>
#include <QToolButton>
#include <QTreeView>

// The list's file type: folders always show; files match one of the masks
// of the chosen name filter ("HTML (*.htm *.html)"), without regard to case.
class TFolderListFilter : public QSortFilterProxyModel
{
public:
    TFolderListFilter(TFolderListModel *Source, QObject *Parent) : QSortFilterProxyModel(Parent), FSource(Source)
    {
        setSourceModel(Source);
    }
    void SetNameFilter(const QString &NameFilter)
    {
        QString masks = NameFilter;
        const qsizetype open = masks.lastIndexOf(u'(');
        if (open >= 0 && masks.endsWith(u')'))
            masks = masks.mid(open + 1).chopped(1);
        FMasks.clear();
        for (const QString &m : masks.split(u' ', Qt::SkipEmptyParts))
            if (m != u"*" && m != u"*.*")
                FMasks << QRegularExpression(QRegularExpression::wildcardToRegularExpression(m),
                                             QRegularExpression::CaseInsensitiveOption);
            else {
                FMasks.clear(); // every file
                break;
            }
        invalidateFilter();
    }

protected:
    bool filterAcceptsRow(int Row, const QModelIndex &Parent) const override
    {
        const QModelIndex i = FSource->index(Row, 0, Parent);
        if (FMasks.isEmpty() || FSource->IsFolder(i))
            return true;
        const QString name = i.data().toString();
        for (const QRegularExpression &m : FMasks)
            if (m.match(name).hasMatch())
                return true;
        return false;
    }

private:
    TFolderListModel *FSource;
    QList<QRegularExpression> FMasks;
};

TOpenFilesDialog::TOpenFilesDialog(QWidget *Parent, const QString &Caption, const QString &Folder)
    : QFileDialog(Parent, Caption, Folder)
{
    setOption(QFileDialog::DontUseNativeDialog, true);
    setFileMode(QFileDialog::ExistingFiles);
    FModel = new TFolderListModel(this);
    FFilter = new TFolderListFilter(FModel, this);
    FView = new QTreeView(this);
    FView->setObjectName(QStringLiteral("folderListView"));
    FView->setModel(FFilter);
    FView->setRootIsDecorated(false);
    FView->setItemsExpandable(false);
    FView->setUniformRowHeights(true);
    FView->setSelectionMode(QAbstractItemView::ExtendedSelection);
    FView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FView->setColumnWidth(TFolderListModel::ColName, 260);
    QHeaderView *header = FView->header();
    header->setSectionsClickable(true);
    header->setSortIndicatorShown(true);
    header->setSortIndicator(TFolderListModel::ColName, Qt::AscendingOrder);
    connect(header, &QHeaderView::sortIndicatorChanged, this,
            [this](int Column, Qt::SortOrder Order) { FModel->sort(Column, Order); });

    // The list takes the place of Qt's two views, which cannot show every
    // name; their switches go with them.
    if (auto *stack = findChild<QStackedWidget *>(QStringLiteral("stackedWidget"))) {
        stack->addWidget(FView);
        stack->setCurrentWidget(FView);
        connect(stack, &QStackedWidget::currentChanged, this, [this, stack] {
            if (stack->currentWidget() != FView)
                stack->setCurrentWidget(FView);
        });
    }
    for (const char *name : {"listModeButton", "detailModeButton"})
        if (auto *b = findChild<QToolButton *>(QLatin1String(name)))
            b->hide();
    if (auto *fs = findChild<QFileSystemModel *>())
        connect(fs, &QFileSystemModel::rootPathChanged, this, &TOpenFilesDialog::ShowFolder);
    if (auto *types = findChild<QComboBox *>(QStringLiteral("fileTypeCombo")))
        connect(types, &QComboBox::currentIndexChanged, this, [this] { ApplyNameFilter(selectedNameFilter()); });
    connect(FView->selectionModel(), &QItemSelectionModel::selectionChanged, this, &TOpenFilesDialog::SelectionChanged);
    connect(FView, &QAbstractItemView::activated, this, &TOpenFilesDialog::Activated);
    ShowFolder(directory().absolutePath());
    ApplyNameFilter(selectedNameFilter());
}

TOpenFilesDialog::~TOpenFilesDialog() = default;

void TOpenFilesDialog::ShowFolder(const QString &Folder)
{
    if (Folder.isEmpty() || Folder == FModel->Folder())
        return;
    FView->selectionModel()->clear();
    FModel->SetFolder(Folder);
}

void TOpenFilesDialog::ApplyNameFilter(const QString &NameFilter) { FFilter->SetNameFilter(NameFilter); }

QStringList TOpenFilesDialog::SelectedEntries(bool *HasFolder) const
{
    QStringList names;
    if (HasFolder)
        *HasFolder = false;
    for (const QModelIndex &i : FView->selectionModel()->selectedRows()) {
        const QModelIndex s = FFilter->mapToSource(i);
        if (FModel->IsFolder(s)) {
            if (HasFolder)
                *HasFolder = true;
            if (FView->selectionModel()->selectedRows().size() > 1)
                continue; // folders among files are not opened
        }
        names << FModel->FilePath(s);
    }
    return names;
}

void TOpenFilesDialog::SelectionChanged()
{
    // The name box shows the chosen names, as in Qt's own list; Qt checks
    // the box's names by their text, finds no file for a name shown with
    // U+FFFD and would keep Open disabled.
    QStringList shown;
    for (const QString &n : SelectedEntries())
        shown << ReadableFileName(n.section(u'/', -1));
    auto *edit = findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
    if (!edit || shown.isEmpty())
        return;
    edit->setText(shown.size() == 1 ? shown.first() : u'"' + shown.join(QStringLiteral("\" \"")) + u'"');
    if (auto *box = findChild<QDialogButtonBox *>(QStringLiteral("buttonBox")))
        if (QPushButton *open = box->button(QDialogButtonBox::Open))
            open->setEnabled(true);
}

void TOpenFilesDialog::Activated(const QModelIndex &Index)
{
    const QModelIndex s = FFilter->mapToSource(Index);
    if (!FModel->IsFolder(s)) {
        accept();
        return;
    }
    const QString folder = FModel->FilePath(s);
    if (HoldsRawBytes(folder))
        ShowFolder(folder); // Qt's folder box cannot go there; the list can
    else
        setDirectory(folder);
}

void TOpenFilesDialog::accept()
{
    // What the list has selected while the name box still shows it.
    bool folder = false;
    const QStringList selected = SelectedEntries(&folder);
    auto *edit = findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
    QStringList shown;
    for (const QString &n : selected)
        shown << ReadableFileName(n.section(u'/', -1));
    const QString text = shown.size() == 1 ? shown.value(0) : u'"' + shown.join(QStringLiteral("\" \"")) + u'"';
    if (!selected.isEmpty() && edit && edit->text() == text) {
        if (folder && selected.size() == 1) {
            Activated(FView->selectionModel()->selectedRows().value(0));
            return;
        }
        FChosen = selected;
        QDialog::accept();
        return;
    }
    QFileDialog::accept();
    if (result() == QDialog::Accepted)
        FChosen = selectedFiles();
}
