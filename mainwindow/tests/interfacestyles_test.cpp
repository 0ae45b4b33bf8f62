// The style table, the file variants by screen dpi, dock style files and
// the dark-mode switch.
#include "constants.h"
#include "interfacestyles.h"
#include "parserstyles.h"
#include "programfolder.h"
#include "services.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

// Creates any missing parent folders first, so callers can name files deep in a fresh temporary
// folder. The single default byte makes the file exist and be non-empty. A failed open aborts only
// this helper, not the calling test.
void Touch(const QString &Path, const QByteArray &Bytes = "x")
{
    QDir().mkpath(QFileInfo(Path).path());
    QFile f(Path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(Bytes);
}

// Index 99 lies outside the table and is expected to fall back to row 0, so "Flat Blue" comes back
// for it as well as for index 0.
TEST(InterfaceStyles, TableRows)
{
    EXPECT_EQ(QString::fromUtf16(InterfaceStyle(0).Name), QStringLiteral("Flat Blue"));
    EXPECT_EQ(QString::fromUtf16(InterfaceStyle(7).Name), QStringLiteral("Classic Flat"));
    EXPECT_EQ(QString::fromUtf16(InterfaceStyle(99).Name), QStringLiteral("Flat Blue"));
    // Row 2 is the only dark row, which is why the status colours checked next are the dark pair
    // 0x333333 on 0xFFFFFF.
    for (int i = 0; i < InterfaceStyleCount; ++i)
        EXPECT_EQ(InterfaceStyle(i).Dark, i == 2) << i;
    EXPECT_EQ(InterfaceStyle(2).StatusColor, 0x333333);
    EXPECT_EQ(InterfaceStyle(2).StatusText, 0xFFFFFF);
    EXPECT_EQ(QString::fromUtf16(InterfaceStyle(3).DockStyle), QStringLiteral("DarkBlue"));
    EXPECT_EQ(InterfaceStyle(5).Background, SystemColor);
    // Expected find-window colour for each row in table order. Rows 5 and 6 carry SystemColor
    // rather than a fixed colour.
    const int find[] = {0xF0F5FB, 0xEFEFF2, 0x333333, 0xCAD3E2, 0xF0F5FB, SystemColor, SystemColor, 0xF2F2F2};
    for (int i = 0; i < InterfaceStyleCount; ++i)
        EXPECT_EQ(FindWindowColor(i), find[i]) << i;
}

// Builds a data folder holding plain, _150 and _200 variants for Dark, and only a plain file for
// Classic. Each dpi then selects one variant. Skin and dock files are chosen by different
// thresholds: at 168 the skin still takes Dark_150.qss but the dock style already takes
// Dark_200.xml. At 133 both stay plain, and 144 is the first case to reach _150.
TEST(InterfaceStyles, FileNamesByDpi)
{
    QTemporaryDir dir;
    const QString data = dir.path() + QLatin1Char('/');
    for (const char *f : {"skins/Dark.qss", "skins/Dark_150.qss", "skins/Dark_200.qss", "dockstyles/Dark.xml",
                          "dockstyles/Dark_150.xml", "dockstyles/Dark_200.xml", "dockstyles/Classic.xml"})
        Touch(data + QString::fromLatin1(f));
    struct Case
    {
        int Dpi;
        const char *Skin, *Dock;
    } cases[] = {{96, "Dark.qss", "Dark.xml"},
                 {133, "Dark.qss", "Dark.xml"},
                 {144, "Dark_150.qss", "Dark_150.xml"},
                 {168, "Dark_150.qss", "Dark_200.xml"},
                 {192, "Dark_200.qss", "Dark_200.xml"}};
    // Only the file name is compared, so the folder part of the returned path does not matter.
    for (const Case &c : cases) {
        EXPECT_EQ(QFileInfo(GetDarkSkinFileName(c.Dpi, data)).fileName(), QString::fromLatin1(c.Skin)) << c.Dpi;
        EXPECT_EQ(QFileInfo(GetDockStyleFileName(QStringLiteral("Dark"), c.Dpi, data)).fileName(),
                  QString::fromLatin1(c.Dock))
            << c.Dpi;
        // No variants: the plain file.
        EXPECT_EQ(QFileInfo(GetDockStyleFileName(QStringLiteral("Classic"), c.Dpi, data)).fileName(),
                  QStringLiteral("Classic.xml"));
    }
}

// Reads the dock style files shipped in the program's own data folder, because no data folder is
// passed. ForgetDockStyles runs before and after, so the DockStyle lookups start from the same
// state and leave it behind.
TEST(InterfaceStyles, ShippedDataFilesRead)
{
    ForgetDockStyles();
    for (const char *name : {"LightBlue", "Default", "Dark", "DarkBlue", "Classic"}) {
        const QString file = GetDockStyleFileName(QString::fromLatin1(name), 96);
        const auto s = ReadDockStyleFile(file);
        ASSERT_TRUE(s.has_value()) << file.toStdString();
        EXPECT_EQ(s->Name, QString::fromLatin1(name));
    }
    const TDockStyle &dark = DockStyle(QStringLiteral("Dark"), 96);
    EXPECT_EQ(dark.SiteBackground, 0x333333);
    EXPECT_EQ(dark.Margin, 2);
    // DarkML is expected to share Dark's site background but to have no margin.
    EXPECT_EQ(DockStyle(QStringLiteral("DarkML"), 96).Margin, 0);
    EXPECT_EQ(DockStyle(QStringLiteral("DarkML"), 96).SiteBackground, 0x333333);
    EXPECT_EQ(DockStyle(QStringLiteral("Classic"), 96).TabBackground, SystemColor);
    // A missing file leaves system colours under that name.
    const TDockStyle &none = DockStyle(QStringLiteral("NoSuchStyle"), 96);
    EXPECT_EQ(none.Name, QStringLiteral("NoSuchStyle"));
    EXPECT_EQ(none.SiteBackground, SystemColor);
    // Each of the three dpi steps must have its dark skin file present among the shipped data.
    for (int dpi : {96, 144, 192})
        EXPECT_TRUE(QFile::exists(GetDarkSkinFileName(dpi))) << dpi;
    ForgetDockStyles();
}

// Three ways a read must give no value: a root element other than the dock style, a file cut off
// inside an attribute, and a path with no file at all.
TEST(InterfaceStyles, MalformedDockStyleIsRefused)
{
    QTemporaryDir dir;
    const QString f = dir.filePath(QStringLiteral("Bad.xml"));
    Touch(f, "<notadockstyle/>");
    EXPECT_FALSE(ReadDockStyleFile(f).has_value());
    Touch(f, "<dockstyle><site background=\"#12");
    EXPECT_FALSE(ReadDockStyleFile(f).has_value());
    EXPECT_FALSE(ReadDockStyleFile(dir.filePath(QStringLiteral("missing.xml"))).has_value());
}

// Replaces ParserList with two entries. The CSS entry points at a parser that already holds rules,
// and the HTML entry points at one that never received any. The reload hook records whether the
// dark theme was active at each reload and puts the rules back. RefreshEditors only counts its
// calls. TearDown restores the saved list and clears the hook.
class DarkModeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetInterfaceStyleState();
        QFile f(ProgramDataFolder() + QStringLiteral("/parsers/CSSParser.dat"));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        // The rules come from the real CSS parser file, split into lines. More than one line is
        // required so an emptied rule list can be told apart from a loaded one.
        Rules = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
        ASSERT_GT(Rules.size(), 1);
        Loaded.SetRules(Rules);
        SavedList = ParserList;
        ParserList = {{QStringLiteral("CSS"), QString(), &Loaded}, {QStringLiteral("HTML"), QString(), &NeverLoaded}};
        InitParserScriptHook = [this](TEasyEditorParser &P) {
            // Each entry records the theme state seen at reload time, so a true entry shows the
            // reload ran after the dark flag was set.
            SchemeAtLoad << DarkThemeActive();
            P.SetRules(Rules);
        };
        DarkModeHooks.RefreshEditors = [this] { ++Refreshes; };
    }
    void TearDown() override
    {
        ParserList = SavedList;
        InitParserScriptHook = nullptr;
        ResetInterfaceStyleState();
    }
    TEasyEditorParser Loaded, NeverLoaded;
    QStringList Rules;
    QList<TParserData> SavedList;
    QList<bool> SchemeAtLoad;
    int Refreshes = 0;
};

