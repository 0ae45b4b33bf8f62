/*
 * Prints the active editor and shows its print preview. Both use one shared high-resolution
 * printer, whose page size is copied into the editor's default page before each layout.
 * PrintDocument paginates in a hidden engine to learn the page count, gets range and copies
 * through PrintDialogHook, then paginates again for the chosen scope and prints the resulting
 * span. The preview window is a modal dialog that records itself in a static pointer while alive
 * and calls back into PrintDocument from its Print button. Both paths offer colourless output for
 * a dark editor background and stop if it is declined.
 */
#include "cmd_print.h"

#include "constants.h"
#include "dataactions.h"
#include "easyedit.h"
#include "easyeditdefs.h"
#include "easypages.h"
#include "easyprint.h"
#include "hooks.h"
#include "qf_editor.h"
#include "statushelpers.h"
#include "uitexts.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QIcon>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QResizeEvent>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>

#include <cmath>
#include <QVBoxLayout>

#include <memory>

// Made on first use and shared by the whole program, so choices made in Page Setup or the print
// dialog carry over to later prints and previews.
QPrinter &SharedPrinter()
{
    static QPrinter printer(QPrinter::HighResolution);
    return printer;
}

// The default dialog takes its page limits from Choice and, on OK, writes back the range, pages
// and copies, with at least one copy; replacing the hook changes the dialog without touching
// PrintDocument.
std::function<bool(QPrinter &Printer, TPrintChoice &Choice, QWidget *Owner)> PrintDialogHook =
    [](QPrinter &Printer, TPrintChoice &Choice, QWidget *Owner) {
        QPrintDialog dlg(&Printer, Owner);
        dlg.setOptions(QAbstractPrintDialog::PrintToFile | QAbstractPrintDialog::PrintSelection |
                       QAbstractPrintDialog::PrintPageRange | QAbstractPrintDialog::PrintShowPageSize |
                       QAbstractPrintDialog::PrintCollateCopies);
        dlg.setMinMax(Choice.MinPage, Choice.MaxPage);
        dlg.setFromTo(Choice.FromPage, Choice.ToPage);
        // It opens on All Pages each time, whatever range was chosen last.
        dlg.setPrintRange(QAbstractPrintDialog::AllPages);
        if (dlg.exec() != QDialog::Accepted)
            return false;
        switch (dlg.printRange()) {
        case QAbstractPrintDialog::Selection: Choice.Range = TPrintRange::Selection; break;
        case QAbstractPrintDialog::PageRange: Choice.Range = TPrintRange::PageRange; break;
        default: Choice.Range = TPrintRange::AllPages; break;
        }
        Choice.FromPage = Printer.fromPage();
        Choice.ToPage = Printer.toPage();
        Choice.Copies = std::max(Printer.copyCount(), 1);
        return true;
    };

void SaveGeneralPrintSettings(bool ForceColorless, const TCustomEasyEdit *Editor)
{
    TEasyPrintSettings &s = GlobalPrintSettings();
    // Page numbers are always on; the other options follow the global settings, and colour is left
    // out when black-and-white is set or the caller forces it for a dark editor.
    TEasyPrintOptions o = prPageNumbers;
    if (PrintLineNumbers)
        o |= prLineNumbers;
    if (WrapLongLines)
        o |= prWrapLines;
    if (PrintHighlighted)
        o |= prPrintSyntax;
    if (!BlackWhite && !ForceColorless)
        o |= prPrintColor;
    s.Options = o;
    // Indent and header are reset on every call, so earlier jobs leave none behind.
    s.Indent = 0;
    s.Header.clear();
    if (Editor)
        s.Font = Editor->Font();
}

bool EditorIsDark(const TCustomEasyEdit &Editor)
{
    // An invalid editor colour counts as light.
    const QColor c = EasyQColor(Editor.Color());
    return c.isValid() && IsDarkBackground(c.red(), c.green(), c.blue());
}

