/*
 * Provides a dialog for choosing files to attach to an AI chat, backed by a two-level tree model
 * of categories and files. TAIFileModel keeps every file as a node in FNodes, listed by category
 * in FMembers and by lowercased path in FByPath. Rebuild filters and sorts those ids into
 * FVisible, and the Qt model methods map rows through the categories currently shown. One path may
 * appear under several categories, and checking one node checks all its copies. The dialog fills
 * the model from newline-separated file lists, hand-picked or dropped files, and a background
 * lister whose batches arrive through queued calls to TakeBatch; the added-files list is rebuilt
 * from the checked nodes.
 */
#include "frmaiaddfile.h"

#include "constants.h"
#include "openfiledialog.h"
#include "services.h"
#include "fuzzy.h"
#include "paths.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QCheckBox>
#include <QDragEnterEvent>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTextDocument>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

// Internal id 0 marks a category row. File rows store their category plus one, so files of
// category 0 get id 1 and are never taken for a category.
constexpr quintptr CategoryId = 0;

// Icons are cached by lowercased suffix, so the first file seen with a suffix decides the icon for
// every later file with that suffix.
QIcon IconFor(const QString &Path)
{
    static QFileIconProvider provider;
    static QHash<QString, QIcon> cache;
    const QString suffix = QFileInfo(Path).suffix().toLower();
    auto it = cache.find(suffix);
    if (it != cache.end())
        return *it;
    const QIcon icon = provider.icon(QFileInfo(Path));
    cache.insert(suffix, icon);
    return icon;
}

QIcon FolderIcon()
{
    static QFileIconProvider provider;
    static const QIcon icon = provider.icon(QFileIconProvider::Folder);
    return icon;
}

// The names with their matches bold, drawn as rich text in the first column.
class THighlightDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Paints the model's pre-escaped HTML from UserRole + 1 in column 0. The item is first drawn
    // with empty text, so background, selection, check box and icon stay native, and then the HTML
    // is drawn inside the text rectangle.
    void paint(QPainter *Painter, const QStyleOptionViewItem &Option, const QModelIndex &Index) const override
    {
        const QString html = Index.data(Qt::UserRole + 1).toString();
        if (Index.column() != 0 || html.isEmpty()) {
            QStyledItemDelegate::paint(Painter, Option, Index);
            return;
        }
        QStyleOptionViewItem opt = Option;
        initStyleOption(&opt, Index);
        const QString plain = opt.text;
        opt.text.clear();
        QStyle *style = opt.widget ? opt.widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &opt, Painter, opt.widget);
        const QRect textRect = style->subElementRect(QStyle::SE_ItemViewItemText, &opt, opt.widget);
        QTextDocument doc;
        doc.setDefaultFont(opt.font);
        doc.setDocumentMargin(0);
        // The model's foreground colour wins; otherwise the palette colour matching the selection
        // state is used.
        QColor colour = Index.data(Qt::ForegroundRole).value<QColor>();
        if (!colour.isValid())
            colour = opt.palette.color(opt.state & QStyle::State_Selected ? QPalette::HighlightedText : QPalette::Text);
        // white-space:pre keeps runs of spaces in names from collapsing.
        doc.setHtml(QStringLiteral("<span style=\"color:%1; white-space:pre\">%2</span>").arg(colour.name(), html));
        Painter->save();
        // Centres the document vertically: a 20 px text rectangle and a 14 px document give a 3 px
        // offset.
        Painter->translate(textRect.left(), textRect.top() + (textRect.height() - doc.size().height()) / 2);
        doc.drawContents(Painter, QRectF(0, 0, textRect.width(), textRect.height()));
        Painter->restore();
        Q_UNUSED(plain);
    }
};

} // namespace

// ---- TAIFileModel

TAIFileModel::TAIFileModel(QObject *Parent) : QAbstractItemModel(Parent)
{
}

// A category holding a loading node is always shown. An empty category never is. Otherwise the
// category is shown when there is no filter or at least one of its files passed the filter.
bool TAIFileModel::CategoryVisible(TFileCategory C) const
{
    bool hasFiles = false;
    for (int id : FMembers[C])
        if (!FNodes[size_t(id)].Loading)
            hasFiles = true;
        else
            return true;
    if (!hasFiles)
        return false;
    return FFilter.isEmpty() || !FVisible[C].empty();
}

namespace {
std::vector<TFileCategory> ShownCategories(const TAIFileModel &M)
{
    std::vector<TFileCategory> out;
    // Walks the five categories in enum order, which is also their row order.
    for (int c = 0; c < 5; ++c)
        if (M.CategoryVisible(TFileCategory(c)))
            out.push_back(TFileCategory(c));
    return out;
}
} // namespace

