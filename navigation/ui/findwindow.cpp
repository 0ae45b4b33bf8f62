/*
 * Builds and runs the floating Find/Replace tool window. The constructor lays out the side bar,
 * text boxes, option groups and buttons, then wires the search engine to the open documents, the
 * saved-search store and the program's status, beep and message reports. Each search copies the
 * controls into Engine.Options, runs the engine and copies direction, wrap and origin back. Every
 * switch between the four layouts (single or multi line, find or replace) goes through
 * AlignControls, which records CurrentLayout. The saved-search popup menu is rebuilt from the
 * store after searches and edits.
 */
#include "findwindow.h"

#include "findbar.h"
#include "findtargets.h"
#include "savedsearchesform.h"

#include "appsettings.h"
#include "childform.h"
#include "childformmanager.h"
#include "constants.h"
#include "easyedit.h"
#include "easyeditwidget.h"
#include "easysource.h"
#include "popuppanel.h"
#include "qf_editor.h"
#include "services.h"
#include "startup.h"
#include "statushelpers.h"
#include "storedlists.h"
#include "uiservices.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QRadioButton>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The one live window: set by the constructor, and cleared by the destructor only while it still
// points at that window.
TfmFind *TheWindow = nullptr;

// Settings keys for the two recent lists, prefixed with ProductKey when loaded and saved.
const QString HistoryKey = QStringLiteral("MRU\\Find");
const QString ReplaceHistoryKey = QStringLiteral("MRU\\FindReplace");

// Lets a saved search set an option held either by a check button or by a checkable action; any
// other object, or null, is left alone.
void SetOption(QObject *Control, bool On)
{
    if (auto *b = qobject_cast<QAbstractButton *>(Control))
        b->setChecked(On);
    else if (auto *a = qobject_cast<QAction *>(Control))
        a->setChecked(On);
}

} // namespace

// Replaceable hook that asks for a name. It returns false on cancel and leaves Name unchanged
// then; SaveSearch treats an empty hook like a cancel.
std::function<bool(QWidget *Owner, QString &Name)> TfmFind::AskSearchName = [](QWidget *Owner, QString &Name) {
    bool ok = false;
    const QString text = QInputDialog::getText(Owner, QStringLiteral("Saved Search"),
                                               QStringLiteral("Name the Saved Search:"), QLineEdit::Normal, Name, &ok);
    if (ok)
        Name = text;
    return ok;
};

// Replaceable hook for information messages; engine messages and saved-search write failures both
// go through it.
std::function<void(QWidget *Owner, const QString &Caption, const QString &Text)> TfmFind::Inform =
    [](QWidget *Owner, const QString &Caption, const QString &Text) {
        ShowMessagePrompt(QMessageBox::Information, Caption, Text, Owner);
    };

// Gives the selection if there is one, else the word around the caret, and an empty string when no
// editor is active.
QString GetFindTextAtCaret()
{
    TEasyEdit *e = GetActiveEditor();
    if (!e)
        return QString();
    const QString selected = e->SelText();
    if (!selected.isEmpty())
        return selected;
    // The word at the caret: letters, digits and "_" around it, so that the
    // caret in "<p>alpha" gives "alpha".
    const QPoint caret = e->EditSource()->CurrentPosition();
    const QString line = e->Lines()->Get(caret.y());
    // Combining marks and surrogate halves count as word characters, so accented letters and
    // characters outside the basic plane are not cut in two.
    auto inWord = [&line](qsizetype i) {
        const QChar c = line.at(i);
        return c.isLetterOrNumber() || c == u'_' || c.isMark() || c.isSurrogate();
    };
    // The caret column is clamped into the line before scanning both ways. In "ab cd" with the
    // caret at 3, from stays at 3 (the space stops it) and to runs to 5, giving "cd"; with the
    // caret at 2 the result is "ab".
    qsizetype from = std::clamp<qsizetype>(caret.x(), 0, line.size()), to = from;
    while (from > 0 && inWord(from - 1))
        --from;
    while (to < line.size() && inWord(to))
        ++to;
    return line.mid(from, to - from);
}

TfmFind *TfmFind::Instance() { return TheWindow; }

