/*
 * Implements the docked find-in-files bar, a front for the find-in-files window held in FWindow.
 * Run copies the bar's controls into the window, presses the window's button and copies the
 * window's state back. The copy back happens at once, or, for a run that keeps going, on
 * RunFinished, with SetBusy showing progress and Cancel in the meantime. The bar switches between
 * line boxes and multi-line memos by its height in resizeEvent, and ApplyLayout carries the first
 * line of text across. SetDockHeight asks the dock for a height that allows for its frame and tab
 * bar. FlagLockDropDown is set around programmatic text changes so that no history list rolls
 * down.
 */
#include "findinfileswindow.h"

#include "findbar.h"
#include "openfiledialog.h"
#include "projects.h"

#include "constants.h"
#include "popuppanel.h"
#include "services.h"

#include <QCheckBox>
#include <QAbstractItemView>
#include <QComboBox>
#include <QDockWidget>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

// The grid's columns hold the labels (0, 2), the find and replace boxes (1), the folder and filter
// (3), the run buttons over the progress bar (4), the side toolbar (5) and the undock/help/close
// buttons (6). Row 2 holds the options across columns 0 to 4.
TfmFindInFilesFlat::TfmFindInFilesFlat(TfmFindInFiles &Window, QWidget *Parent) : QWidget(Parent), FWindow(Window)
{
    setObjectName(QStringLiteral("fmFindInFilesFlat"));
    // Every control sits on the container, which never gets smaller than
    // 730 x 90 px: a smaller bar scrolls.
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    Scroller = new QScrollArea(this);
    Scroller->setObjectName(QStringLiteral("Scroller"));
    Scroller->setFrameShape(QFrame::NoFrame);
    // The container grows with the viewport but never below its minimum; a smaller viewport shows
    // scroll bars instead.
    Scroller->setWidgetResizable(true);
    outer->addWidget(Scroller);
    MainContainerPanel = new QWidget;
    MainContainerPanel->setObjectName(QStringLiteral("MainContainerPanel"));
    auto *grid = new QGridLayout(MainContainerPanel);
    grid->setContentsMargins(8, 4, 8, 4);
    grid->setVerticalSpacing(4);
    auto *lblFind = new QLabel(QStringLiteral("&Search for:"), this);
    edFind = new QLineEdit(this);
    edFind->setObjectName(QStringLiteral("edFind"));
    // The memo shares the find row with edFind, and ApplyLayout keeps only one of the two visible.
    edFind2 = new QPlainTextEdit(this);
    edFind2->setLineWrapMode(QPlainTextEdit::NoWrap);
    // Hidden before any size is measured: the single-line layouts come first.
    edFind2->hide();
    lblFind->setBuddy(edFind);
    auto *lblReplace = new QLabel(QStringLiteral("Replace wi&th:"), this);
    edReplace = new QLineEdit(this);
    edReplace->setObjectName(QStringLiteral("edReplace"));
    edReplace2 = new QPlainTextEdit(this);
    edReplace2->setLineWrapMode(QPlainTextEdit::NoWrap);
    edReplace2->hide();
    lblReplace->setBuddy(edReplace);
    btnRegexpr = new QToolButton(this);
    btnRegexpr->setObjectName(QStringLiteral("btnRegexpr"));
    btnRegexpr->setText(QStringLiteral("..."));
    btnRegexpr->setToolTip(QStringLiteral("Saved searches"));
    auto *findBox = new QHBoxLayout;
    findBox->addWidget(edFind, 1);
    findBox->addWidget(edFind2, 1);
    findBox->addWidget(btnRegexpr, 0, Qt::AlignTop);
    grid->addWidget(lblFind, 0, 0, Qt::AlignTop);
    grid->addLayout(findBox, 0, 1);
    grid->addWidget(lblReplace, 1, 0, Qt::AlignTop);
    // edReplace and edReplace2 share one grid cell; their visibility decides which one shows.
    grid->addWidget(edReplace, 1, 1);
    grid->addWidget(edReplace2, 1, 1);
    auto *lblDir = new QLabel(QStringLiteral("&Look in:"), this);
    edDirectory = new QComboBox(this);
    edDirectory->setObjectName(QStringLiteral("edDirectory"));
    edDirectory->setEditable(true);
    edDirectory->setInsertPolicy(QComboBox::NoInsert);
    lblDir->setBuddy(edDirectory);
    btnBrowse = new QToolButton(this);
    btnBrowse->setText(QStringLiteral("..."));
    btnBrowse->setToolTip(QStringLiteral("Browse"));
    auto *dirRow = new QHBoxLayout;
    dirRow->addWidget(edDirectory, 1);
    dirRow->addWidget(btnBrowse);
    grid->addWidget(lblDir, 0, 2, Qt::AlignTop);
    grid->addLayout(dirRow, 0, 3, Qt::AlignTop);
    edFilter = new QComboBox(this);
    edFilter->setEditable(true);
    edFilter->setInsertPolicy(QComboBox::NoInsert);
    edFilter->setEditText(QStringLiteral("*.*"));
    grid->addWidget(new QLabel(QStringLiteral("File filter:"), this), 1, 2, Qt::AlignTop);
    grid->addWidget(edFilter, 1, 3, Qt::AlignTop);

    auto *options = new QHBoxLayout;
    cbMatchCase = new QCheckBox(QStringLiteral("Match case"), this);
    cbWholeWord = new QCheckBox(QStringLiteral("Whole words"), this);
    cbRegEx = new QCheckBox(QStringLiteral("Regex"), this);
    cbPresCase = new QCheckBox(QStringLiteral("Preserve case"), this);
    rbProject = new QCheckBox(QStringLiteral("Current project"), this);
    cbSubfolders = new QCheckBox(QStringLiteral("Look in subfolders"), this);
    cbSubfolders->setChecked(true);
    cbAdvResults = new QCheckBox(QStringLiteral("Detailed results"), this);
    cbAdvResults->setChecked(true);
    for (QWidget *w : std::initializer_list<QWidget *>{cbMatchCase, cbWholeWord, cbRegEx, cbPresCase})
        options->addWidget(w);
    options->addStretch();
    for (QWidget *w : std::initializer_list<QWidget *>{rbProject, cbSubfolders, cbAdvResults})
        options->addWidget(w);
    grid->addLayout(options, 2, 0, 1, 5);

    // The run buttons side by side, so that the single-line bar stays low.
    auto *buttons = new QHBoxLayout;
    btnFind = new QPushButton(QStringLiteral("&Find"), this);
    btnFind->setObjectName(QStringLiteral("btnFind"));
    btnReplace = new QPushButton(QStringLiteral("&Replace"), this);
    btnReplaceAll = new QPushButton(QStringLiteral("Replace &All"), this);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btnCancel->hide();
    CircularProgress = new QProgressBar(this);
    // A 0..0 range makes the progress bar show a busy indicator with no value.
    CircularProgress->setRange(0, 0);
    CircularProgress->setMaximumHeight(6);
    CircularProgress->hide();
    for (QWidget *w : std::initializer_list<QWidget *>{btnFind, btnReplace, btnReplaceAll, btnCancel})
        buttons->addWidget(w);
    grid->addLayout(buttons, 0, 4, Qt::AlignTop);
    grid->addWidget(CircularProgress, 1, 4, Qt::AlignTop);
    auto *side = new QHBoxLayout;
    btnUndock = new QToolButton(this);
    btnUndock->setText(QStringLiteral("Undock"));
    imgClose = new QToolButton(this);
    imgClose->setText(QStringLiteral("x"));
    imgClose->setToolTip(QStringLiteral("Close"));
    btnHelp = new QToolButton(this);
    btnHelp->setObjectName(QStringLiteral("btnHelp"));
    btnHelp->setText(QStringLiteral("?"));
    btnHelp->setToolTip(QStringLiteral("Help"));
    imgClose->setObjectName(QStringLiteral("imgClose"));
    imgClose->setAutoRaise(true);
    // The icon size follows the screen's DPI. The icon itself is drawn on show and on each hover
    // change through UpdateCloseImage, which is why the event filter is installed.
    imgClose->setIconSize(QSize(Scaled(12), Scaled(12)));
    imgClose->installEventFilter(this);
    side->addWidget(btnUndock);
    side->addWidget(btnHelp);
    side->addWidget(imgClose);
    grid->addLayout(side, 0, 6, Qt::AlignTop | Qt::AlignRight);
    // The side toolbar: the document's find and replace, and this bar.
    SideBar = new QToolBar(this);
    SideBar->setObjectName(QStringLiteral("SideBar"));
    SideBar->setOrientation(Qt::Vertical);
    SideBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    SideBar->setStyleSheet(QStringLiteral("QToolButton { padding: 0px 2px; }"));
    tbFind = SideBar->addAction(QStringLiteral("Find"));
    tbFind->setObjectName(QStringLiteral("tbFind"));
    tbFind->setToolTip(QStringLiteral("Find (Ctrl+F)"));
    tbReplace = SideBar->addAction(QStringLiteral("Replace"));
    tbReplace->setObjectName(QStringLiteral("tbReplace"));
    tbReplace->setToolTip(QStringLiteral("Replace (Ctrl+R)"));
    tbReplaceInFiles = SideBar->addAction(QStringLiteral("Replace in Files"));
    tbReplaceInFiles->setObjectName(QStringLiteral("tbReplaceInFiles"));
    // The action stays checked, and its handler re-checks it after each click, since it stands for
    // this bar itself.
    tbReplaceInFiles->setCheckable(true);
    tbReplaceInFiles->setChecked(true);
    grid->addWidget(SideBar, 0, 5, 3, 1, Qt::AlignTop);
    // At least 730 x 90 px, and never so narrow that controls overlap.
    const QSize natural = grid->minimumSize();
    MainContainerPanel->setMinimumSize(std::max(Scaled(730), natural.width()), std::max(Scaled(90), natural.height()));
    Scroller->setWidget(MainContainerPanel);

    // The saved-search menu.
    PopupMenu = new QMenu(this);
    miSaveSearch = PopupMenu->addAction(QStringLiteral("Save Search..."));
    miEditSavedSearches = PopupMenu->addAction(QStringLiteral("Edit Saved Searches..."));
    // The saved-search entries are reloaded each time, just before the menu pops up under the
    // button.
    connect(btnRegexpr, &QToolButton::clicked, this, [this] {
        LoadPopupValues();
        PopupMenu->popup(btnRegexpr->mapToGlobal(QPoint(0, btnRegexpr->height())));
    });
    // Stores the visible texts and the four option boxes through the document's find window, then
    // reloads the menu so the new entry appears.
    connect(miSaveSearch, &QAction::triggered, this, [this] {
        if (TfmFind *f = TfmFind::Instance())
            f->SaveSearch(VisibleFindText(), true, VisibleReplaceText(), cbMatchCase->isChecked(),
                          cbWholeWord->isChecked(), cbRegEx->isChecked(), cbPresCase->isChecked());
        LoadPopupValues();
    });
    connect(miEditSavedSearches, &QAction::triggered, this, [this] {
        if (TfmFind *f = TfmFind::Instance())
            f->EditSavedSearches(this);
        LoadPopupValues();
    });
    connect(tbFind, &QAction::triggered, this, [this] { SideCommand(false); });
    connect(tbReplace, &QAction::triggered, this, [this] { SideCommand(true); });
    connect(tbReplaceInFiles, &QAction::triggered, this, [this] {
        tbReplaceInFiles->setChecked(true);
        if (!RunReplaceInFilesCommand)
            return;
        // The flag is set only while the command runs, so that a re-initialisation of this bar
        // during the command keeps the copied text instead of taking the text at the caret.
        DoNotInitializeSearchField = true;
        ControlsToFindInFilesDialog();
        RunReplaceInFilesCommand();
        DoNotInitializeSearchField = false;
    });

    // The dock height follows a resize once the layout has settled.
    TimerAdjustSize = new QTimer(this);
    TimerAdjustSize->setSingleShot(true);
    TimerAdjustSize->setInterval(1);
    connect(TimerAdjustSize, &QTimer::timeout, this, [this] { AdjustDockHeight(); });
    // Disabled until ReEnable sees a find text and a folder.
    for (QPushButton *b : {btnFind, btnReplace, btnReplaceAll})
        b->setEnabled(false);

    connect(btnFind, &QPushButton::clicked, this, [this] { Run(FWindow.btnFind); });
    connect(btnReplace, &QPushButton::clicked, this, [this] { Run(FWindow.btnReplace); });
    connect(btnReplaceAll, &QPushButton::clicked, this, [this] { Run(FWindow.btnReplaceAll); });
    // Cancel stops the window's run and waits for it; the RunFinished handler set up in Run then
    // restores the bar.
    connect(btnCancel, &QPushButton::clicked, this, [this] { FWindow.CancelAndJoin(); });
    connect(edFind, &QLineEdit::returnPressed, this, [this] { Run(FWindow.btnFind); });
    // Enter in the replace box runs Find as well, not Replace.
    connect(edReplace, &QLineEdit::returnPressed, this, [this] { Run(FWindow.btnFind); });
    // Typing rolls the window's history down under the box, filtered by the
    // text; Down arrow rolls all of it down (eventFilter).
    connect(edFind, &QLineEdit::textChanged, this, [this](const QString &Text) {
        ReEnable();
        if (!FWindow.FlagLockDropDown && edFind->hasFocus())
            FWindow.RollDownHistory(FWindow.popFind, edFind, &Text);
    });
    connect(edReplace, &QLineEdit::textChanged, this, [this](const QString &Text) {
        if (!FWindow.FlagLockDropDown && edReplace->isVisible() && edReplace->hasFocus())
            FWindow.RollDownHistory(FWindow.popReplace, edReplace, &Text);
    });
    for (QWidget *w : std::initializer_list<QWidget *>{edFind, edReplace, edFind2, edReplace2, edDirectory, edFilter})
        w->installEventFilter(this);
    connect(edFind2, &QPlainTextEdit::textChanged, this, [this] {
        ReEnable();
        // Deferred to a later turn of the event loop, so the memos are measured after the edit has
        // been handled.
        QTimer::singleShot(1, this, [this] { ArrangeMemos(); });
    });
    connect(edReplace2, &QPlainTextEdit::textChanged, this,
            [this] { QTimer::singleShot(1, this, [this] { ArrangeMemos(); }); });
    connect(edDirectory, &QComboBox::editTextChanged, this, [this] { ReEnable(); });
    // Ticking the project fills the folder and filter from the selected project, and
    // FindCurrentProjectPreselected remembers the choice.
    connect(rbProject, &QCheckBox::clicked, this, [this](bool On) {
        FindCurrentProjectPreselected = On;
        if (On)
            ApplyFindInProject(true);
        ReEnable();
    });
    connect(cbAdvResults, &QCheckBox::clicked, this, [](bool On) { FindAdvanced = On; });
    connect(btnBrowse, &QToolButton::clicked, this, [this] {
        const QString dir = TFileChooser::ChooseFolder(this, QStringLiteral("Select Folder:"),
                                                             edDirectory->currentText());
        if (!dir.isEmpty())
            edDirectory->setEditText(dir);
        edDirectory->setFocus();
    });
    connect(imgClose, &QToolButton::clicked, this, [this] {
        if (ClosePanel)
            ClosePanel();
    });
    connect(btnHelp, &QToolButton::clicked, this, [] { OpenWebUrl(FindInFilesHelpUrl()); });
    // Docking is turned off and the panel closes. The bar's state then goes to the window, which
    // is shown in its current Replace mode with its search field kept as copied.
    connect(btnUndock, &QToolButton::clicked, this, [this] {
        FindDocked = false;
        if (ClosePanel)
            ClosePanel();
        ControlsToFindInFilesDialog();
        FWindow.DoNotInitializeSearchField = true;
        FWindow.ShowMode(FWindow.Replace);
        FWindow.DoNotInitializeSearchField = false;
    });
}

