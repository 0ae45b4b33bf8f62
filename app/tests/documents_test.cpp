// Documents in the running program: the background check of PHP files, new
// documents from the templates, file lists, the document memory and the
// documents of a run that did not end properly.
#include "programharness.h"

#include "childform.h"
#include "childformmanager.h"
#include "constants.h"
#include "documentarea.h"
#include "hooks.h"
#include "mainform.h"
#include "newdocs.h"
#include "pendingfiles.h"
#include "previewhost.h"

#include "datafile.h"
#include "doctext.h"
#include "easysource.h"
#include "handover.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QRegularExpression>

namespace {

// Reads a template below TemplatesFolder as UTF-8. A file that cannot be opened gives an empty
// string, which the template test rejects before comparing.
QString TemplateText(const QString &Relative)
{
    QFile f(TemplatesFolder + Relative);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// The lines of a text, trailing empty lines left out (a final line break of
// a template may or may not show as an empty line).
QStringList Lines(const QString &Text)
{
    // "\r\n" comes first among the alternatives so a CR LF pair counts as one break rather than
    // two. For example, "a\r\nb\n" splits into "a", "b" and "", and the loop below then leaves
    // "a", "b".
    QStringList out = Text.split(QRegularExpression(QStringLiteral("\\r\\n|\\r|\\n")));
    while (!out.isEmpty() && out.last().isEmpty())
        out.removeLast();
    return out;
}

// Forms whose FlagClosed is set are skipped, so only documents still open are listed.
QStringList OpenNames()
{
    QStringList out;
    for (TChildForm *w : DocumentManager().Children())
        if (!w->FlagClosed)
            out << w->FName;
    return out;
}

// Each section of the memory file is named by a document's path, as the memory test writes
// "[/old/file0.htm]", so the section list is the list of remembered files.
QStringList MemorySections(const QString &File)
{
    TMemDataFile ini(File);
    QStringList sections;
    ini.ReadSections(sections);
    return sections;
}

} // namespace

TEST(Documents, PhpFileWithASyntaxErrorIsMarkedUntilFixed)
{
    // The scratch user and the file exist before the harness starts, so the file can be given as a
    // start parameter and opens with the program.
    TFreshUser scratch;
    const QString file = scratch.FilePath(QStringLiteral("broken.php"));
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("<?php\n$a = 1\n$b = 2;\necho $a + $b;\n");
    }
    TProgramHarness h({file});
    ASSERT_TRUE(h.Started());
    ASSERT_NE(h.Active(), nullptr);
    TCustomEasyEditSource *s = h.Active()->EditSource();
    // The check runs in the background, so the test polls for up to ten seconds.
    ASSERT_TRUE(h.WaitFor([s] { return s->InvalidSyntaxLine() >= 0; }, 10000));
    // php reports the statement that follows the missing ";".
    EXPECT_EQ(s->InvalidSyntaxLine(), 2);
    // InvalidSyntaxLine counts from zero while the status text counts from one: index 2 is the
    // third line, "$b = 2;".
    EXPECT_EQ(DocGetStatusText(), QStringLiteral("error on line 3"));
    // The fix: ";" at the end of line 2, then the caret leaves the line.
    h.SetCaret(6, 1);
    h.Type(QStringLiteral(";"));
    h.SetCaret(0, 3);
    EXPECT_TRUE(h.WaitFor([s] { return s->InvalidSyntaxLine() < 0; }, 10000));
    EXPECT_TRUE(h.WaitFor([] { return !DocGetStatusText().contains(QStringLiteral("error on line")); }, 3000));
}

