/*
 * Builds the completion rows' image list on the first call and returns that same object on every
 * later call, since it lives in a function-local static. Each of the 18 entries is a 16-pixel
 * badge from DrawCompletionImage: a rounded square whose hue steps with the index, with a centred
 * white letter from the table.
 */
#include "completionimages.h"

#include "displayoptions.h"

#include <QColor>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

namespace {

constexpr int ImageCount = 18;
constexpr int ImageSize = 16;

QImage DrawCompletionImage(int Index)
{
    // One letter per kind: value, boolean, event, colour, URL, image,
    // (6) keyword, font, tag, empty tag, function, method, property, class,
    // variable, document word, constant, snippet.
    static const char Letters[ImageCount + 1] = "VBECUIKFTtfmpcvwKS";
    QImage img(ImageSize, ImageSize, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // The hue moves 41 degrees per index and wraps at 360. For example, index 9 gives 369 % 360 =
    // 9, which lands close to index 0's hue of 0.
    const QColor hue = QColor::fromHsv((Index * 41) % 360, 150, 195);
    p.setBrush(hue);
    p.setPen(hue.darker(140));
    p.drawRoundedRect(QRectF(1.5, 1.5, ImageSize - 3, ImageSize - 3), 3, 3);
    p.setPen(Qt::white);
    QFont f = QGuiApplication::font();
    f.setPixelSize(10);
    f.setBold(true);
    p.setFont(f);
    p.drawText(QRect(0, 0, ImageSize, ImageSize), Qt::AlignCenter, QString(QChar::fromLatin1(Letters[Index])));
    return img;
}

} // namespace

const TEasyImageList &CompletionImages()
{
    static const TEasyImageList list = [] {
        TEasyImageList l;
        l.Width = ImageSize;
        l.Height = ImageSize;
        for (int i = 0; i < ImageCount; ++i)
            l.Images.push_back(DrawCompletionImage(i));
        return l;
    }();
    return list;
}
