/*
 * Tests the colour swatch panel and the colour picker behind it. A panel keeps either a colour or
 * the no-colour value; the no-colour value is painted as the button face with a default caption
 * and hides the companion reset button. A panel can also carry an image child that draws the
 * colour with its alpha over a checkerboard. The picker is reached through two hooks, one for text
 * and one for plain colours. The fixture's TearDown clears both hooks, so later tests get the
 * default QColorDialog, which AnswerColorDialog answers from a timer.
 */
#include "colorpanel.h"

#include "colorpicker.h"
#include "uitexts.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <QApplication>
#include <QColorDialog>
#include <QTimer>
#include <QHBoxLayout>
#include <gtest/gtest.h>

#include <filesystem>

namespace {

// A dialog with a swatch panel "pnlText" and its reset button "btnDefText".
class ColorPanelTest : public ::testing::Test
{
protected:
    // The dialog is shown so that isVisible() on the button reports what the panel did to it, not
    // the state of an unshown parent.
    void SetUp() override
    {
        auto *layout = new QVBoxLayout(&dialog);
        panel = new TColorPanel(&dialog);
        panel->setObjectName("pnlText");
        panel->setFixedSize(60, 24);
        button = new QToolButton(&dialog);
        button->setObjectName("btnDefText");
        layout->addWidget(panel);
        layout->addWidget(button);
        dialog.show();
    }
    // Empty hooks put back the default dialogs, so fake pickers installed by one test cannot leak
    // into the next.
    void TearDown() override { SetColorPickerHooks({}, {}); }

