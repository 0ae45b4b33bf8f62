/*
 * A Qt colour picker dialog with a hue and saturation wheel (or a palette grid in its place), a
 * lightness bar, fields for the colour text, RGB, HSL and alpha, and grids of document and project
 * colours. Every input (wheel, bar, grid cell, swatch, field or screen pick) ends in Refresh,
 * which parses a colour text and rewrites the other fields while FlagFreezeChanges keeps their
 * change handlers from feeding back, then redraws the bar and wheel. Callers build the dialog and
 * call StartForText or StartForColor before exec; showEvent parses the start colour once. done
 * stores the palette and format in the registry, and Result gives the chosen text. TColorGrid and
 * TColorSwatch are painted widgets that report clicks and hover by signals.
 */
#include "colorpickerdialog.h"

#include "cmd_everyday.h"
#include "colorpicker.h"
#include "constants.h"
#include "programfolder.h"
#include "registry.h"
#include "services.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

#include <cmath>

// Set from outside. RefreshProjectColors passes the scan a stop flag it can raise. LayoutForm
// shows the project section only when the name hook is set and returns a non-empty name.
std::function<void(const QString &Project, std::atomic<bool> &Stop, QString &Colors)> ScanProjectColorsHook;
std::function<QString()> OpenProjectNameHook;

namespace {

// Set while the dialog is in colour mode.
bool ColorModeFlag = false;

// The colour is resolved as a system colour first, so system colour values paint as their real
// RGB.
QColor ToQColor(TColor C)
{
    int r, g, b;
    SplitColorRGB(ResolveSystemColor(C), r, g, b);
    return QColor(r, g, b);
}

// Every geometry value in the dialog is given in 96-DPI pixels and scaled here to the screen.
int S(int Value) { return ScaleToScreenDpi(Value); }

// Parses the trimmed text, so " 12 " gives 12. Empty or non-numeric text gives Default instead of
// zero.
int NumberOr(const QLineEdit *Field, int Default)
{
    bool ok = false;
    const int v = Field->text().trimmed().toInt(&ok);
    return ok ? v : Default;
}

// Holds the named palettes. The palette combo box lists their names, and PaletteChange reads the
// chosen one.
QString PaletteFile() { return ProgramDataFolder() + QStringLiteral("/colors.ini"); }

} // namespace

// ---------------------------------------------------------------------------
// TColorGrid

TColorGrid::TColorGrid(QWidget *Parent) : QWidget(Parent) { setMouseTracking(true); }

// Column and row come from integer division. With 22-pixel cells, the point (50, 30) is column 2,
// row 1. Unset cell sizes and negative points give -1, and callers treat a negative result as no
// cell.
int TColorGrid::IndexAt(const QPoint &Pos) const
{
    if (ColWidth <= 0 || RowHeight <= 0 || Pos.x() < 0 || Pos.y() < 0)
        return -1;
    return ColorGridIndex(Pos.x() / ColWidth, Pos.y() / RowHeight, Cols, int(Colors.size()));
}

// Inverse of the index arithmetic. With 20 columns, index 23 is column 3, row 1.
QRect TColorGrid::CellRect(int Index) const
{
    return QRect((Index % Cols) * ColWidth, (Index / Cols) * RowHeight, ColWidth, RowHeight);
}

// -1 means no selection, which is what ClearSelection passes.
void TColorGrid::SelectIndex(int Index)
{
    Selected = Index;
    update();
}

void TColorGrid::ClearSelection() { SelectIndex(-1); }

// Paints Rows by Cols cells. Cells past the end of Colors stay button-coloured. Each colour is
// inset by one pixel so the face colour shows as a grid line. The selected cell gets a black outer
// and a white inner frame, so it stands out on both light and dark colours.
void TColorGrid::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QColor face = palette().color(QPalette::Button);
    for (int row = 0; row < Rows; ++row)
        for (int col = 0; col < Cols; ++col) {
            const int i = col + row * Cols;
            const QRect r(col * ColWidth, row * RowHeight, ColWidth, RowHeight);
            if (i >= Colors.size()) {
                p.fillRect(r, face);
                continue;
            }
            p.fillRect(r, face);
            p.fillRect(r.adjusted(1, 1, -1, -1), ToQColor(Colors[i].Color));
            if (i == Selected) {
                p.setPen(Qt::black);
                p.drawRect(r.adjusted(0, 0, -1, -1));
                p.setPen(Qt::white);
                p.drawRect(r.adjusted(1, 1, -2, -2));
            }
        }
}

void TColorGrid::mousePressEvent(QMouseEvent *Event)
{
    // Clicks on empty space, where the index is negative, emit nothing.
    const int i = IndexAt(Event->position().toPoint());
    if (i >= 0)
        emit cellSelected(i);
}

// Mouse tracking from the constructor makes this fire on every move, even with no button held.
// GridHover drops tiny moves.
void TColorGrid::mouseMoveEvent(QMouseEvent *Event) { emit hover(Event->position().toPoint()); }

// Accepting the wheel event stops it from reaching the dialog.
void TColorGrid::wheelEvent(QWheelEvent *Event) { Event->accept(); }

// ---------------------------------------------------------------------------
// TColorSwatch

