/*
 * Builds and runs the modal Preferences dialog: a navigation tree on the left picks one page of a
 * stacked widget, and most pages are generated from a table of preference controls. Every control
 * is registered by name in FControls so later code finds it with Control. On each show,
 * SettingsToControls and the list fillers copy the global settings and environment lists into the
 * widgets; OK and Apply run ApplySettings, which hands step callbacks to RunPreferencesOk. The
 * colours page edits private copies of the highlighter parsers, and dialog boxes and outside
 * services go through PreferencesHooks with built-in fallbacks.
 */
#include "preferences.h"

#include "assoclist.h"

#include "appsettings.h"
#include "colorpanel.h"
#include "colorpicker.h"
#include "colorscheme.h"
#include "cmd_everyday.h"
#include "dataactions.h"
#include "datafile.h"
#include "datamain.h"
#include "datamainui.h"
#include "easyeditdefs.h"
#include "environment.h"
#include "escaping.h"
#include "hmlistview.h"
#include "hooks.h"
#include "inputquery2.h"
#include "interfacestyles.h"
#include "openfiledialog.h"
#include "parserstyledefaults.h"
#include "parserstyles.h"
#include "programfolder.h"
#include "qf_documents.h"
#include "services.h"
#include "sysprocsui.h"
#include "vclprocs.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFontDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSaveFile>
#include <QScreen>
#include <QSpinBox>
#include <QStackedWidget>
#include <QStyle>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

// Optional replacements for the dialog's outside effects, such as message boxes, file choosers,
// account requests, refreshes and saving. Any member left empty falls back to the built-in
// behaviour chosen in the helpers below or at the call site.
TPreferencesHooks PreferencesHooks;

namespace {

// The dialog that is open now, returned by TfmPreferences::Current. Being a QPointer, it reads
// null once the dialog has been deleted on close.
QPointer<TfmPreferences> CurrentPreferences;

// Each helper in this block tries its hook first and otherwise uses the default Qt or program
// routine. One effect can therefore be replaced at a time without touching the dialog code.
void Beep()
{
    if (PreferencesHooks.Beep)
        PreferencesHooks.Beep();
    else
        QApplication::beep();
}

void Inform(QWidget *Owner, const QString &Text)
{
    if (PreferencesHooks.Inform)
        PreferencesHooks.Inform(Owner, Text);
    else
        QMessageBox::information(Owner, QApplication::applicationName(), Text);
}

QString OpenFileName(QWidget *Owner, const QString &Caption, const QString &Folder, const QString &Filter)
{
    if (PreferencesHooks.OpenFileName)
        return PreferencesHooks.OpenFileName(Owner, Caption, Folder, Filter);
    return TFileChooser::ChooseFileToOpen(Owner, Caption, Folder, Filter);
}

QString SaveFileName(QWidget *Owner, const QString &Caption, const QString &Folder, const QString &Filter)
{
    if (PreferencesHooks.SaveFileName)
        return PreferencesHooks.SaveFileName(Owner, Caption, Folder, Filter);
    return TFileChooser::ChooseFileToSave(Owner, Caption, Folder, Filter);
}

bool PickFolder(QString &Folder, const QString &Title)
{
    if (PreferencesHooks.BrowseFolder)
        return PreferencesHooks.BrowseFolder(Folder, Title);
    return BrowseForFolder(Folder, Title, true);
}

// A tree node's image: 0 closed, 1 open, 2 a page.
void SetNodeImage(QTreeWidgetItem *Item, int Image)
{
    // The image number is kept under UserRole + 1, beside the node index that the constructor
    // stores under UserRole, so both live on column 0 without clashing.
    Item->setData(0, Qt::UserRole + 1, Image);
    // Only the open and closed constants give folder icons; any other value, including the page
    // image, gets the file icon.
    const QStyle::StandardPixmap icon = Image == PrefImageOpen     ? QStyle::SP_DirOpenIcon
                                        : Image == PrefImageClosed ? QStyle::SP_DirClosedIcon
                                                                   : QStyle::SP_FileIcon;
    Item->setIcon(0, QApplication::style()->standardIcon(icon));
}

const QString Sep = QStringLiteral(" - ");
const QString AllFilesFilter = QStringLiteral("All Files (*)");

QTreeWidget *NewList(QWidget *Parent, const QString &Name, const QStringList &Columns)
{
    auto *l = new THMListView(Parent);
    l->setObjectName(Name);
    l->setColumnCount(int(Columns.size()));
    l->setHeaderLabels(Columns);
    l->setRootIsDecorated(false);
    l->setSelectionMode(QAbstractItemView::SingleSelection);
    l->header()->setStretchLastSection(true);
    // A four-column list (the external programs) gets fixed widths of 40, 110 and 190 pixels for
    // its first three columns. A two-column list only sizes its first column to 170. In both cases
    // the last column stretches to fill what is left.
    if (Columns.size() == 4) {
        l->setColumnWidth(0, 40);
        l->setColumnWidth(1, 110);
        l->setColumnWidth(2, 190);
    } else {
        l->setColumnWidth(0, 170);
    }
    return l;
}

} // namespace

// ---------------------------------------------------------------------------
// Small editors

bool EditToolDialog(QWidget *Owner, QString &Title, QString &Path, QString &Params, bool Browser, bool ReadOnlyTitle)
{
    // Modal editor for one tool or browser entry; the in-out strings are written back only when OK
    // is accepted. With Browser set, the parameters field is disabled and shows the quoted %file
    // placeholder, and Params is left as it was. ReadOnlyTitle locks the title field and greys it
    // through UpdateEditColorByEnabled.
    QDialog d(Owner);
    d.setObjectName(QStringLiteral("fmAddTool"));
    d.setWindowTitle(QStringLiteral("Add Tool"));
    auto *form = new QFormLayout;
    auto *edName = new QLineEdit(Title);
    edName->setObjectName(QStringLiteral("edName"));
    edName->setReadOnly(ReadOnlyTitle);
    if (ReadOnlyTitle)
        UpdateEditColorByEnabled(edName);
    auto *edPath = new QLineEdit(Path);
    edPath->setObjectName(QStringLiteral("edPath"));
    auto *browse = new QPushButton(QStringLiteral("Browse..."));
    auto *pathRow = new QHBoxLayout;
    pathRow->addWidget(edPath);
    pathRow->addWidget(browse);
    auto *edParams = new QLineEdit(Browser ? QStringLiteral("\"%file\"") : Params);
    edParams->setObjectName(QStringLiteral("edParams"));
    edParams->setEnabled(!Browser);
    UpdateEditColorByEnabled(edParams);
    form->addRow(QStringLiteral("&Title:"), edName);
    form->addRow(QStringLiteral("&Path:"), pathRow);
    form->addRow(QStringLiteral("P&arameters:"), edParams);
    auto *hints = new QLabel(QStringLiteral("Available Parameters:\n%file - current file\n%dir - folder of current file"));
    form->addRow(hints);
    auto *ok = new QPushButton(QStringLiteral("OK"));
    ok->setObjectName(QStringLiteral("btnOK"));
    ok->setDefault(true);
    auto *cancel = new QPushButton(QStringLiteral("Cancel"));
    auto *help = new QPushButton(QStringLiteral("Help"));
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(help);
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto *v = new QVBoxLayout(&d);
    v->addLayout(form);
    v->addLayout(buttons);
    QObject::connect(help, &QPushButton::clicked, &d,
                     [] { OpenWebUrl(OnlineHelpBase + QStringLiteral("customizing/tools/command.htm")); });
    QObject::connect(browse, &QPushButton::clicked, &d, [&] {
        const QString f = OpenFileName(&d, QStringLiteral("Browse"), QString(), AllFilesFilter);
        if (!f.isEmpty())
            edPath->setText(f);
    });
    QObject::connect(cancel, &QPushButton::clicked, &d, &QDialog::reject);
    // OK first asks CheckToolEntry about the title and path. A non-empty answer is the message
    // shown; the dialog then stays open with focus back on the title field.
    QObject::connect(ok, &QPushButton::clicked, &d, [&] {
        const QString problem = CheckToolEntry(edName->text(), edPath->text());
        if (!problem.isEmpty()) {
            Beep();
            Inform(&d, problem);
            edName->setFocus();
            return;
        }
        d.accept();
    });
    edName->setFocus();
    // The lambdas above capture locals by reference. That holds because exec blocks until the
    // dialog has ended, and the dialog lives on this function's stack.
    if (d.exec() != QDialog::Accepted)
        return false;
    Title = edName->text();
    Path = edPath->text();
    // Parameters pass through NormalizeToolParams only for programs; in browser mode Params is
    // never written.
    if (!Browser)
        Params = NormalizeToolParams(edParams->text());
    return true;
}

