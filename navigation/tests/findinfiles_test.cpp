/*
 * Tests of the find-in-files search, from single helpers (whole-word eligibility, mapping raw
 * match offsets into the CR LF form of a text, cutting fragments, spotting binary bytes, reading
 * the to-do pattern) up to whole runs over temporary folders. Runs go either through
 * RunFindInFiles, which hands each file's result to a callback, or through TFindInFilesRun with
 * worker threads, used as Start, Poll until it returns false, Wait, then one last Poll for results
 * queued after the previous one. The helpers in the anonymous namespaces write fixture files, read
 * them back and gather results keyed by name or in delivery order. Several cases use POSIX calls
 * (chmod, mkfifo, symlink) and skip a check under geteuid() 0, since root reads and writes files
 * whatever their mode.
 */
#include "findinfiles.h"

#include "paths.h"
#include "textfile.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Returns the whole file, or an empty array when it cannot be opened, so a missing file compares
// equal to an empty one.
QByteArray FifRead(const QString &Path)
{
    QFile f(Path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Creates the parent folders first, so names such as "sub/target.txt" work; ASSERT_TRUE in a void
// helper returns from the helper only, so a failed open skips the write but the calling test goes
// on and fails later.
void FifWrite(const QString &Path, const QByteArray &Bytes)
{
    QDir().mkpath(QFileInfo(Path).absolutePath());
    QFile f(Path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(Bytes);
}

// Results are keyed by the bare file name, so two files of one name in different folders would
// overwrite each other (the later delivery wins); the tests using it keep names unique. Omitted is
// passed on to RunFindInFiles unchanged.
std::map<QString, TFifFileResult> FifRun(const TFifOptions &Options, int *Omitted = nullptr)
{
    std::map<QString, TFifFileResult> out;
    RunFindInFiles(Options, [&](const TFifFileResult &R) { out[QFileInfo(R.FileName).fileName()] = R; }, Omitted);
    return out;
}

} // namespace

// The expectations show eligibility needs a non-empty text of letters and digits only: non-ASCII
// letters count, while a blank, a dot or "_" makes the text ineligible.
TEST(FindInFiles, WholeWordsApplyOnlyToTextsMadeOfWordCharacters)
{
    const struct {
        const char16_t *Text;
        bool Eligible;
    } cases[] = {
        {u"word", true},     {u"Слово", true},   {u"x9", true},    {u"foo bar", false},
        {u"my_var", false},  {u"a.b", false},    {u"", false},     {u"Ärger", true},
    };
    // The text is streamed after the comparison so a failing case names itself.
    for (const auto &c : cases)
        EXPECT_EQ(WholeWordEligible(QString::fromUtf16(c.Text)), c.Eligible) << QString::fromUtf16(c.Text).toStdString();
}

// Worked case one: in "ab\ncd\nef" the raw match at 6 is "ef"; each of the two LFs before it gains
// a CR, giving offset 8, and Position is 1-based, so 9, on row 3, column 1. Case four: raw "b\ncd"
// (start 1, length 4) spans a break, so its CR LF length is 5 at Position 2.
TEST(FindInFiles, OffsetsAndLengthsReferToTheCrLfFormOfTheText)
{
    // Raw matches in the text as read; the positions must be those of the
    // text with every break written CR LF.
    const struct {
        const char *Text;
        qsizetype Start, Length;
        int Position, CrlfLength, Row, Column;
    } cases[] = {
        {"ab\ncd\nef", 6, 2, 9, 2, 3, 1},       // LF only: one more per earlier LF
        {"ab\r\ncd\nef", 7, 2, 8, 2, 3, 1},     // has a CR LF: kept as it is
        {"ab\rcd\ref", 6, 2, 9, 2, 3, 1},       // CR only: each CR gains an LF
        {"ab\ncd\nef", 1, 4, 2, 5, 1, 2},       // a match across a line break grows
        {"x\n\nyz", 3, 2, 6, 2, 3, 1},          // empty lines count
        {"one line", 4, 4, 5, 4, 1, 5},
    };
    for (const auto &c : cases) {
        const QString text = QString::fromLatin1(c.Text);
        const QList<TFifMatch> m = MatchesInCrlfForm(text, {{c.Start, c.Length}}, false);
        ASSERT_EQ(m.size(), 1);
        EXPECT_EQ(m[0].Position, c.Position) << c.Text;
        EXPECT_EQ(m[0].Length, c.CrlfLength) << c.Text;
        EXPECT_EQ(m[0].Row, c.Row) << c.Text;
        EXPECT_EQ(m[0].Column, c.Column) << c.Text;
        // Ties the numbers to the texts: the CR LF form cut at Position - 1 (Position is 1-based)
        // for Length must equal the raw match converted the same way, whichever of the three
        // line-break cases applies.
        const QString crlf = EnsureCRLFLineBreaks(text);
        EXPECT_EQ(crlf.mid(m[0].Position - 1, m[0].Length), EnsureCRLFLineBreaks(text.mid(c.Start, c.Length)));
    }
}

// Fragments hold the rest of the match's own line on each side: all of it for a short line, 100
// characters with "..." where the line goes on for a long one. In "first\nsecond word here\nthird"
// raw offset 13 is "word", so the fragments are "second " and " here".
TEST(FindInFiles, FragmentsAreCutAtTheLineAndMarkedWhereTheTextGoesOn)
{
    const QString shortLine = QString(50, u'a') + QStringLiteral("word") + QString(20, u'b');
    QList<TFifMatch> m = MatchesInCrlfForm(shortLine, {{50, 4}}, true);
    EXPECT_EQ(m[0].FragmentStart, QString(50, u'a'));
    EXPECT_EQ(m[0].FragmentEnd, QString(20, u'b'));

    const QString longLine = QString(5000, u'a') + QStringLiteral("word") + QString(5000, u'b');
    m = MatchesInCrlfForm(longLine, {{5000, 4}}, true);
    EXPECT_EQ(m[0].FragmentStart, QStringLiteral("...") + QString(100, u'a'));
    EXPECT_EQ(m[0].FragmentEnd, QString(100, u'b') + QStringLiteral("..."));

    const QString lines = QStringLiteral("first\nsecond word here\nthird");
    m = MatchesInCrlfForm(lines, {{13, 4}}, true);
    EXPECT_EQ(m[0].FragmentStart, QStringLiteral("second "));
    EXPECT_EQ(m[0].FragmentEnd, QStringLiteral(" here"));
}

// A NUL byte marks a file binary unless it starts with the UTF-16 mark FF FE; a NUL at byte 8500
// of 9000 is past the part examined and so leaves the text non-binary.
TEST(FindInFiles, BinaryFilesAreTheOnesWithANulAndNoUtf16Mark)
{
    EXPECT_TRUE(LooksBinary(QByteArray("ELF\0\0", 5)));
    EXPECT_FALSE(LooksBinary(QByteArray("\xFF\xFEw\0o\0", 6)));
    EXPECT_FALSE(LooksBinary(QByteArray("plain text")));
    QByteArray late(9000, 'a');
    late[8500] = '\0';
    EXPECT_FALSE(LooksBinary(late)); // only the first 8 KB count
}

// Only the CR that a CR LF line break leaves at the end of a to-do line is removed; a line without
// one is unchanged.
TEST(FindInFiles, TodoItemsLoseOnlyATrailingCarriageReturn)
{
    EXPECT_EQ(TodoItemText(QStringLiteral("TODO: fix\r")), QStringLiteral("TODO: fix"));
    EXPECT_EQ(TodoItemText(QStringLiteral("TODO: fix")), QStringLiteral("TODO: fix"));
}

TEST(FindInFiles, TodoPatternComesFromTheDataFolderOrTheDefault)
{
    QTemporaryDir dir;
    EXPECT_EQ(ReadTodoPattern(dir.path()), DefaultTodoPattern());
    FifWrite(dir.filePath(QStringLiteral("todo.ini")), "[Todo]\r\nPattern=\r\n");
    EXPECT_EQ(ReadTodoPattern(dir.path()), DefaultTodoPattern());
    FifWrite(dir.filePath(QStringLiteral("todo.ini")), "[Todo]\r\nPattern=(NOTE):.*\r\n");
    EXPECT_EQ(ReadTodoPattern(dir.path()), QStringLiteral("(NOTE):.*"));
}

// Binary, FIFO and unreadable files still get a result with their State; only the picture, left
// out by the listing, is merely counted as omitted. The order is by full path without case, so
// "root/secret.txt" comes before "root/sub/c.txt".
TEST(FindInFiles, ARunSearchesInListOrderAndNamesWhatItCouldNotRead)
{
    QTemporaryDir dir;
    const QString root = dir.path();
    FifWrite(root + QStringLiteral("/b.txt"), "word\nno\nWORD word");
    FifWrite(root + QStringLiteral("/A.txt"), "sword words word");
    FifWrite(root + QStringLiteral("/sub/c.txt"), "Слово word_x word");
    FifWrite(root + QStringLiteral("/lib.so"), QByteArray("\x7f" "ELF\0word", 9));
    FifWrite(root + QStringLiteral("/pic.png"), "word");
    FifWrite(root + QStringLiteral("/secret.txt"), "word");
    ::chmod(QFile::encodeName(root + QStringLiteral("/secret.txt")).constData(), 0);
    // A FIFO named like a text file; it must be reported NotRegular, because opening it for
    // reading would block until a writer appeared.
    ASSERT_EQ(::mkfifo(QFile::encodeName(root + QStringLiteral("/pipe.txt")).constData(), 0644), 0);

    TFifOptions o;
    o.Folder = root;
    o.Search = QStringLiteral("word");
    // Whole words with MatchCase left off: b.txt gives 3 ("WORD" counts), A.txt only the last
    // "word" (not "sword" or "words"), and c.txt 2, because "word_x" ends at "_", which is no word
    // character here.
    o.WholeWord = true;
    QStringList order;
    int omitted = 0;
    std::map<QString, TFifFileResult> got;
    RunFindInFiles(o, [&](const TFifFileResult &R) {
        order << QFileInfo(R.FileName).fileName();
        got[QFileInfo(R.FileName).fileName()] = R;
    }, &omitted);
    // The list is sorted by full path without regard to case.
    EXPECT_EQ(order, (QStringList{QStringLiteral("A.txt"), QStringLiteral("b.txt"), QStringLiteral("lib.so"),
                                  QStringLiteral("pipe.txt"), QStringLiteral("secret.txt"),
                                  QStringLiteral("c.txt")}));
    EXPECT_EQ(omitted, 1); // the picture
    EXPECT_EQ(got[QStringLiteral("b.txt")].MatchCount, 3);
    EXPECT_EQ(got[QStringLiteral("A.txt")].MatchCount, 1);
    EXPECT_EQ(got[QStringLiteral("c.txt")].MatchCount, 2); // "_" is no word character
    EXPECT_EQ(got[QStringLiteral("lib.so")].State, TFifFileState::Binary);
    EXPECT_EQ(got[QStringLiteral("pipe.txt")].State, TFifFileState::NotRegular);
    if (::geteuid() != 0)
        EXPECT_EQ(got[QStringLiteral("secret.txt")].State, TFifFileState::Unreadable);
    const TFifFileResult &b = got[QStringLiteral("b.txt")];
    ASSERT_EQ(b.Matches.size(), 3);
    // In the CR LF form "word\r\nno\r\nWORD word" the 1-based positions run word 1-4, CR LF 5-6,
    // no 7-8, CR LF 9-10, WORD 11-14, blank 15, so the third match starts at 16, row 3, column 6.
    EXPECT_EQ(b.Matches[2].Position, 16); // "word\r\nno\r\nWORD word": the second word of line 3
    EXPECT_EQ(b.Matches[2].Row, 3);
    EXPECT_EQ(b.Matches[2].Column, 6);
}

// Against m.py the caseless regex finds f(self, g(Self and h(self (3), the case-sensitive one
// skips g(Self (2); "\n" in a regex matches a line break and "(?s)" lets "." cross lines; the
// plain "SELF" finds 3 caseless and 0 case-sensitive.
TEST(FindInFiles, RegularExpressionsCaseAndMultiLinePatterns)
{
    QTemporaryDir dir;
    FifWrite(dir.filePath(QStringLiteral("m.py")), "def f(self):\n    pass\ndef g(Self):\nclass X:\n  def h(self, a)\n");
    const struct {
        const char *Pattern;
        bool Regex, MatchCase;
        int Count;
    } cases[] = {
        {"def \\w+\\(self", true, false, 3},
        {"def \\w+\\(self", true, true, 2},
        {"pass\\ndef", true, false, 1},
        {"(?s)f\\(self.*?pass", true, false, 1},
        {"SELF", false, false, 3},
        {"SELF", false, true, 0},
    };
    for (const auto &c : cases) {
        TFifOptions o;
        o.Folder = dir.path();
        o.Search = QString::fromLatin1(c.Pattern);
        o.RegExpr = c.Regex;
        o.MatchCase = c.MatchCase;
        EXPECT_EQ(FifRun(o)[QStringLiteral("m.py")].MatchCount, c.Count) << c.Pattern;
    }
    TFifOptions bad;
    bad.Folder = dir.path();
    bad.Search = QStringLiteral("(unclosed");
    bad.RegExpr = true;
    // A pattern PCRE cannot compile is reported when the matcher is constructed, by throwing
    // PcreRegexError.
    EXPECT_THROW(TFifMatcher{bad}, PcreRegexError);
}

// 400 files of 20000 bytes, each followed by a 5 ms sleep in AfterRead, keep the two workers busy
// long enough that the cancel lands mid-run. The first loop spins on Poll until one result
// arrives; after Cancel, Poll is drained until false, and the count must be between 1 and 399.
TEST(FindInFiles, CancelStopsARunAndKeepsWhatWasDelivered)
{
    QTemporaryDir dir;
    for (int i = 0; i < 400; ++i)
        FifWrite(dir.filePath(QStringLiteral("f%1.txt").arg(i, 3, 10, QLatin1Char('0'))),
                 QByteArray(20000, 'a') + "word");
    TFifOptions o;
    o.Folder = dir.path();
    o.Search = QStringLiteral("word");
    // Each file takes a while, so that the run is still going when the
    // first results arrive (the readers start while the listing goes on).
    o.AfterRead = [](const QString &) { std::this_thread::sleep_for(std::chrono::milliseconds(5)); };
    TFindInFilesRun run;
    run.Start(o, 2);
    int delivered = 0;
    while (delivered == 0)
        run.Poll([&](const TFifFileResult &) { ++delivered; });
    run.Cancel();
    while (run.Poll([&](const TFifFileResult &) { ++delivered; })) {
    }
    run.Wait();
    EXPECT_GT(delivered, 0);
    EXPECT_LT(delivered, 400);
}

// Replace All rewrites only files it can write back exactly; every other
// file keeps its bytes.
TEST(FindInFiles, ReplaceAllNeverDamagesAFile)
{
    // Each fixture tests one way a rewrite could go wrong: line breaks (lf, crlf), encodings (bom,
    // utf16, latin1, invalid UTF-8), a UTF-16 file of odd length, binary bytes, no write
    // permission, no match, a change after reading, a link and a link to itself, and a FIFO.
    QTemporaryDir dir;
    const QString root = dir.path();
    auto path = [&](const char *Name) { return root + QLatin1Char('/') + QString::fromLatin1(Name); };
    const std::map<QString, QByteArray> files = {
        {QStringLiteral("lf.txt"), "a word\nword b\n"},
        {QStringLiteral("crlf.txt"), "a word\r\nword b\r\n"},
        {QStringLiteral("bom.txt"), "\xEF\xBB\xBFword \xC3\xA9\n"},
        {QStringLiteral("utf16.txt"), QByteArray("\xFF\xFEw\0o\0r\0d\0\n\0", 12)},
        {QStringLiteral("latin1.txt"), "caf\xE9 word\n"},
        {QStringLiteral("invalid.txt"), "\xC3(word\xFF\n"},
        {QStringLiteral("odd16.txt"), QByteArray("\xFF\xFEw\0o\0r\0d\0x", 11)},
        {QStringLiteral("lib.so"), QByteArray("\x7f" "ELF\0word", 9)},
        {QStringLiteral("data.dat"), QByteArray("word\0word", 9)},
        {QStringLiteral("readonly.txt"), "word\n"},
        {QStringLiteral("nomatch.txt"), "nothing here\n"},
        {QStringLiteral("changed.txt"), "word\n"},
        {QStringLiteral("sub/target.txt"), "word word\n"},
    };
    for (const auto &[name, bytes] : files)
        FifWrite(root + QLatin1Char('/') + name, bytes);
    ::chmod(QFile::encodeName(path("readonly.txt")).constData(), 0444);
    ::chmod(QFile::encodeName(path("lf.txt")).constData(), 0640);
    // link.txt points at sub/target.txt, so one file is reachable by two names; loop.txt points at
    // itself and resolves nowhere.
    ASSERT_EQ(::symlink("sub/target.txt", QFile::encodeName(path("link.txt")).constData()), 0);
    ASSERT_EQ(::symlink("loop.txt", QFile::encodeName(path("loop.txt")).constData()), 0);
    ASSERT_EQ(::mkfifo(QFile::encodeName(path("fifo.txt")).constData(), 0644), 0);

    TFifOptions o;
    o.Folder = root;
    o.Search = QStringLiteral("word");
    o.Replace = QStringLiteral("WORD");
    o.MatchCase = true;
    o.Type = TSearchType::stReplaceAll;
    // AfterRead runs after a file is read; appending to changed.txt there makes the file differ
    // from what was read, so it must come back NotWritten with the appended line kept rather than
    // overwritten.
    o.AfterRead = [](const QString &File) {
        if (File.endsWith(QStringLiteral("changed.txt"))) {
            QFile f(File);
            if (f.open(QIODevice::Append))
                f.write("more\n");
        }
    };
    const auto got = FifRun(o);
    // A file with no result fails through EXPECT_TRUE, and Searched is returned so the caller's
    // own comparison does not also read a missing entry.
    auto state = [&](const char *Name) {
        const auto it = got.find(QString::fromLatin1(Name));
        EXPECT_TRUE(it != got.end()) << Name;
        return it == got.end() ? TFifFileState::Searched : it->second.State;
    };

    EXPECT_EQ(FifRead(path("lf.txt")), QByteArray("a WORD\nWORD b\n"));
    EXPECT_EQ(FifRead(path("crlf.txt")), QByteArray("a WORD\r\nWORD b\r\n"));
    EXPECT_EQ(FifRead(path("bom.txt")), QByteArray("\xEF\xBB\xBFWORD \xC3\xA9\n"));
    EXPECT_EQ(FifRead(path("utf16.txt")), QByteArray("\xFF\xFEW\0O\0R\0D\0\n\0", 12));
    EXPECT_EQ(FifRead(path("latin1.txt")), QByteArray("caf\xE9 WORD\n"));
    EXPECT_EQ(FifRead(path("invalid.txt")), QByteArray("\xC3(WORD\xFF\n"));
    EXPECT_EQ(FifRead(path("sub/target.txt")), QByteArray("WORD WORD\n"));
    // readonly.txt is left out for root, who can write it whatever its mode; root's extra
    // replacement in it is added in the total below.
    for (const char *untouched : {"odd16.txt", "lib.so", "data.dat", "readonly.txt", "nomatch.txt"})
        if (::geteuid() != 0 || QByteArray(untouched) != "readonly.txt")
            EXPECT_EQ(FifRead(path(untouched)), files.at(QString::fromLatin1(untouched))) << untouched;
    EXPECT_EQ(FifRead(path("changed.txt")), QByteArray("word\nmore\n"));

    // Qt's permission flags use one hex digit per class here, so 0x0640 is owner read and write
    // plus group read, the mode set above.
    EXPECT_EQ(QFileInfo(path("lf.txt")).permissions() & 0x0777, QFileDevice::Permissions(0x0640));
    EXPECT_TRUE(QFileInfo(path("link.txt")).isSymLink());
    EXPECT_EQ(state("lib.so"), TFifFileState::Binary);
    EXPECT_EQ(state("data.dat"), TFifFileState::Binary);
    EXPECT_EQ(state("fifo.txt"), TFifFileState::NotRegular);
    EXPECT_EQ(state("changed.txt"), TFifFileState::NotWritten);
    EXPECT_EQ(got.count(QStringLiteral("loop.txt")), 0u); // the listing drops a link that leads nowhere
    if (::geteuid() != 0)
        EXPECT_EQ(state("readonly.txt"), TFifFileState::NotWritten);
    // The link and its target are one file: replaced once.
    EXPECT_EQ(got.count(QStringLiteral("link.txt")) + got.count(QStringLiteral("target.txt")), 1u);
    int written = 0;
    for (const auto &[name, r] : got)
        written += r.Replacements;
    // lf 2, crlf 2, bom 1, utf16 1, latin1 1, invalid 1 and the target 2 (replaced once through
    // either name) make 10, plus readonly.txt's one when root can write it.
    EXPECT_EQ(written, 2 + 2 + 1 + 1 + 1 + 1 + 2 + (::geteuid() == 0 ? 1 : 0));
}

TEST(FindInFiles, RegexReplacementWritesTheFilesOwnLineBreak)
{
    QTemporaryDir dir;
    FifWrite(dir.filePath(QStringLiteral("crlf.txt")), "a;b\r\n");
    FifWrite(dir.filePath(QStringLiteral("lf.txt")), "a;b\n");
    FifWrite(dir.filePath(QStringLiteral("none.txt")), "a;b");
    TFifOptions o;
    o.Folder = dir.path();
    o.Search = QStringLiteral(";");
    o.Replace = QStringLiteral("\\n\\\\n");
    o.RegExpr = true;
    o.Type = TSearchType::stReplaceAll;
    FifRun(o);
    EXPECT_EQ(FifRead(dir.filePath(QStringLiteral("crlf.txt"))), QByteArray("a\r\n\\nb\r\n"));
    EXPECT_EQ(FifRead(dir.filePath(QStringLiteral("lf.txt"))), QByteArray("a\n\\nb\n"));
    EXPECT_EQ(FifRead(dir.filePath(QStringLiteral("none.txt"))), QByteArray("a\n\\nb"));
}

namespace {

// The file names a run delivers, in the order delivered, with each result.
struct TFifDelivery
{
    QStringList Order;
    std::map<QString, TFifFileResult> Results;
};

// Unlike FifRun this keys results by full path and records the delivery order. Poll is repeated
// with a 1 ms pause while it returns true; after Wait one more Poll collects results that arrived
// after the last one.
TFifDelivery FifRunWith(const TFifOptions &Options, int Workers, TFindInFilesRun &Run)
{
    TFifDelivery d;
    auto take = [&](const TFifFileResult &R) {
        d.Order << R.FileName;
        d.Results[R.FileName] = R;
    };
    Run.Start(Options, Workers);
    while (Run.Poll(take))
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    Run.Wait();
    Run.Poll(take);
    return d;
}

// Whether Sub holds names of Full in Full's order.
bool InOrderOf(const QStringList &Sub, const QStringList &Full)
{
    // Greedy scan: each name of Sub is looked for after the previous match in Full, and at moves
    // past it, so a repeated name needs a repeated entry. {b, d} in {a, b, c, d} is true, {d, b}
    // is false.
    qsizetype at = 0;
    for (const QString &s : Sub) {
        while (at < Full.size() && Full[at] != s)
            ++at;
        if (at == Full.size())
            return false;
        ++at;
    }
    return true;
}

} // namespace

// However many workers walk the folders, the results come in the order of
// the listing: names that differ only in case both kept, links to folders
// not followed, a FIFO never opened, binary files read but omitted.
TEST(FindInFiles, ParallelWalkersDeliverInTheOrderOfTheListing)
{
    // This test asserts both README and Readme are listed, which needs a case-sensitive file
    // system.
    QTemporaryDir dir;
    const QString root = dir.path();
    auto at = [&](const QString &Name) { return root + QLatin1Char('/') + Name; };
    FifWrite(at(QStringLiteral("README")), "word");
    FifWrite(at(QStringLiteral("Readme")), "word word");
    FifWrite(at(QStringLiteral("readme.md")), "no");
    FifWrite(at(QStringLiteral("Zeta.txt")), "WORD");
    FifWrite(at(QStringLiteral("zeta.TXT")), "word");
    FifWrite(at(QStringLiteral("bin.dat")), QByteArray("word\0", 5));
    FifWrite(at(QStringLiteral("pic.png")), "word");
    FifWrite(at(QStringLiteral("a/x/y/z/deep.txt")), "a word deep down");
    FifWrite(at(QStringLiteral("B/b.txt")), "word");
    // 24 folders named folder0, Folder1, ... with the first letter's case alternating, 6 files
    // each; odd k hold "word", so 3 matches per folder, 72 in all.
    for (int f = 0; f < 24; ++f)
        for (int k = 0; k < 6; ++k)
            FifWrite(at(QStringLiteral("%1older%2/%3.txt").arg(f % 2 ? u'F' : u'f').arg(f).arg(k)),
                     k % 2 ? QByteArray("word") : QByteArray("none"));
    ASSERT_EQ(::symlink("a", QFile::encodeName(at(QStringLiteral("linkdir"))).constData()), 0);
    ASSERT_EQ(::symlink("B/b.txt", QFile::encodeName(at(QStringLiteral("alias.txt"))).constData()), 0);
    ASSERT_EQ(::mkfifo(QFile::encodeName(at(QStringLiteral("pipe.txt"))).constData(), 0644), 0);

    int excluded = 0;
    QStringList listed;
    // The reference listing: each run below must deliver exactly these paths in this order, and
    // excluded, the number of files the listing leaves out, must equal run.Omitted().
    ListFiles(root, QString(), true, {}, QDateTime(), true, excluded, true, listed, nullptr);
    ASSERT_TRUE(listed.contains(at(QStringLiteral("README"))) && listed.contains(at(QStringLiteral("Readme"))));
    // The link to folder a is listed, if at all, without its contents: no path may go on below
    // linkdir.
    for (const QString &f : std::as_const(listed))
        ASSERT_FALSE(f.startsWith(at(QStringLiteral("linkdir/")))) << f.toStdString();

    TFifOptions o;
    o.Folder = root;
    o.Search = QStringLiteral("word");
    // One worker up to more workers than there are folders; the delivery order must not depend on
    // the count.
    for (int workers : {1, 3, 8, 32}) {
        TFindInFilesRun run;
        const TFifDelivery d = FifRunWith(o, workers, run);
        EXPECT_EQ(d.Order, listed) << workers << " workers";
        EXPECT_EQ(run.Listed(), listed.size()) << workers;
        EXPECT_EQ(run.Omitted(), excluded) << workers; // the picture
        auto result = [&](const char *Name) { return d.Results.at(at(QString::fromLatin1(Name))); };
        EXPECT_EQ(result("pipe.txt").State, TFifFileState::NotRegular);
        EXPECT_EQ(result("bin.dat").State, TFifFileState::Binary);
        EXPECT_EQ(result("bin.dat").MatchCount, 0);
        EXPECT_EQ(result("Readme").MatchCount, 2);
        EXPECT_EQ(result("Zeta.txt").MatchCount, 1);
        EXPECT_EQ(result("alias.txt").MatchCount, 1);
        EXPECT_EQ(result("a/x/y/z/deep.txt").MatchCount, 1);
        int matches = 0;
        for (const auto &[name, r] : d.Results)
            matches += r.MatchCount;
        // README 1, Readme 2, Zeta.txt 1 (caseless "WORD"), zeta.TXT 1, deep.txt 1, B/b.txt 1 and
        // alias.txt 1 through the link, plus the 72 in the numbered folders: 80; bin.dat adds 0.
        EXPECT_EQ(matches, 1 + 2 + 1 + 1 + 1 + 1 + 1 + 24 * 3) << workers;
    }

    // The project scope's filters leave files out as the walk meets them.
    o.ExcludeFilters = QStringList{QStringLiteral("Folder1/*.*"), QStringLiteral("a/x/*.txt")};
    // The expected order is the listing passed through RemoveFilteredPaths with the same filters
    // and base; ASSERT_LT makes sure the filters remove at least one file, and each removed file
    // is counted in Omitted.
    o.ExcludeBase = root;
    QStringList filtered = listed;
    RemoveFilteredPaths(filtered, o.ExcludeFilters, o.ExcludeBase);
    ASSERT_LT(filtered.size(), listed.size());
    TFindInFilesRun run;
    EXPECT_EQ(FifRunWith(o, 8, run).Order, filtered);
    EXPECT_EQ(run.Omitted(), excluded + int(listed.size() - filtered.size()));
}

// A cancel stops the walk and the reading; every file finished by then is
// delivered, in list order, also after one that was never read.
TEST(FindInFiles, ACancelledRunDeliversEveryFinishedFileInListOrder)
{
    // 40 one-word files f00 to f39 and two workers; AfterRead records every read and holds f00's
    // worker until the run is cancelled (at most 20 s).
    QTemporaryDir dir;
    for (int i = 0; i < 40; ++i)
        FifWrite(dir.filePath(QStringLiteral("f%1.txt").arg(i, 2, 10, QLatin1Char('0'))), "word");
    const QString first = dir.filePath(QStringLiteral("f00.txt"));
    QStringList listed;
    int excluded = 0;
    ListFiles(dir.path(), QString(), true, {}, QDateTime(), true, excluded, true, listed, nullptr);

    std::mutex lock;
    std::condition_variable changed;
    QStringList read;
    TFindInFilesRun run;
    TFifOptions o;
    o.Folder = dir.path();
    o.Search = QStringLiteral("word");
    // The first file is held until the cancel; the other worker goes on.
    o.AfterRead = [&](const QString &File) {
        std::unique_lock<std::mutex> g(lock);
        read << File;
        changed.notify_all();
        if (File == first)
            changed.wait_for(g, std::chrono::seconds(20), [&] { return run.Cancelled(); });
    };
    run.Start(o, 2);
    {
        // Wait until the other worker has read what it will read.
        std::unique_lock<std::mutex> g(lock);
        // seen starts at -1 so the loop runs at least once; it ends when a 300 ms wait brings no
        // new read and f00 is among the reads.
        qsizetype seen = -1;
        while (seen != read.size() || !read.contains(first)) {
            seen = read.size();
            changed.wait_for(g, std::chrono::milliseconds(300));
        }
    }
    {
        // Cancel and notify under the lock the held worker waits on, so its predicate
        // run.Cancelled() is checked again and the wake-up cannot fall between its check and its
        // wait.
        std::lock_guard<std::mutex> g(lock);
        run.Cancel();
        changed.notify_all();
    }
    QStringList delivered;
    auto take = [&](const TFifFileResult &R) {
        EXPECT_EQ(R.MatchCount, 1) << R.FileName.toStdString();
        delivered << R.FileName;
    };
    while (run.Poll(take)) {
    }
    run.Wait();
    run.Poll(take);
    // Results must come in listing order, exactly the files that were read must be delivered
    // (compared sorted), f00 first although it finished after the others, and neither all nor only
    // one of the files.
    EXPECT_TRUE(InOrderOf(delivered, listed)) << delivered.join(u' ').toStdString();
    QStringList readSorted = read;
    std::sort(readSorted.begin(), readSorted.end());
    QStringList deliveredSorted = delivered;
    std::sort(deliveredSorted.begin(), deliveredSorted.end());
    EXPECT_EQ(deliveredSorted, readSorted);
    EXPECT_LT(delivered.size(), listed.size()); // the files queued behind the held one stay unread
    EXPECT_EQ(delivered.value(0), first);
    EXPECT_GT(delivered.size(), 1);

    // A cancel while many folders are still to be walked ends the run too.
    QTemporaryDir wide;
    // 300 folders of one file each; cancelling straight after Start must still let Poll return
    // false and Wait return, and whatever came through must be in listing order.
    for (int f = 0; f < 300; ++f)
        FifWrite(wide.filePath(QStringLiteral("d%1/x.txt").arg(f)), "word");
    TFifOptions w;
    w.Folder = wide.path();
    w.Search = QStringLiteral("word");
    TFindInFilesRun stopped;
    stopped.Start(w, 4);
    stopped.Cancel();
    QStringList some;
    while (stopped.Poll([&](const TFifFileResult &R) { some << R.FileName; })) {
    }
    stopped.Wait();
    stopped.Poll([&](const TFifFileResult &R) { some << R.FileName; });
    QStringList all;
    ListFiles(wide.path(), QString(), true, {}, QDateTime(), true, excluded, true, all, nullptr);
    EXPECT_TRUE(InOrderOf(some, all));
}

// A UTF-8 file's bytes are searched before it is decoded; that search may
// let a file through that holds no match but never drops one the search of
// the decoded text finds: letters that lower-case to ASCII, byte-order
// marks, other encodings, line breaks in a plain text, \C, empty matches.
TEST(FindInFiles, TheByteSearchNeverDropsAMatchOfTheText)
{
    // Each case names what the byte search must not lose: letters outside ASCII whose lower case
    // is ASCII (the Kelvin sign against "king"), a UTF-8 mark before "^", files that are not
    // UTF-8, a plain LF against a CR LF, "\C", and patterns that match empty text. Count is what
    // the search of the decoded text finds.
    const struct {
        const char *Name;
        QByteArray Bytes;
        const char *Search;
        bool Regex, MatchCase;
        int Count;
    } cases[] = {
        {"Kelvin sign for k", "the \xE2\x84\xAA" "ing", "king", false, false, 1},
        {"capital I with dot for i", "an \xC4\xB0" "d", "id", false, false, 1},
        {"caseless ASCII beside other letters", "caf\xC3\xA9 WORD", "word", false, false, 1},
        {"caseless ASCII, none there", "caf\xC3\xA9 ward", "word", false, false, 0},
        {"case-sensitive", "word Word", "Word", false, true, 1},
        {"case-sensitive, other letters", "\xD0\xA1\xD0\xBB\xD0\xBE\xD0\xB2\xD0\xBE", "\xD0\xA1\xD0\xBB", false, true,
         1},
        {"Cyrillic caseless regex", "\xD0\x9F\xD0\xA0\xD0\x98", "\xD0\xBF\xD1\x80\xD0\xB8", true, false, 1},
        {"UTF-8 mark before an anchor", "\xEF\xBB\xBF" "function f", "^function", true, true, 1},
        {"UTF-8 mark, caseless plain", "\xEF\xBB\xBF" "Word", "WORD", false, false, 1},
        {"Latin-1, case-sensitive", "caf\xE9", "caf\xC3\xA9", false, true, 1},
        {"Latin-1, caseless", "CAF\xC9", "caf\xC3\xA9", false, false, 1},
        {"Latin-1, regex", "caf\xE9!", "f\\x{e9}!", true, false, 1},
        {"UTF-16 with its mark", QByteArray("\xFF\xFEw\0o\0r\0d\0", 10), "word", false, false, 1},
        {"bad UTF-8", "\xC3(word\xFF", "word", true, false, 1},
        {"plain text across a CR LF", "a\r\nb", "a\nb", false, true, 1},
        {"regex across a CR LF", "word\r\nnext", "word\\r?\\nnext", true, false, 1},
        {"single code unit", "word", "w\\Crd", true, false, 1},
        {"empty alternative", "aaa word", "x*|word", true, false, 1},
        {"only empty matches", "aaa", "x*", true, false, 0},
        {"nothing", "some text", "xyz", true, false, 0},
    };
    for (const auto &c : cases) {
        QTemporaryDir dir;
        FifWrite(dir.filePath(QStringLiteral("f.txt")), c.Bytes);
        TFifOptions o;
        o.Folder = dir.path();
        o.Search = QString::fromUtf8(c.Search);
        o.RegExpr = c.Regex;
        o.MatchCase = c.MatchCase;
        EXPECT_EQ(FifRun(o)[QStringLiteral("f.txt")].MatchCount, c.Count) << c.Name;
        // Replace All counts what a replacement in the decoded text counts
        // (empty matches too).
        o.Type = TSearchType::stReplaceAll;
        o.Replace = QStringLiteral("R");
        const TEncoding *encoding = nullptr;
        bool detected = false;
        int replacements = 0;
        const QString text = DecodeBytesToText(c.Bytes, encoding, detected, 0, true);
        const QString lineBreak = text.contains(QStringLiteral("\r\n")) ? QStringLiteral("\r\n") : QStringLiteral("\n");
        TFifMatcher(o).ReplaceText(text, lineBreak, replacements);
        EXPECT_GE(replacements, c.Count) << c.Name;
        EXPECT_EQ(FifRun(o)[QStringLiteral("f.txt")].MatchCount, replacements) << c.Name << " (Replace All)";
    }
}

// A worker keeps the folder of the last file open and opens the next file
// of that folder by its name; a folder removed and made anew in the
// meantime is read through its path again.
TEST(FindInFiles, AHeldFolderReadsEachFileOfItsPath)
{
    // One TFifOpenFolder is reused for every read, moving between folders a and b and back; a
    // missing file gives Unreadable. Removing and remaking a checks that the file is read through
    // its path again: y.txt must show its new four words.
    QTemporaryDir dir;
    const QString a = dir.filePath(QStringLiteral("a")), b = dir.filePath(QStringLiteral("b"));
    FifWrite(a + QStringLiteral("/x.txt"), "word");
    FifWrite(a + QStringLiteral("/y.txt"), "word word");
    FifWrite(b + QStringLiteral("/x.txt"), "word word word");
    TFifOptions o;
    o.Folder = dir.path();
    o.Search = QStringLiteral("word");
    const TFifMatcher matcher(o);
    TFifOpenFolder held;
    const struct {
        const char *File;
        int Count;
    } reads[] = {{"a/x.txt", 1}, {"a/y.txt", 2}, {"b/x.txt", 3}, {"a/x.txt", 1}, {"a/missing.txt", -1}};
    for (const auto &r : reads) {
        const TFifFileResult got = matcher.Process(dir.filePath(QString::fromLatin1(r.File)), held);
        if (r.Count < 0) {
            EXPECT_EQ(got.State, TFifFileState::Unreadable) << r.File;
            continue;
        }
        EXPECT_EQ(got.State, TFifFileState::Searched) << r.File;
        EXPECT_EQ(got.MatchCount, r.Count) << r.File;
    }
    ASSERT_TRUE(QDir(a).removeRecursively());
    FifWrite(a + QStringLiteral("/y.txt"), "word word word word");
    EXPECT_EQ(matcher.Process(a + QStringLiteral("/y.txt"), held).MatchCount, 4);
}

// Replace All of a plain text writes what the replacement in the decoded
// text writes, whether it replaces the bytes as read (UTF-8 text, ASCII
// replacement) or the text.
TEST(FindInFiles, ReplaceAllOfAPlainTextWritesAsTheTextReplacementWould)
{
    // "no overlaps": "aa" in "aaaaa" matches at 0 and 2, leaving the last "a", so "xxa" with 2.
    // "case kept": PreserveCase turns "text" into Text, TEXT and text after each match. "a letter
    // outside ASCII in ASCII text": the result holds é as the single byte E9, not its two UTF-8
    // bytes. "a line break": the LF of the search matches the file's CR LF.
    const struct {
        const char *Name;
        QByteArray Bytes;
        const char *Search, *Replace;
        bool MatchCase, WholeWord, PreserveCase;
        QByteArray Expected;
        int Count;
    } cases[] = {
        {"caseless", "a word WORD Word", "WoRd", "x", false, false, false, "a x x x", 3},
        {"no overlaps", "aaaaa", "aa", "x", true, false, false, "xxa", 2},
        {"a longer replacement", "abab", "ab", "abab", true, false, false, "abababab", 2},
        {"after a UTF-8 mark", "\xEF\xBB\xBF" "Word \xC3\xA9 word", "word", "T", false, false, false,
         "\xEF\xBB\xBF" "T \xC3\xA9 T", 2},
        {"other letters stay", "\xD0\xA1 word \xD0\xA1", "word", "W", true, false, false, "\xD0\xA1 W \xD0\xA1", 1},
        {"case kept", "Word WORD word", "word", "text", false, false, true, "Text TEXT text", 3},
        {"whole words", "words word sword", "word", "X", true, true, false, "words X sword", 1},
        {"a letter outside ASCII in ASCII text", "cafe", "e", "\xC3\xA9", true, false, false, "caf\xE9", 1},
        {"the Kelvin sign", "\xE2\x84\xAA" "ing king", "king", "Q", false, false, false, "Q Q", 2},
        {"a line break", "a\r\nb", "a\nb", "c", true, false, false, "c", 1},
    };
    for (const auto &c : cases) {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("f.txt"));
        FifWrite(file, c.Bytes);
        TFifOptions o;
        o.Folder = dir.path();
        o.Search = QString::fromUtf8(c.Search);
        o.Replace = QString::fromUtf8(c.Replace);
        o.MatchCase = c.MatchCase;
        o.WholeWord = c.WholeWord;
        o.PreserveCase = c.PreserveCase;
        o.Type = TSearchType::stReplaceAll;
        const TFifFileResult r = FifRun(o)[QStringLiteral("f.txt")];
        // Every case has a match and a writable file, so each must be reported Written with the
        // expected count and bytes.
        EXPECT_EQ(r.State, TFifFileState::Written) << c.Name;
        EXPECT_EQ(r.Replacements, c.Count) << c.Name;
        EXPECT_EQ(FifRead(file), c.Expected) << c.Name;
    }
}
