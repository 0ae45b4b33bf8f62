/*
 * Draws on a QPainter for plug-in scripts. The canvas holds brush, pen and font tools and a
 * current point. Every drawing call does nothing while no painter is bound. Colors are integers
 * with red in the low byte. Shapes take right and bottom edges that are exclusive.
 */
#include "scriptcanvas.h"

#include "pluginscript.h"

#include <QFont>
#include <QJSEngine>
#include <QJSValue>
#include <QPainter>

// 0x0000FF gives red and 0xFF0000 gives blue; bits above the third byte are ignored.
QColor ScriptColor(int Value) { return QColor(Value & 0xFF, (Value >> 8) & 0xFF, (Value >> 16) & 0xFF); }

TScriptCanvas::TScriptCanvas(QObject *Parent)
    : QObject(Parent), FBrush(new TScriptCanvasTool(0xFFFFFF, 0, this)), FPen(new TScriptCanvasTool(0, 1, this)),
      FFont(new TScriptCanvasTool(0, 8, this))
{
    // The tools are reachable from scripts, but they belong to the canvas, so the engine must not
    // free them.
    for (QObject *o : {static_cast<QObject *>(FBrush), static_cast<QObject *>(FPen), static_cast<QObject *>(FFont)})
        QJSEngine::setObjectOwnership(o, QJSEngine::CppOwnership);
}

namespace {

// Right and Bottom are exclusive: Box(0, 0, 10, 5) covers x 0..9 and y 0..4.
QRect Box(int Left, int Top, int Right, int Bottom) { return QRect(QPoint(Left, Top), QPoint(Right - 1, Bottom - 1)); }

} // namespace

void TScriptCanvas::FillRect(int Left, int Top, int Right, int Bottom)
{
    if (FPainter)
        FPainter->fillRect(Box(Left, Top, Right, Bottom), ScriptColor(FBrush->Color()));
}

void TScriptCanvas::Rectangle(int Left, int Top, int Right, int Bottom)
{
    if (!FPainter)
        return;
    FPainter->save();
    FPainter->setPen(QPen(ScriptColor(FPen->Color()), FPen->Width()));
    FPainter->setBrush(ScriptColor(FBrush->Color()));
    // Qt's outlined rectangle spans one pixel more than its QRect, so shrinking it by one keeps
    // the outline within Box.
    FPainter->drawRect(Box(Left, Top, Right, Bottom).adjusted(0, 0, -1, -1));
    FPainter->restore();
}

void TScriptCanvas::Ellipse(int Left, int Top, int Right, int Bottom)
{
    if (!FPainter)
        return;
    FPainter->save();
    FPainter->setRenderHint(QPainter::Antialiasing);
    FPainter->setPen(QPen(ScriptColor(FPen->Color()), FPen->Width()));
    FPainter->setBrush(ScriptColor(FBrush->Color()));
    FPainter->drawEllipse(Box(Left, Top, Right, Bottom).adjusted(0, 0, -1, -1));
    FPainter->restore();
}

void TScriptCanvas::MoveTo(int X, int Y)
{
    FX = X;
    FY = Y;
}

void TScriptCanvas::LineTo(int X, int Y)
{
    if (FPainter) {
        FPainter->save();
        FPainter->setPen(QPen(ScriptColor(FPen->Color()), FPen->Width()));
        FPainter->drawLine(FX, FY, X, Y);
        FPainter->restore();
    }
    // The current point moves even without a painter, so the next LineTo starts from here.
    MoveTo(X, Y);
}

void TScriptCanvas::TextOut(int X, int Y, const QString &Text)
{
    if (!FPainter)
        return;
    FPainter->save();
    QFont f = FPainter->font();
    // A non-positive font width keeps the painter's font size.
    if (FFont->Width() > 0)
        f.setPointSize(FFont->Width());
    FPainter->setFont(f);
    FPainter->setPen(ScriptColor(FFont->Color()));
    // Y is the top of the text; adding the ascent gives the baseline that drawText expects.
    FPainter->drawText(QPoint(X, Y + QFontMetrics(f).ascent()), Text);
    FPainter->restore();
}

void TScriptCanvas::Draw(int X, int Y, const QJSValue &Bitmap)
{
    // Takes a TBitmap, wrapped or not; other values and empty images draw nothing.
    auto *b = qobject_cast<TScriptBitmap *>(TPluginScript::ObjectOf(Bitmap));
    if (FPainter && b && !b->Image.isNull())
        FPainter->drawImage(QPoint(X, Y), b->Image);
}
