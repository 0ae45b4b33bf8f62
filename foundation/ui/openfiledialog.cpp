#include "openfiledialog.h"

#include "filenames.h"
#include "folderlistmodel.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileIconProvider>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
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
    void SetFoldersOnly(bool Only)
    {
        FFoldersOnly = Only;
        invalidateFilter();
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
        if (FFoldersOnly)
            return FSource->IsFolder(i);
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
    bool FFoldersOnly = false;
};

TFileChooser::TFileChooser(QWidget *Parent, const QString &Caption, const QString &StartFolder, TMode Mode)
    : QFileDialog(Parent, Caption, StartFolder), FMode(Mode)
{
    setOption(QFileDialog::DontUseNativeDialog, true);
    switch (Mode) {
    case OpenFiles: setFileMode(QFileDialog::ExistingFiles); break;
    case OpenFile: setFileMode(QFileDialog::ExistingFile); break;
    case PickFolder:
        setFileMode(QFileDialog::Directory);
        setOption(QFileDialog::ShowDirsOnly, true);
        break;
    case SaveFile:
        setAcceptMode(QFileDialog::AcceptSave);
        setFileMode(QFileDialog::AnyFile);
        break;
    }
    FModel = new TFolderListModel(this);
    FFilter = new TFolderListFilter(FModel, this);
    FFilter->SetFoldersOnly(Mode == PickFolder);
    FView = new QTreeView(this);
    FView->setObjectName(QStringLiteral("folderListView"));
    FView->setModel(FFilter);
    FView->setRootIsDecorated(false);
    FView->setItemsExpandable(false);
    FView->setUniformRowHeights(true);
    FView->setSelectionMode(Mode == OpenFiles ? QAbstractItemView::ExtendedSelection
                                              : QAbstractItemView::SingleSelection);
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
    // The "Look in" box shows the folder the list shows. Qt's box goes by
    // the folder Qt's dialog shows, which stays the one above a folder
    // whose name it cannot read; ours takes its place.
    FLookIn = new QComboBox(this);
    FLookIn->setObjectName(QStringLiteral("lookInBox"));
    FLookIn->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    FLookIn->setMinimumContentsLength(20);
    if (auto *qtBox = findChild<QComboBox *>(QStringLiteral("lookInCombo"))) {
        FLookIn->setSizePolicy(qtBox->sizePolicy());
        if (auto *grid = qobject_cast<QGridLayout *>(layout()))
            delete grid->replaceWidget(qtBox, FLookIn);
        qtBox->hide();
    }
    if (auto *label = findChild<QLabel *>(QStringLiteral("lookInLabel")))
        label->setBuddy(FLookIn);
    connect(FLookIn, &QComboBox::activated, this, [this](int Row) {
        const QString folder = FLookIn->itemData(Row).toString();
        if (folder.isEmpty() || !FileFacts(folder).IsFolder) {
            FillLookIn(); // gone meanwhile: the box shows the list's folder again
            return;
        }
        GoTo(folder);
    });
    // The parent folder button goes up from the folder the list shows.
    if (auto *up = findChild<QToolButton *>(QStringLiteral("toParentButton"))) {
        disconnect(up, nullptr, this, nullptr);
        connect(up, &QToolButton::clicked, this, [this] {
            const QString folder = ShownFolder();
            const qsizetype slash = folder.lastIndexOf(u'/');
            if (folder.size() > 1 && slash >= 0)
                GoTo(slash == 0 ? QStringLiteral("/") : folder.left(slash));
        });
    }
    if (auto *fs = findChild<QFileSystemModel *>())
        connect(fs, &QFileSystemModel::rootPathChanged, this, &TFileChooser::ShowFolder);
    if (auto *types = findChild<QComboBox *>(QStringLiteral("fileTypeCombo")))
        connect(types, &QComboBox::currentIndexChanged, this, [this] { ApplyNameFilter(selectedNameFilter()); });
    connect(FView->selectionModel(), &QItemSelectionModel::selectionChanged, this, &TFileChooser::SelectionChanged);
    connect(FView, &QAbstractItemView::activated, this, &TFileChooser::Activated);
    ShowFolder(directory().absolutePath());
    ApplyNameFilter(selectedNameFilter());
}

TFileChooser::~TFileChooser() = default;

void TFileChooser::ShowFolder(const QString &Folder)
{
    if (Folder.isEmpty() || Folder == FModel->Folder())
        return;
    FView->selectionModel()->clear();
    FModel->SetFolder(Folder);
    FillLookIn();
}

void TFileChooser::GoTo(const QString &Folder)
{
    // Qt's dialog cannot go into a folder whose name it cannot read; and
    // when it already shows the folder asked for (the list having been in
    // such a folder below it) it does not announce it again: the list goes
    // there itself.
    if (!HoldsRawBytes(Folder))
        setDirectory(Folder);
    ShowFolder(Folder);
}

