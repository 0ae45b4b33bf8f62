/*
 * Tests the colour helpers: packing 00BBGGRR values, HSL conversion, hex and CSS colour texts,
 * system-colour resolution, the name table read from colors.ini, the data-folder lookup and
 * reading image sizes from file headers. Tests that need a table write one into a temporary folder
 * and point the data folder at it with DataFolderOverride. That class sets the environment
 * variable for its own lifetime and then restores the earlier value or absence. The shipped-table
 * test reads the real file from the source tree and checks that every name round-trips through
 * LookupColorName and LookupNamedColor.
 */
#include "buildinfo.h"
#include "colors.h"
#include "proclib.h"
#include "programfolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Points the data folder at a folder of the test's own for its lifetime.
class DataFolderOverride
{
public:
    // Records whether the variable existed as well as its value, because an empty value and an
    // unset variable must be restored differently.
    explicit DataFolderOverride(const QString &Folder)
        : had_(qEnvironmentVariableIsSet("VELLUMO_DATA_DIR")), old_(qgetenv("VELLUMO_DATA_DIR"))
    {
        qputenv("VELLUMO_DATA_DIR", Folder.toUtf8());
    }
    ~DataFolderOverride()
    {
        if (had_)
            qputenv("VELLUMO_DATA_DIR", old_);
        else
            qunsetenv("VELLUMO_DATA_DIR");
    }

private:
    // True when the variable was set before; decides between restoring old_ and unsetting.
    bool had_;
    QByteArray old_;
};