    QWidget dialog;
    TColorPanel *panel = nullptr;
    QToolButton *button = nullptr;
};

TEST_F(ColorPanelTest, DefaultLooksLikeButtonFaceButReadsAsNoColour)
{
    // TColor keeps red in the low byte: 0x00336699 reads back as the text #996633 (red 0x99, green
    // 0x66, blue 0x33).
    SetColorPanelValue(panel, 0x00336699);
    EXPECT_EQ(GetColorPanelValue(panel), 0x00336699);
    EXPECT_EQ(GetColorPanelText(panel), "#996633");
    EXPECT_TRUE(button->isVisible());
    EXPECT_EQ(panel->Tag(), 0);
    EXPECT_TRUE(panel->Caption().isEmpty());

    // The no-colour value is kept as the panel's value while the panel paints the button face,
    // sets Tag to 1, shows txtDefault, hides the reset button and gives empty text.
    SetColorPanelValue(panel, NoColorValue);
    EXPECT_EQ(GetColorPanelValue(panel), NoColorValue);
    EXPECT_NE(panel->Color(), NoColorValue); // shows the button face
    EXPECT_EQ(panel->Tag(), 1);
    EXPECT_EQ(panel->Caption(), txtDefault);
    EXPECT_FALSE(button->isVisible());
    EXPECT_EQ(GetColorPanelText(panel), "");
}

TEST_F(ColorPanelTest, CompanionButtonMustBeAToolButton)
{
    // The companion is found by name, btnDefText for pnlText, and only a QToolButton counts: once
    // the tool button is renamed, a push button with the same name is not returned.
    EXPECT_EQ(FindDefaultColorButton(panel), button);
    button->setObjectName("other");
    auto *push = new QPushButton(&dialog);
    push->setObjectName("btnDefText");
    push->show();
    EXPECT_EQ(FindDefaultColorButton(panel), nullptr);
    SetColorPanelValue(panel, NoColorValue); // no button: nothing to hide
    EXPECT_TRUE(push->isVisible());
}

TEST_F(ColorPanelTest, AlphaImageTakesColourAndAlphaFromTheText)
{
    // The image becomes the panel's child, and GetPanelAlphaImage finds it again.
    TAlphaColorImage *image = AttachAlphaColorImage(panel);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(AttachAlphaColorImage(panel), nullptr); // only into an empty panel
    EXPECT_EQ(GetPanelAlphaImage(panel), image);

    struct Case
    {
        QString text;
        TColor color;
        int alpha;
    };
    // Alpha is the text's fraction times 255, rounded and kept within 0 to 255: 0.5 gives 127.5,
    // read as 128; .25 gives 63.75, read as 64; -2 gives 0 and 7 gives 255. A hex text has no
    // alpha and reads as 255.
    const Case cases[] = {
        {"rgba(255, 0, 0, 0.5)", 0x000000FF, 128},
        {"rgba(0, 0, 255, -2)", 0x00FF0000, 0},
        {"rgba(0, 255, 0, 7)", 0x0000FF00, 255},
        {"#00ff00", 0x0000FF00, 255},
        {"hsla(0, 100%, 50%, .25)", 0x000000FF, 64},
    };
    for (const Case &c : cases) {
        // With text given, the panel passes it on unchanged, and GetColorPanelText returns that
        // text rather than one built from the colour.
        SetColorPanelValue(panel, c.color, c.text);
        EXPECT_EQ(image->SelectedColorString, c.text);
        EXPECT_EQ(image->SelectedColor, c.color) << qPrintable(c.text);
        EXPECT_EQ(image->SelectedAlpha, c.alpha) << qPrintable(c.text);
        EXPECT_EQ(GetColorPanelText(panel), c.text);
        EXPECT_FALSE(image->Picture().isNull());
    }
    // Without text, the image builds a hex string from the colour (0x00123456 gives #563412) and
    // takes full alpha.
    SetColorPanelValue(panel, 0x00123456);
    EXPECT_EQ(image->SelectedColorString, "#563412");
    EXPECT_EQ(image->SelectedAlpha, 255);
    SetColorPanelValue(panel, NoColorValue);
    EXPECT_TRUE(image->Picture().isNull());
    EXPECT_EQ(image->SelectedColor, NoColorValue);
}

TEST_F(ColorPanelTest, CheckerboardShowsThroughATransparentColour)
{
    TAlphaColorImage *image = AttachAlphaColorImage(panel);
    ASSERT_NE(image, nullptr);
    SetColorPanelValue(panel, 0x000000FF, "rgba(255, 0, 0, 0.5)");
    const QImage pic = image->Picture();
    ASSERT_EQ(pic.size(), image->size());
    // Cell (0,0) is grey under the red, cell (1,0) white under it.
    const QColor overGrey = pic.pixelColor(2, 2);
    const QColor overWhite = pic.pixelColor(8, 2);
    // Half-alpha red over grey 0xBF gives red of about (255 + 191) / 2 and green of about 191 / 2;
    // over white, red stays 255 and green drops to about 127.
    EXPECT_NEAR(overGrey.red(), (255 + 0xBF) / 2, 2);
    EXPECT_NEAR(overGrey.green(), 0xBF / 2, 2);
    EXPECT_NEAR(overWhite.red(), 255, 1);
    EXPECT_NEAR(overWhite.green(), 127, 2);

    // Zero alpha leaves the checkerboard untouched, so the exact grey and white show through.
    SetColorPanelValue(panel, 0x000000FF, "rgba(255, 0, 0, 0)");
    EXPECT_EQ(image->Picture().pixelColor(2, 2), QColor(0xBF, 0xBF, 0xBF));
    EXPECT_EQ(image->Picture().pixelColor(8, 2), QColor(Qt::white));

    // Three swatches side by side: the default, an opaque colour and a
    // colour with alpha.
    std::filesystem::create_directories(SCREENSHOT_DIR);
    // The strip is saved into SCREENSHOT_DIR, which is created first; processEvents lets the show
    // and the layout settle before grab().
    QWidget strip;
    auto *row = new QHBoxLayout(&strip);
    TColorPanel *swatches[3];
    for (TColorPanel *&s : swatches) {
        s = new TColorPanel(&strip);
        s->setFixedSize(96, 36);
        row->addWidget(s);
    }
    SetColorPanelValue(swatches[0], NoColorValue);
    SetColorPanelValue(swatches[1], 0x00FF8000);
    // Only the third swatch carries an image, so only it draws the alpha of its text.
    AttachAlphaColorImage(swatches[2]);
    SetColorPanelValue(swatches[2], 0x00FF8000, "rgba(0, 128, 255, 0.4)");
    strip.show();
    QApplication::processEvents();
    EXPECT_TRUE(strip.grab().save(QStringLiteral(SCREENSHOT_DIR "/swatch-alpha.png")));
}

TEST_F(ColorPanelTest, PickerChoiceIsAppliedCancelKeepsTheValue)
{
    QString askedText;
    bool confirm = true;
    // The first hook answers for panels with an alpha image and works on their text; the second
    // answers for plain panels and works on the TColor. Each writes its answer only when confirm
    // is true and returns confirm, so false acts as Cancel.
    SetColorPickerHooks(
        [&](QWidget *, QString &Text, const QString &, const QString &) {
            askedText = Text;
            if (confirm)
                Text = "rgba(0, 0, 255, 0.2)";
            return confirm;
        },
        [&](QWidget *, TColor &Color) {
            if (confirm)
                Color = 0x0000FF00;
            return confirm;
        });

    // A plain panel goes through the colour hook: green 0x0000FF00 is applied, and the second,
    // cancelled pick leaves it in place.
    SetColorPanelValue(panel, 0x000000FF);
    PickColorForPanel(panel);
    EXPECT_EQ(GetColorPanelValue(panel), 0x0000FF00);
    confirm = false;
    PickColorForPanel(panel);
    EXPECT_EQ(GetColorPanelValue(panel), 0x0000FF00);

    TColorPanel alphaPanel(&dialog);
    TAlphaColorImage *image = AttachAlphaColorImage(&alphaPanel);
    SetColorPanelValue(&alphaPanel, 0x000000FF, "rgba(255, 0, 0, 1)");
    confirm = true;
    // A panel with an image goes through the text hook, which is handed the current text. Its
    // answer rgba(0, 0, 255, 0.2) becomes blue 0x00FF0000 with alpha 0.2 × 255 = 51, and the
    // panel's value follows.
    PickColorForPanel(&alphaPanel);
    EXPECT_EQ(askedText, "rgba(255, 0, 0, 1)");
    EXPECT_EQ(image->SelectedColorString, "rgba(0, 0, 255, 0.2)");
    EXPECT_EQ(image->SelectedColor, 0x00FF0000);
    EXPECT_EQ(image->SelectedAlpha, 51);
    EXPECT_EQ(GetColorPanelValue(&alphaPanel), 0x00FF0000);

    // Clicks on the image reach the panel.
    int clicks = 0;
    QObject::connect(&alphaPanel, &TColorPanel::clicked, [&] { ++clicks; });
    alphaPanel.show();
    // The click lands on the image child at (2, 2), and the connection on the panel counts exactly
    // one click.
    QTest::mouseClick(image, Qt::LeftButton, Qt::NoModifier, QPoint(2, 2));
    EXPECT_EQ(clicks, 1);
}

TEST(ColorPicker, FormFollowsTheTextPrefix)
{
    // The format number follows the prefix before the parenthesis, with case ignored: 2 for rgb, 3
    // for rgba, 4 for hsl and 5 for hsla; hex, colour names and empty text give 0.
    const std::pair<const char *, int> cases[] = {
        {"RGBA(1,2,3,0.5)", 3}, {"rgb(1,2,3)", 2}, {"hsl(1, 2%, 3%)", 4}, {"hsla(1,2%,3%,1)", 5},
        {"#abc", 0},            {"red", 0},         {"", 0},
    };
    for (const auto &[text, format] : cases)
        EXPECT_EQ(ColorTextFormat(text), format) << text;
}

// Answers the default colour dialog once it is open.
void AnswerColorDialog(const QColor &Choice, bool Accept)
{
    // The zero-delay timer fires only when events are processed, which here is inside the picker's
    // blocking dialog, so each test calls this just before showing the picker. It answers the
    // first visible QColorDialog among the top-level widgets.
    QTimer::singleShot(0, [=] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *d = qobject_cast<QColorDialog *>(w); d && d->isVisible()) {
                d->setCurrentColor(Choice);
                if (Accept)
                    d->accept();
                else
                    d->reject();
                return;
            }
    });
}

