#pragma once
// Colour swatch panels of the option and tag dialogs, and the checkerboard
// image that shows a colour with alpha.
//
// A swatch panel shows a chosen colour. Its Tag is 1 while it shows the
// no-colour value (caption "Default", button-face colour) and 0 otherwise.
// An optional companion tool button in the same window, named "btnDef"
// followed by the panel's object name without its first three characters
// (panel "pnlText", button "btnDefText"), resets it; the button is hidden
// while the panel shows the default. A panel may hold a TAlphaColorImage as
// its only child, used for CSS colour texts with alpha.
#include "colors.h"

#include <QFrame>
#include <QImage>

class QLineEdit;
class QToolButton;

class TColorPanel : public QFrame
{
    Q_OBJECT
public:
    explicit TColorPanel(QWidget *Parent = nullptr);

    TColor Color() const { return FColor; }
    void SetColor(TColor Value);
    int Tag() const { return FTag; }
    void SetTag(int Value) { FTag = Value; }
    QString Caption() const { return FCaption; }
    void SetCaption(const QString &Value);

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent *Event) override;
    void mouseReleaseEvent(QMouseEvent *Event) override;

private:
    TColor FColor;
    int FTag = 0;
    QString FCaption;
};

// A colour over a checkerboard, so that a transparent colour shows it.
class TAlphaColorImage : public QWidget
{
    Q_OBJECT
public:
    explicit TAlphaColorImage(QWidget *AOwner = nullptr);

    TColor SelectedColor = NoColorValue;
    int SelectedAlpha = 255; // 0-255
    QString SelectedColorString;

    // The picture: cleared with an empty SelectedColorString or the
    // no-colour value; otherwise a white image of the widget's size with
    // every 6 x 6 cell whose column plus row is even light grey (BFBFBF),
    // with SelectedColor blended over it at SelectedAlpha.
    void GenerateDrawGrid();
    QImage Picture() const { return FPicture; }
    void ClearPicture();

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent *Event) override;
    void mousePressEvent(QMouseEvent *Event) override;
    void mouseReleaseEvent(QMouseEvent *Event) override;
    void resizeEvent(QResizeEvent *Event) override;

private:
    QImage FPicture;
};

// Panel (a TColorPanel, else nothing happens) shows Color: the no-colour
// value gives the default look (Tag 1, caption "Default", companion button
// hidden, alpha image cleared); another colour gives Tag 0, no caption, the
// button shown, and an alpha image takes ColorText (colour and alpha read
// from it) or, without one, Color fully opaque.
void SetColorPanelValue(QWidget *Panel, TColor Color, const QString &ColorText = QString());
// The no-colour value when Tag is not 0, else the panel's colour.
TColor GetColorPanelValue(QWidget *Panel);
// The alpha image's colour text when there is one, else ColorToHex of
// GetColorPanelValue.
QString GetColorPanelText(QWidget *Panel);
// Opens the colour picker for the panel (on the alpha image's colour text,
// or on the panel's colour) and applies a confirmed choice.
void PickColorForPanel(QWidget *Panel);
// Puts a TAlphaColorImage filling a panel that has no children yet; its
// clicks reach the panel's clicked signal. Returns it, or nullptr.
TAlphaColorImage *AttachAlphaColorImage(QWidget *Panel);
// The panel's first child when it is a TAlphaColorImage.
TAlphaColorImage *GetPanelAlphaImage(QWidget *Panel);
bool PanelHasAlphaImage(QWidget *Panel);
// The companion tool button, or nullptr (a widget of that name that is no
// tool button counts as none).
QToolButton *FindDefaultColorButton(QWidget *Panel);

// An edit box's background: the window colour when enabled, the button-face
// colour when disabled.
void UpdateEditColorByEnabled(QLineEdit *Edit);
// Enables or disables every direct child widget of Panel.
void SetPanelControlsEnabled(QWidget *Panel, bool Enabled);
