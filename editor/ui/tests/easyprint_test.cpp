// Printing to PDF, the print preview with its zoom and page layout, the
// progress hook (a failed job is never reported complete) and the cursors.
#include "easyeditwidget.h"
#include "easyprint.h"
#include "edittesthelpers.h"

#include <QDir>
#include <QFile>
#include <QPaintEngine>
#include <QPrintEngine>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Pages of a PDF, counted from its page objects.
int PdfPageCount(const QString &File)
{
    // Returns -1 when the file cannot be opened, so a missing PDF never equals an expected page
    // count.
    QFile f(File);
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray pdf = f.readAll();
    // The negative lookahead stops "/Type /Pages" tree nodes from being counted as pages.
    static const QRegularExpression page(QStringLiteral("/Type\\s*/Page(?![a-zA-Z])"));
    return int(QString::fromLatin1(pdf).count(page));
}

QString PdfText(const QString &File)
{
    // Returns an empty string when pdftotext is not on the path, and the caller skips its text
    // checks in that case.
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    if (tool.isEmpty())
        return QString();
    QProcess p;
    // With -layout, pdftotext keeps the page layout. "-" sends the text to standard output, where
    // a form feed separates the pages.
    p.start(tool, {QStringLiteral("-layout"), File, QStringLiteral("-")});
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// A printer whose job the system aborts after a number of pages (as a
// cancelled queue does): the print engine reports the aborted state.
class AbortingPrinter : public QPrinter
{
    // A paint engine that draws nothing, so pages can be printed without any output device.
    class Paint : public QPaintEngine
    {
    public:
        bool begin(QPaintDevice *) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState &) override {}
        void drawPixmap(const QRectF &, const QPixmap &, const QRectF &) override {}
        void drawPolygon(const QPointF *, int, PolygonDrawMode) override {}
        void drawTextItem(const QPointF &, const QTextItem &) override {}
        Type type() const override { return User; }
    };
    class Print : public QPrintEngine
    {
    public:
        // Pages are counted on each newPage call. The state turns Aborted once that count reaches
        // pagesBeforeAbort, so with 1 the job reads as aborted after its first page break.
        int pagesBeforeAbort = 0;
        int pages = 0;
        bool newPage() override
        {
            ++pages;
            return true;
        }
        bool abort() override { return false; }
        int metric(QPaintDevice::PaintDeviceMetric m) const override
        {
            // Letter size at 96 dots per inch: 8.5 and 11 inches give 816 x 1056 pixels, and 216 x
            // 279 mm.
            switch (m) {
            case QPaintDevice::PdmWidth: return 816;
            case QPaintDevice::PdmHeight: return 1056;
            case QPaintDevice::PdmWidthMM: return 216;
            case QPaintDevice::PdmHeightMM: return 279;
            case QPaintDevice::PdmDepth: return 32;
            case QPaintDevice::PdmDevicePixelRatioScaled: return int(QPaintDevice::devicePixelRatioFScale());
            case QPaintDevice::PdmNumColors: return INT_MAX;
            case QPaintDevice::PdmDevicePixelRatio: return 1;
            default: return 96;
            }
        }
        void setProperty(PrintEnginePropertyKey, const QVariant &) override {}
        QVariant property(PrintEnginePropertyKey key) const override
        {
            return key == PPK_Resolution ? QVariant(96) : QVariant();
        }
        QPrinter::PrinterState printerState() const override
        {
            return pages >= pagesBeforeAbort ? QPrinter::Aborted : QPrinter::Active;
        }
    };
    Paint FPaint;
    Print FPrint;

public:
    explicit AbortingPrinter(int PagesBeforeAbort)
    {
        FPrint.pagesBeforeAbort = PagesBeforeAbort;
        setEngines(&FPrint, &FPaint);
    }
};

struct PrintFixture
{
    TEasyEditWidget w;
    TEasyPrintPreview preview;
    // The global print settings are copied at construction and restored in the destructor, so a
    // test's changes to them do not reach the next test.
    TEasyPrintSettings saved = GlobalPrintSettings();
    std::vector<std::tuple<int, int, int>> progress;
    QTemporaryDir dir;

