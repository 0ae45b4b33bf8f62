/*
 * Provides the floating AI prompt window: the user types a prompt, picks a mode (Ask, Write,
 * Modify, Followup) and a model, attaches files, and submits. Submitting either hands the text and
 * files to a caller's callback (ShowAIPromptWithCallback makes a single-use window freed after
 * close) or turns the checked mode into an AI request started after the window is accepted. Files
 * come from a picker kept per selected project, from dropped files, or from clipboard images saved
 * as PNG files in the private temp folder; drops and pastes first add to the picker and then open
 * it. The favorites menu is rebuilt from saved and recent prompts on each show, and
 * TfmSavedPrompts edits a working copy that the caller stores afterwards. ShowingNow makes a call
 * to either show function return at once while another is still running.
 */
#include "frmaiprompt.h"

#include "aisystemprompt.h"
#include "childform.h"
#include "childformmanager.h"
#include "codeindexitems.h"
#include "constants.h"
#include "easyedit.h"
#include "frmaiaddfile.h"
#include "mainform.h"
#include "privatedir.h"
#include "projects.h"
#include "qf_ai_request.h"
#include "qf_documents.h"
#include "qf_editor.h"
#include "services.h"
#include "startup.h"
#include "uitexts.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDesktopServices>
#include <QDockWidget>
#include <QDragEnterEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QImage>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <QWindow>

namespace {

// The reused prompt window of ShowAIPromptForAction; the QPointer turns null when it is deleted,
// so the next call builds a new one.
QPointer<TfmAIPrompt> TheDialog;
// True only while a show function runs, cleared by its scope guard on every return path.
bool ShowingNow = false;

QWidget *MainWindow()
{
    return TQuarnfold::Instance();
}

// No active editor counts the same as an empty selection.
bool HasSelection()
{
    TEasyEdit *e = GetActiveEditor();
    return e && e->SelLength() > 0;
}

void Information(QWidget *Owner, const QString &Text)
{
    QMessageBox::information(Owner, ApplicationTitle(), Text);
}

} // namespace

// Replaceable static hook. The default shows an input box prefilled with Name, writes the entered
// text back only on OK, and returns whether OK was pressed.
std::function<bool(QWidget *Owner, QString &Name)> TfmSavedPrompts::AskName = [](QWidget *Owner, QString &Name) {
    bool ok = false;
    const QString n = QInputDialog::getText(Owner, strSavedPrompt, strSavedPromptName, QLineEdit::Normal, Name, &ok);
    if (ok)
        Name = n;
    return ok;
};

// A function-local static list, created on first use; PasteClipboardImage appends each saved image
// path here.
QStringList &AIPastedImageFiles()
{
    static QStringList files;
    return files;
}

// ---- TAIPromptEdit

void TAIPromptEdit::keyPressEvent(QKeyEvent *E)
{
    // A paste is consumed only when PasteImage reports that it took an image; otherwise it falls
    // through to the normal text paste at the end.
    const bool enter = E->key() == Qt::Key_Return || E->key() == Qt::Key_Enter;
    if (E->matches(QKeySequence::Paste) && PasteImage && PasteImage()) {
        E->accept();
        return;
    }
    // Enter without Shift submits instead of adding a line; Submit itself checks whether the
    // Submit button is enabled.
    if (enter && !(E->modifiers() & Qt::ShiftModifier)) {
        AllowNextNewline = false;
        E->accept();
        if (Submit)
            Submit();
        return;
    }
    // Shift+Enter inserts a line break, with AllowNextNewline true only during that insertion.
    if (enter) {
        AllowNextNewline = true;
        insertPlainText(QStringLiteral("\n"));
        AllowNextNewline = false;
        E->accept();
        return;
    }
    if (E->key() == Qt::Key_Escape) {
        E->ignore(); // the dialog closes
        return;
    }
    QPlainTextEdit::keyPressEvent(E);
}

// ---- TfmAIPrompt

