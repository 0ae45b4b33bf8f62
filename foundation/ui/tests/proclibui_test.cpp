/*
 * Checks helpers of the UI library: clipboard text, digit-key filtering, URL opening by scheme,
 * image loading and palette-based system colours. Each test calls a helper directly and inspects
 * Qt's shared state afterwards: the application clipboard, URL handlers registered with
 * QDesktopServices, or the application palette. The last two are restored before their tests end.
 */
#include "proclibui.h"
#include "syscolors.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QMimeData>
#include <QObject>
#include <QPalette>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// The image fixtures live with the core tests.
const QString ImagesDir = QDir::cleanPath(QStringLiteral(TEST_DATA_DIR "/../../../tests/data/images")) + u'/';

// Registered as the handler for each scheme tested; QDesktopServices calls its open slot with
// every URL, so those URLs reach no browser.
class UrlRecorder : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    void open(const QUrl &url) { opened << url; }
};

TEST(Clipboard, SettingTextReplacesEveryFormat)
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    ASSERT_NE(clipboard, nullptr);
    auto *rich = new QMimeData;
    rich->setHtml(QStringLiteral("<b>old</b>"));
    rich->setText(QStringLiteral("old"));
    rich->setData(QStringLiteral("application/x-private"), "x");
    clipboard->setMimeData(rich);
    ASSERT_TRUE(clipboard->mimeData()->hasHtml());

    // Setting text must replace the whole clipboard content, not just add a text format; a
    // character beyond the basic plane checks the text survives intact.
    SetClipboardUnicodeText(QString::fromUtf8("new \u00e9\U0001F600"));
    const QMimeData *now = clipboard->mimeData();
    ASSERT_NE(now, nullptr);
    EXPECT_FALSE(now->hasHtml());
    EXPECT_FALSE(now->hasFormat(QStringLiteral("application/x-private")));
    QString text;
    GetClipboardUnicodeText(text);
    EXPECT_EQ(text, QString::fromUtf8("new \u00e9\U0001F600"));

    // An empty string also clears the text, so reading gives an empty result.
    SetClipboardUnicodeText(QString());
    GetClipboardUnicodeText(text);
    EXPECT_EQ(text, QString());
}

TEST(Clipboard, NoTextGivesEmptyResult)
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    auto *image = new QMimeData;
    image->setData(QStringLiteral("image/png"), "not really");
    clipboard->setMimeData(image);
    QString text = QStringLiteral("stale");
    GetClipboardUnicodeText(text); // asks three times, then gives up
    // The stale value is overwritten with an empty string when the clipboard holds no text.
    EXPECT_EQ(text, QString());
}

TEST(DigitKey, KeepsDigitsAndBackspace)
{
    const struct {
        char16_t key;
        char16_t expected;
    } cases[] = {{u'0', u'0'}, {u'9', u'9'}, {8, 8}, {u'a', 0}, {u'-', 0}, {u' ', 0}, {0x0663, 0}};
    for (const auto &c : cases) {
        QChar key(c.key);
        // ASCII digits and backspace pass; any other character, one outside ASCII included,
        // becomes 0.
        FilterDigitKey(key);
        EXPECT_EQ(key.unicode(), c.expected) << int(c.key);
    }
}