// Truncates any existing file, so a rewrite replaces the whole table; a failing ASSERT_TRUE
// returns only from this helper, not from the calling test.
void WriteFile(const QString &Path, const QByteArray &Data)
{
    QFile f(Path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(Data);
}

constexpr TColor Red = 0x0000FF; // 00BBGGRR

TEST(ColorValues, BytesAndSwaps)
{
    // Byte 3 is cleared and bytes 0 and 2 trade places: 0x12345678 gives 0x00785634.
    EXPECT_EQ(SwapRedBlue(0x12345678), 0x00785634);
    // SwapRedBlueBytes undoes SwapRedBlue for a value whose top byte is zero.
    EXPECT_EQ(SwapRedBlueBytes(SwapRedBlue(0x00ABCDEF)), 0x00ABCDEF);
    int r, g, b;
    SplitColorRGB(MakeColorRGB(1, 2, 3), r, g, b);
    EXPECT_EQ(r, 1);
    EXPECT_EQ(g, 2);
    EXPECT_EQ(b, 3);
    EXPECT_EQ(MakeColorRGB(255, 0, 0), Red);
}

TEST(ColorValues, HslBothWays)
{
    const struct {
        int h, s, l;
        TColor color;
    } cases[] = {
        {0, 100, 50, MakeColorRGB(255, 0, 0)},
        {120, 100, 50, MakeColorRGB(0, 255, 0)},
        {240, 100, 50, MakeColorRGB(0, 0, 255)},
        {0, 0, 50, MakeColorRGB(128, 128, 128)}, // 127.5 rounds to even
        {0, 0, 100, MakeColorRGB(255, 255, 255)},
        {0, 0, 0, 0},
        {60, 100, 50, MakeColorRGB(255, 255, 0)},
        {0, 100, 25, MakeColorRGB(128, 0, 0)}, // 127.5 rounds to even
    };
    for (const auto &c : cases) {
        EXPECT_EQ(HSLToColor(c.h, c.s, c.l), c.color) << c.h << "," << c.s << "," << c.l;
        int h, s, l;
        ColorToHSL(c.color, h, s, l);
        if (c.s != 0) { // greys have no hue to give back
            EXPECT_EQ(h, c.h);
            EXPECT_EQ(s, c.s);
        }
        EXPECT_EQ(l, c.l);
    }
    EXPECT_EQ(HSLToColor(0, 150, 50), HSLToColor(0, 100, 50)); // Sat above 100 acts as 100
    EXPECT_EQ(HSLToColor(0, 50, -20), 0);                       // Lum clamped to 0
    EXPECT_EQ(HSLToColor(480, 100, 50), HSLToColor(120, 100, 50)); // hue wraps once per channel
}

TEST(HexTexts, ParsingAndPrinting)
{
    const struct {
        const char *text;
        TColor hex, html;
    } cases[] = {
        {"#F80", MakeColorRGB(0xFF, 0x88, 0x00), MakeColorRGB(0xFF, 0x88, 0x00)},
        {"F80", MakeColorRGB(0xFF, 0x88, 0x00), MakeColorRGB(0xFF, 0x88, 0x00)},
        {"#FF0000", Red, Red},
        {"00ff00", MakeColorRGB(0, 255, 0), MakeColorRGB(0, 255, 0)},
        {"#12345678", MakeColorRGB(0x12, 0x34, 0x56), MakeColorRGB(0x12, 0x34, 0x56)},
        {"", NoColorValue, 0xFFFFFF},
        {"#", NoColorValue, 0xFFFFFF},
        {"#GG0000", NoColorValue, 0xFFFFFF},
        {"#FF00", NoColorValue, 0xFFFFFF},
        {"#-10000", NoColorValue, 0xFFFFFF},
    };
    // HexToColor gives NoColorValue for anything it rejects, while HtmlColorToColor falls back to
    // white; an eight-digit text keeps only its first six digits, so #12345678 reads as 0x12,
    // 0x34, 0x56.
    for (const auto &c : cases) {
        EXPECT_EQ(HexToColor(c.text), c.hex) << c.text;
        EXPECT_EQ(HtmlColorToColor(c.text), c.html) << c.text;
    }
    // NoColorValue prints as an empty string, not as a hex text.
    EXPECT_EQ(ColorToHex(NoColorValue), QString());
    EXPECT_EQ(ColorToHex(Red), QStringLiteral("#FF0000"));
    EXPECT_EQ(ColorToHex(MakeColorRGB(0x0A, 0xBC, 0x01)), QStringLiteral("#0ABC01"));
    // The three two-digit pairs are reversed, 11 22 33 becoming 33 22 11.
    EXPECT_EQ(RgbHexToBgrHex(QStringLiteral("112233")), QStringLiteral("332211"));

    const struct {
        const char *text;
        bool hex, value;
    } kinds[] = {
        {"#abc", true, true},       {"abcd", false, false},     {"#aabbccdd", true, true},
        {"aabbcc", true, true},     {"#aabbc", false, false},   {"##abc", false, false},
        {"rgb(1,2,3)", false, true}, {"hsla(1,2%,3%,0.5)", false, true},
        {"RGB(1,2,3)", false, false}, {"rgb(1,2,3", false, false}, {"red", false, false},
    };
    // In these cases IsHexColor accepts 3, 6 or 8 digits with at most one leading '#'.
    // IsColorValue also accepts lower-case rgb() and hsla() forms that close their bracket, but
    // not colour names or upper-case function names.
    for (const auto &k : kinds) {
        EXPECT_EQ(IsHexColor(k.text), k.hex) << k.text;
        EXPECT_EQ(IsColorValue(k.text), k.value) << k.text;
    }
}

TEST(HexTexts, SystemColoursResolve)
{
    // With no resolver installed this value still yields some hex text; once one is set, it is
    // handed index 8, and its (1,2,3) prints as #010203.
    const TColor windowText = TColor(0xFF000008);
    EXPECT_NE(ColorToHexResolved(windowText), QString());
    SetSystemColorResolver([](int index) { return index == 8 ? MakeColorRGB(1, 2, 3) : 0; });
    EXPECT_EQ(ColorToHexResolved(windowText), QStringLiteral("#010203"));
    EXPECT_EQ(ColorToHexResolved(Red), QStringLiteral("#FF0000"));
    // Clearing the resolver brings back the built-in answers checked below.
    SetSystemColorResolver(nullptr);
    EXPECT_EQ(ResolveSystemColor(TColor(0xFF000005)), 0xFFFFFF); // default window colour
    EXPECT_EQ(ResolveSystemColor(TColor(0xFF0000C8)), 0);        // unknown index: black
}

TEST(CssColorTexts, ParseToHex)
{
    QTemporaryDir dir;
    WriteFile(dir.filePath("colors.ini"), "[NameToColor]\r\nred=FF0000\r\nlime=00FF00\r\n"
                                          "[ColorToName]\r\nFF0000=red \r\n00FF00=lime\r\n");
    DataFolderOverride data(dir.path());
    const struct {
        const char *text, *alpha, *color;
    } cases[] = {
        {"rgba(255, 0, 0, 0.5)", "0.5", "FF0000"},
        {"rgb(100%, 50%, 0%)", "1", "FF7F00"},
        {"hsl(120, 100%, 50%)", "1", "00FF00"},
        {"hsla(120, 100%, 50%, .25)", "0.25", "00FF00"},
        {"rgb(300, 0, 0)", "1", ""},           // three digits fail the hex test
        {"rgb(-1, 0, 0)", "1", ""},
        {"rgb(12.5, 0, 0)", "1", "000000"},    // a fraction reads as 0
        {"rgb(1, 2)", "1", ""},
        {"  RGB(0,0,255)  ", "1", "0000FF"},
        {"rgba(0,0,0,abc)", "0", "000000"},
        {"Red", "1", "FF0000"},                // through the table
        {"#abc", "1", "abc"},
        {"#aabbccdd", "1", "aabbccdd"},
        {"nosuchname", "1", ""},
        {"", "1", ""},
    };
    // Alpha defaults to "1", and an unreadable alpha becomes "0". Percentages scale by 255 and
    // truncate, so 50% gives 7F. Surrounding spaces and the case of the function name are ignored.
    // A failed parse leaves color empty. A hex text comes back as written, without its '#'.
    for (const auto &c : cases) {
        QString alpha, color;
        ParseColorText(c.text, alpha, color);
        EXPECT_EQ(alpha, QString(c.alpha)) << c.text;
        EXPECT_EQ(color, QString(c.color)) << c.text;
    }
    EXPECT_EQ(ParseColorTextToHex("lime"), QStringLiteral("00FF00"));
}

TEST(CssColorTexts, Formats)
{
    const struct {
        int format;
        const char *expected;
    } cases[] = {
        {0, "#FF0000"}, {1, "#FF0000"}, {2, "rgb(255, 0, 0)"}, {3, "rgba(255, 0, 0, 0.5)"},
        {4, "hsl(0, 100%, 50%)"}, {5, "hsla(0, 100%, 50%, 0.5)"}, {6, ""}, {-1, ""},
    };
    // Formats 0 and 1 both give #RRGGBB, 2 to 5 give rgb, rgba, hsl and hsla with the alpha text
    // inserted as given, and any other number gives an empty string.
    for (const auto &c : cases)
        EXPECT_EQ(FormatColorText(Red, c.format, "0.5"), QString(c.expected)) << c.format;
}

TEST(ColorTable, LookupsAndCache)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("colors.ini");
    // Two keys differ only in case, and a blue entry sits outside [NameToColor], so the lookups
    // below show which entry wins and which sections count.
    WriteFile(path, "\xEF\xBB\xBF[NameToColor]\r\nRed=FF0000\r\nred=000000\r\n"
                    "[Other]\r\nblue=0000FF\r\n[ColorToName]\r\nff0000= red \r\n");
    DataFolderOverride data(dir.path());
    EXPECT_EQ(LookupNamedColor("red"), QStringLiteral("FF0000"));  // first entry, any case
    EXPECT_EQ(LookupNamedColor("#RED"), QStringLiteral("FF0000"));
    EXPECT_EQ(LookupNamedColor("blue"), QStringLiteral("blue"));   // other sections do not count
    EXPECT_EQ(LookupNamedColor("#abc"), QStringLiteral("abc"));
    EXPECT_EQ(LookupColorName("#FF0000"), QStringLiteral("red"));   // trimmed
    EXPECT_EQ(LookupColorName("00FF00"), QString());

    // The table is read once: a rewrite that keeps the size and time of the
    // file is not noticed ...
    const QDateTime stamp = QFileInfo(path).lastModified();
    WriteFile(path, "\xEF\xBB\xBF[NameToColor]\r\nRed=00FF00\r\nred=000000\r\n"
                    "[Other]\r\nblue=0000FF\r\n[ColorToName]\r\nff0000= red \r\n");
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(stamp, QFileDevice::FileModificationTime));
    }
    EXPECT_EQ(LookupNamedColor("red"), QStringLiteral("FF0000"));
    // ... but a changed file is read again.
    WriteFile(path, "[NameToColor]\r\nred=00FF00\r\n");
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(stamp.addSecs(5), QFileDevice::FileModificationTime));
    }
    EXPECT_EQ(LookupNamedColor("red"), QStringLiteral("00FF00"));

    // Without a table every name comes back as it is, without its "#".
    QFile::remove(path);
    // Once the file is gone, the cached entries are no longer used.
    EXPECT_EQ(LookupNamedColor("#red"), QStringLiteral("red"));
    EXPECT_EQ(LookupColorName("FF0000"), QString());
}