TfmAIPrompt::TfmAIPrompt(QWidget *Owner) : QDialog(Owner)
{
    setObjectName(QStringLiteral("fmAIPrompt"));
    setWindowTitle(QStringLiteral("AI Prompt"));
    setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setMinimumSize(480, 120);
    resize(601, 129);
    setAcceptDrops(true);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(3);
    tbModes = new QToolBar(this);
    tbModes->setObjectName(QStringLiteral("tbModes"));
    // Creates a checkable tool bar button and keeps the QAction that addWidget returns in the
    // "toolbarAction" property, which SetModeVisible uses later. Auto-exclusivity is off;
    // SelectPromptMode keeps exactly one button checked.
    auto mode = [this](const QString &Name, const QString &Caption) {
        auto *b = new QToolButton(tbModes);
        b->setObjectName(Name);
        b->setText(Caption);
        b->setCheckable(true);
        b->setAutoExclusive(false);
        b->setProperty("toolbarAction", QVariant::fromValue(tbModes->addWidget(b)));
        connect(b, &QToolButton::clicked, this, [this, b] { SelectPromptMode(b); });
        return b;
    };
    tbAsk = mode(QStringLiteral("tbAsk"), QStringLiteral("Ask Anything"));
    tbWrite = mode(QStringLiteral("tbWrite"), QStringLiteral("Write Code"));
    tbWrite->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
    tbModify = mode(QStringLiteral("tbModify"), QStringLiteral("Modify"));
    tbFollowup = mode(QStringLiteral("tbFollowup"), QStringLiteral("Followup"));
    tbAsk->setChecked(true);
    layout->addWidget(tbModes);
    edQuery = new TAIPromptEdit(this);
    edQuery->setObjectName(QStringLiteral("edQuery"));
    edQuery->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    edQuery->setTabChangesFocus(true);
    DefaultPlaceholderText = QStringLiteral("Enter your prompt...");
    // Enter submits only while btnSubmit is enabled, so Enter on an empty prompt does nothing.
    edQuery->PasteImage = [this] { return PasteClipboardImage(); };
    edQuery->Submit = [this] {
        if (btnSubmit->isEnabled())
            btnSubmitClick();
    };
    layout->addWidget(edQuery, 1);
    auto *row = new QHBoxLayout;
    btnHelp = new QToolButton(this);
    btnHelp->setObjectName(QStringLiteral("btnHelp"));
    btnHelp->setText(QStringLiteral("?"));
    btnHelp->setToolTip(QStringLiteral("Help"));
    btnFavorites = new QToolButton(this);
    btnFavorites->setObjectName(QStringLiteral("btnFavorites"));
    btnFavorites->setText(QStringLiteral("\u2605"));
    btnFavorites->setPopupMode(QToolButton::InstantPopup);
    PopupMenu = new QMenu(this);
    PopupMenu->setObjectName(QStringLiteral("PopupMenu"));
    btnFavorites->setMenu(PopupMenu);
    cbxAIEngine = new QComboBox(this);
    cbxAIEngine->setObjectName(QStringLiteral("cbxAIEngine"));
    cbxAIEngine->setMaxVisibleItems(16);
    lbFilesAdded = new QLabel(this);
    lbFilesAdded->setObjectName(QStringLiteral("lbFilesAdded"));
    lbFilesAdded->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lbFilesAdded->hide();
    btnAddFiles = new QPushButton(QStringLiteral("&Add files..."), this);
    btnAddFiles->setObjectName(QStringLiteral("btnAddFiles"));
    btnSubmit = new QPushButton(QStringLiteral("&Submit"), this);
    btnSubmit->setObjectName(QStringLiteral("btnSubmit"));
    btnSubmit->setDefault(true);
    // Starts disabled; UpdateSubmit enables it once the prompt has text.
    btnSubmit->setEnabled(false);
    row->addWidget(btnHelp);
    row->addWidget(btnFavorites);
    row->addWidget(cbxAIEngine);
    row->addStretch();
    row->addWidget(lbFilesAdded);
    row->addWidget(btnAddFiles);
    row->addWidget(btnSubmit);
    layout->addLayout(row);
    // A dashed label laid over the prompt editor while files are dragged over the window.
    auto *overlay = new QLabel(QStringLiteral("Drop files here"), this);
    overlay->setObjectName(QStringLiteral("DropOverlay"));
    overlay->setAlignment(Qt::AlignCenter);
    overlay->setStyleSheet(QStringLiteral("border: 2px dashed palette(highlight); background: palette(base);"));
    overlay->hide();
    DropOverlay = overlay;
    // Single-shot 1 ms timer: after a drop, the picker's modal exec starts from the event loop,
    // after dropEvent has returned.
    FDropTimer = new QTimer(this);
    FDropTimer->setInterval(1);
    FDropTimer->setSingleShot(true);
    connect(FDropTimer, &QTimer::timeout, this, [this] { btnAddFilesClick(); });

    connect(edQuery, &QPlainTextEdit::textChanged, this, [this] { UpdateSubmit(); });
    connect(btnSubmit, &QPushButton::clicked, this, [this] { btnSubmitClick(); });
    connect(btnAddFiles, &QPushButton::clicked, this, [this] { btnAddFilesClick(); });
    connect(btnHelp, &QToolButton::clicked, this, [] {
        // Opens the online help page through OpenUrlHook when set, otherwise in the system's
        // default browser.
        const QString url = OnlineHelpBase + QStringLiteral("ai/index.htm");
        if (OpenUrlHook)
            OpenUrlHook(url);
        else
            QDesktopServices::openUrl(QUrl(url));
    });
    PlaceOverEditor();
    ApplyPlaceholder();
}

