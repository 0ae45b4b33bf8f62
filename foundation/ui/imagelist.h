#pragma once
// Image lists: numbered images of one size, drawn by the program's buttons,
// list views and combo boxes; and THMDpiImageList, which shows one of four
// source lists made for 100, 150, 200 and 300 per cent scaling, the one
// that fits the screen.
//
// The program's own icons are SVG files in the resource ":/icons/"; a list is
// filled from them at the pixel size it is made for.
#include <QList>
#include <QObject>
#include <QPixmap>
#include <QPointer>
#include <QStringList>

class QPainter;
class QScreen;

// Makes the icon resources of this library available (once; safe to repeat).
void InitFoundationIcons();
// The names of the program's icons (without ".svg").
QStringList FoundationIconNames();

class TImageList : public QObject
{
    Q_OBJECT
public:
    // Images of Width x Height pixels, drawn at 1 / Scale of that size in
    // device-independent pixels.
    explicit TImageList(int Width = 16, int Height = 16, qreal Scale = 1.0, QObject *Parent = nullptr);

    virtual int Width() const { return FWidth; }
    virtual int Height() const { return FHeight; }
    virtual qreal Scale() const { return FScale; }
    virtual int Count() const { return int(FImages.size()); }
    // Image Index (its device pixel ratio set to Scale), or a null pixmap.
    virtual QPixmap Pixmap(int Index) const;

    // Adds an image, scaled to the list's size when it has another; returns
    // its index.
    int Add(const QPixmap &Image);
    // Adds the resource icon ":/icons/<Name>.svg" drawn at the list's size;
    // -1 when there is no such icon.
    int AddIcon(const QString &Name);
    void Clear();

    // Draws image Index at (X, Y): grayed when not Enabled.
    void Draw(QPainter &Painter, int X, int Y, int Index, bool Enabled = true) const;
    // The logical size of the images as drawn.
    QSize LogicalSize() const;

signals:
    void changed();

protected:
    int FWidth;
    int FHeight;
    qreal FScale;
    QList<QPixmap> FImages;
};

// A grayed copy of an image (the look of a disabled glyph).
QPixmap GrayedPixmap(const QPixmap &Image);

class THMDpiImageList : public TImageList
{
    Q_OBJECT
    Q_PROPERTY(QString Version READ Version)
public:
    explicit THMDpiImageList(QObject *Owner = nullptr);
    ~THMDpiImageList() override;

    QString Version() const { return QStringLiteral("THMDpiImageList v1.0"); }

    TImageList *Images100() const { return FImages100; }
    TImageList *Images150() const { return FImages150; }
    TImageList *Images200() const { return FImages200; }
    TImageList *Images300() const { return FImages300; }
    // Each setter replaces the reference and selects the list for the
    // current resolution again.
    void SetImages100(TImageList *List);
    void SetImages150(TImageList *List);
    void SetImages200(TImageList *List);
    void SetImages300(TImageList *List);

    // The source list in use, or nullptr.
    TImageList *SelectedList() const { return FImages; }
    // Size of the selected list (16 x 16 without one); setting does nothing.
    int Width() const override;
    int Height() const override;
    qreal Scale() const override;
    int Count() const override;
    QPixmap Pixmap(int Index) const override;

    // Selects for P pixels per inch: above 184 Images300, above 144
    // Images200, above 96 Images150 (each only when set), else Images100;
    // without Images100 the selection is cleared. A change is announced.
    void SelectListForDpi(int P);
    // The pixels per inch of Screen (the primary screen when null), as
    // 96 times its device pixel ratio.
    static int ScreenPixelsPerInch(QScreen *Screen = nullptr);
    // Selects for the owner widget's screen (else the primary screen), then,
    // from the event loop, re-points the owner's components
    // (ChangeImageListsForAllComponents).
    void Initialize();
    // Every property of Owner and of the objects below it whose declared type
    // is exactly TImageList* and whose value is this list is set to the
    // selected source list.
    void ChangeImageListsForAllComponents(QObject *Owner);

    // Fills four source lists of its own (at 1, 1.5, 2 and 3 times Size)
    // with the named resource icons and selects one.
    void LoadIcons(const QStringList &Names, int Size = 16);

private:
    void SetSource(QPointer<TImageList> &Slot, TImageList *List);
    void Use(TImageList *List);
    void SourceChanged();

    QPointer<TImageList> FImages;
    QPointer<TImageList> FImages100;
    QPointer<TImageList> FImages150;
    QPointer<TImageList> FImages200;
    QPointer<TImageList> FImages300;
    int FLastDpi = 96;
};
