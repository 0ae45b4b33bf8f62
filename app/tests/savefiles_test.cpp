// Files in the running program: an edit undone by hand saves the file's own
// bytes back (every encoding and kind of line break, binary files too), text
// typed into an ASCII file is saved as UTF-8, a new encoding marks the
// document modified, a save that fails says why, backups stay as private as
// their file, and a settings value that cannot be read costs no other
// setting.
#include "programharness.h"

#include "childform.h"
#include "constants.h"
#include "docsave.h"
#include "easyeditwidget.h"
#include "easysource.h"
#include "hooks.h"
#include "mainform.h"
#include "myunicode.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QDockWidget>
#include <QFile>
#include <QKeyEvent>
#include <QMessageBox>

#include <sys/stat.h>

namespace {

QByteArray FileBytes(const QString &File)
{
    QFile f(File);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QByteArray Utf16Le(const QString &S)
{
    QByteArray r("\xFF\xFE");
    for (const QChar c : S) {
        r += char(c.unicode() & 0xFF);
        r += char(c.unicode() >> 8);
    }
    return r;
}

mode_t ModeOf(const QString &File)
{
    struct stat st;
    return ::stat(QFile::encodeName(File).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
}

QString RegistryFile(const TProgramHarness &H)
{
    return H.Home() + QStringLiteral("/.config/Dorwen Harrowmere/registry.dat");
}

} // namespace

TEST(SaveFiles, TypingAndDeletingACharacterSavesTheSameBytes)
{
    // One character typed on the second line and deleted again, the caret
    // moved off the line, Save: the file's bytes come back exactly.
    struct TCase
    {
        const char *Name;
        QByteArray Bytes;
    };
    const TCase cases[] = {
        {"utf8-lf.txt", "first \xc3\xa9\nsecond\tline\nthird\n"},
        {"utf8-bom-crlf.html", "\xEF\xBB\xBF<p>\r\n<b>\xe4\xb8\x96</b>\r\n</p>\r\n"},
        {"ansi-cr.txt", "caf\xe9\rna\xefve\rend\r"},
        {"ascii-crlf.css", "a {\r\n  color: red;\r\n}\r\n"},
        {"utf16-crlf.txt", Utf16Le(QStringLiteral("one\r\ntw\u00f6\r\nthree\r\n"))},
        {"binary.dat", QByteArray("\x7f" "ELF\x01\x01\0\r\nab\x02\0\0\r\n\x1b\x0c\x0b\x01\0\r\nz\0", 26)},
        {"utf16be-lf.txt", QByteArray("\xFE\xFF\0o\0n\0e\0\n\0t\0w\0\xF6\0\n\0e\0n\0d\0\n", 26)},
        {"mixed-breaks.js", "a = 1;\r\nb = 2;\nc = 3;\rd = 4;\r\n"},
        {"no-final-break.php", "<?php\necho 1;\necho 2;"},
        {"utf8-bom-lf.css", "\xEF\xBB\xBFp {\n  content: \"\xe2\x80\x94\";\n}\n"},
    };
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        const QString file = h.WriteFile(QString::fromLatin1(c.Name), c.Bytes);
        ASSERT_NE(h.Open(file), nullptr);
        h.SetCaret(2, 1);
        h.Type(QStringLiteral("x"));
        ASSERT_TRUE(h.Modified());
        h.Key(Qt::Key_Backspace);
        h.Key(Qt::Key_Down);
        h.Key(Qt::Key_Up);
        // Saved also when the undo left it unmodified.
        h.Active()->EditSource()->SetModified(true);
        ASSERT_TRUE(h.Run(QStringLiteral("ActFileSave")));
        ASSERT_TRUE(h.WaitFor([&] { return !h.Modified(); }));
        EXPECT_EQ(FileBytes(file), c.Bytes);
    }
}

TEST(SaveFiles, TextTypedIntoAnAsciiFileIsSavedAsUtf8)
{
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    const QString file = h.WriteFile(QStringLiteral("page.html"), "<p>\n</p>\n");
    ASSERT_NE(h.Open(file), nullptr);
    EXPECT_EQ(h.Active()->TextEncoding, NoBOMUtf8Encoding);
    h.SetCaret(3, 0);
    // Keys whose text is not ASCII, as a keyboard layout sends them.
    for (const QChar c : QStringLiteral("caf\u00e9 \u2014")) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(h.Editor(), &press);
    }
    ASSERT_TRUE(h.Run(QStringLiteral("ActFileSave")));
    ASSERT_TRUE(h.WaitFor([&] { return !h.Modified(); }));
    EXPECT_EQ(FileBytes(file), QByteArray("<p>caf\xc3\xa9 \xe2\x80\x94\n</p>\n"));
    // A new document is UTF-8 without BOM as well.
    ASSERT_TRUE(h.Run(QStringLiteral("ActFileNew")));
    ASSERT_TRUE(h.WaitFor([&] { return h.Active() && h.Active()->FName.startsWith(u'*'); }));
    EXPECT_EQ(h.Active()->TextEncoding, NoBOMUtf8Encoding);
}