bool ApplyPrinterPageSize(TCustomEasyEdit &Editor, const QPrinter &Printer)
{
    if (!Printer.isValid())
        return false;
    const int dpi = Printer.resolution();
    // The full page in device pixels is converted to millimetres at the printer's resolution; an
    // invalid printer or size leaves the editor's page unchanged and returns false.
    const QSize mm = PrinterPageMillimetres(Printer.pageLayout().fullRectPixels(dpi).size(), dpi, dpi);
    if (!mm.isValid())
        return false;
    TEasyPage *page = Editor.DefaultPage();
    page->BeginUpdate();
    page->SetPageWidth(mm.width());
    page->SetPageHeight(mm.height());
    page->EndUpdate();
    return true;
}

namespace {

bool AskColorless()
{
    return DocumentPrompt(TDocPromptKind::Question, txtDarkPrintColorless, dpbYes | dpbNo) == dpbYes;
}

void PrinterError() { DocumentPrompt(TDocPromptKind::Error, QStringLiteral("Unexpected printer error."), dpbOk); }

TfmPrintPrev *&PreviewRef()
{
    // The one open preview window, or null; set by the constructor and cleared by the destructor
    // of the window it names.
    static TfmPrintPrev *ref = nullptr;
    return ref;
}

} // namespace

