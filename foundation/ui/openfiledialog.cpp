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
            if (FView->selectionModel()->selectedRows().size() > 1)
                continue; // folders among files are not opened
            if (HasFolder)
                *HasFolder = true; // the folder selected alone
        }
        names << FModel->FilePath(s);
    }
    return names;
}

namespace {

// The text the name box shows for Names: one name, or each name quoted.
QString NameBoxText(const QStringList &Names)
{
    QStringList shown;
    for (const QString &n : Names)
        shown << ReadableFileName(n.section(u'/', -1));
    return shown.size() == 1 ? shown.first() : u'"' + shown.join(QStringLiteral("\" \"")) + u'"';
}

} // namespace

void TOpenFilesDialog::SelectionChanged()
{
    // The name box shows the chosen files, as in Qt's own list; a folder
    // selected alone empties it, and Open then enters the folder. Qt checks
    // the box's names by their text, finds no file for a name shown with
    // U+FFFD and would keep Open disabled.
    bool folder = false;
    const QStringList selected = SelectedEntries(&folder);
    auto *edit = findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
    if (!edit || selected.isEmpty())
        return;
    edit->setText(folder ? QString() : NameBoxText(selected));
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
    // A folder entered starts with an empty name box.
    if (auto *edit = findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
        edit->clear();
    const QString folder = FModel->FilePath(s);
    if (HoldsRawBytes(folder))
        ShowFolder(folder); // Qt's folder box cannot go there; the list can
    else
        setDirectory(folder);
}

void TOpenFilesDialog::accept()
{
    // What the list has selected while the name box still shows it; a
    // folder selected alone is entered when nothing else was typed.
    bool folder = false;
    const QStringList selected = SelectedEntries(&folder);
    auto *edit = findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
    const QString typed = edit ? edit->text() : QString();
    if (folder && selected.size() == 1) {
        if (typed.isEmpty() || typed == NameBoxText(selected)) {
            Activated(FView->selectionModel()->selectedRows().value(0));
            return;
        }
    } else if (!selected.isEmpty() && typed == NameBoxText(selected)) {
        FChosen = selected;
        QDialog::accept();
        return;
    }
    QFileDialog::accept();
    if (result() == QDialog::Accepted)
        FChosen = selectedFiles();
}