bool ShowFolderMappingDialog(QWidget *Owner, QString &LocalPath, QString &WebPath)
{
    // Asks for a local or FTP folder and the web server path it maps to. Both outputs change only
    // on OK, and only after NormalizeFolderMapping has adjusted the two values together.
    QDialog d(Owner);
    d.setObjectName(QStringLiteral("fmAddMapping"));
    d.setWindowTitle(QStringLiteral("Add Folder Mapping"));
    auto *edFileSystem = new QLineEdit(LocalPath);
    edFileSystem->setObjectName(QStringLiteral("edFileSystem"));
    auto *local = new QToolButton;
    local->setText(QStringLiteral("..."));
    local->setToolTip(QStringLiteral("Local folder"));
    auto *ftp = new QToolButton;
    ftp->setText(QStringLiteral("FTP"));
    ftp->setToolTip(QStringLiteral("FTP folder"));
    auto *edWebServer = new QLineEdit(WebPath);
    edWebServer->setObjectName(QStringLiteral("edWebServer"));
    auto *row = new QHBoxLayout;
    row->addWidget(edFileSystem);
    row->addWidget(local);
    row->addWidget(ftp);
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("&Local or FTP Path:"), row);
    form->addRow(QStringLiteral("&Web Server Path:"), edWebServer);
    auto *ok = new QPushButton(QStringLiteral("OK"));
    ok->setObjectName(QStringLiteral("btnOK"));
    ok->setDefault(true);
    auto *cancel = new QPushButton(QStringLiteral("Cancel"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto *v = new QVBoxLayout(&d);
    v->addLayout(form);
    v->addLayout(buttons);
    QObject::connect(local, &QToolButton::clicked, &d, [&] {
        QString folder = edFileSystem->text();
        if (PickFolder(folder, QStringLiteral("Please select a local folder for mapping to web server path.")))
            edFileSystem->setText(folder);
        edFileSystem->setFocus();
    });
    QObject::connect(ftp, &QToolButton::clicked, &d, [&] {
        QString location;
        // Without an FTP browsing hook, the button only explains that the command is planned, and
        // the field keeps its text.
        if (!PreferencesHooks.BrowseFtpFolder) {
            Inform(&d, PlannedCommandTip(QStringLiteral("FTP")));
            return;
        }
        if (PreferencesHooks.BrowseFtpFolder(&d, location))
            edFileSystem->setText(location);
    });
    QObject::connect(ok, &QPushButton::clicked, &d, &QDialog::accept);
    QObject::connect(cancel, &QPushButton::clicked, &d, &QDialog::reject);
    if (d.exec() != QDialog::Accepted)
        return false;
    QString l = edFileSystem->text(), w = edWebServer->text();
    NormalizeFolderMapping(l, w);
    LocalPath = l;
    WebPath = w;
    return true;
}

// ---------------------------------------------------------------------------
// The dialog

TfmPreferences *TfmPreferences::Current() { return CurrentPreferences.data(); }

// Builds the whole dialog up front at a fixed 761 by 505 size, in this order: private parsers, the
// page tree model, the fixed-geometry frame widgets, every page, translation of the model, then
// the navigator items. Settings are not read here; showEvent loads them each time the dialog is
// shown.
TfmPreferences::TfmPreferences(TEnvironment &Env, QWidget *Owner) : QDialog(Owner), FEnv(Env)
{
    setObjectName(QStringLiteral("fmPreferences"));
    setWindowTitle(QStringLiteral("Preferences"));
    setFixedSize(761, 505);
    // FLockParser stays set until showEvent has chosen a current highlighter. While it is set,
    // StyleBoxesClicked and PickStyleColor leave the parsers alone.
    FLockParser = true;
    // While set, showEvent opens on the first page; SelectPage clears it so a requested page is
    // not replaced.
    FFlagSelectIndex = true;
    // The AI credit count is requested at most once per dialog, the first time ShowPage lands on
    // the AI page.
    FAlreadyUpdatedRemainingCredits = false;
    // One empty private parser per language; the shared ones stay untouched.
    for (int i = 0; i < ParserList.size(); ++i) {
        TParserEntry e;
        e.Parser = std::make_unique<TEasyEditorParser>();
        e.Name = ParserList.at(i).ParserName;
        // ParserListIndex links the private copy back to its shared parser. LoadLanguages copies
        // from the shared parser through it, and applying copies the styles back through it.
        e.ParserListIndex = i;
        FParserArray.push_back(std::move(e));
    }
    QStringList types;
    for (const TSupportedFileType &t : SupportedFileTypes)
        types << t.Name;
    // The model receives the supported file type names so that navigator nodes can target one file
    // type, which ShowPage uses on the document types page.
    FTree = BuildPreferencesTree(types);
    // The colours and types page indexes are remembered because ShowPage treats them specially.
    // indexOf gives -1 for a missing page, and no valid index then equals it.
    FColorsPage = int(FTree.Pages.indexOf(QStringLiteral("Text Editor - Colors")));
    FTypesPage = int(FTree.Pages.indexOf(QStringLiteral("Document Types")));

    Navigator = new QTreeWidget(this);
    Navigator->setObjectName(QStringLiteral("Navigator"));
    Navigator->setHeaderHidden(true);
    // The frame uses absolute geometry. The navigator fills the left 205 pixels with 8-pixel
    // margins (505 - 16 = 489 high). The caption and the pages share the right column from x 221,
    // 529 pixels wide.
    Navigator->setGeometry(8, 8, 205, 505 - 16);
    CaptionBar = new QLabel(this);
    CaptionBar->setObjectName(QStringLiteral("CaptionBar"));
    CaptionBar->setGeometry(221, 8, 529, 30);
    QFont capFont = CaptionBar->font();
    capFont.setPixelSize(16);
    CaptionBar->setFont(capFont);
    CaptionBar->setAutoFillBackground(true);
    {
        // The caption colour deepening to the right: the white page name
        // stays readable along the whole bar.
        const QColor hi = palette().color(QPalette::Highlight);
        QLinearGradient g(0, 0, 529, 0);
        g.setColorAt(0, hi);
        g.setColorAt(1, hi.darker(150));
        QPalette p = CaptionBar->palette();
        p.setBrush(QPalette::Window, QBrush(g));
        p.setColor(QPalette::WindowText, palette().color(QPalette::HighlightedText));
        CaptionBar->setPalette(p);
    }
    Notebook = new QStackedWidget(this);
    Notebook->setObjectName(QStringLiteral("Notebook"));
    Notebook->setGeometry(221, 44, 529, 393);
    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnApply = new QPushButton(QStringLiteral("&Apply"), this);
    btnApply->setObjectName(QStringLiteral("btnApply"));
    // The three 81 by 25 buttons sit right-aligned in the bottom margin with 6-pixel gaps, all at
    // y 505 - 8 - 25 = 472. Apply is at x 761 - 8 - 81 = 672, Cancel at 672 - 87 = 585 and OK at
    // 585 - 87 = 498.
    btnOK->setGeometry(761 - 8 - 3 * 81 - 2 * 6, 505 - 8 - 25, 81, 25);
    btnCancel->setGeometry(761 - 8 - 2 * 81 - 6, 505 - 8 - 25, 81, 25);
    btnApply->setGeometry(761 - 8 - 81, 505 - 8 - 25, 81, 25);
    btnOK->setDefault(true);
    // OK writes the settings before closing; Apply runs the same ApplySettings and leaves the
    // dialog open. Cancel only rejects, so anything not yet applied is dropped.
    connect(btnOK, &QPushButton::clicked, this, [this] {
        ApplySettings();
        accept();
    });
    connect(btnApply, &QPushButton::clicked, this, &TfmPreferences::ApplySettings);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    BuildPages();
    // BuildPages inserts pages by their English names, so it runs before TranslatePages changes
    // the model's captions. The navigator items made next take the translated captions.
    TranslatePages();
    // The tree, from the (translated) model.
    for (int i = 0; i < FTree.Nodes.size(); ++i) {
        const TPrefNode &n = FTree.Nodes.at(i);
        // Nodes must come parents first: a child's Parent indexes an item already in FNodeItems.
        // Each item stores its node index under UserRole for NavigatorChanged, and FNodeItems
        // keeps the same order as FTree.Nodes.
        auto *item = n.Parent < 0 ? new QTreeWidgetItem(Navigator) : new QTreeWidgetItem(FNodeItems.at(n.Parent));
        item->setText(0, n.Caption);
        item->setData(0, Qt::UserRole, i);
        SetNodeImage(item, n.ImageIndex);
        FNodeItems << item;
    }
    connect(Navigator, &QTreeWidget::itemExpanded, this, [](QTreeWidgetItem *I) { SetNodeImage(I, PrefImageOpen); });
    connect(Navigator, &QTreeWidget::itemCollapsed, this, [](QTreeWidgetItem *I) { SetNodeImage(I, PrefImageClosed); });
    connect(Navigator, &QTreeWidget::currentItemChanged, this, [this] { NavigatorChanged(); });

    // The engine names come from the hook when one is set. Otherwise the combo stays empty, its
    // current index stays -1, and ControlsToSettings leaves AIEngine as it was.
    if (PreferencesHooks.AIModelListForDisplay)
        if (auto *cb = qobject_cast<QComboBox *>(Control(QStringLiteral("cbAIEngine")))) {
            cb->addItems(PreferencesHooks.AIModelListForDisplay());
            if (cb->count())
                cb->setCurrentIndex(0);
        }
}

TfmPreferences::~TfmPreferences() = default;

// Looks the name up in the registry first and falls back to a search of the children. Unregistered
// widgets, such as the radio buttons of a choice group, can still be found that way. The result is
// null when neither source knows the name.
QWidget *TfmPreferences::Control(const QString &Name) const
{
    if (QWidget *w = FControls.value(Name))
        return w;
    return findChild<QWidget *>(Name);
}

QString TfmPreferences::CurrentPageName() const
{
    // Gives an empty string when no page is current or the stack index lies outside the page list.
    const int i = Notebook->currentIndex();
    return i >= 0 && i < FTree.Pages.size() ? FTree.Pages.at(i) : QString();
}

QString TfmPreferences::PageListText() const { return TreeViewToText(Navigator); }

// The colours page is loaded lazily, and a non-empty language combo is the mark that LoadLanguages
// has already run.
bool TfmPreferences::ColorsLoaded() const
{
    auto *cb = qobject_cast<QComboBox *>(Control(QStringLiteral("cbLang")));
    return cb && cb->count() > 0;
}

TEasyEditorParser *TfmPreferences::PrivateParser(int Index) const
{
    // Out-of-range indexes, including -1 from an empty language combo, give null, which every
    // caller checks before use.
    return Index >= 0 && Index < int(FParserArray.size()) ? FParserArray.at(size_t(Index)).Parser.get() : nullptr;
}

QList<TEasyEditorParser *> TfmPreferences::PrivateParsers() const
{
    QList<TEasyEditorParser *> list;
    for (const TParserEntry &e : FParserArray)
        list << e.Parser.get();
    return list;
}

QWidget *TfmPreferences::NewPage(const QString &Name, QVBoxLayout *&Layout)
{
    auto *page = new QWidget;
    // The object name is "page_" plus the page name with spaces turned into underscores, e.g.
    // "Text Editor - General" becomes "page_Text_Editor_-_General". ShowPage recognises the AI
    // page by its name "page_AI".
    page->setObjectName(QStringLiteral("page_") + QString(Name).replace(u' ', u'_'));
    Layout = new QVBoxLayout(page);
    Layout->setContentsMargins(4, 4, 4, 4);
    // Pages are inserted in the tree's page order.
    Notebook->insertWidget(int(FTree.Pages.indexOf(Name)), page);
    return page;
}

// Every button made through here is registered under its name, so UpdateListButtons,
// AccountToControls and AccountAction can reach it with Control.
QPushButton *TfmPreferences::AddButton(QLayout *Layout, const QString &Name, const QString &Caption)
{
    auto *b = new QPushButton(Caption);
    b->setObjectName(Name);
    Layout->addWidget(b);
    FControls.insert(Name, b);
    return b;
}

QPushButton *TfmPreferences::AddPageButton(QVBoxLayout *Layout, const QString &Name, const QString &Caption)
{
    auto *row = new QHBoxLayout;
    QPushButton *b = AddButton(row, Name, Caption);
    row->addStretch();
    Layout->addLayout(row);
    return b;
}

// Adds a button to the row that AddTableControls built for a Text control. The control must
// already exist on a page: without the row, the assertion stops debug builds and other builds get
// null.
QPushButton *TfmPreferences::AddButtonBeside(const QString &Control, const QString &Name, const QString &Caption)
{
    QHBoxLayout *row = FBoxRows.value(Control);
    Q_ASSERT(row);
    return row ? AddButton(row, Name, Caption) : nullptr;
}

// Starts the list-with-editor block used by the associations and document types pages: a
// registered list and a button column holding a registered line edit, Add and Remove. Callers may
// add more buttons to Buttons before EndEntryList closes the block.
TfmPreferences::TEntryList TfmPreferences::BeginEntryList(const QString &ListName, const QString &EditName,
                                                           const QString &AddName, const QString &RemoveName)
{
    TEntryList e;
    e.List = new QListWidget;
    e.List->setObjectName(ListName);
    FControls.insert(ListName, e.List);
    e.Buttons = new QVBoxLayout;
    auto *edit = new QLineEdit;
    edit->setObjectName(EditName);
    FControls.insert(EditName, edit);
    e.Buttons->addWidget(edit);
    e.Add = AddButton(e.Buttons, AddName, QStringLiteral("&Add"));
    e.Remove = AddButton(e.Buttons, RemoveName, QStringLiteral("&Remove"));
    return e;
}

// Closes the block. The button column gets its trailing stretch; the list and the column then go
// side by side, the list taking the spare width and the row taking the spare page height.
void TfmPreferences::EndEntryList(QVBoxLayout *Page, const TEntryList &List)
{
    List.Buttons->addStretch();
    auto *row = new QHBoxLayout;
    row->addWidget(List.List, 1);
    row->addLayout(List.Buttons);
    Page->addLayout(row, 1);
}

namespace {

// Controls of the table that a page shows together in a titled group: from
// First to Last in table order.
struct TPrefGroup { const char16_t *Page; const char16_t *Title; const char16_t *First; const char16_t *Last; };
// Groups are matched by page and by the name of their first control. There is a single group,
// which boxes the General page's controls from edDefTemplate to cbDocType under "New file".
constexpr TPrefGroup PrefGroups[] = {
    {u"General", u"New file", u"edDefTemplate", u"cbDocType"},
};

} // namespace

// Creates one page's widgets from the preference table, in table order, and registers each under
// its Control name. Spin boxes, combo boxes and text fields become labelled rows of a shared form
// created on demand. Check boxes, choice groups and group boxes are full-width widgets that end
// the current form, so later labelled rows start a new form below them and the screen order
// follows the table.
void TfmPreferences::AddTableControls(const QString &Page, QVBoxLayout *Layout)
{
    QFormLayout *form = nullptr;
    QVBoxLayout *target = Layout;
    const TPrefGroup *group = nullptr;
    // Creates the form lazily in whatever target is current, so rows after a full-width widget or
    // inside a new group box start a fresh form in the right place.
    auto formRow = [&](const QString &Caption, QWidget *W) {
        if (!form) {
            form = new QFormLayout;
            target->addLayout(form);
        }
        auto *label = new QLabel(Caption);
        label->setBuddy(W);
        form->addRow(label, W);
    };
    for (const TPrefControl *c : PreferenceControlsOfPage(Page)) {
        // Into a group and out of it again.
        if (!group)
            for (const TPrefGroup &g : PrefGroups)
                if (Page == QStringView(g.Page) && c->Control == QStringView(g.First)) {
                    // The box is added to the page at this point in the sequence, widgets go into
                    // its own layout from now on, and group remembers where the box ends.
                    auto *box = new QGroupBox(QString::fromUtf16(g.Title));
                    Layout->addWidget(box);
                    target = new QVBoxLayout(box);
                    form = nullptr;
                    group = &g;
                }
        QWidget *w = nullptr;
        switch (c->Kind) {
        case TPrefKind::Bool:
        case TPrefKind::BoolInverted: {
            auto *b = new QCheckBox(c->Caption);
            w = b;
            // Resetting form makes the next labelled control start a new form below the check box
            // instead of joining the one above it.
            form = nullptr;
            target->addWidget(b);
            break;
        }
        case TPrefKind::Int: {
            auto *s = new QSpinBox;
            s->setRange(c->Min, c->Max);
            w = s;
            formRow(c->Caption, s);
            break;
        }
        case TPrefKind::Index:
        case TPrefKind::ListText:
        case TPrefKind::EditList: {
            auto *cb = new QComboBox;
            // Only EditList combos accept typing. ListText combos list the known HTML
            // specification names, or the built-in names when none are known; the other kinds list
            // the table's choices.
            cb->setEditable(c->Kind == TPrefKind::EditList);
            if (c->Kind == TPrefKind::ListText)
                cb->addItems(KnownHtmlSpecs.isEmpty() ? HtmlSpecNames : KnownHtmlSpecs);
            else
                cb->addItems(c->Choices);
            // MaxLength can only apply to an editable combo, because only that kind has a line
            // edit.
            if (c->MaxLength > 0 && cb->lineEdit())
                cb->lineEdit()->setMaxLength(c->MaxLength);
            w = cb;
            formRow(c->Caption, cb);
            break;
        }
        case TPrefKind::Text: {
            // In a row of its own, for the buttons that fill it.
            auto *e = new QLineEdit;
            auto *holder = new QWidget;
            auto *row = new QHBoxLayout(holder);
            row->setContentsMargins(0, 0, 0, 0);
            row->addWidget(e, 1);
            // The row is stored under the control's name for AddButtonBeside. The label's buddy
            // then moves from the holder to the line edit, so the label's mnemonic focuses the
            // text field itself.
            FBoxRows.insert(c->Control, row);
            w = e;
            formRow(c->Caption, holder);
            if (auto *label = qobject_cast<QLabel *>(form->labelForField(holder)))
                label->setBuddy(e);
            break;
        }
        case TPrefKind::Choice:
        case TPrefKind::ChoiceBool: {
            auto *g = new QGroupBox(c->Caption);
            auto *gl = new QVBoxLayout(g);
            // Radio buttons are named after the control plus their index, e.g. "rgRuleFormat0" and
            // "rgRuleFormat1", and carry that index as their id. Only the group box is registered,
            // so SettingsToControls and ControlsToSettings find the buttons by these names.
            auto *group = new QButtonGroup(g);
            for (int i = 0; i < c->Choices.size(); ++i) {
                auto *r = new QRadioButton(c->Choices.at(i));
                r->setObjectName(c->Control + QString::number(i));
                group->addButton(r, i);
                gl->addWidget(r);
            }
            w = g;
            form = nullptr;
            target->addWidget(g);
            break;
        }
        }
        // The control name goes on the widget that holds the value: the line edit for Text, not
        // its holder, and the group box for choices.
        w->setObjectName(c->Control);
        FControls.insert(c->Control, w);
        // After the group's last control, widgets go back onto the page layout and the next
        // labelled control starts a fresh form there.
        if (group && c->Control == QStringView(group->Last)) {
            group = nullptr;
            target = Layout;
            form = nullptr;
        }
    }
}

// Adds one row per preference colour of this page. Each row holds an 80 by 20 TColorPanel that
// opens the colour picker when clicked. Each panel is registered in FSwatches, which showEvent,
// schemes and applying read, and in FControls.
void TfmPreferences::AddColorSwatches(const QString &Page, QVBoxLayout *Layout)
{
    auto *form = new QFormLayout;
    for (const TPrefColor &c : PreferenceColors()) {
        if (c.Page != Page)
            continue;
        auto *holder = new QWidget;
        auto *row = new QHBoxLayout(holder);
        row->setContentsMargins(0, 0, 0, 0);
        auto *panel = new TColorPanel(holder);
        panel->setObjectName(c.Control);
        panel->setFixedSize(80, 20);
        row->addWidget(panel);
        // Only the gutter colour gets a reset button, which sets its panel to NoColorValue.
        if (c.Control == u"pnlGutter") {
            auto *def = new QToolButton(holder);
            def->setObjectName(QStringLiteral("btnDefGutter"));
            def->setText(QStringLiteral("x"));
            def->setToolTip(QStringLiteral("Default"));
            connect(def, &QToolButton::clicked, panel, [panel] { SetColorPanelValue(panel, NoColorValue); });
            row->addWidget(def);
        }
        row->addStretch();
        connect(panel, &TColorPanel::clicked, panel, [panel] { PickColorForPanel(panel); });
        form->addRow(c.Caption, holder);
        FSwatches.insert(c.Control, panel);
        FControls.insert(c.Control, panel);
    }
    Layout->addLayout(form);
}

// Creates every page. Simple pages are their table controls plus a stretch; the rest have builders
// of their own. Code that looks up table controls, such as AddButtonBeside or the chkAutoReplace
// connection, runs after the AddTableControls call that creates them.
void TfmPreferences::BuildPages()
{
    QVBoxLayout *l = nullptr;
    BuildGeneralPage();
    for (const char16_t *p : {u"Text Editor - General", u"Text Editor - Margin and Gutter",
                              u"Text Editor - Highlighting"}) {
        const QString page = QString::fromUtf16(p);
        NewPage(page, l);
        AddTableControls(page, l);
        if (page == u"Text Editor - General") {
            auto *font = new QLabel;
            font->setObjectName(QStringLiteral("lbFont"));
            FControls.insert(QStringLiteral("lbFont"), font);
            l->addWidget(new QLabel(QStringLiteral("Editor font:")));
            l->addWidget(font);
            connect(AddPageButton(l, QStringLiteral("btnFont"), QStringLiteral("Choose Editor &Font...")),
                    &QPushButton::clicked, this, [this] {
                        bool ok = false;
                        // The font dialog starts from the current editor font, and cancelling
                        // leaves it alone. A chosen font without a point size keeps the old size.
                        // The new font goes straight into the global settings, before OK or Apply.
                        const QFont f = QFontDialog::getFont(&ok, QFont(EditorFontName, EditorFontSize), this);
                        if (!ok)
                            return;
                        EditorFontName = f.family();
                        EditorFontSize = f.pointSize() > 0 ? f.pointSize() : EditorFontSize;
                        RefreshFontPanel();
                    });
        }
        AddColorSwatches(page, l);
        l->addStretch();
    }
    BuildColorsPage();
    NewPage(QStringLiteral("Text Editor - Auto Complete"), l);
    AddTableControls(QStringLiteral("Text Editor - Auto Complete"), l);
    l->addStretch();
    BuildAutoReplacePage();
    NewPage(QStringLiteral("Text Editor - Special"), l);
    AddTableControls(QStringLiteral("Text Editor - Special"), l);
    l->addStretch();
    NewPage(QStringLiteral("Files - General"), l);
    AddTableControls(QStringLiteral("Files - General"), l);
    l->addStretch();
    BuildBackupsPage();
    BuildAssociationsPage();
    BuildDialogTypesPage(QStringLiteral("Files - Open Dialog"), QStringLiteral("Open"));
    BuildDialogTypesPage(QStringLiteral("Files - Save Dialog"), QStringLiteral("Save"));
    BuildDocumentTypesPage();
    for (const char16_t *p : {u"Language Options - HTML", u"Language Options - CSS", u"Language Options - PHP"}) {
        NewPage(QString::fromUtf16(p), l);
        AddTableControls(QString::fromUtf16(p), l);
        l->addStretch();
    }
    // Brace placement and the empty line only matter for multi-line rules.
    if (auto *g = findChild<QGroupBox *>(QStringLiteral("rgRuleFormat"))) {
        auto update = [this] {
            auto *single = findChild<QRadioButton *>(QStringLiteral("rgRuleFormat0"));
            const bool multi = single && !single->isChecked();
            for (const char *n : {"rgRuleFormat1", "rgRuleFormat2", "chkInsertEmptyLine"})
                if (QWidget *w = findChild<QWidget *>(QString::fromLatin1(n)))
                    w->setEnabled(multi || QString::fromLatin1(n) != u"chkInsertEmptyLine");
        };
        // Each radio button of the rule format group reruns the update when it toggles. It is not
        // run at build time, only on a toggle.
        for (QRadioButton *r : g->findChildren<QRadioButton *>())
            connect(r, &QRadioButton::toggled, this, update);
    }
    BuildPreviewPages();
    BuildToolsPages();
    NewPage(QStringLiteral("Search"), l);
    AddTableControls(QStringLiteral("Search"), l);
    l->addStretch();
    BuildSpellingAIAccountPages();
    NewPage(QStringLiteral("Other"), l);
    auto *print = new QGroupBox(QStringLiteral("Printing Options"));
    auto *pl = new QVBoxLayout(print);
    // The Other page's table controls go inside the Printing Options box instead of straight onto
    // the page.
    AddTableControls(QStringLiteral("Other"), pl);
    l->addWidget(print);
    l->addStretch();
}

// Builds the General page: the table controls with their New file group, a browse button beside
// the default template field, the interface language combo and the tab close check box. showEvent
// fills the language combo and SettingsToControls sets the check box.
void TfmPreferences::BuildGeneralPage()
{
    QVBoxLayout *l = nullptr;
    NewPage(QStringLiteral("General"), l);
    AddTableControls(QStringLiteral("General"), l);
    auto *browse = AddButtonBeside(QStringLiteral("edDefTemplate"), QStringLiteral("btnTemplate"), QStringLiteral("Browse..."));
    connect(browse, &QPushButton::clicked, this, [this] {
        // The chooser opens in the templates folder; a cancelled choice leaves the field
        // unchanged.
        const QString f = OpenFileName(this, QStringLiteral("Default template"), TemplatesFolder, AllFilesFilter);
        if (!f.isEmpty())
            static_cast<QLineEdit *>(Control(QStringLiteral("edDefTemplate")))->setText(f);
    });
    // "Interface language:" stands before "&Enable crash recovery", the tab
    // close buttons after it.
    auto *lang = new QComboBox;
    lang->setObjectName(QStringLiteral("cbInterfaceLanguage"));
    FControls.insert(lang->objectName(), lang);
    auto *row = new QFormLayout;
    row->addRow(QStringLiteral("Interface language:"), lang);
    // The language row goes at the crash recovery box's place in the page layout. If that box is
    // not a direct item of this layout, for instance because it sits inside a group or is missing,
    // indexOf gives -1 and the row goes at the end.
    const int recovery = l->indexOf(Control(QStringLiteral("chkCrashRecovery")));
    l->insertLayout(recovery < 0 ? l->count() : recovery, row);
    auto *tabs = new QCheckBox(QStringLiteral("Show close buttons on file tabs"));
    tabs->setObjectName(QStringLiteral("chkShowTabClose"));
    FControls.insert(tabs->objectName(), tabs);
    l->addWidget(tabs);
    l->addStretch();
}

// Builds the colours page, which edits the private parser of the language chosen in cbLang. The
// element list shows that parser's styles, the two colour panels and four style boxes edit the
// selected style, and the preview label shows it. The language list stays empty until
// LoadLanguages runs, which happens when the page is first shown.
void TfmPreferences::BuildColorsPage()
{
    QVBoxLayout *l = nullptr;
    NewPage(QStringLiteral("Text Editor - Colors"), l);
    auto *top = new QHBoxLayout;
    auto *lang = new QComboBox;
    lang->setObjectName(QStringLiteral("cbLang"));
    FControls.insert(lang->objectName(), lang);
    auto *langLabel = new QLabel(QStringLiteral("&Language:"));
    langLabel->setBuddy(lang);
    top->addWidget(langLabel);
    top->addWidget(lang, 1);
    l->addLayout(top);
    auto *mid = new QHBoxLayout;
    auto *elements = new QListWidget;
    elements->setObjectName(QStringLiteral("lbElements"));
    FControls.insert(elements->objectName(), elements);
    mid->addWidget(elements, 1);
    auto *right = new QVBoxLayout;
    auto *fg = new TColorPanel;
    fg->setObjectName(QStringLiteral("pnlForeground"));
    fg->setFixedSize(80, 20);
    auto *bg = new TColorPanel;
    bg->setObjectName(QStringLiteral("pnlBackground"));
    bg->setFixedSize(80, 20);
    FControls.insert(fg->objectName(), fg);
    FControls.insert(bg->objectName(), bg);
    auto *colors = new QFormLayout;
    colors->addRow(QStringLiteral("Foreground:"), fg);
    colors->addRow(QStringLiteral("Background:"), bg);
    right->addLayout(colors);
    // The four boxes are created in bit order, bold 1, italic 2, underline 4 and strike out 8,
    // because ElementSelected and StyleBoxesClicked map box i to bit 1 << i.
    for (const auto &[name, caption] : {std::pair{"chkBold", "&Bold"}, std::pair{"chkItalic", "&Italic"},
                                        std::pair{"chkUnderline", "&Underline"},
                                        std::pair{"chkStrikeOut", "&Strike out"}}) {
        auto *c = new QCheckBox(QString::fromLatin1(caption));
        c->setObjectName(QString::fromLatin1(name));
        FControls.insert(c->objectName(), c);
        right->addWidget(c);
        connect(c, &QCheckBox::clicked, this, &TfmPreferences::StyleBoxesClicked);
    }
    auto *preview = new QLabel(QStringLiteral("AaBbYyZz"));
    preview->setObjectName(QStringLiteral("lbPreview"));
    preview->setAlignment(Qt::AlignCenter);
    preview->setAutoFillBackground(true);
    preview->setMinimumHeight(48);
    preview->setFrameShape(QFrame::Box);
    FControls.insert(preview->objectName(), preview);
    right->addWidget(preview);
    auto *advanced = AddButton(right, QStringLiteral("btnAdvanced"), QStringLiteral("Advanced &Tools"));
    auto *menu = new QMenu(advanced);
    menu->setObjectName(QStringLiteral("pmAdvanced"));
    // Sets the background of every style of the current language to the background panel's colour;
    // other languages are not touched.
    menu->addAction(QStringLiteral("Apply Background To All Elements"), this, [this] {
        if (!FCurHighlighter)
            return;
        const TColor c = GetColorPanelValue(Control(QStringLiteral("pnlBackground")));
        TEasyParserStyles &styles = FCurHighlighter->Styles();
        for (int i = 0; i < styles.Count(); ++i)
            styles.GetItem(i).SetColor(TEasyColor(std::uint32_t(c)));
        ShowPreviewStyle();
    });
    // The source counts as HTML when its token list contains "thtmlstyle", and
    // ApplyStyleToAllOther receives that flag.
    auto sourceIsHtml = [this] { return FCurHighlighter && FCurHighlighter->Tokens().contains(u"thtmlstyle"); };
    menu->addAction(QStringLiteral("Apply Style To All Languages"), this, [this, sourceIsHtml] {
        auto *el = static_cast<QListWidget *>(Control(QStringLiteral("lbElements")));
        const int row = el->currentRow();
        // Styles are matched by row: the element list has one row per token that has a style, so
        // row i is both style i and token i.
        if (!FCurHighlighter || row < 0 || row >= FCurHighlighter->Styles().Count())
            return;
        ApplyStyleToAllOther(PrivateParsers(), FCurHighlighter->Styles().GetItem(row),
                             FCurHighlighter->Tokens().value(row), sourceIsHtml());
    });
    menu->addAction(QStringLiteral("Apply All Styles To All Languages"), this, [this, sourceIsHtml] {
        if (!FCurHighlighter)
            return;
        const bool html = sourceIsHtml();
        for (int i = 0; i < FCurHighlighter->Tokens().size() && i < FCurHighlighter->Styles().Count(); ++i)
            ApplyStyleToAllOther(PrivateParsers(), FCurHighlighter->Styles().GetItem(i),
                                 FCurHighlighter->Tokens().at(i), html);
    });
    menu->addAction(QStringLiteral("Custom Highlighter Scripts..."), this, [this] {
        auto *lang = static_cast<QComboBox *>(Control(QStringLiteral("cbLang")));
        ShowCustomScriptDialog(lang->currentIndex());
    });
    // The menu drops down from the button's lower left corner.
    connect(advanced, &QPushButton::clicked, this,
            [advanced, menu] { menu->popup(advanced->mapToGlobal(QPoint(0, advanced->height()))); });
    mid->addLayout(right);
    l->addLayout(mid, 1);
    auto *schemes = new QHBoxLayout;
    connect(AddButton(schemes, QStringLiteral("btnLoadColors"), QStringLiteral("Open Color Scheme...")),
            &QPushButton::clicked, this, &TfmPreferences::LoadScheme);
    connect(AddButton(schemes, QStringLiteral("btnSaveColors"), QStringLiteral("Save Color Scheme...")),
            &QPushButton::clicked, this, &TfmPreferences::SaveScheme);
    schemes->addStretch();
    l->addLayout(schemes);

    // cbLang's signals are blocked while LoadLanguages fills it, so LanguageChosen runs only for
    // the user's choice or for the explicit call there.
    connect(lang, &QComboBox::currentIndexChanged, this, &TfmPreferences::LanguageChosen);
    connect(elements, &QListWidget::currentRowChanged, this, &TfmPreferences::ElementSelected);
    connect(fg, &TColorPanel::clicked, this, [this] { PickStyleColor(false); });
    connect(bg, &TColorPanel::clicked, this, [this] { PickStyleColor(true); });
}

// Builds the auto replace page: a two-column list of rules edited with InputQuery2 through AddPair
// and EditPair. The list and its buttons follow chkAutoReplace through UpdateListButtons, so that
// box must already exist from the page's table controls when it is connected below.
void TfmPreferences::BuildAutoReplacePage()
{
    QVBoxLayout *l = nullptr;
    NewPage(QStringLiteral("Text Editor - Auto Replace"), l);
    AddTableControls(QStringLiteral("Text Editor - Auto Replace"), l);
    auto *row = new QHBoxLayout;
    QTreeWidget *list = NewList(this, QStringLiteral("lvAutoReplace"), {QStringLiteral("Replace"), QStringLiteral("With")});
    FControls.insert(list->objectName(), list);
    row->addWidget(list, 1);
    auto *buttons = new QVBoxLayout;
    connect(AddButton(buttons, QStringLiteral("btnAddRule"), QStringLiteral("&Add...")), &QPushButton::clicked, this,
            &TfmPreferences::AddReplaceRule);
    connect(AddButton(buttons, QStringLiteral("btnEditRule"), QStringLiteral("&Edit...")), &QPushButton::clicked,
            this, &TfmPreferences::EditReplaceRule);
    connect(AddButton(buttons, QStringLiteral("btnDeleteRule"), QStringLiteral("&Delete")), &QPushButton::clicked,
            this, [list, this] {
                DeleteSelectedListItem(list);
                UpdateListButtons();
            });
    buttons->addStretch();
    row->addLayout(buttons);
    l->addLayout(row, 1);
    connect(list, &QTreeWidget::itemDoubleClicked, this, &TfmPreferences::EditReplaceRule);
    connect(list, &QTreeWidget::itemSelectionChanged, this, &TfmPreferences::UpdateListButtons);
    // The event filter adds the Delete key for this list, handled in eventFilter.
    list->installEventFilter(this);
    connect(static_cast<QCheckBox *>(Control(QStringLiteral("chkAutoReplace"))), &QCheckBox::toggled, this,
            &TfmPreferences::UpdateListButtons);
}

// Two radio buttons choose between backups beside the file and backups in a folder. Choosing the
// former clears and disables the folder field, and ControlsToSettings then stores an empty
// BackupDir.
void TfmPreferences::BuildBackupsPage()
{
    QVBoxLayout *l = nullptr;
    NewPage(QStringLiteral("Files - Backups"), l);
    AddTableControls(QStringLiteral("Files - Backups"), l);
    auto *same = new QRadioButton(QStringLiteral("&Save backups in the same folder"));
    same->setObjectName(QStringLiteral("rbBackupSame"));
    auto *folder = new QRadioButton(QStringLiteral("Save &backups in this folder:"));
    folder->setObjectName(QStringLiteral("rbBackupFolder"));
    auto *edit = new QLineEdit;
    edit->setObjectName(QStringLiteral("edBackupDir"));
    for (QWidget *w : {static_cast<QWidget *>(same), static_cast<QWidget *>(folder), static_cast<QWidget *>(edit)})
        FControls.insert(w->objectName(), w);
    l->addWidget(same);
    l->addWidget(folder);
    auto *row = new QHBoxLayout;
    row->addWidget(edit, 1);
    auto *browse = AddButton(row, QStringLiteral("btnBackupDir"), QStringLiteral("Browse..."));
    l->addLayout(row);
    l->addStretch();
    connect(same, &QRadioButton::toggled, this, [edit](bool On) {
        if (On)
            edit->clear();
        edit->setEnabled(!On);
    });
    // Browsing first switches to the folder option, so a chosen folder is also the one that is
    // saved.
    connect(browse, &QPushButton::clicked, this, [this, folder, edit] {
        folder->setChecked(true);
        QString dir = edit->text();
        if (PickFolder(dir, QStringLiteral("Please select the folder where backup files will be stored.")))
            edit->setText(dir);
    });
}

// Builds the associations page, a list of checkable extension rows. Any change sets FFlagNeedAssoc
// so that applying writes the associations: adding, removing, and check changes, including those
// from the select-all buttons, which reach itemChanged.
void TfmPreferences::BuildAssociationsPage()
{
    QVBoxLayout *l = nullptr;
    NewPage(QStringLiteral("Files - Associations"), l);
    l->addWidget(new QLabel(QStringLiteral("Open these file types with Vellumo:")));
    const TEntryList entries = BeginEntryList(QStringLiteral("lvAssociations"), QStringLiteral("edAssocExt"),
                                              QStringLiteral("btnAddAssoc"), QStringLiteral("btnRemoveAssoc"));
    QListWidget *list = entries.List;
    QVBoxLayout *buttons = entries.Buttons;
    connect(entries.Add, &QPushButton::clicked, this, &TfmPreferences::AddAssociation);
    connect(entries.Remove, &QPushButton::clicked, this, [this, list] {
                const int r = list->currentRow();
                if (r < 0)
                    return;
                delete list->takeItem(r);
                // After a removal, the row now at the same place, or the new last row, becomes
                // current.
                if (list->count())
                    list->setCurrentRow(qMin(r, list->count() - 1));
                FFlagNeedAssoc = true;
            });
    connect(AddButton(buttons, QStringLiteral("btnSelectAll"), QStringLiteral("Select All")), &QPushButton::clicked,
            this, [list] {
                for (int i = 0; i < list->count(); ++i)
                    list->item(i)->setCheckState(Qt::Checked);
            });
    connect(AddButton(buttons, QStringLiteral("btnDeselectAll"), QStringLiteral("Deselect All")),
            &QPushButton::clicked, this, [list] {
                for (int i = 0; i < list->count(); ++i)
                    list->item(i)->setCheckState(Qt::Unchecked);
            });
    EndEntryList(l, entries);
    connect(list, &QListWidget::itemChanged, this, [this] { FFlagNeedAssoc = true; });
}

// Builds the Open or Save dialog types page from Prefix. Controls are named lv, btn or ed plus
// Prefix, e.g. "lvOpenTypes" and "edOpenMasks", which eventFilter, showEvent and ApplySettings
// rely on. The list holds a description and a wild-card column, and the wild cards of the current
// row are edited in the field below it.
void TfmPreferences::BuildDialogTypesPage(const QString &Page, const QString &Prefix)
{
    QVBoxLayout *l = nullptr;
    NewPage(Page, l);
    auto *row = new QHBoxLayout;
    QTreeWidget *list =
        NewList(this, QStringLiteral("lv") + Prefix + QStringLiteral("Types"), {QStringLiteral("Description"), QStringLiteral("Wild cards")});
    FControls.insert(list->objectName(), list);
    row->addWidget(list, 1);
    auto *buttons = new QVBoxLayout;
    auto *add = AddButton(buttons, QStringLiteral("btnAdd") + Prefix + QStringLiteral("Type"), QStringLiteral("&Add"));
    auto *editB = AddButton(buttons, QStringLiteral("btnEdit") + Prefix + QStringLiteral("Type"), QStringLiteral("&Edit"));
    auto *del = AddButton(buttons, QStringLiteral("btnDelete") + Prefix + QStringLiteral("Type"), QStringLiteral("&Delete"));
    auto *up = AddButton(buttons, QStringLiteral("btnUp") + Prefix + QStringLiteral("Type"), QStringLiteral("Move &Up"));
    auto *down = AddButton(buttons, QStringLiteral("btnDown") + Prefix + QStringLiteral("Type"), QStringLiteral("Move D&own"));
    buttons->addStretch();
    row->addLayout(buttons);
    l->addLayout(row, 1);
    auto *masks = new QLineEdit;
    masks->setObjectName(QStringLiteral("ed") + Prefix + QStringLiteral("Masks"));
    FControls.insert(masks->objectName(), masks);
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("&Wild cards:"), masks);
    l->addLayout(form);
    // Descriptions are edited in place; an item is made editable only when editing starts.
    auto startEdit = [list](QTreeWidgetItem *I) {
        if (!I)
            return;
        I->setFlags(I->flags() | Qt::ItemIsEditable);
        list->editItem(I, 0);
    };
    connect(add, &QPushButton::clicked, this, [list, startEdit] {
        // A new row is appended with a placeholder description and no wild cards, made current and
        // opened for editing.
        QTreeWidgetItem *i = AddListViewItem(list, QStringLiteral("New File Type"), QString(), false, -1);
        list->setCurrentItem(i);
        startEdit(i);
    });
    connect(editB, &QPushButton::clicked, this, [list, startEdit] { startEdit(list->currentItem()); });
    connect(del, &QPushButton::clicked, this, [list] { DeleteSelectedListItem(list); });
    connect(up, &QPushButton::clicked, this, [list] { MoveListItemUp(list); });
    connect(down, &QPushButton::clicked, this, [list] { MoveListItemDown(list); });
    // Shows the current row's wild cards in the field and enables the row buttons only while a row
    // is current. It is called once at the end so the empty list starts with those buttons
    // disabled.
    auto update = [list, masks, editB, del, up, down] {
        QTreeWidgetItem *i = list->currentItem();
        masks->setText(i ? i->text(1) : QString());
        for (QPushButton *b : {editB, del, up, down})
            b->setEnabled(i != nullptr);
    };
    connect(list, &QTreeWidget::currentItemChanged, this, update);
    // Wild cards go back into the current row when editing of the field finishes; eventFilter also
    // stores them on Enter.
    auto store = [list, masks] {
        if (QTreeWidgetItem *i = list->currentItem())
            i->setText(1, masks->text());
    };
    connect(masks, &QLineEdit::editingFinished, this, store);
    // Enter stores the masks and goes no further (the dialog stays open).
    masks->installEventFilter(this);
    list->installEventFilter(this);
    update();
}