    explicit PrintFixture(int lines = 200)
    {
        QStringList text;
        for (int i = 0; i < lines; ++i)
            text << QStringLiteral("var line%1 = %1; // printed").arg(i + 1);
        w.Editor().SetFont(TestEditFont());
        w.Editor().EditSource()->SetStrings(text);
        w.Editor().Pages()->SetPixelsPerInch(96, 96);
        w.resize(400, 300);
        // Each progress report is recorded as (stage, page, count), and returning true lets the
        // job go on. The destructor removes the hook.
        SetEasyPrintProgressHook([this](int stage, int page, int count) {
            progress.emplace_back(stage, page, count);
            return true;
        });
    }
    ~PrintFixture()
    {
        SetEasyPrintProgressHook(nullptr);
        GlobalPrintSettings() = saved;
    }
    void Attach()
    {
        preview.resize(700, 500);
        preview.SetEditor(&w.Editor());
    }
    // Rows per page come from the preview's own internal editor: page 0's text rectangle height
    // divided by the line height.
    int RowsPerPage()
    {
        TEasyEdit &e = *preview.InternalEditor();
        const TEasyPage &p = e.Pages()->Items(0);
        return p.TextRect().height() / e.Painter()->GetDefaultLineHeight();
    }
    std::unique_ptr<QPrinter> Pdf(const QString &path)
    {
        auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(path);
        return printer;
    }
};

TEST(Print, TwoHundredLinesToPdfWithHeaderAndFooterMacros)
{
    PrintFixture f;
    GlobalPrintSettings().Header = QStringLiteral("listing.js - page \\[page] of \\[pages]");
    f.Attach();
    const int rows = f.RowsPerPage();
    ASSERT_GT(rows, 20);
    // The preview is expected to hold ceil(200 / rows) pages.
    const int expected = (200 + rows - 1) / rows;
    ASSERT_EQ(f.preview.PageCount(), expected);
    const QString file = f.dir.filePath(QStringLiteral("listing.pdf"));
    auto printer = f.Pdf(file);
    ASSERT_TRUE(f.preview.Print(*printer)) << f.preview.LastError().toStdString();
    EXPECT_EQ(PdfPageCount(file), expected);
    // The hook heard every page, then completion, then the end.
    ASSERT_EQ(int(f.progress.size()), expected + 3);
    EXPECT_EQ(f.progress.front(), std::make_tuple(0, 0, expected));
    EXPECT_EQ(f.progress[size_t(expected) + 1], std::make_tuple(2, expected, expected));
    EXPECT_EQ(f.progress.back(), std::make_tuple(1, 0, expected));

    const QString text = PdfText(file);
    if (text.isEmpty())
        GTEST_SKIP() << "pdftotext is not installed";
    const QString count = QString::number(expected);
    EXPECT_TRUE(text.contains(QStringLiteral("listing.js - page 1 of ") + count));
    EXPECT_TRUE(text.contains(QStringLiteral("listing.js - page ") + count + QStringLiteral(" of ") + count));
    EXPECT_TRUE(text.contains(QLocale().toString(QDate::currentDate(), QLocale::ShortFormat))) << "the date";
    // A leftover "\[" in the printed text would mean a macro was not expanded.
    EXPECT_FALSE(text.contains(QStringLiteral("\\["))) << "no macro left";
    EXPECT_TRUE(text.contains(QStringLiteral("var line1 = 1;")));
    EXPECT_TRUE(text.contains(QStringLiteral("var line200 = 200;")));
    // Each page's text starts where the previous one ended.
    const QString firstOfPage2 = QStringLiteral("var line%1 = ").arg(rows + 1);
    // pdftotext separates pages with a form feed. Line rows + 1, the first line of page 2, must
    // appear only after the first one.
    const qsizetype formFeed = text.indexOf(u'\f');
    ASSERT_GT(formFeed, 0);
    EXPECT_FALSE(text.left(formFeed).contains(firstOfPage2));
    EXPECT_TRUE(text.mid(formFeed).contains(firstOfPage2));
}

