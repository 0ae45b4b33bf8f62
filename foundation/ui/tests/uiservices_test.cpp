// The GUI library's services are installed with the application object:
// messages for the user come up as message boxes (never only a log line),
// fonts and screen sizes come from the font database and the screen.
#include "uiservices.h"

#include "colors.h"
#include "delayqueue.h"
#include "regexprocs.h"
#include "services.h"
#include "sysprocs.h"

#include <QApplication>
#include <QFontDatabase>
#include <QPalette>
#include <QScreen>
#include <QWidget>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

namespace {

// The message boxes open now, closed and deleted by the call.
QList<QMessageBox *> TakeMessageBoxes()
{
    QApplication::processEvents();
    QList<QMessageBox *> boxes;
    for (QWidget *w : QApplication::allWidgets())
        if (auto *box = qobject_cast<QMessageBox *>(w); box && box->isVisible())
            boxes << box;
    return boxes;
}

void CloseAll(const QList<QMessageBox *> &Boxes)
{
    for (QMessageBox *box : Boxes)
        box->close();
    QApplication::processEvents();
}

TEST(FoundationUiServices, MessagesComeUpAsMessageBoxes)
{
    ASSERT_TRUE(TakeMessageBoxes().isEmpty());

    errno = ENOENT;
    ShowLastSystemError();
    auto boxes = TakeMessageBoxes();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0]->text(), QString::fromLocal8Bit(std::strerror(ENOENT)));
    EXPECT_EQ(boxes[0]->windowTitle(), QStringLiteral("Error"));
    EXPECT_EQ(boxes[0]->icon(), QMessageBox::Critical);
    CloseAll(boxes);

    RunDelayed([] { throw std::runtime_error("delayed failure"); });
    boxes = TakeMessageBoxes();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0]->text(), QStringLiteral("delayed failure"));
    CloseAll(boxes);

    QWidget owner;
    owner.show();
    ShowRegexInvalidMessage(TSearchWnd(owner.winId()));
    boxes = TakeMessageBoxes();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0]->parentWidget(), &owner);
    EXPECT_EQ(boxes[0]->icon(), QMessageBox::Information);
    EXPECT_FALSE(boxes[0]->text().isEmpty());
    CloseAll(boxes);
    // Without a window (a worker's search) nothing is shown.
    ShowRegexInvalidMessage(0);
    EXPECT_TRUE(TakeMessageBoxes().isEmpty());

    // A prompt of one's own replaces the boxes.
    QStringList seen;
    SetMessagePrompt([&](QMessageBox::Icon, const QString &Caption, const QString &Text, QWidget *) {
        seen << Caption + u':' + Text;
    });
    ShowSystemMessage(QStringLiteral("Cap"), QStringLiteral("text"));
    SetMessagePrompt({});
    EXPECT_EQ(seen, QStringList{QStringLiteral("Cap:text")});
    EXPECT_TRUE(TakeMessageBoxes().isEmpty());
}

TEST(FoundationUiServices, FontsAndScreenSizesAreTheRealOnes)
{
    const QStringList families = QFontDatabase::families();
    if (!families.isEmpty()) {
        EXPECT_TRUE(IsFontInstalled(families.first()));
        EXPECT_TRUE(IsFontInstalled(families.first().toUpper()));
    }
    EXPECT_FALSE(IsFontInstalled(QStringLiteral("No Such Family 7f3a")));
    const QScreen *screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(ScreenSize(), screen->size());
    EXPECT_EQ(DesktopSize(), screen->virtualSize());
    // System colours come from the palette.
    const QColor text = QGuiApplication::palette().color(QPalette::Active, QPalette::Text);
    EXPECT_EQ(ResolveSystemColor(TColor(0xFF000008)), MakeColorRGB(text.red(), text.green(), text.blue()));
}

} // namespace