TEST(ColorTable, ShippedTableHoldsTheCssNames)
{
    // Reads the shipped table straight from the source tree, splitting on CRLF and collecting
    // names only from the [NameToColor] section.
    const QString path = QStringLiteral(VELLUMO_SOURCE_DATA_DIR) + QStringLiteral("/colors.ini");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << qPrintable(path);
    const QStringList lines = QString::fromUtf8(f.readAll()).split(QStringLiteral("\r\n"));
    QStringList names;
    bool inNames = false;
    for (const QString &line : lines) {
        if (line.startsWith(u'['))
            inNames = line == QLatin1String("[NameToColor]");
        else if (inNames && line.contains(u'='))
            names << line.section(u'=', 0, 0);
    }
    EXPECT_EQ(names.size(), 148);
    EXPECT_EQ(names.removeDuplicates(), 0);

    // Points the data folder at the source folder so the lookups read this same file.
    DataFolderOverride data(QFileInfo(path).path());
    for (const QString &name : names) {
        const QString hex = LookupNamedColor(name);
        ASSERT_TRUE(IsHexColor(hex)) << qPrintable(name);
        // Every value maps back to a name of the same value.
        const QString back = LookupColorName(hex);
        ASSERT_FALSE(back.isEmpty()) << qPrintable(name);
        EXPECT_EQ(LookupNamedColor(back), hex) << qPrintable(name);
    }
    EXPECT_EQ(LookupNamedColor("rebeccapurple"), QStringLiteral("663399"));
    EXPECT_EQ(ParseColorTextToHex("CornflowerBlue"), QStringLiteral("6495ED"));
}