// The categories shown are recomputed on every call, so top-level row numbers shift as categories
// appear or vanish.
QModelIndex TAIFileModel::index(int Row, int Column, const QModelIndex &Parent) const
{
    if (!Parent.isValid()) {
        const auto cats = ShownCategories(*this);
        if (Row < 0 || Row >= int(cats.size()))
            return QModelIndex();
        return createIndex(Row, Column, CategoryId);
    }
    if (Parent.internalId() != CategoryId)
        return QModelIndex();
    const auto cats = ShownCategories(*this);
    if (Parent.row() >= int(cats.size()))
        return QModelIndex();
    const TFileCategory c = cats[size_t(Parent.row())];
    if (Row < 0 || Row >= int(FVisible[c].size()))
        return QModelIndex();
    // The child's internal id records the category rather than the parent row, so parent() still
    // works after categories are hidden or shown.
    return createIndex(Row, Column, quintptr(c) + 1);
}

QModelIndex TAIFileModel::parent(const QModelIndex &Child) const
{
    if (!Child.isValid() || Child.internalId() == CategoryId)
        return QModelIndex();
    const TFileCategory c = TFileCategory(Child.internalId() - 1);
    const auto cats = ShownCategories(*this);
    const auto it = std::find(cats.begin(), cats.end(), c);
    // The parent row is the category's position among those now shown, or invalid if it has just
    // been hidden.
    return it == cats.end() ? QModelIndex() : createIndex(int(it - cats.begin()), 0, CategoryId);
}

int TAIFileModel::rowCount(const QModelIndex &Parent) const
{
    if (!Parent.isValid())
        return int(ShownCategories(*this).size());
    // Only column 0 of a category row has children.
    if (Parent.internalId() != CategoryId || Parent.column() != 0)
        return 0;
    const auto cats = ShownCategories(*this);
    return Parent.row() < int(cats.size()) ? int(FVisible[cats[size_t(Parent.row())]].size()) : 0;
}

QVariant TAIFileModel::data(const QModelIndex &Index, int Role) const
{
    if (!Index.isValid())
        return QVariant();
    if (Index.internalId() == CategoryId) {
        const auto cats = ShownCategories(*this);
        if (Index.row() >= int(cats.size()))
            return QVariant();
        if (Index.column() == 0 && Role == Qt::DisplayRole)
            return FileCategoryCaption(cats[size_t(Index.row())]);
        if (Index.column() == 0 && Role == Qt::DecorationRole)
            return FolderIcon();
        if (Role == Qt::FontRole) {
            QFont f;
            f.setBold(true);
            return f;
        }
        return QVariant();
    }
    const TFileCategory c = TFileCategory(Index.internalId() - 1);
    // The row goes through FVisible to reach the node id.
    const TNode &n = FNodes[size_t(FVisible[c][size_t(Index.row())])];
    switch (Role) {
    case Qt::DisplayRole:
        if (Index.column() == 0)
            return n.Loading ? n.Info.FileName : FileNodeCaption(n.Info);
        return n.Loading ? QString() : FileSizeText(n.Info.FileSize);
    case Qt::UserRole + 1:
        // An empty string means no highlight, and the delegate then paints normally.
        if (Index.column() != 0 || FFilter.isEmpty() || n.Loading)
            return QString();
        {
            // Only the file name is highlighted; the caption past the file name's length is
            // HTML-escaped and appended unhighlighted.
            QString suffix = FileNodeCaption(n.Info).mid(n.Info.FileName.size());
            return n.Highlighted + suffix.toHtmlEscaped();
        }
    case Qt::DecorationRole:
        if (Index.column() == 0 && !n.Loading)
            return IconFor(n.Info.FullName);
        return QVariant();
    case Qt::CheckStateRole:
        if (Index.column() == 0 && !n.Loading)
            return n.Checked ? Qt::Checked : Qt::Unchecked;
        return QVariant();
    // Precedence: already sent (grey), too large (red), over the size threshold (yellow), checked
    // (blue); Dark picks lighter shades.
    case Qt::ForegroundRole: {
        if (n.Loading)
            return QVariant();
        if (n.Info.AlreadySent)
            return Dark ? QColor(192, 192, 192) : QColor(128, 128, 128);
        if (n.Info.ExceedsTooLargeThreshold)
            return Dark ? QColor(255, 96, 96) : QColor(255, 0, 0);
        if (n.Info.ExceedsSizeThreshold)
            return Dark ? QColor(255, 255, 0) : QColor(128, 128, 0);
        if (n.Checked)
            return Dark ? QColor(102, 174, 233) : QColor(0, 0, 255);
        return QVariant();
    }
    case Qt::UserRole:
        // Returns the node id, which setData and flags use to find the node.
        return FVisible[c][size_t(Index.row())];
    default:
        return QVariant();
    }
}

