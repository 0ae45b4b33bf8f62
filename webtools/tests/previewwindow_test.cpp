// The preview window's rules without a window: page sizes, typed
// addresses, when the command shows the window, the developer tools' width.
#include "previewwindow.h"

#include <gtest/gtest.h>

TEST(PreviewWindowRules, SizeItemsGiveTheirSizeOrTheScreens)
{
    const QSize screen(1400, 900);
    const struct
    {
        const char *Item;
        QSize Size;
    } table[] = {
        {"320 x 480 - iPhone", {320, 480}},
        {"320 x 568 - Phone, small", {320, 568}},
        // A label written without a blank keeps the height's last digit.
        {"640 x 480-VGA", {640, 480}},
        {"1280 x 1024", {1280, 1024}},
        // Nothing readable: the screen; a width alone keeps the screen's height.
        {"abc", {1400, 900}},
        {"", {1400, 900}},
        {"800", {800, 900}},
        {"800 x tall", {800, 900}},
        // An impossible surface is refused: the screen size stays.
        {"20000 x 600", {1400, 900}},
        {"600 x 16385", {1400, 900}},
        {"16384 x 16384", {16384, 16384}},
        {"99999999999 x 10", {1400, 900}},
        {"-5 x 10", {1400, 900}},
        {"0 x 0", {1400, 900}},
    };
    for (const auto &row : table)
        EXPECT_EQ(PreviewItemSize(QString::fromUtf8(row.Item), screen), row.Size) << row.Item;
}

TEST(PreviewWindowRules, TypedAddresses)
{
    const struct
    {
        const char *Text;
        bool ExistingFile;
        const char *Address;
    } table[] = {
        {"example.org/page", false, "http://example.org/page"},
        {"localhost:8080", false, "http://localhost:8080"},
        {"https://example.org/", false, "https://example.org/"},
        {"file:///tmp/a.html", false, "file:///tmp/a.html"},
        {"/tmp/site/a.html", true, "/tmp/site/a.html"},
        {"/tmp/missing.html", false, "http:///tmp/missing.html"},
    };
    for (const auto &row : table)
        EXPECT_EQ(PreviewAddressOf(QString::fromUtf8(row.Text), row.ExistingFile), QString::fromUtf8(row.Address))
            << row.Text;
}

TEST(PreviewWindowRules, TheCommandShowsAHiddenWindowOrOneOverTheMainWindow)
{
    const QRect main(0, 0, 800, 600);
    const struct
    {
        bool Visible;
        QRect Window;
        bool Show;
    } table[] = {
        {false, QRect(900, 0, 400, 300), true},
        {true, QRect(100, 100, 400, 300), true},
        // Beside the main window, or touching it by less than 15 pixels
        // on each side: left alone.
        {true, QRect(900, 0, 400, 300), false},
        {true, QRect(790, 0, 400, 300), false},
        {true, QRect(760, 0, 400, 300), true},
        {true, QRect(0, 590, 800, 300), false},
    };
    for (const auto &row : table)
        EXPECT_EQ(PreviewWindowMustShow(row.Visible, row.Window, main), row.Show)
            << row.Window.x() << "," << row.Window.y();
}

TEST(PreviewWindowRules, DeveloperToolsTakeHalfOrAThird)
{
    EXPECT_EQ(PreviewDevToolsWidth(800), 400);
    EXPECT_EQ(PreviewDevToolsWidth(1000), 500);
    EXPECT_EQ(PreviewDevToolsWidth(1200), 400);
}