TfmAIPrompt::~TfmAIPrompt()
{
    // The picker is created with the main window as its parent, not this dialog, so it is deleted
    // here explicitly.
    delete fmAIAddFileLocal;
}

void TfmAIPrompt::ApplyPlaceholder()
{
    // A caller's custom placeholder wins over the default one.
    edQuery->setPlaceholderText(CustomPlaceholderText.isEmpty() ? DefaultPlaceholderText : CustomPlaceholderText);
}

// Centers the window horizontally over the visible active editor, aligned to its top edge, or over
// the main window otherwise. Example: an editor at x 100 with width 1000 and this window 601 wide
// gives left 100 + (1000 - 601) / 2 = 299.
void TfmAIPrompt::PlaceOverEditor()
{
    QWidget *main = MainWindow();
    TChildForm *editor = DocumentManager().ActiveChild();
    QRect area;
    if (editor && editor->isVisible())
        area = QRect(editor->mapToGlobal(QPoint(0, 0)), editor->size());
    else if (main)
        area = QRect(main->mapToGlobal(QPoint(0, 0)), main->size());
    // With neither an editor nor a main window the rect stays null, and the window is not moved.
    if (area.isEmpty())
        return;
    move(area.left() + (area.width() - width()) / 2, area.top());
}

void TfmAIPrompt::SetModeVisible(QToolButton *Btn, bool Visible)
{
    // A widget on a tool bar shows and hides through its action.
    if (auto *a = Btn->property("toolbarAction").value<QAction *>())
        a->setVisible(Visible);
}

// Clears the state of a previous show: the mode bar (hidden in callback mode), attached files, the
// callback and the custom placeholder. The prompt text and the checked mode are left as they were.
void TfmAIPrompt::Reset()
{
    tbModes->show();
    FilesToSend.clear();
    lbFilesAdded->hide();
    FSubmitCallback = nullptr;
    CustomPlaceholderText.clear();
    ApplyPlaceholder();
}

void TfmAIPrompt::SelectPromptMode(QToolButton *Btn)
{
    // A button that is not one of the four leaves all of them unchecked.
    for (QToolButton *b : {tbAsk, tbWrite, tbModify, tbFollowup})
        b->setChecked(b == Btn);
}