// Switching on reloads only the parser that already had rules and refreshes editors once.
// Repeating the same mode returns false and changes nothing. Switching back reloads again with the
// light state and brings the light gutter and margin colours back.
TEST_F(DarkModeTest, SwitchReloadsLoadedParsersOnceAndRestoresLightColours)
{
    EXPECT_TRUE(SetDarkMode(true));
    EXPECT_EQ(ActiveThemeName(), QStringLiteral("Quarnfold Dark"));
    EXPECT_TRUE(DarkThemeActive());
    EXPECT_EQ(CurrentColors.GutterColor, ColorsDark.GutterColor);
    EXPECT_EQ(SchemeAtLoad, QList<bool>{true});
    EXPECT_EQ(LastParserReloadCount(), 1); // the parser never loaded stays so
    // The parser that never loaded still has zero rules after the switch.
    EXPECT_EQ(NeverLoaded.Rules().size(), 0);
    EXPECT_EQ(Refreshes, 1);

    EXPECT_FALSE(SetDarkMode(true)); // twice: no second reload
    EXPECT_EQ(SchemeAtLoad.size(), 1);
    EXPECT_EQ(Refreshes, 1);

    EXPECT_TRUE(SetDarkMode(false));
    EXPECT_EQ(ActiveThemeName(), QStringLiteral("Windows"));
    EXPECT_EQ(SchemeAtLoad, (QList<bool>{true, false}));
    EXPECT_EQ(CurrentColors.GutterColor, Colors.GutterColor);
    EXPECT_EQ(CurrentColors.MarginColor, Colors.MarginColor);
    EXPECT_GT(Loaded.Rules().size(), 1);
}

// While MainFormCreating reports true, the colours still change but no parser is reloaded and the
// hook never fires.
TEST_F(DarkModeTest, NoReloadWhileTheMainWindowIsCreated)
{
    DarkModeHooks.MainFormCreating = [] { return true; };
    EXPECT_TRUE(SetDarkMode(true));
    EXPECT_TRUE(SchemeAtLoad.isEmpty());
    EXPECT_EQ(CurrentColors.GutterColor, ColorsDark.GutterColor);
}

// The same path reported twice reaches ReportStatus only once. The single message includes the
// path.
TEST_F(DarkModeTest, MissingRefinementFileIsReportedOnce)
{
    QStringList reported;
    DarkModeHooks.ReportStatus = [&reported](const QString &T) { reported << T; };
    ReportMissingSkinFile(QStringLiteral("/nowhere/Dark.qss"));
    ReportMissingSkinFile(QStringLiteral("/nowhere/Dark.qss"));
    ASSERT_EQ(reported.size(), 1);
    EXPECT_TRUE(reported[0].contains(QStringLiteral("/nowhere/Dark.qss")));
}

} // namespace