// Builds the document types page, which edits the extensions of one file type at a time. ShowPage
// fills the list and its caption when the navigator picks a type. AddExtension and RemoveExtension
// change FTempFileExts, which is stored on apply.
void TfmPreferences::BuildDocumentTypesPage()
{
    QVBoxLayout *l = nullptr;
    NewPage(QStringLiteral("Document Types"), l);
    auto *hint = new QLabel(QStringLiteral("These settings are used for determining file types and affect syntax "
                                           "highlighting and code writing features."));
    hint->setWordWrap(true);
    l->addWidget(hint);
    auto *caption = new QLabel(QStringLiteral("File extensions"));
    caption->setObjectName(QStringLiteral("lbExtensions"));
    FControls.insert(caption->objectName(), caption);
    l->addWidget(caption);
    const TEntryList entries = BeginEntryList(QStringLiteral("lbFileExts"), QStringLiteral("edFileExt"),
                                              QStringLiteral("btnAddExt"), QStringLiteral("btnRemoveExt"));
    connect(entries.Add, &QPushButton::clicked, this, &TfmPreferences::AddExtension);
    connect(entries.Remove, &QPushButton::clicked, this, &TfmPreferences::RemoveExtension);
    EndEntryList(l, entries);
    l->addWidget(new QLabel(QStringLiteral("For extensionless files add <none>")));
}