void TfmAIPrompt::UpdateSubmit()
{
    // Any text enables Submit, whitespace included.
    btnSubmit->setEnabled(!edQuery->toPlainText().isEmpty());
}

void TfmAIPrompt::UpdateFilesAddedLabel()
{
    // Shows for example "3 " plus strFiles, or "1 " plus strFile; with no files the old text stays
    // but the label is hidden.
    if (FilesToSend.size() >= 2)
        lbFilesAdded->setText(QString::number(FilesToSend.size()) + u' ' + strFiles);
    else if (FilesToSend.size() == 1)
        lbFilesAdded->setText(QStringLiteral("1 ") + strFile);
    lbFilesAdded->setVisible(!FilesToSend.isEmpty());
}

void TfmAIPrompt::showEvent(QShowEvent *E)
{
    QDialog::showEvent(E);
    // The model list is refilled on each show. The first item is selected by default, then the
    // entry whose text matches the display name of the current AIEngine, if there is one.
    cbxAIEngine->clear();
    cbxAIEngine->addItems(AIModelListLines());
    cbxAIEngine->setCurrentIndex(cbxAIEngine->count() > 0 ? 0 : -1);
    const int at = cbxAIEngine->findText(AIModelDisplayName(AIEngine));
    if (at >= 0)
        cbxAIEngine->setCurrentIndex(at);
    UpdateSubmit();
    BuildPromptsMenu();
}

void TfmAIPrompt::keyPressEvent(QKeyEvent *E)
{
    // Esc closes through close() rather than the base dialog's handling.
    if (E->key() == Qt::Key_Escape) {
        E->accept();
        close();
        return;
    }
    QDialog::keyPressEvent(E);
}

void TfmAIPrompt::closeEvent(QCloseEvent *E)
{
    QDialog::closeEvent(E);
}

// On every close the file picker is deleted, so the next EnsurePicker builds a new one. Focus goes
// back to the editor only when the window was not accepted and a document is open.
void TfmAIPrompt::done(int Result)
{
    delete fmAIAddFileLocal;
    if (Result != QDialog::Accepted && DocumentManager().ActiveChild())
        if (auto *main = TQuarnfold::Instance())
            main->SetEditorFocus();
    QDialog::done(Result);
    // Windows made by ShowAIPromptWithCallback free themselves after closing.
    if (FFreeOnClose)
        deleteLater();
}

void TfmAIPrompt::BuildPromptsMenu()
{
    // Reloads both lists from storage, then adds two fixed actions, the saved prompts and the
    // recent prompts, with a separator only before a list that is not empty.
    LoadPrompts(SavedPrompts, RecentPrompts);
    PopupMenu->clear();
    PopupMenu->addAction(QStringLiteral("Save Prompt..."), this, [this] {
        // The suggested name is the trimmed prompt; cancelling the name box saves nothing.
        QString name = edQuery->toPlainText().trimmed();
        if (!TfmSavedPrompts::AskName(this, name))
            return;
        AddSavedPrompt(SavedPrompts, name, edQuery->toPlainText().trimmed());
        BuildPromptsMenu();
    });
    PopupMenu->addAction(QStringLiteral("Edit Saved Prompts..."), this, [this] {
        TfmSavedPrompts dialog(this);
        dialog.SetItems(SavedPrompts);
        dialog.exec();
        // WorkItems is taken and saved however the editor was closed; its only close button
        // rejects, so edits are applied immediately.
        SavedPrompts = dialog.WorkItems;
        SaveSavedPrompts(SavedPrompts);
        BuildPromptsMenu();
    });
    if (!SavedPrompts.empty()) {
        PopupMenu->addSeparator();
        for (size_t i = 0; i < SavedPrompts.size(); ++i) {
            // Ampersands are doubled, so a name such as "R&D" shows literally instead of becoming
            // a mnemonic. Each action captures its prompt text by value.
            QAction *a = PopupMenu->addAction(QString(SavedPrompts[i].Name).replace(u'&', QStringLiteral("&&")));
            const QString prompt = SavedPrompts[i].Prompt;
            connect(a, &QAction::triggered, this, [this, prompt] { edQuery->setPlainText(prompt); });
        }
    }
    if (!RecentPrompts.empty()) {
        PopupMenu->addSeparator();
        for (size_t i = 0; i < RecentPrompts.size(); ++i) {
            QAction *a = PopupMenu->addAction(QString(RecentPrompts[i].Name).replace(u'&', QStringLiteral("&&")));
            const QString prompt = RecentPrompts[i].Prompt;
            connect(a, &QAction::triggered, this, [this, prompt] { edQuery->setPlainText(prompt); });
        }
    }
}