TEST(SaveFiles, ChangingTheEncodingMarksTheDocumentModified)
{
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    const QString file = h.WriteFile(QStringLiteral("a.txt"), "plain \xc3\xa9\n");
    ASSERT_NE(h.Open(file), nullptr);
    ASSERT_FALSE(h.Modified());
    h.Window().ExecChangeEncoding(EncodingUtf8Bom);
    EXPECT_TRUE(h.Modified());
    EXPECT_EQ(h.Active()->TextEncoding, MyUtf8Encoding);
    // Closing now asks; the save writes the new encoding.
    ASSERT_TRUE(h.Run(QStringLiteral("ActFileSave")));
    ASSERT_TRUE(h.WaitFor([&] { return !h.Modified(); }));
    EXPECT_EQ(FileBytes(file), QByteArray("\xEF\xBB\xBFplain \xc3\xa9\n"));
    // Choosing the encoding it already has changes nothing.
    h.Window().ExecChangeEncoding(EncodingUtf8Bom);
    EXPECT_FALSE(h.Modified());
}

TEST(SaveFiles, ASettingsValueThatCannotBeReadCostsNoOtherSetting)
{
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    h.Window().resize(731, 457);
    ASSERT_TRUE(h.WaitFor([&] { return h.Window().size() == QSize(731, 457); }));
    ASSERT_TRUE(h.Close());
    // The user's settings file with one value spoilt by hand.
    QByteArray stored = FileBytes(RegistryFile(h));
    const qsizetype top = stored.indexOf("\nTop=i:");
    ASSERT_GE(top, 0) << stored.toStdString();
    const qsizetype end = stored.indexOf('\n', top + 1);
    stored.replace(top, end - top, "\nTop=i:x");
    {
        QFile f(RegistryFile(h));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(stored);
    }
    ASSERT_TRUE(h.Restart());
    EXPECT_EQ(h.Window().size(), QSize(731, 457));
    // And nothing the user set is written over at the next exit.
    ASSERT_TRUE(h.Restart());
    EXPECT_EQ(h.Window().size(), QSize(731, 457));
    EXPECT_TRUE(FileBytes(RegistryFile(h)).contains("Width=i:731"));
}

TEST(SaveFiles, AFailedSaveSaysWhyAndBackupsStayPrivate)
{
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    // A backup copy takes its file's mode.
    Backups = true;
    const QString secret = h.WriteFile(QStringLiteral("site/a.htm"), "<p>secret</p>\n");
    ASSERT_EQ(::chmod(QFile::encodeName(secret).constData(), 0600), 0);
    ASSERT_NE(h.Open(secret), nullptr);
    h.SetCaret(0, 0);
    h.Type(QStringLiteral("x"));
    ASSERT_TRUE(h.Run(QStringLiteral("ActFileSave")));
    ASSERT_TRUE(h.WaitFor([&] { return !h.Modified(); }));
    EXPECT_EQ(FileBytes(secret + QStringLiteral(".bak")), QByteArray("<p>secret</p>\n"));
    EXPECT_EQ(ModeOf(secret + QStringLiteral(".bak")), mode_t(0600));
    Backups = false;

    // A folder in the way of the file: the message names the system's reason.
    const QString file = h.WriteFile(QStringLiteral("b.txt"), "text\n");
    ASSERT_NE(h.Open(file), nullptr);
    h.SetCaret(0, 0);
    h.Type(QStringLiteral("y"));
    ASSERT_TRUE(QFile::remove(file));
    ASSERT_TRUE(QDir().mkpath(file));
    QString shown;
    const auto programPrompt = DocumentPromptHook;
    // The folder counts as a change outside: the save goes on.
    DocumentPromptHook = [&shown](TDocPromptKind Kind, const QString &Text, int) {
        if (Kind == TDocPromptKind::Error)
            shown = Text;
        return Kind == TDocPromptKind::Question ? dpbYes : dpbOk;
    };
    ASSERT_TRUE(h.Run(QStringLiteral("ActFileSave")));
    DocumentPromptHook = programPrompt;
    EXPECT_EQ(shown, CannotSaveFileMessage(QStringLiteral("Is a directory")));
    EXPECT_TRUE(h.Modified());
    QDir(file).removeRecursively();
}

