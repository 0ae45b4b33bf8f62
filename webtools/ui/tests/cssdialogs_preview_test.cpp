// The previews of the CSS value dialogs as a user sees them, on an X server:
// the box's sample element, the gradient's two ends and the text's shadow.
#include "cssboxdialog.h"
#include "cssvaluedialogs_ui.h"
#include "webengine.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QLineEdit>
#include <QTest>
#include <QWebEngineView>

#include <gtest/gtest.h>

namespace {

const bool PreviewsPrepared = (PrepareWebEngine(), true);

bool WaitForImage(QWidget *View, const std::function<bool(const QImage &)> &Shows)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 30000) {
        if (Shows(View->grab().toImage()))
            return true;
        QTest::qWait(50);
    }
    return false;
}

bool Near(const QColor &A, const QColor &B, int Tolerance)
{
    return std::abs(A.red() - B.red()) <= Tolerance && std::abs(A.green() - B.green()) <= Tolerance &&
           std::abs(A.blue() - B.blue()) <= Tolerance;
}

bool HasColour(const QImage &Image, const QColor &Colour, int Tolerance)
{
    for (int y = 0; y < Image.height(); y += 2)
        for (int x = 0; x < Image.width(); x += 2)
            if (Near(Image.pixelColor(x, y), Colour, Tolerance))
                return true;
    return false;
}

// Every preview test skips unless the platform plugin is xcb.
bool OnAnXServer() { return PreviewsPrepared && QGuiApplication::platformName() == QLatin1String("xcb"); }

} // namespace

TEST(CssDialogPreviews, BoxShowsTheSampleElement)
{
    if (!OnAnXServer())
        GTEST_SKIP() << "previews are drawn on an X server";
    TfmCssBox dialog(nullptr);
    dialog.FCode = QStringLiteral("margin=10px");
    dialog.Load();
    // Both colours must show in the grab at once; the screenshots are saved whether or not they
    // appeared.
    dialog.show();
    const bool shown = WaitForImage(dialog.WebBrowser, [](const QImage &I) {
        return HasColour(I, QColor(0xD2, 0xE9, 0xFF), 2) && HasColour(I, QColor(0xEA, 0xEA, 0xEA), 2);
    });
    dialog.WebBrowser->grab().save(QStringLiteral(SCREENSHOT_DIR "/boxdialog.png"));
    dialog.grab().save(QStringLiteral(SCREENSHOT_DIR "/boxdialog-window.png"));
    EXPECT_TRUE(shown);
}

TEST(CssDialogPreviews, GradientRunsFromTheFirstColourToTheSecond)
{
    if (!OnAnXServer())
        GTEST_SKIP() << "previews are drawn on an X server";
    TfmCssGradient dialog(nullptr);
    dialog.Load(QString());
    dialog.resize(500, 300);
    dialog.show();
    QColor top, bottom;
    // The middle column is sampled two pixels from the top and three from the bottom, within 12
    // per channel; top and bottom are kept so a failure prints what was seen.
    const bool shown = WaitForImage(dialog.WebkitBrowser, [&](const QImage &I) {
        top = I.pixelColor(I.width() / 2, 2);
        bottom = I.pixelColor(I.width() / 2, I.height() - 3);
        return Near(top, QColor(0x5C, 0xC3, 0xFF), 12) && Near(bottom, QColor(0x00, 0x60, 0xBF), 12);
    });
    dialog.WebkitBrowser->grab().save(QStringLiteral(SCREENSHOT_DIR "/gradientdialog.png"));
    EXPECT_TRUE(shown) << top.name().toStdString() << " " << bottom.name().toStdString();
}

TEST(CssDialogPreviews, TextShadowDrawsTheShadowBesideTheText)
{
    if (!OnAnXServer())
        GTEST_SKIP() << "previews are drawn on an X server";
    TfmCssTextShadow dialog(nullptr);
    // A 4px offset with no blur keeps the red shadow apart from the text; near-black text allows
    // 60 per channel and the red 40.
    dialog.Load(QStringLiteral("4px 4px 0px #ff0000"));
    dialog.show();
    const bool shown = WaitForImage(dialog.WebkitBrowser, [](const QImage &I) {
        return HasColour(I, QColor(0, 0, 0), 60) && HasColour(I, QColor(255, 0, 0), 40);
    });
    dialog.WebkitBrowser->grab().save(QStringLiteral(SCREENSHOT_DIR "/textshadowdialog.png"));
    dialog.grab().save(QStringLiteral(SCREENSHOT_DIR "/textshadowdialog-window.png"));
    EXPECT_TRUE(shown);
}