void TFileChooser::FillLookIn()
{
    if (!FLookIn)
        return;
    const QString shown = FModel->Folder();
    QFileIconProvider icons;
    const QSignalBlocker block(FLookIn);
    FLookIn->clear();
    QStringList listed;
    // The folder and each folder above it, up to "/".
    for (QString f = shown; !f.isEmpty();) {
        FLookIn->addItem(icons.icon(f == u"/" ? QAbstractFileIconProvider::Drive : QAbstractFileIconProvider::Folder),
                         ReadableFileName(f), f);
        listed << f;
        const qsizetype slash = f.lastIndexOf(u'/');
        f = f == u"/" || slash < 0 ? QString() : slash == 0 ? QStringLiteral("/") : f.left(slash);
    }
    // Then the places visited before, the latest first.
    QStringList recent;
    const QStringList visited = history();
    for (auto it = visited.crbegin(); it != visited.crend(); ++it) {
        const QString f = it->size() > 1 && it->endsWith(u'/') ? it->chopped(1) : *it;
        if (!f.isEmpty() && !listed.contains(f) && !recent.contains(f))
            recent << f;
    }
    if (!recent.isEmpty()) {
        FLookIn->insertSeparator(FLookIn->count());
        for (const QString &f : recent)
            FLookIn->addItem(icons.icon(QAbstractFileIconProvider::Folder), ReadableFileName(f), f);
    }
    FLookIn->setCurrentIndex(shown.isEmpty() ? -1 : 0);
}

QString TFileChooser::ShownFolder() const { return FModel->Folder(); }

void TFileChooser::Begin(const QString &Start)
{
    if (Start.isEmpty())
        return;
    const TFileFacts facts = FileFacts(Start);
    QString folder = Start, name;
    if (!facts.IsFolder) {
        const qsizetype slash = Start.lastIndexOf(u'/');
        folder = slash < 0 ? QString() : slash == 0 ? QStringLiteral("/") : Start.left(slash);
        name = Start.mid(slash + 1);
    }
    if (!folder.isEmpty() && FileFacts(folder).IsFolder)
        GoTo(folder);
    // The name box shows the name as the list does; accepting it as it
    // stands takes the listed entry's real name (EntryShownAs).
    if (!name.isEmpty())
        selectFile(ReadableFileName(name));
}

QString TFileChooser::EntryShownAs(const QString &Typed, bool *IsFolder) const
{
    if (Typed.isEmpty() || Typed.contains(u'/'))
        return {};
    for (int row = 0; row < FModel->rowCount(); ++row) {
        const QModelIndex i = FModel->index(row, TFolderListModel::ColName);
        if (i.data().toString() == Typed) {
            if (IsFolder)
                *IsFolder = FModel->IsFolder(i);
            return FModel->FilePath(i);
        }
    }
    return {};
}

void TFileChooser::Choose(const QStringList &Names)
{
    FChosen = Names;
    QDialog::accept();
}

