/*
 * Checks three things against the AppEnvTest fixture. First, pixel scaling through a replaceable
 * DPI hook. Second, colour loading, which copies the active scheme from the stored settings into
 * CurrentColors and signals a repaint through a hook. Third, a fixture-free test that maps each
 * parser name to a definition file that exists in the source data folder.
 */
#include "appenvfixture.h"

#include "appsettings.h"
#include "buildinfo.h"
#include "services.h"

#include <QFileInfo>

namespace {

using ServicesTest = AppEnvTest;

TEST_F(ServicesTest, DpiScalingRoundsToTheNearestPixel)
{
    EXPECT_EQ(ScaleToScreenDpi(17), 17); // Qt scales: 1.0 unless installed
    // The cases show rounding to the nearest pixel, with halves going up: 1.25 × 3 = 3.75 gives 4,
    // 1.25 × 2 = 2.5 gives 3, 1.5 × 10 gives 15, 2.0 × -3 gives -6 and 0 stays 0.
    const std::pair<double, std::pair<int, int>> cases[] = {
        {1.25, {3, 4}}, {1.25, {2, 3}}, {1.5, {10, 15}}, {2.0, {-3, -6}}, {1.75, {0, 0}},
    };
    for (const auto &[scale, io] : cases) {
        ScreenDpiScaleHook = [s = scale] { return s; };
        EXPECT_EQ(ScaleToScreenDpi(io.first), io.second) << scale << " x " << io.first;
    }
}

TEST_F(ServicesTest, LoadedColoursOfTheActiveSchemeReachTheEditors)
{
    StartInstalled();
    {
        TRegistryAPI reg(false);
        ASSERT_TRUE(reg.OpenKey(ProductKey + QStringLiteral("ColorsDark"), true));
        reg.WriteInteger(QStringLiteral("FocusedColor"), 0x101010);
    }
    int repaints = 0;
    GeneralColorsChangedHook = [&repaints] { ++repaints; };
    DarkThemeActiveHook = [] { return true; };
    LoadSettings();
    EXPECT_EQ(CurrentColors.FocusedColor, 0x101010u);
    EXPECT_EQ(CurrentColors.GutterColor, 0x202020u);
    EXPECT_EQ(repaints, 1);
    DarkThemeActiveHook = nullptr;
    SetGeneralColorsDarkOrLight();
    EXPECT_EQ(CurrentColors.FocusedColor, 0xBFFFFFu);
}

} // namespace

TEST(ParserDefinitions, EveryParserOfTheFileTypeTableHasAShippedDefinition)
{
    const QString folder = QStringLiteral(VELLUMO_SOURCE_DATA_DIR "/parsers/");
    for (const char *name : {"HTML", "CSS", "SASS", "LESS", "JavaScript", "PHP", "XML", "Text", "SVG", "Markdown"}) {
        const QString file = ParserDefinitionFileName(QLatin1String(name));
        EXPECT_TRUE(QFileInfo(folder + file).isFile()) << name << " -> " << file.toStdString();
    }
    // SVG maps to the HTML parser's file rather than one of its own.
    EXPECT_EQ(ParserDefinitionFileName(QStringLiteral("SVG")), QStringLiteral("HTMLParser.dat"));
}