// TheWindow is set first, so Instance() already answers while the rest of the window is built.
TfmFind::TfmFind(QWidget *MainWindow)
    : QWidget(MainWindow, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::WindowCloseButtonHint | Qt::WindowTitleHint),
      Store(SettingsFolder + QStringLiteral("savedsearches.ini"))
{
    TheWindow = this;
    setObjectName(QStringLiteral("fmFind"));
    setProperty("vellumoKeyRole", QStringLiteral("FindWindow"));
    setWindowTitle(QStringLiteral("Find"));

    auto *outer = new QHBoxLayout(this);
    SideBar = new QToolBar(this);
    SideBar->setOrientation(Qt::Vertical);
    SideBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // Only Find and Replace are checkable, because UpdateLayout ticks one of them from Mode; the
    // other entries act as plain commands.
    auto sideItem = [this](const char *Name, const QString &Caption, bool Checkable) {
        QAction *a = SideBar->addAction(Caption);
        a->setObjectName(QLatin1String(Name));
        a->setCheckable(Checkable);
        return a;
    };
    tbFind = sideItem("tbFind", QStringLiteral("Find"), true);
    tbFind->setToolTip(QStringLiteral("Find (Ctrl+F)"));
    tbReplace = sideItem("tbReplace", QStringLiteral("Replace"), true);
    tbFindInFiles = sideItem("tbFindInFiles", QStringLiteral("Find in Files"), false);
    tbReplaceInFiles = sideItem("tbReplaceInFiles", QStringLiteral("Replace in Files"), false);
    tbDock = sideItem("tbDock", QStringLiteral("Dock"), false);
    outer->addWidget(SideBar);

    auto *body = new QVBoxLayout;
    outer->addLayout(body, 1);
    auto *boxes = new QGridLayout;
    body->addLayout(boxes, 1);
    auto *findLabel = new QLabel(QStringLiteral("Search for:"), this);
    edFind = new QLineEdit(this);
    edFind->setObjectName(QStringLiteral("edFind"));
    edFind2 = new QPlainTextEdit(this);
    edFind2->setObjectName(QStringLiteral("edFind2"));
    edFind2->setLineWrapMode(QPlainTextEdit::NoWrap);
    // Its click pops up the saved-search menu under it.
    btnRegexpr = new QToolButton(this);
    btnRegexpr->setObjectName(QStringLiteral("btnRegexpr"));
    btnRegexpr->setText(QStringLiteral("*"));
    btnRegexpr->setToolTip(QStringLiteral("Saved searches"));
    lblReplace = new QLabel(QStringLiteral("Replace with:"), this);
    edReplace = new QLineEdit(this);
    edReplace->setObjectName(QStringLiteral("edReplace"));
    edReplace2 = new QPlainTextEdit(this);
    edReplace2->setObjectName(QStringLiteral("edReplace2"));
    edReplace2->setLineWrapMode(QPlainTextEdit::NoWrap);
    // Each single-line box and its memo share column 1 on separate rows; AlignControls shows only
    // one of each pair.
    boxes->addWidget(findLabel, 0, 0);
    boxes->addWidget(edFind, 0, 1);
    boxes->addWidget(edFind2, 1, 1);
    boxes->addWidget(btnRegexpr, 0, 2);
    boxes->addWidget(lblReplace, 2, 0);
    boxes->addWidget(edReplace, 2, 1);
    boxes->addWidget(edReplace2, 3, 1);
    boxes->setColumnStretch(1, 1);

    auto *groups = new QHBoxLayout;
    body->addLayout(groups);
    auto *options = new QGroupBox(QStringLiteral("Options"), this);
    auto *ol = new QVBoxLayout(options);
    auto check = [this](QLayout *L, const char *Name, const QString &Caption) {
        auto *c = new QCheckBox(Caption, this);
        c->setObjectName(QLatin1String(Name));
        L->addWidget(c);
        return c;
    };
    cbMatchCase = check(ol, "cbMatchCase", QStringLiteral("&Case sensitive"));
    cbWholeWord = check(ol, "cbWholeWord", QStringLiteral("&Whole words"));
    cbRegExpr = check(ol, "cbRegExpr", QStringLiteral("Reg&ular expressions"));
    cbPresCase = check(ol, "cbPresCase", QStringLiteral("&Preserve case"));
    groups->addWidget(options);
    auto *direction = new QGroupBox(QStringLiteral("Direction"), this);
    auto *dl = new QVBoxLayout(direction);
    // Backward is a check box, not a radio button, so it toggles on its own and is not exclusive
    // with the origin or scope radios.
    rbBackward = check(dl, "rbBackward", QStringLiteral("&Backward"));
    cbWrap = check(dl, "cbWrap", QStringLiteral("Wrap a&t end"));
    groups->addWidget(direction);
    auto radio = [this](QLayout *L, const char *Name, const QString &Caption) {
        auto *r = new QRadioButton(Caption, this);
        r->setObjectName(QLatin1String(Name));
        L->addWidget(r);
        return r;
    };
    auto *origin = new QGroupBox(QStringLiteral("Origin"), this);
    auto *orl = new QVBoxLayout(origin);
    rbFromCursor = radio(orl, "rbFromCursor", QStringLiteral("Fr&om cursor"));
    rbEntireScope = radio(orl, "rbEntireScope", QStringLiteral("&Entire scope"));
    // The radios in each group box exclude only each other, since the layout makes the box their
    // parent. Entire scope and current file are the starting choices.
    rbEntireScope->setChecked(true);
    groups->addWidget(origin);
    auto *scope = new QGroupBox(QStringLiteral("Scope"), this);
    auto *sl = new QVBoxLayout(scope);
    rbGlobal = radio(sl, "rbGlobal", QStringLiteral("Curre&nt file"));
    rbAllOpen = radio(sl, "rbAllOpen", QStringLiteral("&All open files"));
    rbSelectedText = radio(sl, "rbSelectedText", QStringLiteral("&Selected text"));
    rbGlobal->setChecked(true);
    groups->addWidget(scope);

    auto *buttons = new QVBoxLayout;
    outer->addLayout(buttons);
    auto button = [this, buttons](const char *Name, const QString &Caption) {
        auto *b = new QPushButton(Caption, this);
        b->setObjectName(QLatin1String(Name));
        // Auto-default is off on every button, so btnFind alone is marked as the default.
        b->setAutoDefault(false);
        buttons->addWidget(b);
        return b;
    };
    btnFind = button("btnFind", QStringLiteral("&Find Next"));
    btnFind->setDefault(true);
    // Find Next starts disabled until UpdateFindButton sees some find text.
    btnFind->setEnabled(false);
    btnFindAll = button("btnFindAll", QStringLiteral("F&ind All"));
    btnReplace = button("btnReplace", QStringLiteral("&Replace"));
    btnReplaceAll = button("btnReplaceAll", QStringLiteral("Replace &All"));
    btnMulti = button("btnMulti", QStringLiteral("Multi Line"));
    buttons->addStretch(1);
    btnHelp = button("btnHelp", QStringLiteral("Help"));
    btnCancel = button("btnCancel", QStringLiteral("Close"));

    PopupMenu = new QMenu(this);
    miSaveSearch = PopupMenu->addAction(QStringLiteral("Save Search..."));
    miSaveSearch->setObjectName(QStringLiteral("miSaveSearch"));
    miEditSavedSearches = PopupMenu->addAction(QStringLiteral("Edit Saved Searches..."));
    miEditSavedSearches->setObjectName(QStringLiteral("miEditSavedSearches"));

    popFind = new TPopupLookupPanel(this);
    popReplace = new TPopupLookupPanel(this);
    // Both history panels report through ApplyHistoryChoice when they close. Selected tells
    // whether an item was picked.
    popFind->OnRollUp = [this](TPopupPanel *, bool Selected) { ApplyHistoryChoice(popFind, Selected); };
    popReplace->OnRollUp = [this](TPopupPanel *, bool Selected) { ApplyHistoryChoice(popReplace, Selected); };

    // The engine reads and reports through the program.
    FDocuments = std::make_unique<TOpenDocumentsTarget>();
    // The engine borrows raw pointers to FDocuments and Store, and this window owns both.
    Engine.Documents = FDocuments.get();
    Engine.Store = &Store;
    Engine.Reports.Status = [](const QString &Text) { SetStatusText(Text); };
    Engine.Reports.Beep = [] { QApplication::beep(); };
    // Messages are owned by the find window while it shows, otherwise by the main window.
    Engine.Reports.Message = [this](const QString &Text) {
        Inform(isVisible() ? this : parentWidget(), windowTitle(), Text);
    };
    // Focuses the find box of the current layout when this window shows, and also the find bar's
    // box when that bar shows.
    Engine.Reports.FocusFindBox = [this] {
        if (isVisible())
            (MultiLine() ? static_cast<QWidget *>(edFind2) : edFind)->setFocus();
        if (Bar && Bar->isVisible())
            Bar->FocusFindBox();
    };

    connect(btnFind, &QPushButton::clicked, this, [this] { btnFindClick(btnFind); });
    connect(btnFindAll, &QPushButton::clicked, this, [this] { btnFindClick(btnFindAll); });
    connect(btnReplace, &QPushButton::clicked, this, [this] { btnFindClick(btnReplace); });
    connect(btnReplaceAll, &QPushButton::clicked, this, [this] { btnFindClick(btnReplaceAll); });
    connect(btnCancel, &QPushButton::clicked, this, &QWidget::hide);
    connect(btnHelp, &QPushButton::clicked, this,
            [] { OpenWebUrl(OnlineHelpBase + QStringLiteral("search/dlgfind.htm")); });
    // Toggles between single and multi line, keeping replace when Mode is 1 and find otherwise.
    connect(btnMulti, &QPushButton::clicked, this, [this] {
        const bool replace = Mode == 1;
        if (MultiLine())
            AlignControls(replace ? TSearchDialogLayout::sdlSingleReplace : TSearchDialogLayout::sdlSingleFind);
        else
            AlignControls(replace ? TSearchDialogLayout::sdlMultiReplace : TSearchDialogLayout::sdlMultiFind);
    });
    connect(btnRegexpr, &QToolButton::clicked, this,
            [this] { PopupMenu->popup(btnRegexpr->mapToGlobal(QPoint(0, btnRegexpr->height()))); });
    // Saves the visible texts and options, then rebuilds the menu so the new entry appears.
    connect(miSaveSearch, &QAction::triggered, this, [this] {
        SaveSearch(VisibleFindText(), Mode == 1, VisibleReplaceText(), cbMatchCase->isChecked(),
                   cbWholeWord->isChecked(), cbRegExpr->isChecked(), cbPresCase->isChecked());
        LoadPopupValues(PopupMenu, nullptr);
    });
    connect(miEditSavedSearches, &QAction::triggered, this, [this] {
        EditSavedSearches(this);
        LoadPopupValues(PopupMenu, nullptr);
    });
    // FlagLockDropDown stops text set by code from opening the history drop-down. Only typing into
    // the shown, focused box filters the history.
    connect(edFind, &QLineEdit::textChanged, this, [this](const QString &Text) {
        UpdateFindButton();
        if (isVisible() && edFind->isVisible() && !FlagLockDropDown && edFind->hasFocus()) {
            popFind->Items = Engine.FindHistory;
            popFind->RollDownFilter(edFind, edFind, Text);
        }
    });
    connect(edReplace, &QLineEdit::textChanged, this, [this](const QString &Text) {
        if (isVisible() && edReplace->isVisible() && !FlagLockDropDown && edReplace->hasFocus()) {
            popReplace->Items = Engine.ReplaceHistory;
            popReplace->RollDownFilter(edReplace, edReplace, Text);
        }
    });
    connect(edFind2, &QPlainTextEdit::textChanged, this, [this] { UpdateFindButton(); });
    connect(edFind, &QLineEdit::returnPressed, this, [this] { btnFindClick(edFind); });
    connect(edReplace, &QLineEdit::returnPressed, this, [this] { btnFindClick(edReplace); });
    // The filter gives Escape in the memos and Down in the line edits their own handling.
    for (QWidget *w : {static_cast<QWidget *>(edFind), static_cast<QWidget *>(edReplace),
                       static_cast<QWidget *>(edFind2), static_cast<QWidget *>(edReplace2)})
        w->installEventFilter(this);
    // FindWrap keeps the wrap choice across showings; InitiateControlValues puts it back into
    // cbWrap.
    connect(cbWrap, &QCheckBox::clicked, this, [this](bool On) { FindWrap = On; });
    connect(rbBackward, &QCheckBox::clicked, this, [this] { FindWrap = cbWrap->isChecked(); });
    connect(tbDock, &QAction::triggered, this, [this] {
        FindDocked = true;
        hide();
        if (Bar)
            Bar->OpenDocked(true);
    });

    // FormInitialize records the starting height before the first layout fixes the single-find
    // arrangement.
    FormInitialize();
    AlignControls(TSearchDialogLayout::sdlSingleFind);
}