TEST(ProgramFolder, EnvironmentFirstThenSourceTree)
{
    {
        DataFolderOverride data(QStringLiteral("/some/where/"));
        // A trailing slash in the variable is dropped from the returned folder.
        EXPECT_EQ(ProgramDataFolder(), QStringLiteral("/some/where"));
    }
    // Saved and restored by hand because DataFolderOverride can only set a value, not keep the
    // variable unset for a scope.
    const QByteArray old = qgetenv("VELLUMO_DATA_DIR");
    const bool had = qEnvironmentVariableIsSet("VELLUMO_DATA_DIR");
    qunsetenv("VELLUMO_DATA_DIR");
    // The test program has no data folder beside it, so the source tree's
    // folder serves.
    EXPECT_EQ(ProgramDataFolder(), QDir::cleanPath(QStringLiteral(VELLUMO_SOURCE_DATA_DIR)));
    if (had)
        qputenv("VELLUMO_DATA_DIR", old);
}

TEST(ImageSize, HeadersOfEveryKind)
{
    const QString dir = QStringLiteral(TEST_DATA_DIR "/images/");
    const struct {
        const char *file;
        bool ok;
        int w, h;
    } cases[] = {
        {"small.png", true, 7, 5},
        {"wide.png", true, 70000, 3},        // wider than 16 bits
        {"small.gif", true, 6, 4},
        {"photo.jpg", true, 9, 6},
        {"bottomup.bmp", true, 4, 3},
        {"topdown.bmp", true, 5, 2},         // negative height stored
        {"lossy.webp", true, 300, 200},      // scaling bits masked off
        {"lossless.webp", true, 400, 250},
        {"extended.webp", true, 1000, 70000},
        {"unknown.webp", false, 0, 0},
        {"drawing.svg", false, -1, -1},
        {"missing.png", false, -1, -1},
        {"make_images.py", false, -1, -1},
    };
    // Each call starts from 123 and 456, so the table shows what the function writes: the real
    // size on success, 0 and 0 for a WebP it recognises but cannot size, and -1 and -1 for
    // unhandled formats or unreadable files.
    for (const auto &c : cases) {
        int w = 123, h = 456;
        EXPECT_EQ(GetImageFileSize(dir + c.file, w, h), c.ok) << c.file;
        EXPECT_EQ(w, c.w) << c.file;
        EXPECT_EQ(h, c.h) << c.file;
    }
}

