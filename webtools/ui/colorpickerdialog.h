#pragma once
// The "Color Picker" dialog: palettes, an HSV wheel with a lightness bar,
// RGB and HSL fields, the colours of the document and of the project, and a
// pixel of the screen. Text mode gives the colour back as a CSS text in one
// of six formats; colour mode (a compact form) as a colour value. The
// format and the palette are remembered in the registry key
// "\Software\Dorwen Harrowmere\Common\ColorPicker".
#include "colorpickermath.h"

#include <QDialog>
#include <QImage>

#include <atomic>
#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// A grid of colour cells (the palette, the document and the project colours).
class TColorGrid : public QWidget
{
    Q_OBJECT
public:
    explicit TColorGrid(QWidget *Parent);
    TColorDataArray Colors;
    int Cols = 10;
    int Rows = 10;
    int ColWidth = 22;
    int RowHeight = 22;
    int Selected = -1;
    // The colour index at a point of the grid; -1 for none.
    int IndexAt(const QPoint &Pos) const;
    QRect CellRect(int Index) const;
    void SelectIndex(int Index);
    void ClearSelection();

signals:
    void cellSelected(int Index);
    void hover(const QPoint &Pos);

protected:
    void paintEvent(QPaintEvent *) override;
    void mousePressEvent(QMouseEvent *Event) override;
    void mouseMoveEvent(QMouseEvent *Event) override;
    void wheelEvent(QWheelEvent *Event) override;
};

// A coloured panel; click reports its colour.
class TColorSwatch : public QWidget
{
    Q_OBJECT
public:
    explicit TColorSwatch(QWidget *Parent, TColor Color = 0);
    TColor Color() const { return FColor; }
    void SetColor(TColor Color);

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent *) override;
    void mousePressEvent(QMouseEvent *) override;

private:
    TColor FColor;
};

// Runs a colour scan of the named project, stopping when Stop becomes true;
// Colors gets one colour per line. Installed by the projects; default: none.
extern std::function<void(const QString &Project, std::atomic<bool> &Stop, QString &Colors)> ScanProjectColorsHook;
// The name of the open project; empty when none is open. Installed by the
// projects; default: none (no project).
extern std::function<QString()> OpenProjectNameHook;

class TfmColorPickerEx : public QDialog
{
    Q_OBJECT
public:
    // ColorMode: the compact form without the output formats.
    TfmColorPickerEx(QWidget *Owner, bool ColorMode);
    ~TfmColorPickerEx() override;

    // The registry key of the remembered format and palette.
    static QString RegistryKey();

    TColorDataArray &Colors() { return ColorGrid->Colors; }
    TColorDataArray &ExtraColors1() { return ColorGrid1->Colors; }
    TColorDataArray &ExtraColors2() { return ColorGrid2->Colors; }
    QString CurrentColor;
    std::atomic<bool> FlagStopRefresh{false};
    struct THintData
    {
        int X = 0, Y = 0, Index = -1;
    } HD;
    bool FlagFreezeChanges = false;
    bool HSVMouseDownFlag = false;
    bool LockHSFlag = false;
    bool LockHFlag = false;
    int OldH = -1, OldS = -1;
    QImage HSVCircleCache;
    // How often the wheel and the bar were rendered (for the tests).
    int WheelRenders = 0;
    int BarRenders = 0;

    TColorGrid *ColorGrid, *ColorGrid1, *ColorGrid2;
    QWidget *pnlCircle;
    QLabel *ImageHS, *ImageL, *imgSlider, *pnlHint;
    TColorSwatch *Panel2, *Panel3, *pnlNew, *pnlCurrent;
    QComboBox *cbxPalette, *cbxResultType;
    QLineEdit *edColor, *edName, *edA, *edR, *edG, *edB, *edH, *edS, *edL, *edV;
    QLabel *lbA, *lbDocument, *lbProject;
    QPushButton *btnSelect, *btnRefresh, *btnOK, *btnCancel, *btnHelp;

    // The steps of the dialog, reachable for the tests.
    void Refresh(const QString &Text, bool RewriteColor);
    void PaletteChange();
    void ResultTypeChange();
    // Loads a one-colour-per-line list into grid 1 (document) or 2 (project).
    void LoadExtraColors(int Which, const QString &Lines);
    void LayoutForm();
    void PickWheel(const QPoint &Pos);
    void PickBar(int Y);
    void DrawWheel();
    void DrawBar(int H, int S);
    void SelectScreenColor();
    void RefreshProjectColors();
    // The text OK gives.
    QString Result() const;
    void done(int Result) override;

    // Prepares a text-mode call: lower-cases Text, picks its format, loads
    // the lists and lays the form out.
    void StartForText(const QString &Text, const QString &DocumentColors, const QString &ProjectColors);
    void StartForColor(TColor Color);

protected:
    void showEvent(QShowEvent *Event) override;
    void mouseMoveEvent(QMouseEvent *Event) override;
    void resizeEvent(QResizeEvent *Event) override;
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    void FieldChanged(QLineEdit *Field);
    void GridSelected(TColorGrid *Grid, int Index);
    void GridHover(TColorGrid *Grid, const QPoint &Pos);
    void Step(QLineEdit *Field, int Delta);
    bool FColorMode;
    bool FScanning = false;
    bool FShown = false;
    QString FPaletteFile;
};

// The dialog's two entry points, installed as the program's colour pickers.
bool ShowColorPickerExForText(QWidget *Owner, QString &ColorText, const QString &DocumentColors,
                              const QString &ProjectColors);
bool ShowColorPickerExForColor(QWidget *Owner, TColor &Color);
// Installs them (SetColorPickerHooks).
void InstallColorPicker();
