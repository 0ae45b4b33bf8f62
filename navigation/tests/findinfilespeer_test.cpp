// Find in files beside ripgrep and GNU grep on real code: Debian's WordPress,
// phpMyAdmin and MediaWiki (PHP) and Python's standard library, unpacked
// under the build folder by vellumo_realcode (scripts/lib.sh), and a small
// tree of tricky files made here.
// - the number of matches of every file equals what
//   `rg -uu --count-matches --iglob MASK` counts (`-F` for a literal, else
//   `-P`; `-i` unless case sensitive; `-U --multiline-dotall` for a pattern
//   that crosses lines; `--crlf` for a regular expression, whose "$" ends a
//   line before a CR LF as in the editor);
// - whole words equal rg's `(?<![0-9A-Za-z])WORD(?![0-9A-Za-z])`: the
//   underscore is no word character here;
// - the total of a single-line pattern equals the lines of
//   `LC_ALL=C grep -rPo`.
// A test whose trees or programs are missing is skipped with the reason.
#include "findinfiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>

namespace {

const QString RealCode = QStringLiteral(REALCODE_DIR);

struct TPeerCase
{
    const char *Name;
    const char *Mask;
    const char *Pattern;
    bool RegExpr;
    bool MatchCase;
    bool WholeWord;
    bool MultiLine;
    const char *RgPattern;   // when rg is given another pattern (whole words)
    const char *GrepPattern; // the single-line total by grep; nullptr: none
};

using TCounts = std::map<QString, int>;

TCounts OurCounts(const QString &Root, const TPeerCase &C, int *Unread = nullptr)
{
    TFifOptions o;
    o.Folder = Root;
    o.Masks = QString::fromLatin1(C.Mask);
    o.Search = QString::fromUtf8(C.Pattern);
    o.RegExpr = C.RegExpr;
    o.MatchCase = C.MatchCase;
    o.WholeWord = C.WholeWord && WholeWordEligible(o.Search);
    o.Detailed = false;
    TCounts out;
    RunFindInFiles(o, [&](const TFifFileResult &R) {
        if (R.MatchCount > 0)
            out[R.FileName] = R.MatchCount;
        if (Unread && R.State == TFifFileState::Unreadable)
            ++*Unread;
    });
    return out;
}

QByteArray RunPeer(const QString &Program, const QStringList &Args, bool CLocale = false)
{
    QProcess p;
    if (CLocale) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
        p.setProcessEnvironment(env);
    }
    p.start(Program, Args);
    p.waitForFinished(300000);
    return p.readAllStandardOutput();
}

TCounts RgCounts(const QString &Rg, const QString &Root, const TPeerCase &C)
{
    QStringList args = {QStringLiteral("-uu"), QStringLiteral("--count-matches"), QStringLiteral("--with-filename"),
                        QStringLiteral("--no-messages"), QStringLiteral("--iglob"), QString::fromLatin1(C.Mask)};
    const bool literal = !C.RegExpr && !C.RgPattern;
    args << (literal ? QStringLiteral("-F") : QStringLiteral("-P"));
    // "$" ends a line before a CR LF too, as in the editor.
    if (!literal)
        args << QStringLiteral("--crlf");
    if (!C.MatchCase)
        args << QStringLiteral("-i");
    if (C.MultiLine)
        args << QStringLiteral("-U") << QStringLiteral("--multiline-dotall");
    args << QStringLiteral("-e") << QString::fromUtf8(C.RgPattern ? C.RgPattern : C.Pattern) << Root;
    TCounts out;
    for (const QByteArray &line : RunPeer(Rg, args).split('\n')) {
        const qsizetype colon = line.lastIndexOf(':');
        if (colon > 0)
            out[QFile::decodeName(line.left(colon))] = line.mid(colon + 1).toInt();
    }
    return out;
}

qint64 GrepTotal(const QString &Grep, const QString &Root, const TPeerCase &C)
{
    QStringList args = {QStringLiteral("-rPoI"), QStringLiteral("--include=%1").arg(QString::fromLatin1(C.Mask))};
    if (!C.MatchCase)
        args << QStringLiteral("-i");
    args << QStringLiteral("-e") << QString::fromUtf8(C.GrepPattern) << Root;
    return RunPeer(Grep, args, true).count('\n');
}

qint64 CountTotal(const TCounts &Counts)
{
    qint64 sum = 0;
    for (const auto &[file, n] : Counts)
        sum += n;
    return sum;
}

// The files whose counts differ, at most a few, for the failure message.
std::string Differences(const TCounts &Ours, const TCounts &Peer)
{
    std::string out;
    int shown = 0;
    auto add = [&](const QString &File, int A, int B) {
        if (shown++ < 8)
            out += "\n  " + File.toStdString() + ": ours " + std::to_string(A) + ", peer " + std::to_string(B);
    };
    for (const auto &[file, n] : Ours) {
        const auto it = Peer.find(file);
        const int peer = it == Peer.end() ? 0 : it->second;
        if (peer != n)
            add(file, n, peer);
    }
    for (const auto &[file, n] : Peer)
        if (!Ours.count(file))
            add(file, 0, n);
    if (shown > 8)
        out += "\n  ... " + std::to_string(shown - 8) + " more";
    return out;
}

