/*
 * Provides the project dialogs and the two entry points that drive them. TfmProjectEditor edits
 * one project's settings across tabs. CreateProjectWithDialog prefills it from the active
 * document's folder and writes a new project, while EditProjectWithDialog loads it from the
 * projects file and writes the fields back after accept, renaming first when the name changed.
 * TfmProjectAddExclude picks folders under the root for the editor's exclude list. TfmProjects
 * lists every project, with New, Edit and Delete calling the same entry points. Two editor flags,
 * whether the library list still mirrors the root and whether the index needs a rescan, decide
 * what RefreshLibraryData does once the dialog closes.
 */
#include "projectdialogs.h"

#include "foldertreemodel.h"
#include "openfiledialog.h"
#include "projects.h"

#include "appfolders.h"
#include "codeindexitems.h"
#include "datafile.h"
#include "constants.h"
#include "services.h"
#include "preferences.h"
#include "sysprocsui.h"

#include <QApplication>
#include <QComboBox>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTabWidget>
#include <QTreeView>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// Owner for the editor dialogs. As a QPointer it becomes null once the window is destroyed, and
// the dialog is then made without an owner.
QPointer<QWidget> DialogOwner;

// Same trimming as in the project commands: trailing slashes go, a lone "/" stays.
QString NoTrailingSlash(QString Path)
{
    while (Path.size() > 1 && Path.endsWith(QLatin1Char('/')))
        Path.chop(1);
    return Path;
}

// Texts of all rows, in list order.
QStringList ListTexts(const QListWidget *List)
{
    QStringList Items;
    for (int i = 0; i < List->count(); ++i)
        Items << List->item(i)->text();
    return Items;
}

void Inform(QWidget *Parent, const QString &Caption, const QString &Text)
{
    QMessageBox::information(Parent, Caption, Text);
}

} // namespace

void SetProjectDialogOwner(QWidget *Owner) { DialogOwner = Owner; }

QString ActiveDocumentFolder()
{
    // An untitled document has a bare name and no folder.
    const QString Active = GetActiveDocumentFileName();
    return QDir::isAbsolutePath(Active) ? QFileInfo(Active).absolutePath() : QString();
}

// ---------------------------------------------------------------------------