bool TFileChooser::ConfirmReplace(const QString &Name)
{
    if (testOption(QFileDialog::DontConfirmOverwrite) || !FileFacts(Name).Exists)
        return true;
    return QMessageBox::warning(this, windowTitle(),
                                tr("%1 already exists.\nDo you want to replace it?")
                                    .arg(ReadableFileName(Name.section(u'/', -1))),
                                QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
           == QMessageBox::Yes;
}

void TFileChooser::ApplyNameFilter(const QString &NameFilter) { FFilter->SetNameFilter(NameFilter); }

QStringList TFileChooser::SelectedEntries(bool *HasFolder) const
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

void TFileChooser::SelectionChanged()
{
    // The name box shows the chosen files, as in Qt's own list; when files
    // are chosen, a folder selected alone empties it and Open then enters
    // the folder (a folder picker shows the folder). Qt checks the box's
    // names by their text, finds no file for a name shown with U+FFFD and
    // would keep Open disabled.
    bool folder = false;
    const QStringList selected = SelectedEntries(&folder);
    auto *edit = findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
    if (!edit || selected.isEmpty())
        return;
    edit->setText(folder && FMode != PickFolder ? QString() : NameBoxText(selected));
    if (auto *box = findChild<QDialogButtonBox *>(QStringLiteral("buttonBox")))
        for (QDialogButtonBox::StandardButton b : {QDialogButtonBox::Open, QDialogButtonBox::Save})
            if (QPushButton *button = box->button(b))
                button->setEnabled(true);
}

void TFileChooser::Activated(const QModelIndex &Index)
{
    const QModelIndex s = FFilter->mapToSource(Index);
    if (!FModel->IsFolder(s)) {
        accept();
        return;
    }
    const QString folder = FModel->FilePath(s);
    // A folder entered starts with an empty name box when files are opened;
    // a name typed to save under is kept unless it named the folder.
    if (auto *edit = findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        edit && (FMode == OpenFiles || FMode == OpenFile || edit->text() == ReadableFileName(folder.section(u'/', -1))))
        edit->clear();
    GoTo(folder);
}

void TFileChooser::accept()
{
    // What the list has selected while the name box still shows it; a
    // folder selected alone is entered when nothing else was typed.
    bool folder = false;
    const QStringList selected = SelectedEntries(&folder);
    auto *edit = findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
    const QString typed = edit ? edit->text() : QString();
    const bool selectionShown = !selected.isEmpty() && edit && typed == NameBoxText(selected);
    const bool folderAlone = folder && selected.size() == 1 && (typed.isEmpty() || selectionShown);
    bool typedFolder = false;
    const QString typedEntry = EntryShownAs(typed, &typedFolder);
    switch (FMode) {
    case PickFolder:
        if (selectionShown && folder) {
            Choose({selected.first()});
            return;
        }
        if (!typedEntry.isEmpty() && typedFolder) {
            Choose({typedEntry});
            return;
        }
        // The folder shown, when nothing else is named (or Qt's dialog
        // cannot read the folder's name).
        if (typed.trimmed().isEmpty() || HoldsRawBytes(ShownFolder())) {
            Choose({ShownFolder()});
            return;
        }
        break;
    case OpenFiles:
    case OpenFile:
        if (folderAlone) {
            Activated(FView->selectionModel()->selectedRows().value(0));
            return;
        }
        if (selectionShown) {
            Choose(selected);
            return;
        }
        if (!typedEntry.isEmpty() && !typedFolder && HoldsRawBytes(typedEntry)) {
            Choose({typedEntry});
            return;
        }
        break;
    case SaveFile: {
        if (folderAlone) {
            Activated(FView->selectionModel()->selectedRows().value(0));
            return;
        }
        // A listed file named as it is shown keeps its real name; so does
        // a new name in a folder that Qt's dialog cannot read.
        QString name = selectionShown ? selected.first() : typedFolder ? QString() : typedEntry;
        if (name.isEmpty() && HoldsRawBytes(ShownFolder()) && !typed.trimmed().isEmpty() && !typed.contains(u'/')) {
            name = ShownFolder() + u'/' + typed.trimmed();
            if (!defaultSuffix().isEmpty() && !typed.contains(u'.'))
                name += u'.' + defaultSuffix();
        }
        if (!name.isEmpty() && HoldsRawBytes(name)) {
            if (ConfirmReplace(name))
                Choose({name});
            return;
        }
        break;
    }
    }
    // Qt's dialog cannot show the folder the list shows: what it would
    // take is another folder's.
    if (HoldsRawBytes(ShownFolder())) {
        const QString name = typed.trimmed();
        if (FMode == SaveFile && name.startsWith(u'/') && ConfirmReplace(name))
            Choose({name});
        return;
    }
    QFileDialog::accept();
    if (result() == QDialog::Accepted)
        FChosen = selectedFiles();
}

namespace {

QStringList RunChooser(QWidget *Parent, const QString &Caption, const QString &Start, const QString &Filter,
                       TFileChooser::TMode Mode, bool AllowNewFolder = true)
{
    TFileChooser dialog(Parent, Caption, QString(), Mode);
    if (!AllowNewFolder)
        dialog.setOption(QFileDialog::ReadOnly, true); // no new-folder button
    if (!Filter.isEmpty())
        dialog.setNameFilters(Filter.split(QStringLiteral(";;"), Qt::SkipEmptyParts));
    dialog.Begin(Start);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.ChosenFiles();
}

} // namespace

QStringList TFileChooser::ChooseFilesToOpen(QWidget *Parent, const QString &Caption, const QString &Start,
                                            const QString &Filter)
{
    return RunChooser(Parent, Caption, Start, Filter, OpenFiles);
}

QString TFileChooser::ChooseFileToOpen(QWidget *Parent, const QString &Caption, const QString &Start,
                                       const QString &Filter)
{
    return RunChooser(Parent, Caption, Start, Filter, OpenFile).value(0);
}

QString TFileChooser::ChooseFileToSave(QWidget *Parent, const QString &Caption, const QString &Start,
                                       const QString &Filter)
{
    return RunChooser(Parent, Caption, Start, Filter, SaveFile).value(0);
}

QString TFileChooser::ChooseFolder(QWidget *Parent, const QString &Caption, const QString &Start, bool AllowNewFolder)
{
    return RunChooser(Parent, Caption, Start, QString(), PickFolder, AllowNewFolder).value(0);
}
