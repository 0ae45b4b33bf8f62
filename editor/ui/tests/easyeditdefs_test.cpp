/*
 * Checks EasyResolveColor: plain colours and EasyNoColor pass through, system colour constants map
 * to the application palette's active roles, and an unknown index resolves to black. It then
 * checks the 00BBGGRR conversion to and from QColor and that an installed resolver answers
 * instead.
 */
#include "easyeditdefs.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QPalette>

TEST(EditorColours, SystemColoursResolveThroughThePalette)
{
    const QPalette pal = QGuiApplication::palette();
    struct Case
    {
        TEasyColor value;
        TEasyColor resolved;
    };
    const Case cases[] = {
        {0x123456, 0x123456},
        {EasyNoColor, EasyNoColor},
        {EasySysColorWindow, EasyFromQColor(pal.color(QPalette::Active, QPalette::Base))},
        {EasySysColorWindowText, EasyFromQColor(pal.color(QPalette::Active, QPalette::Text))},
        {EasySysColorHighlight, EasyFromQColor(pal.color(QPalette::Active, QPalette::Highlight))},
        {EasySysColorBtnShadow, EasyFromQColor(pal.color(QPalette::Active, QPalette::Mid))},
        {0xFF0000FF, 0}, // unknown index: black
    };
    for (const Case &c : cases)
        EXPECT_EQ(EasyResolveColor(c.value), c.resolved) << std::hex << c.value;
    EXPECT_FALSE(EasyQColor(EasyNoColor).isValid());
    EXPECT_EQ(EasyQColor(0x0000FF), QColor(Qt::red)) << "00BBGGRR";
    EXPECT_EQ(EasyFromQColor(QColor(Qt::blue)), 0xFF0000u);

    // The resolver puts the index into all three components, so any grey result shows it was
    // consulted.
    SetEasySystemColorResolver([](int index) { return TEasyColor(0x010101 * index); });
    EXPECT_EQ(EasyResolveColor(EasySysColorBtnFace), 0x0F0F0Fu) << "an installed resolver answers";
    // Installing an empty function removes the test's resolver.
    SetEasySystemColorResolver({});
}
