/*
 * Manages the document windows: their panel captions and docking, finding and opening files, split
 * views, and saving or closing many windows at once. A new window gets its text into a fresh text
 * source first, because the longest line decides wrap and highlighting when the TChildForm is
 * built; FinishDocumentWindow then sets the name, type and settings, docks the window and raises
 * the open signal. Local files above LargeFileSize load on a worker thread, and remote paths go
 * through OpenTextFromFtp, whose callback reuses OpenDocumentWithText. The batch closers share the
 * flags ClosingManyDocuments, BatchClosingDocuments, NoToAllChosen and ApplicationClosing with the
 * windows' own close code, and reset them when done.
 */
#include "qf_documents.h"
#include "filenames.h"
#include "macros.h"

#include "docsyntaxcheck.h"

#include "childform.h"
#include "childformmanager.h"
#include "docloader.h"
#include "doctext.h"
#include "documentarea.h"
#include "hooks.h"
#include "reload.h"

#include "constants.h"
#include "easyedit.h"
#include "easyeditwidget.h"
#include "easysource.h"
#include "paths.h"
#include "uitexts.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QProgressDialog>
#include <QTimer>

#include <thread>

// ---------------------------------------------------------------------------
// Panels

QString DocumentPanelCaption(const TChildForm *Form)
{
    QString c = DisplayPathName(Form->Caption());
    // The display form of the caption gets " *" added while the window's text source is modified.
    if (Form->EditSource()->Modified())
        c += QStringLiteral(" *");
    return c;
}

QString DocumentPanelHint(const TChildForm *Form)
{
    // An untitled window has no path to show, so its hint is its caption with the first '|' turned
    // into '/'; a named one shows FName.
    if (IsUntitledName(Form->FName)) {
        QString h = Form->Caption();
        const qsizetype bar = h.indexOf(u'|');
        if (bar >= 0)
            h[bar] = u'/';
        return h;
    }
    return Form->FName;
}

void DockDocumentWindow(TChildForm *Form, bool Hidden)
{
    // Without a document area the window stands alone, and a hidden one is simply not shown.
    TDocumentArea *area = TDocumentArea::Main();
    if (!area) {
        // No document area (a window on its own).
        if (!Hidden) {
            Form->Show();
            Form->FormShow();
        }
        return;
    }
    TDocumentPanel *panel = area->AddPanel(Form);
    panel->SetCaptionAndHint(DocumentPanelCaption(Form), DocumentPanelHint(Form));
    // The widget is shown even when Hidden; only ShowPanel and FormShow, which are skipped then,
    // bring the panel to the front.
    Form->show();
    if (!Hidden) {
        panel->ShowPanel();
        Form->FormShow();
    }
    DocumentTabsChanged = true;
}

// Mode 0 closes the panel, 1 re-titles it, 2 brings it to the front, and any other value only
// marks the tabs as changed; a null Form still sets that mark.
void UpdateDocumentPanel(TChildForm *Form, int Mode)
{
    DocumentTabsChanged = true;
    if (!Form)
        return;
    switch (Mode) {
    case 0:
        if (TDocumentPanel *p = Form->Panel())
            p->ClosePanel();
        break;
    case 1: {
        const QString caption = DocumentPanelCaption(Form), hint = DocumentPanelHint(Form);
        // Split views share one text source, so every window on it gets the same caption and hint.
        for (TChildForm *w : DocumentManager().Children())
            if (w == Form || w->EditSource() == Form->EditSource())
                if (TDocumentPanel *p = w->Panel())
                    p->SetCaptionAndHint(caption, hint);
        if (Form == DocumentManager().ActiveChild())
            UpdateAppTitle();
        break;
    }
    case 2:
        if (TDocumentPanel *p = Form->Panel())
            p->ShowPanel();
        break;
    default:
        break;
    }
}

// ---------------------------------------------------------------------------
// Finding and opening

TChildForm *FindDocumentByFileName(const QString &FileName)
{
    TChildForm *found = nullptr;
    // Closed windows are skipped, and the last match wins; names are compared exactly, so callers
    // trim first.
    for (TChildForm *w : DocumentManager().Children())
        if (!w->FlagClosed && w->FName == FileName)
            found = w;
    return found;
}

bool IsDocumentOpen(const QString &FileName) { return FindDocumentByFileName(FileName.trimmed()) != nullptr; }

