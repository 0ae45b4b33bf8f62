/*
 * Builds a hidden copy of an editor laid out as printed pages, shows those pages scaled in a
 * scrolling preview widget, and sends them to a QPrinter. SetEditor calls Prepare, which copies
 * text, colors, gutter, line numbers and page setups into a private editor bound to a host that
 * only reports a size. DrawPage paints one page of that copy and serves both paintEvent and
 * PrintEx. ContentSize and paintEvent walk the same grid of FRows by FColumns pages from
 * FPageIndex, so the scroll ranges match what is drawn. A global hook set by
 * SetEasyPrintProgressHook receives progress stages when the print settings ask for it.
 */
#include "easyprint.h"

#include "easyeditdefs.h"
#include "easypopup.h"

#include <QApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QPageSize>
#include <QPainter>
#include <QPixmap>
#include <QPrinter>
#include <QScrollBar>
#include <QStyleHints>
#include <QWheelEvent>

#include <algorithm>

namespace {

// A function-local static, so the hook exists on first use whatever the order of static
// initialisation; every preview shares it.
TEasyPrintProgressHook &ProgressHook()
{
    static TEasyPrintProgressHook hook;
    return hook;
}

bool Progress(int Stage, int Page, int Count)
{
    const TEasyPrintProgressHook &h = ProgressHook();
    // With no hook set, progress always answers "go on", so printing is never stopped by it.
    return h ? h(Stage, Page, Count) : true;
}

// A font sized in pixels of the screen, so that it keeps its size on the
// sheet when the sheet is stretched to a printer's resolution.
QFont PixelFont(QFont f)
{
    // A font already sized in pixels is kept; a point size is converted through the screen's
    // pixels per inch, e.g. 10pt at 96 gives qRound(13.33) = 13 pixels, and never less than 1.
    if (f.pixelSize() <= 0)
        f.setPixelSize(std::max(1, qRound(f.pointSizeF() * EasyScreenPixelsPerInch() / 72.0)));
    return f;
}

} // namespace

QCursor EasyCursor(int Id)
{
    // Ids 91 to 93 pick the named resource pixmaps; any other id, or a pixmap that fails to load,
    // falls back to the arrow. Id 91 takes hotspot (13, 1), the others (12, 12).
    const char *name = Id == 91 ? ":/EASYHANDPT" : Id == 92 ? ":/MAGNIFIERIN" : Id == 93 ? ":/MAGNIFIEROUT" : nullptr;
    if (!name)
        return QCursor(Qt::ArrowCursor);
    const QPixmap pm(QString::fromLatin1(name));
    if (pm.isNull())
        return QCursor(Qt::ArrowCursor);
    return Id == 91 ? QCursor(pm, 13, 1) : QCursor(pm, 12, 12);
}

// Replacing the hook affects every later Progress call; an empty function restores the default of
// continuing.
void SetEasyPrintProgressHook(TEasyPrintProgressHook Hook) { ProgressHook() = std::move(Hook); }

// The hidden copy's window: a size and nothing on screen.
class TEasyPrintHost : public IEasyEditHost
{
public:
    // A default only; Prepare replaces it with the first page's text area before the copy is laid
    // out against it.
    QSize Size{600, 800};
    QSize ClientSize() const override { return Size; }
    void Invalidate(const QRect &) override {}
    void ScrollClient(int, int, const QRect &) override {}
    void SetCaret(QPoint, QSize) override {}
    void HideCaret() override {}
    void StartTimer(int, int) override {}
    void KillTimer(int) override {}
    void SetScrollRange(bool, int, int) override {}
    void SetScrollPos(bool, int) override {}
    bool HasFocus() const override { return false; }
};

// Strong focus lets keyPressEvent receive keys; the opaque attribute holds because paintEvent
// fills the whole viewport first.
TEasyPrintPreview::TEasyPrintPreview(QWidget *Parent) : QAbstractScrollArea(Parent)
{
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
}