QString TfmFindInFilesFlat::VisibleFindText() const
{
    // isVisibleTo(this) judges visibility relative to the bar, so the answer is right even while
    // the bar or its dock is hidden.
    return edFind2->isVisibleTo(this) ? edFind2->toPlainText() : edFind->text();
}

// The run buttons need a find text, a folder and no run in progress. The folder and Browse are
// also locked while the project is chosen, because the project sets the folder.
void TfmFindInFilesFlat::ReEnable()
{
    const bool can = !VisibleFindText().isEmpty() && !edDirectory->currentText().isEmpty() && !FWindow.Running();
    btnFind->setEnabled(can);
    btnReplace->setEnabled(can);
    btnReplaceAll->setEnabled(can);
    edDirectory->setEnabled(!rbProject->isChecked() && !FWindow.Running());
    btnBrowse->setEnabled(!rbProject->isChecked() && !FWindow.Running());
}

void TfmFindInFilesFlat::ApplyLayout(TSearchDialogLayout Layout)
{
    if (Layout == FLayout)
        return;
    // toMulti gives the memo the line box's text unless the memo's first line already equals it,
    // which keeps the memo's further lines. With the memo holding "abc\ndef" and the box "abc",
    // nothing changes; with the box holding "xyz", the memo becomes "xyz". An empty line box
    // leaves the memo as it is.
    const bool multi = Layout == TSearchDialogLayout::sdlMultiFind || Layout == TSearchDialogLayout::sdlMultiReplace;
    auto toMulti = [](QLineEdit *Single, QPlainTextEdit *Memo) {
        if (!Single->text().isEmpty() && Memo->toPlainText().section(u'\n', 0, 0).remove(u'\r') != Single->text())
            Memo->setPlainText(Single->text());
    };
    // toSingle takes the memo's first line without carriage returns; an empty memo leaves the line
    // box as it is.
    auto toSingle = [](QLineEdit *Single, QPlainTextEdit *Memo) {
        if (!Memo->toPlainText().isEmpty())
            Single->setText(Memo->toPlainText().section(u'\n', 0, 0).remove(u'\r'));
    };
    if (multi) {
        toMulti(edFind, edFind2);
        toMulti(edReplace, edReplace2);
    } else {
        toSingle(edFind, edFind2);
        toSingle(edReplace, edReplace2);
    }
    // FApplying stops resizeEvent from switching the layout again while these visibility changes
    // resize the bar. The container stays hidden during the swap and is shown once it is done.
    FApplying = true;
    MainContainerPanel->hide();
    edFind->setVisible(!multi);
    edReplace->setVisible(!multi);
    edFind2->setVisible(multi);
    edReplace2->setVisible(multi);
    // In the line layouts the hidden memos drop their forced horizontal scroll bars; ArrangeMemos
    // sets them again in the multi-line layouts.
    if (!multi) {
        edFind2->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        edReplace2->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    }
    cbPresCase->setVisible(!multi);
    FLayout = Layout;
    // Any room added for a scroll bar belonged to the old layout, so it is forgotten.
    FScrollbarsAddedHeight = 0;
    ArrangeMemos();
    MainContainerPanel->show();
    FApplying = false;
    // Once the layout has settled, the panel takes the bar's ideal height.
    QTimer::singleShot(50, this, [this] {
        if (QDockWidget *dock = Dock(); dock && dock->isVisible())
            SetDockHeight(IdealHeight());
    });
}