// Builds the four preview pages: general (temporary folder and default browser), the standard and
// additional browser lists, folder mappings, and CSS preview files.
void TfmPreferences::BuildPreviewPages()
{
    QVBoxLayout *l = nullptr;
    NewPage(QStringLiteral("Preview - General"), l);
    AddTableControls(QStringLiteral("Preview - General"), l);
    auto *temp = AddButtonBeside(QStringLiteral("edTempDir"), QStringLiteral("btnTempDir"), QStringLiteral("Browse..."));
    connect(temp, &QPushButton::clicked, this, [this] {
        auto *e = static_cast<QLineEdit *>(Control(QStringLiteral("edTempDir")));
        QString dir = e->text();
        if (PickFolder(dir, QStringLiteral("Please select the folder where temporary files will be stored.")))
            e->setText(dir);
    });
    auto *def = new QComboBox;
    def->setObjectName(QStringLiteral("cbDefaultBrowser"));
    FControls.insert(def->objectName(), def);
    // The default browser combo is rebuilt in eventFilter each time it takes focus, so it lists
    // browsers added or removed since.
    def->installEventFilter(this);
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("&Default Browser:"), def);
    l->addLayout(form);
    l->addStretch();

    NewPage(QStringLiteral("Preview - Browsers"), l);
    auto *stdLabel = new QLabel(QStringLiteral("&Standard:"));
    l->addWidget(stdLabel);
    auto *stdRow = new QHBoxLayout;
    QTreeWidget *std = NewList(this, QStringLiteral("lvStdBrowsers"), {QStringLiteral("Name"), QStringLiteral("Path")});
    stdLabel->setBuddy(std);
    FControls.insert(std->objectName(), std);
    // One row per standard browser, with an empty path at first; showEvent fills in the stored
    // paths.
    for (const TStandardBrowser &b : StandardBrowsers())
        AddListViewItem(std, b.Name, QString(), false, 0);
    stdRow->addWidget(std, 1);
    auto *stdButtons = new QVBoxLayout;
    connect(AddButton(stdButtons, QStringLiteral("btnEditStd"), QStringLiteral("&Edit...")), &QPushButton::clicked,
            this, &TfmPreferences::EditStandardBrowser);
    connect(AddButton(stdButtons, QStringLiteral("btnAutoDetect"), QStringLiteral("A&uto Detect")),
            &QPushButton::clicked, this, [this] { DetectBrowsers(false); });
    connect(AddButton(stdButtons, QStringLiteral("btnResetBrowsers"), QStringLiteral("&Reset")),
            &QPushButton::clicked, this, [this] { DetectBrowsers(true); });
    stdButtons->addStretch();
    stdRow->addLayout(stdButtons);
    l->addLayout(stdRow, 1);
    auto *extraLabel = new QLabel(QStringLiteral("Addi&tional:"));
    l->addWidget(extraLabel);
    auto *addRow = new QHBoxLayout;
    QTreeWidget *extra = NewList(this, QStringLiteral("lvBrowsers"), {QStringLiteral("Name"), QStringLiteral("Path")});
    extraLabel->setBuddy(extra);
    FControls.insert(extra->objectName(), extra);
    addRow->addWidget(extra, 1);
    auto *addButtons = new QVBoxLayout;
    // Additional browsers go through the tool dialog in browser mode and get image index 0.
    connect(AddButton(addButtons, QStringLiteral("btnAddBrowser"), QStringLiteral("&Add...")), &QPushButton::clicked,
            this, [this, extra] { AddTool(extra, 0); });
    connect(AddButton(addButtons, QStringLiteral("btnEditBrowser"), QStringLiteral("Ed&it...")),
            &QPushButton::clicked, this, [this, extra] { EditTool(extra); });
    connect(AddButton(addButtons, QStringLiteral("btnDeleteBrowser"), QStringLiteral("&Delete")),
            &QPushButton::clicked, this, [this, extra] {
                DeleteSelectedListItem(extra);
                // The default browser combo lists the additional browsers, so it is rebuilt after
                // a deletion.
                InitDefPrevBox();
                UpdateListButtons();
            });
    connect(AddButton(addButtons, QStringLiteral("btnUpBrowser"), QStringLiteral("Move &Up")), &QPushButton::clicked,
            this, [extra] { MoveListItemUp(extra); });
    connect(AddButton(addButtons, QStringLiteral("btnDownBrowser"), QStringLiteral("Move D&own")),
            &QPushButton::clicked, this, [extra] { MoveListItemDown(extra); });
    addButtons->addStretch();
    addRow->addLayout(addButtons);
    l->addLayout(addRow, 1);
    for (QTreeWidget *t : {std, extra}) {
        connect(t, &QTreeWidget::itemSelectionChanged, this, &TfmPreferences::UpdateListButtons);
        t->installEventFilter(this);
    }

    NewPage(QStringLiteral("Preview - Mappings"), l);
    AddTableControls(QStringLiteral("Preview - Mappings"), l);
    auto *mapRow = new QHBoxLayout;
    QTreeWidget *maps = NewList(this, QStringLiteral("lvMappings"),
                                {QStringLiteral("Filesystem Path"), QStringLiteral("Web Server Path")});
    FControls.insert(maps->objectName(), maps);
    mapRow->addWidget(maps, 1);
    auto *mapButtons = new QVBoxLayout;
    connect(AddButton(mapButtons, QStringLiteral("btnAddMapping"), QStringLiteral("&Add...")), &QPushButton::clicked,
            this, &TfmPreferences::AddMapping);
    connect(AddButton(mapButtons, QStringLiteral("btnEditMapping"), QStringLiteral("&Edit...")),
            &QPushButton::clicked, this, &TfmPreferences::EditMapping);
    connect(AddButton(mapButtons, QStringLiteral("btnDeleteMapping"), QStringLiteral("&Delete")),
            &QPushButton::clicked, this, [this, maps] {
                DeleteSelectedListItem(maps);
                UpdateListButtons();
            });
    mapButtons->addStretch();
    mapRow->addLayout(mapButtons);
    l->addLayout(mapRow, 1);
    connect(maps, &QTreeWidget::itemDoubleClicked, this, &TfmPreferences::EditMapping);
    connect(maps, &QTreeWidget::itemSelectionChanged, this, &TfmPreferences::UpdateListButtons);
    maps->installEventFilter(this);

    NewPage(QStringLiteral("Preview - CSS Preview"), l);
    auto *cssLabel = new QLabel(QStringLiteral("&Preview Files:"));
    l->addWidget(cssLabel);
    auto *cssRow = new QHBoxLayout;
    auto *css = new QListWidget;
    cssLabel->setBuddy(css);
    css->setObjectName(QStringLiteral("lbCssPreview"));
    FControls.insert(css->objectName(), css);
    cssRow->addWidget(css, 1);
    auto *cssButtons = new QVBoxLayout;
    connect(AddButton(cssButtons, QStringLiteral("btnAddCssPreview"), QStringLiteral("&Add...")),
            &QPushButton::clicked, this, [this, css] {
                const QString f = OpenFileName(this, QStringLiteral("Preview file"), QString(),
                                               QStringLiteral("HTML Documents (*.htm *.html);;") + AllFilesFilter);
                if (f.isEmpty())
                    return;
                // A file already listed is removed first, so adding it again moves it to the top
                // instead of listing it twice.
                for (int i = css->count() - 1; i >= 0; --i)
                    if (css->item(i)->text() == f)
                        delete css->takeItem(i);
                css->insertItem(0, f);
            });
    connect(AddButton(cssButtons, QStringLiteral("btnRemoveCssPreview"), QStringLiteral("&Remove")),
            &QPushButton::clicked, this, [css] {
                if (css->currentRow() >= 0)
                    delete css->takeItem(css->currentRow());
            });
    cssButtons->addStretch();
    cssRow->addLayout(cssButtons);
    l->addLayout(cssRow, 1);
}

// Builds the external programs page, where each row holds ID, name, path and parameters and
// AddProgram gives new rows the next free ID. Then builds the Integration page, which adds a
// browse button beside the diff tool field.
void TfmPreferences::BuildToolsPages()
{
    QVBoxLayout *l = nullptr;
    NewPage(QStringLiteral("External Tools - External Programs"), l);
    auto *row = new QHBoxLayout;
    QTreeWidget *tools = NewList(this, QStringLiteral("lvTools"),
                                 {QStringLiteral("ID"), QStringLiteral("Name"), QStringLiteral("Path"), QStringLiteral("Params")});
    FControls.insert(tools->objectName(), tools);
    row->addWidget(tools, 1);
    auto *buttons = new QVBoxLayout;
    connect(AddButton(buttons, QStringLiteral("btnAddTool"), QStringLiteral("&Add...")), &QPushButton::clicked, this,
            &TfmPreferences::AddProgram);
    connect(AddButton(buttons, QStringLiteral("btnEditTool"), QStringLiteral("&Edit...")), &QPushButton::clicked,
            this, &TfmPreferences::EditProgram);
    connect(AddButton(buttons, QStringLiteral("btnDeleteTool"), QStringLiteral("&Delete")), &QPushButton::clicked,
            this, [this, tools] {
                DeleteSelectedListItem(tools);
                UpdateListButtons();
            });
    connect(AddButton(buttons, QStringLiteral("btnUpTool"), QStringLiteral("Move &Up")), &QPushButton::clicked, this,
            [tools] { MoveListItemUp(tools); });
    connect(AddButton(buttons, QStringLiteral("btnDownTool"), QStringLiteral("Move D&own")), &QPushButton::clicked,
            this, [tools] { MoveListItemDown(tools); });
    buttons->addStretch();
    row->addLayout(buttons);
    l->addLayout(row, 1);
    connect(tools, &QTreeWidget::itemSelectionChanged, this, &TfmPreferences::UpdateListButtons);
    tools->installEventFilter(this);

    NewPage(QStringLiteral("External Tools - Integration"), l);
    AddTableControls(QStringLiteral("External Tools - Integration"), l);
    auto *browse = AddButtonBeside(QStringLiteral("edDiffPath"), QStringLiteral("btnDiffBrowse"), QStringLiteral("Browse..."));
    connect(browse, &QPushButton::clicked, this, [this] {
        const QString f = OpenFileName(this, QStringLiteral("Diff tool"), QString(), AllFilesFilter);
        // The chosen program gets the two file placeholders appended in quotes, e.g. a chosen path
        // P becomes P "%file1" "%file2".
        if (!f.isEmpty())
            static_cast<QLineEdit *>(Control(QStringLiteral("edDiffPath")))
                ->setText(f + QStringLiteral(" \"%file1\" \"%file2\""));
    });
    l->addWidget(new QLabel(QStringLiteral("%file1 - current file\n%file2 - second file")));
    l->addStretch();
}