TfmFind::~TfmFind()
{
    // The histories are kept with the user's settings when the window goes
    // at exit.
    try {
        SaveRecentListIfAny(Engine.FindHistory, ProductKey + HistoryKey, false);
        SaveRecentListIfAny(Engine.ReplaceHistory, ProductKey + ReplaceHistoryKey, false);
    } catch (...) {
    }
    if (TheWindow == this)
        TheWindow = nullptr;
}

bool TfmFind::MultiLine() const
{
    return CurrentLayout == TSearchDialogLayout::sdlMultiFind || CurrentLayout == TSearchDialogLayout::sdlMultiReplace;
}

// The memo is read in both multi-line layouts, and the line edit in both single-line ones.
QString TfmFind::VisibleFindText() const { return MultiLine() ? edFind2->toPlainText() : edFind->text(); }

QString TfmFind::VisibleReplaceText() const
{
    // Unlike the find text, the replace memo is read only in the multi-replace layout.
    return CurrentLayout == TSearchDialogLayout::sdlMultiReplace ? edReplace2->toPlainText() : edReplace->text();
}

void TfmFind::UpdateFindButton()
{
    // Find Next and Find All are enabled only while the find box of the current layout holds text.
    const bool any = !VisibleFindText().isEmpty();
    btnFind->setEnabled(any);
    btnFindAll->setEnabled(any);
}