void TfmAIPrompt::RememberSentFiles()
{
    // Each attached file is added to the recently sent list, which the picker shows later.
    for (const QString &f : FilesToSend)
        AddRecentlySentFile(f);
}

void TfmAIPrompt::btnSubmitClick()
{
    // The request name comes from the text of the selected model and is set only when an entry is
    // selected.
    if (cbxAIEngine->currentIndex() >= 0)
        AIEngine = AIModelRequestName(cbxAIEngine->currentText());
    const QString text = edQuery->toPlainText();
    // Callback mode ignores the checked mode. The callback and the files are copied before
    // accept(), so the call no longer reads this window's members once done() has run.
    if (FSubmitCallback) {
        AddRecentPrompt(RecentPrompts, text);
        RememberSentFiles();
        const TSubmitCallback callback = FSubmitCallback;
        const QStringList files = FilesToSend;
        accept();
        callback(text, files);
        return;
    }
    // Turns the checked mode into a request kind. Modify without a selection shows a message and
    // keeps the window open, and with no mode checked nothing happens.
    int action = -1;
    if (tbModify->isChecked()) {
        if (!HasSelection()) {
            Information(this, NoSelText);
            return;
        }
        action = aiaModify;
    } else if (tbWrite->isChecked())
        action = aiaWrite;
    else if (tbAsk->isChecked())
        action = aiaAsk;
    else if (tbFollowup->isChecked())
        action = aiaChat;
    if (action < 0)
        return;
    AddRecentPrompt(RecentPrompts, text);
    RememberSentFiles();
    const QStringList files = FilesToSend;
    accept();
    // Modify, Write and Ask start new conversations with types 2, 1 and 0; Followup continues the
    // last conversation with type 100.
    switch (action) {
    case aiaModify: AIRequestWithMeta(text, text, 2, false, true, true, files, {}, ahmNewConversation); break;
    case aiaWrite: AIRequestWithMeta(text, text, 1, false, true, true, files, {}, ahmNewConversation); break;
    case aiaAsk: AIRequestWithMeta(text, text, 0, true, true, false, files, {}, ahmNewConversation); break;
    default:
        SubmitAIRequest(text, text, 100, TPromptMetaAnalysisResult(), true, true, false, files, {}, ahmContinueLast);
    }
}

void TfmAIPrompt::EnsurePicker()
{
    // A picker loaded for a different project is discarded and rebuilt.
    if (fmAIAddFileLocal && fmAIAddFileLocal->ProjectName != SelectedProject)
        delete fmAIAddFileLocal;
    if (fmAIAddFileLocal)
        return;
    // With a selected project, the new picker starts loading that project's files in the
    // background; without one, no project files are loaded.
    fmAIAddFileLocal = new TfmAIAddFile(MainWindow());
    if (!SelectedProject.isEmpty())
        fmAIAddFileLocal->LoadProjectFilesAsync(SelectedProject, fcProject, false);
}