TEST(Print, AFailedPrintIsReportedAsFailedNotComplete)
{
    PrintFixture f;
    f.Attach();
    const int pages = f.preview.PageCount();
    // The folder does not exist, so the PDF cannot be written and the job must fail.
    auto printer = f.Pdf(QStringLiteral("/nonexistent-folder/for/sure/out.pdf"));
    EXPECT_FALSE(f.preview.Print(*printer));
    EXPECT_FALSE(f.preview.LastError().isEmpty());
    for (const auto &p : f.progress)
        EXPECT_NE(p, std::make_tuple(2, pages, pages)) << "never reported complete";
    ASSERT_FALSE(f.progress.empty());
    // Even a failed job ends with a stage-1 report, so listeners always hear that the job is over.
    EXPECT_EQ(std::get<0>(f.progress.back()), 1) << "the end is still told";
}

TEST(Print, TheHookStopsTheJobAndPageRangesAndCopiesCount)
{
    struct Case
    {
        const char *name;
        int minPage, maxPage;
        bool printPages;
        int copies;
        int stopAfter; // pages before the hook says stop (-1: never)
        bool ok;
        int pdfPages;
    };
    const Case cases[] = {
        {"copies 0 prints one copy", 0, 0, false, 0, -1, true, -1},
        {"two copies", 0, 0, false, 2, -1, true, -2},
        {"a range", 1, 2, true, 1, -1, true, 2},
        {"a range past the end", 1, 99, true, 1, -1, true, -3},
        {"stopped by the hook", 0, 0, false, 1, 1, false, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        PrintFixture f;
        f.Attach();
        const int n = f.preview.PageCount();
        ASSERT_GE(n, 3);
        int pagesSeen = 0;
        SetEasyPrintProgressHook([&](int stage, int page, int count) {
            // A stage-2 report with page below count is a per-page report, and only those can stop
            // the job. With stopAfter 1, the first page goes on and the second report returns
            // false, leaving one page in the PDF.
            if (stage == 2 && page < count)
                return c.stopAfter < 0 || pagesSeen++ < c.stopAfter;
            return true;
        });
        const QString file = f.dir.filePath(QStringLiteral("out.pdf"));
        auto printer = f.Pdf(file);
        EXPECT_EQ(f.preview.PrintEx(*printer, c.minPage, c.maxPage, c.printPages, c.copies), c.ok);
        // A pdfPages value of -1 expects all n pages, -2 expects 2n for two copies, and -3 expects
        // n - 1. Page indexes start at 0, so a range from 1 to past the end skips only the first
        // page.
        const int expected = c.pdfPages == -1 ? n : c.pdfPages == -2 ? 2 * n : c.pdfPages == -3 ? n - 1 : c.pdfPages;
        EXPECT_EQ(PdfPageCount(file), expected);
    }
}

TEST(Print, SelectedScopePrintsTheSelectionOrEverythingWithoutOne)
{
    PrintFixture f(10);
    GlobalPrintSettings().Scope = TEasyPrintScope::psSelectedText;
    f.Attach();
    EXPECT_EQ(f.preview.InternalEditor()->LineCount(), 10) << "no selection: the whole text";
    // The selection runs from the start of the text to the start of the fourth line.
    f.w.Editor().SetSel(0, f.w.Editor().LineIndex(3));
    // The preview copies the text when an editor is attached, so the editor is detached and
    // attached again to pick up the new selection.
    f.preview.SetEditor(nullptr);
    f.preview.SetEditor(&f.w.Editor());
    EXPECT_EQ(f.preview.InternalEditor()->Lines()->GetStr(0), QStringLiteral("var line1 = 1; // printed"));
    EXPECT_EQ(f.preview.InternalEditor()->LineCount(), 4) << "three lines and the empty start of the fourth";
}

TEST(PrintPreview, ShowsPagesAndZooms)
{
    PrintFixture f;
    f.Attach();
    f.preview.show();
    const QSize real = f.preview.InternalEditor()->Pages()->Items(0).GetRealPageSize();
    // The width covered by pages on a row through the first page.
    auto whiteWidth = [&] {
        const QImage img = f.preview.viewport()->grab().toImage();
        const QRgb background = img.pixel(2, 2);
        // The sampled pixel row is 40 pixels below y = 16, so it crosses the first page.
        const int y = 16 + 40;
        int n = 0;
        for (int x = 0; x < img.width(); ++x)
            n += img.pixel(x, y) != background;
        return n;
    };
    f.preview.SetScale(25);
    const int at25 = whiteWidth();
    EXPECT_NEAR(at25, real.width() / 4, 2) << "one page a quarter wide";
    f.preview.SetColumns(2);
    // With two columns, the covered width doubles, within 6 pixels of slack around the gap between
    // the pages.
    EXPECT_NEAR(whiteWidth(), 2 * at25, 6) << "two pages side by side";
    f.preview.SetColumns(1);
    f.preview.SetScale(50);
    EXPECT_NEAR(whiteWidth(), real.width() / 2, 2);
    // At 50%, the content is half the page plus 32 pixels in each direction.
    EXPECT_EQ(f.preview.ContentSize(), real / 2 + QSize(32, 32));
}

TEST(PrintPreview, SettersClampFitAndZoom)
{
    PrintFixture f;
    f.Attach();
    // Rows and columns are clamped to at least 1, the scale to at least 1%, and the page interval
    // to at least 0.
    f.preview.SetRows(0);
    f.preview.SetColumns(-2);
    f.preview.SetScale(0);
    f.preview.SetPageInterval(-5);
    EXPECT_EQ(f.preview.Rows(), 1);
    EXPECT_EQ(f.preview.Columns(), 1);
    EXPECT_EQ(f.preview.Scale(), 1);
    EXPECT_EQ(f.preview.PageInterval(), 0);
    f.preview.SetPageInterval(8);
    f.preview.SetScale(1);
    // At a scale of 1%, fitting into a 5000-pixel square gives 10 rows and 10 columns.
    f.preview.FitPagesToRect(QRect(0, 0, 5000, 5000));
    EXPECT_EQ(f.preview.Rows(), 10);
    EXPECT_EQ(f.preview.Columns(), 10);
    f.preview.SetScale(50);
    f.preview.FitPagesToRect(QRect(0, 0, 500, 300));
    EXPECT_EQ(f.preview.Columns(), 1);
    EXPECT_EQ(f.preview.Rows(), 1);
    EXPECT_EQ(f.preview.PageStart().y(), 16) << "a page taller than the rectangle starts at 16";

    const QSize real = f.preview.InternalEditor()->Pages()->Items(0).GetRealPageSize();
    // Each page cell is the real page size plus 32 pixels each way.
    const int w = real.width() + 32, h = real.height() + 32;
    // Mode 0 fits the width, so 3w gives an exact 300.
    f.preview.ZoomToFit(QRect(0, 0, w * 3, h), 0);
    EXPECT_EQ(f.preview.Scale(), 300) << "an exact quotient stays";
    // Mode 1 is limited by the height here. (2h + 1) * 100 / h rounds down to 200, which is not
    // exact, so the scale becomes 199.
    f.preview.ZoomToFit(QRect(0, 0, w * 10 / 3, h * 2 + 1), 1);
    EXPECT_EQ(f.preview.Scale(), 199) << "rounded down, then lowered by one when not exact";
    f.preview.ZoomToFit(QRect(0, 0, w * 10 / 3, h * 9), 0);
    EXPECT_EQ(f.preview.Scale(), (w * 10 / 3) * 100 / w - 1);
    f.preview.ZoomToFit(QRect(0, 0, 10, 10), 1);
    EXPECT_EQ(f.preview.Scale(), 1);
    // The scale stays at 1 from the previous call, because mode 7 changes nothing.
    f.preview.ZoomToFit(QRect(0, 0, w, h), 7);
    EXPECT_EQ(f.preview.Scale(), 1) << "other modes do nothing";

    int changes = 0;
    f.preview.OnChange = [&] { ++changes; };
    // The page index is stored even past the last page, and OnChange fires once.
    f.preview.SetPageIndex(f.preview.PageCount() + 3);
    EXPECT_EQ(f.preview.PageIndex(), f.preview.PageCount() + 3) << "not capped";
    EXPECT_EQ(changes, 1);
}

TEST(PrintPreview, KeysTurnPagesAndTheMagnifierToggles)
{
    PrintFixture f;
    f.Attach();
    f.preview.show();
    QTest::keyClick(&f.preview, Qt::Key_PageDown);
    QTest::keyClick(&f.preview, Qt::Key_PageDown);
    EXPECT_EQ(f.preview.PageIndex(), 2);
    // Page Up stops at page 0, however many times it is pressed.
    for (int i = 0; i < 5; ++i)
        QTest::keyClick(&f.preview, Qt::Key_PageUp);
    EXPECT_EQ(f.preview.PageIndex(), 0);
    f.preview.SetUseMagnifier(true);
    f.preview.SetScale(40);
    // With the magnifier on, a click at 40% zooms to 100% and the cursor changes. A second click
    // sets 50% rather than going back to 40%.
    EXPECT_EQ(f.preview.viewport()->cursor().pixmap().toImage(), EasyCursor(92).pixmap().toImage());
    QTest::mouseClick(f.preview.viewport(), Qt::LeftButton);
    EXPECT_EQ(f.preview.Scale(), 100);
    EXPECT_EQ(f.preview.viewport()->cursor().pixmap().toImage(), EasyCursor(93).pixmap().toImage());
    QTest::mouseClick(f.preview.viewport(), Qt::LeftButton);
    EXPECT_EQ(f.preview.Scale(), 50);
}

TEST(PrintPreview, LetsGoOfADestroyedEditor)
{
    TEasyPrintPreview preview;
    {
        TEasyEditWidget w;
        w.Editor().EditSource()->SetStrings({QStringLiteral("one"), QStringLiteral("two")});
        preview.SetEditor(&w.Editor());
        EXPECT_EQ(preview.PageCount(), 1);
    }
    EXPECT_EQ(preview.Editor(), nullptr);
    EXPECT_EQ(preview.PageCount(), 0);
    preview.resize(300, 200);
    preview.show();
    QTest::qWait(5); // paints with no editor
}

TEST(Cursors, TheThreeCursorsComeFromTheResources)
{
    for (int id : {91, 92, 93}) {
        const QCursor c = EasyCursor(id);
        EXPECT_FALSE(c.pixmap().isNull()) << id;
        EXPECT_EQ(c.pixmap().size(), QSize(32, 32)) << id;
    }
    // Cursors 91 to 93 are 32 x 32 pixmaps loaded from resources, and 91 has its hot spot at (13,
    // 1). Any other id gives the standard arrow cursor.
    EXPECT_EQ(EasyCursor(91).hotSpot(), QPoint(13, 1));
    EXPECT_EQ(EasyCursor(5).shape(), Qt::ArrowCursor);
}

TEST(PrintPreviewScreenshot, TwoPagesSideBySide)
{
    PrintFixture f(120);
    f.Attach();
    f.preview.resize(720, 520);
    f.preview.show();
    f.preview.SetScale(40);
    f.preview.SetColumns(2);
    QTest::qWait(10);
    // The grab is saved as print-preview.png in the working directory, and the check fails only if
    // the file cannot be written.
    EXPECT_TRUE(f.preview.grab().save(QDir::current().absoluteFilePath(QStringLiteral("print-preview.png"))));
}

} // namespace

namespace {

TEST(Print, AJobTheSystemAbortsReportsFailureNotCompletion)
{
    for (int pagesBeforeAbort : {1, 2}) {
        SCOPED_TRACE(pagesBeforeAbort);
        PrintFixture f;
        GlobalPrintSettings().Options |= prDisplayProgress;
        f.Attach();
        ASSERT_GE(f.preview.PageCount(), 3);
        AbortingPrinter printer(pagesBeforeAbort);
        // The reports made while Attach built the preview are cleared, so only this job's reports
        // are checked.
        f.progress.clear();
        // The engine reports Aborted after one or two page breaks, so PrintEx must return false
        // with the aborted message. No report may announce completion with page equal to count.
        EXPECT_FALSE(f.preview.PrintEx(printer, 0, 0, false, 1));
        EXPECT_EQ(f.preview.LastError(), QStringLiteral("Printing was aborted"));
        const int count = f.preview.PageCount();
        for (const auto &[stage, page, n] : f.progress)
            EXPECT_FALSE(stage == 2 && page == n && n == count) << "never reported complete";
    }
}

} // namespace