void TfmFind::ControlsToOptions()
{
    TFindOptions &o = Engine.Options;
    // Memos hold LF; the document text the engine searches breaks lines
    // with CR LF.
    QString find = VisibleFindText(), replace = VisibleReplaceText();
    if (MultiLine()) {
        // Every break is first made LF, then each LF becomes CR LF. That way "a\nb" and "a\r\nb"
        // both give "a\r\nb", and no CR is doubled.
        find.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\n'), QLatin1String("\r\n"));
        replace.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    }
    o.FindText = find;
    o.ReplaceText = replace;
    o.CaseSensitive = cbMatchCase->isChecked();
    o.WholeWords = cbWholeWord->isChecked();
    o.Regex = cbRegExpr->isChecked();
    o.PreserveCase = cbPresCase->isChecked();
    o.Backward = rbBackward->isChecked();
    o.Wrap = cbWrap->isChecked();
    o.FromCursor = rbFromCursor->isChecked();
    // Selected text wins over all open files, which wins over the current file.
    o.Scope = rbSelectedText->isChecked() ? TFindScope::SelectedText
              : rbAllOpen->isChecked()    ? TFindScope::AllOpen
                                          : TFindScope::CurrentFile;
    Engine.SingleLine = !MultiLine();
    Engine.NotifyFind = NotifyFind;
    Engine.AppTitle = ApplicationTitle();
    // Wnd is cleared here; btnFindClick sets it again after this call.
    Engine.Wnd = 0;
}

