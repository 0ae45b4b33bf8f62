#pragma once
// The screen colour picker: the desktop (every screen) frozen in a
// frameless window; the pointer shows the colour under it in a small
// preview box, a click picks it, Esc cancels. On Wayland, which refuses
// global capture, the desktop portal's colour picker serves; without either
// a message says so and nothing is picked.
#include <QDialog>
#include <QImage>
#include <QList>
#include <QRect>
#include <QVariantMap>

class QFrame;

struct TScreenShot
{
    QRect Geometry; // in the desktop's logical coordinates
    QImage Image;   // the screen's pixels (any device pixel ratio)
};
// The screens' images joined over their united rectangle (Desktop gets it,
// in logical coordinates); each image is scaled to its logical size.
QImage JoinScreenShots(const QList<TScreenShot> &Screens, QRect &Desktop);

class TfmColorPickerScreen : public QDialog
{
    Q_OBJECT
public:
    TfmColorPickerScreen(QWidget *Owner, const QImage &Desktop, const QRect &Geometry);

    QColor SelectedColor;
    QFrame *PanelPreview;
    QFrame *pnlPreview;
    QImage Image;

protected:
    void paintEvent(QPaintEvent *Event) override;
    void mouseMoveEvent(QMouseEvent *Event) override;
    void mousePressEvent(QMouseEvent *Event) override;
    void keyPressEvent(QKeyEvent *Event) override;

private:
    QColor ColourAt(const QPoint &Pos) const;
};

// The answer of the desktop portal's request.
class TPortalResponse : public QObject
{
    Q_OBJECT
public:
    uint Code = 1;
    QVariantMap Results;
public slots:
    void Response(uint ResponseCode, const QVariantMap &ResponseResults)
    {
        Code = ResponseCode;
        Results = ResponseResults;
        emit Answered();
    }
signals:
    void Answered();
};

// Picks a colour from the screen; false when cancelled or not possible.
bool PickScreenColor(QWidget *Owner, QColor &Colour);