TEasyPrintPreview::~TEasyPrintPreview()
{
    // Cuts the destroyed connection and frees the copy before the widget goes.
    SetEditor(nullptr);
}

void TEasyPrintPreview::SetEditor(TCustomEasyEdit *AEditor)
{
    // Setting the same editor again does nothing while its guard is live, and a null-to-null
    // change does nothing; the same pointer whose guard has gone null is rebuilt.
    if (AEditor == FEditor && (AEditor == nullptr || FEditorGuard))
        return;
    // The copy is freed before its host because it holds a raw pointer to the host; the old
    // editor's connection is cut so its later destruction cannot clear the new one.
    FInternalEditor.reset();
    FHost.reset();
    if (FEditor && FEditorGuard)
        QObject::disconnect(FEditorGuard, nullptr, this, nullptr);
    FEditor = AEditor;
    FEditorGuard = AEditor;
    if (AEditor) {
        // The preview lets go when the editor goes.
        connect(AEditor, &QObject::destroyed, this, [this] {
            FInternalEditor.reset();
            FHost.reset();
            FEditor = nullptr;
            viewport()->update();
        });
        Prepare();
    }
    // Any editor change returns the view to the first page.
    FPageIndex = 0;
    UpdateScrollRange();
    viewport()->update();
}

void TEasyPrintPreview::Prepare()
{
    if (!FEditor)
        return;
    const TEasyPrintSettings &ps = GlobalPrintSettings();
    // a copy of the editor's own class
    std::unique_ptr<TEasyEdit> e = FEditor->CreateEditor(nullptr);
    auto host = std::make_unique<TEasyPrintHost>();
    // prUsePrinterFont selects the settings' font over the editor's; either way it is converted to
    // a pixel size so it stretches with the sheet when printed.
    const QFont font = PixelFont((ps.Options & prUsePrinterFont) ? ps.Font : FEditor->Font());
    e->SetFont(font);
    e->Colors()->Assign(*FEditor->Colors());
    e->Gutter()->Assign(*FEditor->Gutter());
    // Paper is white and text black; colors are kept only when prPrintColor is set.
    e->SetColor(EasyColorWhite);
    e->SetFontColor(EasyColorBlack);
    e->SetDisableColorPrint(!(ps.Options & prPrintColor));
    // Gutter and margin painting are removed, and undo is dropped since the copy is never edited.
    e->SetOptions(FEditor->Options() & ~(eoPaintGutter | eoPaintMargin));
    if (ps.Indent != 0)
        e->Gutter()->SetIndent(ps.Indent);
    e->LineNumbers()->Assign(*FEditor->LineNumbers());
    e->LineNumbers()->SetVisible(ps.Options & prLineNumbers);
    e->SetSourceOptions(FEditor->SourceOptions() & ~srAllowUndo);
    // The text: the selection with that scope, else everything.
    QStringList lines;
    // firstPage and lastPage bound which of the source's page setups are copied.
    int firstPage = 0, lastPage = FEditor->Pages()->Count() - 1;
    if (ps.Scope == TEasyPrintScope::psSelectedText && FEditor->SelType() != TEasySelType::slNone &&
        !FEditor->SelText().isEmpty()) {
        // The selection is split on CRLF, so "a\r\nb" becomes two lines.
        lines = FEditor->SelText().split(QStringLiteral("\r\n"));
        // In page layout the pages touched by the selection rectangle are used, lastPage never
        // below firstPage; in normal mode only the first page setup is used.
        if (FEditor->PageType() != TEasyPageType::ptNormal) {
            const QRect s = FEditor->SelRect();
            firstPage = FEditor->Pages()->PageIndexOf(s.topLeft(), true);
            lastPage = std::max(FEditor->Pages()->PageIndexOf(s.bottomRight(), true), firstPage);
        } else {
            lastPage = 0;
        }
    } else {
        for (int i = 0; i < FEditor->LineCount(); ++i)
            lines << FEditor->Lines()->GetStr(i);
        if (FEditor->PageType() == TEasyPageType::ptNormal)
            lastPage = 0;
    }
    e->EditSource()->SetStrings(lines);
    if (ps.Options & prPrintSyntax)
        e->SetParser(FEditor->Parser());
    TEasyPages *pages = e->Pages();
    // The copy's page 0 takes the setup of firstPage and later ones are appended, e.g. a selection
    // over source pages 2 to 4 fills copy pages 0 to 2.
    pages->Items(0).Assign(FEditor->Pages()->Items(firstPage));
    for (int i = firstPage + 1; i <= lastPage; ++i)
        pages->Add().Assign(FEditor->Pages()->Items(i));
    // With a header or page numbers, the top indent is raised to at least one line of the print
    // font so the header has room.
    const int wg = QFontMetrics(font).height();
    for (int i = 0; i < pages->Count(); ++i) {
        TEasyPage &p = pages->Items(i);
        p.BeginUpdate();
        p.SetLeftGutterWidth(0);
        p.SetTopGutterHeight(0);
        if (ps.Options & (prPrintHeader | prPageNumbers))
            p.SetTopIndent(std::max(p.TopIndent(), wg));
        p.EndUpdate();
    }
    const TEasyPage &p0 = pages->Items(0);
    const QSize real = p0.GetRealPageSize();
    e->SetHost(host.get());
    // The host's size is the first page's text area: sheet width minus side indents plus TextLeft,
    // sheet height minus top and bottom indents, each at least 1. E.g. 794 wide with indents of 76
    // and TextLeft 40 gives 682.
    host->Size = QSize(std::max(real.width() - p0.LeftIndent() - p0.RightIndent(), 1) + e->TextLeft(),
                       std::max(real.height() - p0.TopIndent() - p0.BottomIndent(), 1));
    // Resized follows SetHost and the size, so page layout and wrapping then work against the page
    // area.
    e->Resized();
    e->SetPrintCopy(true);
    e->SetPageType(TEasyPageType::ptPageLayout);
    e->SetWordWrap(ps.Options & prWrapLines);
    // Invalidating and laying out every page splits the whole text before PageCount or DrawPage
    // read the pages; the caret then returns to the start.
    pages->InvalidateFrom(0);
    pages->LayoutAll(); // as the caret visiting the end of the text
    e->EditSource()->JumpTo(0, 0);
    FHost = std::move(host);
    FInternalEditor = std::move(e);
}