TEST(OpenUrl, OnlySafeSchemesReachTheBrowser)
{
    UrlRecorder recorder;
    const char *schemes[] = {"http", "https", "mailto", "file", "javascript", "ftp", "smb"};
    for (const char *s : schemes)
        QDesktopServices::setUrlHandler(QString::fromLatin1(s), &recorder, "open");

    OpenHtmlSpecPage(QStringLiteral("table"));
    OpenHtmlSpecPage(QString());
    // OpenHtmlSpecPage opens an https page for the element named, and the contents anchor when the
    // name is empty.
    ASSERT_EQ(recorder.opened.size(), 2);
    EXPECT_EQ(recorder.opened[0].scheme(), QStringLiteral("https"));
    EXPECT_TRUE(recorder.opened[0].toString().endsWith(
        QStringLiteral("/the-table-element.html#the-table-element")));
    EXPECT_EQ(recorder.opened[1].fragment(), QStringLiteral("contents"));

    recorder.opened.clear();
    const struct {
        const char *url;
        bool opens;
    } cases[] = {
        {"http://example.org/", true},   {"HTTPS://example.org/", true},
        {"mailto:a@example.org", true},  {"file:///tmp/x.html", true},
        {"javascript:alert(1)", false},  {"ftp://example.org/", false},
        {"smb://host/share", false},     {"", false},
        {"no scheme at all", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(OpenUrlWithSafeScheme(QString::fromLatin1(c.url)), c.opens) << c.url;
    // Four opened: http, HTTPS with its scheme's case ignored, mailto and file; the other five
    // return false.
    EXPECT_EQ(recorder.opened.size(), 4);

    // Removing the handlers before recorder goes out of scope leaves QDesktopServices no pointer
    // to it.
    for (const char *s : schemes)
        QDesktopServices::unsetUrlHandler(QString::fromLatin1(s));
}

TEST(LoadImage, KindChosenByFirstBytes)
{
    const struct {
        const char *file;
        bool ok;
        int w, h;
    } cases[] = {
        {"small.png", true, 7, 5},      {"small.gif", true, 6, 4},
        {"photo.jpg", true, 9, 6},      {"bottomup.bmp", true, 4, 3},
        {"topdown.bmp", true, 5, 2},    {"lossy.webp", false, 0, 0},
        {"drawing.svg", false, 0, 0},
    };
    for (const auto &c : cases) {
        QImage image;
        // PNG, GIF, JPEG and BMP load; the WebP and SVG files are refused.
        EXPECT_EQ(LoadImageToBitmap(ImagesDir + c.file, image), c.ok) << c.file;
        if (c.ok) {
            EXPECT_EQ(image.size(), QSize(c.w, c.h)) << c.file;
        }
    }
    // The pixels come out the right way up whichever way the rows are stored.
    QImage top, bottom;
    ASSERT_TRUE(LoadImageToBitmap(ImagesDir + "topdown.bmp", top));
    ASSERT_TRUE(LoadImageToBitmap(ImagesDir + "bottomup.bmp", bottom));
    EXPECT_EQ(top.pixelColor(0, 0), QColor(255, 128, 0));
    // bottomup.bmp is 3 rows high, so y 2 is its last row; the colour found there matches the
    // top-left one of topdown.bmp.
    EXPECT_EQ(bottom.pixelColor(0, 2), QColor(255, 128, 0));

    QTemporaryDir tmp;
    QFile damaged(tmp.filePath("damaged.png"));
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    // A real PNG signature followed by junk: taken for a PNG, then failing to decode.
    damaged.write(QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(40, 'x'));
    damaged.close();
    QImage keep(3, 3, QImage::Format_RGB32);
    EXPECT_FALSE(LoadImageToBitmap(damaged.fileName(), keep));
    EXPECT_EQ(keep.size(), QSize(3, 3)); // untouched on failure

    // A missing file throws instead of returning false.
    EXPECT_THROW(LoadImageToBitmap(tmp.filePath("missing.png"), keep), std::runtime_error);
}

TEST(SystemColors, ComeFromThePalette)
{
    const QPalette saved = QGuiApplication::palette();
    QPalette p = saved;
    p.setColor(QPalette::Active, QPalette::Base, QColor(1, 2, 3));
    p.setColor(QPalette::Active, QPalette::Highlight, QColor(10, 20, 30));
    p.setColor(QPalette::Disabled, QPalette::Text, QColor(7, 8, 9));
    QGuiApplication::setPalette(p);
    InstallPaletteSystemColors();

    const struct {
        quint32 color;
        const char *hex;
    } cases[] = {
        {0xFF000005, "#010203"},   // window background
        {0xFF00000D, "#0A141E"},   // highlight
        {0xFF000011, "#070809"},   // grey text
        {0xFF0000C8, "#000000"},   // no such system colour
        {0x000000FF, "#FF0000"},   // an ordinary colour stays
    };
    // Values with top byte 0xFF resolve through the palette, and one with no system colour gives
    // black. 0x000000FF gives #FF0000, so ordinary values keep red in the low byte.
    for (const auto &c : cases)
        EXPECT_EQ(ColorToHexResolved(TColor(c.color)), QString(c.hex)) << c.color;

    // Clears the resolver and restores the palette so later tests see neither change.
    SetSystemColorResolver(nullptr);
    QGuiApplication::setPalette(saved);
}

} // namespace

#include "proclibui_test.moc"