bool TAIFileModel::setData(const QModelIndex &Index, const QVariant &Value, int Role)
{
    // Only check-state changes on file rows are accepted.
    if (Role != Qt::CheckStateRole || !Index.isValid() || Index.internalId() == CategoryId)
        return false;
    const int id = data(Index, Qt::UserRole).toInt();
    const TNode &n = FNodes[size_t(id)];
    if (n.Loading || n.Info.ExceedsTooLargeThreshold)
        return false;
    // Goes through SetChecked, so every copy of the path follows.
    SetChecked(id, Value.toInt() == Qt::Checked);
    return true;
}

Qt::ItemFlags TAIFileModel::flags(const QModelIndex &Index) const
{
    if (!Index.isValid())
        return Qt::NoItemFlags;
    if (Index.internalId() == CategoryId)
        return Qt::ItemIsEnabled;
    const int id = data(Index, Qt::UserRole).toInt();
    const TNode &n = FNodes[size_t(id)];
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (!n.Loading && Index.column() == 0)
        f |= Qt::ItemIsUserCheckable;
    // A too-large file is never user-checkable.
    if (n.Info.ExceedsTooLargeThreshold && !n.Loading)
        f &= ~Qt::ItemIsUserCheckable;
    return f;
}

QVariant TAIFileModel::headerData(int Section, Qt::Orientation Orientation, int Role) const
{
    if (Orientation == Qt::Horizontal && Role == Qt::DisplayRole)
        return Section == 0 ? QStringLiteral("File name") : QStringLiteral("Size");
    return QVariant();
}

// Refuses a path already in this category (compared case-insensitively) and returns -1; the same
// path in another category gets a new node linked through FByPath. Ids are indexes into FNodes and
// are never reused. The view updates only after a later Rebuild.
int TAIFileModel::Add(TFileCategory Category, const TFileNodeInfo &Info, bool Checked)
{
    if (Lists(Category, Info.FullName))
        return -1;
    TNode n;
    n.Info = Info;
    n.Category = Category;
    n.Checked = Checked && !Info.ExceedsTooLargeThreshold;
    FNodes.push_back(std::move(n));
    const int id = int(FNodes.size()) - 1;
    FMembers[Category].push_back(id);
    FByPath[Info.FullName.toLower()].push_back(id);
    return id;
}

// The loading node is not entered in FByPath, so path lookups never find it.
int TAIFileModel::AddLoadingNode(TFileCategory Category)
{
    TNode n;
    n.Category = Category;
    n.Loading = true;
    n.Info.FileName = QStringLiteral("Loading project files...");
    FNodes.push_back(std::move(n));
    const int id = int(FNodes.size()) - 1;
    FMembers[Category].push_back(id);
    return id;
}

// Removes the id from category lists only; the node stays in FNodes, so other ids remain valid.
void TAIFileModel::RemoveNode(int Id)
{
    for (auto &m : FMembers)
        std::erase(m, Id);
}

bool TAIFileModel::Lists(TFileCategory Category, const QString &FullName) const
{
    auto it = FByPath.find(FullName.toLower());
    if (it == FByPath.end())
        return false;
    for (int id : *it)
        if (FNodes[size_t(id)].Category == Category)
            return true;
    return false;
}

int TAIFileModel::FirstNodeOf(const QString &FullName) const
{
    auto it = FByPath.find(FullName.toLower());
    // Returns the earliest node added for the path, whatever its category.
    return it == FByPath.end() || it->empty() ? -1 : it->front();
}

void TAIFileModel::SetChecked(int Id, bool Checked)
{
    bool changed = false;
    for (int other : FByPath.value(FNodes[size_t(Id)].Info.FullName.toLower())) {
        TNode &n = FNodes[size_t(other)];
        if (n.Info.ExceedsTooLargeThreshold || n.Checked == Checked)
            continue;
        n.Checked = Checked;
        changed = true;
    }
    if (changed) {
        // dataChanged covers the top-level range, and layoutChanged makes the views repaint child
        // rows. CheckedChanged drives the added-files list.
        emit dataChanged(index(0, 0), index(rowCount() - 1, 1));
        emit layoutChanged();
        emit CheckedChanged();
    }
}

void TAIFileModel::UncheckAll()
{
    for (TNode &n : FNodes)
        n.Checked = false;
    emit layoutChanged();
    emit CheckedChanged();
}

