// Where a document opens in the running program: at its start unless the
// document memory brings back where the user was, and then only inside the
// text and without needless sideways scrolling.
#include "programharness.h"

#include "childform.h"
#include "constants.h"
#include "memorystate.h"

#include "easyedit.h"
#include "easyeditwidget.h"
#include "easysource.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>

namespace {

// A text of Lines lines of about Width characters, each ending in LF.
QByteArray NumberedLines(int Lines, int Width)
{
    QByteArray out;
    for (int i = 0; i < Lines; ++i) {
        QByteArray line = "line " + QByteArray::number(i + 1) + " ";
        while (line.size() < Width)
            line += 'x';
        out += line + '\n';
    }
    return out;
}

// Bytes of exactly Size bytes made of short lines, ending in LF.
QByteArray TextOfSize(qsizetype Size)
{
    QByteArray out;
    int n = 0;
    while (out.size() < Size) {
        QByteArray line = "row " + QByteArray::number(++n) + " abcdefghij\n";
        out += line;
    }
    out.truncate(Size - 1);
    out += '\n';
    return out;
}

} // namespace

// Whatever its size, a file without remembered position opens on its first
// line and column with the first line at the top.
TEST(DocumentOpen, FilesOfEverySizeOpenAtTheirStart)
{
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    struct TCase
    {
        const char *Name;
        qsizetype Size;
    };
    const TCase cases[] = {{"small.txt", 31990}, {"justover.txt", 32010}, {"large.js", 3 * 1024 * 1024}};
    for (const TCase &c : cases) {
        const QString file = h.WriteFile(QString::fromLatin1(c.Name), TextOfSize(c.Size));
        ASSERT_NE(h.Open(file), nullptr) << c.Name;
        EXPECT_EQ(h.Caret(), QPoint(0, 0)) << c.Name;
        EXPECT_EQ(h.Editor()->Editor().WindowLine(), 0) << c.Name;
        // The file's final break still shows as an empty last line.
        const TEasyStrings &lines = h.Active()->EditSource()->Strings();
        EXPECT_TRUE(lines.Count() > 1 && lines.Get(lines.Count() - 1).isEmpty()) << c.Name;
    }
}

// A caret left at the very end of a file (after its final line break) comes
// back there.
TEST(DocumentOpen, ACaretAtTheVeryEndIsRestored)
{
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    const QString file = h.WriteFile(QStringLiteral("end.txt"), "alpha\nbeta\n");
    ASSERT_NE(h.Open(file), nullptr);
    h.SetCaret(0, 2);
    ASSERT_EQ(h.Caret(), QPoint(0, 2));
    ASSERT_TRUE(h.Restart());
    ASSERT_NE(h.Open(file), nullptr);
    EXPECT_EQ(h.Caret(), QPoint(0, 2));
}

// A short page that fits the window reopens with its first line at the top
// and without sideways scrolling, however the memory was left; the caret
// still comes back.
TEST(DocumentOpen, APageThatFitsTheWindowShowsFromItsTop)
{
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    const QString file = h.WriteFile(QStringLiteral("page.html"), NumberedLines(27, 40));
    ASSERT_NE(h.Open(file), nullptr);
    ASSERT_GE(h.Editor()->Editor().PageRows(), 28);
    h.SetCaret(30, 12);
    ASSERT_TRUE(h.Restart());
    // As left by a smaller window: line 10 at the top.
    {
        TDocumentMemory m;
        ASSERT_TRUE(ReadDocumentMemory(DocumentMemoryFileName(), file, m));
        m.TopLine = 9;
        ASSERT_TRUE(WriteDocumentMemory(DocumentMemoryFileName(), file, m, TDocumentMemoryOptions(), false));
    }
    ASSERT_NE(h.Open(file), nullptr);
    h.Wait(50);
    TEasyEdit &e = h.Editor()->Editor();
    EXPECT_EQ(h.Caret(), QPoint(30, 12));
    EXPECT_EQ(e.WindowLine(), 0);
    EXPECT_EQ(e.WindowChar(), 0);
}

// In a file longer than the window the remembered first line and caret come
// back as they were.
TEST(DocumentOpen, ALongFileComesBackWhereItWasLeft)
{
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    const QString file = h.WriteFile(QStringLiteral("long.css"), NumberedLines(400, 30));
    ASSERT_NE(h.Open(file), nullptr);
    TEasyEdit *e = &h.Editor()->Editor();
    e->SetWindowLine(200);
    h.SetCaret(7, 210);
    ASSERT_EQ(e->WindowLine(), 200);
    ASSERT_TRUE(h.Restart());
    ASSERT_NE(h.Open(file), nullptr);
    h.Wait(50);
    e = &h.Editor()->Editor();
    EXPECT_EQ(h.Caret(), QPoint(7, 210));
    EXPECT_EQ(e->WindowLine(), 200);
    EXPECT_EQ(e->WindowChar(), 0);
}

