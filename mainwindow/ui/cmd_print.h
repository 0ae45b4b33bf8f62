#pragma once
// Printing the active document, the printer set-up and the print preview
// window. Printing goes through the editor's print engine
// (TEasyPrintPreview) onto the program's one printer object; the print
// dialog is a hook so that tests (and a PDF export) can answer it.
#include "printlayout.h"

#include <QDialog>
#include <QString>

#include <functional>

class QAction;
class QLabel;
class QMenu;
class QPrinter;
class QStatusBar;
class QToolBar;
class TCustomEasyEdit;
class TDataActions;
class TEasyPrintPreview;

// The program's printer: chosen in Print Setup and in the print dialog,
// kept for the run.
QPrinter &SharedPrinter();

// What the print dialog returns: the range, the pages (1-based) and the
// number of copies.
struct TPrintChoice
{
    int MinPage = 1;
    int MaxPage = 1;
    int FromPage = 1;
    int ToPage = 1;
    TPrintRange Range = TPrintRange::AllPages;
    int Copies = 1;
};
// Runs the print dialog for Printer with Choice filled in; false when
// cancelled. Default: QPrintDialog.
extern std::function<bool(QPrinter &Printer, TPrintChoice &Choice, QWidget *Owner)> PrintDialogHook;

// The global print settings from the program's settings: line numbers,
// wrapped lines and syntax colouring by the settings, page numbers on,
// header off, colour off with Black&White or ForceColorless, no progress,
// no indent, the font of Editor (when given).
void SaveGeneralPrintSettings(bool ForceColorless, const TCustomEasyEdit *Editor);

// Whether Editor's background counts as a dark scheme.
bool EditorIsDark(const TCustomEasyEdit &Editor);

// Sets the editor's default page to Printer's page size in millimetres;
// false when the printer gives no usable size.
bool ApplyPrinterPageSize(TCustomEasyEdit &Editor, const QPrinter &Printer);

// Prints the active document. Without Silent a dark scheme asks first
// (anything but Yes ends the command); a dark scheme prints colourless.
// Returns true when pages went to the printer.
bool PrintDocument(bool Silent, QWidget *Owner);

// The print preview window: the active document as printed pages with page
// navigation, zoom and a print button.
class TfmPrintPrev : public QDialog
{
    Q_OBJECT

public:
    enum TScaleType { stPageWidth = 0, stWholePage = 1 };

    explicit TfmPrintPrev(QWidget *Owner = nullptr);
    ~TfmPrintPrev() override;

    // The showing step: the printer's page size into the editor (a failure
    // says "Unexpected printer error." and goes on), the editor attached,
    // the page state and the print action's hint.
    void ShowEditor(TCustomEasyEdit *Editor);
    // Runs a zoom item by its tag: -1 whole page, -2 page width, a positive
    // tag a fixed percentage.
    void ZoomItem(int Tag);
    // Refreshes the enabled states and the page panel.
    void UpdatePageState();
    // Fits the pages after a size change, by the zoom choice.
    void FitToClient();

    bool FixedScale() const { return FFixedScale; }
    TScaleType ScaleType() const { return FScaleType; }

    TEasyPrintPreview *PrintPreview = nullptr;
    QStatusBar *StatusBar = nullptr;
    QLabel *StatusPage = nullptr;
    QLabel *StatusHint = nullptr;
    QToolBar *ToolBar = nullptr;
    QMenu *ZoomMenu = nullptr;   // the toolbar's drop-down and the pop-up menu
    QAction *FirstCmd = nullptr;
    QAction *PrevCmd = nullptr;
    QAction *NextCmd = nullptr;
    QAction *LastCmd = nullptr;
    QAction *ZoomCmd = nullptr;
    QAction *PrintCmd = nullptr;
    QAction *CloseCmd = nullptr;
    // Runs for PrintCmd. Default (set by the command): PrintDocument.
    std::function<void()> OnPrint;

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override;
    void resizeEvent(QResizeEvent *Event) override;

private:
    QAction *MakeAction(const QString &Caption, const QString &Hint, const QKeySequence &Key);
    void SetHint(QAction *Action, const QString &Hint);
    bool FFixedScale = false;
    TScaleType FScaleType = stPageWidth;
};

// The print preview window while it is open; null otherwise.
TfmPrintPrev *PrintPreviewWindow();

// Binds Print, Print Preview and Print Setup.
void BindPrintCommands(TDataActions &Actions, QWidget *MainWindow);
