/*
 * Checks the font manager's width sums and character fitting against a fake measurer with fixed
 * widths, and, with real fonts, its shared manager and the display-cell count of wide characters.
 * The fake fills the 256-entry low table once and counts each call for a higher character, so
 * tests can tell a fresh measurement from a hash hit. Font handles are derived from the font
 * description, so equal fonts share one manager entry. Script metrics come from the measurer only
 * when it reports outline tables; otherwise they are derived from height and ascent.
 */
#include "fontmanager.h"

#include <gtest/gtest.h>

#include <QFontDatabase>

namespace {

// Widths: codes below 256 are 10 pixels ('i' 4, 'W' 14); others 20; code
// points above 0xFFFF 30. Counts what it measures.
class FakeMeasurer : public TEasyFontMeasurer
{
public:
    // measured points at a counter the test owns; outline sets what ScriptMetrics returns.
    explicit FakeMeasurer(int *measured, bool outline = false) : FMeasured(measured), FOutline(outline) {}
    void LowWidths(const QFont &, int32_t (&w)[256]) override
    {
        for (int c = 0; c < 256; ++c)
            w[c] = 10;
        w['i'] = 4;
        w['W'] = 14;
    }
    int32_t CharWidth(const QFont &, char32_t ch) override
    {
        // Each call is counted, so a stable count proves the width came from the manager's hash.
        ++*FMeasured;
        return ch > 0xFFFF ? 30 : 20;
    }
    TEasyFontInfo TextMetrics(const QFont &) override
    {
        TEasyFontInfo i;
        i.Ascent = 13;
        i.Descent = 4;
        i.FontHeight = 17;
        i.AveCharWidth = 10;
        i.MaxCharWidth = 20;
        return i;
    }
    bool ScriptMetrics(const QFont &, int32_t &a, int32_t &b, int32_t &c) override
    {
        a = 9;
        b = 2;
        c = 5;
        // Returning false says the font has no outline tables, and the manager then ignores a, b
        // and c (see the script metrics test).
        return FOutline;
    }

private:
    int *FMeasured;
    bool FOutline;
};

QFont TestFont(int px)
{
    QFont f(QStringLiteral("DejaVu Sans Mono"));
    // Pixel size is part of the description, so 13 and 20 pixels give different handles.
    f.setPixelSize(px);
    return f;
}

} // namespace

TEST(WordToIntHash, ChainsCollidingKeysAndReportsMissingOnes)
{
    // Four buckets, so keys equal modulo 4 chain in one bucket.
    TWordToIntHash h(4);
    // 1, 5 and 9 share bucket 1
    h.SetTable(1, 100);
    h.SetTable(5, 500);
    h.SetTable(9, 900);
    // Setting an existing key replaces its value; the entry count stays at 3.
    h.SetTable(5, 555); // update in place
    EXPECT_EQ(h.EntryCount(), 3);
    EXPECT_EQ(h.GetTable(1), 100);
    EXPECT_EQ(h.GetTable(5), 555);
    EXPECT_EQ(h.GetTable(9), 900);
    EXPECT_FALSE(h.Exists(13));
    // GetTable on a missing key throws EEasyHashError naming the key rather than returning a
    // default.
    try {
        h.GetTable(13);
        FAIL() << "no exception";
    } catch (const EEasyHashError &e) {
        EXPECT_STREQ(e.what(), "No such item for 13");
    }
}

class FontManagerTest : public ::testing::Test
{
protected:
    TEasyFontManager fm{std::make_unique<FakeMeasurer>(&measured)};
    int measured = 0;
    TEasyFontHandle font = EasyFontHandle(TestFont(13));
};