// Walks the categories in order and keeps one id per lowercased path, so a file checked in
// categories 0 and 2 yields its category-0 node. Loading nodes are skipped.
std::vector<int> TAIFileModel::CheckedFiles() const
{
    std::vector<int> out;
    QSet<QString> seen;
    for (int c = 0; c < 5; ++c)
        for (int id : FMembers[c]) {
            const TNode &n = FNodes[size_t(id)];
            if (n.Loading || !n.Checked)
                continue;
            const QString key = n.Info.FullName.toLower();
            if (seen.contains(key))
                continue;
            seen.insert(key);
            out.push_back(id);
        }
    return out;
}

// Expects lowercased paths, since the comparison is exact. It neither rebuilds nor signals.
void TAIFileModel::SetAlreadySent(const QStringList &Lower)
{
    for (TNode &n : FNodes)
        if (!n.Loading)
            n.Info.AlreadySent = Lower.contains(n.Info.FullName.toLower());
}

// A non-empty filter switches to score, highest first. Clearing the filter returns a score sort to
// name ascending and leaves a size sort alone.
void TAIFileModel::SetFilter(const QString &Filter)
{
    FFilter = Filter.trimmed().toLower();
    if (!FFilter.isEmpty()) {
        FSort = stScore;
        FAscending = false;
    } else if (FSort == stScore) {
        FSort = stName;
        FAscending = true;
    }
    Rebuild();
}

void TAIFileModel::SetSort(TSortType Sort, bool Ascending)
{
    FSort = Sort;
    FAscending = Ascending;
    Rebuild();
}

void TAIFileModel::Rebuild()
{
    // A full reset, so views drop every index they hold.
    beginResetModel();
    for (int c = 0; c < 5; ++c) {
        std::vector<int> &rows = FVisible[c];
        rows.clear();
        for (int id : FMembers[c]) {
            TNode &n = FNodes[size_t(id)];
            // Loading nodes bypass the filter and are always listed.
            if (n.Loading) {
                rows.push_back(id);
                continue;
            }
            if (!FFilter.isEmpty()) {
                if (!FilterMatches(FFilter, n.Info.FileName, n.Info.Folder))
                    continue;
                // Scores are computed only for nodes that pass a non-empty filter.
                n.Score = FilterScore(FFilter, n.Info.FileName, n.Info.Folder);
            }
            rows.push_back(id);
        }
        auto nameLess = [&](int a, int b) {
            return FNodes[size_t(a)].Info.FileName.compare(FNodes[size_t(b)].Info.FileName, Qt::CaseInsensitive) < 0;
        };
        auto less = [&](int a, int b) {
            const TNode &x = FNodes[size_t(a)], &y = FNodes[size_t(b)];
            // Loading nodes compare first, but the descending flip below reverses that too, so
            // under a filter's score sort the loading node ends up last.
            if (x.Loading != y.Loading)
                return x.Loading;
            switch (FSort) {
            case stSize: return x.Info.FileSize < y.Info.FileSize;
            case stScore:
                // Equal scores fall back to a case-insensitive name order.
                if (x.Score != y.Score)
                    return x.Score < y.Score;
                return nameLess(a, b);
            default: return nameLess(a, b);
            }
        };
        // stable_sort keeps insertion order among rows that compare equal.
        std::stable_sort(rows.begin(), rows.end(), [&](int a, int b) { return FAscending ? less(a, b) : less(b, a); });
        // Only the rows drawn need their highlight; the view asks for the rest lazily.
        if (!FFilter.isEmpty())
            for (int id : rows) {
                TNode &n = FNodes[size_t(id)];
                if (!n.Loading)
                    n.Highlighted = HighlightFuzzyMatchHtml(FFilter, n.Info.FileName);
            }
    }
    endResetModel();
}

// ---- TfmAIAddFile