TColorSwatch::TColorSwatch(QWidget *Parent, TColor Color) : QWidget(Parent), FColor(Color) {}

// Stores the colour and schedules a repaint. Callers read it back through Color().
void TColorSwatch::SetColor(TColor Color)
{
    FColor = Color;
    update();
}

// The one-pixel Mid-coloured border keeps white and background-coloured swatches visible.
void TColorSwatch::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), ToQColor(FColor));
    p.setPen(palette().color(QPalette::Mid));
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}

// The dialog connects this for the bar end swatches and the Current swatch, so a click picks that
// swatch's colour.
void TColorSwatch::mousePressEvent(QMouseEvent *) { emit clicked(); }

// ---------------------------------------------------------------------------
// TfmColorPickerEx

QString TfmColorPickerEx::RegistryKey() { return QStringLiteral("\\Software\\Dorwen Harrowmere\\Common\\ColorPicker"); }

// Builds every widget at fixed scaled coordinates, then restores the stored format and palette,
// then wires the signals. Restoring comes first, so setting the combo boxes there fires none of
// the handlers; each restored value is applied by an explicit call instead.
TfmColorPickerEx::TfmColorPickerEx(QWidget *Owner, bool ColorMode)
    : QDialog(Owner), FColorMode(ColorMode), FPaletteFile(PaletteFile())
{
    setObjectName(QStringLiteral("fmColorPickerEx"));
    setWindowTitle(QStringLiteral("Color Picker"));
    // Labels default to 60 by 22 design pixels. The returned pointer is used to attach buddies for
    // the mnemonic keys.
    const auto label = [this](const QString &Text, int X, int Y, int W = 60) {
        auto *l = new QLabel(Text, this);
        l->setGeometry(S(X), S(Y), S(W), S(22));
        return l;
    };
    const auto edit = [this](const char *Name, int X, int Y, int W) {
        auto *e = new QLineEdit(this);
        e->setObjectName(QLatin1String(Name));
        e->setGeometry(S(X), S(Y), S(W), S(22));
        return e;
    };

    // The wheel, and the palette grid in its place.
    pnlCircle = new QWidget(this);
    pnlCircle->setObjectName(QStringLiteral("pnlCircle"));
    // The wheel area is 275 pixels square. The palette grid below overlaps it, and PaletteChange
    // shows one or the other.
    pnlCircle->setGeometry(S(8), S(8), S(275), S(275));
    ImageHS = new QLabel(pnlCircle);
    ImageHS->setObjectName(QStringLiteral("ImageHS"));
    ImageHS->setGeometry(0, 0, S(275), S(275));
    ImageHS->installEventFilter(this);
    ColorGrid = new TColorGrid(this);
    ColorGrid->setObjectName(QStringLiteral("ColorGrid"));
    ColorGrid->setGeometry(S(35), S(63), S(220), S(220));
    // Initial cell size. PaletteChange replaces it from the palette's column and row counts.
    ColorGrid->ColWidth = ColorGrid->RowHeight = S(22);

    // The lightness bar between its white and black ends.
    Panel2 = new TColorSwatch(this, MakeColorRGB(255, 255, 255));
    Panel2->setObjectName(QStringLiteral("Panel2"));
    Panel2->setGeometry(S(292), S(8), S(18), S(10));
    ImageL = new QLabel(this);
    ImageL->setObjectName(QStringLiteral("ImageL"));
    ImageL->setGeometry(S(292), S(20), S(18), S(255));
    ImageL->installEventFilter(this);
    Panel3 = new TColorSwatch(this, 0);
    Panel3->setObjectName(QStringLiteral("Panel3"));
    Panel3->setGeometry(S(292), S(277), S(18), S(10));
    imgSlider = new QLabel(this);
    imgSlider->setObjectName(QStringLiteral("imgSlider"));
    {
        // Draws a left-pointing triangle once. Refresh only moves it vertically to the current
        // lightness.
        QPixmap marker(S(9), S(9));
        marker.fill(Qt::transparent);
        QPainter p(&marker);
        p.setRenderHint(QPainter::Antialiasing);
        p.setBrush(Qt::black);
        p.drawPolygon(QPolygonF({QPointF(0, marker.height() / 2.0), QPointF(marker.width(), 0),
                                 QPointF(marker.width(), marker.height())}));
        imgSlider->setPixmap(marker);
    }
    imgSlider->setGeometry(S(311), S(20), S(9), S(9));
    // Presses and drags on the marker are treated like ones on the bar (see eventFilter).
    imgSlider->installEventFilter(this);

    // The fields.
    label(QStringLiteral("New:"), 330, 8);
    pnlNew = new TColorSwatch(this);
    pnlNew->setObjectName(QStringLiteral("pnlNew"));
    pnlNew->setGeometry(S(395), S(8), S(85), S(22));
    label(QStringLiteral("Current:"), 330, 34);
    pnlCurrent = new TColorSwatch(this);
    pnlCurrent->setObjectName(QStringLiteral("pnlCurrent"));
    pnlCurrent->setGeometry(S(395), S(34), S(85), S(22));
    QLabel *paletteLabel = label(QStringLiteral("&Palette:"), 330, 60);
    cbxPalette = new QComboBox(this);
    cbxPalette->setObjectName(QStringLiteral("cbxPalette"));
    cbxPalette->setGeometry(S(330), S(80), S(154), S(24));
    paletteLabel->setBuddy(cbxPalette);
    QLabel *valueLabel = label(QStringLiteral("&Value:"), 330, 106);
    edColor = edit("edColor", 330, 126, 154);
    edColor->setText(QStringLiteral("#000000"));
    valueLabel->setBuddy(edColor);
    label(QStringLiteral("Name:"), 330, 154, 40);
    edName = edit("edName", 372, 154, 112);
    // Filled by Refresh from a name lookup of the current colour. Result receives it as well.
    edName->setReadOnly(true);
    cbxResultType = new QComboBox(this);
    cbxResultType->setObjectName(QStringLiteral("cbxResultType"));
    cbxResultType->setGeometry(S(330), S(182), S(90), S(24));
    // The item order matches the crt format constants used by ResultTypeChange, Refresh and
    // Result.
    cbxResultType->addItems(ColorResultTypeNames());
    lbA = label(QStringLiteral("A:"), 428, 182, 14);
    edA = edit("edA", 444, 182, 40);
    // Alpha stays hidden until ResultTypeChange picks an rgba or hsla format.
    edA->setText(QStringLiteral("1"));
    lbA->hide();
    edA->hide();
    label(QStringLiteral("R:"), 330, 212, 14);
    edR = edit("edR", 344, 212, 34);
    label(QStringLiteral("G:"), 384, 212, 14);
    edG = edit("edG", 398, 212, 34);
    label(QStringLiteral("B:"), 438, 212, 14);
    edB = edit("edB", 452, 212, 34);
    label(QStringLiteral("H:"), 330, 238, 14);
    edH = edit("edH", 344, 238, 34);
    label(QStringLiteral("S:"), 384, 238, 14);
    edS = edit("edS", 398, 238, 34);
    label(QStringLiteral("L:"), 438, 238, 14);
    edL = edit("edL", 452, 238, 34);
    // Hidden. It holds the HSV brightness as a percent, which PickWheel reuses so picking on the
    // wheel keeps the brightness.
    edV = edit("edV", 330, 264, 30);
    edV->hide();
    btnSelect = new QPushButton(QStringLiteral("Select..."), this);
    btnSelect->setObjectName(QStringLiteral("btnSelect"));
    btnSelect->setGeometry(S(330), S(264), S(90), S(26));

    // The document and project colours below.
    lbDocument = new QLabel(QStringLiteral("Document colors:"), this);
    ColorGrid1 = new TColorGrid(this);
    ColorGrid1->setObjectName(QStringLiteral("ColorGrid1"));
    lbProject = new QLabel(QStringLiteral("Project colors:"), this);
    ColorGrid2 = new TColorGrid(this);
    ColorGrid2->setObjectName(QStringLiteral("ColorGrid2"));
    // Document and project grids use 20 columns of 16-pixel cells. They have no rows or height
    // until LoadExtraColors fills them.
    for (TColorGrid *g : {ColorGrid1, ColorGrid2}) {
        g->Cols = 20;
        g->Rows = 0;
        g->ColWidth = g->RowHeight = S(16);
        g->setGeometry(S(8), 0, S(20 * 16), 0);
    }
    btnRefresh = new QPushButton(QStringLiteral("Refresh"), this);
    btnRefresh->setObjectName(QStringLiteral("btnRefresh"));
    // Hidden until LayoutForm finds content or an open project for them.
    for (QWidget *w : {static_cast<QWidget *>(lbDocument), static_cast<QWidget *>(ColorGrid1),
                       static_cast<QWidget *>(lbProject), static_cast<QWidget *>(ColorGrid2),
                       static_cast<QWidget *>(btnRefresh)})
        w->hide();

    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnHelp = new QPushButton(QStringLiteral("Help"), this);
    btnHelp->setObjectName(QStringLiteral("btnHelp"));

    // The hover hint shown by GridHover uses tooltip colours and is hidden by any move over the
    // dialog itself.
    pnlHint = new QLabel(this);
    pnlHint->setObjectName(QStringLiteral("pnlHint"));
    pnlHint->setAutoFillBackground(true);
    pnlHint->setBackgroundRole(QPalette::ToolTipBase);
    pnlHint->setForegroundRole(QPalette::ToolTipText);
    pnlHint->setFrameShape(QFrame::Box);
    pnlHint->hide();
    setMouseTracking(true);
    setFixedWidth(S(492));

    // Step 1: the stored format and palette.
    OldH = OldS = -1;
    HD = THintData{0, 0, 0};
    cbxResultType->setCurrentIndex(crtHex);
    cbxPalette->addItem(QStringLiteral("Default"));
    cbxPalette->addItems(ReadPaletteNames(FPaletteFile));
    cbxPalette->setCurrentIndex(0);
    // In colour mode the format box is hidden and the stored format is neither read here nor
    // written by done.
    if (ColorMode)
        cbxResultType->hide();
    {
        TRegistry reg;
        reg.SetRootKey(HKEY_CURRENT_USER);
        // Each value is read only if it exists and is used only if it is in range. A registry read
        // error keeps the default. ResultTypeChange is called by hand because the signals are not
        // connected yet.
        if (reg.OpenKeyReadOnly(RegistryKey())) {
            if (!ColorMode && reg.ValueExists(QStringLiteral("ResultType")))
                try {
                    const int t = reg.ReadInteger(QStringLiteral("ResultType"));
                    if (t >= 0 && t < cbxResultType->count()) {
                        cbxResultType->setCurrentIndex(t);
                        ResultTypeChange();
                    }
                } catch (const ERegistryException &) {
                }
            if (reg.ValueExists(QStringLiteral("Palette")))
                try {
                    const int p = reg.ReadInteger(QStringLiteral("Palette"));
                    // This fires nothing here. The PaletteChange call below applies the restored
                    // palette.
                    if (p >= 0 && p < cbxPalette->count())
                        cbxPalette->setCurrentIndex(p);
                } catch (const ERegistryException &) {
                }
        }
    }
    // The start value until StartForText or StartForColor replaces it. showEvent falls back to
    // this value when the start text is not hex.
    CurrentColor = QStringLiteral("#CC0000");
    // With the Default palette, index 0, this shows the wheel and refreshes from edColor's text.
    PaletteChange();
    FlagStopRefresh = false;
    LockHSFlag = LockHFlag = false;

    // Wiring.
    connect(cbxPalette, &QComboBox::currentIndexChanged, this, [this] { PaletteChange(); });
    connect(cbxResultType, &QComboBox::currentIndexChanged, this, [this] { ResultTypeChange(); });
    for (QLineEdit *e : {edColor, edA, edR, edG, edB, edH, edS, edL}) {
        // Each edit routes through FieldChanged. The filter adds arrow and wheel stepping and
        // select-all on click.
        connect(e, &QLineEdit::textChanged, this, [this, e] { FieldChanged(e); });
        e->installEventFilter(this);
    }
    for (TColorGrid *g : {ColorGrid, ColorGrid1, ColorGrid2}) {
        connect(g, &TColorGrid::cellSelected, this, [this, g](int i) { GridSelected(g, i); });
        connect(g, &TColorGrid::hover, this, [this, g](const QPoint &p) { GridHover(g, p); });
    }
    for (TColorSwatch *p : {Panel2, Panel3, pnlCurrent})
        connect(p, &TColorSwatch::clicked, this, [this, p] { Refresh(ColorToHex(p->Color()), true); });
    connect(btnSelect, &QPushButton::clicked, this, [this] { SelectScreenColor(); });
    connect(btnRefresh, &QPushButton::clicked, this, [this] { RefreshProjectColors(); });
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnHelp, &QPushButton::clicked, this,
            [] { ShellOpenReportErrors(OnlineHelpBase + QStringLiteral("dialogs/dlgcolor.htm")); });
    // Sets the first height. StartForText calls it again once the extra grids are filled.
    LayoutForm();
}

