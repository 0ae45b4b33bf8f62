// "Copy All as Text" of the result tree, compared with golden files
// (tests/data/copytext/NAME.txt, the exact bytes with their CR LF line
// breaks; the fixture's folder written as "<root>"). A run over a small tree
// made here fills the tree as the Messages panel does. scripts/regen-golden-
// navigation records the generated files again from the current code; the
// files of the cases marked by hand were written and checked by hand and are
// never recorded.
#include "findinfiles.h"
#include "outputtree.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

const QString GoldenDir = QStringLiteral(TEST_DATA_DIR "/copytext");

void GoldenWrite(const QString &Path, const QByteArray &Bytes)
{
    QDir().mkpath(QFileInfo(Path).absolutePath());
    QFile f(Path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(Bytes);
}

// A site with LF, CR LF and UTF-16 files, a long line (cut fragments), a
// match across a line break, non-ASCII text, TABs and to-do comments.
void MakeSite(const QString &Root)
{
    GoldenWrite(Root + QStringLiteral("/index.html"),
                "<!DOCTYPE html>\n<p>A word, a Word and a swordsman.</p>\n"
                "<p>\tTabbed word\there</p>\n<p>\xC3\x9C" "bung word \xE2\x80\x94 fertig</p>\n"
                "<!-- TODO: fill the footer -->\n");
    GoldenWrite(Root + QStringLiteral("/css/site.css"),
                "/* FIXME: colours */\r\nbody { font: word; }\r\n.word-wrap { }\r\n/* last word\r\nline */\r\n");
    GoldenWrite(Root + QStringLiteral("/js/app.js"),
                "// todo: lower case is no marker\n"
                "function word() { return 1; } // CHANGED: returns a number\n"
                "// TODO: last line without a break, word");
    GoldenWrite(Root + QStringLiteral("/lib/vendor.min.js"),
                QByteArray(150, 'x') + " word " + QByteArray(250, 'y') + " WORD " + QByteArray(150, 'z') + "\n");
    QByteArray utf16("\xFF\xFE", 2);
    for (const char16_t c : u"Notes: word\r\nTODO: read the notes\r\n")
        if (c)
            utf16 += QByteArray(reinterpret_cast<const char *>(&c), 2);
    GoldenWrite(Root + QStringLiteral("/notes.txt"), utf16);
    GoldenWrite(Root + QStringLiteral("/empty.txt"), "");
}

struct TGoldenCase
{
    const char *Name;
    const char *Search;
    bool RegExpr, MatchCase, WholeWord, Detailed, Todo;
    bool ByHand; // the golden file was written and checked by hand
};

const TGoldenCase GoldenCases[] = {
    {"literal-detailed", "word", false, false, false, true, false, false},
    {"literal-summary", "word", false, false, false, false, false, false},
    {"whole-word-case", "Word", false, true, true, true, false, false},
    {"regex-across-lines", "word\\r?\\n\\w+", true, false, false, true, false, false},
    {"todo", nullptr, true, true, false, false, true, false},
    {"hand-css-only", "word", false, true, true, true, false, true},
};

// The tree as the panel fills it, and its copy text with the root as "<root>".
QByteArray CopyAllOf(const QString &Root, const TGoldenCase &C, const QString &Masks = {})
{
    TFifOptions o;
    o.Folder = Root;
    o.Masks = Masks;
    o.Search = C.Todo ? DefaultTodoPattern() : QString::fromUtf8(C.Search);
    o.RegExpr = C.RegExpr;
    o.MatchCase = C.MatchCase;
    o.WholeWord = C.WholeWord && WholeWordEligible(o.Search);
    o.Detailed = C.Detailed;
    o.Todo = C.Todo;
    TOutputTreeModel model;
    model.Reset(C.Todo ? TOutputPaneItems::opiTodo : TOutputPaneItems::opiFindResults);
    RunFindInFiles(o, [&](const TFifFileResult &R) {
        if (R.MatchCount == 0)
            return;
        if (C.Todo)
            model.AddTodo(R.FileName, R.Matches);
        else
            model.AddFile(R.FileName, R.Matches, R.MatchCount, C.Detailed, false, 4);
    });
    if (C.Todo)
        model.RemoveEmptyGroups();
    return model.CopyAllText().replace(Root, QStringLiteral("<root>")).toUtf8();
}

QByteArray GoldenRead(const QString &Path)
{
    QFile f(Path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

TEST(CopyTextGolden, EveryCaseEqualsItsGoldenFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    MakeSite(dir.path());
    const bool regen = qEnvironmentVariableIsSet("VELLUMO_REGEN_GOLDEN");
    for (const TGoldenCase &c : GoldenCases) {
        SCOPED_TRACE(c.Name);
        const QString golden = GoldenDir + u'/' + QString::fromLatin1(c.Name) + QStringLiteral(".txt");
        const QByteArray got = CopyAllOf(dir.path(), c, c.ByHand ? QStringLiteral("*.css") : QString());
        if (regen && !c.ByHand) {
            GoldenWrite(golden, got);
            continue;
        }
        ASSERT_TRUE(QFileInfo::exists(golden)) << "scripts/regen-golden-navigation records it";
        EXPECT_EQ(got.toStdString(), GoldenRead(golden).toStdString());
    }
}