bool PrintDocument(bool Silent, QWidget *Owner)
{
    TEasyEdit *e = GetActiveEditor();
    if (!e)
        return false;
    // With Silent the question is skipped and a dark editor prints without colour; the preview's
    // Print button passes true after the preview command has already asked.
    const bool dark = EditorIsDark(*e);
    if (dark && !Silent && !AskColorless())
        return false;
    QPrinter &printer = SharedPrinter();
    // The engine is laid out with the settings the print will use.
    SaveGeneralPrintSettings(dark, e);
    // Owned by unique_ptr, so the hidden engine is freed on every return; it only paginates and
    // prints.
    auto engine = std::make_unique<TEasyPrintPreview>(Owner);
    engine->hide();
    if (!ApplyPrinterPageSize(*e, printer)) {
        PrinterError();
        return false;
    }
    // The first layout covers the whole document, so the dialog's page limits do too.
    GlobalPrintSettings().Scope = TEasyPrintScope::psGlobal;
    engine->SetEditor(e);
    TPrintChoice choice;
    choice.MinPage = choice.FromPage = 1;
    // At least one page, so an empty document still gives the dialog a range of 1 to 1.
    choice.MaxPage = choice.ToPage = std::max(engine->PageCount(), 1);
    if (!PrintDialogHook || !PrintDialogHook(printer, choice, Owner))
        return false;
    SaveGeneralPrintSettings(dark, e);
    // The selected-text scope applies only while the editor is attached again below; afterwards
    // the scope goes back to global, so later previews and prints start from the whole document.
    GlobalPrintSettings().Scope =
        choice.Range == TPrintRange::Selection ? TEasyPrintScope::psSelectedText : TEasyPrintScope::psGlobal;
    // Pages again, for the scope and the settings chosen.
    engine->SetEditor(nullptr);
    engine->SetEditor(e);
    GlobalPrintSettings().Scope = TEasyPrintScope::psGlobal;
    // The chosen range becomes first and last pages of the new layout; an empty span prints
    // nothing and returns false.
    const TPrintSpan span = PrintPageSpan(choice.Range, choice.FromPage, choice.ToPage, engine->PageCount());
    if (span.IsEmpty())
        return false;
    // The chosen copies go to the engine, and a failure shows the engine's LastError.
    if (!engine->PrintEx(printer, span.First, span.Last, true, choice.Copies)) {
        DocumentPrompt(TDocPromptKind::Error,
                       QStringLiteral("The document could not be printed: %1.").arg(engine->LastError()), dpbOk);
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------
// The print preview window

TfmPrintPrev *PrintPreviewWindow() { return PreviewRef(); }

TfmPrintPrev::TfmPrintPrev(QWidget *Owner) : QDialog(Owner)
{
    setObjectName(QStringLiteral("fmPrintPrev"));
    setWindowTitle(QStringLiteral("Print Preview"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowState(windowState() | Qt::WindowMaximized);
    // The window records itself at once; a later window would take its place in PreviewRef.
    PreviewRef() = this;

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    ToolBar = new QToolBar(this);
    layout->addWidget(ToolBar);
    PrintPreview = new TEasyPrintPreview(this);
    PrintPreview->setObjectName(QStringLiteral("PrintPreview"));
    PrintPreview->SetRows(1);
    PrintPreview->SetColumns(1);
    PrintPreview->SetScale(100);
    PrintPreview->SetPageInterval(8);
    PrintPreview->SetUseMagnifier(false);
    PrintPreview->SetSmoothScroll(false);
    // Viewport events go to eventFilter for refitting on resize, click zoom and the zoom menu.
    PrintPreview->viewport()->installEventFilter(this);
    // Every change in the preview refreshes the First and Last buttons and the page number.
    PrintPreview->OnChange = [this] { UpdatePageState(); };
    layout->addWidget(PrintPreview, 1);
    StatusBar = new QStatusBar(this);
    StatusPage = new QLabel(StatusBar);
    StatusHint = new QLabel(StatusBar);
    StatusBar->addWidget(StatusPage);
    StatusBar->addWidget(StatusHint, 1);
    layout->addWidget(StatusBar);

    FirstCmd = MakeAction(QStringLiteral("FirstCmd"), QStringLiteral("First|Go to first page"),
                          QKeySequence(Qt::ALT | Qt::Key_F));
    PrevCmd = MakeAction(QStringLiteral("PrevCmd"), QStringLiteral("Previous|Go to previous page"),
                         QKeySequence(Qt::ALT | Qt::Key_P));
    NextCmd = MakeAction(QStringLiteral("NextCmd"), QStringLiteral("Next|Go to next page"),
                         QKeySequence(Qt::ALT | Qt::Key_N));
    LastCmd = MakeAction(QStringLiteral("LastCmd"), QStringLiteral("Last|Go to last page"),
                         QKeySequence(Qt::ALT | Qt::Key_L));
    ZoomCmd = MakeAction(QStringLiteral("FitCmd"), QStringLiteral("Zoom|Zoom In/Out"), QKeySequence(Qt::ALT | Qt::Key_Z));
    PrintCmd = MakeAction(QStringLiteral("PrintCmd"), QStringLiteral("Print|Print the document"),
                          QKeySequence(Qt::CTRL | Qt::Key_P));
    CloseCmd = MakeAction(QStringLiteral("&Close"), QStringLiteral("Close|Close Print Preview"),
                          QKeySequence(Qt::ALT | Qt::Key_C));
    connect(FirstCmd, &QAction::triggered, this, [this] { PrintPreview->SetPageIndex(0); });
    connect(PrevCmd, &QAction::triggered, this,
            [this] { PrintPreview->SetPageIndex(std::max(PrintPreview->PageIndex() - 1, 0)); });
    // Clamped to the last page, or to page 0 when there are no pages.
    connect(NextCmd, &QAction::triggered, this, [this] {
        PrintPreview->SetPageIndex(std::min(PrintPreview->PageIndex() + 1, std::max(PrintPreview->PageCount() - 1, 0)));
    });
    connect(LastCmd, &QAction::triggered, this,
            [this] { PrintPreview->SetPageIndex(std::max(PrintPreview->PageCount() - 1, 0)); });
    // Zoom resets the scale to 100% and refits the pages to the viewport.
    connect(ZoomCmd, &QAction::triggered, this, [this] {
        PrintPreview->SetScale(100);
        PrintPreview->FitPagesToRect(PrintPreview->viewport()->rect());
    });
    connect(PrintCmd, &QAction::triggered, this, [this] {
        if (OnPrint)
            OnPrint();
    });
    connect(CloseCmd, &QAction::triggered, this, &QDialog::close);

    ZoomMenu = new QMenu(this);
    // Negative tags choose a fit mode and positive ones a fixed percentage, as ZoomItem reads
    // them.
    const std::pair<const char *, int> items[] = {{"Whole Page", -1}, {"Page Width", -2}, {"25%", 25},
                                                  {"50%", 50},        {"75%", 75},        {"100%", 100},
                                                  {"150%", 150},      {"200%", 200},      {"400%", 400}};
    for (const auto &[caption, tag] : items) {
        QAction *a = ZoomMenu->addAction(QString::fromLatin1(caption));
        a->setData(tag);
        // Copied into a plain int because the lambda captures it by value.
        const int t = tag;
        connect(a, &QAction::triggered, this, [this, t] { ZoomItem(t); });
    }
    // The buttons show icons; their captions are the tool tips.
    ToolBar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    const std::pair<QAction *, const char *> icons[] = {
        {FirstCmd, "go-first"},     {PrevCmd, "go-previous"},     {NextCmd, "go-next"},     {LastCmd, "go-last"},
        {ZoomCmd, "zoom-fit-best"}, {PrintCmd, "document-print"}, {CloseCmd, "window-close"}};
    for (const auto &[action, icon] : icons)
        action->setIcon(QIcon::fromTheme(QString::fromLatin1(icon)));
    ToolBar->addAction(FirstCmd);
    ToolBar->addAction(PrevCmd);
    ToolBar->addAction(NextCmd);
    ToolBar->addAction(LastCmd);
    ToolBar->addSeparator();
    ToolBar->addAction(ZoomCmd);
    // Pressing the zoom button fits the pages, and its arrow opens the zoom menu.
    if (auto *b = qobject_cast<QToolButton *>(ToolBar->widgetForAction(ZoomCmd))) {
        b->setMenu(ZoomMenu);
        b->setPopupMode(QToolButton::MenuButtonPopup);
    }
    ToolBar->addSeparator();
    ToolBar->addAction(PrintCmd);
    ToolBar->addAction(CloseCmd);
    PrintPreview->setContextMenuPolicy(Qt::NoContextMenu);
    // Sets the buttons and page number before any editor is shown.
    UpdatePageState();
}

TfmPrintPrev::~TfmPrintPrev()
{
    // The shared pointer is cleared only if it still names this window.
    if (PreviewRef() == this)
        PreviewRef() = nullptr;
}

QAction *TfmPrintPrev::MakeAction(const QString &Caption, const QString &Hint, const QKeySequence &Key)
{
    auto *a = new QAction(Caption, this);
    a->setShortcut(Key);
    // The shortcut works anywhere in the window; hovering puts the hint's second part in the
    // status bar.
    a->setShortcutContext(Qt::WindowShortcut);
    SetHint(a, Hint);
    connect(a, &QAction::hovered, this, [this, a] { StatusHint->setText(a->statusTip()); });
    addAction(a);
    return a;
}

void TfmPrintPrev::SetHint(QAction *Action, const QString &Hint)
{
    // Text before the first '|' is the tool tip and the rest the status tip; e.g. "Next|Go to next
    // page" gives "Next" and "Go to next page".
    Action->setToolTip(Hint.section(u'|', 0, 0));
    Action->setStatusTip(Hint.section(u'|', 1));
}

void TfmPrintPrev::ShowEditor(TCustomEasyEdit *Editor)
{
    if (!Editor)
        return;
    // A page-size failure is reported, but the editor is still shown with the page size it had.
    if (!ApplyPrinterPageSize(*Editor, SharedPrinter()))
        PrinterError();
    PrintPreview->SetEditor(Editor);
    FitToClient();
    UpdatePageState();
    const QString printer = SharedPrinter().printerName();
    // With a named printer the Print button's hints name it; otherwise they stay as made.
    if (!printer.isEmpty())
        SetHint(PrintCmd, QStringLiteral("Print (") + printer + QStringLiteral(")|Print the document on ") + printer);
}

void TfmPrintPrev::UpdatePageState()
{
    const int index = PrintPreview->PageIndex();
    // Only First and Last depend on the position: First is off on the first page and Last off on
    // the last. The page number shown is 1-based, e.g. index 0 shows "Page: 1".
    FirstCmd->setEnabled(index > 0);
    LastCmd->setEnabled(index < PrintPreview->PageCount() - 1);
    StatusPage->setText(QStringLiteral(" Page: ") + QString::number(index + 1));
}

void TfmPrintPrev::ZoomItem(int Tag)
{
    // A positive tag is a fixed percentage that later resizes keep; -1 fits the whole page, and
    // any other value, -2 from the menu, fits the page width.
    if (Tag > 0) {
        FFixedScale = true;
        PrintPreview->SetScale(Tag);
        PrintPreview->FitPagesToRect(PrintPreview->viewport()->rect());
        return;
    }
    FFixedScale = false;
    FScaleType = Tag == -1 ? stWholePage : stPageWidth;
    FitToClient();
}

void TfmPrintPrev::FitToClient()
{
    const QRect r = PrintPreview->viewport()->rect();
    // A fixed scale only arranges the pages in the viewport; otherwise the scale is recomputed for
    // the chosen fit mode.
    if (FFixedScale)
        PrintPreview->FitPagesToRect(r);
    else
        PrintPreview->ZoomToFit(r, int(FScaleType));
}

void TfmPrintPrev::resizeEvent(QResizeEvent *Event)
{
    QDialog::resizeEvent(Event);
    // The dialog's own resize refits too, besides the viewport's resize in eventFilter.
    FitToClient();
}

bool TfmPrintPrev::eventFilter(QObject *Watched, QEvent *Event)
{
    if (Watched == PrintPreview->viewport()) {
        if (Event->type() == QEvent::Resize) {
            FitToClient();
        } else if (Event->type() == QEvent::MouseButtonPress) {
            // Any mouse button zooms; ClickZoomScale is told whether it was the left one, and the
            // result becomes a fixed scale kept through later resizes. The click is consumed.
            auto *m = static_cast<QMouseEvent *>(Event);
            PrintPreview->setFocus();
            FFixedScale = true;
            PrintPreview->SetScale(ClickZoomScale(PrintPreview->Scale(), m->button() == Qt::LeftButton));
            PrintPreview->FitPagesToRect(PrintPreview->viewport()->rect());
            return true;
        } else if (Event->type() == QEvent::ContextMenu) {
            // The zoom menu replaces a context menu at the pointer, and the event is consumed.
            ZoomMenu->popup(static_cast<QContextMenuEvent *>(Event)->globalPos());
            return true;
        }
    }
    return QDialog::eventFilter(Watched, Event);
}

// ---------------------------------------------------------------------------

void BindPrintCommands(TDataActions &Actions, QWidget *MainWindow)
{
    // Not silent, so a dark editor brings up the colourless question first.
    Actions.Bind(QStringLiteral("ActPrint"), [MainWindow](TAction &) { PrintDocument(false, MainWindow); });
    Actions.Bind(QStringLiteral("ActPrintSetup"), [MainWindow](TAction &) {
        // Changes go to the shared printer and apply to the next print or preview.
        QPageSetupDialog dlg(&SharedPrinter(), MainWindow);
        dlg.exec();
    });
    Actions.Bind(QStringLiteral("ActPrintPrev"), [MainWindow](TAction &) {
        TEasyEdit *e = GetActiveEditor();
        if (!e)
            return;
        const bool dark = EditorIsDark(*e);
        if (dark && !AskColorless())
            return;
        SetStatusText(QString());
        // The preview lays out with the settings a print would use, over the whole document.
        SaveGeneralPrintSettings(dark, e);
        GlobalPrintSettings().Scope = TEasyPrintScope::psGlobal;
        // The window deletes itself on close and exec runs it modally, so the pointer in OnPrint
        // stays valid while its Print button can be pressed.
        auto *w = new TfmPrintPrev(MainWindow);
        // Silent, because the question was already asked here; the preview window owns the print
        // dialog.
        w->OnPrint = [w] { PrintDocument(true, w); };
        w->ShowEditor(e);
        w->exec();
    });
}