bool TfmFindInFilesFlat::MultiLine() const
{
    return FLayout == TSearchDialogLayout::sdlMultiFind || FLayout == TSearchDialogLayout::sdlMultiReplace;
}

QString TfmFindInFilesFlat::VisibleReplaceText() const
{
    return edReplace2->isVisibleTo(this) ? edReplace2->toPlainText() : edReplace->text();
}

// Converts 96-DPI pixels to the screen's; at 120 DPI, for example, 12 becomes 15.
int TfmFindInFilesFlat::Scaled(int Pixels) const { return qRound(Pixels * logicalDpiY() / 96.0); }

// The memos share the container's height; a memo whose text is wider than
// it gets a horizontal scroll bar.
void TfmFindInFilesFlat::ArrangeMemos()
{
    // In the multi-line layouts the two memo rows share the extra height. In the line layouts the
    // options row takes it, so the boxes keep their natural height.
    auto *grid = static_cast<QGridLayout *>(MainContainerPanel->layout());
    const bool multi = MultiLine();
    grid->setRowStretch(0, multi ? 1 : 0);
    grid->setRowStretch(1, multi ? 1 : 0);
    grid->setRowStretch(2, multi ? 0 : 1);
    if (!multi)
        return;
    for (QPlainTextEdit *memo : {edFind2, edReplace2}) {
        const QFontMetrics fm(memo->font());
        int widest = 0;
        for (const QString &line : memo->toPlainText().split(u'\n'))
            widest = std::max(widest, fm.horizontalAdvance(line));
        // The room is the memo's width less its vertical scroll bar and 16 px. A 400 px memo with
        // a 17 px scroll bar allows 367 px, and a line wider than that gets the horizontal scroll
        // bar.
        const int room = memo->width() - memo->verticalScrollBar()->sizeHint().width() - 16;
        memo->setHorizontalScrollBarPolicy(widest > room ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    }
}

// The multi-line layouts keep the current height. The line layouts use the container's preferred
// height, but not less than its minimum.
int TfmFindInFilesFlat::IdealHeight() const
{
    if (MultiLine())
        return height();
    return std::max(MainContainerPanel->sizeHint().height(), MainContainerPanel->minimumHeight());
}

// The dock must be the bar's direct parent; with any other parent this is null, and no dock sizing
// happens.
QDockWidget *TfmFindInFilesFlat::Dock() const { return qobject_cast<QDockWidget *>(parentWidget()); }

// Acts only when the bar is docked in a QMainWindow and not floating. The size asked is BarHeight
// plus the dock's frame (dock height less bar height) plus any tab bar: for a 120 px dock holding
// a 100 px bar, a request of 90 px with a 24 px tab bar gives 134.
void TfmFindInFilesFlat::SetDockHeight(int BarHeight)
{
    QDockWidget *dock = Dock();
    auto *main = dock ? qobject_cast<QMainWindow *>(dock->parentWidget()) : nullptr;
    if (!main || dock->isFloating())
        return;
    // Tabbed with another panel (the Messages panel), the size given is the
    // tab group's, whose tab bar takes its share: it is added.
    int tabs = 0;
    if (!main->tabifiedDockWidgets(dock).isEmpty())
        for (QTabBar *bar : main->findChildren<QTabBar *>(QString(), Qt::FindDirectChildrenOnly)) {
            // A group of one panel shows no tab bar (an unused one may stay
            // behind with that panel's tab).
            if (!bar->isVisible() || bar->count() < 2)
                continue;
            // The tab bar counts when one of its tabs carries this dock's address as its data.
            for (int i = 0; i < bar->count(); ++i)
                if (bar->tabData(i).value<quintptr>() == reinterpret_cast<quintptr>(dock))
                    tabs = bar->height();
        }
    main->resizeDocks({dock}, {BarHeight + dock->height() - height() + tabs}, Qt::Vertical);
}

// Only the single-line layouts in a visible, docked panel adjust. ScrolledBarDockHeight decides
// the height, and a result of 0 leaves the dock alone.
void TfmFindInFilesFlat::AdjustDockHeight()
{
    QDockWidget *dock = Dock();
    if (MultiLine() || !dock || !dock->isVisible() || dock->isFloating())
        return;
    QScrollBar *bar = Scroller->horizontalScrollBar();
    if (const int h = ScrolledBarDockHeight(height(), IdealHeight(), bar->isVisible(), bar->sizeHint().height(),
                                            FScrollbarsAddedHeight))
        SetDockHeight(h);
}

void TfmFindInFilesFlat::resizeEvent(QResizeEvent *Event)
{
    QWidget::resizeEvent(Event);
    if (FApplying)
        return;
    const int h = height();
    // Below 110 px the multi-line layout gives way to the single-line one, and above 130 px the
    // reverse. Between the two thresholds the layout stays, so a height near either one does not
    // flip back and forth. Both switches pick the Replace variants.
    if (MultiLine() && h < Scaled(110))
        ApplyLayout(TSearchDialogLayout::sdlSingleReplace);
    else if (!MultiLine() && h > Scaled(130))
        ApplyLayout(TSearchDialogLayout::sdlMultiReplace);
    else if (MultiLine())
        ArrangeMemos();
    // The dock height is rechecked once the resizes settle.
    TimerAdjustSize->start();
}

// The find window fills the menu. Choosing an entry loads that saved search into both the line
// boxes and the memos, with the drop-downs locked, and then refreshes the buttons.
void TfmFindInFilesFlat::LoadPopupValues()
{
    TfmFind *f = TfmFind::Instance();
    if (!f)
        return;
    f->LoadPopupValues(PopupMenu, [this, f](int Tag) {
        FWindow.FlagLockDropDown = true;
        f->LoadSavedSearch(Tag, edFind, edFind2, edReplace, edReplace2, cbMatchCase, cbWholeWord, cbRegEx,
                           cbPresCase);
        FWindow.FlagLockDropDown = false;
        ReEnable();
    });
}

// The document's find or replace from the side toolbar, with this bar's texts.
void TfmFindInFilesFlat::SideCommand(bool Replace)
{
    if (!RunFindCommand)
        return;
    TfmFind *f = TfmFind::Instance();
    TfmFindFlat *findBar = f ? f->Bar : nullptr;
    // The texts are taken before the command runs, since running it may re-initialise the
    // document's find bar. They are then written into all four of its boxes.
    const QString find = VisibleFindText(), replace = VisibleReplaceText();
    if (findBar)
        findBar->DoNotInitializeSearchField = true;
    ControlsToFindInFilesDialog();
    RunFindCommand(Replace);
    // f->Bar is read again, because the command may have created the bar.
    if (f && (findBar = f->Bar)) {
        f->FlagLockDropDown = true;
        findBar->edFind->setText(find);
        findBar->edFind2->setPlainText(find);
        findBar->edReplace->setText(replace);
        findBar->edReplace2->setPlainText(replace);
        f->FlagLockDropDown = false;
        findBar->DoNotInitializeSearchField = false;
    }
}

void TfmFindInFilesFlat::ControlsToFindInFilesDialog()
{
    TfmFindInFiles &w = FWindow;
    // The window is first aligned to the bar's layout, so that it shows the same kind of boxes.
    // Only the text copies are locked, since only they roll lists down.
    if (FLayout != w.CurrentLayout)
        w.AlignControls(FLayout);
    w.FlagLockDropDown = true;
    w.edFind->setText(edFind->text());
    w.edFind2->setPlainText(edFind2->toPlainText());
    w.edReplace->setText(edReplace->text());
    w.edReplace2->setPlainText(edReplace2->toPlainText());
    w.FlagLockDropDown = false;
    w.cbMatchCase->setChecked(cbMatchCase->isChecked());
    w.cbWholeWord->setChecked(cbWholeWord->isChecked());
    w.cbRegExpr->setChecked(cbRegEx->isChecked());
    w.cbPresCase->setChecked(cbPresCase->isChecked());
    w.cbAdvResults->setChecked(cbAdvResults->isChecked());
    (rbProject->isChecked() ? static_cast<QRadioButton *>(w.rbProject) : w.rbFolder)->setChecked(true);
    w.edDirectory->setEditText(edDirectory->currentText());
    w.cbSubfolders->setChecked(cbSubfolders->isChecked());
    w.edFilter->setEditText(edFilter->currentText());
}

void TfmFindInFilesFlat::ControlsFromFindInFilesDialog()
{
    TfmFindInFiles &w = FWindow;
    w.FlagLockDropDown = true;
    edFind->setText(w.edFind->text());
    edFind2->setPlainText(w.edFind2->toPlainText());
    edReplace->setText(w.edReplace->text());
    edReplace2->setPlainText(w.edReplace2->toPlainText());
    w.FlagLockDropDown = false;
    cbMatchCase->setChecked(w.cbMatchCase->isChecked());
    cbWholeWord->setChecked(w.cbWholeWord->isChecked());
    cbRegEx->setChecked(w.cbRegExpr->isChecked());
    cbPresCase->setChecked(w.cbPresCase->isChecked());
    cbAdvResults->setChecked(w.cbAdvResults->isChecked());
    rbProject->setChecked(w.rbProject->isChecked());
    // The folder and filter lists are copied item by item with their signals blocked, so ReEnable
    // runs once at the end rather than on each change.
    const QSignalBlocker b1(edDirectory), b2(edFilter);
    edDirectory->clear();
    for (int i = 0; i < w.edDirectory->count(); ++i)
        edDirectory->addItem(w.edDirectory->itemText(i));
    edDirectory->setEditText(w.edDirectory->currentText());
    cbSubfolders->setChecked(w.cbSubfolders->isChecked());
    edFilter->clear();
    for (int i = 0; i < w.edFilter->count(); ++i)
        edFilter->addItem(w.edFilter->itemText(i));
    edFilter->setEditText(w.edFilter->currentText());
    ReEnable();
}

// The focus goes to the visible find box when the bar is shown. The text at the caret replaces the
// find text unless DoNotInitializeSearchField is set; an empty caret text keeps the old one.
void TfmFindInFilesFlat::InitializeFields()
{
    LoadPopupValues();
    if (isVisible()) {
        QWidget *box = edFind2->isVisible() ? static_cast<QWidget *>(edFind2) : edFind;
        box->setFocus();
    }
    if (!DoNotInitializeSearchField) {
        const QString t = GetFindTextAtCaret();
        if (!t.isEmpty()) {
            FWindow.FlagLockDropDown = true;
            edFind->setText(t);
            edFind2->setPlainText(t);
            FWindow.FlagLockDropDown = false;
        }
    }
    edFind->selectAll();
    // Preserve case is hidden only when the replace memo shows instead of the line box.
    cbPresCase->setVisible(edReplace->isVisible() || !edReplace2->isVisible());
    ApplyFindInProject(true);
    ReEnable();
}

// Does nothing unless the project box is ticked. When no project folder can be loaded, the user is
// told and the box is unticked, which frees the folder and Browse again in ReEnable.
void TfmFindInFilesFlat::ApplyFindInProject(bool MustSetFilter)
{
    if (!rbProject->isChecked())
        return;
    TProjectFolder p;
    if (LoadProjectFolder(SelectedProject, p)) {
        edDirectory->setEditText(p.RootFolder);
        if (MustSetFilter)
            edFilter->setEditText(p.FileTypes);
    } else {
        TfmFind::Inform(this, QStringLiteral("Find in Files"),
                        QStringLiteral("There is no project selected. Please select a valid project from the "
                                       "Project menu."));
        rbProject->setChecked(false);
    }
    ReEnable();
}

// While busy, Cancel takes the place of Replace All and the inputs are locked. The folder, Browse
// and the run buttons follow through ReEnable, which also checks Running.
void TfmFindInFilesFlat::SetBusy(bool Busy)
{
    CircularProgress->setVisible(Busy);
    btnReplaceAll->setVisible(!Busy);
    btnCancel->setVisible(Busy);
    for (QWidget *w : std::initializer_list<QWidget *>{edFind, edFind2, edReplace, edReplace2, edFilter, cbMatchCase,
                                                       cbWholeWord, cbRegEx, cbPresCase, rbProject, cbSubfolders,
                                                       cbAdvResults})
        w->setEnabled(!Busy);
    ReEnable();
}

// A press during a run is ignored. A press that finishes at once has its result copied back
// straight away; otherwise the bar stays busy until RunFinished.
void TfmFindInFilesFlat::Run(QPushButton *WindowButton)
{
    if (FWindow.Running())
        return;
    ControlsToFindInFilesDialog();
    FWindow.btnFindClick(WindowButton);
    if (!FWindow.Running()) {
        ControlsFromFindInFilesDialog();
        return;
    }
    SetBusy(true);
    // The connection is held on the heap so that the lambda can disconnect itself and free it
    // after its first call.
    auto *c = new QMetaObject::Connection;
    *c = connect(&FWindow, &TfmFindInFiles::RunFinished, this, [this, c] {
        disconnect(*c);
        delete c;
        ControlsFromFindInFilesDialog();
        SetBusy(false);
    });
}

void TfmFindInFilesFlat::keyPressEvent(QKeyEvent *Event)
{
    if (Event->key() == Qt::Key_Escape) {
        if (ClosePanel)
            ClosePanel();
        return;
    }
    QWidget::keyPressEvent(Event);
}

QString FindInFilesHelpUrl()
{
    return OnlineHelpBase + QStringLiteral("search/dlgfindinfiles.htm");
}

// Draws a cross on a transparent square of Size px, inset by 28 % on each side: for Size 16 it
// runs from 4.48 to 11.52. Index 28 adds a filled rounded square behind a white cross, 29 draws a
// lighter cross, and any other index the default grey. The pen is never thinner than 1.5 px.
QPixmap SearchBarCloseImage(int Index, int Size)
{
    QPixmap image(Size, Size);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QColor cross(0x5f, 0x5f, 0x5f);
    if (Index == 28) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0xe8, 0x11, 0x23));
        p.drawRoundedRect(QRectF(0, 0, Size, Size), Size / 6.0, Size / 6.0);
        cross = Qt::white;
    } else if (Index == 29)
        cross = QColor(0xd0, 0xd0, 0xd0);
    p.setPen(QPen(cross, std::max(1.5, Size / 8.0), Qt::SolidLine, Qt::RoundCap));
    const double m = Size * 0.28;
    p.drawLine(QPointF(m, m), QPointF(Size - m, Size - m));
    p.drawLine(QPointF(Size - m, m), QPointF(m, Size - m));
    return image;
}