void TfmAIPrompt::btnAddFilesClick()
{
    // Stops a pending drop timer, so one drop followed by a click does not open the picker twice.
    FDropTimer->stop();
    EnsurePicker();
    TfmAIAddFile *picker = fmAIAddFileLocal;
    QStringList open;
    // Open documents whose names begin with '*' are left out, both from the open list and as the
    // suggested file.
    for (const QString &f : ListOpenFileNames())
        if (!f.startsWith(u'*'))
            open << f;
    picker->PopulateList(open.join(u'\n'), fcOpen, false);
    if (TChildForm *child = DocumentManager().ActiveChild(); child && !child->FName.startsWith(u'*'))
        picker->PopulateList(child->FName, fcSuggested, false);
    // Files already sent are passed only in Followup mode; other modes pass an empty list.
    picker->SetAlreadySentFiles(tbFollowup->isChecked() ? AIFilesSent.join(u'\n') : QString());
    picker->PopulateRecentlySentList();
    ApplyAIAddFilePlacement(picker);
    // setWindowFlag hides a shown window, hence show() after each change. Stay-on-top is dropped
    // while the picker runs and restored afterwards.
    setWindowFlag(Qt::WindowStaysOnTopHint, false);
    show();
    // The picker belongs to the main window but pops up over this dialog.
    picker->winId();
    if (QWindow *window = picker->windowHandle())
        window->setTransientParent(windowHandle());
    const int result = picker->exec();
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    show();
    // Only an accepted picker replaces FilesToSend; cancelling keeps the earlier selection.
    if (result == QDialog::Accepted && fmAIAddFileLocal)
        FilesToSend = fmAIAddFileLocal->GetSelectedFilesFullPath();
    UpdateFilesAddedLabel();
}

void TfmAIPrompt::TakeDroppedFiles(const QStringList &Paths)
{
    // A drop with no usable regular files does nothing.
    if (Paths.isEmpty())
        return;
    EnsurePicker();
    fmAIAddFileLocal->PopulateList(Paths.join(u'\n'), fcAdditional, true);
    FDropTimer->start();
}

bool TfmAIPrompt::PasteClipboardImage()
{
    // With no image on the clipboard this returns false, and the key handler falls back to a
    // normal paste.
    const QImage image = QApplication::clipboard()->image();
    if (image.isNull() || image.width() == 0 || image.height() == 0)
        return false;
    const QString folder = PrivateTempFolder();
    QString path;
    // Takes the first free name: if ai_paste_1.png and ai_paste_2.png exist, it writes
    // ai_paste_3.png.
    for (int n = 1;; ++n) {
        path = folder + QStringLiteral("/ai_paste_%1.png").arg(n);
        if (!QFileInfo::exists(path))
            break;
    }
    if (!image.save(path, "PNG"))
        return false;
    AIPastedImageFiles() << path;
    EnsurePicker();
    fmAIAddFileLocal->PopulateList(path, fcAdditional, true);
    // The picker opens at once with the image added, and its result decides what is attached.
    btnAddFilesClick();
    return true;
}

void TfmAIPrompt::dragEnterEvent(QDragEnterEvent *E)
{
    // Only drags that carry URLs are accepted; other drags show no overlay.
    if (!E->mimeData()->hasUrls())
        return;
    DropOverlay->setGeometry(edQuery->geometry());
    DropOverlay->show();
    DropOverlay->raise();
    E->acceptProposedAction();
}

void TfmAIPrompt::dragLeaveEvent(QDragLeaveEvent *)
{
    DropOverlay->hide();
}

void TfmAIPrompt::dropEvent(QDropEvent *E)
{
    DropOverlay->hide();
    QStringList paths;
    // Keeps only local URLs that point at existing regular files; folders and remote URLs are
    // dropped.
    for (const QUrl &u : E->mimeData()->urls())
        if (u.isLocalFile() && QFileInfo(u.toLocalFile()).isFile())
            paths << u.toLocalFile();
    E->acceptProposedAction();
    TakeDroppedFiles(paths);
}

void TfmAIPrompt::resizeEvent(QResizeEvent *E)
{
    QDialog::resizeEvent(E);
    // Keeps a visible overlay aligned with the prompt editor while the window is resized.
    if (DropOverlay->isVisible())
        DropOverlay->setGeometry(edQuery->geometry());
}