TEST(Documents, NewAndNewHtmlStartFromTheTemplates)
{
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    const QString page = TemplateText(QStringLiteral("HTML/Default.htm"));
    ASSERT_FALSE(page.isEmpty()) << "the user templates are installed at start";
    // New documents are counted as a difference from this number, so any document the program
    // opened at start does not matter.
    const int before = DocumentManager().FormCount();
    ASSERT_TRUE(h.Run(QStringLiteral("ActFileNew")));
    ASSERT_EQ(DocumentManager().FormCount(), before + 1);
    EXPECT_EQ(Lines(h.Text()), Lines(page));
    // An unsaved new document is named "*." plus an extension. Filling it from the template does
    // not mark it modified.
    EXPECT_TRUE(h.Active()->FName.startsWith(QStringLiteral("*.")));
    EXPECT_FALSE(h.Modified());
    ASSERT_TRUE(h.Run(QStringLiteral("ActFileNewHTML")));
    ASSERT_EQ(DocumentManager().FormCount(), before + 2);
    EXPECT_EQ(Lines(h.Text()), Lines(page));

    // Without a template file the New command gives the built-in page.
    ASSERT_TRUE(QFile::remove(TemplatesFolder + QStringLiteral("HTML/Default.htm")));
    ASSERT_TRUE(h.Run(QStringLiteral("ActFileNew")));
    EXPECT_EQ(Lines(h.Text()), Lines(BuiltInHtmlPage()));
}