// Strips every character up to and including space, control characters among them, from both ends;
// for example " \ta.txt\n" gives "a.txt".
static QString TrimName(const QString &Name)
{
    qsizetype a = 0, b = Name.size();
    while (a < b && Name[a] <= u' ')
        ++a;
    while (b > a && Name[b - 1] <= u' ')
        --b;
    return Name.mid(a, b - a);
}

// The common steps of a new window after its text is in the source.
static TChildForm *FinishDocumentWindow(TChildForm *Form, const QString &Name, const QString &Caption, bool Hidden,
                                        bool EffectiveHidden, bool Modified, const TEncoding *Encoding,
                                        bool WrapTurnedOff)
{
    Form->FName = Name;
    Form->TextEncoding = Encoding;
    // The file age is read only for an existing local file; untitled and remote names keep the
    // default.
    if (!IsUntitledName(Name) && !IsRemotePath(Name) && QFileInfo::exists(Name))
        Form->FAge = GetFileAge(Name);
    // An empty caption is replaced by the next untitled caption.
    Form->SetCaption(Caption.isEmpty() ? NextUntitledCaption(Name) : Caption);
    Form->FlagNotYetActuallyVisible = EffectiveHidden;
    if (Modified)
        Form->EditSource()->SetModified(true);
    Form->FlagIsDirty = Modified;
    // The note about wrapping being turned off appears only when wrapping is on in the settings
    // and the window is really shown.
    if (WrapTurnedOff && WordWrap && !EffectiveHidden)
        DocSetStatusText(HugeLineWordWrapMessage(), 1);
    Form->InitDocType(true);
    Form->LoadSettings();
    DockDocumentWindow(Form, EffectiveHidden);
    RemoveFromClosedTabsList(Name);
    if (!EffectiveHidden) {
        if (!Form->isVisible())
            Form->Show();
        DocShowStatusModified(Form->EditSource()->Modified());
        DocShowStatusSize(DocumentTextLength(Form->EditSource()->Strings()));
        DocShowStatusEncoding(Form->TextEncoding);
        Form->Editor->Editor().EnsureCaretVisible();
    }
    Form->EditSource()->ResetNavigateBackMarks();
    // A PHP file is checked in the background as soon as it is open.
    if (Form->DocType == dtPHP)
        StartSyntaxCheckCounter(Form);
    // This checks Hidden, not EffectiveHidden, so a hidden request that ends up shown (no active
    // window) still raises no signal; unnamed windows raise none either.
    if (!Name.isEmpty() && !Hidden)
        RaiseDocumentSignal(QStringLiteral("document_open"), Form);
    return Form;
}

TChildForm *CreateDocumentWindow(const QString &Name, const QString &Caption, const QString &Text, bool Hidden,
                                 bool Modified, const TEncoding *Encoding)
{
    // A window is only kept hidden when another window is active, so the first window is always
    // shown.
    const bool effectiveHidden = Hidden && DocumentManager().ActiveChild();
    // Long lines decide the editor's features before the text is set.
    auto source = std::make_unique<TEasyEditSource>();
    SetDocumentText(source->Strings(), Text, LineBreakFromTextFormat(TextFormat));
    const int longest = LongestLineLength(source->Strings());
    // For example, a longest line beyond HugeWordWrapLineLength turns wrapping off for this
    // window, and one beyond HugeHighlightLineLength turns highlighting off.
    const bool noWrap = longest > HugeWordWrapLineLength;
    const bool noHighlight = longest > HugeHighlightLineLength;
    auto *form = new TChildForm(std::move(source), noWrap, noHighlight);
    return FinishDocumentWindow(form, Name, Caption, Hidden, effectiveHidden, Modified, Encoding, noWrap);
}