// Raises the stop flag that was handed to the project scan.
TfmColorPickerEx::~TfmColorPickerEx() { FlagStopRefresh = true; }

void TfmColorPickerEx::StartForText(const QString &Text, const QString &DocumentColors,
                                    const QString &ProjectColors)
{
    // Lowercased so the format detection and the hex parsing see one letter case.
    ColorModeFlag = false;
    CurrentColor = Text.toLower();
    // The format comes from the text itself, with the current format passed in as well. The signal
    // is blocked so ResultTypeChange runs exactly once, after the index is set.
    const int format = ColorPickerFormatForText(CurrentColor, cbxResultType->currentIndex());
    {
        const QSignalBlocker block(cbxResultType);
        cbxResultType->setCurrentIndex(format);
    }
    ResultTypeChange();
    LoadExtraColors(1, DocumentColors);
    LoadExtraColors(2, ProjectColors);
    // Loading the grids changes their height, so the form is stacked again.
    LayoutForm();
}

void TfmColorPickerEx::StartForColor(TColor Color)
{
    ColorModeFlag = true;
    CurrentColor = ColorToHex(Color);
    // No screen means 96 DPI. At 144 DPI the 120-point margin gives 120 × 144 / 96 = 180 pixels
    // below the palette grid. LayoutForm leaves the height alone in colour mode, so this height
    // holds.
    const int dpi = screen() ? int(std::lround(screen()->logicalDotsPerInch())) : 96;
    setFixedHeight(int(std::nearbyint(120.0 * dpi / 96)) + ColorGrid->y() + ColorGrid->height());
    ColorGrid->ClearSelection();
}