// Edits discarded on closing: the position kept for the file is one in the
// file as it stays on disk (the caret's line and column, held inside it).
TEST(DocumentOpen, APositionLeftInDiscardedEditsLandsOnTheSameLine)
{
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    const QString file = h.WriteFile(QStringLiteral("notes.txt"), NumberedLines(40, 20));
    ASSERT_NE(h.Open(file), nullptr);
    // Five long lines typed at the top, then the caret goes to line 30.
    h.SetCaret(0, 0);
    for (int i = 0; i < 5; ++i)
        h.Type(QStringLiteral("an inserted line that is rather long\n"));
    h.SetCaret(4, 30);
    ASSERT_TRUE(h.Modified());
    h.AnswerPrompts(QMessageBox::No);
    ASSERT_TRUE(h.Restart());
    h.AnswerPrompts(QMessageBox::NoButton);
    ASSERT_NE(h.Open(file), nullptr);
    EXPECT_EQ(h.Caret(), QPoint(4, 30));
}

// With folds computed from the code, every block of a PHP file has its fold
// box as soon as the file is open, also those far below the first screen.
TEST(DocumentOpen, EveryCodeFoldOfAPhpFileIsThereOnceItOpens)
{
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    CodeCollapse = false;
    CodeCollapse2 = true;
    // functions.php: 120 functions of an if block each, about 1,000 lines,
    // then a tail long enough to be parsed in more than one slice.
    QByteArray php = "<?php\n";
    std::vector<int> heads;
    int line = 1;
    for (int i = 0; i < 120; ++i) {
        php += "function f" + QByteArray::number(i) + "($a) {\n";
        heads.push_back(line++);
        php += "    if ($a > " + QByteArray::number(i) + ") {\n";
        heads.push_back(line++);
        php += "        return $a;\n    }\n    return 0;\n}\n\n";
        line += 5;
    }
    for (int i = 0; i < 3000; ++i)
        php += "$x" + QByteArray::number(i) + " = " + QByteArray::number(i) + ";\n";
    php += "if ($x1) {\n    echo 1;\n}\n";
    heads.push_back(line + 3000);
    const QString file = h.WriteFile(QStringLiteral("functions.php"), php);
    ASSERT_NE(h.Open(file), nullptr);
    const TEasyStrings &lines = h.Active()->EditSource()->Strings();
    const auto allFolded = [&] {
        for (int head : heads)
            if (!lines.GetExpanded(head))
                return false;
        return true;
    };
    EXPECT_TRUE(h.WaitFor(allFolded, 5000));
    int missing = 0;
    for (int head : heads)
        missing += lines.GetExpanded(head) ? 0 : 1;
    EXPECT_EQ(missing, 0) << "of " << heads.size() << " fold heads";
    // Only the heads fold: the lines inside stay plain.
    EXPECT_FALSE(lines.GetExpanded(3));
}

// File > Open starts in the active document's folder; once a file was
// chosen there, in that file's folder.
TEST(DocumentOpen, TheOpenDialogStartsWhereTheUserWorks)
{
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    const QString page = h.WriteFile(QStringLiteral("site/index.html"), "<p>a</p>\n");
    const QString style = h.WriteFile(QStringLiteral("other/deep/page.css"), "p { color: red; }\n");
    auto folderOf = [](const QString &File) { return QFileInfo(File).canonicalPath(); };
    // Runs File > Open and cancels it; gives the folder it showed.
    auto startFolder = [&h] {
        QString shown;
        TProgramHarness::AnswerNextDialog([&shown](QWidget *Dialog) {
            if (auto *picker = qobject_cast<QFileDialog *>(Dialog))
                shown = QDir(picker->directory().absolutePath()).canonicalPath();
            if (auto *d = qobject_cast<QDialog *>(Dialog))
                d->reject();
        });
        h.Run(QStringLiteral("ActFileOpen"));
        return shown;
    };

    ASSERT_NE(h.Open(page), nullptr);
    EXPECT_EQ(startFolder(), folderOf(page));

    TProgramHarness::AnswerNextFileDialog({style});
    ASSERT_TRUE(h.Run(QStringLiteral("ActFileOpen")));
    ASSERT_TRUE(h.WaitFor([&] { return h.Active() && folderOf(h.Active()->FName) == folderOf(style); }, 5000));

    ASSERT_NE(h.Open(page), nullptr);
    EXPECT_EQ(startFolder(), folderOf(style));
}