TEST(Documents, AFileListOpensItsFilesFromTheCommandLineAndFromASecondStart)
{
    TFreshUser scratch;
    auto write = [&scratch](const QString &Name, const QByteArray &Bytes) {
        const QString path = scratch.FilePath(Name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(Bytes);
        return path;
    };
    const QString a = write(QStringLiteral("a.css"), "a {}\n");
    const QString b = write(QStringLiteral("b.js"), "var b;\n");
    // This list separates its paths with CR LF, and the handed-over list below uses LF only, so
    // both kinds of break are read.
    const QString list = write(QStringLiteral("two.flist"), (a + QStringLiteral("\r\n") + b + QStringLiteral("\r\n")).toUtf8());
    TProgramHarness h({list});
    ASSERT_TRUE(h.Started());
    EXPECT_TRUE(OpenNames().contains(a));
    EXPECT_TRUE(OpenNames().contains(b));
    EXPECT_FALSE(OpenNames().contains(list)) << "the list itself is no document";

    // A second start hands the list over: its files open in this run.
    const QString c = write(QStringLiteral("c.txt"), "c\n");
    const QString d = write(QStringLiteral("d.txt"), "d\n");
    const QString more = write(QStringLiteral("more.flist"), (c + QStringLiteral("\n") + d + QStringLiteral("\n")).toUtf8());
    THandOverRequest request;
    request.Params = {more};
    // A second start is simulated by passing its parameters straight to the running program's
    // pending-files handler.
    h.Window().PendingFiles().HandOverReceived(request);
    EXPECT_TRUE(h.WaitFor([&] { return OpenNames().contains(c) && OpenNames().contains(d); }));
    EXPECT_FALSE(OpenNames().contains(more));
}

TEST(Documents, MemoryIsTrimmedAndRemembersThePreviewFile)
{
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    const QString memory = SettingsFolder + QStringLiteral("memory.ini");
    {
        QFile f(memory);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // 120 remembered files are written before anything opens, which is more than the memory
        // keeps.
        for (int i = 0; i < 120; ++i)
            f.write(QStringLiteral("[/old/file%1.htm]\r\nCursor=5\r\n").arg(i).toUtf8());
    }
    const QString page = h.WriteFile(QStringLiteral("site/page.php"), "<?php echo 1; ?>\n");
    const QString target = h.WriteFile(QStringLiteral("site/index.html"), "<p>x</p>\n");
    ASSERT_NE(h.Open(page), nullptr);
    TPreviewHost *host = TPreviewHost::Of(h.Active());
    ASSERT_NE(host, nullptr);
    QComboBox *box = host->FileLocationBox();
    // The location box may still be empty until the preview bar is refreshed. The edit text set
    // next is what the restart stores as PreviewFile.
    if (box->count() == 0)
        host->RefreshPreviewBar();
    ASSERT_TRUE(box->isEditable());
    box->setEditText(target);
    ASSERT_TRUE(h.Restart());
    const QStringList sections = MemorySections(memory);
    // There are 120 old sections plus the page, 121 in all. Keeping 99 drops 22 of them, file0
    // through file21, the oldest first, while file119 stays.
    EXPECT_EQ(sections.size(), 99);
    EXPECT_TRUE(sections.contains(page));
    EXPECT_FALSE(sections.contains(QStringLiteral("/old/file0.htm")));
    EXPECT_FALSE(sections.contains(QStringLiteral("/old/file21.htm")));
    EXPECT_TRUE(sections.contains(QStringLiteral("/old/file119.htm")));
    {
        TMemDataFile ini(memory);
        EXPECT_EQ(ini.ReadString(page, QStringLiteral("PreviewFile"), QString()), target);
    }
    ASSERT_NE(h.Open(page), nullptr);
    host = TPreviewHost::Of(h.Active());
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(host->FileLocationBox()->currentText(), target);
}

TEST(Documents, RecoveredDocumentsComeBackInTheirTabsAndSplit)
{
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    const QString one = h.WriteFile(QStringLiteral("one.css"), "a {}\n");
    const QString two = h.WriteFile(QStringLiteral("two.js"), "var x;\n");
    const QString three = h.WriteFile(QStringLiteral("three.txt"), "three\n");
    for (const QString &f : {one, two, three})
        ASSERT_NE(h.Open(f), nullptr);
    // "two" is changed, and "three" goes to a zone of its own on the right.
    ASSERT_NE(h.Open(two), nullptr);
    // Typing "//" at the start of "two" leaves it modified, so the recovery has an unsaved edit to
    // restore.
    h.SetCaret(0, 0);
    h.Type(QStringLiteral("//"));
    TDocumentArea *area = TDocumentArea::Main();
    ASSERT_NE(area, nullptr);
    TDocumentPanel *panel = nullptr;
    for (TDocumentPanel *p : area->Panels())
        if (p->Form() && p->Form()->FName == three)
            panel = p;
    ASSERT_NE(panel, nullptr);
    // Splitting the panel of "three" moves it into a second tab zone beside the first.
    ASSERT_NE(area->SplitPanel(panel, Qt::Horizontal), nullptr);
    ASSERT_EQ(area->TabZones().size(), 2);

    // The program ends without a proper shutdown. The next start must ask about recovery once, and
    // the prompt is answered Yes.
    ASSERT_TRUE(h.Crash());
    h.AnswerPrompts(QMessageBox::Yes);
    ASSERT_TRUE(h.Restart());
    EXPECT_EQ(h.Prompts(), 1);
    area = TDocumentArea::Main();
    ASSERT_NE(area, nullptr);
    // The zones are rebuilt after the restart, so the test waits for the second zone to appear.
    ASSERT_TRUE(h.WaitFor([area] { return area->TabZones().size() == 2; }, 3000));
    const QList<TDocumentTabZone *> zones = area->TabZones();
    auto names = [](TDocumentTabZone *Zone) {
        QStringList out;
        for (int i = 0; i < Zone->count(); ++i)
            if (TDocumentPanel *p = Zone->Panel(i); p && p->Form())
                out << p->Form()->FName;
        return out;
    };
    // The left zone keeps "one" and "two" in their tab order, and the right zone holds only
    // "three".
    EXPECT_EQ(names(zones[0]), (QStringList{one, two}));
    EXPECT_EQ(names(zones[1]), QStringList{three});
    // A split area has a splitter as its root zone. Its orientation must match the horizontal
    // split made before the crash.
    auto *split = qobject_cast<QSplitter *>(area->RootZone());
    ASSERT_NE(split, nullptr);
    EXPECT_EQ(split->orientation(), Qt::Horizontal);
    for (TChildForm *w : DocumentManager().Children())
        if (w->FName == two) {
            // The recovered "two" is still modified and starts with the typed "//". The file on
            // disk was never saved, so the edit came back from the recovery data.
            EXPECT_TRUE(w->EditSource()->Modified());
            EXPECT_TRUE(DocumentText(w->EditSource()->Strings()).startsWith(QStringLiteral("//var x;")));
        }
}
