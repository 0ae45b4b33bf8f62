/*
 * Holds numbered images of one pixel size and draws them, and lets THMDpiImageList stand in for
 * whichever of four source lists suits the screen. A TImageList scales each added image or SVG
 * resource icon to its own size. It hands back copies whose device pixel ratio is Scale, so they
 * draw at Width / Scale logical pixels. THMDpiImageList shows no images of its own: its size,
 * count and pixmaps come from the selected source, and it passes on that source's changed signal.
 * Initialize re-points owner properties that refer to it at the selected source.
 */
#include "imagelist.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMetaProperty>
#include <QPainter>
#include <QScreen>
#include <QStyle>
#include <QStyleOption>
#include <QSvgRenderer>
#include <QTimer>
#include <QWidget>

#include <cmath>

static void InitIconResources()
{
    Q_INIT_RESOURCE(icons);
}

void InitFoundationIcons()
{
    // The static's initializer runs the registration on the first call only; later calls find it
    // already done.
    static const bool done = (InitIconResources(), true);
    Q_UNUSED(done);
}

QStringList FoundationIconNames()
{
    return {"open", "save", "color", "link", "ok", "cancel", "file", "search"};
}

// ---- TImageList ----

TImageList::TImageList(int Width, int Height, qreal Scale, QObject *Parent)
    : QObject(Parent), FWidth(Width), FHeight(Height), FScale(Scale > 0 ? Scale : 1.0)
{
}

QPixmap TImageList::Pixmap(int Index) const
{
    if (Index < 0 || Index >= FImages.size())
        return QPixmap();
    // Stored pixmaps keep a ratio of 1 and the copy gets Scale, so a 24-pixel image in a list of
    // Scale 1.5 draws 16 logical pixels wide.
    QPixmap p = FImages.at(Index);
    p.setDevicePixelRatio(Scale());
    return p;
}