TEST(ImageSize, ExtensionCaseAndDamagedFiles)
{
    QTemporaryDir tmp;
    const QString src = QStringLiteral(TEST_DATA_DIR "/images/");
    // Upper-case extensions and the .DIB extension are still recognised.
    ASSERT_TRUE(QFile::copy(src + "small.png", tmp.filePath("UPPER.PNG")));
    ASSERT_TRUE(QFile::copy(src + "bottomup.bmp", tmp.filePath("old.DIB")));
    int w, h;
    EXPECT_TRUE(GetImageFileSize(tmp.filePath("UPPER.PNG"), w, h));
    EXPECT_EQ(w, 7);
    EXPECT_TRUE(GetImageFileSize(tmp.filePath("old.DIB"), w, h));
    EXPECT_EQ(h, 3);

    QFile jpg(src + "photo.jpg");
    ASSERT_TRUE(jpg.open(QIODevice::ReadOnly));
    const QByteArray photo = jpg.readAll();
    const struct {
        const char *name;
        QByteArray data;
    } damaged[] = {
        {"cut.jpg", photo.left(40)},                     // ends before the frame header
        {"notjpeg.jpg", QByteArray("GIF89a\x01\x00\x01\x00", 10)},
        {"scan.jpg", QByteArray("\xFF\xD8\xFF\xDA\x00\x02", 6)}, // scan data before any frame
        {"short.gif", QByteArray("GIF89a\x06", 7)},
        {"short.bmp", QByteArray("BM\x00\x00", 4)},
        {"short.webp", QByteArray("RIFF\x00\x00", 6)},
        {"short.png", QByteArray("\x89PNG\r\n\x1a\n", 8)},
        {"empty.png", QByteArray()},
        {"text.png", QByteArray("this is no image at all, only text")},
    };
    // A lossy header without its start code is read, but gives no size.
    QFile lossy(src + "lossy.webp");
    ASSERT_TRUE(lossy.open(QIODevice::ReadOnly));
    QByteArray badStart = lossy.readAll();
    badStart[24] = 0x02;
    WriteFile(tmp.filePath("badstart.webp"), badStart);
    // Unlike the damaged files below, this one gives 0 and 0 rather than -1 and -1.
    EXPECT_FALSE(GetImageFileSize(tmp.filePath("badstart.webp"), w, h));
    EXPECT_EQ(w, 0);
    EXPECT_EQ(h, 0);
    w = h = 7;
    // Called directly on a missing file, GetWebPImageSize leaves w untouched, whereas
    // GetImageFileSize writes -1.
    EXPECT_FALSE(GetWebPImageSize(tmp.filePath("missing.webp"), w, h));
    EXPECT_EQ(w, 7);
    EXPECT_TRUE(GetWebPImageSize(src + "lossless.webp", w, h));
    EXPECT_EQ(w, 400);

    // Each damaged file is rejected with -1 and -1, whether it is cut short, empty, text, or
    // another format under the expected extension.
    for (const auto &d : damaged) {
        WriteFile(tmp.filePath(d.name), d.data);
        w = h = 0;
        EXPECT_FALSE(GetImageFileSize(tmp.filePath(d.name), w, h)) << d.name;
        EXPECT_EQ(w, -1) << d.name;
        EXPECT_EQ(h, -1) << d.name;
    }
}

} // namespace
