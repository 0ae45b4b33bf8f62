// What the user sees of the main window: every toolbar button an icon in the
// light and the dark styles, the print preview's buttons, the preferences
// pages laid out in their groups. Screenshots go to the build folder
// (look-*.png) for a person to look at as well.
#include "programharness.h"

#include "dataactions.h"

#include "interfacestyles.h"
#include "interfacestylesui.h"
#include "easyedit.h"
#include "easyeditwidget.h"
#include "mainform.h"
#include "uireplacements.h"

#include <gtest/gtest.h>

#include <cmath>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolBar>
#include <QToolButton>

namespace {

QString ShotPath(const QString &Name)
{
    return QDir(QStringLiteral(SCREENSHOT_DIR)).absoluteFilePath(QStringLiteral("look-") + Name);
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

// The contrast ratio of two colours (1 to 21), from their relative luminance.
double Contrast(const QColor &A, const QColor &B)
{
    auto luminance = [](const QColor &C) {
        auto channel = [](double V) { return V <= 0.03928 ? V / 12.92 : std::pow((V + 0.055) / 1.055, 2.4); };
        return 0.2126 * channel(C.redF()) + 0.7152 * channel(C.greenF()) + 0.0722 * channel(C.blueF());
    };
    const double a = luminance(A), b = luminance(B);
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

// How much a picture stands out from its background (its left middle
// pixel): the summed lightness differences.
int InkOf(const QImage &Image)
{
    const int back = Image.pixelColor(1, Image.height() / 2).lightness();
    int sum = 0;
    for (int y = 0; y < Image.height(); ++y)
        for (int x = 0; x < Image.width(); ++x)
            sum += std::abs(Image.pixelColor(x, y).lightness() - back);
    return sum;
}

// The toolbar button of an action or item of the main window.
QToolButton *ButtonOf(TQuarnfold &Window, const QString &Item)
{
    for (QToolBar *bar : Window.findChildren<QToolBar *>())
        for (QAction *a : bar->actions())
            if (auto *b = qobject_cast<QToolButton *>(bar->widgetForAction(a)))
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
            for (QAction *action : bar->actions()) {
                auto *b = qobject_cast<QToolButton *>(bar->widgetForAction(action));
                if (!b)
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
        for (const char *item : {"ActCut", "ActCSSBraces", "ActHTMLParagraph", "ActHTMLBreak"}) {
            QToolButton *b = ButtonOf(h.Window(), QString::fromLatin1(item));
            ASSERT_NE(b, nullptr) << item;
            // The icon as an enabled button draws it (the caret's place
            // disables the CSS commands on a page).
            if (TAction *a = DataActions()->FindAction(QString::fromLatin1(item)))
                a->SetEnabled(true);
            QCoreApplication::processEvents();
            ASSERT_TRUE(b->isEnabled()) << item;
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
        // A disabled button is told apart from an enabled one: its icon fades.
        if (QToolButton *b = ButtonOf(h.Window(), QStringLiteral("ActCut"))) {
            const bool was = b->isEnabled();
            b->setEnabled(true);
            const int enabled = InkOf(b->grab().toImage());
            b->setEnabled(false);
            const int disabled = InkOf(b->grab().toImage());
            b->setEnabled(was);
            EXPECT_LT(disabled * 10, enabled * 6) << "enabled " << enabled << ", disabled " << disabled;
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

// Every preferences page lays its controls out in their groups: a browse
// button stands beside the box it fills, never alone across the page, and
// General keeps the template and the extension in the "New file" group.
TEST(Look, PreferencesPagesKeepTheirGroups)
{
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    QStringList wide, loose;
    QString general;
    double captionContrast = 99;
    TProgramHarness::AnswerNextDialog([&](QWidget *Dialog) {
        auto *book = Dialog->findChild<QStackedWidget *>(QStringLiteral("Notebook"));
        if (book) {
            for (int i = 0; i < book->count(); ++i) {
                book->setCurrentIndex(i);
                QWidget *page = book->widget(i);
                QApplication::processEvents();
                const QString name = page->objectName();
                if (name == u"page_General") {
                    Dialog->grab().save(ShotPath(QStringLiteral("preferences-general.png")));
                    // The page name reads along the whole caption bar.
                    if (auto *bar = Dialog->findChild<QLabel *>(QStringLiteral("CaptionBar"))) {
                        const QImage img = bar->grab().toImage();
                        const QColor text = bar->palette().color(QPalette::WindowText);
                        for (int x : {2, img.width() / 2, img.width() - 3})
                            captionContrast = std::min(captionContrast, Contrast(text, img.pixelColor(x, 2)));
                    }
                }
                for (QPushButton *b : page->findChildren<QPushButton *>()) {
                    if (!b->isVisible())
                        continue;
                    if (b->width() > page->width() / 2)
                        wide << name + u'/' + b->text();
                    // A browse button shares its row with the box it fills.
                    if (b->text().startsWith(u"Browse") || b->text() == u"...") {
                        const QRect r(b->mapTo(page, QPoint(0, 0)), b->size());
                        bool beside = false;
                        for (QLineEdit *e : page->findChildren<QLineEdit *>())
                            if (e->isVisible()) {
                                const QRect er(e->mapTo(page, QPoint(0, 0)), e->size());
                                beside = beside || (er.right() < r.left() && std::abs(er.center().y() - r.center().y()) < 6);
                            }
                        if (!beside)
                            loose << name + u'/' + b->text();
                    }
                }
            }
            auto groupOf = [Dialog](const char *Name) {
                for (QWidget *w = Dialog->findChild<QWidget *>(QString::fromLatin1(Name)); w; w = w->parentWidget())
                    if (auto *g = qobject_cast<QGroupBox *>(w))
                        return g->title();
                return QString();
            };
            general = groupOf("edDefTemplate") + u'|' + groupOf("cbDocType");
        }
        Dialog->close();
    });
    ASSERT_TRUE(h.Run(QStringLiteral("ActPreferences")));
    ASSERT_TRUE(h.WaitFor([&] { return QApplication::activeModalWidget() == nullptr; }));
    EXPECT_TRUE(wide.isEmpty()) << wide.join(u", ").toStdString();
    EXPECT_TRUE(loose.isEmpty()) << loose.join(u", ").toStdString();
    EXPECT_EQ(general, QStringLiteral("New file|New file"));
    EXPECT_GE(captionContrast, 4.0);
}

// The line numbers keep a gap before the text, in a short file and in a long
// one beside the minimap, and show every digit.
TEST(Look, LineNumbersShowEveryDigitApartFromTheText)
{
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    QByteArray longText;
    for (int i = 1; i <= 4001; ++i)
        longText += "<p>line " + QByteArray::number(i) + "</p>\n";
    h.Window().resize(1400, 900);
    for (const auto &[name, bytes] : {std::pair<QString, QByteArray>{QStringLiteral("short.html"), PageText},
                                      std::pair<QString, QByteArray>{QStringLiteral("long.html"), longText}}) {
        SCOPED_TRACE(name.toStdString());
        ASSERT_NE(h.Open(h.WriteFile(name, bytes)), nullptr);
        if (name == u"long.html") {
            if (QAction *m = h.Action(QStringLiteral("ActMinimap")); m && !m->isChecked())
                h.Run(QStringLiteral("ActMinimap"));
            h.SetCaret(0, 4000);
        }
        h.Wait(100);
        TEasyEditWidget *w = h.Editor();
        ASSERT_NE(w, nullptr);
        // The widest number ends at least a few pixels before the text.
        TEasyEdit &e = w->Editor();
        const int digits = int(QString::number(e.LineCount()).size());
        const int numbersRight = e.Gutter()->GetWidth() + 5 + e.LineNumbers()->LeftIndent() +
                                 QFontMetrics(e.Font()).horizontalAdvance(QString(digits, u'0'));
        EXPECT_GE(e.TextLeft() - numbersRight, 4) << e.TextLeft() << " " << numbersRight;
        const QImage img = w->grab().toImage();
        img.save(ShotPath(QStringLiteral("numbers-") + QString(name).replace(QStringLiteral(".html"), QStringLiteral(".png"))));
    }
}

// A toolbar layout whose link asks for the caption shows that button's words
// (and only that one's).
TEST(Look, ALayoutAskingForCaptionsShowsThem)
{
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    QList<TBarLayout> bars = h.Window().ToolbarLayouts();
    bool asked = false;
    for (TBarLayout &b : bars)
        for (TItemLink &l : b.Links)
            if (l.ItemName == u"ActFileSave") {
                l.UserDefine |= udPaintStyle;
                l.UserPaintStyle = psCaptionGlyph;
                asked = true;
            }
    ASSERT_TRUE(asked);
    h.Window().ApplyToolbarLayouts(bars);
    QToolButton *save = ButtonOf(h.Window(), QStringLiteral("ActFileSave"));
    QToolButton *open = ButtonOf(h.Window(), QStringLiteral("ActFileOpen"));
    ASSERT_NE(save, nullptr);
    ASSERT_NE(open, nullptr);
    EXPECT_EQ(save->toolButtonStyle(), Qt::ToolButtonTextBesideIcon);
    EXPECT_EQ(open->toolButtonStyle(), Qt::ToolButtonIconOnly);
}