TEST(ColorPicker, DefaultDialogAnswersInTheFormOfTheText)
{
    // Empty hooks make the picker show the real QColorDialog.
    SetColorPickerHooks({}, {});
    struct Case
    {
        QString text;
        QColor choice;
        QString result;
    };
    // The answer keeps the form of the text, written in lower case: an RGBA text gets rgba with
    // alpha 51 / 255 = 0.2, and an hsl text gets green as hue 120. A colour name or empty text
    // gets upper-case hex.
    const Case cases[] = {
        {"RGBA(255, 0, 0, 0.5)", QColor(0, 0, 255, 51), "rgba(0, 0, 255, 0.2)"},
        {"rgb(1, 2, 3)", QColor(10, 20, 30), "rgb(10, 20, 30)"},
        {"hsl(0, 100%, 50%)", QColor(0, 255, 0), "hsl(120, 100%, 50%)"},
        {"red", QColor(0, 0, 255), "#0000FF"},
        {"", QColor(0, 0, 255), "#0000FF"},
    };
    for (const Case &c : cases) {
        QString text = c.text;
        AnswerColorDialog(c.choice, true);
        EXPECT_TRUE(ShowColorPickerForText(nullptr, text));
        EXPECT_EQ(text, c.result) << qPrintable(c.text);
    }
    // Rejecting returns false and leaves the text as it was.
    QString kept = "rgb(1, 2, 3)";
    AnswerColorDialog(Qt::red, false);
    EXPECT_FALSE(ShowColorPickerForText(nullptr, kept));
    EXPECT_EQ(kept, "rgb(1, 2, 3)");

    // The colour form turns QColor(0x12, 0x34, 0x56) into 0x00563412, with red in the low byte; a
    // rejected dialog leaves that value unchanged.
    TColor color = 0x00000000;
    AnswerColorDialog(QColor(0x12, 0x34, 0x56), true);
    EXPECT_TRUE(ShowColorPickerForColor(nullptr, color));
    EXPECT_EQ(color, 0x00563412);
    AnswerColorDialog(Qt::red, false);
    EXPECT_FALSE(ShowColorPickerForColor(nullptr, color));
    EXPECT_EQ(color, 0x00563412);
}

TEST(PanelControls, EnableChildrenAndEditColours)
{
    QWidget panel;
    auto *edit = new QLineEdit(&panel);
    auto *inner = new QWidget(&panel);
    auto *grandChild = new QLineEdit(inner);
    // Every direct child is disabled, the nested container included.
    SetPanelControlsEnabled(&panel, false);
    EXPECT_FALSE(edit->isEnabled());
    EXPECT_FALSE(inner->isEnabled());
    EXPECT_FALSE(grandChild->isEnabled()); // through its parent only

    // The edit's Base colour is taken once while it is disabled and again once it is enabled, and
    // the two must differ.
    UpdateEditColorByEnabled(edit);
    const QColor disabled = edit->palette().color(QPalette::Base);
    SetPanelControlsEnabled(&panel, true);
    UpdateEditColorByEnabled(edit);
    EXPECT_NE(edit->palette().color(QPalette::Base), disabled);
}

} // namespace