// A character counts if its right edge is within the width, or, when not exact, if the width
// passes more than half of it: at 25 the third "a" spans 20 to 30 and 5 is not more than 10 / 2,
// while at 26 it is 6. real returns the right edge of the last counted character.
TEST_F(FontManagerTest, CharsInWidthCountsBoundariesAndHalves)
{
    const QString s = QStringLiteral("aaaa"); // 10 pixels each
    struct Case
    {
        int width;
        bool exact;
        int count;
        int real;
    };
    const Case cases[] = {
        {20, false, 2, 20}, // right edge exactly on the width: counted
        {25, false, 2, 20}, // half-way (5 = 10 div 2): not counted
        {26, false, 3, 30}, // right half: counted
        {26, true, 2, 20},  // exact: never counted
        {0, false, 0, 0},
        {100, false, 4, 40}, // everything fits
    };
    for (const Case &c : cases) {
        // Starting at -1 shows that real is written in every case, including the zero-width one.
        int real = -1;
        EXPECT_EQ(fm.GetCharsInWidth(font, s.constData(), 4, c.width, c.exact, real), c.count) << c.width;
        EXPECT_EQ(real, c.real) << c.width;
    }
}

TEST_F(FontManagerTest, WidthsSumUnitsAndMeasureHighCharactersOnce)
{
    const QString s = QStringLiteral("iW\u4E2D\u4E2D");
    // 'i' and 'W' come from the low table (4 and 14); each ideograph is 20, and only the first is
    // measured.
    EXPECT_EQ(fm.GetWidth(font, s.constData(), 4), 4 + 14 + 20 + 20);
    EXPECT_EQ(measured, 1) << "the second ideograph comes from the hash";
    EXPECT_EQ(fm.GetWidth(font, s.constData(), 0), 0);
    EXPECT_EQ(fm.GetWidth(font, s.constData(), -3), 0);
    ASSERT_NE(fm.Item(font), nullptr);
    EXPECT_TRUE(fm.Item(font)->Hash().Exists(0x4E2D));
}

// The string is a, high and low surrogate, b: four units. The pair is measured once by its code
// point as 30 wide, and fitting never stops between its two units.
TEST_F(FontManagerTest, SurrogatePairIsOneCharacterAndNeverSplit)
{
    const QString s = QStringLiteral("a") + QString::fromUcs4(U"\U0001F600") + QStringLiteral("b");
    ASSERT_EQ(s.size(), 4);
    EXPECT_EQ(fm.GetWidth(font, s.constData(), 4), 10 + 30 + 10);
    EXPECT_EQ(measured, 1);
    fm.GetWidth(font, s.constData(), 4);
    EXPECT_EQ(measured, 1) << "the pair is cached by its code point";

    int real = 0;
    // Exact at 30: "a" ends at 10 and the pair would end at 40, so only one unit fits. Not exact:
    // 30 lies 20 into the 30-wide pair, past its half of 15, so both units count, giving 3 and an
    // edge of 40.
    EXPECT_EQ(fm.GetCharsInWidth(font, s.constData(), 4, 30, true, real), 1) << "the pair does not fit";
    EXPECT_EQ(real, 10);
    EXPECT_EQ(fm.GetCharsInWidth(font, s.constData(), 4, 30, false, real), 3) << "past its half: both units";
    EXPECT_EQ(real, 40);
    // a lone high surrogate at the end is measured as one unit
    EXPECT_EQ(fm.GetWidth(font, s.constData(), 2), 10 + 20);
}

// Equal descriptions give equal handles, and the manager keeps one entry per handle; handle 0 is
// unknown and maps back to the system fixed font.
TEST_F(FontManagerTest, OneEntryPerFontDescription)
{
    const TEasyFontHandle same = EasyFontHandle(TestFont(13));
    const TEasyFontHandle bigger = EasyFontHandle(TestFont(20));
    EXPECT_EQ(same, font);
    EXPECT_NE(bigger, font) << "a changed font never reuses a handle";
    fm.GetFontInfo(font);
    fm.GetFontInfo(same);
    EXPECT_EQ(fm.Count(), 1);
    fm.GetFontInfo(bigger);
    EXPECT_EQ(fm.Count(), 2);
    EXPECT_EQ(EasyFontFromHandle(bigger).pixelSize(), 20);
    EXPECT_EQ(EasyFontFromHandle(0), QFontDatabase::systemFont(QFontDatabase::FixedFont))
        << "an unknown handle falls back to the fixed font";
}