TfmAIAddFile::TfmAIAddFile(QWidget *Owner) : QDialog(Owner), FStopFlag(std::make_shared<std::atomic<bool>>(false))
{
    setObjectName(QStringLiteral("fmAIAddFile"));
    setWindowTitle(QStringLiteral("Add Files to AI Chat"));
    setMinimumSize(800, 300);
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    setAcceptDrops(true);
    // Forces exactly one trailing slash: "/p/src//" becomes "/p/src/". An empty root stays empty.
    // Relative list lines are later appended to this.
    if (!SelectedProject.isEmpty() && LoadProjectFolder(SelectedProject, FProjectData)) {
        ProjectName = SelectedProject;
        ProjectFolder = FProjectData.RootFolder;
        while (ProjectFolder.endsWith(u'/'))
            ProjectFolder.chop(1);
        if (!ProjectFolder.isEmpty())
            ProjectFolder += u'/';
    }
    auto *layout = new QVBoxLayout(this);
    auto *filterRow = new QHBoxLayout;
    auto *filterLabel = new QLabel(QStringLiteral("&Filter:"), this);
    edFilter = new QLineEdit(this);
    edFilter->setObjectName(QStringLiteral("edFilter"));
    filterLabel->setBuddy(edFilter);
    btnClearFilter = new QToolButton(this);
    btnClearFilter->setText(QStringLiteral("x"));
    filterRow->addWidget(filterLabel);
    filterRow->addWidget(edFilter, 1);
    filterRow->addWidget(btnClearFilter);
    layout->addLayout(filterRow);
    auto *treeLabel = new QLabel(QStringLiteral("&Select Files to Send:"), this);
    layout->addWidget(treeLabel);
    Model = new TAIFileModel(this);
    // The theme is read once, so later theme changes don't recolour this dialog.
    Model->Dark = DarkThemeActive();
    VST = new QTreeView(this);
    VST->setObjectName(QStringLiteral("VST"));
    treeLabel->setBuddy(VST);
    VST->setModel(Model);
    VST->setItemDelegate(new THighlightDelegate(VST));
    VST->setSelectionMode(QAbstractItemView::ExtendedSelection);
    VST->setUniformRowHeights(true);
    VST->header()->setSectionsClickable(true);
    VST->header()->setSortIndicatorShown(true);
    VST->header()->setSortIndicator(0, Qt::AscendingOrder);
    VST->header()->setStretchLastSection(false);
    VST->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    layout->addWidget(VST, 1);
    auto *addedLabel = new QLabel(QStringLiteral("Add&ed Files:"), this);
    layout->addWidget(addedLabel);
    lbAddedFiles = new QListWidget(this);
    lbAddedFiles->setObjectName(QStringLiteral("lbAddedFiles"));
    lbAddedFiles->setMaximumHeight(90);
    addedLabel->setBuddy(lbAddedFiles);
    layout->addWidget(lbAddedFiles);
    auto *buttons = new QHBoxLayout;
    btnAddFiles = new QPushButton(QStringLiteral("Add Files..."), this);
    btnDeselectAll = new QPushButton(QStringLiteral("&Deselect All"), this);
    cbRemember = new QCheckBox(QStringLiteral("&Remember selection"), this);
    cbRemember->setChecked(AIRememberAddFileSelection);
    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    buttons->addWidget(btnAddFiles);
    buttons->addWidget(btnDeselectAll);
    buttons->addWidget(cbRemember);
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    layout->addLayout(buttons);
    // The overlay is hidden until a URL drag enters; dragEnterEvent and resizeEvent keep it sized
    // to the whole dialog.
    auto *overlay = new QLabel(QStringLiteral("Drop files here to add them"), this);
    overlay->setAlignment(Qt::AlignCenter);
    FDropOverlay = overlay;
    FDropOverlay->setStyleSheet(QStringLiteral("border: 2px dashed palette(highlight); background: palette(base);"));
    FDropOverlay->hide();

    // Every keystroke refilters and rebuilds the whole model.
    connect(edFilter, &QLineEdit::textChanged, this, [this] { ApplyFilter(); });
    connect(btnClearFilter, &QToolButton::clicked, edFilter, &QLineEdit::clear);
    connect(Model, &TAIFileModel::CheckedChanged, this, [this] { RebuildAddedList(); });
    // A model reset collapses the tree, so it is re-expanded after each one.
    connect(Model, &QAbstractItemModel::modelReset, this, [this] { VST->expandAll(); });
    connect(btnDeselectAll, &QPushButton::clicked, Model, &TAIFileModel::UncheckAll);
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnAddFiles, &QPushButton::clicked, this, [this] {
        const QStringList files = TFileChooser::ChooseFilesToOpen(this, QStringLiteral("Select Files to Add"),
                                                                   ProjectFolder, QStringLiteral("All Files (*.*)"));
        AddFilesByHand(files);
    });
    // Clicking the current sort column flips its direction; another column starts ascending. While
    // filtered, a click leaves score sorting until the filter text next changes.
    connect(VST->header(), &QHeaderView::sectionClicked, this, [this](int Column) {
        const TSortType current = Model->Sort();
        if ((Column == 0 && current == stName) || (Column == 1 && current == stSize))
            Model->SetSort(current, !Model->Ascending());
        else
            Model->SetSort(Column == 0 ? stName : stSize, true);
        VST->header()->setSortIndicator(Column, Model->Ascending() ? Qt::AscendingOrder : Qt::DescendingOrder);
    });
    // Catches Delete presses in the added-files list.
    lbAddedFiles->installEventFilter(this);
    // Builds the empty visible lists before any file arrives.
    Model->Rebuild();
}

TfmAIAddFile::~TfmAIAddFile()
{
    // Set first, so TakeBatch, PopulateList and the total-count callback ignore anything still
    // delivered; then the lister is stopped and joined.
    FFormClosed = true;
    StopLister();
}