// Only direction, wrap and origin are copied back from Engine.Options. The texts and other options
// stay as the user left them.
void TfmFind::OptionsToControls()
{
    const TFindOptions &o = Engine.Options;
    rbBackward->setChecked(o.Backward);
    cbWrap->setChecked(o.Wrap);
    (o.FromCursor ? rbFromCursor : rbEntireScope)->setChecked(true);
}

// Same round trip as btnFindClick, but through the engine's direct call, returning its result and
// the replacement count in ReplCount.
bool TfmFind::DoSearchReplaceText(bool Replace, bool ReplaceAll, bool FindAll, int &ReplCount)
{
    ControlsToOptions();
    const bool result = Engine.DoSearchReplaceText(Replace, ReplaceAll, FindAll, ReplCount);
    OptionsToControls();
    return result;
}

void TfmFind::btnFindClick(QObject *Sender)
{
    if (VisibleFindText().isEmpty())
        return;
    // The sender picks the operation. Any other sender, such as Enter in either line edit, runs
    // Find Next.
    TFindOperation op = TFindOperation::FindNext;
    if (Sender == btnFindAll)
        op = TFindOperation::FindAll;
    else if (Sender == btnReplace)
        op = TFindOperation::Replace;
    else if (Sender == btnReplaceAll)
        op = TFindOperation::ReplaceAll;
    ControlsToOptions();
    // A bad pattern reports through the search prompt, owned by the window
    // the user looks at.
    QWidget *owner = isVisible() ? static_cast<QWidget *>(this) : parentWidget();
    // winId gives the owner a native handle if it has none yet, so the engine gets a real window
    // for its prompt.
    Engine.Wnd = owner ? owner->winId() : 0;
    Engine.Run(op);
    OptionsToControls();
    LoadPopupValues(PopupMenu, nullptr);
    // The window hides after Find All, and after Find Next from the button only when CloseFind is
    // set.
    if ((Sender == btnFind && CloseFind) || op == TFindOperation::FindAll)
        hide();
    // LoadPopupValues above rebuilds the saved-search menu after each run, before SearchDone is
    // emitted.
    emit SearchDone();
}