void TfmFindInFilesFlat::UpdateCloseImage(bool Hover)
{
    // Hover draws image 28; otherwise a dark theme draws 29 and a light theme 27.
    CloseImageIndex = Hover ? 28 : DarkThemeActive() ? 29 : 27;
    const int size = imgClose->iconSize().width();
    imgClose->setIcon(SearchBarCloseImage(CloseImageIndex, size));
}

void TfmFindInFilesFlat::showEvent(QShowEvent *Event)
{
    QWidget::showEvent(Event);
    UpdateCloseImage(imgClose->underMouse());
}

bool TfmFindInFilesFlat::eventFilter(QObject *Watched, QEvent *Event)
{
    if (Watched == imgClose && (Event->type() == QEvent::Enter || Event->type() == QEvent::Leave)) {
        UpdateCloseImage(Event->type() == QEvent::Enter);
        return QWidget::eventFilter(Watched, Event);
    }
    if (Event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(Watched, Event);
    const auto *k = static_cast<QKeyEvent *>(Event);
    // Down in either line box rolls down the whole history, with no text to filter it.
    if (k->key() == Qt::Key_Down && (Watched == edFind || Watched == edReplace)) {
        FWindow.RollDownHistory(Watched == edFind ? FWindow.popFind : FWindow.popReplace,
                                static_cast<QLineEdit *>(Watched), nullptr);
        return true;
    }
    if (k->key() == Qt::Key_Escape) {
        // The text controls do nothing with it; the bar closes its panel
        // unless a drop-down is open (Escape closes that first).
        auto *combo = qobject_cast<QComboBox *>(Watched);
        // Returning false lets Escape reach the open history list or combo drop-down, which closes
        // first.
        if (FWindow.popFind->isVisible() || FWindow.popReplace->isVisible()
            || (combo && combo->view() && combo->view()->isVisible()))
            return false;
        if (ClosePanel)
            ClosePanel();
        return true;
    }
    return QWidget::eventFilter(Watched, Event);
}
