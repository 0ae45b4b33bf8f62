/*
 * Converts pictures between raw bytes and QImage for the RTF layer. SaveToBytes flattens the image
 * to opaque 32-bit RGB and encodes it as BMP. EasyLoadImageGraphic decodes BMP, PNG or JPEG bytes
 * into a TEasyImageGraphic. InstallEasyRtfGraphics puts that loader and a colour resolver into the
 * global hooks that the RTF code reads.
 */
#include "rtfgraphics.h"

#include "easyeditdefs.h"

#include <QBuffer>
#include <QPainter>

QByteArray TEasyImageGraphic::SaveToBytes() const
{
    QImage image = FImage;
    // Drawing onto a white RGB32 canvas blends any transparent pixels with white, so partly
    // transparent areas come out lightened rather than black.
    if (image.hasAlphaChannel()) {
        QImage white(image.size(), QImage::Format_RGB32);
        white.fill(Qt::white);
        QPainter p(&white);
        p.drawImage(0, 0, image);
        p.end();
        image = white;
    } else if (image.format() != QImage::Format_RGB32) {
        image = image.convertToFormat(QImage::Format_RGB32);
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // A failed encode returns an empty array, never a partial BMP.
    if (!image.save(&buffer, "BMP"))
        return {};
    return bytes;
}

std::shared_ptr<TEasyGraphic> EasyLoadImageGraphic(TEasyPictureFormat Format, const QByteArray &Bytes)
{
    // Any format other than BMP or PNG is decoded as JPEG.
    const char *format = Format == TEasyPictureFormat::pfBmp   ? "BMP"
                       : Format == TEasyPictureFormat::pfPng   ? "PNG"
                                                               : "JPG";
    QImage image;
    if (!image.loadFromData(Bytes, format) || image.isNull())
        return nullptr;
    return std::make_shared<TEasyImageGraphic>(std::move(image));
}

void InstallEasyRtfGraphics()
{
    EasyDefaultGraphicLoader() = EasyLoadImageGraphic;
    EasyRtfColorResolver() = [](TEasyColor c) { return EasyResolveColor(c); };
}