// A large file is read on a worker thread while the window goes on (it
// paints, and the progress window's Cancel stops the load); the lines go
// into a free store and then into the text source, without a copy.
// False when the load failed (the message is shown) or was cancelled.
static bool LoadLargeFile(const QString &FileName, TEasyStrings &Lines, TDocumentLoadInfo &Info)
{
    TEasyStrings staging;
    TDocumentLoadControl control;
    const TEasyLineBreak lineBreak = LineBreakFromTextFormat(TextFormat);
    bool ok = false;
    QEventLoop loop;
    // The worker captures the locals by reference, so they must all outlive the join below; it
    // posts the quit to the loop, which runs on the main thread.
    std::thread worker([&] {
        ok = LoadDocumentFileControlled(FileName, staging, Info, lineBreak, control);
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    QWidget *owner = TDocumentArea::Main() ? TDocumentArea::Main()->window() : QApplication::activeWindow();
    QProgressDialog progress(QStringLiteral("Opening %1").arg(DisplayPathName(FileName)), QStringLiteral("Cancel"), 0,
                             1000, owner);
    progress.setObjectName(QStringLiteral("DocumentLoadProgress"));
    progress.setWindowTitle(DocApplicationTitle());
    progress.setWindowModality(Qt::WindowModal);
    progress.setAutoClose(false);
    progress.setAutoReset(false);
    progress.setMinimumDuration(0);
    // The tick shows the dialog only once LargeFileProgressDelayMs has passed without a cancel, so
    // quick loads never flash it.
    progress.hide(); // shown only when the load takes a moment
    // The worker reads control.Cancel while it loads; the tick sets it too, in case the canceled
    // signal was missed.
    QObject::connect(&progress, &QProgressDialog::canceled, [&control] { control.Cancel = true; });
    QTimer tick;
    QElapsedTimer since;
    since.start();
    // Runs every 50 ms; the value is in thousandths, so 300 done of a total of 1200 shows 250.
    QObject::connect(&tick, &QTimer::timeout, [&] {
        if (progress.wasCanceled())
            control.Cancel = true;
        const qint64 total = control.Total;
        if (control.Building)
            progress.setRange(0, 0); // the lines are made: no measure
        else if (total > 0)
            progress.setValue(int(control.Done * 1000 / total));
        if (!progress.isVisible() && !control.Cancel && since.elapsed() >= LargeFileProgressDelayMs)
            progress.show();
    });
    tick.start(50);
    // The nested loop keeps the window painting and the dialog responsive until the worker posts
    // its quit.
    loop.exec();
    // A cancel can arrive between the last tick and the quit, so it is checked once more before
    // the join.
    if (progress.wasCanceled())
        control.Cancel = true;
    // The join must come before ok and staging are read, because the worker writes both.
    worker.join();
    tick.stop();
    progress.hide();
    // A cancel while the lines were made drops them.
    if (control.Cancel)
        control.Cancelled = true;
    if (!ok || control.Cancelled) {
        // A cancelled load ends quietly; only a real failure shows the cannot-open message.
        if (!ok && !control.Cancelled)
            DocumentErrorMessage(CannotOpenFileMessage(FileName));
        return false;
    }
    // The lines move from the staging store into the window's source, so nothing is copied.
    Lines.TakeLines(staging);
    return true;
}

// Reads a local file straight into a new window's text source.
static TChildForm *OpenLocalFile(const QString &FileName, bool Hidden)
{
    auto source = std::make_unique<TEasyEditSource>();
    TDocumentLoadInfo info;
    // Files at or above LargeFileSize take the threaded path with its progress dialog and cancel.
    const bool large = FileFacts(FileName).Size >= LargeFileSize;
    if (large ? !LoadLargeFile(FileName, source->Strings(), info)
              : !LoadDocumentFile(FileName, source->Strings(), info, LineBreakFromTextFormat(TextFormat)))
        return nullptr;
    const bool effectiveHidden = Hidden && DocumentManager().ActiveChild();
    // The loader's findings about huge lines decide wrapping and highlighting, just as the longest
    // line does in CreateDocumentWindow.
    auto *form = new TChildForm(std::move(source), info.HugeDisableWordWrap, info.HugeDisableDynamicHighlighting);
    return FinishDocumentWindow(form, FileName, FileName, Hidden, effectiveHidden, false, info.Encoding,
                                info.HugeDisableWordWrap);
}

// An already open window is reloaded in place with the new text and encoding; otherwise a new
// window is made, named and captioned by Name, and added to the recent lists.
TChildForm *OpenDocumentWithText(const QString &Name, const QString &Text, const TEncoding *Encoding, bool Hidden)
{
    if (TChildForm *open = FindDocumentByFileName(Name)) {
        open->TextEncoding = Encoding;
        ReloadDocumentText(open->Document(), Text, false, false, Hidden);
        return open;
    }
    TChildForm *f = CreateDocumentWindow(Name, Name, Text, Hidden, false, Encoding);
    AddToRecentLists(Name, OpenFromListMaxOpen);
    return f;
}

bool OpenFile(const QString &FileNameIn, bool Hidden)
{
    const QString FileName = TrimName(FileNameIn);
    if (FileName.isEmpty())
        return false;
    // An open file prompts for a reload when it is remote (always) or when its text differs from
    // the disk.
    if (TChildForm *open = FindDocumentByFileName(FileName)) {
        const bool remote = IsRemotePath(FileName);
        if (remote || DocumentDiffersFromDisk(open->EditSource()->Strings(), open->FName)) {
            const QString q = QString(strWantRev).replace(QLatin1String("%s"), DisplayPathName(FileName));
            if (DocumentPrompt(TDocPromptKind::Question, q, dpbYes | dpbNo) == dpbYes) {
                // A remote reload returns false; the callback delivers the text to the open window
                // through OpenDocumentWithText.
                if (remote) {
                    OpenTextFromFtp(
                        FileName,
                        [](const QString &Location, const QString &Text, const TEncoding *Encoding, bool Silent) {
                            OpenDocumentWithText(Location, Text, Encoding, Silent);
                        },
                        Hidden);
                    return false;
                }
                QString text;
                const TEncoding *enc = nullptr;
                // When the read fails, the window keeps its text and the call answers false.
                if (!ReadDocumentFile(open->FName, text, enc))
                    return false;
                ReloadDocumentText(open->Document(), text, false, false, Hidden);
                return true;
            }
        }
        // A No answer, or a text that matches the disk, just shows the existing window.
        open->Show();
        if (!Hidden)
            open->FormShow();
        return true;
    }
    // Remote files always return false here, so callers like OpenFileAtLine treat them as not
    // found.
    if (IsRemotePath(FileName)) {
        OpenTextFromFtp(
            FileName,
            [](const QString &Location, const QString &Text, const TEncoding *Encoding, bool Silent) {
                OpenDocumentWithText(Location, Text, Encoding, Silent);
            },
            Hidden);
        return false;
    }
    TChildForm *form = OpenLocalFile(FileName, Hidden);
    if (!form)
        return false;
    // Only a successful local open reaches the recent lists and recent documents.
    AddToRecentLists(FileName, OpenFromListMaxOpen);
    AddToRecentDocuments(FileName);
    return true;
}

bool OpenFileAtLine(const QString &FileName, int Line, int Column)
{
    TChildForm *found = nullptr;
    // Every open window with the name is shown, and the last one is used.
    for (TChildForm *w : DocumentManager().Children())
        if (!w->FlagClosed && w->FName == FileName) {
            w->Show();
            found = w;
        }
    // A name starting with '*' is also compared with '*' plus each window's caption.
    if (!found && FileName.startsWith(u'*'))
        for (TChildForm *w : DocumentManager().Children())
            if (!w->FlagClosed && QStringLiteral("*") + w->Caption() == FileName) {
                w->Show();
                found = w;
            }
    if (!found && OpenFile(FileName, false))
        found = FindDocumentByFileName(TrimName(FileName));
    if (!found)
        return false;
    found->FormShow();
    if (Line > 0) {
        TEasyEdit &e = found->Editor->Editor();
        const int line = std::min(Line - 1, std::max(e.LineCount() - 1, 0));
        TCustomEasyEditSource *s = e.EditSource();
        const QPoint before = e.CurrentPosition();
        // Navigate-back marks are placed at the old and the new position, so "back" returns to
        // where the caret was.
        s->PlaceNavigateBackMark(before.y(), before.x(), before, true);
        e.SetCurrentPosition(QPoint(std::max(Column, 0), line));
        s->PlaceNavigateBackMark(line, std::max(Column, 0), before, true);
        e.EnsureCaretVisible();
        found->Editor->setFocus();
    }
    return true;
}

TChildForm *CreateSplitView(TChildForm *Form, Qt::Orientation Orientation)
{
    // The new view is built on the same form; without a document area or a panel it is docked like
    // any window, else it joins the form's tab zone and splits it.
    auto *view = new TChildForm(Form);
    TDocumentArea *area = TDocumentArea::Main();
    if (!area || !Form->Panel()) {
        DockDocumentWindow(view, false);
        return view;
    }
    TDocumentPanel *panel = area->AddPanel(view, qobject_cast<TDocumentTabZone *>(Form->Panel()->TabZone()));
    panel->SetCaptionAndHint(DocumentPanelCaption(view), DocumentPanelHint(view));
    area->SplitPanel(panel, Orientation);
    view->show();
    view->FormShow();
    DocumentTabsChanged = true;
    return view;
}

// ---------------------------------------------------------------------------
// Saving and closing many

void SaveAllModifiedDocuments()
{
    // Split views share a source, so the list makes each source save only once, under its window's
    // FName.
    QList<TCustomEasyEditSource *> done;
    for (TChildForm *w : DocumentManager().Children()) {
        if (w->FlagClosed || !w->EditSource()->Modified() || done.contains(w->EditSource()))
            continue;
        done << w->EditSource();
        w->SaveFile(w->FName, 0, false);
    }
}

bool SaveActiveDocument()
{
    TChildForm *w = DocumentManager().ActiveChild();
    if (!w)
        return false;
    const bool ok = w->SaveFile(w->FName, 0, false);
    // Saving while a macro records in this document: the macro saves its
    // document after each run.
    if (!w->FlagClosed && w->EditSource()
        && w->EditSource()->MacroState() == TEasyEditSourceMacroState::csRecordingMacro)
        MacroSettings.gbSaveMacroAfterExec = true;
    // Previews showing this file refresh only after a successful save.
    if (ok && RefreshPreviewOnSave)
        RefreshVisiblePreviews(w->FName);
    return ok;
}

bool CloseAllDocuments()
{
    ClosingManyDocuments = true;
    bool all = true;
    const QList<TChildForm *> forms = DocumentManager().Children();
    // Windows close newest first; the first one that stays open (its close was refused) stops the
    // loop and makes the result false.
    for (qsizetype i = forms.size() - 1; i >= 0; --i) {
        TChildForm *w = forms[i];
        if (w->FlagClosed)
            continue;
        w->CloseWindow();
        if (!w->FlagClosed) {
            all = false;
            break;
        }
    }
    // Actions are disabled only when every window closed.
    if (all)
        DisableActions();
    ClosingManyDocuments = false;
    // Reset so the next batch of closes asks again.
    NoToAllChosen = false;
    if (TDocumentArea *a = TDocumentArea::Main())
        a->Tidy();
    // The document left in front becomes the active one.
    if (TDocumentArea *a = TDocumentArea::Main())
        for (TDocumentTabZone *z : a->TabZones())
            if (TDocumentPanel *p = z->Panel(z->currentIndex()); p && p->Form() && !DocumentManager().ActiveChild())
                p->Form()->FormActivate();
    UpdateAppTitle();
    return all;
}

void CloseOtherDocuments()
{
    // With no active window, every window is closed.
    TChildForm *active = DocumentManager().ActiveChild();
    ClosingManyDocuments = BatchClosingDocuments = true;
    const QList<TChildForm *> forms = DocumentManager().Children();
    for (qsizetype i = forms.size() - 1; i >= 0; --i) {
        TChildForm *w = forms[i];
        if (w == active || w->FlagClosed)
            continue;
        w->CloseWindow();
        if (!w->FlagClosed)
            break;
    }
    ClosingManyDocuments = BatchClosingDocuments = NoToAllChosen = false;
    // The window left open is brought to its panel's front.
    if (active && !active->FlagClosed)
        UpdateDocumentPanel(active, 2);
}

bool CloseDocumentsForShutdown()
{
    ApplicationClosing = true;
    BatchClosingDocuments = true;
    const QList<TChildForm *> forms = DocumentManager().Children();
    // The loop also stops when ApplicationClosing turns false during a close, and the answer is
    // the flag's value afterwards.
    for (qsizetype i = forms.size() - 1; i >= 0 && ApplicationClosing; --i) {
        TChildForm *w = forms[i];
        if (w->FlagClosed)
            continue;
        w->CloseWindow();
        if (!w->FlagClosed)
            break;
    }
    BatchClosingDocuments = false;
    NoToAllChosen = false;
    return ApplicationClosing;
}

// ---------------------------------------------------------------------------

QString ActiveDocumentFileName()
{
    TChildForm *w = DocumentManager().ActiveChild();
    return w ? w->FName : QString();
}

int GetActiveDocType()
{
    TChildForm *w = DocumentManager().ActiveChild();
    // No active window gives 0.
    return w ? w->DocType : 0;
}

void RefreshAllDocumentEditors()
{
    for (TChildForm *w : DocumentManager().Children())
        if (!w->FlagClosed)
            w->RefreshEditor(true);
}

QStringList ListOpenFileNames()
{
    QStringList out;
    // Names starting with '*' are left out.
    for (TChildForm *w : DocumentManager().Children())
        if (!w->FlagClosed && !w->FName.startsWith(u'*'))
            out << w->FName;
    return out;
}
