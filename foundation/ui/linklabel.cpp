/*
 * Turns a plain label into a link. Setup colours it blue, underlines it and gives it a hand
 * cursor. A left click released inside it calls Click, which opens any Address and then emits
 * clicked.
 */
#include "linklabel.h"

#include "proclibui.h"

#include <QMouseEvent>

THMLinkLabel::THMLinkLabel(QWidget *Parent) : QLabel(Parent)
{
    Setup();
}

THMLinkLabel::THMLinkLabel(const QString &Caption, QWidget *Parent) : QLabel(Caption, Parent)
{
    Setup();
}

void THMLinkLabel::Setup()
{
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, QColor(0, 0, 255));
    setPalette(pal);
    QFont f = font();
    f.setUnderline(true);
    setFont(f);
    setCursor(Qt::PointingHandCursor);
    setTextFormat(Qt::PlainText);
}

void THMLinkLabel::Click()
{
    if (!FAddress.isEmpty())
        OpenUrlWithSafeScheme(FAddress);
    emit clicked();
}

void THMLinkLabel::mouseReleaseEvent(QMouseEvent *Event)
{
    QLabel::mouseReleaseEvent(Event);
    // Only a left-button release inside the label counts; the base handler runs first.
    if (Event->button() == Qt::LeftButton && rect().contains(Event->position().toPoint()))
        Click();
}
