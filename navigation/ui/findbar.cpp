/*
 * Keeps a docked find bar in step with the find window (TfmFind), which does the searching. Each
 * command copies the bar's boxes and options to the window, runs the window's button, then copies
 * the state back, so the two always show the same search. The bar switches between single-line and
 * multi-line boxes as the dock's height crosses fixed thresholds. Timers then fit the dock's
 * height to the controls, leaving room for a horizontal scroll bar when one appears.
 * Window.FlagLockDropDown is held around every text set by code, so only typing opens a history
 * popup.
 */
#include "findbar.h"

#include "constants.h"
#include "popuppanel.h"
#include "easyedit.h"
#include "qf_editor.h"
#include "services.h"

#include <QAction>
#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDockWidget>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextDocument>
#include <QVBoxLayout>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

namespace {

QString MemoText(const QPlainTextEdit *Memo) { return Memo->toPlainText(); }
// Text up to the first '\n', or the whole text when it has none: "a\nb" gives "a", and "" gives
// "".
QString FirstLine(const QString &Text) { return Text.section(QLatin1Char('\n'), 0, 0); }

} // namespace

// Builds the widgets, connects them, installs the key filter on every child widget that exists by
// then, puts the bar into the dock when there is one, applies the window's current layout and
// registers itself as Window.Bar; FDock may be null, and each dock step then does nothing.
TfmFindFlat::TfmFindFlat(TfmFind &AWindow, QDockWidget *Dock) : QWidget(Dock), Window(AWindow), FDock(Dock)
{
    setObjectName(QStringLiteral("fmFindFlat"));
    setProperty("vellumoKeyRole", QStringLiteral("FindPanel"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    Scroller = new QScrollArea(this);
    Scroller->setObjectName(QStringLiteral("Scroller"));
    Scroller->setFrameShape(QFrame::NoFrame);
    // The panel fills the scroller's width; scroll bars appear only when the dock is smaller than
    // the panel's minimum size set in ApplyLayout.
    Scroller->setWidgetResizable(true);
    outer->addWidget(Scroller);
    MainContainerPanel = new QWidget;
    MainContainerPanel->setObjectName(QStringLiteral("MainContainerPanel"));
    // The side toolbar on the left; beside it the boxes with their buttons
    // (FGrid) over the options row. The options on the right end 6 px from
    // the right edge.
    FPanelLayout = new QHBoxLayout(MainContainerPanel);
    FPanelLayout->setContentsMargins(4, 4, Scaled(6), 4);
    FPanelLayout->setSpacing(6);
    FColumn = new QVBoxLayout;
    FColumn->setSpacing(4);
    FGrid = new QGridLayout;
    FGrid->setContentsMargins(0, 0, 0, 0);
    FGrid->setHorizontalSpacing(6);
    FGrid->setVerticalSpacing(4);

    SideBar = new QToolBar(this);
    SideBar->setOrientation(Qt::Vertical);
    SideBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    SideBar->setIconSize(QSize(12, 12));
    auto sideItem = [this](const char *Name, const QString &Caption, bool Checkable) {
        QAction *a = SideBar->addAction(Caption);
        a->setObjectName(QLatin1String(Name));
        a->setCheckable(Checkable);
        return a;
    };
    tbFind = sideItem("tbFind", QStringLiteral("Find"), true);
    tbReplace = sideItem("tbReplace", QStringLiteral("Replace"), true);
    tbFindInFiles = sideItem("tbFindInFiles", QStringLiteral("Replace in Files"), false);
    tbFindInFiles->setVisible(false); // comes with find in files

    lblFind = new QLabel(QStringLiteral("Search for:"), this);
    edFind = new QLineEdit(this);
    edFind->setObjectName(QStringLiteral("edFind"));
    edFind2 = new QPlainTextEdit(this);
    edFind2->setObjectName(QStringLiteral("edFind2"));
    edFind2->setLineWrapMode(QPlainTextEdit::NoWrap);
    edFind2->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // ApplyLayout decides later which of each single-line box and memo is shown.
    edFind2->hide(); // the single-line layouts come first
    lblReplace = new QLabel(QStringLiteral("Replace with:"), this);
    edReplace = new QLineEdit(this);
    edReplace->setObjectName(QStringLiteral("edReplace"));
    edReplace2 = new QPlainTextEdit(this);
    edReplace2->setObjectName(QStringLiteral("edReplace2"));
    edReplace2->setLineWrapMode(QPlainTextEdit::NoWrap);
    edReplace2->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    edReplace2->hide();

    auto tool = [this](const char *Name, const QString &Text, const QString &Tip) {
        auto *b = new QToolButton(this);
        b->setObjectName(QLatin1String(Name));
        b->setText(Text);
        b->setToolTip(Tip);
        b->setAutoRaise(true);
        return b;
    };
    btnRegexpr = tool("btnRegexpr", QStringLiteral("*"), QStringLiteral("Saved searches"));
    btnUndock = tool("btnUndock", QStringLiteral("Undock"), QStringLiteral("Show the Find window"));
    btnHelp = tool("btnHelp", QStringLiteral("?"), QStringLiteral("Help"));
    imgClose = tool("imgClose", QStringLiteral("\u2715"), QStringLiteral("Close"));

    auto button = [this](const char *Name, const QString &Caption) {
        auto *b = new QPushButton(Caption, this);
        b->setObjectName(QLatin1String(Name));
        // Enter in the boxes is handled by eventFilter, so no push button should take it as the
        // default button.
        b->setAutoDefault(false);
        return b;
    };
    btnFind = button("btnFind", QStringLiteral("&Find Next"));
    // UpdateButtons enables Find Next and Find All once the visible find box holds text.
    btnFind->setEnabled(false);
    btnFindAll = button("btnFindAll", QStringLiteral("F&ind All"));
    btnReplace = button("btnReplace", QStringLiteral("&Replace"));
    btnReplaceAll = button("btnReplaceAll", QStringLiteral("Replace &All"));

    Options1 = new QToolBar(this);
    Options1->setToolButtonStyle(Qt::ToolButtonTextOnly);
    auto toggle = [](QToolBar *Bar, const char *Name, const QString &Caption) {
        QAction *a = Bar->addAction(Caption);
        a->setObjectName(QLatin1String(Name));
        a->setCheckable(true);
        return a;
    };
    cbMatchCase = toggle(Options1, "cbMatchCase", QStringLiteral("Match case"));
    cbWholeWord = toggle(Options1, "cbWholeWord", QStringLiteral("Whole words"));
    cbRegEx = toggle(Options1, "cbRegEx", QStringLiteral("Regex"));
    cbPresCase = toggle(Options1, "cbPresCase", QStringLiteral("Preserve case"));
    cbxScope = new QComboBox(this);
    cbxScope->setObjectName(QStringLiteral("cbxScope"));
    // The item order is the index mapping ControlsToFindDialog and ControlsFromFindDialog use: 0
    // is rbGlobal, 1 is rbAllOpen and 2 is rbSelectedText.
    cbxScope->addItems({QStringLiteral("Current File"), QStringLiteral("All Open Files"),
                        QStringLiteral("Selected Text")});
    Options2 = new QToolBar(this);
    Options2->setToolButtonStyle(Qt::ToolButtonTextOnly);
    cbEntireScope = toggle(Options2, "cbEntireScope", QStringLiteral("From beginning"));
    cbBackward = toggle(Options2, "cbBackward", QStringLiteral("Backwards"));
    cbWrap = toggle(Options2, "cbWrap", QStringLiteral("Wrap at end"));

    // The left options take their toolbar + 4 px; the right ones (with the
    // undock and help buttons) their toolbar + 6 px.
    auto *optionsRow = new QHBoxLayout;
    optionsRow->setSpacing(0);
    optionsRow->addWidget(Options1);
    optionsRow->addSpacing(Scaled(4));
    optionsRow->addWidget(cbxScope);
    optionsRow->addStretch(1);
    optionsRow->addSpacing(Scaled(6));
    optionsRow->addWidget(Options2);
    optionsRow->addSpacing(Scaled(6));
    optionsRow->addWidget(btnUndock);
    optionsRow->addSpacing(Scaled(6));
    optionsRow->addWidget(btnHelp);

    FPanelLayout->addWidget(SideBar, 0, Qt::AlignTop);
    FPanelLayout->addLayout(FColumn, 1);
    FColumn->addLayout(FGrid, 1);
    FColumn->addLayout(optionsRow);
    FColumn->addStretch(0);
    // The single-line box and its memo share cell (0, 2) and only one is visible at a time; the
    // single-line widgets align to the top so they keep their height when a multi-line layout
    // stretches the row.
    FGrid->addWidget(lblFind, 0, 1, Qt::AlignTop);
    FGrid->addWidget(edFind, 0, 2, Qt::AlignTop);
    FGrid->addWidget(edFind2, 0, 2);
    FGrid->addWidget(btnRegexpr, 0, 3, Qt::AlignTop);
    FGrid->addWidget(btnFind, 0, 4, Qt::AlignTop);
    FGrid->addWidget(btnFindAll, 0, 5, Qt::AlignTop);
    FGrid->addWidget(imgClose, 0, 6, Qt::AlignTop);
    FGrid->addWidget(lblReplace, 1, 1, Qt::AlignTop);
    FGrid->addWidget(edReplace, 1, 2, Qt::AlignTop);
    FGrid->addWidget(edReplace2, 1, 2);
    FGrid->addWidget(btnReplace, 1, 4, Qt::AlignTop);
    FGrid->addWidget(btnReplaceAll, 1, 5, Qt::AlignTop);
    // Column 2, the boxes, takes all the spare width.
    FGrid->setColumnStretch(2, 1);
    Scroller->setWidget(MainContainerPanel);

    PopupMenu = new QMenu(this);
    miSaveSearch = PopupMenu->addAction(QStringLiteral("Save Search..."));
    miSaveSearch->setObjectName(QStringLiteral("miSaveSearch"));
    miEditSavedSearches = PopupMenu->addAction(QStringLiteral("Edit Saved Searches..."));
    miEditSavedSearches->setObjectName(QStringLiteral("miEditSavedSearches"));

    // Holding Shift while clicking reverses the direction for this one search (see Press).
    connect(btnFind, &QPushButton::clicked, this,
            [this] { Press(Window.btnFind, QApplication::keyboardModifiers() & Qt::ShiftModifier); });
    connect(btnFindAll, &QPushButton::clicked, this,
            [this] { Press(Window.btnFindAll, QApplication::keyboardModifiers() & Qt::ShiftModifier); });
    connect(btnReplace, &QPushButton::clicked, this,
            [this] { Press(Window.btnReplace, QApplication::keyboardModifiers() & Qt::ShiftModifier); });
    connect(btnReplaceAll, &QPushButton::clicked, this,
            [this] { Press(Window.btnReplaceAll, QApplication::keyboardModifiers() & Qt::ShiftModifier); });
    // The history popup is refreshed from the engine's history and filtered only while the user
    // types in a focused box; text set by code is kept out of it by FlagLockDropDown.
    connect(edFind, &QLineEdit::textChanged, this, [this](const QString &Text) {
        UpdateButtons();
        if (!Window.FlagLockDropDown && edFind->hasFocus()) {
            Window.popFind->Items = Window.Engine.FindHistory;
            Window.popFind->RollDownFilter(edFind, edFind, Text);
        }
    });
    connect(edReplace, &QLineEdit::textChanged, this, [this](const QString &Text) {
        if (!Window.FlagLockDropDown && edReplace->hasFocus()) {
            Window.popReplace->Items = Window.Engine.ReplaceHistory;
            Window.popReplace->RollDownFilter(edReplace, edReplace, Text);
        }
    });
    // The size timer: the dock height follows a resize once the layout has
    // settled; a memo's scroll bars follow its text.
    TimerAdjustSize = new QTimer(this);
    // resizeEvent restarts this one-shot timer, so a run of resizes ends in a single
    // CheckDockHeight.
    TimerAdjustSize->setSingleShot(true);
    TimerAdjustSize->setInterval(1);
    connect(TimerAdjustSize, &QTimer::timeout, this, [this] { CheckDockHeight(); });
    connect(edFind2, &QPlainTextEdit::textChanged, this, [this] {
        UpdateButtons();
        // The scroll bar check runs after the change has been handled, not inside the signal.
        QTimer::singleShot(1, this, [this] { ArrangeControls(); });
    });
    connect(edReplace2, &QPlainTextEdit::textChanged, this,
            [this] { QTimer::singleShot(1, this, [this] { ArrangeControls(); }); });
    // FindWrap is updated at once, without waiting for the next copy to the window.
    connect(cbWrap, &QAction::triggered, this, [](bool On) { FindWrap = On; });
    connect(btnRegexpr, &QToolButton::clicked, this,
            [this] { PopupMenu->popup(btnRegexpr->mapToGlobal(QPoint(0, btnRegexpr->height()))); });
    connect(btnHelp, &QToolButton::clicked, this,
            [] { OpenWebUrl(OnlineHelpBase + QStringLiteral("search/dlgfind.htm")); });
    connect(imgClose, &QToolButton::clicked, this, [this] { CloseSearchPanel(); });
    // Undocking copies the bar's state to the window and hides the dock; CloseSearchPanel copies
    // it again and focuses the editor. The window is then shown without filling its find box from
    // the caret, the state is copied a third time, and the text of the window's visible find box
    // is selected.
    connect(btnUndock, &QToolButton::clicked, this, [this] {
        FindDocked = false;
        ControlsToFindDialog(false);
        CloseSearchPanel();
        Window.DoNotInitializeSearchField = true;
        Window.ShowWindow();
        Window.DoNotInitializeSearchField = false;
        ControlsToFindDialog(false);
        if (Window.MultiLine())
            Window.edFind2->selectAll();
        else
            Window.edFind->selectAll();
    });
    // Mode 0 is Find and 1 is Replace; the window changes mode and layout, and the bar reopens
    // without showing the panel, so InitializeFields does not run.
    auto modeCommand = [this](int Mode) {
        DoNotInitializeSearchField = true;
        ControlsToFindDialog(false);
        Window.Mode = Mode;
        Window.UpdateLayout();
        OpenDocked(false);
        DoNotInitializeSearchField = false;
    };
    connect(tbFind, &QAction::triggered, this, [modeCommand] { modeCommand(0); });
    connect(tbReplace, &QAction::triggered, this, [modeCommand] { modeCommand(1); });
    connect(miSaveSearch, &QAction::triggered, this, [this] {
        // The replace text is saved as present when either replace box is visible; copying back
        // from the window afterwards rebuilds PopupMenu's saved-search entries.
        Window.SaveSearch(VisibleFindText(), edReplace->isVisible() || edReplace2->isVisible(), VisibleReplaceText(),
                          cbMatchCase->isChecked(), cbWholeWord->isChecked(), cbRegEx->isChecked(),
                          cbPresCase->isChecked());
        ControlsFromFindDialog(true);
    });
    connect(miEditSavedSearches, &QAction::triggered, this, [this] {
        Window.EditSavedSearches(this);
        ControlsFromFindDialog(true);
    });

    // Only widgets created above are filtered; a child added later gets no key handling here.
    for (QWidget *w : findChildren<QWidget *>())
        w->installEventFilter(this);
    if (FDock)
        FDock->setWidget(this);
    // The bar starts in the window's layout (the first opening may be Replace).
    ApplyLayout(Window.CurrentLayout);
    Window.Bar = this;
}

// Converts pixels at 96 DPI to the screen's logical DPI: at 144 DPI, Scaled(6) = round(6 × 1.5) =
// 9.
int TfmFindFlat::Scaled(int Pixels) const { return qRound(Pixels * logicalDpiY() / 96.0); }

bool TfmFindFlat::MultiLine() const
{
    // Follows the bar's own layout, FLayout, not the window's.
    return FLayout == TSearchDialogLayout::sdlMultiFind || FLayout == TSearchDialogLayout::sdlMultiReplace;
}

QString TfmFindFlat::VisibleFindText() const { return MultiLine() ? MemoText(edFind2) : edFind->text(); }

QString TfmFindFlat::VisibleReplaceText() const
{
    // Outside sdlMultiReplace this returns edReplace's text, even when the replace row is hidden.
    return FLayout == TSearchDialogLayout::sdlMultiReplace ? MemoText(edReplace2) : edReplace->text();
}

// Only Find Next and Find All depend on the find text; the replace buttons are left as they are.
void TfmFindFlat::UpdateButtons()
{
    const bool any = !VisibleFindText().isEmpty();
    btnFind->setEnabled(any);
    btnFindAll->setEnabled(any);
}

void TfmFindFlat::ControlsToFindDialog(bool CheckShift)
{
    TfmFind &w = Window;
    // The window switches to the bar's layout first, so it shows the same set of boxes.
    if (FLayout != w.CurrentLayout)
        w.AlignControls(FLayout);
    // FlagLockDropDown is held while the four texts are set, as it is wherever code sets box
    // texts.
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
    w.cbWrap->setChecked(cbWrap->isChecked());
    w.rbBackward->setChecked(cbBackward->isChecked());
    // Shift inverts the copied direction: Backwards unchecked plus Shift gives rbBackward checked.
    if (CheckShift)
        w.rbBackward->setChecked(!w.rbBackward->isChecked());
    (cbEntireScope->isChecked() ? w.rbEntireScope : w.rbFromCursor)->setChecked(true);
    (cbxScope->currentIndex() == 1   ? w.rbAllOpen
     : cbxScope->currentIndex() == 2 ? w.rbSelectedText
                                     : w.rbGlobal)
        ->setChecked(true);
}

// With IgnoreBackwardsCheck the bar keeps its own Backwards state, so a direction reversed by
// Shift in the window does not stick in the bar.
void TfmFindFlat::ControlsFromFindDialog(bool IgnoreBackwardsCheck)
{
    TfmFind &w = Window;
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
    cbWrap->setChecked(w.cbWrap->isChecked());
    if (!IgnoreBackwardsCheck)
        cbBackward->setChecked(w.rbBackward->isChecked());
    cbEntireScope->setChecked(w.rbEntireScope->isChecked());
    cbxScope->setCurrentIndex(w.rbAllOpen->isChecked() ? 1 : w.rbSelectedText->isChecked() ? 2 : 0);
    // A chosen saved search is loaded only into the boxes the current layout shows; the hidden
    // boxes are passed as null.
    Window.LoadPopupValues(PopupMenu, [this](int Tag) {
        Window.LoadSavedSearch(Tag, MultiLine() ? nullptr : edFind, MultiLine() ? edFind2 : nullptr,
                               FLayout == TSearchDialogLayout::sdlSingleReplace ? edReplace : nullptr,
                               FLayout == TSearchDialogLayout::sdlMultiReplace ? edReplace2 : nullptr, cbMatchCase,
                               cbWholeWord, cbRegEx, cbPresCase);
    });
    UpdateButtons();
}

// Order: push the state, with Shift inverting the direction; with an empty find box nothing is
// searched. After the search, pull the window's texts and options (history and the like) but keep
// the bar's Backwards state, then push again. The window's direction is thus reset from the bar,
// so Shift affects one search only.
void TfmFindFlat::Press(QPushButton *WindowButton, bool ShiftDown)
{
    ControlsToFindDialog(ShiftDown);
    if (VisibleFindText().isEmpty())
        return;
    Window.btnFindClick(WindowButton);
    ControlsFromFindDialog(true);
    ControlsToFindDialog(false);
}

void TfmFindFlat::SetFindText(const QString &Text)
{
    Window.FlagLockDropDown = true;
    edFind->setText(Text);
    // The memo holds '\n' line ends, so "a\r\nb" goes into it as "a\nb"; the single-line box gets
    // Text as given.
    edFind2->setPlainText(QString(Text).replace(QLatin1String("\r\n"), QLatin1String("\n")));
    Window.FlagLockDropDown = false;
}

void TfmFindFlat::HistoryChosen(bool FindBox, const QString &Text)
{
    Window.FlagLockDropDown = true;
    (FindBox ? edFind : edReplace)->setText(Text);
    Window.FlagLockDropDown = false;
}

void TfmFindFlat::FocusFindBox()
{
    if (MultiLine())
        edFind2->setFocus();
    else
        edFind->setFocus();
}

// Refreshes the bar from the window; the box gets focus only when both the bar and its dock are
// visible. The word at the caret fills the find box unless either the bar's or the window's
// DoNotInitializeSearchField is set.
void TfmFindFlat::InitializeFields()
{
    ControlsFromFindDialog(true);
    if (isVisible() && FDock && FDock->isVisible()) {
        FocusFindBox();
        edFind->selectAll();
    }
    if (!DoNotInitializeSearchField && !Window.DoNotInitializeSearchField) {
        const QString text = GetFindTextAtCaret();
        if (!text.isEmpty())
            SetFindText(text);
    }
    if (cbxScope->currentIndex() == 2)
        if (TEasyEdit *e = GetActiveEditor(); e && !e->SelText().isEmpty())
            cbxScope->setCurrentIndex(0);
    edFind->selectAll();
    UpdateButtons();
    // Preserve case appears only when a replace box is shown.
    cbPresCase->setVisible(edReplace->isVisible() || edReplace2->isVisible());
    ArrangeControls();
}

void TfmFindFlat::OpenDocked(bool ShowPanel)
{
    if (FDock) {
        // The dock may hold another widget; the bar puts itself back first.
        if (FDock->widget() != this)
            FDock->setWidget(this);
        if (ShowPanel || !FDock->isVisible()) {
            FDock->show();
            FDock->raise();
        }
    }
    show();
    // The side toggles follow the window's mode, 0 for Find and 1 for Replace.
    tbFind->setChecked(Window.Mode == 0);
    tbReplace->setChecked(Window.Mode == 1);
    ApplyLayout(Window.CurrentLayout);
    // The window sets up its values first, then the bar copies them, Backwards included; the
    // fields are filled from the caret only when the panel is being shown.
    Window.InitiateControlValues();
    ControlsFromFindDialog(false);
    if (ShowPanel)
        InitializeFields();
    FocusFindBox();
    AdjustDockHeight();
}

// Hides the dock, hands the bar's state to the window and, when FocusEditor is set, returns focus
// to the editor.
void TfmFindFlat::CloseSearchPanel()
{
    if (FDock)
        FDock->hide();
    ControlsToFindDialog(false);
    if (FocusEditor)
        FocusEditor();
}

void TfmFindFlat::ApplyLayout(TSearchDialogLayout Layout)
{
    // Changing visibility or the window's layout can resize the bar; resizeEvent tests FApplying
    // too, so the switch is not run again while it is under way.
    if (FApplying)
        return;
    FApplying = true;
    if (Layout != Window.CurrentLayout)
        Window.AlignControls(Layout);
    const bool wasMulti = MultiLine();
    const bool multi = Layout == TSearchDialogLayout::sdlMultiFind || Layout == TSearchDialogLayout::sdlMultiReplace;
    const bool replace =
        Layout == TSearchDialogLayout::sdlSingleReplace || Layout == TSearchDialogLayout::sdlMultiReplace;
    // Texts follow the switch.
    Window.FlagLockDropDown = true;
    // Multi-line to single-line keeps each memo's first line, when the memo is not empty.
    // Single-line to multi-line copies a box's text into its memo unless the memo's first line
    // already equals it: memo "foo\nbar" with box "foo" keeps both lines.
    if (wasMulti && !multi) {
        if (!MemoText(edFind2).isEmpty())
            edFind->setText(FirstLine(MemoText(edFind2)));
        if (!MemoText(edReplace2).isEmpty())
            edReplace->setText(FirstLine(MemoText(edReplace2)));
    } else if (!wasMulti && multi) {
        if (!edFind->text().isEmpty() && FirstLine(MemoText(edFind2)) != edFind->text())
            edFind2->setPlainText(edFind->text());
        if (!edReplace->text().isEmpty() && FirstLine(MemoText(edReplace2)) != edReplace->text())
            edReplace2->setPlainText(edReplace->text());
    }
    Window.FlagLockDropDown = false;
    FLayout = Layout;
    edFind->setVisible(!multi);
    edFind2->setVisible(multi);
    lblReplace->setVisible(replace);
    edReplace->setVisible(replace && !multi);
    edReplace2->setVisible(replace && multi);
    btnReplace->setVisible(replace);
    btnReplaceAll->setVisible(replace);
    cbPresCase->setVisible(replace);
    // In multi-line layouts the memo rows take the extra height, the replace memo only when it is
    // shown.
    FGrid->setRowStretch(0, multi ? 1 : 0);
    FGrid->setRowStretch(1, multi && replace ? 1 : 0);
    // The bar is at least 680 px wide and 90 px high with the replace row, or 68 px without it,
    // scaled; IdealHeight uses this minimum.
    MainContainerPanel->setMinimumSize(Scaled(680), replace ? Scaled(90) : Scaled(68));
    // A new layout drops the scroll bar room CheckDockHeight had added.
    FScrollbarsAddedHeight = 0;
    ArrangeControls();
    UpdateButtons();
    FApplying = false;
    // Multi-line layouts keep the height the user dragged; only single-line ones are fitted.
    if (!multi)
        AdjustDockHeight();
}

void TfmFindFlat::ArrangeControls()
{
    // Single-line layouts keep their controls at the top: below the options
    // row the find box's top margin and 8 px more without the replace box,
    // the top margin alone with it. Multi-line layouts fill the height and
    // end 8 px under the options row.
    const bool multi = MultiLine();
    const QMargins m = FPanelLayout->contentsMargins();
    // With the constructor's top margin of 4 at 96 DPI, the bottom margin is 12 for sdlSingleFind,
    // 4 for sdlSingleReplace and 8 in multi-line layouts.
    const int bottom = multi ? Scaled(8) : FLayout == TSearchDialogLayout::sdlSingleFind ? m.top() + Scaled(8) : m.top();
    FPanelLayout->setContentsMargins(m.left(), m.top(), m.right(), bottom);
    // The left options keep their toolbar's width (the right ones narrow
    // first when room is short).
    Options1->setMinimumWidth(Options1->sizeHint().width());
    // Height beyond the ideal goes to the memos, else under the controls.
    FColumn->setStretch(0, multi ? 1 : 0);
    FColumn->setStretch(2, multi ? 0 : 1);
    // The two memos lie as far apart as the single-line boxes.
    const int box = edFind->sizeHint().height();
    int row = box;
    for (QWidget *w : {static_cast<QWidget *>(lblFind), static_cast<QWidget *>(btnRegexpr),
                       static_cast<QWidget *>(btnFind), static_cast<QWidget *>(btnFindAll),
                       static_cast<QWidget *>(imgClose)})
        if (const int at = FGrid->indexOf(w); at >= 0)
            row = std::max(row, FGrid->itemAt(at)->sizeHint().height());
    // Row 0's height is the tallest of its controls; with a 22 px box and a 26 px button, the
    // spacing is 4 + 26 − 22 = 8 at 96 DPI.
    FGrid->setVerticalSpacing(FLayout == TSearchDialogLayout::sdlMultiReplace ? Scaled(4) + row - box
                                                                               : Scaled(4));
    // Controls shown or hidden before the bar was first shown are counted
    // again.
    FGrid->invalidate();
    // A memo gets a horizontal scroll bar when its widest line is wider
    // than the memo less its vertical scroll bar less 16 px.
    for (QPlainTextEdit *memo : {edFind2, edReplace2}) {
        // A hidden or single-line memo never shows a horizontal scroll bar.
        if (!multi || !memo->isVisibleTo(this)) {
            memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            continue;
        }
        const QFontMetricsF fm(memo->font());
        qreal widest = 0;
        for (const QString &line : memo->toPlainText().split(u'\n'))
            widest = std::max(widest, fm.horizontalAdvance(line));
        widest += 2 * memo->document()->documentMargin();
        // For example, a memo 300 px wide with a 17 px vertical scroll bar has 300 − 17 − 16 = 267
        // px at 96 DPI.
        const int room = memo->width() - memo->verticalScrollBar()->sizeHint().width() - Scaled(16);
        memo->setHorizontalScrollBarPolicy(widest > room ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    }
}

int TfmFindFlat::IdealHeight() const
{
    // A multi-line layout has no fitted height, so its current height counts as ideal.
    if (MultiLine())
        return height();
    // The panel's size hint, but never below the minimum height set in ApplyLayout.
    return std::max(MainContainerPanel->sizeHint().height(), MainContainerPanel->minimumHeight());
}

QSize TfmFindFlat::sizeHint() const
{
    return QSize(MainContainerPanel->sizeHint().width(),
                 MultiLine() ? MainContainerPanel->sizeHint().height() : IdealHeight());
}

void TfmFindFlat::SetDockHeight(int BarHeight)
{
    // A floating dock, or none at all, is left alone.
    if (!FDock || FDock->isFloating())
        return;
    // The dock's own frame and title, the dock height less the bar height, are added: dock 120,
    // bar 100, BarHeight 90 gives 110. This works only when the dock sits in a QMainWindow.
    if (auto *main = qobject_cast<QMainWindow *>(FDock->parentWidget()))
        main->resizeDocks({FDock.data()}, {BarHeight + FDock->height() - height()}, Qt::Vertical);
}

void TfmFindFlat::AdjustDockHeight()
{
    // The panel takes the bar's ideal height once the layout has settled.
    QTimer::singleShot(50, this, [this] {
        if (!FDock || !FDock->isVisible() || MultiLine())
            return;
        // FScrollbarsAddedHeight keeps the room a scroll bar was given.
        SetDockHeight(IdealHeight() + FScrollbarsAddedHeight);
    });
}

// Returns the dock height to set, or 0 to leave it. Added holds the scroll bar room given, in and
// out. Example: Zone 70, Ideal 68, bar 17, Added 0, scroll bar shown gives Added 17 and a return
// of 85.
int ScrolledBarDockHeight(int Zone, int Ideal, bool Scroll, int ScrollBarHeight, int &Added)
{
    if (Scroll && std::abs(Zone - Ideal) <= 3 && Added == 0) {
        // Room for the scroll bar under the controls, once.
        Added = ScrollBarHeight;
        return Ideal + Added;
    }
    // With the scroll bar shown, or the zone more than 3 px from the fitted height, the dock is
    // only raised back to Ideal when it was dragged more than 3 px below it: Zone 50 with Ideal 68
    // gives 68, Zone 85 gives 0.
    if (Scroll || std::abs(Zone - (Ideal + Added)) > 3)
        return Zone < Ideal - 3 ? Ideal : 0;
    // The scroll bar is gone and the zone sits at the fitted height: the added room is dropped.
    // Zone 85, Ideal 68, Added 17 gives Added 0 and a return of 68.
    if (Added != 0) {
        Added = 0;
        return Ideal;
    }
    return 0;
}

void TfmFindFlat::CheckDockHeight()
{
    if (MultiLine() || !FDock || !FDock->isVisible() || FDock->isFloating())
        return;
    // The scroller's horizontal bar shows whether the panel is wider than the dock.
    QScrollBar *bar = Scroller->horizontalScrollBar();
    if (const int h = ScrolledBarDockHeight(height(), IdealHeight(), bar->isVisible(), bar->sizeHint().height(),
                                            FScrollbarsAddedHeight))
        SetDockHeight(h);
}

void TfmFindFlat::resizeEvent(QResizeEvent *Event)
{
    QWidget::resizeEvent(Event);
    if (FApplying)
        return;
    const int h = height();
    // Thresholds with a 10 px gap, scaled: multi-line layouts switch to single-line below 88 px
    // (find) or 110 px (replace), and switch back above 98 px or 120 px. A height inside the gap
    // keeps the current layout, so it does not flip back and forth.
    switch (FLayout) {
    case TSearchDialogLayout::sdlMultiFind:
        if (h < Scaled(88))
            ApplyLayout(TSearchDialogLayout::sdlSingleFind);
        break;
    case TSearchDialogLayout::sdlMultiReplace:
        if (h < Scaled(110))
            ApplyLayout(TSearchDialogLayout::sdlSingleReplace);
        break;
    case TSearchDialogLayout::sdlSingleFind:
        if (h > Scaled(98))
            ApplyLayout(TSearchDialogLayout::sdlMultiFind);
        break;
    case TSearchDialogLayout::sdlSingleReplace:
        if (h > Scaled(120))
            ApplyLayout(TSearchDialogLayout::sdlMultiReplace);
        break;
    }
    ArrangeControls();
    // The dock height is checked once the resizes stop; see TimerAdjustSize.
    TimerAdjustSize->start();
}

void TfmFindFlat::keyPressEvent(QKeyEvent *Event)
{
    // Escape on the bar itself closes it; keys in its children go through eventFilter first.
    if (Event->key() == Qt::Key_Escape) {
        CloseSearchPanel();
        return;
    }
    QWidget::keyPressEvent(Event);
}

bool TfmFindFlat::eventFilter(QObject *Watched, QEvent *Event)
{
    if (Event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(Watched, Event);
    auto *k = static_cast<QKeyEvent *>(Event);
    const bool enter = k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter;
    // Enter in either single-line box runs Find Next, with Shift reversing the direction, even in
    // the replace box. Enter in a memo is not caught and adds a new line.
    if (enter && (Watched == edFind || Watched == edReplace)) {
        Press(Window.btnFind, k->modifiers() & Qt::ShiftModifier);
        return true;
    }
    // Down opens the whole history list of the box, not a filtered one.
    if (k->key() == Qt::Key_Down && (Watched == edFind || Watched == edReplace)) {
        TPopupLookupPanel *p = Watched == edFind ? Window.popFind : Window.popReplace;
        p->Items = Watched == edFind ? Window.Engine.FindHistory : Window.Engine.ReplaceHistory;
        p->RollDownList(static_cast<QWidget *>(Watched), static_cast<QWidget *>(Watched));
        return true;
    }
    if (k->key() == Qt::Key_Escape) {
        // With a history popup or the scope list open, Escape is left to that popup; otherwise it
        // closes the panel.
        if (Window.popFind->isVisible() || Window.popReplace->isVisible())
            return false;
        if (Watched == cbxScope && cbxScope->view() && cbxScope->view()->isVisible())
            return false;
        CloseSearchPanel();
        return true;
    }
    return QWidget::eventFilter(Watched, Event);
}