TfmProjectEditor::TfmProjectEditor(QWidget *Owner) : QDialog(Owner)
{
    setObjectName(QStringLiteral("fmProjectEditor"));
    setWindowTitle(QStringLiteral("Project Properties"));
    // Tabs are added in this order: General, Excluded, Publishing, Library Paths, AI. LoadProject
    // and each failed check in accept return to index 0, the General tab.
    PageControl = new QTabWidget(this);
    PageControl->setObjectName(QStringLiteral("PageControl"));

    auto *General = new QWidget;
    General->setObjectName(QStringLiteral("tsGeneral"));
    auto *Form = new QFormLayout(General);
    edName = new QLineEdit;
    edName->setObjectName(QStringLiteral("edName"));
    Form->addRow(QStringLiteral("&Project Name:"), edName);
    edRoot = new QLineEdit;
    edRoot->setObjectName(QStringLiteral("edRoot"));
    auto *btnBrowse = new QPushButton(QStringLiteral("Browse..."));
    btnBrowse->setObjectName(QStringLiteral("btnBrowse"));
    btnBrowse->setToolTip(QStringLiteral("Select Local Folder"));
    auto *RootRow = new QHBoxLayout;
    RootRow->addWidget(edRoot);
    RootRow->addWidget(btnBrowse);
    // A row of a layout gets no buddy by itself: the label names the box.
    auto *RootLabel = new QLabel(QStringLiteral("&Root Folder:"));
    RootLabel->setBuddy(edRoot);
    Form->addRow(RootLabel, RootRow);
    edFileTypes = new QComboBox;
    edFileTypes->setObjectName(QStringLiteral("edFileTypes"));
    edFileTypes->setEditable(true);
    // The first entry is a preset of web file types and the second is all files; "*.*" is
    // preselected.
    edFileTypes->addItems({QStringLiteral("*.htm;*.html;*.css;*.js;*.php;*.asp;*.xml;*.gif;*.jpg;*.png;*.swf;*.twig;*.less"),
                           QStringLiteral("*.*")});
    edFileTypes->setCurrentText(QStringLiteral("*.*"));
    Form->addRow(QStringLiteral("Included &File Types:"), edFileTypes);
    // The note row has an empty label so that it lines up under the combo box.
    Form->addRow(QString(), new QLabel(QStringLiteral("(separate with ;)")));
    PageControl->addTab(General, QStringLiteral("General"));

    auto *Excludes = new QWidget;
    auto *ExLayout = new QVBoxLayout(Excludes);
    ExLayout->addWidget(new QLabel(QStringLiteral("Specify files and folders that you <b>do not want to include</b> "
                                                  "in your project.")));
    // Extended selection lets Remove delete several excludes at once.
    lbExcludes = new QListWidget;
    lbExcludes->setObjectName(QStringLiteral("lbExcludes"));
    lbExcludes->setSelectionMode(QAbstractItemView::ExtendedSelection);
    ExLayout->addWidget(lbExcludes);
    auto *ExButtons = new QHBoxLayout;
    auto *btnAddPath = new QPushButton(QStringLiteral("Add Folder..."));
    auto *btnRemovePath = new QPushButton(QStringLiteral("Remove"));
    auto *btnAddFile = new QPushButton(QStringLiteral("Add File..."));
    btnAddPath->setObjectName(QStringLiteral("btnAddPath"));
    btnRemovePath->setObjectName(QStringLiteral("btnRemovePath"));
    btnAddFile->setObjectName(QStringLiteral("btnAddFile"));
    ExButtons->addWidget(btnAddPath);
    ExButtons->addWidget(btnRemovePath);
    ExButtons->addWidget(btnAddFile);
    ExButtons->addStretch();
    ExLayout->addLayout(ExButtons);
    PageControl->addTab(Excludes, QStringLiteral("Excluded Files and Folders"));

    auto *Publish = new QWidget;
    Publish->setObjectName(QStringLiteral("tsPublish"));
    auto *PubLayout = new QFormLayout(Publish);
    edFtpFolder = new QLineEdit;
    edFtpFolder->setObjectName(QStringLiteral("edFtpFolder"));
    auto *btnFTP = new QPushButton(QStringLiteral("Select..."));
    btnFTP->setObjectName(QStringLiteral("btnFTP"));
    btnFTP->setToolTip(QStringLiteral("Select FTP Folder"));
    auto *FtpRow = new QHBoxLayout;
    FtpRow->addWidget(edFtpFolder);
    FtpRow->addWidget(btnFTP);
    auto *FtpLabel = new QLabel(QStringLiteral("FTP &Directory:"));
    FtpLabel->setBuddy(edFtpFolder);
    PubLayout->addRow(FtpLabel, FtpRow);
    auto *PubNote = new QLabel(QStringLiteral("To use the automated project publishing features, please define the "
                                              "remote FTP/SFTP directory that links to your project root folder."));
    PubNote->setWordWrap(true);
    PubLayout->addRow(PubNote);
    PageControl->addTab(Publish, QStringLiteral("Publishing Settings"));

    // Library folders indexed for completion. While the list is untouched
    // it follows the root folder; the page itself is hidden whenever the
    // dialog shows (a project's library is its root).
    tsLibrary = new QWidget;
    tsLibrary->setObjectName(QStringLiteral("tsLibrary"));
    auto *LibLayout = new QVBoxLayout(tsLibrary);
    auto *LibNote = new QLabel(QStringLiteral("Folders whose <b>CSS</b> files and <b>JavaScript and PHP library</b> "
                                              "files are indexed for code completion."));
    LibNote->setWordWrap(true);
    LibLayout->addWidget(LibNote);
    lbLibraryPaths = new QListWidget;
    lbLibraryPaths->setObjectName(QStringLiteral("lbLibraryPaths"));
    LibLayout->addWidget(lbLibraryPaths);
    auto *LibButtons = new QHBoxLayout;
    btnAdd = new QPushButton(QStringLiteral("Add..."));
    btnAdd->setObjectName(QStringLiteral("btnAdd"));
    btnRemoveLib = new QPushButton(QStringLiteral("Remove"));
    btnRemoveLib->setObjectName(QStringLiteral("btnRemoveLib"));
    btnRefresh = new QPushButton(QStringLiteral("Refresh Library Data"));
    btnRefresh->setObjectName(QStringLiteral("btnRefresh"));
    LibButtons->addWidget(btnAdd);
    LibButtons->addWidget(btnRemoveLib);
    LibButtons->addStretch();
    LibButtons->addWidget(btnRefresh);
    LibLayout->addLayout(LibButtons);
    PageControl->addTab(tsLibrary, QStringLiteral("Library Paths"));

    auto *AI = new QWidget;
    AI->setObjectName(QStringLiteral("tsAI"));
    auto *AILayout = new QVBoxLayout(AI);
    AILayout->addWidget(new QLabel(QStringLiteral("Set project instructions for AI chats and code generation.")));
    edAIProjectContext = new QPlainTextEdit;
    edAIProjectContext->setObjectName(QStringLiteral("edAIProjectContext"));
    edAIProjectContext->setPlaceholderText(
        QStringLiteral("For example: This is a Bootstrap 5 site. Use 2 spaces for indentation. Do not use jQuery."));
    AILayout->addWidget(edAIProjectContext);
    PageControl->addTab(AI, QStringLiteral("AI"));

    auto *Buttons = new QDialogButtonBox;
    btnOK = Buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnCancel = Buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    auto *btnHelp = Buttons->addButton(QStringLiteral("Help"), QDialogButtonBox::HelpRole);
    // accepted goes to the overriding accept, which validates before closing.
    connect(Buttons, &QDialogButtonBox::accepted, this, &TfmProjectEditor::accept);
    connect(Buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(btnHelp, &QPushButton::clicked, this, [] {
        QDesktopServices::openUrl(QUrl(QStringLiteral("https://www.vellumo.org/help/projects/dlgproject.htm")));
    });
    auto *Main = new QVBoxLayout(this);
    Main->addWidget(PageControl);
    Main->addWidget(Buttons);
    // Made default once inside the dialog (before, it is a no-op the
    // dialog never hears of, and the first button of the pages would take
    // Return).
    btnOK->setDefault(true);
    resize(520, 400);

    // Root edits flow into the library list while it is untouched; LoadProject blocks this signal
    // while it fills the root.
    connect(edRoot, &QLineEdit::textChanged, this, &TfmProjectEditor::RootChanged);
    connect(btnBrowse, &QPushButton::clicked, this, [this] {
        const QString Dir = TFileChooser::ChooseFolder(this, QStringLiteral("Select the root folder of your project."),
                                                             edRoot->text());
        // A cancelled choice returns an empty string and leaves the root text unchanged; a chosen
        // folder is shown with native separators.
        if (!Dir.isEmpty())
            edRoot->setText(QDir::toNativeSeparators(Dir));
        edRoot->setFocus();
    });
    // The remote folder browser of the FTP sites, the same one the
    // preferences' folder mapping uses; until it is installed the folder is
    // typed.
    connect(btnFTP, &QPushButton::clicked, this, [this] {
        if (!PreferencesHooks.BrowseFtpFolder) {
            Inform(this, windowTitle(),
                   QStringLiteral("Browsing FTP sites comes with the FTP Explorer in a later version. Please type the "
                                  "remote folder."));
            edFtpFolder->setFocus();
            return;
        }
        // The hook edits Location in place and returns true only when a folder was chosen.
        QString Location = edFtpFolder->text();
        if (PreferencesHooks.BrowseFtpFolder(this, Location))
            edFtpFolder->setText(Location);
        edFtpFolder->setFocus();
    });
    connect(btnAddPath, &QPushButton::clicked, this, [this] {
        // Excluded folders are picked inside the root, so a missing or empty root stops here.
        if (!CheckRootFolder())
            return;
        // The picker's selected folders come back as full paths, which AddExcludes makes relative
        // to this root.
        TfmProjectAddExclude Dlg(NoTrailingSlash(edRoot->text()), this);
        if (Dlg.exec() == QDialog::Accepted)
            AddExcludes(Dlg.SelectedFolders(), Dlg.edFileTypes->currentText(), Dlg.rbAll->isChecked());
    });
    connect(btnAddFile, &QPushButton::clicked, this, [this] {
        if (!CheckRootFolder())
            return;
        // Static, so the last folder used is remembered by every editor for the rest of the
        // session; the first time, browsing starts at the root.
        static QString StartDir;
        const QStringList Files = TFileChooser::ChooseFilesToOpen(
            this, QString(), StartDir.isEmpty() ? edRoot->text() : StartDir, QStringLiteral("All Files (*)"));
        if (Files.isEmpty())
            return;
        AddExcludeFiles(Files);
        StartDir = QFileInfo(Files.last()).absolutePath();
    });
    connect(btnAdd, &QPushButton::clicked, this, [this] {
        QString Folder = edRoot->text();
        // Browsing starts at the root. A folder already listed, matched exactly and with case, is
        // selected instead of being added again.
        if (!BrowseForFolder(Folder, QStringLiteral("Select the folder containing library files."), false)
            || Folder.isEmpty())
            return;
        const QList<QListWidgetItem *> Found = lbLibraryPaths->findItems(Folder, Qt::MatchFixedString | Qt::MatchCaseSensitive);
        QListWidgetItem *Item = Found.isEmpty() ? new QListWidgetItem(Folder, lbLibraryPaths) : Found.first();
        lbLibraryPaths->setCurrentItem(Item);
        // Any manual change stops the list from following the root and marks the index for a
        // rescan.
        UntouchedLibraryPaths = false;
        FlagNeedRefreshLibs = true;
    });
    connect(btnRemoveLib, &QPushButton::clicked, this, [this] {
        QListWidgetItem *Item = lbLibraryPaths->currentItem();
        // Remove needs a current row that is also selected; otherwise it only beeps.
        if (!Item || !Item->isSelected()) {
            QApplication::beep();
            return;
        }
        // Deleting a QListWidgetItem also removes it from its list.
        delete Item;
        if (lbLibraryPaths->count())
            lbLibraryPaths->setCurrentRow(0);
        UntouchedLibraryPaths = false;
        FlagNeedRefreshLibs = true;
    });
    // Uses PrevName, the name of the loaded project. For a new project it is empty, so
    // RefreshLibraryData returns without scanning.
    connect(btnRefresh, &QPushButton::clicked, this, [this] { RefreshLibraryData(PrevName); });
    connect(btnRemovePath, &QPushButton::clicked, this, [this] {
        const QList<QListWidgetItem *> Selected = lbExcludes->selectedItems();
        if (Selected.isEmpty()) {
            QApplication::beep();
            return;
        }
        // qDeleteAll frees the selected rows, which also removes them from the list; the first
        // remaining row then becomes current.
        qDeleteAll(Selected);
        if (lbExcludes->count())
            lbExcludes->setCurrentRow(0);
    });
}

// Surrounding spaces are dropped; accept writes the trimmed name back into the box.
QString TfmProjectEditor::ProjectName() const { return edName->text().trimmed(); }

void TfmProjectEditor::showEvent(QShowEvent *Event)
{
    // setTabVisible needs the tab's index, found from its page widget; the page and its list still
    // exist and keep following the root.
    PageControl->setTabVisible(PageControl->indexOf(tsLibrary), false);
    QDialog::showEvent(Event);
    // Typing starts in the name box.
    if (!Event->spontaneous())
        edName->setFocus();
}

// Rescans the code index for Name from the dialog's current types, library paths, excludes and
// root, not from stored data. For an edited project the rescan flag is cleared even when no scan
// follows, i.e. when Name is empty or there is no code index.
void TfmProjectEditor::RefreshLibraryData(const QString &Name)
{
    if (!PrevName.isEmpty())
        FlagNeedRefreshLibs = false;
    if (Name.isEmpty() || !CodeIndexItems)
        return;
    QString Excludes = ListTexts(lbExcludes).join(QLatin1Char('|'));
    // The joined excludes lose leading and trailing separators and spaces; e.g. rows "a\*.log" and
    // " " join to "a\*.log| " and trim to "a\*.log".
    while (!Excludes.isEmpty() && (Excludes.front() == QLatin1Char('|') || Excludes.front().isSpace()))
        Excludes.remove(0, 1);
    while (!Excludes.isEmpty() && (Excludes.back() == QLatin1Char('|') || Excludes.back().isSpace()))
        Excludes.chop(1);
    CodeIndexItems->ScanProjectFiles(Name, edFileTypes->currentText(), LibraryText(), QString(),
                                     SplitProjectList(Excludes), NoTrailingSlash(edRoot->text()), true);
}

// Prefills a new project with the given root, usually the active document's folder and possibly
// empty. setText emits textChanged only when the text changes, so for an empty root the direct
// RootChanged call still adds the library row; otherwise it runs twice and sets the same first
// row. An empty PrevName marks the dialog as creating.
void TfmProjectEditor::SetNewProjectProperties(const QString &Root)
{
    UntouchedLibraryPaths = true;
    edRoot->setText(Root);
    RootChanged();
    FlagNeedRefreshLibs = true;
    PrevName.clear();
}

void TfmProjectEditor::LoadProject(const QString &Name)
{
    // Every field is read from the section named Name; missing keys give empty text.
    const TMemDataFile File(ProjectsIniFile(), QStringConverter::Utf8);
    edName->setText(Name);
    // Signals are blocked so that filling the root does not run RootChanged over the stored
    // library list; UntouchedLibraryPaths is set afterwards from what was read.
    edRoot->blockSignals(true);
    edRoot->setText(DecodePortablePath(File.ReadString(Name, QStringLiteral("RootFolder"), QString())));
    edRoot->blockSignals(false);
    edFileTypes->setCurrentText(File.ReadString(Name, QStringLiteral("FileTypes"), QString()));
    lbExcludes->clear();
    for (const QString &E : SplitProjectList(File.ReadString(Name, QStringLiteral("ExcludeFilters"), QString())))
        lbExcludes->addItem(E);
    edFtpFolder->setText(File.ReadString(Name, QStringLiteral("FtpFolder"), QString()));
    lbLibraryPaths->clear();
    for (const QString &L : SplitProjectList(File.ReadString(Name, QStringLiteral("LibraryPaths"), QString())))
        lbLibraryPaths->addItem(L);
    // Stored "\r\n" line breaks become "\n" for the text box.
    edAIProjectContext->setPlainText(
        DecodeProjectText(File.ReadString(Name, QStringLiteral("ProjectContext"), QString())).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    PrevName = Name;
    const QStringList Libs = ListTexts(lbLibraryPaths);
    // The list counts as untouched when it is empty with an empty root, or has exactly one row
    // equal to the root. E.g. root "/site" with library "/site" keeps following root edits, while
    // a second row stops it.
    UntouchedLibraryPaths = (Libs.isEmpty() && edRoot->text().isEmpty()) || (Libs.size() == 1 && Libs[0] == edRoot->text());
    // Data just loaded needs no rescan until something is changed.
    FlagNeedRefreshLibs = false;
    PageControl->setCurrentIndex(0);
}

// Mirrors the root into the first library row while the list is untouched, adding that row to an
// empty list; any other rows are kept as they are.
void TfmProjectEditor::RootChanged()
{
    if (!UntouchedLibraryPaths)
        return;
    if (lbLibraryPaths->count() == 0)
        lbLibraryPaths->addItem(edRoot->text());
    else
        lbLibraryPaths->item(0)->setText(edRoot->text());
    FlagNeedRefreshLibs = true;
}

QString TfmProjectEditor::ExcludeText() const
{
    const QStringList Items = ListTexts(lbExcludes);
    // Each exclude is followed by "|", the last one included; e.g. rows "a" and "b" give "a|b|",
    // and no rows give an empty string.
    return Items.isEmpty() ? QString() : Items.join(QLatin1Char('|')) + QLatin1Char('|');
}

// Library paths are joined by "|" with no trailing separator, unlike ExcludeText.
QString TfmProjectEditor::LibraryText() const { return ListTexts(lbLibraryPaths).join(QLatin1Char('|')); }

bool TfmProjectEditor::CheckRootFolder()
{
    // On an empty or missing root it beeps and takes the user to the root box on the General tab.
    if (!edRoot->text().isEmpty() && QFileInfo(edRoot->text()).isDir())
        return true;
    QApplication::beep();
    PageControl->setCurrentIndex(0);
    edRoot->setFocus();
    return false;
}

// With InAll the types are stored alone and apply in every folder. Otherwise each folder is made
// root-relative and followed by a backslash and the types; e.g. root "/site", folder "/site/img"
// and "*.log" give "img\*.log".
void TfmProjectEditor::AddExcludes(const QStringList &Folders, const QString &Types, bool InAll)
{
    if (InAll) {
        lbExcludes->addItem(Types);
        return;
    }
    const QString Root = NoTrailingSlash(edRoot->text());
    for (const QString &Folder : Folders)
        lbExcludes->addItem(Folder.mid(Root.size() + 1) + QLatin1Char('\\') + Types);
}

// Files inside the root, matched without case, are stored relative to it; e.g. "/site/a/b.txt"
// under "/site" gives "a/b.txt". Each file outside the root shows its own message and is counted
// in the returned number.
int TfmProjectEditor::AddExcludeFiles(const QStringList &Files)
{
    const QString Root = NoTrailingSlash(edRoot->text()) + QLatin1Char('/');
    int Refused = 0;
    for (const QString &F : Files) {
        if (F.startsWith(Root, Qt::CaseInsensitive)) {
            lbExcludes->addItem(F.mid(Root.size()));
        } else {
            ++Refused;
            Inform(this, QApplication::applicationDisplayName(),
                   QStringLiteral("The file must be saved in the current project root folder or its subfolders."));
        }
    }
    return Refused;
}

void TfmProjectEditor::accept()
{
    // Checks run in order: name, name clash, root. Each failure shows a message, focuses the box
    // at fault on the General tab and leaves the dialog open.
    const QString Name = ProjectName();
    edName->setText(Name);
    // A name that cannot head a section, or one another project has.
    if (const QString Problem = ProjectNameProblem(Name); !Problem.isEmpty()) {
        Inform(this, windowTitle(), Problem);
        PageControl->setCurrentIndex(0);
        edName->setFocus();
        return;
    }
    // A name clashes only when it differs from PrevName beyond case, so renaming "Site" to "site"
    // passes. For a new project PrevName is empty, so any existing name is refused.
    if (Name != PrevName && ProjectExists(Name) && Name.compare(PrevName, Qt::CaseInsensitive) != 0) {
        Inform(this, windowTitle(),
               QStringLiteral("A project with the specified name already exists. Please enter a different name."));
        PageControl->setCurrentIndex(0);
        edName->setFocus();
        return;
    }
    if (edRoot->text().isEmpty() || !QFileInfo(edRoot->text()).isDir()) {
        Inform(this, windowTitle(), QStringLiteral("Please specify a valid and existing project root folder."));
        PageControl->setCurrentIndex(0);
        edRoot->setFocus();
        return;
    }
    // A new project takes the accepted name as PrevName, so the RefreshLibraryData that follows
    // clears FlagNeedRefreshLibs.
    if (PrevName.isEmpty())
        PrevName = Name;
    // The scan itself starts when the project is written (new) or after the
    // edit has been stored.
    QDialog::accept();
}

// ---------------------------------------------------------------------------

TfmProjectAddExclude::TfmProjectAddExclude(const QString &Root, QWidget *Owner) : QDialog(Owner)
{
    setObjectName(QStringLiteral("fmProjectAddExclude"));
    setWindowTitle(QStringLiteral("Add Excluded Files or Folders"));
    Model = new TFolderTreeModel(this);
    VET = new QTreeView;
    VET->setObjectName(QStringLiteral("VET"));
    VET->setModel(Model);
    // The root is normalized by QDir::cleanPath, and fetchMore loads its children before it
    // becomes the view's root.
    const QModelIndex RootIndex = Model->IndexOf(QDir::cleanPath(Root));
    Model->fetchMore(RootIndex);
    VET->setRootIndex(RootIndex);
    VET->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Only the name column is shown.
    for (int c = 1; c < Model->columnCount(); ++c)
        VET->hideColumn(c);
    VET->header()->hide();
    rbAll = new QRadioButton(QStringLiteral("In &all folders"));
    rbAll->setObjectName(QStringLiteral("rbAll"));
    rbThis = new QRadioButton(QStringLiteral("Only in &selected folder(s):"));
    rbThis->setObjectName(QStringLiteral("rbThis"));
    rbThis->setChecked(true);
    // The tree is enabled only while rbThis is checked, since folders matter only for that choice.
    connect(rbThis, &QRadioButton::toggled, VET, &QWidget::setEnabled);
    edFileTypes = new QComboBox;
    edFileTypes->setObjectName(QStringLiteral("edFileTypes"));
    edFileTypes->setEditable(true);
    edFileTypes->addItems({QStringLiteral("*.*"), QStringLiteral("*")});
    edFileTypes->setCurrentText(QStringLiteral("*.*"));
    auto *Buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(Buttons, &QDialogButtonBox::accepted, this, &TfmProjectAddExclude::accept);
    connect(Buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *Main = new QVBoxLayout(this);
    Main->addWidget(rbAll);
    Main->addWidget(rbThis);
    Main->addWidget(VET);
    auto *Types = new QFormLayout;
    Types->addRow(QStringLiteral("Exclude &files of type:"), edFileTypes);
    Types->addRow(QString(), new QLabel(QStringLiteral("(separate with ;)")));
    Main->addLayout(Types);
    Main->addWidget(Buttons);
    resize(420, 460);
}

// Full paths of the selected rows; the editor makes them relative to the root.
QStringList TfmProjectAddExclude::SelectedFolders() const
{
    QStringList Folders;
    for (const QModelIndex &I : VET->selectionModel()->selectedRows())
        Folders << Model->FilePath(I);
    return Folders;
}

void TfmProjectAddExclude::accept()
{
    // A blank type pattern is refused and the list is opened so that one can be picked.
    if (edFileTypes->currentText().trimmed().isEmpty()) {
        QApplication::beep();
        edFileTypes->setFocus();
        edFileTypes->showPopup();
        return;
    }
    QDialog::accept();
}

// ---------------------------------------------------------------------------

TfmProjects::TfmProjects(QWidget *Owner) : QDialog(Owner)
{
    setObjectName(QStringLiteral("fmProjects"));
    setWindowTitle(QStringLiteral("Projects"));
    lvProjects = new QListWidget;
    lvProjects->setObjectName(QStringLiteral("lvProjects"));
    // The filter lets the Delete key in the list remove the selected project.
    lvProjects->installEventFilter(this);
    btnNew = new QPushButton(QStringLiteral("&New..."));
    btnEdit = new QPushButton(QStringLiteral("&Edit..."));
    btnDelete = new QPushButton(QStringLiteral("&Delete"));
    btnOK = new QPushButton(QStringLiteral("Close"));
    btnNew->setObjectName(QStringLiteral("btnNew"));
    btnEdit->setObjectName(QStringLiteral("btnEdit"));
    btnDelete->setObjectName(QStringLiteral("btnDelete"));
    btnOK->setObjectName(QStringLiteral("btnOK"));
    auto *Side = new QVBoxLayout;
    for (QPushButton *B : {btnNew, btnEdit, btnDelete})
        Side->addWidget(B);
    Side->addStretch();
    Side->addWidget(btnOK);
    auto *Main = new QHBoxLayout(this);
    auto *ListSide = new QVBoxLayout;
    ListSide->addWidget(new QLabel(QStringLiteral("Project name")));
    ListSide->addWidget(lvProjects);
    Main->addLayout(ListSide);
    Main->addLayout(Side);
    btnOK->setDefault(true);
    // Projects appear in ListProjects order; the one matching SelectedProject, ignoring case,
    // becomes current.
    const QIcon Icon = style()->standardIcon(QStyle::SP_DirIcon);
    for (const QString &Name : ListProjects()) {
        auto *Item = new QListWidgetItem(Icon, Name, lvProjects);
        if (Name.compare(SelectedProject, Qt::CaseInsensitive) == 0)
            lvProjects->setCurrentItem(Item);
    }
    connect(lvProjects, &QListWidget::itemSelectionChanged, this, &TfmProjects::UpdateButtons);
    connect(lvProjects, &QListWidget::itemDoubleClicked, this, [this] { EditProject(); });
    connect(btnNew, &QPushButton::clicked, this, &TfmProjects::NewProject);
    connect(btnEdit, &QPushButton::clicked, this, &TfmProjects::EditProject);
    connect(btnDelete, &QPushButton::clicked, this, &TfmProjects::DeleteProject);
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    // Runs once so that Edit and Delete start out matching the initial selection.
    UpdateButtons();
    resize(440, 320);
}

void TfmProjects::UpdateButtons()
{
    const bool Any = !lvProjects->selectedItems().isEmpty();
    btnEdit->setEnabled(Any);
    btnDelete->setEnabled(Any);
}

// The new name is added and selected but not made current here; ManageProjects does that after the
// dialog closes.
void TfmProjects::NewProject()
{
    QString Name;
    if (!CreateProjectWithDialog(Name))
        return;
    auto *Item = new QListWidgetItem(style()->standardIcon(QStyle::SP_DirIcon), Name, lvProjects);
    lvProjects->setCurrentItem(Item);
}

void TfmProjects::EditProject()
{
    QListWidgetItem *Item = lvProjects->currentItem();
    // Like Remove, Edit acts only on a current row that is also selected.
    if (!Item || !Item->isSelected())
        return;
    QString Name = Item->text();
    // The row takes the new name when the edit renamed the project.
    if (EditProjectWithDialog(Name))
        Item->setText(Name);
}

bool TfmProjects::DeleteProject()
{
    QListWidgetItem *Item = lvProjects->currentItem();
    if (!Item || !Item->isSelected())
        return false;
    const QString Name = Item->text();
    if (QMessageBox::question(this, windowTitle(),
                              QStringLiteral("Delete the project \"%1\" and its code index? The files in its root "
                                             "folder stay.")
                                  .arg(Name))
        != QMessageBox::Yes)
        return false;
    // Stored data is removed before the row, and the signal is raised afterwards, so listeners see
    // the project already gone.
    DeleteProjectData(Name);
    delete Item;
    if (lvProjects->count())
        lvProjects->setCurrentRow(0);
    lvProjects->setFocus();
    RaiseProjectSignal(QStringLiteral("project_deleted"));
    UpdateButtons();
    return true;
}

bool TfmProjects::eventFilter(QObject *Watched, QEvent *Event)
{
    // The Delete key in the list is consumed whether or not a project was deleted, so the list
    // never handles it itself.
    if (Watched == lvProjects && Event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent *>(Event)->key() == Qt::Key_Delete) {
        DeleteProject();
        return true;
    }
    return QDialog::eventFilter(Watched, Event);
}

// ---------------------------------------------------------------------------

bool CreateProjectWithDialog(QString &Name)
{
    // Nothing is written unless the dialog is accepted.
    TfmProjectEditor Dlg(DialogOwner);
    Dlg.SetNewProjectProperties(ActiveDocumentFolder());
    if (Dlg.exec() != QDialog::Accepted)
        return false;
    Name = Dlg.ProjectName();
    const QString Root = NoTrailingSlash(Dlg.edRoot->text());
    QStringList Libraries;
    // Each library path is encoded the same way as the root before the paths are joined.
    for (const QString &L : SplitProjectList(Dlg.LibraryText()))
        Libraries << EncodePortablePath(L);
    WriteNewProject(Name, EncodePortablePath(Root), Dlg.edFileTypes->currentText(), Dlg.ExcludeText(),
                    Dlg.edFtpFolder->text(), JoinProjectList(Libraries), Dlg.edAIProjectContext->toPlainText(), false);
    // The new project's index is built at once.
    Dlg.RefreshLibraryData(Name);
    return true;
}

// Name is both input and output: on success it holds the possibly new name. A failed rename
// returns false, writes nothing and leaves the old name in Name.
bool EditProjectWithDialog(QString &Name)
{
    TfmProjectEditor Dlg(DialogOwner);
    Dlg.LoadProject(Name);
    if (Dlg.exec() != QDialog::Accepted)
        return false;
    const QString NewName = Dlg.ProjectName();
    if (NewName != Name && !RenameProject(Name, NewName))
        return false;
    Name = NewName;
    const QString Root = NoTrailingSlash(Dlg.edRoot->text());
    {
        // All keys go into the in-memory file and are saved once by UpdateFile; the settings
        // folder is created first so that the file can be written. BrowseFolder is reset to the
        // root on every edit.
        TMemDataFile File(ProjectsIniFile(), QStringConverter::Utf8);
        File.WriteString(Name, QStringLiteral("RootFolder"), EncodePortablePath(Root));
        File.WriteString(Name, QStringLiteral("FileTypes"), Dlg.edFileTypes->currentText());
        File.WriteString(Name, QStringLiteral("ExcludeFilters"), Dlg.ExcludeText());
        File.WriteString(Name, QStringLiteral("FtpFolder"), Dlg.edFtpFolder->text());
        File.WriteString(Name, QStringLiteral("LibraryPaths"), Dlg.LibraryText());
        File.WriteString(Name, QStringLiteral("ProjectContext"),
                         EncodeProjectText(Dlg.edAIProjectContext->toPlainText().trimmed()));
        File.WriteString(Name, QStringLiteral("BrowseFolder"), EncodePortablePath(Root));
        ForceDirectoryPath(SettingsFolder);
        File.UpdateFile();
    }
    // The rescan runs only after a root or library change. Pressing Refresh Library Data in the
    // dialog clears the flag, so no second scan follows.
    if (Dlg.FlagNeedRefreshLibs)
        Dlg.RefreshLibraryData(Name);
    RaiseProjectSignal(QStringLiteral("project_edited"));
    return true;
}