// Builds the AI, Spelling and Account pages. The AI page holds the engine combo (filled from a
// hook in the constructor), its table controls, the global instructions, the credit label (updated
// once from ShowPage) and the service settings. The account buttons call AccountAction with their
// index.
void TfmPreferences::BuildSpellingAIAccountPages()
{
    QVBoxLayout *l = nullptr;
    NewPage(QStringLiteral("AI"), l);
    auto *engine = new QComboBox;
    engine->setObjectName(QStringLiteral("cbAIEngine"));
    FControls.insert(engine->objectName(), engine);
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("AI &Engine:"), engine);
    l->addLayout(form);
    AddTableControls(QStringLiteral("AI"), l);
    l->addWidget(new QLabel(QStringLiteral("Global instructions for all projects and interactions:")));
    auto *context = new QPlainTextEdit;
    context->setObjectName(QStringLiteral("memAIUserContext"));
    FControls.insert(context->objectName(), context);
    AIUserContextDefaultPlaceholderText =
        QStringLiteral("For example: Answer briefly. Use modern JavaScript and semantic HTML.");
    context->setPlaceholderText(AIUserContextDefaultPlaceholderText);
    l->addWidget(context, 1);
    auto *credits = new QLabel;
    credits->setObjectName(QStringLiteral("lbAICredits"));
    FControls.insert(credits->objectName(), credits);
    auto *cform = new QFormLayout;
    cform->addRow(QStringLiteral("Available AI Credits:"), credits);
    l->addLayout(cform);
    // Where AI requests go: the built-in service, or a model provider of the
    // user's own (a local model server included).
    auto *service = new QGroupBox(QStringLiteral("AI service"));
    service->setObjectName(QStringLiteral("gbAIService"));
    auto *sform = new QFormLayout(service);
    auto *protocol = new QComboBox;
    protocol->setObjectName(QStringLiteral("cbAIServiceProtocol"));
    // Each protocol item carries a key as item data. SettingsToControls selects by that key and
    // ControlsToSettings stores it, so the settings do not depend on the captions.
    protocol->addItem(QStringLiteral("Built-in AI service"), QStringLiteral("builtin"));
    protocol->addItem(QStringLiteral("OpenAI-compatible (chat completions)"), QStringLiteral("openai"));
    protocol->addItem(QStringLiteral("Anthropic-style (messages)"), QStringLiteral("anthropic"));
    auto *address = new QLineEdit;
    address->setObjectName(QStringLiteral("edAIServiceUrl"));
    address->setPlaceholderText(QStringLiteral("https://api.example.com/v1"));
    auto *key = new QLineEdit;
    key->setObjectName(QStringLiteral("edAIServiceKey"));
    key->setEchoMode(QLineEdit::Password);
    auto *models = new QPlainTextEdit;
    models->setObjectName(QStringLiteral("memAIServiceModels"));
    models->setPlaceholderText(QStringLiteral("One line per model: name=provider model id"));
    models->setMaximumHeight(80);
    for (QWidget *w : {static_cast<QWidget *>(protocol), static_cast<QWidget *>(address), static_cast<QWidget *>(key),
                       static_cast<QWidget *>(models)})
        FControls.insert(w->objectName(), w);
    sform->addRow(QStringLiteral("&Protocol:"), protocol);
    sform->addRow(QStringLiteral("&Address:"), address);
    sform->addRow(QStringLiteral("&Key:"), key);
    sform->addRow(QStringLiteral("&Models:"), models);
    l->addWidget(service);

    NewPage(QStringLiteral("Spelling"), l);
    connect(AddPageButton(l, QStringLiteral("btnSpellSetup"), QStringLiteral("&Configure Spell Checker...")),
            &QPushButton::clicked, this, [this] {
                if (PreferencesHooks.ConfigureSpellChecker)
                    PreferencesHooks.ConfigureSpellChecker(this);
                else
                    Inform(this, PlannedCommandTip(QStringLiteral("Spell checker set-up")));
            });
    AddTableControls(QStringLiteral("Spelling"), l);
    l->addStretch();

    NewPage(QStringLiteral("Account"), l);
    auto *aform = new QFormLayout;
    auto *email = new QLineEdit;
    email->setObjectName(QStringLiteral("edEmail"));
    auto *password = new QLineEdit;
    password->setObjectName(QStringLiteral("edPassword"));
    password->setEchoMode(QLineEdit::Password);
    auto *status = new QLabel;
    status->setObjectName(QStringLiteral("lbAccountStatus"));
    for (QWidget *w : {static_cast<QWidget *>(email), static_cast<QWidget *>(password), static_cast<QWidget *>(status)})
        FControls.insert(w->objectName(), w);
    aform->addRow(QStringLiteral("&E-mail:"), email);
    aform->addRow(QStringLiteral("&Password:"), password);
    aform->addRow(QString(), status);
    l->addLayout(aform);
    auto *buttons = new QHBoxLayout;
    const char *names[] = {"btnLogin", "btnRegister", "btnLogout", "btnManageAccount"};
    const char *captions[] = {"Login", "Register", "Logout", "Manage Account..."};
    // Button i passes its index to AccountAction: 0 log in, 1 register, 2 log out, 3 manage
    // account.
    for (int i = 0; i < 4; ++i)
        connect(AddButton(buttons, QString::fromLatin1(names[i]), QString::fromLatin1(captions[i])),
                &QPushButton::clicked, this, [this, i] { AccountAction(i); });
    buttons->addStretch();
    l->addLayout(buttons);
    l->addStretch();
}

// Replaces the tree model's English captions with texts of the active interface language. Nothing
// changes without the data module, or when the language is unset or is the default one.
void TfmPreferences::TranslatePages()
{
    TDataMain *data = DataMainModule();
    if (!data || data->siLang1.ActiveLanguage().isEmpty() || data->siLang1.ActiveLanguage() == DefaultLanguageName)
        return;
    // English captions to the keys of the interface texts.
    static const QHash<QString, QString> keys{
        {QStringLiteral("Text Editor"), QStringLiteral("strItemEditor")},
        {QStringLiteral("Margin and Gutter"), QStringLiteral("strItemEditor_MarginGutter")},
        {QStringLiteral("Highlighting"), QStringLiteral("strItemEditor_Highlighting")},
        {QStringLiteral("Colors"), QStringLiteral("strItemEditor_Colors")},
        {QStringLiteral("Auto Complete"), QStringLiteral("strItemEditor_AutoComplete")},
        {QStringLiteral("Auto Replace"), QStringLiteral("strItemEditor_AutoReplace")},
        {QStringLiteral("Special"), QStringLiteral("strItemEditor_Special")},
        {QStringLiteral("Files"), QStringLiteral("strItemFiles")},
        {QStringLiteral("Backups"), QStringLiteral("strItemFiles_Backups")},
        {QStringLiteral("Associations"), QStringLiteral("strItemFiles_Associations")},
        {QStringLiteral("Open Dialog"), QStringLiteral("strItemFiles_OpenDialog")},
        {QStringLiteral("Save Dialog"), QStringLiteral("strItemFiles_SaveDialog")},
        {QStringLiteral("Document Types"), QStringLiteral("strItemDocumentTypes")},
        {QStringLiteral("Language Options"), QStringLiteral("strItemLanguageOptions")},
        {QStringLiteral("Preview"), QStringLiteral("strItemPreview")},
        {QStringLiteral("Browsers"), QStringLiteral("strItemPreview_Browsers")},
        {QStringLiteral("Mappings"), QStringLiteral("strItemPreview_Mappings")},
        {QStringLiteral("CSS Preview"), QStringLiteral("strItemPreview_CSSPreview")},
        {QStringLiteral("External Tools"), QStringLiteral("strItemTools")},
        {QStringLiteral("External Programs"), QStringLiteral("strItemTools_Programs")},
        {QStringLiteral("Integration"), QStringLiteral("strItemTools_Integration")},
        {QStringLiteral("Search"), QStringLiteral("strItemSearch")},
        {QStringLiteral("Spelling"), QStringLiteral("strItemSpelling")},
        {QStringLiteral("Account"), QStringLiteral("strItemAccount")},
        {QStringLiteral("Other"), QStringLiteral("strItemOther")},
        {QStringLiteral("General"), QStringLiteral("strItemGeneral")},
    };
    // A caption without a key, or a key without text in this language, keeps its English form.
    TranslatePreferencesTree(FTree, [data](const QString &English) {
        const QString key = keys.value(English);
        const QString text = key.isEmpty() ? QString() : data->siLang1.Text(key);
        return text.isEmpty() ? English : text;
    });
}

// ---------------------------------------------------------------------------
// Settings and controls

void TfmPreferences::SettingsToControls()
{
    // Copies each table preference into its widget according to its kind. The casts assume the
    // widget types that AddTableControls made for each kind, and std::get throws
    // bad_variant_access when the variable's type does not match the kind.
    for (const TPrefControl &c : PreferenceControls()) {
        QWidget *w = Control(c.Control);
        switch (c.Kind) {
        case TPrefKind::Bool:
            static_cast<QCheckBox *>(w)->setChecked(*std::get<bool *>(c.Variable));
            break;
        case TPrefKind::BoolInverted:
            // Inverted booleans show the opposite value: the box is checked when the setting is
            // false.
            static_cast<QCheckBox *>(w)->setChecked(!*std::get<bool *>(c.Variable));
            break;
        case TPrefKind::Int:
            static_cast<QSpinBox *>(w)->setValue(*std::get<int *>(c.Variable));
            break;
        case TPrefKind::Index:
            static_cast<QComboBox *>(w)->setCurrentIndex(*std::get<int *>(c.Variable));
            break;
        case TPrefKind::Text:
            static_cast<QLineEdit *>(w)->setText(*std::get<QString *>(c.Variable));
            break;
        case TPrefKind::EditList:
            static_cast<QComboBox *>(w)->setEditText(*std::get<QString *>(c.Variable));
            break;
        case TPrefKind::ListText: {
            auto *cb = static_cast<QComboBox *>(w);
            // ListText selects by text; a value missing from the list gives -1 from findText,
            // which clears the selection.
            cb->setCurrentIndex(cb->findText(*std::get<QString *>(c.Variable)));
            break;
        }
        case TPrefKind::Choice:
        case TPrefKind::ChoiceBool: {
            // ChoiceBool maps true to the first radio button and false to the second; Choice uses
            // the stored index. When no button has that index, the group keeps its state.
            const int index = c.Kind == TPrefKind::Choice ? *std::get<int *>(c.Variable)
                                                          : (*std::get<bool *>(c.Variable) ? 0 : 1);
            if (auto *r = findChild<QRadioButton *>(c.Control + QString::number(index)))
                r->setChecked(true);
            break;
        }
        }
    }
    static_cast<QCheckBox *>(Control(QStringLiteral("chkShowTabClose")))->setChecked(ShowTabClose);
    // An empty BackupDir means backups beside the file; any other value selects the folder option
    // and enables the field.
    const bool folder = !BackupDir.isEmpty();
    static_cast<QRadioButton *>(Control(folder ? QStringLiteral("rbBackupFolder") : QStringLiteral("rbBackupSame")))
        ->setChecked(true);
    static_cast<QLineEdit *>(Control(QStringLiteral("edBackupDir")))->setText(BackupDir);
    static_cast<QLineEdit *>(Control(QStringLiteral("edBackupDir")))->setEnabled(folder);
    static_cast<QPlainTextEdit *>(Control(QStringLiteral("memAIUserContext")))->setPlainText(AIUserContext);
    static_cast<QLabel *>(Control(QStringLiteral("lbAICredits")))->setText(QString::number(AICreditsLeft));
    {
        auto *protocol = static_cast<QComboBox *>(Control(QStringLiteral("cbAIServiceProtocol")));
        const int i = protocol->findData(AIServiceProtocol);
        // An unknown protocol key falls back to the first item.
        protocol->setCurrentIndex(i >= 0 ? i : 0);
        static_cast<QLineEdit *>(Control(QStringLiteral("edAIServiceUrl")))->setText(AIServiceUrl);
        static_cast<QLineEdit *>(Control(QStringLiteral("edAIServiceKey")))->setText(AIServiceKey);
        static_cast<QPlainTextEdit *>(Control(QStringLiteral("memAIServiceModels")))->setPlainText(AIServiceModels);
    }
    // AIEngine holds the request name, and the hook turns it into the display text listed in the
    // combo. When that text is not listed, the combo keeps its current item.
    if (!AIEngine.isEmpty() && PreferencesHooks.AIModelDisplayName) {
        auto *cb = static_cast<QComboBox *>(Control(QStringLiteral("cbAIEngine")));
        const int i = cb->findText(PreferencesHooks.AIModelDisplayName(AIEngine));
        if (i >= 0)
            cb->setCurrentIndex(i);
    }
}

// The inverse of SettingsToControls for the table controls, followed by the settings that have
// controls of their own. The environment lists other than the CSS preview files are stored
// separately by ApplySettings.
void TfmPreferences::ControlsToSettings()
{
    for (const TPrefControl &c : PreferenceControls()) {
        QWidget *w = Control(c.Control);
        switch (c.Kind) {
        case TPrefKind::Bool:
            *std::get<bool *>(c.Variable) = static_cast<QCheckBox *>(w)->isChecked();
            break;
        case TPrefKind::BoolInverted:
            *std::get<bool *>(c.Variable) = !static_cast<QCheckBox *>(w)->isChecked();
            break;
        case TPrefKind::Int:
            *std::get<int *>(c.Variable) = static_cast<QSpinBox *>(w)->value();
            break;
        case TPrefKind::Index:
            *std::get<int *>(c.Variable) = static_cast<QComboBox *>(w)->currentIndex();
            break;
        case TPrefKind::Text:
            *std::get<QString *>(c.Variable) = static_cast<QLineEdit *>(w)->text();
            break;
        case TPrefKind::EditList:
        case TPrefKind::ListText:
            *std::get<QString *>(c.Variable) = static_cast<QComboBox *>(w)->currentText();
            break;
        case TPrefKind::Choice:
        case TPrefKind::ChoiceBool: {
            // When several buttons are checked the last one wins; when none is checked the setting
            // keeps its value.
            int checked = -1;
            for (int i = 0; i < c.Choices.size(); ++i)
                if (auto *r = findChild<QRadioButton *>(c.Control + QString::number(i)); r && r->isChecked())
                    checked = i;
            if (checked < 0)
                break;
            // For ChoiceBool, button 0 means true and any other button false, as in
            // SettingsToControls.
            if (c.Kind == TPrefKind::Choice)
                *std::get<int *>(c.Variable) = checked;
            else
                *std::get<bool *>(c.Variable) = checked == 0;
            break;
        }
        }
    }
    // The folder text counts only when the folder option is chosen. Otherwise BackupDir becomes
    // empty, which SettingsToControls reads as the same-folder option.
    BackupDir = static_cast<QRadioButton *>(Control(QStringLiteral("rbBackupFolder")))->isChecked()
                    ? static_cast<QLineEdit *>(Control(QStringLiteral("edBackupDir")))->text()
                    : QString();
    // The free-text AI fields are stored trimmed, so surrounding blanks and blank lines are never
    // saved.
    AIUserContext = static_cast<QPlainTextEdit *>(Control(QStringLiteral("memAIUserContext")))->toPlainText().trimmed();
    AIServiceProtocol = static_cast<QComboBox *>(Control(QStringLiteral("cbAIServiceProtocol")))->currentData().toString();
    AIServiceUrl = static_cast<QLineEdit *>(Control(QStringLiteral("edAIServiceUrl")))->text().trimmed();
    AIServiceKey = static_cast<QLineEdit *>(Control(QStringLiteral("edAIServiceKey")))->text().trimmed();
    AIServiceModels = static_cast<QPlainTextEdit *>(Control(QStringLiteral("memAIServiceModels")))->toPlainText().trimmed();
    auto *engine = static_cast<QComboBox *>(Control(QStringLiteral("cbAIEngine")));
    if (engine->currentIndex() >= 0 && PreferencesHooks.AIModelRequestName)
        AIEngine = PreferencesHooks.AIModelRequestName(engine->currentText());
    auto *css = static_cast<QListWidget *>(Control(QStringLiteral("lbCssPreview")));
    QStringList files;
    for (int i = 0; i < css->count(); ++i)
        files << css->item(i)->text();
    FEnv.CssPreviewFiles.Items = files;
}