// The flag stays true after this, so a new lister needs a fresh flag; the lister polls it between
// files.
void TfmAIAddFile::StopLister()
{
    FStopFlag->store(true);
    if (FProjectLoadingThread.joinable())
        FProjectLoadingThread.join();
}

// Too-large files are never checked. DefaultChecked files under the size threshold are checked. A
// remembered file not already sent is checked if remembering is on. Otherwise a file stays checked
// if it is already in the added list, which keeps checks when the same file is added again in
// another category.
bool TfmAIAddFile::DefaultCheck(const TFileNodeInfo &Info, bool DefaultChecked) const
{
    if (Info.ExceedsTooLargeThreshold)
        return false;
    if (DefaultChecked && !Info.ExceedsSizeThreshold)
        return true;
    if (AIRememberAddFileSelection && RememberedFileSelection.contains(Info.FullName) && !Info.AlreadySent)
        return true;
    return FAddedFilesFullPath.contains(Info.FullName);
}

// Lines are split on newline, backslashes become slashes and whitespace is trimmed. Missing files
// and paths already in the category are skipped.
void TfmAIAddFile::PopulateList(const QString &FileListStr, TFileCategory Category, bool DefaultChecked)
{
    if (FFormClosed)
        return;
    QString text = FileListStr;
    text.replace(u'\\', u'/');
    const QStringList lines = text.split(u'\n');
    for (QString line : lines) {
        line = line.trimmed();
        if (line.isEmpty())
            continue;
        // "src/a.cpp" with ProjectFolder "/p/" becomes "/p/src/a.cpp"; with no project it stays
        // relative.
        const QString full = QFileInfo(line).isAbsolute() ? line : ProjectFolder + line;
        if (!QFileInfo(full).isFile() || Model->Lists(Category, full))
            continue;
        const TFileNodeInfo info = MakeFileNodeInfo(full, ProjectFolder, FSizeThreshold, FTooLargeThreshold, FAlreadySentFiles);
        Model->Add(Category, info, DefaultCheck(info, DefaultChecked));
    }
    ApplyFilter();
    RebuildAddedList();
}

// Builds a lowercased, duplicate-free list. Each path already in the model is copied into recently
// sent with its check state, and then every node's AlreadySent mark is refreshed. Paths not yet in
// the model are not added here.
void TfmAIAddFile::SetAlreadySentFiles(const QString &FileList)
{
    FAlreadySentFiles.clear();
    QString text = FileList;
    text.replace(u'\\', u'/');
    QStringList paths;
    for (QString line : text.split(u'\n')) {
        line = line.trimmed();
        if (line.isEmpty())
            continue;
        const QString full = QFileInfo(line).isAbsolute() ? line : ProjectFolder + line;
        paths << full;
        if (!FAlreadySentFiles.contains(full.toLower()))
            FAlreadySentFiles << full.toLower();
    }
    for (const QString &p : paths) {
        const int first = Model->FirstNodeOf(p);
        if (first < 0 || !QFileInfo(p).isFile() || Model->Lists(fcRecentlySent, p))
            continue;
        // Copied into a local before Add, which appends to the node vector.
        const TAIFileModel::TNode copy = Model->Node(first);
        Model->Add(fcRecentlySent, copy.Info, copy.Checked);
    }
    Model->SetAlreadySent(FAlreadySentFiles);
    ApplyFilter();
    RebuildAddedList();
}

void TfmAIAddFile::PopulateRecentlySentList()
{
    // Reuses the list parser; recently sent files are not checked by default.
    PopulateList(RecentlySentFiles.join(u'\n'), fcRecentlySent, false);
}

// Each existing node of the path is checked (all copies), and the path is also listed under
// Additional with its own folder, checked unless too large.
void TfmAIAddFile::AddFilesByHand(const QStringList &Paths)
{
    for (const QString &path : Paths) {
        if (!QFileInfo(path).isFile())
            continue;
        const int existing = Model->FirstNodeOf(path);
        if (existing >= 0 && !Model->Node(existing).Info.ExceedsTooLargeThreshold)
            Model->SetChecked(existing, true);
        // Already in Additional, so only the check above applies.
        if (Model->Lists(fcAdditional, path))
            continue;
        TFileNodeInfo info = MakeFileNodeInfo(path, QString(), FSizeThreshold, FTooLargeThreshold, FAlreadySentFiles);
        info.FileName = QFileInfo(path).fileName();
        info.Folder = QFileInfo(path).path() + u'/';
        const int id = Model->Add(fcAdditional, info, !info.ExceedsTooLargeThreshold);
        // Add has already checked the new node; SetChecked extends the check to copies elsewhere
        // and signals.
        if (id >= 0 && !info.ExceedsTooLargeThreshold)
            Model->SetChecked(id, true);
    }
    ApplyFilter();
    RebuildAddedList();
}

