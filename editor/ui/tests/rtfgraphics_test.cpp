/*
 * Checks RTF pictures in both directions: hex-encoded PNG and JPEG data read by the importer, a
 * bitmap written by the exporter and read back, and a system colour written into the colour table.
 * Reading always goes through ReadPictures, which registers the graphic handlers, parses the bytes
 * and keeps each picture object the importer reports. ImageOf then takes the decoded image out of
 * one of those pictures. The expected display sizes come from the picture's own pixel size
 * combined with the RTF size and scale words.
 */
#include "rtfexport.h"
#include "rtfgraphics.h"
#include "rtfimport.h"

#include <QBuffer>
#include <QColor>
#include <QGuiApplication>
#include <QPalette>

#include <gtest/gtest.h>

namespace {

// Saves the image in the named Qt image format into memory, so a test can embed those bytes as hex
// inside an RTF picture group.
QByteArray Encoded(const QImage &image, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

struct Picture
{
    int width = 0, height = 0;
    bool stretch = false;
    std::shared_ptr<TEasyGraphic> graphic;
};

std::vector<Picture> ReadPictures(const QByteArray &rtf)
{
    // Called on every read, so the handlers are in place whichever test happens to run first.
    InstallEasyRtfGraphics();
    TEasyRtfImporter imp;
    std::vector<Picture> found;
    // The callback sees every parsed piece of text and object but keeps only picture objects, with
    // the size and stretch flag the importer gave them. found is captured by reference, so it is
    // filled while ParseBytes runs.
    imp.OnParseText = [&](void *, const QString &, TCustomEasyEditorAttributes *, TCustomEasyParagraph *,
                          TCustomEasyEditorObject *o) {
        if (auto *pic = dynamic_cast<TEasyPictureObject *>(o))
            found.push_back({o->Width(), o->Height(), o->Stretch(), pic->Graphic()});
    };
    imp.ParseBytes(rtf);
    return found;
}

QImage ImageOf(const Picture &p)
{
    // Any graphic other than an image graphic gives a null QImage, and the size checks that follow
    // then fail.
    auto *g = dynamic_cast<TEasyImageGraphic *>(p.graphic.get());
    return g ? g->Image() : QImage();
}

} // namespace

TEST(RtfPictures, EncodedPicturesDecodeAndScale)
{
    QImage red(4, 3, QImage::Format_RGB32);
    red.fill(QColor(255, 0, 0));
    struct Case
    {
        const char *kind;
        const char *format;
        const char *sizes;
        int width, height;
        bool stretch;
    };
    // Scale words are percentages of the picture size. 4 wide at 200 gives 8, and the height 3
    // comes from the image itself. For the JPEG, 3 high at 50 is 1.5, which is expected as 2.
    // Stretch is expected only in the two cases that carry a scale word.
    const Case cases[] = {
        // Width given and doubled, height taken from the picture.
        {"pngblip", "PNG", "\\picw4\\picscalex200", 8, 3, true},
        {"pngblip", "PNG", "", 4, 3, false},
        {"jpegblip", "JPG", "\\picw4\\pich3\\picscaley50", 4, 2, true},
    };
    for (const Case &c : cases) {
        const QByteArray rtf = QByteArray("{\\pict\\") + c.kind + c.sizes + " " + Encoded(red, c.format).toHex() + "}";
        const auto pictures = ReadPictures(rtf);
        ASSERT_EQ(pictures.size(), 1u) << c.kind << c.sizes;
        EXPECT_EQ(pictures[0].width, c.width) << c.kind << c.sizes;
        EXPECT_EQ(pictures[0].height, c.height) << c.kind << c.sizes;
        EXPECT_EQ(pictures[0].stretch, c.stretch) << c.kind << c.sizes;
        // The decoded image keeps its own 4 by 3 pixels whatever the display size. The colour is
        // checked with margins because JPEG is lossy.
        const QImage image = ImageOf(pictures[0]);
        ASSERT_EQ(image.size(), QSize(4, 3));
        EXPECT_GT(qRed(image.pixel(1, 1)), 200);
        EXPECT_LT(qGreen(image.pixel(1, 1)), 50);
    }
    // Data that is no picture is dropped.
    EXPECT_TRUE(ReadPictures("{\\pict\\pngblip 0011223344}").empty());
}

TEST(RtfPictures, BitmapsRoundTripThroughTheWriter)
{
    QImage image(3, 2, QImage::Format_RGB32);
    const QRgb colours[6] = {qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255),
                             qRgb(10, 20, 30), qRgb(200, 100, 50), qRgb(255, 255, 255)};
    for (int i = 0; i < 6; ++i)
        image.setPixel(i % 3, i / 3, colours[i]);
    TEasyPictureObject object(std::make_shared<TEasyImageGraphic>(image));
    // Width and height match the image, so the reader reports no stretch for the written picture.
    object.SetWidth(3);
    object.SetHeight(2);

    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    TEasyRtfExporter rtf(&buffer, TEasyFont{QStringLiteral("Arial")});
    rtf.NewLine(nullptr, false);
    rtf.WriteString(QString(), nullptr, &object);
    rtf.Flush();
    // 24 bits a pixel: three pixels take 9 bytes, padded to 12.
    EXPECT_TRUE(bytes.contains("{\\pict\\dibitmap0\\wbmwidthbytes12\\picw3\\pich2 28000000")) << bytes.constData();

    const auto pictures = ReadPictures(bytes);
    ASSERT_EQ(pictures.size(), 1u);
    EXPECT_FALSE(pictures[0].stretch);
    const QImage back = ImageOf(pictures[0]);
    ASSERT_EQ(back.size(), QSize(3, 2));
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(back.pixel(i % 3, i / 3) & 0xFFFFFF, colours[i] & 0xFFFFFF) << i;
}

TEST(RtfPictures, SystemColoursAreWrittenFromThePalette)
{
    InstallEasyRtfGraphics();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    TEasyFont font{QStringLiteral("Arial")};
    // The font colour is a system colour rather than an RGB value. The written colour table must
    // carry the active palette's text colour in its place.
    font.Color = EasySysColorWindowText;
    TEasyRtfExporter rtf(&buffer, font);
    rtf.NewLine(nullptr, false);
    rtf.WriteString("x", nullptr, nullptr);
    rtf.Flush();
    const QColor text = QGuiApplication::palette().color(QPalette::Active, QPalette::Text);
    const QString entry = QStringLiteral("\\red%1\\green%2\\blue%3;").arg(text.red()).arg(text.green()).arg(text.blue());
    EXPECT_TRUE(bytes.contains(entry.toLatin1())) << bytes.constData();
}