void TfmFind::SetFindText(const QString &Text)
{
    // The lock keeps this text from opening the history drop-down. The same text goes to the find
    // bar when it shows.
    FlagLockDropDown = true;
    if (MultiLine())
        edFind2->setPlainText(Text);
    else
        edFind->setText(Text);
    FlagLockDropDown = false;
    if (Bar && Bar->isVisible())
        Bar->SetFindText(Text);
}

void TfmFind::FormInitialize()
{
    // Starting height of the single-line window, later compared by resizeEvent to detect a drag to
    // a taller size.
    FMinSingleHeight = sizeHint().height();
}

void TfmFind::UpdateLayout()
{
    const bool multi = MultiLine();
    // Keeps the current line mode, picks find or replace from Mode, then ticks the matching
    // side-bar entry.
    if (Mode == 1)
        AlignControls(multi ? TSearchDialogLayout::sdlMultiReplace : TSearchDialogLayout::sdlSingleReplace);
    else
        AlignControls(multi ? TSearchDialogLayout::sdlMultiFind : TSearchDialogLayout::sdlSingleFind);
    tbFind->setChecked(Mode == 0);
    tbReplace->setChecked(Mode == 1);
}

void TfmFind::AlignControls(TSearchDialogLayout Layout)
{
    CurrentLayout = Layout;
    const bool multi = MultiLine();
    // Replace-only controls, including Preserve case, show in both replace layouts. The single
    // replace box and the replace memo each appear in only one layout.
    const bool replace =
        Layout == TSearchDialogLayout::sdlSingleReplace || Layout == TSearchDialogLayout::sdlMultiReplace;
    edFind->setVisible(!multi);
    edFind2->setVisible(multi);
    lblReplace->setVisible(replace);
    edReplace->setVisible(replace && Layout == TSearchDialogLayout::sdlSingleReplace);
    edReplace2->setVisible(Layout == TSearchDialogLayout::sdlMultiReplace);
    btnReplace->setVisible(replace);
    btnReplaceAll->setVisible(replace);
    cbPresCase->setVisible(replace);
    btnMulti->setText(multi ? QStringLiteral("Single Line") : QStringLiteral("Multi Line"));
    // The minimum is cleared so adjustSize can shrink the window, then set to the new size hint so
    // the window cannot be dragged below it.
    setMinimumHeight(0);
    adjustSize();
    setMinimumHeight(sizeHint().height());
    // Only single-line heights are recorded, because resizeEvent uses this to switch from single
    // to multi line.
    if (!multi)
        FMinSingleHeight = height();
    if (isVisible())
        (multi ? static_cast<QWidget *>(edFind2) : edFind)->setFocus();
    UpdateFindButton();
}

void TfmFind::InitiateControlValues()
{
    cbWrap->setChecked(FindWrap);
    if (FindEntireScope)
        rbEntireScope->setChecked(true);
    // The histories are read from settings only while the find history is empty. After a
    // successful load they are not read again.
    if (Engine.FindHistory.isEmpty()) {
        LoadRecentList(Engine.FindHistory, ProductKey + HistoryKey, false);
        LoadRecentList(Engine.ReplaceHistory, ProductKey + ReplaceHistoryKey, false);
    }
    LoadPopupValues(PopupMenu, nullptr);
    setWindowTitle(Mode == 0 ? QStringLiteral("Find") : QStringLiteral("Find & Replace"));
}

void TfmFind::ShowWindow()
{
    if (!isVisible()) {
        // Centred on the screen of the main window.
        if (QWidget *owner = parentWidget())
            move(owner->geometry().center() - rect().center());
    }
    show();
    raise();
    activateWindow();
}

