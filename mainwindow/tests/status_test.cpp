// The status-bar helpers write the main window's panes.
#include "constants.h"
#include "fakes.h"
#include "myunicode.h"
#include "statushelpers.h"
#include "uitexts.h"

#include <gtest/gtest.h>

namespace {

// SetUp connects the fake window to the module, giving the helpers a window to write to. Pane
// returns the last text written to a named pane, and MainStyle returns the style of the main pane.
class StatusBar : public ::testing::Test
{
protected:
    void SetUp() override { module.SetMainWindowItems(&window); }
    QString Pane(const char16_t *Name) const { return window.Texts.value(QString::fromUtf16(Name)); }
    FakeMainWindow::Style MainStyle() const { return window.Styles.value(QString::fromUtf16(StatusPanelMain)); }

    FakeMainWindow window;
    TDataActions module;
};

TEST_F(StatusBar, PanesShowPositionModifiedSizeAndEncoding)
{
    // The second argument is shown first, so (7, 120) gives "120 : 7".
    ShowStatusPosition(7, 120);
    EXPECT_EQ(Pane(StatusPanelPosition), QStringLiteral("120 : 7"));
    ShowStatusPosition(1, 1);
    EXPECT_EQ(Pane(StatusPanelPosition), QStringLiteral("1 : 1"));

    ShowStatusModified(true);
    EXPECT_EQ(Pane(StatusPanelModified), Modif);
    EXPECT_EQ(Modif, QStringLiteral("Modified"));
    ShowStatusModified(false);
    EXPECT_EQ(Pane(StatusPanelModified), QString());

    // Sizes below 1024 are shown in bytes. From 1024 the size is shown in kb with two decimals
    // (1536 / 1024 = 1.50), and from 1048576 in mb (5242880 / 1048576 = 5.00).
    const struct { qint64 Size; const char *Text; } sizes[] = {
        {0, "0 bytes"}, {1023, "1023 bytes"}, {1024, "1.00 kb"}, {1536, "1.50 kb"}, {1048576, "1.00 mb"},
        {5242880, "5.00 mb"}};
    for (const auto &s : sizes) {
        ShowStatusSize(s.Size);
        EXPECT_EQ(Pane(StatusPanelSize), QString::fromLatin1(s.Text)) << s.Size;
    }

    // Codes 0 to 3 have names, and code 2 is UTF-8 marked with "*". Any other code, including -1
    // and 255, leaves the pane empty.
    const struct { int Code; const char *Text; } encodings[] = {
        {0, "ANSI"}, {1, "UTF-8"}, {2, "UTF-8 *"}, {3, "UTF-16"}, {4, ""}, {-1, ""}, {255, ""}};
    for (const auto &e : encodings) {
        ShowStatusEncodingCode(e.Code);
        EXPECT_EQ(Pane(StatusPanelEncoding), QString::fromLatin1(e.Text)) << e.Code;
    }
    ShowStatusEncoding(NoBOMUtf8Encoding);
    EXPECT_EQ(Pane(StatusPanelEncoding), QStringLiteral("UTF-8 *"));
    ShowStatusEncoding(NoBOMUnicodeEncoding);
    EXPECT_EQ(Pane(StatusPanelEncoding), QStringLiteral("UTF-16"));
    // An encoding without a code shows the default encoding's name.
    const int saved = DefaultEncoding;
    DefaultEncoding = 1;
    ShowStatusEncoding(nullptr);
    EXPECT_EQ(Pane(StatusPanelEncoding), QStringLiteral("UTF-8"));
    DefaultEncoding = saved;
}

TEST_F(StatusBar, AnErrorThenANormalMessage)
{
    // Kind 1 is an error, shown bold in the error colour. With WhiteStatusFont set, errors use
    // 0xFFF0D0 and normal messages use white instead of WindowTextColor.
    const struct { bool Dark; int ErrorColor; int NormalColor; } table[] = {
        {false, 0xFF0000, WindowTextColor}, {true, 0xFFF0D0, 0xFFFFFF}};
    for (const auto &row : table) {
        window.WhiteStatusFont = row.Dark;
        SetStatusText(QStringLiteral("Line 3: unexpected token"), 1);
        EXPECT_EQ(GetStatusText(), QStringLiteral("Line 3: unexpected token"));
        EXPECT_TRUE(MainStyle().Bold);
        EXPECT_EQ(MainStyle().Color, row.ErrorColor);
        SetStatusText(QStringLiteral("Ready"), 0);
        EXPECT_EQ(GetStatusText(), QStringLiteral("Ready"));
        EXPECT_FALSE(MainStyle().Bold);
        EXPECT_EQ(MainStyle().Color, row.NormalColor);
        // Kinds other than 1 are normal messages.
        SetStatusText(QStringLiteral("Saved"), 2);
        EXPECT_FALSE(MainStyle().Bold);
    }
    // The dark error colour is red 255, green 240, blue 208.
    EXPECT_EQ(StatusErrorColorDark >> 16, 255);
    EXPECT_EQ((StatusErrorColorDark >> 8) & 0xFF, 240);
    EXPECT_EQ(StatusErrorColorDark & 0xFF, 208);
}

TEST_F(StatusBar, NothingIsWrittenWhileAMacroRecords)
{
    SetStatusText(QStringLiteral("Recording macro"), 0);
    // While the macro record action is checked, SetStatusText changes neither the text nor the
    // style. Styles is cleared first so that any style written here would show.
    module.Action(ActionId::ActMacroRecord)->SetChecked(true);
    window.Styles.clear();
    SetStatusText(QStringLiteral("Error"), 1);
    SetStatusText(QStringLiteral("Message"), 0);
    EXPECT_EQ(GetStatusText(), QStringLiteral("Recording macro"));
    EXPECT_TRUE(window.Styles.isEmpty());
    module.Action(ActionId::ActMacroRecord)->SetChecked(false);
    SetStatusText(QStringLiteral("Message"), 0);
    EXPECT_EQ(GetStatusText(), QStringLiteral("Message"));
}

TEST(StatusBarWithoutWindow, HelpersDoNothing)
{
    // This module was never given a window, so the helpers do nothing and GetStatusText returns an
    // empty string.
    TDataActions module;
    SetStatusText(QStringLiteral("x"), 1);
    ShowStatusPosition(1, 2);
    EXPECT_EQ(GetStatusText(), QString());
}

} // namespace
