// The print preview and printing. The preview keeps a hidden copy of the
// shown editor (its text or selection, font, colours and parser, per the
// print settings) laid out in pages, shows several pages per screen at a
// zoom, and prints them to a QPrinter (a PDF file with
// QPrinter::PdfFormat). A failed print is reported as failed: the progress
// hook then never hears of a completed job.
//
// The cursors 91 ("EASYHANDPT", a hand over a link), 92 ("MAGNIFIERIN")
// and 93 ("MAGNIFIEROUT") come from the editor's resources.
#pragma once

#include "easyedit.h"
#include "easypages.h"

#include <QAbstractScrollArea>
#include <QCursor>
#include <QPointer>

#include <functional>
#include <memory>

class QPrinter;

// Cursor Id (91, 92 or 93); the arrow for any other.
QCursor EasyCursor(int Id);

// Stage 0: a job starts; 2: page Page of Count is printed next (false stops
// the job), or (Count, Count) once all went out; 1: the job ended.
using TEasyPrintProgressHook = std::function<bool(int Stage, int Page, int Count)>;
void SetEasyPrintProgressHook(TEasyPrintProgressHook Hook);

class TEasyPrintHost;

class TEasyPrintPreview : public QAbstractScrollArea
{
public:
    explicit TEasyPrintPreview(QWidget *Parent = nullptr);
    ~TEasyPrintPreview() override;

    TCustomEasyEdit *Editor() const { return FEditor; }
    // Makes the hidden copy of AEditor (null detaches); PageIndex becomes 0.
    void SetEditor(TCustomEasyEdit *AEditor);
    TEasyEdit *InternalEditor() const { return FInternalEditor.get(); }
    int PageIndex() const { return FPageIndex; }
    void SetPageIndex(int Value);
    int Rows() const { return FRows; }
    void SetRows(int Value);
    int Columns() const { return FColumns; }
    void SetColumns(int Value);
    int Scale() const { return FScale; }
    void SetScale(int Value);
    int PageInterval() const { return FPageInterval; }
    void SetPageInterval(int Value);
    bool UseMagnifier() const { return FUseMagnifier; }
    void SetUseMagnifier(bool Value);
    QPoint PageStart() const { return QPoint(FPageStartX, FPageStartY); }
    // The vertical scroll bar follows its thumb while it is dragged.
    bool SmoothScroll() const;
    void SetSmoothScroll(bool Value);
    // Pages of the hidden copy (0 without one).
    int PageCount() const;
    std::function<void()> OnChange;

    // Chooses rows and columns (1..10 each) that fit Rect, and centres them.
    void FitPagesToRect(const QRect &Rect);
    // One page; Mode 0 fits the width, 1 the whole page.
    void ZoomToFit(const QRect &Rect, int Mode);
    // Draws page Index as printed, its sheet from (0, 0) in screen pixels.
    void DrawPage(QPainter &Canvas, int Index, bool Frame);
    // Prints every page (one copy).
    bool Print(QPrinter &Printer);
    // Pages MinPage..MaxPage (with PrintPages, else all), Copies times (at
    // least once). False when nothing could be printed, the printer failed
    // or the progress hook stopped the job; LastError says why.
    bool PrintEx(QPrinter &Printer, int MinPage, int MaxPage, bool PrintPages, int Copies);
    QString LastError() const { return FLastError; }
    // The scroll range: the right and bottom extent of the shown pages.
    QSize ContentSize() const;

protected:
    void paintEvent(QPaintEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    void wheelEvent(QWheelEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void scrollContentsBy(int, int) override { viewport()->update(); }

private:
    void Prepare();
    void UpdateScrollRange();
    void UpdateCursor();
    void Changed();
    QPointer<QObject> FEditorGuard;
    TCustomEasyEdit *FEditor = nullptr;
    std::unique_ptr<TEasyPrintHost> FHost;
    std::unique_ptr<TEasyEdit> FInternalEditor;
    int FPageIndex = 0;
    int FRows = 1;
    int FColumns = 1;
    int FScale = 100;
    int FPageStartX = 16;
    int FPageStartY = 16;
    int FPageInterval = 8;
    int FWheelDelta = 0;
    bool FUseMagnifier = false;
    QString FLastError;
};