// Refreshes the whole dialog from the settings each time the program shows it; spontaneous shows
// from the window system are passed on and otherwise ignored. The order matters: the additional
// browsers list is filled before InitDefPrevBox reads it, and the remembered page is selected
// after the first page so that it wins.
void TfmPreferences::showEvent(QShowEvent *Event)
{
    QDialog::showEvent(Event);
    if (Event->spontaneous())
        return;
    if (QScreen *s = screen())
        move(s->availableGeometry().center() - rect().center());
    SettingsToControls();
    if (FFlagSelectIndex) {
        Notebook->setCurrentIndex(0);
        if (!FNodeItems.isEmpty())
            Navigator->setCurrentItem(FNodeItems.first());
    }
    auto *css = static_cast<QListWidget *>(Control(QStringLiteral("lbCssPreview")));
    css->clear();
    css->addItems(FEnv.CssPreviewFiles.Items);
    FillListViewFromNameValues(static_cast<QTreeWidget *>(Control(QStringLiteral("lvTools"))),
                               FEnv.ExternalPrograms.Items, 0, false);
    FillListViewFromNameValues(static_cast<QTreeWidget *>(Control(QStringLiteral("lvBrowsers"))), FEnv.Browsers.Items,
                               0, false);
    FillListViewFromNameValues(static_cast<QTreeWidget *>(Control(QStringLiteral("lvOpenTypes"))),
                               FEnv.OpenDialogTypes.Items, -1, false);
    FillListViewFromNameValues(static_cast<QTreeWidget *>(Control(QStringLiteral("lvSaveTypes"))),
                               FEnv.SaveDialogTypes.Items, -1, false);
    FillListViewFromNameValues(static_cast<QTreeWidget *>(Control(QStringLiteral("lvMappings"))),
                               FEnv.FolderMappings.Items, -1, false);
    FillListViewFromNameValues(static_cast<QTreeWidget *>(Control(QStringLiteral("lvAutoReplace"))),
                               FEnv.AutoReplace.Items, -1, true);
    // Per-type extension lists go into FTempFileExts. The document types page edits this copy, and
    // ApplySettings writes it back to the file type table.
    FTempFileExts = BuildTempFileExts(SupportedFileTypes);
    auto *std = static_cast<QTreeWidget *>(Control(QStringLiteral("lvStdBrowsers")));
    // Row i of the standard list takes path i of this array, for at most four rows.
    const QString paths[4] = {EdgePath, FireFoxPath, OperaPath, ChromePath};
    for (int i = 0; i < 4 && i < std->topLevelItemCount(); ++i)
        std->topLevelItem(i)->setText(1, paths[i]);
    // Clearing the selection hands InitDefPrevBox a previous index of -1, so the choice comes from
    // the stored settings.
    static_cast<QComboBox *>(Control(QStringLiteral("cbDefaultBrowser")))->setCurrentIndex(-1);
    InitDefPrevBox();
    for (const TPrefColor &c : PreferenceColors())
        SetColorPanelValue(FSwatches.value(c.Control), TColor(CurrentColors.*c.Field));
    // The first language's private parser is current until LanguageChosen runs. Clearing the lock
    // lets style edits through from now on.
    FCurHighlighter = FParserArray.empty() ? nullptr : FParserArray.front().Parser.get();
    FLockParser = false;
    FillAssociationRows(FillAssociationList());
    // Cleared after filling so that only changes made in the dialog ask for the associations to be
    // written.
    FFlagNeedAssoc = false;
    RefreshFontPanel();
    TDataMain *data = DataMainModule();
    // A remembered page of 0 or out of range is ignored, leaving the first page or the one
    // SelectPage chose.
    if (data && data->MemLastPrefPage > 0 && data->MemLastPrefPage < FNodeItems.size())
        Navigator->setCurrentItem(FNodeItems.at(data->MemLastPrefPage));
    if (data) {
        auto *lang = static_cast<QComboBox *>(Control(QStringLiteral("cbInterfaceLanguage")));
        lang->clear();
        lang->addItems(data->siLang1.Languages());
        lang->setCurrentIndex(lang->findText(data->siLang1.ActiveLanguage().isEmpty() ? DefaultLanguageName
                                                                                      : data->siLang1.ActiveLanguage()));
    }
    AccountToControls();
    UpdateListButtons();
    // Restores the wait cursor that ShowPreferences set before building the dialog.
    QApplication::restoreOverrideCursor();
    if (InitialFocusControl)
        InitialFocusControl->setFocus();
    // InitialFocusControl is used once and then cleared.
    InitialFocusControl = nullptr;
}

// The first time the dialog ends, it stores the current navigator node's index in the data module
// so the next opening can return to it. Later calls do not overwrite it.
void TfmPreferences::done(int Result)
{
    if (!FClosedOnce) {
        FClosedOnce = true;
        if (TDataMain *data = DataMainModule())
            if (QTreeWidgetItem *i = Navigator->currentItem())
                data->MemLastPrefPage = int(FNodeItems.indexOf(i));
    }
    QDialog::done(Result);
}

void TfmPreferences::closeEvent(QCloseEvent *Event) { QDialog::closeEvent(Event); }

// Makes each node that NodesForSelectPage returns current in turn, so the last one stays selected.
// It then stops showEvent from jumping back to the first page.
void TfmPreferences::SelectPage(const QString &AName)
{
    for (int node : FTree.NodesForSelectPage(AName))
        Navigator->setCurrentItem(FNodeItems.at(node));
    FFlagSelectIndex = false;
}

void TfmPreferences::NavigatorChanged()
{
    QTreeWidgetItem *item = Navigator->currentItem();
    if (!item)
        return;
    // Each navigator item stores its node index; a node without a page (Page < 0) leaves the
    // current page unchanged.
    const TPrefPageTree::TTarget t = FTree.TargetOfNode(item->data(0, Qt::UserRole).toInt());
    if (t.Page >= 0)
        ShowPage(t.Page, t.FileType);
}

// Shows page Index and sets the caption bar; AStr names a file type for the document types page.
// The colours page loads its languages on first display, and the AI page starts one credit request
// per dialog.
void TfmPreferences::ShowPage(int Index, const QString &AStr)
{
    if (Index < 0 || Index >= FTree.Pages.size())
        return;
    // FTag is the index of the file type named AStr in SupportedFileTypes, or -1 when AStr names
    // none. AddExtension returns at once without it, and RemoveExtension beeps.
    FTag = -1;
    for (int i = 0; i < SupportedFileTypes.size(); ++i)
        if (SupportedFileTypes.at(i).Name == AStr) {
            FTag = i;
            break;
        }
    const QString name = FTree.Pages.at(Index);
    if (Index == FColorsPage && !ColorsLoaded())
        LoadLanguages();
    Notebook->setCurrentIndex(Index);
    // With a file type on the document types page, the caption includes the type, the label reads
    // e.g. "T file extensions" for a type T, and the list is refilled from FTempFileExts.
    if (FTag >= 0 && Index == FTypesPage) {
        FTypeName = AStr;
        CaptionBar->setText(PrefCaptionBarText(name, AStr));
        static_cast<QLabel *>(Control(QStringLiteral("lbExtensions")))
            ->setText(AStr + QStringLiteral(" file extensions"));
        auto *list = static_cast<QListWidget *>(Control(QStringLiteral("lbFileExts")));
        list->clear();
        list->addItems(TypeExtensions(FTempFileExts, AStr));
    } else {
        CaptionBar->setText(PrefCaptionBarText(name));
    }
    if (!FAlreadyUpdatedRemainingCredits && Notebook->currentWidget()->objectName() == u"page_AI") {
        FAlreadyUpdatedRemainingCredits = true;
        if (PreferencesHooks.RequestRemainingCredits) {
            QPointer<TfmPreferences> self(this);
            // The reply is used only with status 200 and while the dialog still exists and is
            // visible; the QPointer covers a reply arriving after deletion. A JSON object with a
            // "remaining" member sets the label, e.g. {"remaining": 42} shows 42.
            PreferencesHooks.RequestRemainingCredits([self](int Status, const QString &Content) {
                if (Status != 200 || !self || !self->isVisible())
                    return;
                const QJsonDocument doc = QJsonDocument::fromJson(Content.toUtf8());
                if (doc.isObject() && doc.object().contains(QStringLiteral("remaining")))
                    static_cast<QLabel *>(self->Control(QStringLiteral("lbAICredits")))
                        ->setText(QString::number(doc.object().value(QStringLiteral("remaining")).toInt()));
            });
        }
    }
}

// Rebuilds the default browser choices from the additional browsers list as it is now, without
// emitting signals. It then selects through DefaultBrowserSelection from the previous index, the
// stored DefaultBrowser and the new item count.
void TfmPreferences::InitDefPrevBox()
{
    auto *cb = static_cast<QComboBox *>(Control(QStringLiteral("cbDefaultBrowser")));
    const int remembered = cb->currentIndex();
    const QStringList items = DefaultBrowserItems(AdditionalBrowserLines());
    cb->blockSignals(true);
    cb->clear();
    cb->addItems(items);
    cb->setCurrentIndex(DefaultBrowserSelection(remembered, DefaultBrowser, int(items.size())));
    cb->blockSignals(false);
}

QStringList TfmPreferences::StandardPaths() const
{
    auto *std = static_cast<QTreeWidget *>(Control(QStringLiteral("lvStdBrowsers")));
    QStringList paths;
    for (int i = 0; i < std->topLevelItemCount(); ++i)
        paths << std->topLevelItem(i)->text(1);
    return paths;
}

// The additional browsers in the form StoreListViewAsNameValues writes, read from the list as
// edited rather than from the settings.
QStringList TfmPreferences::AdditionalBrowserLines() const
{
    QStringList lines;
    StoreListViewAsNameValues(static_cast<QTreeWidget *>(Control(QStringLiteral("lvBrowsers"))), lines, false);
    return lines;
}

void TfmPreferences::RefreshFontPanel()
{
    auto *l = static_cast<QLabel *>(Control(QStringLiteral("lbFont")));
    // Shows e.g. family F at 10 points as "F 10pt", drawn in that font. The colours page preview
    // label takes the same font.
    l->setText(EditorFontName + u' ' + QString::number(EditorFontSize) + QStringLiteral("pt"));
    QFont f(EditorFontName);
    f.setPointSize(EditorFontSize);
    l->setFont(f);
    if (QWidget *p = Control(QStringLiteral("lbPreview")))
        p->setFont(f);
}

// Shared by the lists, the mask fields and the default browser combo. Enter in a mask field stores
// the text into its list's current row and is swallowed, so the default OK button does not close
// the dialog. Delete in any filtered list except the standard browsers removes the selected row
// and refreshes the dependent buttons.
bool TfmPreferences::eventFilter(QObject *Watched, QEvent *Event)
{
    if (Event->type() == QEvent::FocusIn && Watched == Control(QStringLiteral("cbDefaultBrowser")))
        InitDefPrevBox();
    if (Event->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(Event);
        if ((k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) &&
            (Watched == Control(QStringLiteral("edOpenMasks")) || Watched == Control(QStringLiteral("edSaveMasks")))) {
            auto *edit = static_cast<QLineEdit *>(Watched);
            auto *list = static_cast<QTreeWidget *>(
                Control(Watched == Control(QStringLiteral("edOpenMasks")) ? QStringLiteral("lvOpenTypes")
                                                                          : QStringLiteral("lvSaveTypes")));
            if (QTreeWidgetItem *i = list->currentItem())
                i->setText(1, edit->text());
            return true;
        }
        auto *tree = qobject_cast<QTreeWidget *>(Watched);
        // Standard browser rows are fixed; only their paths can be edited.
        if (tree && k->key() == Qt::Key_Delete && tree->objectName() != u"lvStdBrowsers") {
            DeleteSelectedListItem(tree);
            if (tree->objectName() == u"lvBrowsers")
                InitDefPrevBox();
            UpdateListButtons();
            return true;
        }
    }
    return QDialog::eventFilter(Watched, Event);
}

// Enables buttons that need a row only while the list's current item is also selected. The auto
// replace list and all its buttons also require chkAutoReplace.
void TfmPreferences::UpdateListButtons()
{
    auto selected = [this](const char *List) {
        auto *t = static_cast<QTreeWidget *>(Control(QString::fromLatin1(List)));
        return t && t->currentItem() && t->currentItem()->isSelected();
    };
    const bool replace = static_cast<QCheckBox *>(Control(QStringLiteral("chkAutoReplace")))->isChecked();
    Control(QStringLiteral("lvAutoReplace"))->setEnabled(replace);
    Control(QStringLiteral("btnAddRule"))->setEnabled(replace);
    Control(QStringLiteral("btnEditRule"))->setEnabled(replace && selected("lvAutoReplace"));
    Control(QStringLiteral("btnDeleteRule"))->setEnabled(replace && selected("lvAutoReplace"));
    for (const char *b : {"btnEditTool", "btnDeleteTool", "btnUpTool", "btnDownTool"})
        Control(QString::fromLatin1(b))->setEnabled(selected("lvTools"));
    for (const char *b : {"btnEditBrowser", "btnDeleteBrowser", "btnUpBrowser", "btnDownBrowser"})
        Control(QString::fromLatin1(b))->setEnabled(selected("lvBrowsers"));
    Control(QStringLiteral("btnEditStd"))->setEnabled(selected("lvStdBrowsers"));
    for (const char *b : {"btnEditMapping", "btnDeleteMapping"})
        Control(QString::fromLatin1(b))->setEnabled(selected("lvMappings"));
}

// ---------------------------------------------------------------------------
// Lists

void TfmPreferences::AddPair(const QString &ListName, const std::function<bool(QString &, QString &)> &Ask)
{
    // Ask fills both texts, starting empty. On cancel nothing is added; otherwise the new row
    // becomes current.
    QString a, b;
    if (!Ask(a, b))
        return;
    auto *list = static_cast<QTreeWidget *>(Control(ListName));
    list->setCurrentItem(AddListViewItem(list, a, b, false, -1));
    UpdateListButtons();
}