void TfmColorPickerEx::showEvent(QShowEvent *Event)
{
    QDialog::showEvent(Event);
    // Only the first show parses the start colour. Later shows keep what the user picked.
    if (FShown)
        return;
    FShown = true;
    // Step 4.
    QString alpha, hex;
    // The alpha goes into edA with signals blocked, so FieldChanged does not refresh from
    // edColor's old text.
    ParseColorText(CurrentColor, alpha, hex);
    CurrentColor = hex;
    {
        const QSignalBlocker block(edA);
        edA->setText(alpha);
    }
    if (!IsHexColor(CurrentColor))
        CurrentColor = QStringLiteral("#CC0000");
    // The Current swatch keeps the starting colour, so clicking it restores that colour.
    pnlCurrent->SetColor(HexToColor(CurrentColor));
    Refresh(CurrentColor, true);
}

// All field writes happen under FlagFreezeChanges so they don't re-enter FieldChanged.
// RewriteColor false means the user is typing in edColor: their text is kept, but its alpha is
// taken into edA. Invalid hex changes nothing but still redraws the wheel.
void TfmColorPickerEx::Refresh(const QString &Text, bool RewriteColor)
{
    FlagFreezeChanges = true;
    QString alpha, hex;
    ParseColorText(Text, alpha, hex);
    if (IsHexColor(hex)) {
        if (!RewriteColor)
            edA->setText(alpha);
        const TColor c = HexToColor(hex);
        const QString text = FormatColorText(c, cbxResultType->currentIndex(), edA->text());
        if (RewriteColor)
            edColor->setText(text);
        pnlNew->SetColor(c);
        edName->setText(LookupColorName(ColorToHex(c)));
        int h, s, l;
        ColorToHSL(c, h, s, l);
        // Typed or stepped values wrap or clamp. Hue 361 becomes 0 and -1 becomes 360; saturation
        // is clamped to 0–100. Unless a lock is set, the computed values then overwrite them.
        const int fieldH = NumberOr(edH, 0), fieldS = NumberOr(edS, 0);
        if (fieldH > 360)
            edH->setText(QStringLiteral("0"));
        else if (fieldH < 0)
            edH->setText(QStringLiteral("360"));
        if (fieldS > 100)
            edS->setText(QStringLiteral("100"));
        else if (fieldS < 0)
            edS->setText(QStringLiteral("0"));
        // LockHFlag keeps the H and S the user typed, since for a grey they cannot be recovered
        // from the colour. LockHSFlag keeps them, and the bar, during a bar drag.
        if (!LockHSFlag && !LockHFlag) {
            edH->setText(QString::number(h));
            edS->setText(QString::number(s));
        }
        edL->setText(QString::number(l));
        if (!LockHSFlag && (h != OldH || s != OldS)) {
            OldH = h;
            OldS = s;
            DrawBar(h, s);
        }
        int r, g, b;
        SplitColorRGB(c, r, g, b);
        edR->setText(QString::number(r));
        edG->setText(QString::number(g));
        edB->setText(QString::number(b));
        // Places the marker's centre on the bar row for lightness l.
        const int mid = BarMarkerY(l, ImageL->height());
        imgSlider->move(imgSlider->x(), ImageL->y() + mid - imgSlider->height() / 2);
        int hh, ss, vv;
        ColorToHSV(c, hh, ss, vv);
        edV->setText(QString::number(ColorByteToPercent(vv)));
    }
    FlagFreezeChanges = false;
    if (pnlCircle->isVisibleTo(this))
        DrawWheel();
}

