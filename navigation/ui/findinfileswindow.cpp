#include "findinfileswindow.h"
#include "openfiledialog.h"
#include "services.h"

#include "outputpanel.h"
#include "projects.h"
#include "replacepromptform.h"

#include "appsettings.h"
#include "childform.h"
#include "childformmanager.h"
#include "cmd_codetools.h"
#include "constants.h"
#include "dataactions.h"
#include "mainform.h"
#include "paths.h"
#include "popuppanel.h"
#include "programfolder.h"
#include "qf_editor.h"
#include "regexprocs.h"
#include "storedlists.h"
#include "uiservices.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QDockWidget>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// A QPointer, so it becomes null by itself when the window is destroyed; Instance() returns it.
QPointer<TfmFindInFiles> TheWindow;
// The limit passed to AddToRecentList for the find, replace, folder and filter histories.
constexpr int MaxHistory = 10;
const QString Caption = QStringLiteral("Find in Files");

// Settings key of one recent list, ProductKey + "MRU\" + Name; for example Name "FindFilter" gives
// ProductKey followed by "MRU\FindFilter".
QString Key(const char *Name) { return ProductKey + QStringLiteral("MRU\\") + QString::fromLatin1(Name); }

// Copies the drop-down entries in order; typed edit text that was never added as an item is not
// included.
QStringList ComboItems(const QComboBox *Box)
{
    QStringList out;
    for (int i = 0; i < Box->count(); ++i)
        out << Box->itemText(i);
    return out;
}

// Replaces the entries but keeps the typed text; the signal blocker stops clear() and
// setEditText() from firing editTextChanged, so ReEnable and the other handlers do not run on the
// intermediate empty text.
void SetComboItems(QComboBox *Box, const QStringList &Items)
{
    const QString text = Box->currentText();
    const QSignalBlocker block(Box);
    Box->clear();
    Box->addItems(Items);
    Box->setEditText(text);
}

// Strips every trailing '/' but keeps a lone root: "/home/me//" gives "/home/me", while "/" stays
// "/". Backslashes are left alone.
QString WithoutTrailingSlash(QString Path)
{
    while (Path.size() > 1 && Path.endsWith(u'/'))
        Path.chop(1);
    return Path;
}

} // namespace

TfmFindInFiles *TfmFindInFiles::Instance() { return TheWindow; }