// Scroll bar tracking stands for smooth scrolling: the view follows while the thumb is dragged.
bool TEasyPrintPreview::SmoothScroll() const { return verticalScrollBar()->hasTracking(); }

void TEasyPrintPreview::SetSmoothScroll(bool Value) { verticalScrollBar()->setTracking(Value); }

int TEasyPrintPreview::PageCount() const { return FInternalEditor ? FInternalEditor->Pages()->Count() : 0; }

void TEasyPrintPreview::Changed()
{
    if (OnChange)
        OnChange();
}

void TEasyPrintPreview::SetPageIndex(int Value)
{
    // Only the lower bound is clamped; an index past the last page leaves the view empty because
    // the drawing loops take min(PageCount - index, rows * columns) pages. Changed fires only on a
    // real change.
    Value = std::max(Value, 0);
    if (Value == FPageIndex)
        return;
    FPageIndex = Value;
    UpdateScrollRange();
    viewport()->update();
    Changed();
}

void TEasyPrintPreview::SetRows(int Value)
{
    // Rows and columns stay at least 1, scale at least 1 percent, interval at least 0.
    FRows = std::max(Value, 1);
    UpdateScrollRange();
    viewport()->update();
}

void TEasyPrintPreview::SetColumns(int Value)
{
    FColumns = std::max(Value, 1);
    UpdateScrollRange();
    viewport()->update();
}