// ---- TfmSavedPrompts

TfmSavedPrompts::TfmSavedPrompts(QWidget *Owner) : QDialog(Owner)
{
    setObjectName(QStringLiteral("fmSavedPrompts"));
    setWindowTitle(QStringLiteral("Saved Prompts"));
    auto *layout = new QHBoxLayout(this);
    List = new QListWidget(this);
    List->setObjectName(QStringLiteral("List"));
    layout->addWidget(List, 1);
    auto *buttons = new QVBoxLayout;
    btnRename = new QPushButton(QStringLiteral("Rename"), this);
    btnUp = new QToolButton(this);
    btnUp->setArrowType(Qt::UpArrow);
    btnDown = new QToolButton(this);
    btnDown->setArrowType(Qt::DownArrow);
    btnDelete = new QPushButton(QStringLiteral("Delete"), this);
    btnClose = new QPushButton(QStringLiteral("Close"), this);
    for (QWidget *w : std::initializer_list<QWidget *>{btnRename, btnUp, btnDown, btnDelete})
        buttons->addWidget(w);
    buttons->addStretch();
    buttons->addWidget(btnClose);
    layout->addLayout(buttons);
    connect(List, &QListWidget::currentRowChanged, this, [this] { UpdateButtons(); });
    connect(List, &QListWidget::itemDoubleClicked, this, [this] { Rename(); });
    connect(btnRename, &QPushButton::clicked, this, [this] { Rename(); });
    connect(btnUp, &QToolButton::clicked, this, [this] { MoveUp(); });
    connect(btnDown, &QToolButton::clicked, this, [this] { MoveDown(); });
    connect(btnDelete, &QPushButton::clicked, this, [this] { Delete(); });
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
    UpdateButtons();
}

void TfmSavedPrompts::SetItems(const TSavedPromptArr &Items)
{
    // Rows of List and entries of WorkItems stay index-aligned; every edit below changes both.
    WorkItems = Items;
    List->clear();
    for (const TSavedPrompt &p : WorkItems)
        List->addItem(p.Name);
    UpdateButtons();
}

void TfmSavedPrompts::UpdateButtons()
{
    // Example: with 3 items and row 2 selected, Up is enabled and Down is disabled; with no row
    // selected, all four are disabled.
    const int row = List->currentRow();
    const int count = List->count();
    btnUp->setEnabled(row > 0);
    btnDown->setEnabled(row >= 0 && row < count - 1);
    btnRename->setEnabled(row >= 0);
    btnDelete->setEnabled(row >= 0);
}

void TfmSavedPrompts::Rename()
{
    const int row = List->currentRow();
    if (row < 0)
        return;
    // Cancelling the name box leaves the entry unchanged.
    QString name = WorkItems[size_t(row)].Name;
    if (!AskName(this, name))
        return;
    WorkItems[size_t(row)].Name = name;
    List->item(row)->setText(name);
    UpdateButtons();
}

void TfmSavedPrompts::MoveUp()
{
    const int row = List->currentRow();
    if (row <= 0)
        return;
    // Swaps the entries, moves the list row to match, and the selection follows the moved item.
    std::swap(WorkItems[size_t(row)], WorkItems[size_t(row - 1)]);
    List->insertItem(row - 1, List->takeItem(row));
    List->setCurrentRow(row - 1);
    UpdateButtons();
}

void TfmSavedPrompts::MoveDown()
{
    const int row = List->currentRow();
    if (row < 0 || row >= List->count() - 1)
        return;
    std::swap(WorkItems[size_t(row)], WorkItems[size_t(row + 1)]);
    List->insertItem(row + 1, List->takeItem(row));
    List->setCurrentRow(row + 1);
    UpdateButtons();
}