int TImageList::Add(const QPixmap &Image)
{
    QPixmap p = Image;
    // With a ratio of 1, size() is in device pixels, which is what the list's Width and Height
    // mean.
    p.setDevicePixelRatio(1.0);
    if (p.size() != QSize(FWidth, FHeight))
        p = p.scaled(FWidth, FHeight, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    FImages << p;
    emit changed();
    return int(FImages.size()) - 1;
}

int TImageList::AddIcon(const QString &Name)
{
    // Registers the icon resources before the first lookup.
    InitFoundationIcons();
    QSvgRenderer renderer(QStringLiteral(":/icons/%1.svg").arg(Name));
    if (!renderer.isValid())
        return -1;
    QImage image(FWidth, FHeight, QImage::Format_ARGB32_Premultiplied);
    // Starts transparent so whatever the SVG leaves unpainted stays see-through.
    image.fill(Qt::transparent);
    {
        // The painter is scoped so that it ends before the image is converted to a pixmap.
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        renderer.render(&p, QRectF(0, 0, FWidth, FHeight));
    }
    return Add(QPixmap::fromImage(image));
}

void TImageList::Clear()
{
    FImages.clear();
    emit changed();
}

QSize TImageList::LogicalSize() const
{
    // Uses the virtual getters, so a THMDpiImageList gives its selected source's size; for example
    // 24 / 1.5 rounds to 16.
    return QSize(int(std::lround(Width() / Scale())), int(std::lround(Height() / Scale())));
}

void TImageList::Draw(QPainter &Painter, int X, int Y, int Index, bool Enabled) const
{
    // Pixmap is virtual, so a THMDpiImageList draws from its selected source; an index out of
    // range draws nothing.
    const QPixmap p = Pixmap(Index);
    if (p.isNull())
        return;
    Painter.drawPixmap(X, Y, Enabled ? p : GrayedPixmap(p));
}

QPixmap GrayedPixmap(const QPixmap &Image)
{
    QStyleOption option;
    QPixmap out = QApplication::style()->generatedIconPixmap(QIcon::Disabled, Image, &option);
    // Takes the source's ratio so the grayed copy draws at the same logical size.
    out.setDevicePixelRatio(Image.devicePixelRatio());
    return out;
}

// ---- THMDpiImageList ----

THMDpiImageList::THMDpiImageList(QObject *Owner) : TImageList(16, 16, 1.0, Owner) {}

THMDpiImageList::~THMDpiImageList()
{
    FImages = nullptr;
}

// Before the slot is replaced, the old source's connections to this are cut. A list cannot be its
// own source. The changed forward fires only while List is the selected source. A destroyed source
// leads to a reselection from the event loop, once the QPointer has cleared.
void THMDpiImageList::SetSource(QPointer<TImageList> &Slot, TImageList *List)
{
    if (List == this)
        List = nullptr;
    if (Slot)
        disconnect(Slot, nullptr, this, nullptr);
    Slot = List;
    if (List) {
        connect(List, &TImageList::changed, this, [this, List] {
            if (List == FImages)
                SourceChanged();
        });
        // A source that goes away is forgotten and the choice made again.
        connect(List, &QObject::destroyed, this, [this] { QTimer::singleShot(0, this, [this] { SelectListForDpi(FLastDpi); }); });
    }
    // Reselects for the last resolution seen, because the new list may now be the best fit.
    SelectListForDpi(FLastDpi);
}

void THMDpiImageList::SetImages100(TImageList *List) { SetSource(FImages100, List); }
void THMDpiImageList::SetImages150(TImageList *List) { SetSource(FImages150, List); }
void THMDpiImageList::SetImages200(TImageList *List) { SetSource(FImages200, List); }
void THMDpiImageList::SetImages300(TImageList *List) { SetSource(FImages300, List); }

int THMDpiImageList::Width() const { return FImages ? FImages->Width() : 16; }
int THMDpiImageList::Height() const { return FImages ? FImages->Height() : 16; }
qreal THMDpiImageList::Scale() const { return FImages ? FImages->Scale() : 1.0; }
int THMDpiImageList::Count() const { return FImages ? FImages->Count() : 0; }
QPixmap THMDpiImageList::Pixmap(int Index) const { return FImages ? FImages->Pixmap(Index) : QPixmap(); }

void THMDpiImageList::SourceChanged()
{
    emit changed();
}

void THMDpiImageList::Use(TImageList *List)
{
    // Emits changed only when the selection actually differs.
    if (List == FImages)
        return;
    FImages = List;
    emit changed();
}

void THMDpiImageList::SelectListForDpi(int P)
{
    FLastDpi = P;
    // For example, a device pixel ratio of 1.25 gives 120, above 96, so Images150 is used when it
    // is set; an unset list falls through to the next lower one.
    if (P > 184 && FImages300)
        Use(FImages300);
    else if (P > 144 && FImages200)
        Use(FImages200);
    else if (P > 96 && FImages150)
        Use(FImages150);
    else
        Use(FImages100); // none: cleared, 16 x 16
}

int THMDpiImageList::ScreenPixelsPerInch(QScreen *Screen)
{
    if (!Screen)
        Screen = QGuiApplication::primaryScreen();
    // Gives 96 when there is no screen at all.
    return Screen ? int(std::lround(96 * Screen->devicePixelRatio())) : 96;
}

void THMDpiImageList::Initialize()
{
    QScreen *screen = nullptr;
    if (auto *w = qobject_cast<QWidget *>(parent()))
        screen = w->screen();
    SelectListForDpi(ScreenPixelsPerInch(screen));
    // Runs from the event loop after this call returns; any exception thrown there is swallowed.
    QTimer::singleShot(0, this, [this] {
        try {
            ChangeImageListsForAllComponents(parent());
        } catch (...) {
        }
    });
}

void THMDpiImageList::ChangeImageListsForAllComponents(QObject *Owner)
{
    if (!Owner || !FImages)
        return;
    // findChildren searches recursively, so every descendant is visited as well as the owner.
    QList<QObject *> objects = Owner->findChildren<QObject *>();
    objects.prepend(Owner);
    for (QObject *o : std::as_const(objects)) {
        const QMetaObject *meta = o->metaObject();
        for (int i = 0; i < meta->propertyCount(); ++i) {
            const QMetaProperty prop = meta->property(i);
            // Only writable properties whose declared type name is exactly TImageList* are
            // considered.
            if (qstrcmp(prop.typeName(), "TImageList*") != 0 || !prop.isWritable())
                continue;
            if (prop.read(o).value<TImageList *>() == this)
                prop.write(o, QVariant::fromValue<TImageList *>(FImages.data()));
        }
    }
}

void THMDpiImageList::LoadIcons(const QStringList &Names, int Size)
{
    const qreal scales[] = {1.0, 1.5, 2.0, 3.0};
    TImageList *lists[4];
    for (int i = 0; i < 4; ++i) {
        // For Size 16 the four lists are 16, 24, 32 and 48 pixels square, and each is owned by
        // this object.
        const int px = int(std::lround(Size * scales[i]));
        lists[i] = new TImageList(px, px, scales[i], this);
        // A name without an icon adds nothing, so later images in that list move down one index.
        for (const QString &name : Names)
            lists[i]->AddIcon(name);
    }
    // Each setter reselects, so the selection and its changed signal can happen up to four times
    // here.
    SetImages100(lists[0]);
    SetImages150(lists[1]);
    SetImages200(lists[2]);
    SetImages300(lists[3]);
}