void TEasyPrintPreview::SetScale(int Value)
{
    FScale = std::max(Value, 1);
    UpdateScrollRange();
    UpdateCursor();
    viewport()->update();
}

void TEasyPrintPreview::SetPageInterval(int Value)
{
    FPageInterval = std::max(Value, 0);
    UpdateScrollRange();
    viewport()->update();
}

void TEasyPrintPreview::SetUseMagnifier(bool Value)
{
    FUseMagnifier = Value;
    UpdateCursor();
}

void TEasyPrintPreview::UpdateCursor()
{
    // Below 100 percent the zoom-in cursor is shown, since a click then zooms to 100; otherwise
    // the zoom-out one, since a click goes to 50.
    if (FUseMagnifier)
        viewport()->setCursor(EasyCursor(FScale < 100 ? 92 : 93));
    else
        viewport()->unsetCursor();
}

QSize TEasyPrintPreview::ContentSize() const
{
    // Lays out the grid without drawing: pages run left to right and a new row starts after every
    // FColumns pages, below the row's tallest page. E.g. 2 columns, scale 50, pages 800x1000,
    // interval 10, start 16 give 842x532.
    const int n = std::min(PageCount() - FPageIndex, FRows * FColumns);
    int x = FPageStartX, y = FPageStartY, right = 0, bottom = 0, rowBottom = y;
    for (int k = 0; k < n; ++k) {
        const QSize s = FInternalEditor->Pages()->Items(FPageIndex + k).GetRealPageSize() * FScale / 100;
        right = std::max(right, x + s.width());
        rowBottom = std::max(rowBottom, y + s.height());
        bottom = std::max(bottom, rowBottom);
        x += s.width() + FPageInterval;
        if ((k + 1) % FColumns == 0) {
            x = FPageStartX;
            y = rowBottom + FPageInterval;
        }
    }
    return QSize(right + FPageStartX, bottom + FPageStartY);
}

void TEasyPrintPreview::UpdateScrollRange()
{
    const QSize c = ContentSize(), v = viewport()->size();
    // The range is content minus viewport, never negative; a page step is one viewport.
    horizontalScrollBar()->setRange(0, std::max(c.width() - v.width(), 0));
    horizontalScrollBar()->setPageStep(v.width());
    verticalScrollBar()->setRange(0, std::max(c.height() - v.height(), 0));
    verticalScrollBar()->setPageStep(v.height());
}

void TEasyPrintPreview::DrawPage(QPainter &Canvas, int Index, bool Frame)
{
    // No copy or an out-of-range index draws nothing.
    if (!FInternalEditor || Index < 0 || Index >= PageCount())
        return;
    TEasyEdit &e = *FInternalEditor;
    TEasyPages *pages = e.Pages();
    TEasyPage &p = pages->Items(Index);
    const TEasyPrintSettings &ps = GlobalPrintSettings();
    const QSize real = p.GetRealPageSize();
    const QRect sheet(QPoint(0, 0), real);
    Canvas.save();
    Canvas.fillRect(sheet, Qt::white);
    const QRect tr = p.TextRect();
    // The text rows of the page.
    const int lh = e.Painter()->GetDefaultLineHeight();
    const int row0 = e.DisplayRow(QPoint(p.StartChar(), p.StartLine()));
    int rows = tr.height() / std::max(lh, 1);
    if (Index + 1 < pages->Count() && Index + 1 < pages->ChangedPageIndex()) {
        const TEasyPage &n = pages->Items(Index + 1);
        rows = std::min(rows, e.DisplayRow(QPoint(n.StartChar(), n.StartLine())) - row0);
    }
    // The copy is scrolled to the page's first row and shifted so its text column, after TextLeft,
    // lands on the text rect; the clip keeps only whole rows.
    e.SetWindowChar(0);
    e.SetWindowLine(row0);
    Canvas.save();
    Canvas.translate(tr.left() - e.TextLeft(), tr.top());
    const QRect clip(0, 0, FHost->Size.width(), std::max(rows, 0) * lh);
    Canvas.setClipRect(clip);
    e.Paint(Canvas, clip);
    Canvas.restore();
    // Header and footer, with the print settings' texts.
    const QDateTime now = QDateTime::currentDateTime();
    // Copies, so the forced texts and pixel fonts leave the page's own header and footer
    // untouched.
    TEasyHeader header, footer;
    header.Assign(p.Header());
    footer.Assign(p.Footer());
    header.SetFont(PixelFont(header.Font()));
    footer.SetFont(PixelFont(footer.Font()));
    if (ps.Options & prPrintHeader)
        header.SetLeftText(ps.Header);
    if (ps.Options & prPageNumbers)
        footer.SetCenterText(QStringLiteral("\\[page]"));
    if (p.PaintHeader())
        EasyPaintHeader(Canvas, header, sheet, tr, false, Index, pages->Count(), now);
    if (p.PaintFooter())
        EasyPaintHeader(Canvas, footer, sheet, tr, true, Index, pages->Count(), now);
    if (Frame) {
        // A zero-width pen is one device pixel at any scale; the rect shrinks by one so the right
        // and bottom edges fall on the sheet. Only the preview asks for the frame.
        Canvas.setPen(QPen(Qt::black, 0));
        Canvas.setBrush(Qt::NoBrush);
        Canvas.drawRect(sheet.adjusted(0, 0, -1, -1));
    }
    Canvas.restore();
}

