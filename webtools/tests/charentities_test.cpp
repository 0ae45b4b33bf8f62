// Special characters and entities: the shipped table both ways, the
// identity of a round trip, agreement with python3's html.unescape, and the
// line-by-line result for tables the one-pass form does not fit.
#include "charentities.h"

#include "programfolder.h"

#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

std::string EntityStd(const QString &S) { return S.toStdString(); }

QString WriteEntityIni(QTemporaryDir &Dir, const QByteArray &Text)
{
    const QString file = Dir.filePath(QStringLiteral("entities.ini"));
    QFile f(file);
    f.open(QIODevice::WriteOnly);
    f.write(Text);
    return file;
}

} // namespace

TEST(CharEntities, ShippedTableBothWays)
{
    // Accented letters and symbols become entities; markup stays.
    const struct
    {
        const char *Text;
        const char *Entities;
    } cases[] = {
        {"caf\xc3\xa9 \xe2\x82\xac" "5", "caf&eacute; &euro;5"},
        {"<b>\xc2\xa9 2024</b>", "<b>&copy; 2024</b>"},
        {"a &amp; b", "a &amp; b"},
        {"\xe2\x80\x94\xc2\xa0", "&mdash;&nbsp;"},
        {"", ""},
        {"\xf0\x9f\x98\x80 \xe2\x82\xac", "\xf0\x9f\x98\x80 &euro;"}, // beyond the BMP: not in the table
    };
    for (const auto &c : cases) {
        EXPECT_EQ(EntityStd(ReplaceCharEntities(QString::fromUtf8(c.Text), false)), c.Entities);
        EXPECT_EQ(EntityStd(ReplaceCharEntities(QString::fromUtf8(c.Entities), true)), c.Text);
    }
    // Near misses stay as they are.
    for (const char *t : {"&euro", "&Euro;", "&&euro", "&;", "& euro;", "&eurox;", "&#8364;"})
        EXPECT_EQ(EntityStd(ReplaceCharEntities(QString::fromLatin1(t), true)), t);
    EXPECT_EQ(EntityStd(ReplaceCharEntities(QStringLiteral("&&euro;;"), true)), "&\xe2\x82\xac;");
}

TEST(CharEntities, RoundTripIsTheIdentityOnUtf8Text)
{
    // Every table character, ASCII with markup and ampersands, letters
    // outside the table, in random order.
    const QList<TCharEntity> table =
        ReadCharEntities(ProgramDataFolder() + QStringLiteral("/entities.ini"), QStringLiteral("Replacement"));
    ASSERT_GT(table.size(), 200);
    QStringList pieces;
    for (const TCharEntity &e : table)
        pieces << e.Character;
    pieces << QStringLiteral("<p class=\"x\">") << QStringLiteral("a & b") << QStringLiteral("\r\n")
           << QString::fromUtf8("\xd0\x96\xe4\xb8\xad\xf0\x9f\x98\x80") << QStringLiteral("plain words ");
    QRandomGenerator random(56);
    QString corpus;
    for (int i = 0; i < 20000; ++i)
        corpus += pieces[random.bounded(int(pieces.size()))];
    const QString entities = ReplaceCharEntities(corpus, false);
    for (const TCharEntity &e : table)
        EXPECT_FALSE(entities.contains(e.Character)) << e.Character.toStdString();
    EXPECT_TRUE(ReplaceCharEntities(entities, true) == corpus);
}

TEST(CharEntities, EntitiesToCharactersAgreesWithPythonUnescape)
{
    const QList<TCharEntity> table =
        ReadCharEntities(ProgramDataFolder() + QStringLiteral("/entities.ini"), QStringLiteral("Replacement"));
    QRandomGenerator random(5614);
    QString text;
    for (int i = 0; i < 5000; ++i) {
        text += table[random.bounded(int(table.size()))].Entity;
        if (random.bounded(3) == 0)
            text += QStringLiteral(" word<br>");
    }
    QTemporaryDir dir;
    const QString in = dir.filePath(QStringLiteral("in.txt"));
    QFile f(in);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text.toUtf8());
    f.close();
    QProcess python;
    python.start(QStringLiteral("python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import html,sys; sys.stdout.buffer.write(html.unescape(open(sys.argv[1], "
                                 "encoding='utf-8').read()).encode('utf-8'))"),
                  in});
    ASSERT_TRUE(python.waitForFinished(60000));
    const QString ours = ReplaceCharEntities(text, true);
    const QString theirs = QString::fromUtf8(python.readAllStandardOutput());
    qsizetype at = 0;
    while (at < ours.size() && at < theirs.size() && ours[at] == theirs[at])
        ++at;
    EXPECT_TRUE(ours == theirs) << "first difference at " << at << ": "
                                << EntityStd(ours.mid(std::max<qsizetype>(0, at - 20), 40)) << " | "
                                << EntityStd(theirs.mid(std::max<qsizetype>(0, at - 20), 40));
}

TEST(CharEntities, OtherTablesReplaceLineByLine)
{
    // ASCII characters and entities without "&...;" do not fit the one-pass
    // form: each line acts on the text the lines before left.
    QTemporaryDir dir;
    const struct
    {
        const char *Ini;
        const char *Text;
        bool ToChars;
        const char *Result;
    } cases[] = {
        // "a" becomes "b", then every "b" (the new one too) "c".
        {"[Replacement]\n97=b\n98=c\n", "ab", false, "cc"},
        {"[Replacement]\n98=c\n97=b\n", "ab", false, "bc"},
        // Entities back: "&x;" gives "&", and the next line reads on.
        {"[Replacement]\n38=&x;\n169=&&x;copy;\n", "&&x;copy;", true, "&&copy;"},
        // A repeated character: the first line wins.
        {"[Replacement]\n8364=&euro;\n8364=&EUR;\n", "\xe2\x82\xac", false, "&euro;"},
        {"[Replacement]\n8364=&euro;\n8364=&EUR;\n", "&euro;&EUR;", true, "\xe2\x82\xac\xe2\x82\xac"},
        {"[General]\n8364=&euro;|euro\n", "\xe2\x82\xac", false, "\xe2\x82\xac"},
    };
    for (const auto &c : cases) {
        const QString file = WriteEntityIni(dir, c.Ini);
        EXPECT_EQ(EntityStd(ReplaceCharEntities(QString::fromUtf8(c.Text), c.ToChars, file)), c.Result) << c.Ini;
    }
}
