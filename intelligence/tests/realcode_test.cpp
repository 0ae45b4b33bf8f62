// The parsers over real code from Debian's packages (scripts/lib.sh installs
// the JavaScript ones and unpacks WordPress and phpMyAdmin under the build
// folder, see vellumo_realcode):
// - every script of jQuery, Bootstrap 5, lodash, TypeScript and d3 that
//   acorn parses ends with its braces paired (depth 0);
// - the names of their functions, methods and classes equal those
//   universal-ctags finds (it calls a function with a prototype a class;
//   its names of anonymous functions are left out), but for the
//   differences listed in data/ctags-js-differences.txt;
// - every class, interface, trait, enum, function and method PHP's own
//   tokenizer finds in WordPress and phpMyAdmin is among the parser's items.
// A test whose packages or tools are missing is skipped with the reason.
#include "jsparser.h"
#include "phpparser.h"
#include "textfile.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The source tree's root, three folders above the test data folder. Tools run with it as their
// working folder, and the acorn package and helper scripts are looked up under it.
const QString SourceRoot = QDir::cleanPath(QStringLiteral(TEST_DATA_DIR "/../../.."));

// Where the packages named in the skip message install their scripts.
const QStringList ScriptFolders = {
    QStringLiteral("/usr/share/javascript/jquery"), QStringLiteral("/usr/share/javascript/bootstrap5/js"),
    QStringLiteral("/usr/share/nodejs/lodash"),     QStringLiteral("/usr/share/nodejs/typescript/lib"),
    QStringLiteral("/usr/share/nodejs/d3"),
};

// Gathers, recursively, the files under every folder whose names match Pattern. Symbolic links are
// left out, and the list is sorted so its order, and the failure reports built from it, don't
// depend on directory order.
QStringList FilesUnder(const QStringList &Folders, const QString &Pattern)
{
    QStringList files;
    for (const QString &folder : Folders) {
        QDirIterator it(folder, {Pattern}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString f = it.next();
            if (!QFileInfo(f).isSymLink())
                files << f;
        }
    }
    files.sort();
    return files;
}