void TEasyPrintPreview::paintEvent(QPaintEvent *)
{
    QPainter c(viewport());
    c.fillRect(viewport()->rect(), EasyQColor(EasySysColorBtnShadow));
    if (!FInternalEditor)
        return;
    const int n = std::min(PageCount() - FPageIndex, FRows * FColumns);
    // Scroll values shift the origin; each page is scaled about its own top-left, in the same grid
    // as ContentSize.
    int x = FPageStartX - horizontalScrollBar()->value();
    int y = FPageStartY - verticalScrollBar()->value();
    int rowBottom = y;
    for (int k = 0; k < n; ++k) {
        const int index = FPageIndex + k;
        const QSize real = FInternalEditor->Pages()->Items(index).GetRealPageSize();
        const QSize s = real * FScale / 100;
        c.save();
        c.translate(x, y);
        c.scale(FScale / 100.0, FScale / 100.0);
        DrawPage(c, index, true);
        c.restore();
        rowBottom = std::max(rowBottom, y + s.height());
        x += s.width() + FPageInterval;
        if ((k + 1) % FColumns == 0) {
            x = FPageStartX - horizontalScrollBar()->value();
            y = rowBottom + FPageInterval;
        }
    }
}

void TEasyPrintPreview::resizeEvent(QResizeEvent *e)
{
    QAbstractScrollArea::resizeEvent(e);
    UpdateScrollRange();
    viewport()->update();
}

void TEasyPrintPreview::wheelEvent(QWheelEvent *e)
{
    // Deltas accumulate, so high-resolution wheels with small steps still scroll; each 120 units
    // moves lines * 8 scaled pixels, e.g. 3 lines at scale 50 gives 12, upward when the delta is
    // positive.
    FWheelDelta += e->angleDelta().y();
    const int lines = std::max(QApplication::wheelScrollLines(), 1);
    while (std::abs(FWheelDelta) >= 120) {
        const int dir = FWheelDelta > 0 ? -1 : 1;
        FWheelDelta += dir * 120;
        verticalScrollBar()->setValue(verticalScrollBar()->value() + dir * lines * 8 * FScale / 100);
    }
    e->accept();
}