TEST(SaveFiles, ADockLayoutCutShortGivesTheDefaultLayout)
{
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    h.Window().resize(900, 600);
    const QList<QDockWidget *> docks = h.Window().findChildren<QDockWidget *>();
    ASSERT_FALSE(docks.isEmpty());
    docks.first()->show();
    ASSERT_TRUE(h.Close());
    const QString lmd = h.Home() + QStringLiteral("/.local/share/Harrowmere/Vellumo/layouts/14.0/Default.lmd");
    QByteArray layout = FileBytes(lmd);
    ASSERT_GT(layout.size(), 40) << lmd.toStdString();
    // The whole file was written: it restores.
    ASSERT_TRUE(h.Restart());
    EXPECT_TRUE(h.Window().findChildren<QDockWidget *>().first()->isVisible());
    ASSERT_TRUE(h.Close());
    layout = FileBytes(lmd);
    // Cut at several places: each start has the default layout.
    for (const int eighths : {1, 2, 4, 6, 7}) {
        SCOPED_TRACE(eighths);
        {
            QFile f(lmd);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(layout.left(layout.size() * eighths / 8));
        }
        ASSERT_TRUE(h.Close());
        {
            QFile f(lmd);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(layout.left(layout.size() * eighths / 8));
        }
        ASSERT_TRUE(h.Restart());
        for (QDockWidget *d : h.Window().findChildren<QDockWidget *>())
            EXPECT_FALSE(d->isVisible()) << d->objectName().toStdString();
        EXPECT_EQ(h.Window().size(), QSize(900, 600));
        if (QWidget *c = h.Window().centralWidget())
            EXPECT_GE(c->width(), 600);
    }
    // The next end writes a whole layout again.
    ASSERT_TRUE(h.Restart());
    EXPECT_GT(FileBytes(lmd).size(), layout.size() / 2);
}

TEST(SaveFiles, ASaveInPlaceThatACrashCutShortIsOfferedBackAtTheNextStart)
{
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    // What a kill during a save in place leaves: the file cut short, and in
    // the state folder its old content with the record naming it. A second
    // file's save had finished before the kill: its record goes silently.
    const QByteArray newText = "the new text, written whole\n";
    const QString cut = h.WriteFile(QStringLiteral("site/cut.txt"), newText.left(9));
    const QString done = h.WriteFile(QStringLiteral("site/done.txt"), newText);
    const QString keep = InPlaceSaveFolder();
    ASSERT_TRUE(QDir().mkpath(keep));
    const auto plant = [&](const QString &Key, const QString &File, const QByteArray &Old) {
        QFile old(keep + Key + QStringLiteral(".old"));
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write(Old);
        QFile record(keep + Key + QStringLiteral(".save"));
        ASSERT_TRUE(record.open(QIODevice::WriteOnly));
        record.write("file=" + QFile::encodeName(File).toHex() + "\nsize=" + QByteArray::number(newText.size())
                     + "\nsha256=" + QCryptographicHash::hash(newText, QCryptographicHash::Sha256).toHex() + "\n");
    };
    plant(QStringLiteral("a"), cut, "the old text\nof two lines\n");
    plant(QStringLiteral("b"), done, "older\n");
    ASSERT_TRUE(h.Close());
    h.AnswerPrompts(QMessageBox::Yes);
    ASSERT_TRUE(h.Restart());
    EXPECT_EQ(h.Prompts(), 1);
    ASSERT_NE(h.Active(), nullptr);
    EXPECT_EQ(h.Active()->FName, cut);
    EXPECT_TRUE(h.Text().startsWith(QStringLiteral("the old text\nof two lines"))) << h.Text().toStdString();
    EXPECT_TRUE(h.Modified());
    EXPECT_TRUE(QDir(keep).entryList(QDir::Files).isEmpty());
    // Save puts the old content back.
    h.AnswerPrompts(QMessageBox::Yes);
    ASSERT_TRUE(h.Run(QStringLiteral("ActFileSave")));
    ASSERT_TRUE(h.WaitFor([&] { return !h.Modified(); }));
    EXPECT_EQ(FileBytes(cut), QByteArray("the old text\nof two lines\n"));
    EXPECT_EQ(FileBytes(done), newText);
}
