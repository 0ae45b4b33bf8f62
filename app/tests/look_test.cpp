// What the user sees of the main window: every toolbar button an icon in the
// light and the dark styles, the print preview's buttons, the preferences
// pages laid out in their groups. Screenshots go to the build folder
// (look-*.png) for a person to look at as well.
#include "programharness.h"

#include "interfacestyles.h"
#include "interfacestylesui.h"
#include "mainform.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QToolBar>
#include <QToolButton>

namespace {

QString ShotPath(const QString &Name)
{
    return QDir(QStringLiteral(TEST_DATA_DIR "/../../../build")).absoluteFilePath(QStringLiteral("look-") + Name);
}

const char PageText[] = "<!DOCTYPE html>\n<html>\n<head>\n<title>Look</title>\n"
                        "<link rel=\"stylesheet\" href=\"site.css\">\n</head>\n<body>\n"
                        "<h1>Heading</h1>\n<p class=\"intro\">A paragraph of <b>text</b>.</p>\n"
                        "<ul>\n<li>one</li>\n<li>two</li>\n</ul>\n</body>\n</html>\n";

int StyleIndex(const QString &Name)
{
    for (int i = 0; i < InterfaceStyleCount; ++i)
        if (QString::fromUtf16(InterfaceStyle(i).Name) == Name)
            return i;
    return -1;
}

// The toolbar button of an action or item of the main window.
QToolButton *ButtonOf(TQuarnfold &Window, const QString &Item)
{
    for (QToolBar *bar : Window.findChildren<QToolBar *>())
        for (QToolButton *b : bar->findChildren<QToolButton *>())
            if ((b->defaultAction() && b->defaultAction()->objectName() == Item) || b->objectName() == Item)
                return b;
    return nullptr;
}

} // namespace

// Each toolbar button shows an icon, never its words: in the light and the
// dark style, on a 1400x900 window with an HTML page.
TEST(Look, EveryToolbarButtonIsAnIconInLightAndDark)
{
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    ASSERT_NE(h.Open(h.WriteFile(QStringLiteral("page.html"), PageText)), nullptr);
    h.Window().resize(1400, 900);
    for (const QString style : {QStringLiteral("Flat Blue"), QStringLiteral("Flat Dark")}) {
        SCOPED_TRACE(style.toStdString());
        const int index = StyleIndex(style);
        ASSERT_GE(index, 0);
        ApplyInterfaceStyle(&h.Window(), index);
        h.Wait(200);
        QStringList words, blank;
        for (QToolBar *bar : h.Window().findChildren<QToolBar *>()) {
            if (bar->parentWidget() != &h.Window() || bar->property("barName").toString() == u"barMainMenu")
                continue;
            for (QToolButton *b : bar->findChildren<QToolButton *>()) {
                if (b->objectName() == u"qt_toolbar_ext_button")
                    continue;
                const QString id = bar->objectName() + u'/' +
                                   (b->defaultAction() ? b->defaultAction()->objectName() : b->objectName());
                if (b->toolButtonStyle() != Qt::ToolButtonIconOnly)
                    words << id;
                if (b->icon().isNull() || b->icon().pixmap(16, 16).isNull())
                    blank << id;
            }
        }
        EXPECT_TRUE(words.isEmpty()) << words.join(u' ').toStdString();
        EXPECT_TRUE(blank.isEmpty()) << blank.join(u' ').toStdString();
        // The icons are drawn in the style's ink: dark on the light bars,
        // light on the dark ones (breeze's and the program's own alike).
        for (const char *item : {"ActCut", "ActCSSBraces", "ActHTMLParagraph", "ActAIAsk"}) {
            QToolButton *b = ButtonOf(h.Window(), QString::fromLatin1(item));
            ASSERT_NE(b, nullptr) << item;
            const QImage img = b->grab().toImage();
            const QColor back = img.pixelColor(1, img.height() / 2);
            int ink = 0, lighter = 0;
            for (int y = 0; y < img.height(); ++y)
                for (int x = 0; x < img.width(); ++x) {
                    const QColor c = img.pixelColor(x, y);
                    if (std::abs(c.lightness() - back.lightness()) > 60) {
                        ++ink;
                        lighter += c.lightness() > back.lightness();
                    }
                }
            EXPECT_GT(ink, 8) << item;
            if (style == u"Flat Dark")
                EXPECT_GT(lighter * 2, ink) << item << " is dark on the dark bar";
            else
                EXPECT_LT(lighter * 2, ink) << item << " is light on the light bar";
        }
        const QImage shot = h.Grab();
        shot.save(ShotPath(style == u"Flat Dark" ? QStringLiteral("main-dark.png") : QStringLiteral("main-light.png")));
        // The CSS toolbar on the left stays one button wide.
        if (QToolBar *css = h.Window().findChild<QToolBar *>(QStringLiteral("tbCSS")))
            EXPECT_LE(css->width(), 40) << css->width();
    }
}

// The print preview's buttons are icons with their captions as tool tips,
// not the commands' identifiers.
TEST(Look, PrintPreviewButtonsAreIconsWithCaptionsAsTips)
{
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    ASSERT_NE(h.Open(h.WriteFile(QStringLiteral("page.html"), PageText)), nullptr);
    h.AnswerPrompts(QMessageBox::Ok);
    QStringList seen;
    QImage shot;
    TProgramHarness::AnswerNextDialog([&](QWidget *Dialog) {
        if (Dialog->objectName() == u"fmPrintPrev")
            if (QToolBar *bar = Dialog->findChild<QToolBar *>()) {
                Dialog->resize(900, 600);
                shot = Dialog->grab().toImage();
                for (QAction *a : bar->actions()) {
                    if (a->isSeparator())
                        continue;
                    auto *b = qobject_cast<QToolButton *>(bar->widgetForAction(a));
                    seen << QStringLiteral("%1|%2|%3|%4")
                                .arg(a->toolTip())
                                .arg(b && b->toolButtonStyle() == Qt::ToolButtonIconOnly ? u"icon" : u"words")
                                .arg(a->icon().isNull() ? u"blank" : u"drawn")
                                .arg(b && b->isVisible() ? u"shown" : u"hidden");
                }
            }
        Dialog->close();
    });
    ASSERT_TRUE(h.Run(QStringLiteral("ActPrintPrev")));
    h.WaitFor([&] { return !seen.isEmpty(); });
    if (!shot.isNull())
        shot.save(ShotPath(QStringLiteral("print-preview.png")));
    EXPECT_EQ(seen.join(u' ').toStdString(), (QStringList{QStringLiteral("First|icon|drawn|shown"), QStringLiteral("Previous|icon|drawn|shown"),
                                 QStringLiteral("Next|icon|drawn|shown"), QStringLiteral("Last|icon|drawn|shown"),
                                 QStringLiteral("Zoom|icon|drawn|shown"), QStringLiteral("Print|icon|drawn|shown"),
                                 QStringLiteral("Close|icon|drawn|shown")}).join(u' ').toStdString());
}