void CompareWithPeers(const QStringList &Roots, const std::vector<TPeerCase> &Cases)
{
    const QString rg = QStandardPaths::findExecutable(QStringLiteral("rg"));
    const QString grep = QStandardPaths::findExecutable(QStringLiteral("grep"));
    if (rg.isEmpty())
        GTEST_SKIP() << "ripgrep is not installed (scripts/lib.sh installs it)";
    for (const TPeerCase &c : Cases)
        for (const QString &root : Roots) {
            SCOPED_TRACE(std::string(c.Name) + " in " + root.toStdString());
            const TCounts ours = OurCounts(root, c);
            const TCounts peer = RgCounts(rg, root, c);
            EXPECT_GT(CountTotal(peer), 0) << "the pattern finds nothing: the case shows nothing";
            EXPECT_TRUE(ours == peer) << "files with matches: ours " << ours.size() << ", rg " << peer.size()
                                      << Differences(ours, peer);
            if (c.GrepPattern && !grep.isEmpty()) {
                EXPECT_EQ(CountTotal(ours), GrepTotal(grep, root, c));
            }
        }
}

void PeerWrite(const QString &Path, const QByteArray &Bytes)
{
    QDir().mkpath(QFileInfo(Path).absolutePath());
    QFile f(Path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(Bytes);
}

} // namespace

TEST(FindInFilesPeer, PhpTreesCountAsRipgrepAndGrepCount)
{
    QStringList roots;
    for (const char *app : {"wordpress", "phpmyadmin", "mediawiki"}) {
        const QString root = RealCode + QStringLiteral("/usr/share/") + QString::fromLatin1(app);
        if (QFileInfo(root).isDir())
            roots << root;
    }
    if (roots.isEmpty())
        GTEST_SKIP() << "WordPress, phpMyAdmin and MediaWiki are not unpacked in " REALCODE_DIR
                        " (vellumo_realcode in scripts/lib.sh)";
    CompareWithPeers(
        roots,
        {
            {"a literal, any case", "*.php", "array(", false, false, false, false, nullptr, "array\\("},
            {"a literal with a regex character", "*.php", "$this->db", false, true, false, false, nullptr,
             "\\$this->db"},
            {"a case-sensitive word", "*.php", "Exception", false, true, false, false, nullptr, "Exception"},
            {"a regular expression", "*.php", "function \\w+\\(\\$", true, false, false, false, nullptr,
             "function \\w+\\(\\$"},
            {"whole words", "*.php", "null", false, false, true, false, "(?<![0-9A-Za-z])null(?![0-9A-Za-z])",
             "(?<![0-9A-Za-z])null(?![0-9A-Za-z])"},
            {"a doc comment across lines", "*.php", "/\\*\\*.*?\\*/", true, false, false, true, nullptr, nullptr},
            {"a brace on the line after a signature", "*.php", "\\)\\s*\\n\\s*\\{", true, true, false, true, nullptr,
             nullptr},
            {"every file type", "*", "todo", false, false, false, false, nullptr, "todo"},
        });
}

TEST(FindInFilesPeer, PythonLibraryCountsAsRipgrepAndGrepCount)
{
    const QString root = RealCode + QStringLiteral("/usr/lib/python3.11");
    if (!QFileInfo(root).isDir())
        GTEST_SKIP() << "libpython3.11-stdlib is not unpacked in " REALCODE_DIR " (vellumo_realcode in scripts/lib.sh)";
    CompareWithPeers(
        {root},
        {
            {"methods", "*.py", "def \\w+\\(self", true, false, false, false, nullptr, "def \\w+\\(self"},
            {"whole words", "*.py", "self", false, true, true, false, "(?<![0-9A-Za-z])self(?![0-9A-Za-z])",
             "(?<![0-9A-Za-z])self(?![0-9A-Za-z])"},
            {"a case-sensitive word", "*.py", "None", false, true, false, false, nullptr, "None"},
            {"a literal, any case", "*.py", "import", false, false, false, false, nullptr, "import"},
            {"docstrings across lines", "*.py", "\"\"\".*?\"\"\"", true, true, false, true, nullptr, nullptr},
        });
}

// Line breaks, byte-order marks, UTF-16, Latin-1, hidden files and case in
// names: the per-file counts still equal ripgrep's.
TEST(FindInFilesPeer, TrickyFilesCountAsRipgrepCounts)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString root = dir.path();
    PeerWrite(root + QStringLiteral("/lf.php"), "word\nWord word\nsword\n");
    PeerWrite(root + QStringLiteral("/crlf.php"), "word\r\nWord word\r\nno\r\n");
    PeerWrite(root + QStringLiteral("/bom.php"), "\xEF\xBB\xBFword w\xC3\xB6rd word\n");
    PeerWrite(root + QStringLiteral("/utf16.php"), QByteArray("\xFF\xFE", 2) + QByteArray("w\0o\0r\0d\0 \0w\0o\0r\0d\0\n\0", 20));
    PeerWrite(root + QStringLiteral("/latin1.php"), "caf\xE9 word\nword\n");
    PeerWrite(root + QStringLiteral("/.hidden/h.php"), "word\n");
    PeerWrite(root + QStringLiteral("/deep/a/b/c.PHP"), "WORD word\n");
    PeerWrite(root + QStringLiteral("/last.php"), "no break at the end word");
    CompareWithPeers({root}, {
                                 {"a literal, any case", "*.php", "word", false, false, false, false, nullptr, nullptr},
                                 {"a case-sensitive literal", "*.php", "Word", false, true, false, false, nullptr, nullptr},
                                 {"a line end", "*.php", "word$", true, false, false, false, nullptr, nullptr},
                                 {"across a line break", "*.php", "word\\r?\\n\\w+", true, false, false, true, nullptr,
                                  nullptr},
                             });
}