// Returns quietly if the project cannot be loaded. The previous lister is stopped and a fresh stop
// flag made, since the old flag stays true. A loading node is shown until the last batch arrives.
void TfmAIAddFile::LoadProjectFilesAsync(const QString &Name, TFileCategory Category, bool DefaultChecked)
{
    TProjectFolder project;
    if (!LoadProjectFolder(Name, project))
        return;
    StopLister();
    FStopFlag = std::make_shared<std::atomic<bool>>(false);
    FLoadingNode = Model->AddLoadingNode(Category);
    FProjectCategory = Category;
    FProjectDefaultChecked = DefaultChecked;
    FIsLoadingProject = true;
    FTotalFilesCount = 0;
    FProcessedFilesCount = 0;
    Model->Rebuild();
    // Copies what the thread needs, so it never reads dialog members.
    const QString folder = ProjectFolder;
    const qint64 size = FSizeThreshold, tooLarge = FTooLargeThreshold;
    const QStringList sent = FAlreadySentFiles;
    std::shared_ptr<std::atomic<bool>> stop = FStopFlag;
    // The QPointer lets each queued lambda see that the dialog is gone.
    QPointer<TfmAIAddFile> self(this);
    // Batches go over by queued calls only: closing the dialog joins this
    // thread, which therefore never waits for the main thread.
    FProjectLoadingThread = std::thread([self, project, folder, size, tooLarge, sent, stop] {
        QStringList files = ListProjectFiles(project.RootFolder, project.FileTypes, project.ExcludeFilters, stop.get());
        // Stopped during listing: nothing is queued, not even the total.
        if (stop->load())
            return;
        const int total = int(files.size());
        QMetaObject::invokeMethod(self.data(), [self, total] {
            if (self && !self->FFormClosed) {
                self->FTotalFilesCount = total;
                if (self->FLoadingNode >= 0)
                    self->Model->Node(self->FLoadingNode).Info.FileName =
                        QStringLiteral("Loading project files... (0 of %1)").arg(total);
            }
        }, Qt::QueuedConnection);
        const int batchSize = ProjectBatchSize(total);
        // With no files, one empty last batch is still sent, so TakeBatch removes the loading
        // node.
        const int batches = total == 0 ? 1 : ProjectBatchCount(total);
        for (int b = 0; b < batches; ++b) {
            TFileNodeBatch batch;
            // Batch b covers indexes b*batchSize up to but not including min(total,
            // (b+1)*batchSize); with a batch size of 100 and 250 files, batch 2 is 200 to 249.
            for (int i = b * batchSize; i < std::min(total, (b + 1) * batchSize); ++i) {
                // Stop is polled per file; the rest of the batch is discarded.
                if (stop->load())
                    return;
                batch.push_back(MakeFileNodeInfo(files[i], folder, size, tooLarge, sent));
            }
            // Only the last batch tells TakeBatch to remove the loading node and clear the loading
            // state.
            const bool last = b == batches - 1;
            QMetaObject::invokeMethod(self.data(), [self, batch = std::move(batch), last] {
                if (self)
                    self->TakeBatch(batch, last);
            }, Qt::QueuedConnection);
        }
    });
}

// Each batch refilters and rebuilds the model; the added list is rebuilt only if a newly added
// node started checked.
void TfmAIAddFile::TakeBatch(const TFileNodeBatch &Batch, bool Last)
{
    if (FFormClosed)
        return;
    bool checked = false;
    for (const TFileNodeInfo &info : Batch) {
        const bool check = DefaultCheck(info, FProjectDefaultChecked);
        // Add returns -1 for a path already in the category, so duplicates neither count nor
        // check.
        if (Model->Add(FProjectCategory, info, check) >= 0 && check)
            checked = true;
    }
    FProcessedFilesCount += int(Batch.size());
    ++BatchesTaken;
    // Shows progress such as "(200 of 250)" on the loading node.
    if (FLoadingNode >= 0)
        Model->Node(FLoadingNode).Info.FileName =
            QStringLiteral("Loading project files... (%1 of %2)").arg(FProcessedFilesCount).arg(FTotalFilesCount);
    if (Last) {
        if (FLoadingNode >= 0)
            Model->RemoveNode(FLoadingNode);
        FLoadingNode = -1;
        FIsLoadingProject = false;
    }
    ApplyFilter();
    if (checked)
        RebuildAddedList();
}

// The sort indicator is hidden while filtering, because rows are then ordered by score rather than
// by a column.
void TfmAIAddFile::ApplyFilter()
{
    const QString filter = edFilter->text().trimmed().toLower();
    Model->SetFilter(filter);
    if (!filter.isEmpty())
        VST->header()->setSortIndicatorShown(false);
    else
        VST->header()->setSortIndicatorShown(true);
    VST->expandAll();
}

