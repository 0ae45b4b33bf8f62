// HTML Tidy in the running program: a task of the user's "tidy.dat" run on
// the active document through the real "tidy".
#include "programharness.h"

#include "childform.h"
#include "cmd_codetools.h"
#include "cmd_tidy.h"
#include "constants.h"
#include "mainform.h"
#include "outputpanel.h"
#include "easyeditwidget.h"
#include "easysource.h"
#include "sysprocs.h"
#include "tidydialogs.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QMenu>
#include <QTimer>
#include <QTreeWidget>
#include <QMessageBox>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace {

// Overwrites tidy.dat in the settings folder. Each [section] is a task with key=value options, and
// default=1 marks the task that ActTidyRun uses. A failed ASSERT here ends only this helper.
void WriteTidyStore(const QByteArray &Text)
{
    QFile f(SettingsFolder + QStringLiteral("tidy.dat"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(Text);
}

// Tidy run by hand on a UTF-8 copy of Page with the configuration Config.
QByteArray TidyByHand(const QByteArray &Utf8Page, const QByteArray &Config)
{
    QTemporaryDir dir;
    QFile p(dir.filePath("copy.htm")), c(dir.filePath("cfg"));
    p.open(QIODevice::WriteOnly);
    p.write(Utf8Page);
    p.close();
    c.open(QIODevice::WriteOnly);
    c.write(Config);
    c.close();
    QProcess tidy;
    tidy.start(QStringLiteral("tidy"), {QStringLiteral("-config"), c.fileName(), p.fileName()});
    tidy.waitForFinished(60000);
    p.open(QIODevice::ReadOnly);
    return p.readAll();
}

// False if the action did not run. Otherwise the task runs on without blocking, so this polls
// TidyTaskRunning for up to 30 seconds.
bool RunAndWait(TProgramHarness &H, const QString &Action)
{
    if (!H.Run(Action))
        return false;
    return H.WaitFor([] { return !TidyTaskRunning(); }, 30000);
}

QByteArray ReadAll(const QString &Path)
{
    QFile f(Path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

// Captures the tool messages through the program's hook. Rows keeps only the most recent call's
// lines, and Calls counts the calls. The destructor clears the hook, so it never points at a
// destroyed log.
struct TMessageLog
{
    QStringList Rows;
    int Calls = 0;
    TMessageLog()
    {
        ShowToolMessagesHook = [this](const QString &, const QStringList &Messages, const QList<int> &) {
            ++Calls;
            Rows = Messages;
        };
    }
    ~TMessageLog() { ShowToolMessagesHook = nullptr; }
};

} // namespace

TEST(Tidy, ADefaultTaskRewritesAWindows1252PageInOneUndoStep)
{
    if (QStandardPaths::findExecutable(QStringLiteral("tidy")).isEmpty())
        GTEST_SKIP() << "tidy is not installed";
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    TMessageLog log;
    // "Clean up" is the default task, with write-back; "Check" is present but not the default.
    WriteTidyStore("[Clean up]\nindent=auto\nwrite-back=yes\ndefault=1\n[Check]\ndefault=0\n");
    // Byte E9 is é in Windows-1252; the check below confirms the document decoded it that way.
    const QByteArray page = "<html><head><title>x</title></head><body><p>caf\xE9</p><table></body></html>\n";
    const QString file = h.WriteFile(QStringLiteral("site/page.html"), page);
    ASSERT_NE(h.Open(file), nullptr);
    const QString before = h.Text();
    ASSERT_TRUE(before.contains(QStringLiteral("caf\u00E9")));
    ASSERT_TRUE(RunAndWait(h, QStringLiteral("ActTidyRun")));
    // The expected result is the page decoded as Latin-1, then re-encoded as UTF-8 and run through
    // tidy with the task's options and UTF-8 in and out. The program's write-back must equal it
    // exactly.
    const QByteArray expected =
        TidyByHand(QString::fromLatin1(page).toUtf8(), "indent: auto\nwrite-back: yes\ninput-encoding: utf8\n"
                                                       "output-encoding: utf8\n");
    QString want = QString::fromUtf8(expected);
    EXPECT_EQ(h.Text().toStdString(), want.toStdString());
    EXPECT_TRUE(h.Text().contains(QStringLiteral("caf\u00E9")));
    EXPECT_FALSE(h.Text().contains(QChar(0xFFFD)));
    EXPECT_TRUE(h.Modified());
    // The summary line must appear. The check after it shows that tidy's "About HTML Tidy" lines
    // are left out of the list.
    EXPECT_TRUE(log.Rows.contains(QStringLiteral("Tidy found 3 warnings and 0 errors!"))) << log.Rows.join(u'\n').toStdString();
    EXPECT_FALSE(log.Rows.join(u'\n').contains(QStringLiteral("About HTML Tidy")));
    // The document keeps its encoding.
    ASSERT_TRUE(h.Run(QStringLiteral("ActFileSave")));
    const QByteArray saved = ReadAll(file);
    EXPECT_TRUE(saved.contains("caf\xE9")) << saved.constData();
    EXPECT_FALSE(saved.contains("caf\xC3\xA9"));
    // One undo step brings the page back.
    ASSERT_TRUE(h.Run(QStringLiteral("ActUndo")));
    EXPECT_EQ(h.Text(), before);
    // No temporary copies are left behind.
    EXPECT_FALSE(QFile::exists(GetTempDirectory() + QStringLiteral("tidy.htm.tmp")));
    EXPECT_FALSE(QFile::exists(GetTempDirectory() + QStringLiteral("tidy.cfg.tmp")));
}

TEST(Tidy, AMessagesOnlyTaskAndAPageWithErrorsLeaveTheDocumentAlone)
{
    if (QStandardPaths::findExecutable(QStringLiteral("tidy")).isEmpty())
        GTEST_SKIP() << "tidy is not installed";
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    TMessageLog log;
    // "<p>x</p>" ends at column 20 of the page, so the unknown "<ta" begins at column 21, as the
    // expected error line says.
    const QString file = h.WriteFile(QStringLiteral("page.html"), "<html><body><p>x</p><ta<<b>\n");
    ASSERT_NE(h.Open(file), nullptr);
    const QString before = h.Text();
    // A bookmark is set so the messages-only run can be shown to leave the editor's state alone as
    // well as its text.
    h.Active()->EditSource()->SetBookMark(3, QPoint(0, 0));
    // Messages only: the text and its bookmark stay.
    WriteTidyStore("[Check]\nwrite-back=no\ndefault=1\n");
    ASSERT_TRUE(RunAndWait(h, QStringLiteral("ActTidyRun")));
    EXPECT_EQ(h.Text(), before);
    QPoint mark;
    EXPECT_TRUE(h.Active()->EditSource()->FindBookMark(3, mark));
    EXPECT_TRUE(log.Rows.contains(QStringLiteral("line 1 column 21 - Error: <ta> is not recognized!")));
    // Write-back on a page Tidy refuses (status 2, no output): unchanged,
    // errors listed.
    log.Rows.clear();
    // write-back is on, but tidy refuses this page, so the text stays and the document is not
    // marked modified.
    WriteTidyStore("[Fix]\nwrite-back=yes\ndefault=1\n");
    ASSERT_TRUE(RunAndWait(h, QStringLiteral("ActTidyRun")));
    EXPECT_EQ(h.Text(), before);
    EXPECT_FALSE(h.Modified());
    EXPECT_TRUE(log.Rows.contains(
        QStringLiteral("This document has errors that must be fixed before using HTML Tidy to generate a tidied up version.")));
    // With TidyErrorsOnly a clean page lists nothing.
    TidyErrorsOnly = true;
    const QString clean = h.WriteFile(QStringLiteral("clean.html"),
                                      "<!DOCTYPE html>\n<html>\n<head>\n<title>x</title>\n</head>\n<body>\n<p>ok</p>\n</body>\n</html>\n");
    ASSERT_NE(h.Open(clean), nullptr);
    log.Calls = 0;
    ASSERT_TRUE(RunAndWait(h, QStringLiteral("ActTidyRun")));
    EXPECT_EQ(log.Calls, 0);
    TidyErrorsOnly = false;
}

// A stand-in for "tidy" first on the PATH that hangs or crashes (Tidy itself
// does neither on demand): the document stays and the user is told.
TEST(Tidy, AHangingCrashingOrMissingProgramChangesNothingAndIsReported)
{
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    // Every prompt is answered with OK, and the count of prompts shows each failure was reported.
    h.AnswerPrompts(QMessageBox::Ok);
    TMessageLog log;
    WriteTidyStore("[Fix]\nwrite-back=yes\ndefault=1\n");
    const QString file = h.WriteFile(QStringLiteral("page.html"), "<p>caf\xC3\xA9\n");
    ASSERT_NE(h.Open(file), nullptr);
    const QString before = h.Text();
    QTemporaryDir bin;
    const QByteArray path = qgetenv("PATH");
    // The stub folder goes first on PATH, so its "tidy" is found before the installed one.
    qputenv("PATH", bin.path().toUtf8() + ":" + path);
    // Writes a shell stub owned and runnable by the user. The stubs treat their third argument as
    // the copy to write to.
    auto script = [&](const QByteArray &Body) {
        QFile f(bin.filePath("tidy"));
        f.open(QIODevice::WriteOnly);
        f.write("#!/bin/sh\n" + Body);
        f.close();
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    };
    struct Case
    {
        const char *Name;
        QByteArray Body;
        const char *Says;
    };
    // The stubs hang past the time limit, kill themselves with SIGSEGV, exit 0 with an empty copy,
    // or exit with status 5 after one error line.
    const Case cases[] = {
        {"hangs", "printf '' > \"$3\"\nexec sleep 30\n", "did not finish within 60 seconds"},
        {"crashes", "printf '' > \"$3\"\nkill -SEGV $$\n", "stopped unexpectedly"},
        {"empties the copy", "printf '' > \"$3\"\nexit 0\n", "no readable result"},
        {"status 5", "echo 'line 1 column 1 - Error: broken' \nexit 5\n", "exit status 5"},
    };
    const int saved = TidyTimeoutMs;
    // A 1.5-second limit keeps the hang case short; the limit is put back after the checks.
    TidyTimeoutMs = 1500;
    for (const Case &c : cases) {
        script(c.Body);
        const int prompts = h.Prompts();
        ASSERT_TRUE(RunAndWait(h, QStringLiteral("ActTidyRun"))) << c.Name;
        // Each case must add one prompt to those counted before it, and the newest prompt must
        // hold the case's text.
        ASSERT_TRUE(h.WaitFor([&] { return h.Prompts() > prompts; }, 5000)) << c.Name;
        EXPECT_TRUE(h.PromptTexts().last().contains(QLatin1String(c.Says))) << c.Name << ": "
                                                                             << h.PromptTexts().last().toStdString();
        EXPECT_EQ(h.Text(), before) << c.Name;
    }
    // No program at all.
    QFile::remove(bin.filePath("tidy"));
    // PATH holds only the now-empty stub folder, so no tidy is found and the run reports that it
    // could not start.
    qputenv("PATH", bin.path().toUtf8());
    const int prompts = h.Prompts();
    ASSERT_TRUE(RunAndWait(h, QStringLiteral("ActTidyRun")));
    ASSERT_TRUE(h.WaitFor([&] { return h.Prompts() > prompts; }, 5000));
    EXPECT_TRUE(h.PromptTexts().last().contains(QLatin1String("could not be started")));
    EXPECT_EQ(h.Text(), before);
    qputenv("PATH", path);
    TidyTimeoutMs = saved;
}

TEST(Tidy, TheTaskListNamesTheTasksSortedAndRunsTheChosenOne)
{
    if (QStandardPaths::findExecutable(QStringLiteral("tidy")).isEmpty())
        GTEST_SKIP() << "tidy is not installed";
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    TMessageLog log;
    // Neither task is the default. The list is read again and must come out sorted, Alpha before
    // zeta.
    WriteTidyStore("[zeta]\nwrite-back=no\n[Alpha]\nwrite-back=yes\n");
    ReloadTidyTaskList();
    EXPECT_EQ(TidyTaskListNames(), QStringList({"Alpha", "zeta"}));
    ASSERT_NE(h.Open(h.WriteFile(QStringLiteral("page.html"), "<p>x\n")), nullptr);
    QMenu *menu = h.Window().MenuByName(QStringLiteral("MenuTidy"));
    ASSERT_NE(menu, nullptr);
    // Emitting aboutToShow fills the menu without opening it on screen.
    emit menu->aboutToShow();
    QStringList entries;
    QAction *alpha = nullptr;
    // Only visible entries that are not separators count, so the configure entry and the two tasks
    // are all that remain.
    for (QAction *a : menu->actions())
        if (a->isVisible() && !a->isSeparator()) {
            entries << a->text();
            if (a->text() == u"Alpha")
                alpha = a;
        }
    EXPECT_EQ(entries, QStringList({"&Configure Tidy...", "Alpha", "zeta"}));
    ASSERT_NE(alpha, nullptr);
    // Alpha writes back, and tidy's result starts with the doctype it adds.
    alpha->trigger();
    ASSERT_TRUE(h.WaitFor([] { return !TidyTaskRunning(); }, 30000));
    EXPECT_TRUE(h.Text().startsWith(QStringLiteral("<!DOCTYPE html>"))) << h.Text().toStdString();
}

// Pages of every kind the editor holds: the write-back equals Tidy run by
// hand on a UTF-8 copy, and the document keeps its encoding when saved.
TEST(Tidy, EveryKindOfPageGetsTidysOwnResult)
{
    if (QStandardPaths::findExecutable(QStringLiteral("tidy")).isEmpty())
        GTEST_SKIP() << "tidy is not installed";
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    TMessageLog log;
    WriteTidyStore("[Clean up]\nwrite-back=yes\nindent=auto\ndefault=1\n");
    QByteArray big = "<!DOCTYPE html>\n<html>\n<head>\n<title>big</title>\n</head>\n<body>\n";
    // Paragraphs are added until the page reaches 2 MiB. Each has b and i tags closed in the wrong
    // order, so tidy has something to change.
    for (int i = 0; big.size() < 2 * 1024 * 1024; ++i)
        big += "<p>Paragraph " + QByteArray::number(i) + " caf\xC3\xA9 <b>bold<i>both</b></i>\n";
    big += "</body>\n</html>\n";
    // The page's raw UTF-16 code units, in the machine's byte order, follow an FF FE mark.
    QByteArray utf16("\xFF\xFE");
    const QString utf16Text = QStringLiteral("<html><head><title>u</title></head><body><p>caf\u00E9 \u20AC</p></body></html>\n");
    utf16.append(reinterpret_cast<const char *>(utf16Text.utf16()), utf16Text.size() * 2);
    struct Case
    {
        const char *Name;
        QByteArray Bytes;
        QByteArray SavedStart; // the saved file begins so (its encoding)
    };
    const Case cases[] = {
        {"UTF-8", "<html><head><title>x</title></head><body><p>caf\xC3\xA9 \xE2\x82\xAC</p></body></html>\n", "<!DOCTYPE"},
        {"UTF-16", utf16, "\xFF\xFE<\0"},
        {"CR LF", "<html>\r\n<head>\r\n<title>x</title>\r\n</head>\r\n<body>\r\n<p>one\r\n<p>two\r\n</body>\r\n</html>\r\n",
         "<!DOCTYPE html>\r\n<html>\r\n"},
        {"2 MB", big, "<!DOCTYPE"},
        {"trailing spaces", "<html><head><title>t</title></head><body><pre>one  \n two \n  </pre></body></html>\n",
         "<!DOCTYPE"},
    };
    int n = 0;
    for (const Case &c : cases) {
        const QString file = h.WriteFile(QStringLiteral("page%1.html").arg(++n), c.Bytes);
        ASSERT_NE(h.Open(file), nullptr) << c.Name;
        const QString before = h.Text();
        ASSERT_TRUE(RunAndWait(h, QStringLiteral("ActTidyRun"))) << c.Name;
        // The text as the editor holds it is tidied by hand as UTF-8, so each encoding is checked
        // against the same reference.
        QString copy = before;
        const QByteArray expected =
            TidyByHand(copy.toUtf8(), "indent: auto\nwrite-back: yes\ninput-encoding: utf8\noutput-encoding: utf8\n");
        // The document keeps its own line breaks.
        const QString text = QString(h.Text()).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        // Small pages are compared as strings so a failure prints both. The 2 MB page is compared
        // as one bool, so a failure does not dump megabytes.
        if (c.Bytes.size() < 100000)
            EXPECT_EQ(text.toStdString(), expected.toStdString()) << c.Name;
        else
            EXPECT_TRUE(text == QString::fromUtf8(expected)) << c.Name;
        ASSERT_TRUE(h.Run(QStringLiteral("ActFileSave"))) << c.Name;
        // The start of the saved file shows the encoding and line breaks were kept: the byte-order
        // mark for UTF-16, and CR LF for the CR LF page.
        EXPECT_TRUE(ReadAll(file).startsWith(c.SavedStart)) << c.Name;
    }
}

// Without a default task the command offers to set one up.
TEST(Tidy, WithoutADefaultTaskTheTaskDialogIsOffered)
{
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    ASSERT_NE(h.Open(h.WriteFile(QStringLiteral("page.html"), "<p>x</p>\n")), nullptr);
    h.AnswerPrompts(QMessageBox::Yes);
    QString opened;
    // Running the action blocks while the modal task dialog is open. A timer checks every 20 ms,
    // records the dialog's title and rejects it, so Run can return.
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (auto *d = qobject_cast<TfmTidy *>(QApplication::activeModalWidget())) {
            opened = d->windowTitle();
            d->reject();
        }
    });
    watch.start(20);
    ASSERT_TRUE(h.Run(QStringLiteral("ActTidyRun")));
    // value(0) gives an empty string when no prompt was shown, so this fails cleanly instead of
    // crashing.
    EXPECT_EQ(h.PromptTexts().value(0), u"The default HTML Tidy task is not set. Would you like to set it now?");
    EXPECT_EQ(opened, u"HTML Tidy Configuration");
}

// The result goes in only while the document's text is what Tidy was given:
// untouched, a page of several lines with its final line break takes the
// result; typed into during the run, it keeps the typing and says why.
TEST(Tidy, AnEditDuringTheRunKeepsTheEditAndIsReported)
{
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    h.AnswerPrompts(QMessageBox::Ok);
    TMessageLog log;
    WriteTidyStore("[Fix]\nwrite-back=yes\ndefault=1\n");
    QTemporaryDir bin;
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", bin.path().toUtf8() + ":" + path);
    {
        // A slow stand-in that writes a result of its own.
        QFile f(bin.filePath("tidy"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The stub waits a second before writing its result, which leaves time to type while the
        // task runs.
        f.write("#!/bin/sh\nsleep 1\nprintf '<p>tidied</p>\\r\\n<p>two</p>\\n' > \"$3\"\n");
        f.close();
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    struct TCase
    {
        const char *Name;
        const char *Typed; // during the run
        const char *Text;  // the document afterwards (LF line breaks)
        bool Says;         // that the result was not applied
    };
    const TCase cases[] = {
        {"untouched", "", "<p>tidied</p>\n<p>two</p>\n", false},
        {"typed into", "x", "x<p>one\n<p>two\n\n\n", true},
    };
    for (const TCase &c : cases) {
        // The typed text goes into the file name, so each case opens its own page: page-.html and
        // page-x.html.
        const QString file = h.WriteFile(QStringLiteral("page-%1.html").arg(c.Typed), "<p>one\n<p>two\n\n");
        ASSERT_NE(h.Open(file), nullptr) << c.Name;
        h.SetCaret(0, 0);
        const int prompts = h.Prompts();
        ASSERT_TRUE(h.Run(QStringLiteral("ActTidyRun"))) << c.Name;
        // Run returns while the task is still running, so the typing below happens during the run.
        ASSERT_TRUE(TidyTaskRunning()) << c.Name;
        if (*c.Typed)
            h.Type(QString::fromUtf8(c.Typed));
        ASSERT_TRUE(h.WaitFor([] { return !TidyTaskRunning(); }, 30000)) << c.Name;
        EXPECT_EQ(QString(h.Text()).replace(QStringLiteral("\r\n"), QStringLiteral("\n")).toStdString(),
                  std::string(c.Text))
            << c.Name;
        // The pause gives any report time to appear before the prompts are counted.
        h.Wait(100);
        EXPECT_EQ(h.Prompts() > prompts, c.Says) << c.Name;
        if (c.Says && h.Prompts() > prompts)
            EXPECT_TRUE(h.PromptTexts().last().contains(QLatin1String("changed while HTML Tidy was working")))
                << h.PromptTexts().last().toStdString();
    }
    qputenv("PATH", path);
}

// The messages panel shows each Tidy line with the image of its kind: the
// summary line "Tidy found ... errors!" is information, not an error.
TEST(Tidy, EachMessageLineShowsTheImageOfItsKind)
{
    if (QStandardPaths::findExecutable(QStringLiteral("tidy")).isEmpty())
        GTEST_SKIP() << "tidy is not installed";
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    WriteTidyStore("[Check]\nwrite-back=no\ndefault=1\n");
    struct Case {
        const char *name;
        QByteArray page;
        QList<std::pair<QString, int>> rows; // a line's start and its image
    } cases[] = {
        {"warnings", "<html><head><title>x</title></head><body><p>x</p><table></body></html>\n",
         {{"Tidy found 3 warnings and 0 errors!", 0},
          {"line 1 column 1 - Warning: missing <!DOCTYPE> declaration", 1},
          {"Info: Document content looks like HTML5", 0}}},
        {"errors", "<html><body><p>x</p><ta<<b>\n",
         {{"Tidy found 6 warnings and 1 error!", 0},
          {"line 1 column 21 - Error: <ta> is not recognized!", 2},
          {"line 1 column 21 - Warning: <ta> missing '>' for end of tag", 1},
          {"This document has errors that must be fixed", 3}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = h.WriteFile(QStringLiteral("%1.html").arg(QLatin1String(c.name)), c.page);
        ASSERT_NE(h.Open(file), nullptr);
        ASSERT_TRUE(RunAndWait(h, QStringLiteral("ActTidyRun")));
        // The messages go to the output panel's tree. Each row's image number is kept under
        // Qt::UserRole of column 0.
        TpnOutput *panel = OutputPanel(false);
        ASSERT_NE(panel, nullptr);
        QTreeWidget *list = panel->lvOutput;
        for (const auto &[start, image] : c.rows) {
            int found = -1;
            // The first row that starts with the expected text is taken. found stays -1 when no
            // row matches, and the check fails.
            for (int i = 0; i < list->topLevelItemCount() && found < 0; ++i)
                if (list->topLevelItem(i)->text(0).startsWith(start))
                    found = list->topLevelItem(i)->data(0, Qt::UserRole).toInt();
            EXPECT_EQ(found, image) << start.toStdString();
        }
    }
}