void TfmFind::showEvent(QShowEvent *Event)
{
    QWidget::showEvent(Event);
    // Each show restores the options, histories and layout, then fills the boxes from the caret
    // unless DoNotInitializeSearchField is set.
    InitiateControlValues();
    UpdateLayout();
    if (!DoNotInitializeSearchField) {
        const QString text = GetFindTextAtCaret();
        if (!text.isEmpty()) {
            FlagLockDropDown = true;
            // The line edit gets only the first line, while the memo gets the whole text with LF
            // breaks. For "a\r\nb" the edit shows "a" and the memo shows "a\nb".
            edFind->setText(text.section(QRegularExpression(QStringLiteral("\r\n|\r|\n")), 0, 0));
            QString memo = text;
            edFind2->setPlainText(memo.replace(QLatin1String("\r\n"), QLatin1String("\n")));
            FlagLockDropDown = false;
            // Text holding any line break switches a single-line window to the multi-line layout
            // of the current mode.
            if (text.contains(QLatin1Char('\r')) || text.contains(QLatin1Char('\n')))
                if (!MultiLine())
                    AlignControls(Mode == 1 ? TSearchDialogLayout::sdlMultiReplace : TSearchDialogLayout::sdlMultiFind);
        }
    }
    if (TEasyEdit *e = GetActiveEditor(); e && !e->SelText().isEmpty() && rbSelectedText->isChecked())
        rbGlobal->setChecked(true);
    if (MultiLine()) {
        edFind2->setFocus();
        edFind2->selectAll();
    } else {
        edFind->setFocus();
        edFind->selectAll();
    }
    UpdateFindButton();
}

void TfmFind::changeEvent(QEvent *Event)
{
    QWidget::changeEvent(Event);
    if (Event->type() == QEvent::ActivationChange)
        setWindowOpacity(isActiveWindow() ? 1.0 : 165 / 255.0);
}

void TfmFind::resizeEvent(QResizeEvent *Event)
{
    QWidget::resizeEvent(Event);
    // Dragging a single-line window more than 4 pixels taller than both its minimum and its
    // recorded height switches it to multi line. With a recorded 200 and minimum 180, a height of
    // 205 switches and 204 does not.
    if (!MultiLine() && isVisible() && height() > minimumHeight() + 4 && FMinSingleHeight > 0 &&
        height() > FMinSingleHeight + 4)
        AlignControls(Mode == 1 ? TSearchDialogLayout::sdlMultiReplace : TSearchDialogLayout::sdlMultiFind);
}

bool TfmFind::eventFilter(QObject *Watched, QEvent *Event)
{
    if (Event->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(Event);
        // Escape closes the window only from the memos. In the line edits it is left to normal
        // handling.
        if (k->key() == Qt::Key_Escape && (Watched == edFind2 || Watched == edReplace2)) {
            hide();
            return true;
        }
        // Down opens the full history for the line edit it was pressed in, and the key is
        // consumed.
        if (k->key() == Qt::Key_Down && (Watched == edFind || Watched == edReplace)) {
            TPopupLookupPanel *p = Watched == edFind ? popFind : popReplace;
            p->Items = Watched == edFind ? Engine.FindHistory : Engine.ReplaceHistory;
            p->RollDownList(static_cast<QWidget *>(Watched), static_cast<QWidget *>(Watched));
            return true;
        }
    }
    return QWidget::eventFilter(Watched, Event);
}

void TfmFind::ApplyHistoryChoice(TPopupLookupPanel *Panel, bool Selected)
{
    // Nothing happens when the panel closed without a choice or with an empty selection.
    if (!Selected || Panel->Selection().isEmpty())
        return;
    const QString text = Panel->Selection();
    QLineEdit *box = Panel == popFind ? edFind : edReplace;
    FlagLockDropDown = true;
    box->setText(text);
    box->selectAll();
    FlagLockDropDown = false;
    // The find bar hears of the choice whenever it exists, even if hidden. The flag is true for
    // the find history.
    if (Bar)
        Bar->HistoryChosen(Panel == popFind, text);
}