// Skipped during a bar drag; the button release redraws it. The disc is rendered pixel by pixel at
// the brightness of the current RGB (empty fields count as 255) and cached. While the wheel is
// being dragged the cache is reused, since wheel picks keep the brightness.
void TfmColorPickerEx::DrawWheel()
{
    if (LockHSFlag)
        return;
    const int r = NumberOr(edR, 255), g = NumberOr(edG, 255), b = NumberOr(edB, 255);
    int h, s, v;
    ColorToHSV(MakeColorRGB(std::clamp(r, 0, 255), std::clamp(g, 0, 255), std::clamp(b, 0, 255)), h, s, v);
    const int size = std::max(ImageHS->width(), ImageHS->height());
    if (!HSVMouseDownFlag || HSVCircleCache.isNull()) {
        ++WheelRenders;
        HSVCircleCache = QImage(size, size, QImage::Format_RGB32);
        HSVCircleCache.fill(QColor(0xC0, 0xC0, 0xC0));
        const int rad = size / 2;
        for (int y = 0; y < size; ++y) {
            auto *line = reinterpret_cast<QRgb *>(HSVCircleCache.scanLine(y));
            for (int x = 0; x < size; ++x) {
                const int dx = x - rad, dy = y - rad;
                // Pixels outside the disc keep the grey fill. For a 275-pixel image the radius is
                // 137, so the corner (0, 0), at 137² + 137² from the centre, stays grey.
                if (dx * dx + dy * dy > rad * rad)
                    continue;
                int cr, cg, cb;
                SplitColorRGB(HSVToColor(WheelHueAt(dx, dy), WheelSaturationAt(dx, dy, rad), v), cr, cg, cb);
                line[x] = qRgb(cr, cg, cb);
            }
        }
    }
    // The marker is drawn on a copy, so the cache stays clean for the next position.
    QImage shown = HSVCircleCache.copy();
    QPainter p(&shown);
    p.setRenderHint(QPainter::Antialiasing);
    double mx, my;
    WheelPointOf(h, s, size / 2, mx, my);
    const QPointF at(size / 2 + mx, size / 2 + my);
    p.setPen(QPen(Qt::black, 1));
    p.drawEllipse(at, 5, 5);
    p.setPen(QPen(Qt::white, 1));
    p.drawEllipse(at, 4, 4);
    p.end();
    ImageHS->setPixmap(QPixmap::fromImage(shown));
}

