// Compare With in the running program: the dialog proposes the other file of
// the same name and the user's diff program gets both files.
#include "programharness.h"

#include "childform.h"
#include "cmd_everyday.h"
#include "cmd_everyday_ui.h"
#include "constants.h"
#include "myunicode.h"
#include "sysprocs.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>

namespace {

// A stand-in diff program that writes its arguments, one a line, to Log.
QString RecordingDiff(const QTemporaryDir &Dir, const QString &Log)
{
    // The script is written into the caller's temporary directory, and its path is returned so the
    // caller can append the file placeholders to it.
    const QString script = Dir.filePath(QStringLiteral("diff-recorder"));
    QFile f(script);
    f.open(QIODevice::WriteOnly);
    // Each argument is written on its own line to Log.part, and that file is then renamed to Log.
    // Log therefore appears only once it is complete, so a check that waits for QFile::exists(Log)
    // never reads a half-written list.
    f.write("#!/bin/sh\nfor a in \"$@\"; do echo \"$a\"; done > \"" + Log.toUtf8() + ".part\"\nmv \"" + Log.toUtf8()
            + ".part\" \"" + Log.toUtf8() + "\"\n");
    f.close();
    // Without the owner execute bit the program could not start the script as its diff program.
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return script;
}

// Returns the file's lines without the empty entry that a final newline leaves behind; a file that
// cannot be opened gives an empty list.
QStringList ReadLines(const QString &Path)
{
    QFile f(Path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QStringList lines = QString::fromUtf8(f.readAll()).split(u'\n');
    // Example: "a\nb\n" splits into "a", "b" and "", and the result is {"a", "b"}.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

} // namespace

TEST(Compare, ProposesTheOtherFileOfTheSameNameAndStartsTheDiffProgram)
{
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    QTemporaryDir tools;
    const QString log = tools.filePath(QStringLiteral("args.txt"));
    // The placeholders are spelled %FILE1 and %file2 here. The expected log {a, b} requires both
    // spellings to be replaced.
    DiffPath = RecordingDiff(tools, log) + QStringLiteral(" %FILE1 %file2");
    const QString a = h.WriteFile(QStringLiteral("one/index.html"), "<p>a</p>\n");
    const QString other = h.WriteFile(QStringLiteral("notes.txt"), "x\n");
    // This file differs from the first only in the letter case of its folder and name. It is
    // expected to be the proposed file, so the name match must ignore case.
    const QString b = h.WriteFile(QStringLiteral("two/INDEX.html"), "<p>b</p>\n");
    ASSERT_NE(h.Open(a), nullptr);
    ASSERT_NE(h.Open(other), nullptr);
    ASSERT_NE(h.Open(b), nullptr);
    // The new document is untitled. The list check below expects it to be left out of the offered
    // files.
    h.Run(QStringLiteral("ActFileNew"));
    // Opening a again makes its window the active one, so it is the file that the comparison
    // starts from.
    ASSERT_NE(h.Open(a), nullptr);
    QString proposed, caption;
    QStringList listed;
    // Only the compare dialog is answered; any other window that comes first is closed.
    TProgramHarness::AnswerNextDialog([&](QWidget *w) {
        auto *dlg = qobject_cast<TfmDiffCompare *>(w);
        if (!dlg) {
            w->close();
            return;
        }
        caption = dlg->windowTitle();
        proposed = dlg->edOtherFile->text();
        // The whole list is recorded in its order, so the check against {other, b} also fixes the
        // order of the entries.
        for (int i = 0; i < dlg->lbFiles->count(); ++i)
            listed << dlg->lbFiles->item(i)->text();
        dlg->btnOK->click();
    });
    ASSERT_TRUE(h.Run(QStringLiteral("ActDiffCompare")));
    EXPECT_EQ(caption, u"Diff Compare");
    EXPECT_EQ(proposed, b);
    EXPECT_EQ(listed, QStringList({other, b})) << "untitled documents are never offered";
    // The log exists only after the script has renamed it, so this waits up to 5000 ms for the
    // finished argument list.
    ASSERT_TRUE(h.WaitFor([&] { return QFile::exists(log); }, 5000));
    // The active file comes first and the chosen file second, in the order of the two
    // placeholders.
    EXPECT_EQ(ReadLines(log), QStringList({a, b}));
}

TEST(Compare, AnEmptyOtherFileBeepsAndKeepsTheDialog)
{
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    QTemporaryDir tools;
    const QString log = tools.filePath(QStringLiteral("args.txt"));
    DiffPath = RecordingDiff(tools, log) + QStringLiteral(" %file1 %file2");
    const QString a = h.WriteFile(QStringLiteral("a.html"), "<p>a</p>\n");
    ASSERT_NE(h.Open(a), nullptr);
    // Beeps are counted as a difference from this starting count, because the program may already
    // have beeped before the command runs.
    int beepsBefore = EverydayServices().BeepCount;
    bool stayed = false;
    int beeps = 0;
    TProgramHarness::AnswerNextDialog([&](QWidget *w) {
        auto *dlg = qobject_cast<TfmDiffCompare *>(w);
        if (!dlg) {
            w->close();
            return;
        }
        // Only one document is open, so there is nothing to offer and nothing to propose.
        EXPECT_EQ(dlg->lbFiles->count(), 0);
        EXPECT_TRUE(dlg->edOtherFile->text().isEmpty());
        dlg->btnOK->click();
        // This is read right after the click, while the dialog is still shown. An empty file name
        // must leave the dialog visible and not accepted.
        stayed = dlg->isVisible() && dlg->result() != QDialog::Accepted;
        beeps = EverydayServices().BeepCount - beepsBefore;
        // A browsed file goes to the top of the list and is chosen.
        dlg->AddBrowsedFile(QStringLiteral("/tmp/other.html"));
        EXPECT_EQ(dlg->lbFiles->item(0)->text(), u"/tmp/other.html");
        EXPECT_EQ(dlg->edOtherFile->text(), u"/tmp/other.html");
        // Rejecting ends the dialog, so the command returns without starting the diff program.
        dlg->reject();
    });
    h.Run(QStringLiteral("ActDiffCompare"));
    EXPECT_TRUE(stayed);
    EXPECT_EQ(beeps, 1);
    // The wait gives a diff program that was started by mistake 300 ms to write its log before the
    // check.
    h.Wait(300);
    EXPECT_FALSE(QFile::exists(log));
}

// A document of a remote site is compared through a copy of its text in its
// own encoding; nothing is saved or uploaded.
TEST(Compare, ARemoteDocumentIsComparedThroughACopyInItsEncoding)
{
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    QTemporaryDir tools;
    const QString log = tools.filePath(QStringLiteral("args.txt"));
    DiffPath = RecordingDiff(tools, log) + QStringLiteral(" %file1 %file2");
    // The content is chosen so that the window opens with the ANSI encoding, which the assertion
    // below requires.
    const QString local = h.WriteFile(QStringLiteral("site/page.html"), "<p>caf\xE9</p>\n");
    const QString mine = h.WriteFile(QStringLiteral("mine/page.html"), "<p>x</p>\n");
    ASSERT_NE(h.Open(mine), nullptr);
    TChildForm *w = h.Open(local);
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(w->TextEncoding, TEncoding::ANSI());
    // The window stands for the remote copy of that page (as the FTP
    // opener leaves it).
    w->FName = QStringLiteral("FTP::example|/www/page.html");
    // Every message box is answered with Cancel. The prompt count at the end must still be zero.
    h.AnswerPrompts(QMessageBox::Cancel);
    TProgramHarness::AnswerNextDialog([&](QWidget *d) {
        auto *dlg = qobject_cast<TfmDiffCompare *>(d);
        if (!dlg) {
            d->close();
            return;
        }
        EXPECT_EQ(dlg->edOtherFile->text(), mine);
        dlg->btnOK->click();
    });
    ASSERT_TRUE(h.Run(QStringLiteral("ActDiffCompare")));
    ASSERT_TRUE(h.WaitFor([&] { return QFile::exists(log); }, 5000));
    const QStringList args = ReadLines(log);
    ASSERT_EQ(args.size(), 2);
    // The first argument is a file in the temporary directory, not the local file that the window
    // was opened from.
    EXPECT_TRUE(args[0].startsWith(GetTempDirectory())) << args[0].toStdString();
    EXPECT_EQ(args[1], mine);
    QFile copy(args[0]);
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    // The copy begins with the same bytes as the source, so the text was written in the document's
    // ANSI encoding and not converted.
    EXPECT_TRUE(copy.readAll().startsWith("<p>caf\xE9</p>"));
    EXPECT_EQ(h.Prompts(), 0) << "nothing to save for a copy";
}