void TfmFind::SaveSearch(const QString &FindVal, bool HasReplace, const QString &ReplaceVal, bool CaseSensitive,
                         bool WholeWords, bool Regex, bool PreserveCase)
{
    // The visible find text is offered as the name. The store is reloaded before the add, so the
    // add works on the file's current contents.
    QString name = VisibleFindText();
    if (!AskSearchName || !AskSearchName(this, name))
        return;
    Store.LoadAllFinds();
    if (!Store.AddSavedFind(name, FindVal, HasReplace, ReplaceVal, CaseSensitive, WholeWords, Regex, PreserveCase))
        Inform(isVisible() ? this : parentWidget(), QStringLiteral("Saved Search"),
               QStringLiteral("The saved searches could not be written to %1.").arg(Store.FileName()));
}

void TfmFind::EditSavedSearches(QWidget *Owner)
{
    Store.LoadAllFinds();
    // The dialog edits a copy of the list. After it closes, the copy replaces the store's list and
    // is written, whatever way the dialog was closed.
    TfmSavedSearches dialog(Owner ? Owner : this);
    dialog.WorkItems = Store.SavedFinds;
    dialog.exec();
    Store.SavedFinds = dialog.WorkItems;
    if (!Store.SaveSavedFinds())
        Inform(Owner ? Owner : this, QStringLiteral("Saved Search"),
               QStringLiteral("The saved searches could not be written to %1.").arg(Store.FileName()));
}

void TfmFind::LoadPopupValues(QMenu *Menu, const std::function<void(int Tag)> &OnItem)
{
    Store.LoadAllFinds();
    // Actions with a non-zero "tag" property are the earlier saved-search entries and are removed.
    // The two fixed items have no property, so toInt gives 0 and they stay.
    for (QAction *a : Menu->actions())
        if (a->property("tag").toInt() != 0) {
            Menu->removeAction(a);
            a->deleteLater();
        }
    for (const TSavedSearchMenuItem &item : Store.MenuItems()) {
        QAction *a = nullptr;
        // Tag -1 marks a separator. It still gets the property below, so the next rebuild removes
        // it too.
        if (item.Tag == -1) {
            a = Menu->addSeparator();
        } else {
            a = Menu->addAction(item.Caption);
            const int tag = item.Tag;
            // With OnItem, choosing an entry hands its tag to the caller. Without it, the entry
            // fills this window's own controls.
            if (OnItem)
                connect(a, &QAction::triggered, this, [OnItem, tag] { OnItem(tag); });
            else
                connect(a, &QAction::triggered, this, [this, tag] {
                    LoadSavedSearch(tag, edFind, edFind2, edReplace, edReplace2, cbMatchCase, cbWholeWord, cbRegExpr,
                                    cbPresCase);
                });
        }
        a->setProperty("tag", item.Tag);
    }
}

void TfmFind::LoadSavedSearch(int Tag, QLineEdit *Find, QPlainTextEdit *Find2, QLineEdit *Replace,
                              QPlainTextEdit *Replace2, QObject *MatchCase, QObject *WholeWord, QObject *RegExpr,
                              QObject *PresCase)
{
    // An unknown tag does nothing. Otherwise only the fields the saved entry has are applied, null
    // controls are skipped, and stored CR LF becomes LF in the memos.
    const TSavedFind *f = Store.ByTag(Tag);
    if (!f)
        return;
    FlagLockDropDown = true;
    if (f->HasFind) {
        if (Find)
            Find->setText(f->FindVal);
        if (Find2)
            Find2->setPlainText(QString(f->FindVal).replace(QLatin1String("\r\n"), QLatin1String("\n")));
    }
    if (f->HasReplace) {
        if (Replace)
            Replace->setText(f->ReplaceVal);
        if (Replace2)
            Replace2->setPlainText(QString(f->ReplaceVal).replace(QLatin1String("\r\n"), QLatin1String("\n")));
    }
    if (f->HasCaseSensitive)
        SetOption(MatchCase, f->CaseSensitive);
    if (f->HasWholeWords)
        SetOption(WholeWord, f->WholeWords);
    if (f->HasRegex)
        SetOption(RegExpr, f->Regex);
    if (f->HasPreserveCase)
        SetOption(PresCase, f->PreserveCase);
    FlagLockDropDown = false;
    // Focus goes to the line edit when it shows, otherwise to the memo.
    if (Find && Find->isVisible())
        Find->setFocus();
    else if (Find2)
        Find2->setFocus();
}