// Each row is one lightness at the given hue and saturation. The size is at least 1 so the image
// is never empty.
void TfmColorPickerEx::DrawBar(int H, int Sat)
{
    ++BarRenders;
    const int w = std::max(1, ImageL->width()), hgt = std::max(1, ImageL->height());
    QImage bar(w, hgt, QImage::Format_RGB888);
    for (int row = 0; row < hgt; ++row) {
        int r, g, b;
        SplitColorRGB(HSLToColor(H, Sat, BarRowLightness(row, hgt)), r, g, b);
        const QColor c(r, g, b);
        for (int x = 0; x < w; ++x)
            bar.setPixelColor(x, row, c);
    }
    ImageL->setPixmap(QPixmap::fromImage(bar));
}

// Coordinates become offsets from the disc centre. The hue goes into edH under the freeze flag,
// and the brightness comes from edV (100% when empty), so only hue and saturation change.
void TfmColorPickerEx::PickWheel(const QPoint &Pos)
{
    const int r = ImageHS->height() / 2;
    const int x = Pos.x() - r, y = Pos.y() - r;
    const int h = WheelHueAt(x, y);
    FlagFreezeChanges = true;
    edH->setText(QString::number(h));
    FlagFreezeChanges = false;
    const int s = WheelSaturationAt(x, y, r);
    const int v = ColorPercentToByte(NumberOr(edV, 100));
    Refresh(ColorToHex(HSVToColor(h, s, v)), true);
}

// Builds the colour from the H and S fields and the lightness at Y. LockHSFlag holds H, S, the bar
// and the wheel steady while Refresh runs.
void TfmColorPickerEx::PickBar(int Y)
{
    const int l = BarLightnessAt(Y, ImageL->height(), NumberOr(edS, 100) != 0);
    const TColor c = HSLToColor(NumberOr(edH, 0), NumberOr(edS, 100), l);
    LockHSFlag = true;
    Refresh(ColorToHex(c), true);
    LockHSFlag = false;
}

void TfmColorPickerEx::PaletteChange()
{
    const int index = cbxPalette->currentIndex();
    // Index 0 (Default) or no selection shows the wheel. Other entries load the palette of that
    // name into the grid.
    if (index <= 0) {
        ColorGrid->hide();
        pnlCircle->show();
        ImageHS->show();
        Refresh(edColor->text(), true);
        return;
    }
    pnlCircle->hide();
    ColorGrid->show();
    const TColorPalette p = ReadPalette(FPaletteFile, cbxPalette->currentText());
    ColorGrid->Colors = p.Colors;
    ColorGrid->Cols = p.Cols;
    ColorGrid->Rows = p.Rows;
    // Cells are sized to fill the fixed grid: a 220-pixel grid with 10 palette columns gets
    // 22-pixel cells.
    ColorGrid->ColWidth = ColorGrid->width() / p.Cols;
    ColorGrid->RowHeight = ColorGrid->height() / p.Rows;
    ColorGrid->ClearSelection();
}

void TfmColorPickerEx::ResultTypeChange()
{
    const int t = cbxResultType->currentIndex();
    // Only the alpha formats show the A field. The first time it appears it is set to 1.0 with
    // signals blocked, so no refresh runs from the old text.
    const bool alpha = t == crtRgba || t == crtHsla;
    if (alpha && edA->isHidden()) {
        const QSignalBlocker block(edA);
        edA->setText(QStringLiteral("1.0"));
    }
    edA->setVisible(alpha);
    lbA->setVisible(alpha);
    // Rewrites edColor in the new format.
    Refresh(edColor->text(), true);
}

void TfmColorPickerEx::LoadExtraColors(int Which, const QString &Lines)
{
    // Which is 1 for the document grid and 2 for the project grid. The grid is resized to the
    // layout's columns times cell width.
    TColorGrid *g = Which == 1 ? ColorGrid1 : ColorGrid2;
    const TExtraColorGrid layout = LayoutExtraColors(Lines, 20, S(16), S(16));
    g->Colors = layout.Colors;
    g->Cols = layout.Cols;
    g->Rows = layout.Rows;
    g->ColWidth = layout.ColWidth;
    g->RowHeight = layout.RowHeight;
    g->resize(layout.Cols * layout.ColWidth, layout.Height);
}

void TfmColorPickerEx::LayoutForm()
{
    // Stacks the optional sections below the wheel. The document section appears only when it has
    // colours. The project section appears when a project is open outside colour mode; its grid
    // shows only when filled, but Refresh always shows. At 96 DPI with no extras, mainBottom is
    // 283 and the height is 283 + 80 = 363.
    int y = pnlCircle->y() + pnlCircle->height() + S(8);
    const int mainBottom = std::max(ColorGrid->y() + ColorGrid->height(), y - S(8));
    int lower = 0;
    const bool document = !ColorGrid1->Colors.isEmpty();
    lbDocument->setVisible(document);
    ColorGrid1->setVisible(document);
    if (document) {
        lbDocument->setGeometry(S(8), y, S(200), S(16));
        ColorGrid1->move(S(8), y + S(16) + S(5));
        const int h = S(16) + S(5) + ColorGrid1->height() + S(8);
        y += h;
        lower += h;
    }
    const bool project = OpenProjectNameHook && !OpenProjectNameHook().isEmpty() && !FColorMode;
    lbProject->setVisible(project);
    btnRefresh->setVisible(project);
    ColorGrid2->setVisible(project && !ColorGrid2->Colors.isEmpty());
    if (project) {
        const int top = y;
        y += S(16) - S(8);
        lbProject->setGeometry(S(8), y, S(200), S(16));
        y += S(16);
        if (!ColorGrid2->Colors.isEmpty()) {
            y += S(5);
            ColorGrid2->move(S(8), y);
            y += ColorGrid2->height();
        }
        y += S(5);
        btnRefresh->setGeometry(S(8), y, S(90), S(26));
        y += S(26);
        lower += y - top;
    }
    // In colour mode StartForColor owns the height.
    if (!FColorMode)
        setFixedHeight(std::max(S(50), mainBottom + S(80) + lower));
    for (TColorGrid *g : {ColorGrid, ColorGrid1, ColorGrid2})
        g->ClearSelection();
}