// Without outline tables: SubSize = 17 * 2 / 3 = 11, SubOffset = 17 / 8 = 2, SuperOffset = ascent
// 13 / 2 = 6. With them, the measurer's 9, 2 and 5 are used as they are.
TEST(FontManager, ScriptMetricsDefaultWithoutOutlineTables)
{
    int measured = 0;
    TEasyFontManager plain(std::make_unique<FakeMeasurer>(&measured, false));
    const PEasyFontInfo i = plain.GetFontInfo(EasyFontHandle(TestFont(13)));
    EXPECT_EQ(i->FontHeight, 17);
    EXPECT_EQ(i->SubSize, 17 * 2 / 3);
    EXPECT_EQ(i->SubOffset, 17 / 8);
    EXPECT_EQ(i->SuperOffset, 13 / 2);

    TEasyFontManager outlined(std::make_unique<FakeMeasurer>(&measured, true));
    const PEasyFontInfo o = outlined.GetFontInfo(EasyFontHandle(TestFont(13)));
    EXPECT_EQ(o->SubSize, 9);
    EXPECT_EQ(o->SubOffset, 2);
    EXPECT_EQ(o->SuperOffset, 5);
}

// Runs the shared manager on a real font: an empty text gives 0 and leaves info unset, the font's
// height equals ascent plus descent, and three characters of a fixed-pitch font measure three
// times one.
TEST(FontManager, SharedManagerMeasuresRealFonts)
{
    const TEasyFontHandle h = EasyFontHandle(TestFont(14));
    PEasyFontInfo info = nullptr;
    EXPECT_EQ(FontManagerTextWidth(h, nullptr, 0, info), 0);
    EXPECT_EQ(info, nullptr) << "an empty text leaves Info untouched";
    const QString s = QStringLiteral("abc");
    const int w = FontManagerTextWidth(h, s.constData(), 3, info);
    ASSERT_NE(info, nullptr);
    EXPECT_GT(info->FontHeight, 0);
    EXPECT_EQ(info->FontHeight, info->Ascent + info->Descent);
    EXPECT_GT(info->AveCharWidth, 0);
    EXPECT_EQ(w, 3 * FontManager().GetWidth(h, s.constData(), 1)) << "fixed pitch";
    // FontManagerFontInfo hands back the same pointer, so both calls read one cached entry.
    EXPECT_EQ(FontManagerFontInfo(h), info);
}

// EasyTextCells adds up display cells: wide East Asian forms and emoji take 2, other characters 1,
// and combining marks 0.
TEST(DisplayCells, WideCharactersTakeTwoCellsAndPairsOne)
{
    struct Case
    {
        const char32_t *text;
        int cells;
    };
    const Case cases[] = {
        {U"abc", 3},
        {U"\u4E2D\u6587", 4},          // ideographs
        {U"\uAC00", 2},                // Hangul syllable
        {U"\uFF21", 2},                // full-width A
        {U"\uFF61", 1},                // half-width katakana stop
        {U"\u00E9\u0416", 2},          // Latin and Cyrillic stay narrow
        {U"\U0001F600", 2},            // emoji: one wide character
        {U"\U0001D400", 1},            // mathematical bold A: one narrow character
        {U"\U00020000x", 3},           // supplementary ideograph
        {U"e\u0301a\u0308", 2},         // combining marks sit on the character before
    };
    for (const Case &c : cases) {
        const QString s = QString::fromUcs4(c.text);
        EXPECT_EQ(EasyTextCells(s), c.cells) << s.toStdString();
    }
    const QString pair = QString::fromUcs4(U"\U0001F600");
    // The high unit of a pair carries both cells and the low unit none, so summing per unit still
    // gives 2 for the pair.
    EXPECT_EQ(EasyUnitCells(pair, 0), 2);
    EXPECT_EQ(EasyUnitCells(pair, 1), 0);
    const QString lone(QChar(0xD83D));
    EXPECT_EQ(EasyUnitCells(lone, 0), 1) << "a lone surrogate is one narrow unit";
}
