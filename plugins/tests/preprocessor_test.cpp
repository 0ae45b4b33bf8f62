#include "pluginpreprocessor.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace {

// Takes the build before the base folder, the reverse of PreprocessPluginScript's order, so most
// calls can give only the text; an empty Base means include paths have no folder in front.
QString Preprocess(const QString &Text, int Build = 100, const QString &Base = QString())
{
    return PreprocessPluginScript(Text, Base, Build);
}

// Only EPreprocessorError is caught; any other exception still ends the test. A run that throws
// nothing gives "<no error>", which no expected message matches.
QString Failure(const QString &Text, const QString &Base = QString())
{
    try {
        Preprocess(Text, 100, Base);
    } catch (const EPreprocessorError &e) {
        return e.Message();
    }
    return QStringLiteral("<no error>");
}

// A file that cannot be opened yields an empty array, so a missing .out.js shows as a mismatch
// instead of stopping the loop.
QByteArray ReadData(const QString &Name)
{
    QFile f(QStringLiteral(TEST_DATA_DIR "/preprocessor/") + Name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

// Out: the text with the part Removed (empty: nothing) turned into one
// blank per UTF-8 byte.
TEST(Preprocessor, BlocksByBuildNumber)
{
    // In is the source; Removed is the exact substring expected to vanish, or empty when the
    // output must equal the input.
    const struct
    {
        const char *In;
        const char *Removed;
    } table[] = {
        {"a = 1;", ""},
        {"x/*$IF build > 99*/y/*$IFEND*/z", ""},
        {"x/*$IF build < 100*/y/*$IFEND*/z", "/*$IF build < 100*/y/*$IFEND*/"},
        {"x/*$IF BUILD = 100*/y/*$IFEND*/z", ""},
        {"x/*$IF BUILD != 100*/y/*$IFEND*/z", "/*$IF BUILD != 100*/y/*$IFEND*/"},
        {"x/*$IF build <> 7*/y/*$IFEND*/z", ""},
        {"x/*$IF build >= 101*/y/*$IFEND*/z", "/*$IF build >= 101*/y/*$IFEND*/"},
        {"x/*$IF build <= 100*/y/*$IFEND*/z", ""},
        // Any other variable, and an operator without blanks: no condition.
        {"/*$IF version < 1*/y/*$IFEND*/", ""},
        {"/*$IF build>5000*/y/*$IFEND*/", ""},
        // A failing block inside a kept one goes alone; inside a removed one
        // it goes with it.
        {"/*$IF build > 1*/a/*$IF build < 1*/b/*$IFEND*/c/*$IFEND*/", "/*$IF build < 1*/b/*$IFEND*/"},
        {"/*$IF build < 1*/a/*$IF build > 1*/b/*$IFEND*/c/*$IFEND*/",
         "/*$IF build < 1*/a/*$IF build > 1*/b/*$IFEND*/c/*$IFEND*/"},
        // Line breaks inside a removed block become blanks; multi-byte
        // characters leave one blank per byte.
        {"/*$IF build < 1*/\n\u00e9\n/*$IFEND*/\nz", "/*$IF build < 1*/\n\u00e9\n/*$IFEND*/"},
    };
    // The expected text swaps Removed for blanks counted in UTF-8 bytes, not characters: in the
    // last row é is two bytes and leaves two blanks, so a QString position that differs from the
    // byte position still lines up.
    for (const auto &row : table) {
        const QString in = QString::fromUtf8(row.In);
        const QString removed = QString::fromUtf8(row.Removed);
        QString expected = in;
        if (!removed.isEmpty())
            expected.replace(removed, QString(removed.toUtf8().size(), u' '));
        const QString out = Preprocess(in);
        EXPECT_EQ(out, expected) << row.In;
        // The byte length must never change, so offsets in the processed script still point at the
        // same places in the source.
        EXPECT_EQ(out.toUtf8().size(), in.toUtf8().size()) << row.In;
    }
    // A removed block of three lines lowers the lines after it by two.
    EXPECT_EQ(Preprocess(QStringLiteral("/*$IF build < 1*/\na\n/*$IFEND*/\nz")).count(u'\n'), 1);
}

TEST(Preprocessor, Failures)
{
    const struct
    {
        const char *In;
        const char *Message;
    } table[] = {
        {"/*$if build > 1*/ /*$IFEND*/", "Unknown compiler directive /*$if build > 1*/"},
        {"/*$IF build > 1*/ /*$IFEND */", "Unknown compiler directive /*$IFEND */"},
        {"var s = '/*$foo*/';", "Unknown compiler directive /*$foo*/"},
        {"/*$IF build => 1*/ /*$IFEND*/", "Invalid comparison sign =>"},
        {"/*$IF build > 1.5*/ /*$IFEND*/", "Invalid reference number for /*$IF build > 1.5*/"},
        {"/*$IF build > -1*/ /*$IFEND*/", "Invalid reference number for /*$IF build > -1*/"},
        {"/*$IFEND*/", "Unexpected /*$IFEND*/"},
        {"/*$IF build > 1*/ /*$IFEND*/ /*$IFEND*/", "Unexpected /*$IFEND*/"},
        {"/*$IF build > 1*/", "Missing IFEND compiler directive"},
    };
    // A row that unexpectedly succeeds shows "<no error>" against the expected message.
    for (const auto &row : table)
        EXPECT_EQ(Failure(QString::fromUtf8(row.In)), QString::fromUtf8(row.Message)) << row.In;
}

TEST(Preprocessor, IncludesAreReadAndProcessedWithoutEndlessCycles)
{
    QTemporaryDir dir;
    // The trailing slash is needed because include names are appended straight to the base.
    const QString base = dir.path() + u'/';
    auto write = [&](const QString &Name, const QByteArray &Bytes) {
        QDir().mkpath(QFileInfo(base + Name).absolutePath());
        QFile f(base + Name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(Bytes);
    };
    // a.js sits in lib/ yet includes b.js, which lies at the base root; the expected output below
    // shows that includes resolve against the base, not the including file's folder.
    write(QStringLiteral("lib/a.js"), "A(/*$IF build < 1*/x/*$IFEND*/);/*$INCLUDE b.js*/");
    write(QStringLiteral("b.js"), "B();");
    write(QStringLiteral("utf8.js"), "s='\xc3\xa9';");   // UTF-8 without a byte-order mark
    write(QStringLiteral("ansi.js"), "s='\xe9\x80';");   // windows-1252
    write(QStringLiteral("self.js"), "/*$INCLUDE self.js*/");
    write(QStringLiteral("c1.js"), "/*$INCLUDE c2.js*/");
    write(QStringLiteral("c2.js"), "/*$INCLUDE c1.js*/");
    const QString removed = QStringLiteral("/*$IF build < 1*/x/*$IFEND*/");
    // The backslash in lib\a.js is accepted as a separator. Each directive stays in place with the
    // included text right after it, and the block removed inside a.js is blanked there too.
    EXPECT_EQ(Preprocess(QStringLiteral("/*$INCLUDE lib\\a.js*/;"), 100, base),
              QStringLiteral("/*$INCLUDE lib\\a.js*/A(") + QString(removed.size(), u' ')
                  + QStringLiteral(");/*$INCLUDE b.js*/B();;"));
    // Both files come out as é; ansi.js is expected to read as windows-1252, so its second byte
    // becomes €.
    EXPECT_EQ(Preprocess(QStringLiteral("/*$INCLUDE utf8.js*/"), 100, base), QStringLiteral("/*$INCLUDE utf8.js*/s='\u00e9';"));
    EXPECT_EQ(Preprocess(QStringLiteral("/*$INCLUDE ansi.js*/"), 100, base),
              QStringLiteral("/*$INCLUDE ansi.js*/s='\u00e9\u20ac';"));
    // The cycle message names the file seen a second time: c1 → c2 → c1 reports c1.
    EXPECT_EQ(Failure(QStringLiteral("/*$INCLUDE self.js*/"), base), QStringLiteral("Include cycle: self.js"));
    EXPECT_EQ(Failure(QStringLiteral("/*$INCLUDE c1.js*/"), base), QStringLiteral("Include cycle: c1.js"));
    // Only the missing file's name is required in the message, not its exact wording.
    EXPECT_TRUE(Failure(QStringLiteral("/*$INCLUDE missing.js*/"), base).contains(QStringLiteral("missing.js")));
    // An include inside a removed block is removed with it.
    EXPECT_EQ(Preprocess(QStringLiteral("/*$IF build < 1*//*$INCLUDE b.js*//*$IFEND*/"), 100, base),
              QString(QStringLiteral("/*$IF build < 1*//*$INCLUDE b.js*//*$IFEND*/").size(), u' '));
}

// Golden files: each case of data/preprocessor/*.in.js against its
// .out.js (build 100); the length is kept and node accepts the output.
TEST(Preprocessor, GoldenFiles)
{
    // Each case is the pair <stem>.in.js and <stem>.out.js in this folder, which is also the
    // include base.
    const QDir dir(QStringLiteral(TEST_DATA_DIR "/preprocessor"));
    const QStringList cases = dir.entryList({QStringLiteral("*.in.js")}, QDir::Files, QDir::Name);
    ASSERT_FALSE(cases.isEmpty());
    const QString node = QStandardPaths::findExecutable(QStringLiteral("node"));
    QTemporaryDir tmp;
    for (const QString &c : cases) {
        // chopped(6) drops ".in.js", e.g. "if.in.js" gives the stem "if".
        const QString stem = c.chopped(6);
        const QString in = QString::fromUtf8(ReadData(c));
        const QString out = Preprocess(in, 100, dir.absolutePath() + u'/');
        EXPECT_EQ(out, QString::fromUtf8(ReadData(stem + QStringLiteral(".out.js")))) << qPrintable(stem);
        // Included text adds bytes, so the length check is skipped for cases that include files.
        if (!in.contains(QLatin1String("INCLUDE")))
            EXPECT_EQ(out.toUtf8().size(), in.toUtf8().size()) << qPrintable(stem);
        // Without node, only the comparison with the golden file is made.
        if (node.isEmpty())
            continue;
        const QString file = tmp.path() + u'/' + stem + QStringLiteral(".js");
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(out.toUtf8());
        f.close();
        QProcess p;
        p.start(node, {QStringLiteral("--check"), file});
        // node gets 30 seconds; a check that hangs fails the test instead of blocking it.
        ASSERT_TRUE(p.waitForFinished(30000));
        EXPECT_EQ(p.exitCode(), 0) << qPrintable(stem) << p.readAllStandardError().constData();
    }
}

// Writes the golden files (data/preprocessor/regen.sh); skipped otherwise.
TEST(Preprocessor, Regenerate)
{
    // The variable names the folder to rewrite; it is passed as the include base, as GoldenFiles
    // does with its data folder.
    const QString folder = qEnvironmentVariable("VELLUMO_REGEN_PREPROCESSOR");
    if (folder.isEmpty())
        GTEST_SKIP() << "run data/preprocessor/regen.sh to regenerate the golden files";
    const QDir dir(folder);
    for (const QString &c : dir.entryList({QStringLiteral("*.in.js")}, QDir::Files, QDir::Name)) {
        QFile in(dir.filePath(c));
        ASSERT_TRUE(in.open(QIODevice::ReadOnly));
        QFile out(dir.filePath(c.chopped(6) + QStringLiteral(".out.js")));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(Preprocess(QString::fromUtf8(in.readAll()), 100, dir.absolutePath() + u'/').toUtf8());
    }
}