// FAddedFilesFullPath and the list rows are filled in the same order, so eventFilter can map a row
// back to its path.
void TfmAIAddFile::RebuildAddedList()
{
    FAddedFilesFullPath.clear();
    lbAddedFiles->clear();
    for (int id : Model->CheckedFiles()) {
        const TFileNodeInfo &info = Model->Node(id).Info;
        FAddedFilesFullPath << info.FullName;
        lbAddedFiles->addItem(QFileInfo(info.FullName).fileName());
    }
    // Repaints the tree so check colours follow.
    VST->viewport()->update();
}

QStringList TfmAIAddFile::GetSelectedFilesFullPath() const
{
    QStringList out;
    // One full path per distinct checked file, in category order.
    for (int id : Model->CheckedFiles())
        out << Model->Node(id).Info.FullName;
    return out;
}

QStringList TfmAIAddFile::GetSelectedFiles() const
{
    QStringList out;
    for (int id : Model->CheckedFiles())
        out << Model->Node(id).Info.FileName;
    return out;
}

QString TfmAIAddFile::GetSelectedFileNamesForHTMLDisplay() const
{
    QStringList out;
    // Names come from the full paths and are joined with ", ".
    for (const QString &p : GetSelectedFilesFullPath())
        out << QFileInfo(p).fileName();
    return out.join(QStringLiteral(", "));
}

QString TfmAIAddFile::GetSelectedFilesContent() const
{
    std::vector<TFileNodeInfo> files;
    for (int id : Model->CheckedFiles())
        files.push_back(Model->Node(id).Info);
    return SelectedFilesContent(files);
}

bool TfmAIAddFile::eventFilter(QObject *Watched, QEvent *E)
{
    // Delete in the added-files list unchecks that file.
    if (Watched == lbAddedFiles && E->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent *>(E)->key() == Qt::Key_Delete) {
        // The row is mapped to a path through the parallel list, and every copy of that path is
        // unchecked.
        const int row = lbAddedFiles->currentRow();
        if (row >= 0 && row < FAddedFilesFullPath.size()) {
            const int id = Model->FirstNodeOf(FAddedFilesFullPath[row]);
            if (id >= 0)
                Model->SetChecked(id, false);
        }
        // The key is consumed even with no current row, so Delete never reaches the list widget.
        return true;
    }
    return QDialog::eventFilter(Watched, E);
}

void TfmAIAddFile::dragEnterEvent(QDragEnterEvent *E)
{
    // Only drags carrying URLs are accepted; the overlay is laid over the whole dialog.
    if (E->mimeData()->hasUrls()) {
        FDropOverlay->setGeometry(rect());
        FDropOverlay->show();
        FDropOverlay->raise();
        E->acceptProposedAction();
    }
}

void TfmAIAddFile::dragLeaveEvent(QDragLeaveEvent *)
{
    FDropOverlay->hide();
}

void TfmAIAddFile::dropEvent(QDropEvent *E)
{
    FDropOverlay->hide();
    QStringList paths;
    // Only local paths that are existing files are kept; dropped folders are ignored.
    for (const QUrl &u : E->mimeData()->urls())
        if (u.isLocalFile() && QFileInfo(u.toLocalFile()).isFile())
            paths << u.toLocalFile();
    AddFilesByHand(paths);
    E->acceptProposedAction();
}

void TfmAIAddFile::resizeEvent(QResizeEvent *E)
{
    QDialog::resizeEvent(E);
    FDropOverlay->setGeometry(rect());
}

void StoreAIAddFilePlacement(QWidget *Picker)
{
    TFormPlacement p;
    GetFormPlacement(Picker, p);
    // Converts the form placement into the stored record read by ApplyAIAddFilePlacement.
    AIAddFilePlacement = TWindowPlacementRec{p.Left, p.Top, p.Width, p.Height, p.Maximized, p.Valid};
}

void ApplyAIAddFilePlacement(QWidget *Picker)
{
    const TWindowPlacementRec &r = AIAddFilePlacement;
    ApplyFormPlacement(TFormPlacement{r.Left, r.Top, r.Width, r.Height, r.Maximized, r.Valid}, Picker);
}

void TfmAIAddFile::done(int Result)
{
    // Placement is saved on both accept and cancel.
    StoreAIAddFilePlacement(this);
    if (Result == QDialog::Accepted) {
        AIRememberAddFileSelection = cbRemember->isChecked();
        // The remember setting is saved only on accept. Turning it off keeps the old list, which
        // DefaultCheck then ignores.
        if (cbRemember->isChecked())
            RememberedFileSelection = GetSelectedFilesFullPath();
    }
    QDialog::done(Result);
}
