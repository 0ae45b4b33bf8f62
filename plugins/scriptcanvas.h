#pragma once
// The canvas a "gutter_image" handler paints on. It draws on the editor's
// painter only while the signal runs (Bind .. Release); a script that keeps
// it and draws later draws nothing. Colours are numbers 0xBBGGRR, as
// scripts write them (0x0000FF is red).
#include <QObject>
#include <QPointer>
#include <QString>

class QJSValue;
class QPainter;

// Brush, pen or font of the canvas: Color, and Width (pen) or Size (font).
class TScriptCanvasTool : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int Color READ Color WRITE SetColor)
    Q_PROPERTY(int Width READ Width WRITE SetWidth)
    Q_PROPERTY(int Size READ Width WRITE SetWidth)

public:
    TScriptCanvasTool(int Color, int Width, QObject *Parent) : QObject(Parent), FColor(Color), FWidth(Width) {}
    int Color() const { return FColor; }
    void SetColor(int Value) { FColor = Value; }
    int Width() const { return FWidth; }
    void SetWidth(int Value) { FWidth = Value; }

private:
    int FColor, FWidth;
};

class TScriptCanvas : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QObject *Brush READ Brush CONSTANT)
    Q_PROPERTY(QObject *Pen READ Pen CONSTANT)
    Q_PROPERTY(QObject *Font READ Font CONSTANT)

public:
    explicit TScriptCanvas(QObject *Parent = nullptr);
    void Bind(QPainter *Painter) { FPainter = Painter; }
    void Release() { FPainter = nullptr; }
    // The painter while the signal runs, else null.
    QPainter *Painter() const { return FPainter; }
    QObject *Brush() const { return FBrush; }
    QObject *Pen() const { return FPen; }
    QObject *Font() const { return FFont; }

    // Rectangles as Left, Top, Right, Bottom (Right and Bottom outside).
    Q_INVOKABLE void FillRect(int Left, int Top, int Right, int Bottom);
    Q_INVOKABLE void Rectangle(int Left, int Top, int Right, int Bottom);
    Q_INVOKABLE void Ellipse(int Left, int Top, int Right, int Bottom);
    Q_INVOKABLE void MoveTo(int X, int Y);
    Q_INVOKABLE void LineTo(int X, int Y);
    Q_INVOKABLE void TextOut(int X, int Y, const QString &Text);
    // A TBitmap at X, Y.
    Q_INVOKABLE void Draw(int X, int Y, const QJSValue &Bitmap);

private:
    TScriptCanvasTool *FBrush, *FPen, *FFont;
    QPainter *FPainter = nullptr;
    int FX = 0, FY = 0;
};

// A 0xBBGGRR number as a colour.
QColor ScriptColor(int Value);