void TEasyPrintPreview::keyPressEvent(QKeyEvent *e)
{
    switch (e->key()) {
    // Page keys move FPageIndex by one within 0 to PageCount - 1; arrow keys scroll 8 scaled
    // pixels.
    case Qt::Key_PageUp: SetPageIndex(std::max(FPageIndex - 1, 0)); break;
    case Qt::Key_PageDown: SetPageIndex(std::min(FPageIndex + 1, std::max(PageCount() - 1, 0))); break;
    case Qt::Key_Up: verticalScrollBar()->setValue(verticalScrollBar()->value() - 8 * FScale / 100); break;
    case Qt::Key_Down: verticalScrollBar()->setValue(verticalScrollBar()->value() + 8 * FScale / 100); break;
    default: QAbstractScrollArea::keyPressEvent(e); return;
    }
    e->accept();
}

void TEasyPrintPreview::mousePressEvent(QMouseEvent *e)
{
    setFocus();
    // With the magnifier, a click toggles 100 and 50 percent and refits the grid; Changed fires on
    // every press.
    if (FUseMagnifier) {
        SetScale(FScale < 100 ? 100 : 50);
        FitPagesToRect(viewport()->rect());
    }
    Changed();
    e->accept();
}

void TEasyPrintPreview::FitPagesToRect(const QRect &Rect)
{
    if (!FInternalEditor || FPageIndex >= PageCount())
        return;
    // The grid comes from the first shown page at the current scale plus the interval, 1 to 10
    // each way. E.g. viewport 900x700 with cell 410x510 gives 2 columns, 1 row, and starts x at 45
    // and y at 100; with no spare room the start is 16.
    const QSize s = FInternalEditor->Pages()->Items(FPageIndex).GetRealPageSize() * FScale / 100;
    const QSize cell = s + QSize(FPageInterval, FPageInterval);
    if (cell.width() <= 0 || cell.height() <= 0) {
        FColumns = FRows = 1;
    } else {
        FColumns = std::clamp(Rect.width() / cell.width(), 1, 10);
        FRows = std::clamp(Rect.height() / cell.height(), 1, 10);
    }
    const int w = FColumns * cell.width() - FPageInterval, h = FRows * cell.height() - FPageInterval;
    FPageStartX = (Rect.width() - w) / 2 > 0 ? (Rect.width() - w) / 2 : 16;
    FPageStartY = (Rect.height() - h) / 2 > 0 ? (Rect.height() - h) / 2 : 16;
    UpdateScrollRange();
    viewport()->update();
}

void TEasyPrintPreview::ZoomToFit(const QRect &Rect, int Mode)
{
    if (!FInternalEditor || FPageIndex >= PageCount())
        return;
    // One page with a margin of 16 each side, hence the 32 added to the page size.
    FRows = FColumns = 1;
    FPageStartX = FPageStartY = 16;
    const QSize s = FInternalEditor->Pages()->Items(FPageIndex).GetRealPageSize() + QSize(32, 32);
    // Percent of extent over size, one less when not exact, at least 1: 600 over 832 gives 72 with
    // a remainder, so 71. Mode 0 fits the width, mode 1 the whole page; other modes only reset the
    // grid.
    auto ratio = [](int extent, int size) {
        const int n = extent * 100;
        int r = n / size;
        if (n % size != 0)
            --r;
        return std::max(r, 1);
    };
    const int rx = ratio(Rect.width(), s.width()), ry = ratio(Rect.height(), s.height());
    if (Mode == 0)
        SetScale(rx);
    else if (Mode == 1)
        SetScale(std::min(rx, ry));
}

bool TEasyPrintPreview::Print(QPrinter &Printer) { return PrintEx(Printer, 0, 0, false, 1); }