// A Qt::Dialog that stays on top of the main window; the constructor registers itself in TheWindow
// first, so Instance() works during construction.
TfmFindInFiles::TfmFindInFiles(QWidget *MainWindow) : QWidget(MainWindow, Qt::Dialog | Qt::WindowStaysOnTopHint)
{
    TheWindow = this;
    setObjectName(QStringLiteral("fmFindInFiles"));
    setWindowTitle(Caption);
    auto *grid = new QGridLayout(this);

    auto *lblFind = new QLabel(QStringLiteral("&Search for:"), this);
    edFind = new QLineEdit(this);
    edFind->setObjectName(QStringLiteral("edFind"));
    // Multi-line twin of edFind; AlignControls shows exactly one of the pair. NoWrap keeps each
    // line of the pattern on its own row.
    edFind2 = new QPlainTextEdit(this);
    edFind2->setObjectName(QStringLiteral("edFind2"));
    edFind2->setLineWrapMode(QPlainTextEdit::NoWrap);
    lblFind->setBuddy(edFind);
    // Opens the saved-search menu built further down (see the btnRegexpr connection).
    btnRegexpr = new QToolButton(this);
    btnRegexpr->setText(QStringLiteral("..."));
    lblReplace = new QLabel(QStringLiteral("Replace wi&th:"), this);
    edReplace = new QLineEdit(this);
    edReplace->setObjectName(QStringLiteral("edReplace"));
    edReplace2 = new QPlainTextEdit(this);
    edReplace2->setObjectName(QStringLiteral("edReplace2"));
    edReplace2->setLineWrapMode(QPlainTextEdit::NoWrap);
    lblReplace->setBuddy(edReplace);
    grid->addWidget(lblFind, 0, 0);
    grid->addWidget(edFind, 0, 1);
    grid->addWidget(edFind2, 1, 1);
    grid->addWidget(btnRegexpr, 0, 2);
    grid->addWidget(lblReplace, 2, 0);
    grid->addWidget(edReplace, 2, 1);
    grid->addWidget(edReplace2, 3, 1);

    rbFolder = new QRadioButton(QStringLiteral("Folder"), this);
    rbProject = new QRadioButton(QStringLiteral("Current project"), this);
    // Folder scope is the default; choosing the project locks the folder box to the project root
    // through ApplyFindInProject.
    rbFolder->setChecked(true);
    auto *scope = new QHBoxLayout;
    scope->addWidget(rbFolder);
    scope->addWidget(rbProject);
    scope->addStretch();
    grid->addLayout(scope, 4, 1);
    auto *lblDir = new QLabel(QStringLiteral("&Look in:"), this);
    edDirectory = new QComboBox(this);
    edDirectory->setObjectName(QStringLiteral("edDirectory"));
    edDirectory->setEditable(true);
    // NoInsert: typed folders join the list only through btnFindClick, which adds them with
    // AddToRecentList.
    edDirectory->setInsertPolicy(QComboBox::NoInsert);
    lblDir->setBuddy(edDirectory);
    btnBrowse = new QToolButton(this);
    btnBrowse->setText(QStringLiteral("..."));
    btnBrowse->setToolTip(QStringLiteral("Browse"));
    grid->addWidget(lblDir, 5, 0);
    grid->addWidget(edDirectory, 5, 1);
    grid->addWidget(btnBrowse, 5, 2);
    cbSubfolders = new QCheckBox(QStringLiteral("Look in s&ubfolders"), this);
    cbSubfolders->setChecked(true);
    grid->addWidget(cbSubfolders, 6, 1);
    auto *lblFilter = new QLabel(QStringLiteral("F&ile filter:"), this);
    edFilter = new QComboBox(this);
    edFilter->setObjectName(QStringLiteral("edFilter"));
    edFilter->setEditable(true);
    edFilter->setInsertPolicy(QComboBox::NoInsert);
    // Default filter; InitiateControlValues replaces it with the first saved filter when any is
    // stored.
    edFilter->setEditText(QStringLiteral("*.*"));
    lblFilter->setBuddy(edFilter);
    auto *filterRow = new QHBoxLayout;
    filterRow->addWidget(edFilter, 1);
    filterRow->addWidget(new QLabel(QStringLiteral("(separate with ;)"), this));
    grid->addWidget(lblFilter, 7, 0);
    grid->addLayout(filterRow, 7, 1);

    pnlOptions = new QWidget(this);
    auto *opts = new QGridLayout(pnlOptions);
    opts->setContentsMargins(0, 0, 0, 0);
    cbMatchCase = new QCheckBox(QStringLiteral("&Case sensitive"), pnlOptions);
    cbWholeWord = new QCheckBox(QStringLiteral("&Whole words"), pnlOptions);
    cbRegExpr = new QCheckBox(QStringLiteral("Reg&ular expressions"), pnlOptions);
    cbPresCase = new QCheckBox(QStringLiteral("&Preserve case"), pnlOptions);
    cbAdvResults = new QCheckBox(QStringLiteral("&Detailed results"), pnlOptions);
    opts->addWidget(cbMatchCase, 0, 0);
    opts->addWidget(cbWholeWord, 1, 0);
    opts->addWidget(cbRegExpr, 2, 0);
    opts->addWidget(cbPresCase, 0, 1);
    opts->addWidget(cbAdvResults, 1, 1);
    grid->addWidget(pnlOptions, 8, 1);
    cbClose = new QCheckBox(QStringLiteral("Cl&ose when the search is completed"), this);
    grid->addWidget(cbClose, 9, 1);

    auto *buttons = new QVBoxLayout;
    btnFind = new QPushButton(QStringLiteral("&Find"), this);
    btnFind->setObjectName(QStringLiteral("btnFind"));
    btnFind->setDefault(true);
    btnReplace = new QPushButton(QStringLiteral("&Replace"), this);
    btnReplace->setObjectName(QStringLiteral("btnReplace"));
    btnReplaceAll = new QPushButton(QStringLiteral("Replace &All"), this);
    btnReplaceAll->setObjectName(QStringLiteral("btnReplaceAll"));
    btnMulti = new QPushButton(QStringLiteral("Multi Line"), this);
    btnClose = new QPushButton(QStringLiteral("Close"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    btnHelp = new QPushButton(QStringLiteral("Help"), this);
    connect(btnHelp, &QPushButton::clicked, this, [] { OpenWebUrl(FindInFilesHelpUrl()); });
    CircularProgress = new QProgressBar(this);
    // A range of 0..0 makes QProgressBar show a busy indicator without a percentage; SetBusy shows
    // it only during a run.
    CircularProgress->setRange(0, 0);
    CircularProgress->setMaximumHeight(8);
    CircularProgress->hide();
    for (QWidget *b : std::initializer_list<QWidget *>{btnFind, btnReplace, btnReplaceAll, btnMulti, btnClose,
                                                       btnHelp, CircularProgress})
        buttons->addWidget(b);
    buttons->addStretch();
    grid->addLayout(buttons, 0, 3, 10, 1);
    // Disabled until ReEnable sees both a find text and a folder.
    for (QPushButton *b : {btnFind, btnReplace, btnReplaceAll})
        b->setEnabled(false);

    FPump = new QTimer(this);
    // Results are polled on the GUI thread every 50 ms, so Deliver touches widgets only from here.
    // StartRun starts the timer and FinishRun stops it.
    FPump->setInterval(50);
    connect(FPump, &QTimer::timeout, this, &TfmFindInFiles::Pump);

    connect(btnFind, &QPushButton::clicked, this, [this] { btnFindClick(btnFind); });
    connect(btnReplace, &QPushButton::clicked, this, [this] { btnFindClick(btnReplace); });
    connect(btnReplaceAll, &QPushButton::clicked, this, [this] { btnFindClick(btnReplaceAll); });
    // During a run, Close acts as Cancel and leaves the window open; Pump then finishes the run on
    // its next tick.
    connect(btnClose, &QPushButton::clicked, this, [this] {
        if (Running())
            FRun->Cancel();
        else
            close();
    });
    connect(btnMulti, &QPushButton::clicked, this, [this] {
        // A visible single-line box means the window is in single-line mode, so the click switches
        // to multi-line, and back again otherwise; Replace picks the replace or the find variant.
        const bool multi = edFind->isVisible();
        AlignControls(Replace ? (multi ? TSearchDialogLayout::sdlMultiReplace : TSearchDialogLayout::sdlSingleReplace)
                              : (multi ? TSearchDialogLayout::sdlMultiFind : TSearchDialogLayout::sdlSingleFind));
    });
    connect(btnBrowse, &QToolButton::clicked, this, [this] {
        const QString dir = TFileChooser::ChooseFolder(this, QStringLiteral("Select Folder:"),
                                                             edDirectory->currentText());
        // An empty result (the chooser cancelled) leaves the folder text unchanged.
        if (!dir.isEmpty())
            edDirectory->setEditText(WithoutTrailingSlash(dir));
        edDirectory->setFocus();
    });
    // Passing true also replaces the filter with the project's file types; without a valid project
    // the window falls back to Folder.
    connect(rbProject, &QRadioButton::clicked, this, [this] { ApplyFindInProject(true); });
    connect(rbFolder, &QRadioButton::clicked, this, [this] {
        // Clearing the flag stops InitiateControlValues from re-checking rbProject on the next
        // show.
        FindCurrentProjectPreselected = false;
        edDirectory->setEnabled(true);
        btnBrowse->setEnabled(true);
        ReEnable();
    });
    // Shared settings, read back into the checkboxes by InitiateControlValues on every show.
    connect(cbClose, &QCheckBox::clicked, this, [](bool On) { CloseFindInFiles = On; });
    connect(cbAdvResults, &QCheckBox::clicked, this, [](bool On) { FindAdvanced = On; });
    for (QLineEdit *e : {edFind})
        connect(e, &QLineEdit::textChanged, this, [this] { ReEnable(); });
    connect(edFind2, &QPlainTextEdit::textChanged, this, [this] { ReEnable(); });
    connect(edDirectory, &QComboBox::editTextChanged, this, [this] { ReEnable(); });
    // Enter in either line edit always runs Find, never Replace.
    connect(edFind, &QLineEdit::returnPressed, this, [this] { btnFindClick(btnFind); });
    connect(edReplace, &QLineEdit::returnPressed, this, [this] { btnFindClick(btnFind); });

    // The saved-search menu.
    auto *menu = new QMenu(this);
    QAction *save = menu->addAction(QStringLiteral("Save Search..."));
    QAction *edit = menu->addAction(QStringLiteral("Edit Saved Searches..."));
    // Rebuilds the menu from TfmFind's saved searches, but only while a TfmFind exists. Choosing
    // an entry loads it under FlagLockDropDown, so the textChanged handlers do not roll the
    // history down over the loaded text.
    auto rebuild = [this, menu] {
        if (TfmFind *f = TfmFind::Instance())
            f->LoadPopupValues(menu, [this](int Tag) {
                FlagLockDropDown = true;
                TfmFind::Instance()->LoadSavedSearch(Tag, edFind, edFind2, edReplace, edReplace2, cbMatchCase,
                                                     cbWholeWord, cbRegExpr, cbPresCase);
                FlagLockDropDown = false;
            });
    };
    // The saved search counts as a replace when either replace box is visible.
    connect(save, &QAction::triggered, this, [this, rebuild] {
        if (TfmFind *f = TfmFind::Instance())
            f->SaveSearch(VisibleFindText(), edReplace->isVisible() || edReplace2->isVisible(), VisibleReplaceText(),
                          cbMatchCase->isChecked(), cbWholeWord->isChecked(), cbRegExpr->isChecked(),
                          cbPresCase->isChecked());
        rebuild();
    });
    connect(edit, &QAction::triggered, this, [this, rebuild] {
        if (TfmFind *f = TfmFind::Instance())
            f->EditSavedSearches(this);
        rebuild();
    });
    connect(btnRegexpr, &QToolButton::clicked, this, [this, menu, rebuild] {
        // Rebuilt before every popup so that edits made to the saved searches elsewhere show up;
        // the menu opens just below the button.
        rebuild();
        menu->popup(btnRegexpr->mapToGlobal(QPoint(0, btnRegexpr->height())));
    });

    // The history drop-downs: typing rolls the history down filtered by the
    // text, Down arrow rolls all of it down.
    popFind = new TPopupLookupPanel(this);
    // OnRollUp fires when a panel closes; Selected is false when it was dismissed without a
    // choice.
    popReplace = new TPopupLookupPanel(this);
    popFind->OnRollUp = [this](TPopupPanel *, bool Selected) { ApplyHistoryChoice(popFind, Selected); };
    popReplace->OnRollUp = [this](TPopupPanel *, bool Selected) { ApplyHistoryChoice(popReplace, Selected); };
    connect(edFind, &QLineEdit::textChanged, this, [this](const QString &Text) {
        // Rolls down only for typing by the user (window shown, box focused); text set by code
        // under FlagLockDropDown is ignored.
        if (isVisible() && edFind->isVisible() && !FlagLockDropDown && edFind->hasFocus())
            RollDownHistory(popFind, edFind, &Text);
    });
    connect(edReplace, &QLineEdit::textChanged, this, [this](const QString &Text) {
        if (isVisible() && edReplace->isVisible() && !FlagLockDropDown && edReplace->hasFocus())
            RollDownHistory(popReplace, edReplace, &Text);
    });
    // The filter catches the Down key in both line edits (see eventFilter).
    edFind->installEventFilter(this);
    edReplace->installEventFilter(this);

    AlignControls(TSearchDialogLayout::sdlSingleFind);
    // Fixed width of 620; the height follows the single-find layout.
    resize(620, sizeHint().height());
}

// FHistoryBox records which box opened the panel (this window's or the docked bar's) so that
// ApplyHistoryChoice writes the choice back there. Items are copied from the history on every
// roll-down, so the newest entries are included.
void TfmFindInFiles::RollDownHistory(TPopupLookupPanel *Panel, QLineEdit *Box, const QString *Filter)
{
    FHistoryBox = Box;
    Panel->Items = Panel == popFind ? FindHistory : ReplaceHistory;
    if (Filter)
        Panel->RollDownFilter(Box, Box, *Filter);
    else
        Panel->RollDownList(Box, Box);
}

void TfmFindInFiles::ApplyHistoryChoice(TPopupLookupPanel *Panel, bool Selected)
{
    // A dismissal or an empty selection changes nothing.
    if (!Selected || Panel->Selection().isEmpty())
        return;
    const QString text = Panel->Selection();
    const bool findBox = Panel == popFind;
    // Falls back to this window's box of the same kind when no box was recorded or the recorded
    // box has been destroyed.
    QList<QLineEdit *> boxes = {FHistoryBox ? FHistoryBox.data() : (findBox ? edFind : edReplace)};
    // With docked search the bar's matching box gets the text too, unless it is already the
    // target.
    if (FindDocked && Bar && !boxes.contains(findBox ? Bar->edFind : Bar->edReplace))
        boxes << (findBox ? Bar->edFind : Bar->edReplace);
    // The lock stops setText from reopening the history panel through the textChanged handlers.
    FlagLockDropDown = true;
    for (QLineEdit *box : boxes) {
        box->setText(text);
        box->selectAll();
    }
    FlagLockDropDown = false;
}

bool TfmFindInFiles::eventFilter(QObject *Watched, QEvent *Event)
{
    // Down is consumed, so the line edit does not act on it, and the whole history is shown
    // unfiltered.
    if (Event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(Event)->key() == Qt::Key_Down
        && (Watched == edFind || Watched == edReplace)) {
        RollDownHistory(Watched == edFind ? popFind : popReplace, static_cast<QLineEdit *>(Watched), nullptr);
        return true;
    }
    return QWidget::eventFilter(Watched, Event);
}

TfmFindInFiles::~TfmFindInFiles()
{
    // Waits for the worker threads before the widgets they report into are destroyed. TheWindow is
    // cleared only when it still points here.
    CancelAndJoin();
    if (TheWindow == this)
        TheWindow = nullptr;
}

bool TfmFindInFiles::Running() const { return FRun != nullptr; }

void TfmFindInFiles::CancelAndJoin()
{
    // Nothing to do without a run. Otherwise cancel, wait, then let FinishRun list what was found
    // and restore the controls.
    if (!FRun)
        return;
    FRun->Cancel();
    FRun->Wait();
    FinishRun();
}

QString TfmFindInFiles::VisibleFindText() const
{
    // isVisibleTo works while the window is hidden. The single-line box wins unless only the
    // multi-line one is shown.
    return edFind->isVisibleTo(this) || !edFind2->isVisibleTo(this) ? edFind->text() : edFind2->toPlainText();
}

QString TfmFindInFiles::VisibleReplaceText() const
{
    return edReplace->isVisibleTo(this) || !edReplace2->isVisibleTo(this) ? edReplace->text()
                                                                           : edReplace2->toPlainText();
}

// Maps the layout to two switches: multi-line and replace. For example, sdlMultiReplace shows
// edFind2 and edReplace2 and hides edFind and edReplace.
void TfmFindInFiles::AlignControls(TSearchDialogLayout Layout)
{
    CurrentLayout = Layout;
    const bool multi = Layout == TSearchDialogLayout::sdlMultiFind || Layout == TSearchDialogLayout::sdlMultiReplace;
    const bool replace =
        Layout == TSearchDialogLayout::sdlSingleReplace || Layout == TSearchDialogLayout::sdlMultiReplace;
    edFind->setVisible(!multi);
    edFind2->setVisible(multi);
    edReplace->setVisible(replace && !multi);
    edReplace2->setVisible(replace && multi);
    lblReplace->setVisible(replace);
    btnReplace->setVisible(replace);
    btnReplaceAll->setVisible(replace);
    cbPresCase->setVisible(true);
    btnMulti->setText(multi ? QStringLiteral("Single Line") : QStringLiteral("Multi Line"));
    // Focus is moved only while the window is shown.
    if (isVisible())
        (multi ? static_cast<QWidget *>(edFind2) : edFind)->setFocus();
    ReEnable();
}

void TfmFindInFiles::ReEnable()
{
    // For example, find text "foo" with an empty folder disables all three run buttons; a running
    // search disables them whatever the inputs.
    const bool can = !VisibleFindText().isEmpty() && !edDirectory->currentText().isEmpty() && !Running();
    btnFind->setEnabled(can);
    btnReplace->setEnabled(can);
    btnReplaceAll->setEnabled(can);
    // The docked bar mirrors this state through its own ReEnable.
    if (Bar)
        Bar->ReEnable();
}

void TfmFindInFiles::InitiateControlValues()
{
    // Each list is loaded only while it is empty. The method runs on every show, but the stored
    // lists are read once; in-memory additions are kept after that.
    if (FindHistory.isEmpty())
        LoadRecentList(FindHistory, Key("FindInFiles"), false);
    if (ReplaceHistory.isEmpty())
        LoadRecentList(ReplaceHistory, Key("ReplaceInFiles"), false);
    if (edDirectory->count() == 0) {
        QStringList dirs;
        LoadRecentList(dirs, Key("FindDirectory"), false);
        SetComboItems(edDirectory, dirs);
    }
    if (edFilter->count() == 0) {
        QStringList filters;
        LoadRecentList(filters, Key("FindFilter"), false);
        SetComboItems(edFilter, filters);
        if (!filters.isEmpty())
            edFilter->setEditText(filters.first());
    }
    if (edDirectory->currentText().isEmpty()) {
        // With no folder typed, the active document's folder is proposed; documents without a
        // name, or whose name starts with '*', are skipped.
        if (TChildForm *w = DocumentManager().ActiveChild(); w && !w->FName.isEmpty() && !w->FName.startsWith(u'*'))
            edDirectory->setEditText(WithoutTrailingSlash(QFileInfo(w->FName).absolutePath()));
    }
    cbClose->setChecked(CloseFindInFiles);
    cbAdvResults->setChecked(FindAdvanced);
    // rbProject is re-checked only when the project scope was preselected, a project is selected,
    // and the last search was not a folder search.
    if (FindCurrentProjectPreselected && !SelectedProject.isEmpty() && !LastSearchedFolder)
        rbProject->setChecked(true);
}

void TfmFindInFiles::SaveHistories()
{
    SaveRecentListIfAny(FindHistory, Key("FindInFiles"), false);
    SaveRecentListIfAny(ReplaceHistory, Key("ReplaceInFiles"), false);
    // Folder and filter lists are saved from the combo items, so typed text that was never run is
    // not saved.
    SaveRecentListIfAny(ComboItems(edDirectory), Key("FindDirectory"), false);
    SaveRecentListIfAny(ComboItems(edFilter), Key("FindFilter"), false);
}

// MustSetFilter is true for a click on rbProject and false on show, so reopening the window keeps
// a filter the user edited.
void TfmFindInFiles::ApplyFindInProject(bool MustSetFilter)
{
    FindCurrentProjectPreselected = rbProject->isChecked();
    if (rbProject->isChecked()) {
        TProjectFolder p;
        // Without a loadable project the user is told, and the scope reverts to Folder with the
        // folder controls enabled again.
        if (LoadProjectFolder(SelectedProject, p)) {
            edDirectory->setEnabled(false);
            btnBrowse->setEnabled(false);
            edDirectory->setEditText(WithoutTrailingSlash(p.RootFolder));
            if (MustSetFilter)
                edFilter->setEditText(p.FileTypes);
        } else {
            TfmFind::Inform(this, QApplication::applicationName(),
                            QStringLiteral("There is no project selected. Please select a valid project from the "
                                           "Project menu."));
            rbFolder->setChecked(true);
            edDirectory->setEnabled(true);
            btnBrowse->setEnabled(true);
        }
    }
    ReEnable();
}

void TfmFindInFiles::ShowMode(bool ReplaceMode)
{
    Replace = ReplaceMode;
    // Keeps the current single- or multi-line state and only switches between find and replace.
    const bool multi = edFind2->isVisibleTo(this);
    AlignControls(Replace ? (multi ? TSearchDialogLayout::sdlMultiReplace : TSearchDialogLayout::sdlSingleReplace)
                          : (multi ? TSearchDialogLayout::sdlMultiFind : TSearchDialogLayout::sdlSingleFind));
    if (isVisible()) {
        raise();
        activateWindow();
        return;
    }
    show();
}

void TfmFindInFiles::showEvent(QShowEvent *Event)
{
    QWidget::showEvent(Event);
    // Histories and defaults are loaded before the find box is seeded from the caret.
    InitiateControlValues();
    QWidget *box = edFind->isVisible() ? static_cast<QWidget *>(edFind) : edFind2;
    // The caret text goes into both boxes under the drop-down lock; text containing '\r' moves a
    // single-line window to the multi-line layout.
    if (!DoNotInitializeSearchField) {
        const QString t = GetFindTextAtCaret();
        if (!t.isEmpty()) {
            FlagLockDropDown = true;
            edFind->setText(t);
            edFind2->setPlainText(t);
            FlagLockDropDown = false;
            if (t.contains(u'\r') && edFind->isVisible())
                AlignControls(Replace ? TSearchDialogLayout::sdlMultiReplace : TSearchDialogLayout::sdlMultiFind);
        }
    }
    box->setFocus();
    edFind->selectAll();
    ReEnable();
    // Refreshes the project folder on every show without replacing the filter.
    ApplyFindInProject(false);
}

void TfmFindInFiles::closeEvent(QCloseEvent *Event)
{
    // Cancels without waiting; Pump still finishes the run through FinishRun after the window has
    // closed.
    if (Running())
        FRun->Cancel();
    QWidget::closeEvent(Event);
}

void TfmFindInFiles::keyPressEvent(QKeyEvent *Event)
{
    // Escape behaves like the Close/Cancel button.
    if (Event->key() == Qt::Key_Escape) {
        if (Running())
            FRun->Cancel();
        else
            close();
        return;
    }
    QWidget::keyPressEvent(Event);
}

// Order matters: nothing while a run is active, then the Replace All confirmation, then input
// checks, then history updates, then the search itself. Without an AskYesNo hook, Replace All runs
// without asking.
void TfmFindInFiles::btnFindClick(QObject *Sender)
{
    if (Running())
        return;
    const TSearchType type = Sender == btnReplaceAll ? TSearchType::stReplaceAll
                             : Sender == btnReplace  ? TSearchType::stReplace
                                                     : TSearchType::stFind;
    if (type == TSearchType::stReplaceAll && AskYesNo
        && !AskYesNo(QStringLiteral("Replace in Files"),
                     QStringLiteral("This operation may potentially change many files on your disk.\r\n\r\n"
                                    "Are you sure you want to perform Replace All operation?")))
        return;
    if (VisibleFindText().isEmpty() || edDirectory->currentText().isEmpty())
        return;
    // A missing folder stops here with a message, before anything is added to the histories.
    if (!QFileInfo(edDirectory->currentText()).isDir()) {
        TfmFind::Inform(this, Caption,
                        QStringLiteral("The specified folder does not exist. Please specify valid folder and try "
                                       "again."));
        edDirectory->setFocus();
        return;
    }
    // Histories are updated only in single-line mode; multi-line text is never added. The replace
    // text is added even for a plain Find.
    if (edFind->isVisible() || !edFind2->isVisible()) {
        const QString find = edFind->text(), repl = edReplace->text();
        AddToRecentList(FindHistory, find, MaxHistory);
        AddToRecentList(ReplaceHistory, repl, MaxHistory);
    }
    // The folder and filter that are about to run move into their drop-downs through
    // AddToRecentList, and the typed text is put back afterwards.
    QStringList dirs = ComboItems(edDirectory), filters = ComboItems(edFilter);
    const QString dir = edDirectory->currentText(), filter = edFilter->currentText();
    AddToRecentList(dirs, dir, MaxHistory);
    AddToRecentList(filters, filter, MaxHistory);
    SetComboItems(edDirectory, dirs);
    SetComboItems(edFilter, filters);
    edDirectory->setEditText(dir);
    edFilter->setEditText(filter);
    ExecuteSearch(type);
}

// Locks the inputs during a run and swaps Close for Cancel. The folder box and Browse stay
// disabled in project scope even after the run; ReEnable handles the run buttons.
void TfmFindInFiles::SetBusy(bool Busy)
{
    CircularProgress->setVisible(Busy);
    btnClose->setText(Busy ? QStringLiteral("Cancel") : QStringLiteral("Close"));
    for (QWidget *w : std::initializer_list<QWidget *>{btnBrowse, cbSubfolders, pnlOptions, edFind, edFind2,
                                                       edReplace, edReplace2, edFilter})
        w->setEnabled(!Busy);
    edDirectory->setEnabled(!Busy && !rbProject->isChecked());
    btnBrowse->setEnabled(!Busy && !rbProject->isChecked());
    ReEnable();
}

void TfmFindInFiles::ExecuteSearch(TSearchType SearchType)
{
    // The Last* fields keep the settings of the latest run for other code to read.
    LastSearch = VisibleFindText();
    LastReplace = VisibleReplaceText();
    LastMatchCase = cbMatchCase->isChecked();
    LastPresCase = cbPresCase->isChecked();
    LastRegExpr = cbRegExpr->isChecked();
    // Whole words apply only when WholeWordEligible accepts the text, and never together with
    // regular expressions.
    LastWholeWord = cbWholeWord->isChecked() && WholeWordEligible(LastSearch);
    LastSearchedFolder = rbFolder->isChecked();

    TFifOptions o;
    o.Folder = WithoutTrailingSlash(edDirectory->currentText());
    o.Masks = edFilter->currentText();
    o.Subfolders = cbSubfolders->isChecked();
    o.Search = LastSearch;
    o.Replace = LastReplace;
    o.MatchCase = LastMatchCase;
    o.WholeWord = LastWholeWord && !LastRegExpr;
    o.PreserveCase = LastPresCase;
    o.RegExpr = LastRegExpr;
    o.Detailed = cbAdvResults->isChecked();
    o.Type = SearchType;
    // Project scope adds the project's exclude filters, with the project root as their base.
    if (rbProject->isChecked()) {
        TProjectFolder p;
        if (LoadProjectFolder(SelectedProject, p)) {
            o.ExcludeFilters = p.ExcludeFilters;
            o.ExcludeBase = WithoutTrailingSlash(p.RootFolder);
        }
    }
    if (TfmFind *f = TfmFind::Instance())
        f->Store.AddRecentFind(LastSearch, SearchType != TSearchType::stFind, LastReplace, LastMatchCase,
                               cbWholeWord->isChecked(), LastRegExpr, LastPresCase);
    // The results pane is reset for Find and Replace only; Replace All reports through a message
    // and the skipped list instead.
    if (SearchType != TSearchType::stReplaceAll)
        if (TpnOutput *out = Output ? Output() : nullptr)
            out->Initialize2(TOutputPaneItems::opiFindResults, 0);
    FTodo = false;
    StartRun(o, SearchType);
}

// Cached after the first read; an empty result is read again on the next call.
QString TfmFindInFiles::ProgramTodoPattern()
{
    if (TodoPattern.isEmpty())
        TodoPattern = ReadTodoPattern(ProgramDataFolder());
    return TodoPattern;
}

// Ignored while a run is active. The window is hidden and the commands are disabled until
// FinishRun, or a failed StartRun, re-enables them. The scan covers the whole project tree, case
// sensitive.
void TfmFindInFiles::ToDoSearch(const TProjectFolder &Project)
{
    if (Running())
        return;
    hide();
    if (EnableCommands)
        EnableCommands(false);
    if (TpnOutput *out = Output ? Output() : nullptr)
        out->Initialize2(TOutputPaneItems::opiTodo, 0);
    TFifOptions o;
    o.Folder = WithoutTrailingSlash(Project.RootFolder);
    o.Masks = Project.FileTypes;
    o.Subfolders = true;
    o.Search = ProgramTodoPattern();
    o.MatchCase = true;
    o.Todo = true;
    o.ExcludeFilters = Project.ExcludeFilters;
    o.ExcludeBase = o.Folder;
    FTodo = true;
    StartRun(o, TSearchType::stFind);
}

// Resets the counters for the new run. An invalid regular expression throws from Start; the run is
// then discarded, the message is shown, the commands come back, and the pane gets status 3 then 0,
// the same pair FinishRun posts for a run with no listed files.
void TfmFindInFiles::StartRun(const TFifOptions &Options, TSearchType SearchType)
{
    FRunType = SearchType;
    FReplaced = 0;
    FSkipped.clear();
    FRun = std::make_unique<TFindInFilesRun>();
    try {
        FRun->Start(Options);
    } catch (const PcreRegexError &) {
        FRun.reset();
        ShowRegexInvalidMessage(winId());
        if (FTodo && EnableCommands)
            EnableCommands(true);
        if (TpnOutput *out = Output ? Output() : nullptr) {
            out->vstAddLoadTree_UpdateStatus(0, 0, 3);
            out->vstAddLoadTree_UpdateStatus(0, 0, 0);
        }
        return;
    }
    // Reset only once Start has succeeded; then the inputs are locked and polling begins.
    FBinary = 0;
    SetBusy(true);
    FPump->start();
}

void TfmFindInFiles::Pump()
{
    if (!FRun)
        return;
    // Poll hands each finished file to Deliver; a false return means the run is done, so it is
    // joined and finished.
    const bool going = FRun->Poll([this](const TFifFileResult &R) { Deliver(R); });
    if (!going) {
        FRun->Wait();
        FinishRun();
    }
}

void TfmFindInFiles::Deliver(const TFifFileResult &R)
{
    TpnOutput *out = Output ? Output() : nullptr;
    // Files omitted so far: the run's own count plus the binary and non-regular files counted
    // here.
    const int omitted = FRun->Omitted() + FBinary;
    auto skip = [&] { FSkipped << R.FileName + QStringLiteral(": ") + R.Reason; };
    // Replace All lists nothing: written files add their replacement counts, and every state other
    // than Written or Searched goes to the skipped list.
    if (FRunType == TSearchType::stReplaceAll) {
        switch (R.State) {
        case TFifFileState::Written: FReplaced += R.Replacements; break;
        case TFifFileState::Searched: break;
        default: skip(); break;
        }
        return;
    }
    switch (R.State) {
    // Binary and non-regular files are counted silently and never listed.
    case TFifFileState::Binary:
    case TFifFileState::NotRegular:
        ++FBinary;
        return;
    case TFifFileState::Unreadable:
        if (out)
            out->CountUnreadable();
        if (FTodo && out)
            out->vstLoadTodo_UpdateStatus(omitted, 0, 1);
        else if (out)
            out->vstAddLoadTree_UpdateStatus(omitted, 0, 3);
        return;
    // A file that hit the match limit is noted as skipped, but its matches are still listed below.
    case TFifFileState::MatchLimit: skip(); break;
    default: break;
    }
    if (!out)
        return;
    if (FTodo) {
        out->vstLoadTodo_UpdateStatus(omitted, R.MatchCount, 1);
        if (R.MatchCount > 0)
            out->vstLoadTodo_AddResults(R.FileName, R.Matches);
        return;
    }
    out->vstAddLoadTree_UpdateStatus(omitted, R.MatchCount, 1);
    if (R.MatchCount > 0)
        out->vstAddLoadTree_FindResults(R.FileName, R.Matches, R.MatchCount, cbAdvResults->isChecked(),
                                        FRunType != TSearchType::stFind, FRunType == TSearchType::stFind ? 4 : 5);
}

// Safe to reach twice (CancelAndJoin, then Pump): the second call finds FRun null and returns.
void TfmFindInFiles::FinishRun()
{
    if (!FRun)
        return;
    FPump->stop();
    // Whatever finished before a cancel is still listed.
    FRun->Poll([this](const TFifFileResult &R) { Deliver(R); });
    const int omitted = FRun->Omitted() + FBinary;
    const int listed = FRun->Listed();
    // FRun is reset before SetBusy, so Running() is false and ReEnable can enable the run buttons
    // again.
    FRun.reset();
    TpnOutput *out = Output ? Output() : nullptr;
    // Replace All shows the replacement total and, if any files were skipped, lists them into a
    // freshly initialized pane.
    if (FRunType == TSearchType::stReplaceAll) {
        TfmFind::Inform(this, Caption, QStringLiteral("%1 replacements were made.").arg(FReplaced));
        if (out && !FSkipped.isEmpty()) {
            out->Initialize();
            for (const QString &s : std::as_const(FSkipped))
                out->AddLine(s, 1);
        }
    } else if (out) {
        // With no listed files, status 3 is posted before the closing status 0; a to-do run gets
        // status 0 on both its own list and the find tree.
        if (listed == 0) {
            if (FTodo)
                out->vstLoadTodo_UpdateStatus(omitted, 0, 3);
            else
                out->vstAddLoadTree_UpdateStatus(omitted, 0, 3);
        }
        if (FTodo)
            out->vstLoadTodo_UpdateStatus(omitted, 0, 0);
        out->vstAddLoadTree_UpdateStatus(omitted, 0, 0);
        if (!FSkipped.isEmpty())
            TfmFind::Inform(this, Caption,
                            QStringLiteral("These files could not be searched:\r\n") + FSkipped.join(QStringLiteral("\r\n")));
    }
    SetBusy(false);
    if (FTodo && EnableCommands)
        EnableCommands(true);
    // Closes when the option is checked, except after a to-do scan.
    if (!FTodo && cbClose->isChecked())
        close();
    // Replace All may have written files that are open, so the active document's OnActivateTimer
    // is run.
    if (FRunType == TSearchType::stReplaceAll)
        if (TChildForm *w = DocumentManager().ActiveChild())
            w->OnActivateTimer();
    FTodo = false;
    // Emitted last, after the controls are restored and FTodo is cleared.
    emit RunFinished();
}