void TfmColorPickerEx::resizeEvent(QResizeEvent *Event)
{
    QDialog::resizeEvent(Event);
    // OK, Cancel and Help sit at the bottom right, 82 pixels apart and 36 pixels above the bottom
    // edge.
    const int y = height() - S(36);
    btnOK->setGeometry(width() - S(3 * 82), y, S(75), S(26));
    btnCancel->setGeometry(width() - S(2 * 82), y, S(75), S(26));
    btnHelp->setGeometry(width() - S(82), y, S(75), S(26));
}

void TfmColorPickerEx::GridSelected(TColorGrid *Grid, int Index)
{
    // Only one cell across all three grids is selected at a time.
    for (TColorGrid *g : {ColorGrid, ColorGrid1, ColorGrid2})
        g->ClearSelection();
    Grid->SelectIndex(Index);
    Refresh(ColorToHex(Grid->Colors[Index].Color), true);
}

void TfmColorPickerEx::GridHover(TColorGrid *Grid, const QPoint &Pos)
{
    // Moves of under 2 pixels from the last handled point are ignored, so the hint is not rebuilt
    // for jitter.
    if (std::abs(Pos.x() - HD.X) < 2 && std::abs(Pos.y() - HD.Y) < 2)
        return;
    HD.X = Pos.x();
    HD.Y = Pos.y();
    HD.Index = Grid->IndexAt(Pos);
    if (HD.Index < 0) {
        pnlHint->hide();
        return;
    }
    pnlHint->setText(ColorToHex(Grid->Colors[HD.Index].Color));
    pnlHint->adjustSize();
    // The hint sits 25 pixels below the pointer in dialog coordinates and is pulled left to stay
    // inside the right edge.
    const QPoint at = Grid->mapTo(this, Pos) + QPoint(0, S(25));
    pnlHint->move(std::min(at.x(), width() - pnlHint->width()), at.y());
    pnlHint->show();
    pnlHint->raise();
}

void TfmColorPickerEx::mouseMoveEvent(QMouseEvent *Event)
{
    // The grids report their own moves, so this fires only over other parts of the dialog and
    // hides a stale hint.
    pnlHint->hide();
    QDialog::mouseMoveEvent(Event);
}

void TfmColorPickerEx::FieldChanged(QLineEdit *Field)
{
    // Set by Refresh while it rewrites the fields, so its own writes are ignored here.
    if (FlagFreezeChanges)
        return;
    if (Field == edColor) {
        Refresh(edColor->text(), false);
    } else if (Field == edA) {
        Refresh(edColor->text(), true);
    } else if (Field == edH || Field == edS || Field == edL) {
        // Typed HSL is kept in the H and S fields (see Refresh). Invalid input refreshes from the
        // New swatch, which rewrites the fields to the last good colour.
        LockHFlag = true;
        TColor c;
        if (ColorFromHslFields(edH->text(), edS->text(), edL->text(), c))
            Refresh(ColorToHex(c), true);
        else
            Refresh(ColorToHex(pnlNew->Color()), true);
        LockHFlag = false;
    } else {
        // Any other field is R, G or B. Invalid input restores the last good colour in the same
        // way.
        TColor c;
        if (ColorFromRgbFields(edR->text(), edG->text(), edB->text(), c))
            Refresh(ColorToHex(c), true);
        else
            Refresh(ColorToHex(pnlNew->Color()), true);
    }
}

void TfmColorPickerEx::Step(QLineEdit *Field, int Delta)
{
    // Non-numeric text counts as 0. Range handling is left to Refresh and the field parsers.
    Field->setText(QString::number(NumberOr(Field, 0) + Delta));
    Field->selectAll();
}