bool TEasyPrintPreview::PrintEx(QPrinter &Printer, int MinPage, int MaxPage, bool PrintPages, int Copies)
{
    // FLastError ends up holding the message of the first failure.
    FLastError.clear();
    if (!FInternalEditor || PageCount() == 0) {
        FLastError = QStringLiteral("Nothing to print");
        return false;
    }
    const TEasyPrintSettings &ps = GlobalPrintSettings();
    const bool progress = ps.Options & prDisplayProgress;
    // With PrintPages the range is clamped to MinPage..MaxPage, else all pages; an empty range
    // prints no page.
    const int first = PrintPages ? std::max(MinPage, 0) : 0;
    const int last = PrintPages ? std::min(MaxPage, PageCount() - 1) : PageCount() - 1;
    const int count = std::max(last - first + 1, 0);
    // The paper is the page's, printed from its very edge.
    const TEasyPage &page = FInternalEditor->Pages()->Items(first < PageCount() ? first : 0);
    const QSize mm(page.PageWidth(), page.PageHeight());
    Printer.setFullPage(true);
    Printer.setPageSize(QPageSize(QSizeF(mm), QPageSize::Millimeter));
    Printer.setPageOrientation(page.Orientation() == TEasyPageOrientation::pgLandscape ? QPageLayout::Landscape
                                                                                       : QPageLayout::Portrait);
    Printer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
    // Drawn at the screen's resolution where the printer allows it, else
    // stretched to the printer's.
    Printer.setResolution(FInternalEditor->Pages()->PixelsPerInchX());
    // The printer may grant another resolution than asked; the ratio stretches screen pixels to
    // it, e.g. 96 asked and 600 granted gives 6.25.
    const double scale = double(Printer.resolution()) / double(FInternalEditor->Pages()->PixelsPerInchX());
    // One copy per job; copies are made by repeating the page loop.
    Printer.setCopyCount(1);
    // Stage 0 opens with the count, stage 2 reports each page relative to first, and stage 1
    // closes.
    if (progress)
        Progress(0, 0, count);
    QPainter c;
    bool ok = c.begin(&Printer);
    if (!ok)
        FLastError = QStringLiteral("The printer could not start the document");
    bool stopped = false;
    const int copies = std::max(Copies, 1);
    bool firstPage = true;
    // A break for failure or stop also ends the copy loop through its condition.
    for (int copy = 0; ok && !stopped && copy < copies; ++copy) {
        for (int i = first; i <= last; ++i) {
            if (Printer.printerState() == QPrinter::Aborted) {
                ok = false;
                FLastError = QStringLiteral("Printing was aborted");
                break;
            }
            // The hook is asked first, so a stopped job leaves no blank page.
            if (progress && !Progress(2, i - first, count)) {
                stopped = true;
                FLastError = QStringLiteral("Printing was stopped");
                break;
            }
            // Every page but the very first, across copies, starts on a new sheet.
            if (!firstPage && !Printer.newPage()) {
                ok = false;
                FLastError = QStringLiteral("The printer refused a new page");
                break;
            }
            firstPage = false;
            // The page is drawn in screen pixels stretched to the printer's;
            // its fonts are sized in pixels, so they stretch with it.
            c.save();
            c.scale(scale, scale);
            DrawPage(c, i, false);
            c.restore();
            if (Printer.printerState() == QPrinter::Error || Printer.printerState() == QPrinter::Aborted) {
                ok = false;
                FLastError = Printer.printerState() == QPrinter::Aborted ? QStringLiteral("Printing was aborted")
                                                                        : QStringLiteral("The printer failed");
                break;
            }
        }
    }
    // A failed end is reported only when nothing else went wrong earlier.
    if (c.isActive() && !c.end() && ok && !stopped) {
        ok = false;
        FLastError = QStringLiteral("The printer could not finish the document");
    }
    if (ok && (Printer.printerState() == QPrinter::Aborted || Printer.printerState() == QPrinter::Error)) {
        ok = false;
        FLastError = Printer.printerState() == QPrinter::Aborted ? QStringLiteral("Printing was aborted")
                                                                : QStringLiteral("The printer failed");
    }
    // Only a job that went out whole is reported complete.
    if (ok && !stopped && progress)
        Progress(2, count, count);
    // The closing stage is sent even after a stop or failure.
    if (progress)
        Progress(1, 0, count);
    return ok && !stopped;
}