void TfmSavedPrompts::Delete()
{
    const int row = List->currentRow();
    if (row < 0)
        return;
    // The selection stays at the same index or moves to the new last row: deleting row 2 of 3
    // leaves 2 rows and selects row 1.
    WorkItems.erase(WorkItems.begin() + row);
    delete List->takeItem(row);
    if (List->count() > 0)
        List->setCurrentRow(std::min(row, List->count() - 1));
    else
        List->setCurrentRow(-1);
    UpdateButtons();
}

// ---- entries

TfmAIPrompt *AIPromptDialog()
{
    // Null when no window was made yet or it has been deleted.
    return TheDialog;
}

void ShowAIPromptForAction(int PromptType)
{
    if (ShowingNow)
        return;
    ShowingNow = true;
    auto guard = qScopeGuard([] { ShowingNow = false; });
    // The project's files are only scanned ahead here; the window opens whether or not loading
    // succeeds.
    if (!SelectedProject.isEmpty()) {
        // The project's files are listed ahead for the code index, so its
        // size (the system message's "Large project" line) and the next scan
        // are ready sooner.
        TProjectFolder project;
        if (LoadProjectFolder(SelectedProject, project))
            StartPreCacheFiles(SelectedProject, project.LibraryPaths, project.FileTypes, project.RootFolder,
                               project.ExcludeFilters);
    }
    if (!TheDialog)
        TheDialog = new TfmAIPrompt(MainWindow());
    TfmAIPrompt *d = TheDialog;
    d->Reset();
    d->DefaultAIPromptType = PromptType;
    // Followup is offered only while a conversation exists, and Modify is enabled only with a
    // selection.
    d->SetModeVisible(d->tbFollowup, !AIConversation.empty());
    d->tbModify->setEnabled(HasSelection());
    // Types 0, 1, 2 and 100 open the window in that mode with an empty prompt. Other types skip
    // the window and act on the selection directly.
    QToolButton *mode = PromptType == 0 ? d->tbAsk : PromptType == 1 ? d->tbWrite : PromptType == 2 ? d->tbModify
                                                   : PromptType == 100 ? d->tbFollowup : nullptr;
    if (mode) {
        d->SelectPromptMode(mode);
        d->show();
        d->raise();
        d->activateWindow();
        d->edQuery->clear();
        d->UpdateSubmit();
        d->edQuery->setFocus();
        return;
    }
    if (HasSelection()) {
        // Among the types that reach this point, the blocking flag is set for 5 and 6.
        const bool blocking = PromptType == 1 || PromptType == 2 || PromptType == 5 || PromptType == 6;
        SubmitAIRequest(QString(), QString(), PromptType, TPromptMetaAnalysisResult(), true, false, blocking, {}, {},
                        ahmNewConversation);
    } else
        Information(MainWindow(), NoSelText);
}

TfmAIPrompt *ShowAIPromptWithCallback(TSubmitCallback Callback, const QString &Caption, const QString &Placeholder)
{
    // Returns null without opening anything while another show is in progress.
    if (ShowingNow)
        return nullptr;
    ShowingNow = true;
    auto guard = qScopeGuard([] { ShowingNow = false; });
    // Each call makes its own window; FFreeOnClose frees it through deleteLater in done(), with
    // WA_DeleteOnClose off.
    auto *d = new TfmAIPrompt(MainWindow());
    d->FFreeOnClose = true;
    d->setAttribute(Qt::WA_DeleteOnClose, false);
    d->Reset();
    d->FSubmitCallback = std::move(Callback);
    if (!Placeholder.isEmpty()) {
        // Stored as well as applied, so a later ApplyPlaceholder keeps the caller's text.
        d->CustomPlaceholderText = Placeholder;
        d->edQuery->setPlaceholderText(Placeholder);
    }
    if (!Caption.isEmpty())
        d->setWindowTitle(Caption);
    // Followup is checked and the mode bar hidden, while Submit still goes to the callback
    // whatever mode is checked.
    d->SetModeVisible(d->tbFollowup, true);
    d->SelectPromptMode(d->tbFollowup);
    d->tbModes->hide();
    d->show();
    d->UpdateSubmit();
    d->edQuery->setFocus();
    return d;
}