bool TfmColorPickerEx::eventFilter(QObject *Watched, QEvent *Event)
{
    // Only H, S, L, R, G and B step. A focused field consumes wheel events even when the delta is
    // zero.
    const auto *field = qobject_cast<QLineEdit *>(Watched);
    const bool number = field && (field == edH || field == edS || field == edL || field == edR || field == edG
                                  || field == edB);
    switch (Event->type()) {
    case QEvent::KeyPress:
        if (number) {
            const int key = static_cast<QKeyEvent *>(Event)->key();
            if (key == Qt::Key_Up || key == Qt::Key_Down) {
                Step(const_cast<QLineEdit *>(field), key == Qt::Key_Up ? 1 : -1);
                return true;
            }
        }
        break;
    case QEvent::Wheel:
        if (number && field->hasFocus()) {
            const int d = static_cast<QWheelEvent *>(Event)->angleDelta().y();
            if (d != 0)
                Step(const_cast<QLineEdit *>(field), d > 0 ? 1 : -1);
            return true;
        }
        break;
    case QEvent::MouseButtonPress:
        if (number || field == edA) {
            auto *e = const_cast<QLineEdit *>(field);
            // Selecting on the next event loop pass keeps the press from putting the caret back
            // over the selection.
            QTimer::singleShot(0, e, [e] { e->selectAll(); });
            break;
        }
        if (Watched == ImageHS) {
            HSVMouseDownFlag = true;
            PickWheel(static_cast<QMouseEvent *>(Event)->position().toPoint());
            return true;
        }
        if (Watched == ImageL || Watched == imgSlider) {
            // The marker's position is mapped into dialog coordinates and then made relative to
            // the bar top, so clicks on the marker pick the same row as the bar underneath.
            const QPoint p = static_cast<QWidget *>(Watched)->mapTo(this, static_cast<QMouseEvent *>(Event)->position().toPoint());
            PickBar(p.y() - ImageL->y());
            return true;
        }
        break;
    case QEvent::MouseMove:
        if (auto *m = static_cast<QMouseEvent *>(Event); m->buttons() & Qt::LeftButton) {
            if (Watched == ImageHS && HSVMouseDownFlag) {
                PickWheel(m->position().toPoint());
                return true;
            }
            if (Watched == ImageL || Watched == imgSlider) {
                PickBar(static_cast<QWidget *>(Watched)->mapTo(this, m->position().toPoint()).y() - ImageL->y());
                return true;
            }
        }
        break;
    case QEvent::MouseButtonRelease:
        if (Watched == ImageHS) {
            HSVMouseDownFlag = false;
            return true;
        }
        // The wheel was not redrawn during the bar drag, so it catches up here.
        if (Watched == ImageL || Watched == imgSlider) {
            DrawWheel();
            return true;
        }
        break;
    default: break;
    }
    return QDialog::eventFilter(Watched, Event);
}

void TfmColorPickerEx::SelectScreenColor()
{
    // With no hook set, or a cancelled pick, nothing changes.
    if (!PickScreenColorHook)
        return;
    TColor c = 0;
    if (PickScreenColorHook(this, c))
        Refresh(ColorToHex(c), true);
}

void TfmColorPickerEx::RefreshProjectColors()
{
    // A click during a scan raises the stop flag instead of starting another scan. The button
    // reads "Stop" meanwhile.
    if (FScanning) {
        FlagStopRefresh = true;
        return;
    }
    const QString project = OpenProjectNameHook ? OpenProjectNameHook() : QString();
    if (project.isEmpty() || !ScanProjectColorsHook)
        return;
    FScanning = true;
    FlagStopRefresh = false;
    btnRefresh->setText(QStringLiteral("Stop"));
    QString colors;
    ScanProjectColorsHook(project, FlagStopRefresh, colors);
    // An empty result keeps the previous project colours.
    if (!colors.isEmpty()) {
        LoadExtraColors(2, colors);
        LayoutForm();
    }
    FlagStopRefresh = true;
    btnRefresh->setText(QStringLiteral("Refresh"));
    FScanning = false;
}

QString TfmColorPickerEx::Result() const
{
    // Combines the chosen format, the looked-up name and edColor's text.
    return ColorPickerResult(cbxResultType->currentIndex(), edName->text(), edColor->text());
}

void TfmColorPickerEx::done(int R)
{
    // Runs for OK and Cancel alike. It stops any scan and saves the palette, plus the format
    // outside colour mode, for the next opening.
    FlagStopRefresh = true;
    TRegistry reg;
    reg.SetRootKey(HKEY_CURRENT_USER);
    if (reg.OpenKey(RegistryKey(), true)) {
        reg.WriteInteger(QStringLiteral("Palette"), cbxPalette->currentIndex());
        if (!FColorMode)
            reg.WriteInteger(QStringLiteral("ResultType"), cbxResultType->currentIndex());
    }
    QDialog::done(R);
}

bool ShowColorPickerExForText(QWidget *Owner, QString &ColorText, const QString &DocumentColors,
                              const QString &ProjectColors)
{
    // On OK the result replaces ColorText. On Cancel ColorText is left as it was.
    TfmColorPickerEx f(Owner, false);
    f.StartForText(ColorText, DocumentColors, ProjectColors);
    if (f.exec() != QDialog::Accepted)
        return false;
    ColorText = f.Result();
    return true;
}

bool ShowColorPickerExForColor(QWidget *Owner, TColor &Color)
{
    TfmColorPickerEx f(Owner, true);
    f.StartForColor(Color);
    if (f.exec() != QDialog::Accepted)
        return false;
    // Colour mode never leaves the hex format, so the result text can be read back as a colour.
    Color = HexToColor(f.Result());
    return true;
}

void InstallColorPicker()
{
    // Registers both entry points, so code calling the picker through these hooks gets this
    // dialog.
    SetColorPickerHooks(ShowColorPickerExForText, ShowColorPickerExForColor);
}