void TfmPreferences::EditPair(const QString &ListName, const std::function<bool(QString &, QString &)> &Ask)
{
    auto *list = static_cast<QTreeWidget *>(Control(ListName));
    QTreeWidgetItem *item = list->currentItem();
    if (!item)
        return;
    // Ask edits copies of the row's two columns, written back only when it returns true.
    QString a = item->text(0), b = item->text(1);
    if (Ask(a, b))
        SetListItemTexts(item, a, b, false);
}

bool TfmPreferences::AskReplaceRule(QString &Replace, QString &With)
{
    return InputQuery2(this, QStringLiteral("Replace Rule"), QStringLiteral("&Replace:"), QStringLiteral("&With:"),
                       Replace, With);
}

void TfmPreferences::AddReplaceRule()
{
    AddPair(QStringLiteral("lvAutoReplace"), [this](QString &a, QString &b) { return AskReplaceRule(a, b); });
}

void TfmPreferences::EditReplaceRule()
{
    EditPair(QStringLiteral("lvAutoReplace"), [this](QString &a, QString &b) { return AskReplaceRule(a, b); });
}

void TfmPreferences::AddTool(QTreeWidget *List, int ImageIndex)
{
    QString title, path, params;
    // In browser mode the dialog edits only name and path, so params stays empty.
    if (!EditToolDialog(this, title, path, params, true))
        return;
    List->setCurrentItem(AddListViewItem(List, title, path, false, ImageIndex));
    InitDefPrevBox();
    UpdateListButtons();
}

void TfmPreferences::EditTool(QTreeWidget *List)
{
    QTreeWidgetItem *i = List->currentItem();
    if (!i)
        return;
    QString title = i->text(0), path = i->text(1), params;
    if (EditToolDialog(this, title, path, params, true))
        SetListItemTexts(i, title, path, false);
}

void TfmPreferences::EditStandardBrowser()
{
    auto *std = static_cast<QTreeWidget *>(Control(QStringLiteral("lvStdBrowsers")));
    QTreeWidgetItem *i = std->currentItem();
    if (!i)
        return;
    QString title = i->text(0), path = i->text(1), params;
    // For standard browsers the name is read-only and only the path is written back.
    if (EditToolDialog(this, title, path, params, true, true))
        i->setText(1, path);
}

void TfmPreferences::DetectBrowsers(bool Defaults)
{
    // Detection starts from the current paths, or from defaults when Defaults is set. Row i takes
    // result i, so a shorter result leaves the remaining rows alone.
    const QStringList paths = DetectStandardBrowsers(StandardPaths(), Defaults);
    auto *std = static_cast<QTreeWidget *>(Control(QStringLiteral("lvStdBrowsers")));
    for (int i = 0; i < std->topLevelItemCount() && i < paths.size(); ++i)
        std->topLevelItem(i)->setText(1, paths.at(i));
}

void TfmPreferences::AddProgram()
{
    auto *tools = static_cast<QTreeWidget *>(Control(QStringLiteral("lvTools")));
    QString title, path, params;
    if (!EditToolDialog(this, title, path, params, false))
        return;
    // A new program gets the ID that NextToolId derives from those already in the first column.
    // Name, path and parameters go into columns 1 to 3.
    QStringList ids;
    for (int i = 0; i < tools->topLevelItemCount(); ++i)
        ids << tools->topLevelItem(i)->text(0);
    QTreeWidgetItem *item = AddListViewItem(tools, NextToolId(ids), QString(), false, 0);
    item->setText(1, title);
    item->setText(2, path);
    item->setText(3, params);
    tools->setCurrentItem(item);
    UpdateListButtons();
}

void TfmPreferences::EditProgram()
{
    auto *tools = static_cast<QTreeWidget *>(Control(QStringLiteral("lvTools")));
    QTreeWidgetItem *item = tools->currentItem();
    if (!item)
        return;
    QString title = item->text(1), path = item->text(2), params = item->text(3);
    if (!EditToolDialog(this, title, path, params, false))
        return;
    item->setText(1, title);
    item->setText(2, path);
    item->setText(3, params);
}

void TfmPreferences::AddMapping()
{
    AddPair(QStringLiteral("lvMappings"),
            [this](QString &Local, QString &Web) { return ShowFolderMappingDialog(this, Local, Web); });
}

void TfmPreferences::EditMapping()
{
    EditPair(QStringLiteral("lvMappings"),
             [this](QString &Local, QString &Web) { return ShowFolderMappingDialog(this, Local, Web); });
}

void TfmPreferences::AddExtension()
{
    if (FTag < 0)
        return;
    auto *edit = static_cast<QLineEdit *>(Control(QStringLiteral("edFileExt")));
    auto *list = static_cast<QListWidget *>(Control(QStringLiteral("lbFileExts")));
    QStringList exts;
    for (int i = 0; i < list->count(); ++i)
        exts << list->item(i)->text();
    // AddTypeExtension checks the typed text and appends it to exts when it accepts it; a refused
    // extension only beeps. An accepted one is listed, the field is cleared for the next one, and
    // the type's entry in FTempFileExts is replaced by the whole list.
    if (!AddTypeExtension(exts, edit->text())) {
        Beep();
        return;
    }
    list->addItem(exts.last());
    edit->clear();
    edit->setFocus();
    TypesChanged(FTempFileExts, FTypeName, exts);
}

void TfmPreferences::RemoveExtension()
{
    auto *list = static_cast<QListWidget *>(Control(QStringLiteral("lbFileExts")));
    // Removal needs a file type and a selected current row, otherwise it beeps. Afterwards the
    // first row becomes current and the type's extensions in FTempFileExts are replaced by what
    // remains.
    if (FTag < 0 || list->currentRow() < 0 || !list->currentItem()->isSelected()) {
        Beep();
        return;
    }
    delete list->takeItem(list->currentRow());
    list->setFocus();
    if (list->count())
        list->setCurrentRow(0);
    QStringList exts;
    for (int i = 0; i < list->count(); ++i)
        exts << list->item(i)->text();
    TypesChanged(FTempFileExts, FTypeName, exts);
}

void TfmPreferences::FillAssociationRows(const QList<TAssocRow> &Rows)
{
    ShowAssociationRows(*static_cast<QListWidget *>(Control(QStringLiteral("lvAssociations"))), Rows);
}

QList<TAssocRow> TfmPreferences::AssociationRows() const
{
    return AssociationRowsOf(*static_cast<QListWidget *>(Control(QStringLiteral("lvAssociations"))));
}

void TfmPreferences::AddAssociation()
{
    // The association flag is raised only when AddAssociationFromBox reports that it added a row.
    // It receives Beep to signal a refused entry.
    if (AddAssociationFromBox(*static_cast<QListWidget *>(Control(QStringLiteral("lvAssociations"))),
                              *static_cast<QLineEdit *>(Control(QStringLiteral("edAssocExt"))), Beep))
        FFlagNeedAssoc = true;
}

// Shows the account state, which counts as logged in when AccountToken is non-empty. Logged in,
// the credentials are locked and only Logout and Manage Account are visible; logged out, only
// Login and Register. All four are re-enabled, which ends the busy state that AccountAction sets.
void TfmPreferences::AccountToControls()
{
    const bool in = !AccountToken.isEmpty();
    static_cast<QLineEdit *>(Control(QStringLiteral("edEmail")))->setText(AccountUsername);
    static_cast<QLineEdit *>(Control(QStringLiteral("edPassword")))->setText(AccountPassword);
    static_cast<QLabel *>(Control(QStringLiteral("lbAccountStatus")))
        ->setText(in ? QStringLiteral("Logged in") : QStringLiteral("Not logged in"));
    Control(QStringLiteral("edEmail"))->setEnabled(!in);
    Control(QStringLiteral("edPassword"))->setEnabled(!in);
    Control(QStringLiteral("btnLogout"))->setVisible(in);
    Control(QStringLiteral("btnManageAccount"))->setVisible(in);
    Control(QStringLiteral("btnLogin"))->setVisible(!in);
    Control(QStringLiteral("btnRegister"))->setVisible(!in);
    for (const char *b : {"btnLogin", "btnRegister", "btnLogout", "btnManageAccount"})
        Control(QString::fromLatin1(b))->setEnabled(true);
}

// Runs account button Which: 0 log in, 1 register, 2 log out, 3 open the account page in the web
// browser. Requests go through hooks and may answer later. The controls are disabled while a
// request runs, and the done callback restores them unless the dialog is gone or hidden.
void TfmPreferences::AccountAction(int Which)
{
    auto *email = static_cast<QLineEdit *>(Control(QStringLiteral("edEmail")));
    auto *password = static_cast<QLineEdit *>(Control(QStringLiteral("edPassword")));
    auto *status = static_cast<QLabel *>(Control(QStringLiteral("lbAccountStatus")));
    auto busy = [this, email, password] {
        for (const char *b : {"btnLogin", "btnRegister", "btnLogout", "btnManageAccount"})
            Control(QString::fromLatin1(b))->setEnabled(false);
        email->setEnabled(false);
        password->setEnabled(false);
    };
    QPointer<TfmPreferences> self(this);
    auto done = [self] {
        if (self && self->isVisible())
            self->AccountToControls();
    };
    if (Which == 3) {
        OpenWebUrl(QStringLiteral("https://vellumo.app/account"));
        return;
    }
    if (Which == 2) {
        if (!PreferencesHooks.LogoutRequest) {
            Inform(this, PlannedCommandTip(QStringLiteral("Account")));
            return;
        }
        status->setText(QStringLiteral("Logging out..."));
        busy();
        PreferencesHooks.LogoutRequest(done);
        return;
    }
    // The typed credentials are stored in the globals before the check, so they are kept even when
    // the request is refused.
    AccountUsername = email->text();
    AccountPassword = password->text();
    if (email->text().isEmpty() || password->text().isEmpty()) {
        Inform(this, QStringLiteral("Please enter e-mail and password to continue."));
        (email->text().isEmpty() ? email : password)->setFocus();
        return;
    }
    // Login and register share this path; a missing hook only shows the planned-command tip.
    const auto &request = Which == 0 ? PreferencesHooks.LoginRequest : PreferencesHooks.RegisterRequest;
    if (!request) {
        Inform(this, PlannedCommandTip(QStringLiteral("Account")));
        return;
    }
    status->setText(Which == 0 ? QStringLiteral("Logging in...") : QStringLiteral("Creating account..."));
    busy();
    request(email->text(), password->text(), done);
}

// ---------------------------------------------------------------------------
// Colors page

void TfmPreferences::LoadLanguages()
{
    // Fills cbLang with one entry per private parser and copies each shared parser into its
    // private copy, first reading the shared parser's script when it is missing. A missing shared
    // parser leaves its copy empty. Signals stay blocked while filling, and the first language is
    // then chosen explicitly.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    auto *lang = static_cast<QComboBox *>(Control(QStringLiteral("cbLang")));
    lang->blockSignals(true);
    for (TParserEntry &e : FParserArray) {
        lang->addItem(e.Name);
        TEasyEditorParser *shared = ParserList.at(e.ParserListIndex).Parser;
        if (!shared)
            continue;
        InitParserScript(*shared); // reads the rules only when they are missing
        CopyParserForPreferences(*shared, *e.Parser);
    }
    lang->blockSignals(false);
    QApplication::restoreOverrideCursor();
    if (lang->count()) {
        lang->setCurrentIndex(0);
        LanguageChosen(0);
    }
}

void TfmPreferences::LanguageChosen(int Index)
{
    // Lists one row per token that has a style (the shorter of the two lists), showing the style's
    // description when it has one and the token name otherwise.
    FCurHighlighter = PrivateParser(Index);
    auto *el = static_cast<QListWidget *>(Control(QStringLiteral("lbElements")));
    el->blockSignals(true);
    el->clear();
    if (FCurHighlighter) {
        const QStringList &tokens = FCurHighlighter->Tokens();
        for (int i = 0; i < tokens.size() && i < FCurHighlighter->Styles().Count(); ++i) {
            const QString d = FCurHighlighter->Styles().GetItem(i).Description;
            el->addItem(d.isEmpty() ? tokens.at(i) : d);
        }
    }
    el->blockSignals(false);
    if (el->count())
        el->setCurrentRow(0);
    // Also called for an empty list, where the row is -1 and ElementSelected returns at once.
    ElementSelected(el->currentRow());
}

void TfmPreferences::ElementSelected(int Row)
{
    if (!FCurHighlighter || Row < 0 || Row >= FCurHighlighter->Styles().Count())
        return;
    // Locked while the controls are loaded, so the handlers of the colour panels and style boxes
    // do not write the shown values back into the style.
    FLockParser = true;
    const TEasyParserStyle &s = FCurHighlighter->Styles().GetItem(Row);
    SetColorPanelValue(Control(QStringLiteral("pnlForeground")), TColor(EasyResolveColor(s.FontColor())));
    SetColorPanelValue(Control(QStringLiteral("pnlBackground")), TColor(EasyResolveColor(s.Color())));
    const char *boxes[] = {"chkBold", "chkItalic", "chkUnderline", "chkStrikeOut"};
    for (int i = 0; i < 4; ++i)
        static_cast<QCheckBox *>(Control(QString::fromLatin1(boxes[i])))->setChecked(s.FontStyle() & (1 << i));
    ShowPreviewStyle();
    FLockParser = false;
}

void TfmPreferences::ShowPreviewStyle()
{
    auto *el = static_cast<QListWidget *>(Control(QStringLiteral("lbElements")));
    auto *preview = static_cast<QLabel *>(Control(QStringLiteral("lbPreview")));
    const int row = el->currentRow();
    if (!FCurHighlighter || row < 0 || row >= FCurHighlighter->Styles().Count())
        return;
    const TEasyParserStyle &s = FCurHighlighter->Styles().GetItem(row);
    QPalette p = preview->palette();
    const QColor fg = EasyQColor(s.FontColor()), bg = EasyQColor(s.Color());
    // A colour that is not valid falls back to the dialog palette's text or base colour.
    p.setColor(QPalette::WindowText, fg.isValid() ? fg : palette().color(QPalette::Text));
    p.setColor(QPalette::Window, bg.isValid() ? bg : palette().color(QPalette::Base));
    preview->setPalette(p);
    QFont f = preview->font();
    f.setBold(s.FontStyle() & 1);
    f.setItalic(s.FontStyle() & 2);
    f.setUnderline(s.FontStyle() & 4);
    f.setStrikeOut(s.FontStyle() & 8);
    preview->setFont(f);
}

void TfmPreferences::StyleBoxesClicked()
{
    auto *el = static_cast<QListWidget *>(Control(QStringLiteral("lbElements")));
    const int row = el->currentRow();
    if (FLockParser || !FCurHighlighter || row < 0 || row >= FCurHighlighter->Styles().Count())
        return;
    const char *boxes[] = {"chkBold", "chkItalic", "chkUnderline", "chkStrikeOut"};
    // Rebuilds the style bits from the four boxes; e.g. bold and underline checked give 1 | 4 = 5.
    TEasyFontStyles fs = 0;
    for (int i = 0; i < 4; ++i)
        if (static_cast<QCheckBox *>(Control(QString::fromLatin1(boxes[i])))->isChecked())
            fs |= TEasyFontStyles(1 << i);
    FCurHighlighter->Styles().GetItem(row).SetFontStyle(fs);
    ShowPreviewStyle();
}

