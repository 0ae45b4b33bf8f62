#pragma once
// Pictures of RTF documents on this platform: BMP, PNG and JPEG decoded into
// a QImage; metafiles stay as the core keeps them (no decoder here).
#include "easyrtf.h"

#include <QImage>

class TEasyImageGraphic final : public TEasyGraphic
{
public:
    explicit TEasyImageGraphic(QImage image) : FImage(std::move(image)) {}
    const QImage &Image() const { return FImage; }
    TEasyGraphicKind Kind() const override { return TEasyGraphicKind::gkBitmap; }
    int Width() const override { return FImage.width(); }
    int Height() const override { return FImage.height(); }
    // A BMP file; a picture with transparency is first drawn on white, as
    // a device-independent bitmap has no alpha to keep.
    QByteArray SaveToBytes() const override;

private:
    QImage FImage;
};

// Decodes picture bytes; null when they are no picture of that format.
std::shared_ptr<TEasyGraphic> EasyLoadImageGraphic(TEasyPictureFormat Format, const QByteArray &Bytes);

// Installs the picture loader and the palette colour resolver for every RTF
// reader and writer made afterwards; called once at start-up.
void InstallEasyRtfGraphics();