// Runs Program with Args; its standard output, or an empty string with Error set.
QString RunTool(const QString &Program, const QStringList &Args, QString &Error)
{
    // Waits up to 600000 ms, ten minutes. A timeout, a crash and a non-zero exit code all count as
    // failure. Error is only written on failure, so callers pass it empty and test it with
    // isEmpty.
    QProcess p;
    p.setWorkingDirectory(SourceRoot);
    p.start(Program, Args);
    if (!p.waitForFinished(600000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        // Only the first 500 characters of standard error go into the message.
        Error = Program + QStringLiteral(": ") + QString::fromUtf8(p.readAllStandardError()).left(500);
        return {};
    }
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Writes one path per line with a final newline, replacing any earlier content. False means the
// file couldn't be opened.
bool WriteList(const QString &Path, const QStringList &Lines)
{
    QFile f(Path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    f.write((Lines.join(u'\n') + u'\n').toUtf8());
    return true;
}

// The scripts of the packages acorn accepts (as a script or a module).
QStringList AcornScripts(const QTemporaryDir &Tmp, QString &Skip)
{
    // Fewer than 100 scripts in all folders is taken to mean the packages are absent. Node and
    // acorn are checked next, then the full list goes to a file the node helper reads.
    const QStringList all = FilesUnder(ScriptFolders, QStringLiteral("*.js"));
    if (all.size() < 100) {
        Skip = QStringLiteral("the scripts of libjs-jquery, libjs-bootstrap5, node-lodash, node-typescript and node-d3 "
                              "are not installed (scripts/lib.sh)");
        return {};
    }
    if (QStandardPaths::findExecutable(QStringLiteral("node")).isEmpty()
        || !QFileInfo::exists(SourceRoot + QStringLiteral("/node_modules/acorn/package.json"))) {
        Skip = QStringLiteral("node or the npm package acorn is missing (npm ci in the source tree)");
        return {};
    }
    // The list file sits in the caller's temporary folder and goes away with it.
    const QString list = Tmp.filePath(QStringLiteral("all.txt"));
    if (!WriteList(list, all)) {
        Skip = QStringLiteral("cannot write ") + list;
        return {};
    }
    QString error;
    // Each non-empty line the helper prints is taken as a script path. If it prints none, the
    // result is empty while Skip stays empty.
    const QString out = RunTool(QStringLiteral("node"),
                            {SourceRoot + QStringLiteral("/bench/node/acorn-parse.mjs"), list, QStringLiteral("--filter")},
                            error);
    if (!error.isEmpty()) {
        Skip = error;
        return {};
    }
    return out.split(u'\n', Qt::SkipEmptyParts);
}

// Drops the leading "/usr/share/" (eleven characters), so "/usr/share/nodejs/d3/x.js" becomes
// "nodejs/d3/x.js". This is the form used on both sides of the comparison and in the differences
// file. Other paths come back unchanged.
QString Relative(const QString &Path)
{
    return Path.startsWith(QStringLiteral("/usr/share/")) ? Path.mid(11) : Path;
}

// Walks the item tree depth first. Classes always count, and functions and methods count unless
// their name is literally "function". Entries are "path<TAB>name" in a set, so a name repeated in
// one file counts once.
void CollectJsNames(const QString &File, const TPArrJsItems &Items, QSet<QString> &Out)
{
    for (const auto &i : Items) {
        if (i->ItemType == TJsItemType::jitClass
            || ((i->ItemType == TJsItemType::jitFunction || i->ItemType == TJsItemType::jitMethod)
                && i->Name != u"function"))
            Out.insert(Relative(File) + u'\t' + i->Name);
        CollectJsNames(File, i->Childs, Out);
    }
}

// An unreadable file gives an empty list. Empty lines and lines starting with "#" are left out.
QStringList ReadLines(const QString &Path)
{
    QFile f(Path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QStringList lines;
    for (const QByteArray &l : f.readAll().split('\n'))
        if (!l.isEmpty() && !l.startsWith('#'))
            lines << QString::fromUtf8(l);
    return lines;
}

} // namespace

// Each script starts at depth 0, and the parser leaves in level the brace depth it ended at. Any
// file not back at 0 is reported with that depth.
TEST(RealCode, ScriptsEndWithTheirBracesPaired)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    QString skip;
    const QStringList scripts = AcornScripts(tmp, skip);
    if (scripts.isEmpty())
        GTEST_SKIP() << skip.toStdString();
    QStringList broken;
    for (const QString &file : scripts) {
        TPArrJsItems items;
        int level = 0;
        ParseJavaScriptItems(TryReadTextFile(file), false, level, false, file, false, items);
        if (level != 0)
            broken << QStringLiteral("%1 (depth %2)").arg(file).arg(level);
    }
    // More than 500 scripts are required, so a run where the filter dropped most files still
    // fails.
    EXPECT_GT(scripts.size(), 500);
    // Only the first 30 files are listed; the count shows how many there were.
    EXPECT_TRUE(broken.isEmpty()) << broken.size() << " of " << scripts.size() << ":\n"
                                  << broken.mid(0, 30).join(u'\n').toStdString();
}

TEST(RealCode, ScriptNamesAgreeWithCtags)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    QString skip;
    const QStringList scripts = AcornScripts(tmp, skip);
    if (scripts.isEmpty())
        GTEST_SKIP() << skip.toStdString();
    if (QStandardPaths::findExecutable(QStringLiteral("ctags")).isEmpty())
        GTEST_SKIP() << "universal-ctags is not installed (scripts/lib.sh)";
    QSet<QString> ours;
    for (const QString &file : scripts) {
        TPArrJsItems items;
        int level = 0;
        ParseJavaScriptItems(TryReadTextFile(file), false, level, false, file, false, items);
        CollectJsNames(file, items, ours);
    }
    const QString list = tmp.filePath(QStringLiteral("list.txt"));
    ASSERT_TRUE(WriteList(list, scripts));
    QString error;
    // -L reads the paths from the list file. The cross-reference format prints path, kind and name
    // separated by tabs, which the loop below splits.
    const QString out = RunTool(QStringLiteral("ctags"),
                            {QStringLiteral("-L"), list, QStringLiteral("--languages=JavaScript"),
                             QStringLiteral("--kinds-JavaScript=cfgm"), QStringLiteral("-x"),
                             QStringLiteral("--_xformat=%F\t%K\t%N")},
                            error);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    QSet<QString> peer;
    // Lines without exactly three fields are skipped and anonymous names are dropped. The kind
    // field is ignored, so entries take the same "path<TAB>name" form as ours.
    for (const QString &line : out.split(u'\n', Qt::SkipEmptyParts)) {
        QStringList f = line.split(u'\t');
        if (f.size() != 3)
            continue;
        if (!f[2].startsWith(QStringLiteral("AnonymousFunction")))
            peer.insert(Relative(f[0]) + u'\t' + f[2]);
    }
    // Each difference carries the side that has the name, "ours" or "ctags". The sorted list is
    // what the known-differences file holds.
    QStringList differences;
    for (const QString &s : ours - peer)
        differences << QStringLiteral("ours\t") + s;
    for (const QString &s : peer - ours)
        differences << QStringLiteral("ctags\t") + s;
    differences.sort();
    const QString known = QStringLiteral(TEST_DATA_DIR "/ctags-js-differences.txt");
    // With this variable set, the test rewrites the known file instead of checking it. The "#"
    // header lines are kept and the current differences follow them.
    if (qEnvironmentVariableIsSet("VELLUMO_REGEN_GOLDEN")) {
        QStringList head;
        QFile f(known);
        if (f.open(QIODevice::ReadOnly))
            for (const QByteArray &l : f.readAll().split('\n'))
                if (l.startsWith('#'))
                    head << QString::fromUtf8(l);
        ASSERT_TRUE(WriteList(known, head + differences)); // fold the big files by hand
        return;
    }
    // A difference is explained when the file holds it exactly, or when a file line ending in "*"
    // is a prefix of it.
    const QStringList knownLines = ReadLines(known);
    const QSet<QString> expected(knownLines.begin(), knownLines.end());
    QStringList folded; // "side<TAB>path<TAB>" of lines ending in "*"
    for (const QString &k : expected)
        if (k.endsWith(u'*'))
            folded << k.chopped(1);
    // Example: a line "ctags<TAB>nodejs/d3/x.js<TAB>*" becomes the prefix
    // "ctags<TAB>nodejs/d3/x.js<TAB>", which covers every name only ctags finds in that file.
    QStringList unexplained;
    for (const QString &d : differences)
        if (!expected.contains(d)
            && std::none_of(folded.begin(), folded.end(), [&](const QString &f) { return d.startsWith(f); }))
            unexplained << d;
    // More than 1000 ctags names are required, so an empty or cut-short ctags run can't pass.
    EXPECT_GT(peer.size(), 1000);
    EXPECT_TRUE(unexplained.isEmpty()) << unexplained.size() << " differences not in " << known.toStdString() << ":\n"
                                       << unexplained.mid(0, 40).join(u'\n').toStdString();
}

TEST(RealCode, NoPhpDeclarationIsMissing)
{
    QStringList roots;
    // Each application is taken once, from the first base that holds it. A copy under /usr/share
    // wins over the unpacked one, and at most two roots are kept.
    for (const QString &base : {QStringLiteral("/usr/share"), QStringLiteral(REALCODE_DIR "/usr/share")})
        for (const QString &app : {QStringLiteral("wordpress"), QStringLiteral("phpmyadmin")})
            if (QFileInfo(base + u'/' + app).isDir() && roots.size() < 2
                && !std::any_of(roots.begin(), roots.end(), [&](const QString &r) { return r.endsWith(app); }))
                roots << base + u'/' + app;
    if (roots.isEmpty())
        GTEST_SKIP() << "WordPress and phpMyAdmin are not unpacked in " REALCODE_DIR " (vellumo_realcode in scripts/lib.sh)";
    if (QStandardPaths::findExecutable(QStringLiteral("php")).isEmpty())
        GTEST_SKIP() << "php-cli is not installed";
    const QStringList files = FilesUnder(roots, QStringLiteral("*.php"));
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QString list = tmp.filePath(QStringLiteral("php.txt"));
    ASSERT_TRUE(WriteList(list, files));
    QString error;
    // The helper's output is read one declaration per line; the text before the first tab keys the
    // map and the rest is stored under it.
    const QString out =
        RunTool(QStringLiteral("php"), {SourceRoot + QStringLiteral("/scripts/tools/php-declarations.php"), list}, error);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    QHash<QString, QSet<QString>> wanted; // file -> "kind<TAB>name"
    int declarations = 0;
    for (const QString &line : out.split(u'\n', Qt::SkipEmptyParts)) {
        const qsizetype tab = line.indexOf(u'\t');
        wanted[line.left(tab)].insert(line.mid(tab + 1));
        ++declarations;
    }
    QStringList missing;
    // Only files the helper reported are parsed, one at a time.
    for (auto it = wanted.cbegin(); it != wanted.cend(); ++it) {
        TPhpItems items;
        ParsePhpItems(TryReadTextFile(it.key()), false, false, items);
        QSet<QString> found;
        for (const TPhpItem &i : items) {
            // Only class and function items count, so found holds nothing but "class<TAB>" and
            // "function<TAB>" entries; any other kind word in the helper's output can't be
            // matched.
            if (i.ItemType != pitClass && i.ItemType != pitFunction)
                continue;
            // The namespace is cut at the last backslash, so "A\\B\\c" gives "c". With no
            // backslash, lastIndexOf gives -1 and the whole name stays. A leading "&" is dropped
            // as well.
            QString name = i.Name.mid(i.Name.lastIndexOf(u'\\') + 1);
            if (name.startsWith(u'&'))
                name.remove(0, 1);
            found.insert((i.ItemType == pitClass ? QStringLiteral("class\t") : QStringLiteral("function\t")) + name);
        }
        // Only declarations the parser lacks are reported; items it finds beyond the helper's list
        // are not checked.
        for (const QString &d : it.value() - found)
            missing << it.key() + u'\t' + d;
    }
    missing.sort();
    // Lower bounds on files and declarations make a run that found too little fail.
    EXPECT_GT(files.size(), 1000);
    EXPECT_GT(declarations, 10000);
    EXPECT_TRUE(missing.isEmpty()) << missing.size() << " of " << declarations << ":\n"
                                   << missing.mid(0, 40).join(u'\n').toStdString();
}