void TfmPreferences::PickStyleColor(bool Background)
{
    auto *el = static_cast<QListWidget *>(Control(QStringLiteral("lbElements")));
    const int row = el->currentRow();
    if (FLockParser || !FCurHighlighter || row < 0 || row >= FCurHighlighter->Styles().Count())
        return;
    QWidget *panel = Control(Background ? QStringLiteral("pnlBackground") : QStringLiteral("pnlForeground"));
    TColor c = GetColorPanelValue(panel);
    // The picker edits c in place; cancelling changes neither the panel nor the style.
    if (!ShowColorPickerForColor(this, c))
        return;
    SetColorPanelValue(panel, c);
    TEasyParserStyle &s = FCurHighlighter->Styles().GetItem(row);
    if (Background)
        s.SetColor(TEasyColor(std::uint32_t(c)));
    else
        s.SetFontColor(TEasyColor(std::uint32_t(c)));
    ShowPreviewStyle();
}

// Collects what a scheme file covers: the general colours as the swatches show them now, with the
// other fields taken from CurrentColors, and each private parser with its language name. Languages
// are loaded first so that the parsers hold their rules.
QList<TSchemeLanguage> TfmPreferences::SchemeState(TEditorColors &Colors)
{
    if (!ColorsLoaded())
        LoadLanguages();
    Colors = CurrentColors;
    for (const TPrefColor &c : PreferenceColors())
        Colors.*c.Field = std::uint32_t(GetColorPanelValue(FSwatches.value(c.Control)));
    QList<TSchemeLanguage> langs;
    for (const TParserEntry &e : FParserArray)
        langs << TSchemeLanguage{e.Name, e.Parser.get()};
    return langs;
}

void TfmPreferences::SaveScheme()
{
    // Makes sure the scheme folder exists before the chooser opens there. A name without a suffix
    // gets ".xsc".
    ForceDirectoryPath(ColorSchemeFolder());
    QString f = SaveFileName(this, QStringLiteral("Save Color Scheme"), ColorSchemeFolder(),
                             QStringLiteral("Color Scheme (*.xsc)"));
    if (f.isEmpty())
        return;
    if (QFileInfo(f).suffix().isEmpty())
        f += QStringLiteral(".xsc");
    TEditorColors colors;
    const QList<TSchemeLanguage> langs = SchemeState(colors);
    try {
        SaveColorScheme(f, colors, langs);
    } catch (const EDataFileError &e) {
        Inform(this, e.Message());
    }
}

void TfmPreferences::LoadScheme()
{
    const QString f = OpenFileName(this, QStringLiteral("Open Color Scheme"), ColorSchemeFolder(),
                                   QStringLiteral("Color Scheme (*.xsc)"));
    if (f.isEmpty() || !QFileInfo(f).isFile())
        return;
    TEditorColors colors;
    const QList<TSchemeLanguage> langs = SchemeState(colors);
    try {
        // LoadColorScheme writes into colors and the private parsers. On a file error the message
        // is shown and the swatches keep their colours. On success the swatches take the loaded
        // colours and the selected element is shown again.
        LoadColorScheme(f, colors, langs);
    } catch (const EDataFileError &e) {
        Inform(this, e.Message());
        return;
    }
    for (const TPrefColor &c : PreferenceColors())
        SetColorPanelValue(FSwatches.value(c.Control), TColor(colors.*c.Field));
    ElementSelected(static_cast<QListWidget *>(Control(QStringLiteral("lbElements")))->currentRow());
}

// A dialog for choosing a custom highlighter script per language and for saving the built-in
// script as a starting point. Path edits go straight into the shared ParserList, not into the
// private copies. It opens on Language, or on the first language when Language is negative.
void TfmPreferences::ShowCustomScriptDialog(int Language)
{
    QDialog d(this);
    d.setObjectName(QStringLiteral("fmCustomScript"));
    d.setWindowTitle(QStringLiteral("Custom Highlighter Scripts"));
    auto *v = new QVBoxLayout(&d);
    auto *warning = new QLabel(QStringLiteral("This feature is for advanced users only. Errors in highlighter script "
                                              "can make program unstable or unusable. <a href=\"help\">Help</a>"));
    warning->setWordWrap(true);
    v->addWidget(warning);
    auto *langs = new QComboBox;
    langs->setObjectName(QStringLiteral("cbScriptLang"));
    for (const TParserEntry &e : FParserArray)
        langs->addItem(e.Name);
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("&Language:"), langs);
    v->addLayout(form);
    auto *info = new QLabel;
    info->setObjectName(QStringLiteral("lbScriptInfo"));
    v->addWidget(info);
    auto *saveOriginal = new QPushButton(QStringLiteral("Save Original Script..."));
    saveOriginal->setObjectName(QStringLiteral("btnSaveOriginal"));
    v->addWidget(saveOriginal);
    auto *edit = new QLineEdit;
    edit->setObjectName(QStringLiteral("edScriptFile"));
    auto *browse = new QPushButton(QStringLiteral("Browse"));
    auto *row = new QHBoxLayout;
    row->addWidget(edit, 1);
    row->addWidget(browse);
    auto *fileForm = new QFormLayout;
    fileForm->addRow(QStringLiteral("&Highlighter Script File:"), row);
    v->addLayout(fileForm);
    v->addWidget(new QLabel(QStringLiteral("Restart the program for settings to take effect.")));
    auto *buttons = new QHBoxLayout;
    auto *help = new QPushButton(QStringLiteral("Help"));
    auto *close = new QPushButton(QStringLiteral("Close"));
    buttons->addWidget(help);
    buttons->addStretch();
    buttons->addWidget(close);
    v->addLayout(buttons);
    const QString helpPage = OnlineHelpBase + QStringLiteral("customizing/parsers/parsers_intro.htm");
    const QString filter = QStringLiteral("Highlighter Script (*.xs)");
    auto entry = [this, langs]() -> TParserEntry * {
        const int i = langs->currentIndex();
        return i >= 0 && i < int(FParserArray.size()) ? &FParserArray[size_t(i)] : nullptr;
    };
    auto show = [entry, edit, info, saveOriginal] {
        TParserEntry *e = entry();
        if (!e)
            return;
        // Signals are blocked so that showing a language's path does not write it back through
        // textChanged.
        edit->blockSignals(true);
        edit->setText(ParserList.at(e->ParserListIndex).CustomParser);
        edit->blockSignals(false);
        // A parser with a non-zero tag counts as running a custom script. Saving the original is
        // then disabled, and the hint asks for the custom script to be removed first.
        const bool custom = ParserTag(*e->Parser) != 0;
        saveOriginal->setEnabled(!custom);
        info->setText(custom ? QStringLiteral("Remove custom script and restart program first.")
                             : QStringLiteral("Create custom script by editing the original."));
    };
    connect(langs, &QComboBox::currentIndexChanged, &d, show);
    // The path takes effect at once; the settings save stores it.
    connect(edit, &QLineEdit::textChanged, &d, [entry](const QString &Text) {
        if (TParserEntry *e = entry())
            ParserList[e->ParserListIndex].CustomParser = Text;
    });
    connect(saveOriginal, &QPushButton::clicked, &d, [this, entry, filter, &d] {
        TParserEntry *e = entry();
        if (!e)
            return;
        QString f = SaveFileName(&d, QStringLiteral("Save Original Script"), QString(), filter);
        if (f.isEmpty())
            return;
        if (QFileInfo(f).suffix().isEmpty())
            f += QStringLiteral(".xs");
        QSaveFile out(f);
        // The private parser's rules are written as UTF-8 lines ending in CR LF. QSaveFile
        // replaces the target only on a successful commit, so a failed write leaves an existing
        // file as it was.
        const QByteArray text = (e->Parser->Rules().join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8();
        if (!out.open(QIODevice::WriteOnly) || out.write(text) != text.size() || !out.commit())
            Inform(&d, QStringLiteral("Cannot write %1: %2").arg(f, out.errorString()));
    });
    connect(browse, &QPushButton::clicked, &d, [edit, filter, &d] {
        const QString f = OpenFileName(&d, QStringLiteral("Highlighter Script"),
                                       ProgramDataFolder() + QStringLiteral("/hscripts/"), filter);
        if (!f.isEmpty())
            edit->setText(f);
    });
    connect(help, &QPushButton::clicked, &d, [helpPage] { OpenWebUrl(helpPage); });
    connect(warning, &QLabel::linkActivated, &d, [helpPage] { OpenWebUrl(helpPage); });
    connect(close, &QPushButton::clicked, &d, &QDialog::accept);
    if (!ColorsLoaded())
        LoadLanguages();
    // Languages are loaded first so the parsers hold rules to save. A negative index, such as
    // cbLang with nothing chosen, opens on the first language.
    langs->setCurrentIndex(qMax(0, Language));
    show();
    d.exec();
}

// ---------------------------------------------------------------------------
// OK and Apply

void TfmPreferences::ApplySettings()
{
    // Builds each apply step as a callback and passes the steps, with a snapshot of the dialog's
    // state, to RunPreferencesOk, which runs them. This method only says how each step is done.
    TPrefsOkSteps s;
    s.ControlsToSettings = [this] { ControlsToSettings(); };
    // The extension copy edited on the document types page becomes the real file type table here.
    s.StoreFileTypes = [this] { ApplyTempFileExts(FTempFileExts, SupportedFileTypes); };
    s.StoreLists = [this] {
        StoreListViewAsNameValues(static_cast<QTreeWidget *>(Control(QStringLiteral("lvTools"))),
                                  FEnv.ExternalPrograms.Items, false);
        StoreListViewAsNameValues(static_cast<QTreeWidget *>(Control(QStringLiteral("lvBrowsers"))),
                                  FEnv.Browsers.Items, false);
        StoreListViewAsNameValues(static_cast<QTreeWidget *>(Control(QStringLiteral("lvOpenTypes"))),
                                  FEnv.OpenDialogTypes.Items, false);
        StoreListViewAsNameValues(static_cast<QTreeWidget *>(Control(QStringLiteral("lvSaveTypes"))),
                                  FEnv.SaveDialogTypes.Items, false);
        StoreListViewAsNameValues(static_cast<QTreeWidget *>(Control(QStringLiteral("lvMappings"))),
                                  FEnv.FolderMappings.Items, false);
        // Only the auto replace list is stored with the last flag set, matching the way showEvent
        // filled it.
        StoreListViewAsNameValues(static_cast<QTreeWidget *>(Control(QStringLiteral("lvAutoReplace"))),
                                  FEnv.AutoReplace.Items, true);
    };
    s.LoadToolsMenu = [this] {
        if (PreferencesHooks.LoadToolsMenu)
            PreferencesHooks.LoadToolsMenu(FEnv.ExternalPrograms.Items);
        else if (TDataActions *a = DataActions())
            a->LoadToolsMenu(FEnv.ExternalPrograms.Items);
    };
    s.LoadBrowserMenu = [] {
        if (PreferencesHooks.LoadBrowserMenu)
            PreferencesHooks.LoadBrowserMenu();
    };
    s.RebuildDialogFilters = [this] { SetDialogTypeLists(FEnv.OpenDialogTypes.Items, FEnv.SaveDialogTypes.Items); };
    s.StoreBrowsers = [this] {
        const int index = static_cast<QComboBox *>(Control(QStringLiteral("cbDefaultBrowser")))->currentIndex();
        // A combo without a selection stores browser 0. DefPreview is then derived from that index
        // and from the standard and additional paths.
        DefaultBrowser = qMax(0, index);
        DefPreview = DefaultBrowserPath(DefaultBrowser, StandardPaths(), FEnv.Browsers.Items);
        const QStringList paths = StandardPaths();
        // paths.value gives an empty string for a missing row, so with fewer than four standard
        // rows the rest are cleared.
        EdgePath = paths.value(0);
        FireFoxPath = paths.value(1);
        OperaPath = paths.value(2);
        ChromePath = paths.value(3);
    };
    s.SetGeneralColors = [] { SetGeneralColorsDarkOrLight(); };
    s.RefreshTabCloseButtons = [] {
        if (PreferencesHooks.RefreshTabCloseButtons)
            PreferencesHooks.RefreshTabCloseButtons();
    };
    // Copies the styles of each private parser back into its shared one; edits to a language
    // without a shared parser are dropped.
    s.CopyParserStyles = [this] {
        for (const TParserEntry &e : FParserArray)
            if (TEasyEditorParser *shared = ParserList.at(e.ParserListIndex).Parser)
                CopyParserStyles(*e.Parser, *shared);
    };
    s.SetSpellCheckMark = [] {
        if (TDataActions *a = DataActions())
            if (TAction *act = a->FindAction(QStringLiteral("ActAutoSpellCheck")))
                act->SetChecked(SpellAutoCheck);
    };
    s.RefreshEditors = [] {
        if (PreferencesHooks.RefreshEditors)
            PreferencesHooks.RefreshEditors();
        else
            RefreshAllDocumentEditors();
    };
    s.ApplyFileAssociations = [this] {
        const QList<TAssocRow> rows = AssociationRows();
        if (PreferencesHooks.ApplyAssociations)
            PreferencesHooks.ApplyAssociations(rows);
        else
            ApplyFileAssociations(rows);
        // Cleared so that a later Apply in the same session reports no change of associations
        // unless more edits are made.
        FFlagNeedAssoc = false;
    };
    s.RefreshCodePanels = [] {
        // The inspector is cleared first; a RefreshCodePanels hook then replaces the rest of the
        // refresh.
        if (TDataActions *a = DataActions(); a && a->Hooks.ClearInspector)
            a->Hooks.ClearInspector();
        if (PreferencesHooks.RefreshCodePanels) {
            PreferencesHooks.RefreshCodePanels();
            return;
        }
        ReloadMarkupData(-1); // the objects panel, when it is shown
        if (TDataActions *a = DataActions())
            a->InvokeCodeFeatures(CodeFeaturesPreferences);
    };
    s.SetInterfaceLanguage = [this] {
        TDataMain *data = DataMainModule();
        const QString lang = static_cast<QComboBox *>(Control(QStringLiteral("cbInterfaceLanguage")))->currentText();
        // The language changes only for a real change to a non-empty name, and the choice is kept
        // in InterfaceLanguage.
        if (data && !lang.isEmpty() && lang != data->siLang1.ActiveLanguage()) {
            data->siLang1.SetActiveLanguage(lang);
            InterfaceLanguage = lang;
        }
    };
    s.SaveSettings = [] {
        // Save failures are logged and swallowed, so OK still closes the dialog.
        try {
            if (PreferencesHooks.SaveSettings)
                PreferencesHooks.SaveSettings();
            else
                SaveSettings();
        } catch (const std::exception &e) {
            qWarning("Saving the settings failed: %s", e.what());
        }
    };
    TPrefsOkState st;
    // The snapshot: the swatch colours as shown, the current theme, the tab close choice, whether
    // the colours page was ever loaded, and the association flag.
    for (const TPrefColor &c : PreferenceColors())
        st.Swatches.*c.Field = std::uint32_t(GetColorPanelValue(FSwatches.value(c.Control)));
    st.Dark = DarkThemeActive();
    st.ShowTabClose = static_cast<QCheckBox *>(Control(QStringLiteral("chkShowTabClose")))->isChecked();
    st.ColorsPageShown = ColorsLoaded();
    st.NeedAssoc = FFlagNeedAssoc;
    RunPreferencesOk(s, st);
}

// Opens a new modal dialog that deletes itself on close; the wait cursor set here is restored by
// showEvent. A requested page is selected before showing, and the remembered page is reset to 0 so
// that showEvent does not override the request.
void ShowPreferences(TEnvironment &Env, QWidget *Owner, const QString &Page)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    auto *d = new TfmPreferences(Env, Owner);
    d->setAttribute(Qt::WA_DeleteOnClose);
    CurrentPreferences = d;
    if (!Page.isEmpty()) {
        d->SelectPage(Page);
        if (TDataMain *data = DataMainModule())
            data->MemLastPrefPage = 0;
    }
    d->exec();
}
