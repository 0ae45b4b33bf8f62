// Preview file names, generated copies, deletion of generated names only,
// exclusive creation and the temporary copies.
#include "appfolders.h"
#include "constants.h"
#include "myunicode.h"
#include "previewfiles.h"
#include "previewpages.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

QByteArray ReadAll(const QString &Path)
{
    QFile F(Path);
    return F.open(QIODevice::ReadOnly) ? F.readAll() : QByteArray();
}

// ASSERT_TRUE in a void helper only returns from this helper when the open fails; the calling test
// carries on, and its later content checks then fail instead.
void WriteAll(const QString &Path, const QByteArray &Data)
{
    QFile F(Path);
    ASSERT_TRUE(F.open(QIODevice::WriteOnly));
    F.write(Data);
}

// Each test runs with TempDir pointed at a fresh folder and PreviewFileCounter at zero, so
// generated names start at prev0~ and can be predicted. TearDown puts back every global this
// fixture saved, so other tests see the values they had before.
class PreviewFiles : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Dir.isValid());
        ASSERT_TRUE(TempFolder.isValid());
        // The previous values are kept for TearDown. TextFormat is saved even though SetUp leaves
        // it alone, because a test body may change it.
        SavedTempDir = TempDir;
        SavedCounter = PreviewFileCounter;
        SavedTextFormat = TextFormat;
        TempDir = TempFolder.path();
        // The expected names below, such as prev0~.html and prev1~.htm, depend on the counter
        // starting at zero here.
        PreviewFileCounter = 0;
    }
    void TearDown() override
    {
        TempDir = SavedTempDir;
        PreviewFileCounter = SavedCounter;
        TextFormat = SavedTextFormat;
    }
    // The Text callback captures Text by value. A test can later assign a new callback to D.Text
    // to change what the next refresh writes.
    TPreviewDocument Doc(const QString &FName, int Type, bool Modified, const QString &Text = QString())
    {
        TPreviewDocument D;
        D.FName = FName;
        D.DocType = Type;
        D.Modified = Modified;
        D.TextEncoding = TEncoding::UTF8();
        D.Text = [Text] { return Text; };
        return D;
    }
    // A slash is added because Dir.path() does not end in one.
    QString Path(const QString &Name) const { return Dir.path() + QLatin1Char('/') + Name; }

    // Documents and the copies generated beside them live in Dir. TempDir points at TempFolder for
    // the length of each test.
    QTemporaryDir Dir;
    QTemporaryDir TempFolder;
    QString SavedTempDir;
    int SavedCounter = 0;
    int SavedTextFormat = 0;
};

} // namespace

// Going by the cases, a generated name is a last path part made of lowercase prev or tmp, at least
// one digit, a tilde, an optional run of letters and digits, and an optional extension. A tilde
// elsewhere, no digit, a longer prefix, uppercase, a trailing second suffix, or the pattern used
// as a folder name does not count.
TEST(PreviewNames, OnlyTheGeneratedFormCounts)
{
    struct TCase { const char *Name; bool Generated; };
    const TCase Cases[] = {
        {"/site/prev0~.html", true},
        {"/site/prev12~.htm", true},
        {"/tmp/x/prev3~k2j4a9zq.php", true},
        {"/tmp/x/tmp1~abc.txt", true},
        {"/site/prev7~", true},             // a document without extension
        {"/site/page~1.html", false},       // the user's own page with a tilde
        {"/site/prev~.html", false},        // no digits
        {"/site/preview1~.html", false},
        {"/site/prev1.html", false},
        {"/site/prev1~.html.bak~", false},
        {"/site/prev1~/index.html", false}, // a folder of that name
        {"/site/PREV1~.html", false},
    };
    for (const TCase &C : Cases)
        EXPECT_EQ(IsGeneratedPreviewName(QString::fromUtf8(C.Name)), C.Generated) << C.Name;
}

TEST_F(PreviewFiles, SavedDocumentIsItsOwnPreviewUntilEdited)
{
    const QString File = Path(QStringLiteral("index.html"));
    WriteAll(File, "<p>saved</p>");
    TPreviewDocument D = Doc(File, 1, false, QStringLiteral("<p>edited</p>"));
    // The document is unmodified, so the saved file serves as its own preview. The Text callback's
    // content is not written anywhere.
    UpdatePreviewFile(D, false, QString());
    EXPECT_EQ(D.PName, File);
    EXPECT_EQ(ReadAll(File), QByteArray("<p>saved</p>")); // never written over

    // Once the document is modified, a copy is made in the document's own folder, which lets
    // relative links resolve. The counter moves from 0 to 1.
    D.Modified = true;
    UpdatePreviewFile(D, false, QString());
    EXPECT_EQ(D.PName, Path(QStringLiteral("prev0~.html"))); // beside the document: links resolve
    // The copy starts with the UTF-8 BOM because Doc gave the document UTF-8 encoding.
    EXPECT_EQ(ReadAll(D.PName), QByteArray("\xEF\xBB\xBF<p>edited</p>"));
    EXPECT_EQ(PreviewFileCounter, 1);
    // A refresh keeps the name and rewrites the copy.
    D.Text = [] { return QStringLiteral("<p>again</p>"); };
    UpdatePreviewFile(D, false, QString());
    EXPECT_EQ(D.PName, Path(QStringLiteral("prev0~.html")));
    EXPECT_EQ(ReadAll(D.PName), QByteArray("\xEF\xBB\xBF<p>again</p>"));
    // A save asks for a new name; the old copy is deleted.
    UpdatePreviewFile(D, true, QString());
    EXPECT_TRUE(D.FlagReloadWebBrowser);
    EXPECT_EQ(D.PName, Path(QStringLiteral("prev1~.html")));
    EXPECT_FALSE(QFileInfo::exists(Path(QStringLiteral("prev0~.html"))));
}

// An untitled name and a remote FTP name have no local folder, so their copy gets an
// eight-character random part. When TempDir names a folder that does not exist, the copy goes to a
// folder that must have mode 0700 and belong to the current user.
TEST_F(PreviewFiles, UntitledAndRemoteCopiesGoToThePreviewFolderWithARandomPart)
{
    struct TCase { QString FName; bool UseTempDir; };
    const TCase Cases[] = {
        {QStringLiteral("*.html"), true},
        {QStringLiteral("FTP::site|/www/a.html"), true},
        {QStringLiteral("*.html"), false}, // TempDir names no folder: the private folder
    };
    for (const TCase &C : Cases) {
        TempDir = C.UseTempDir ? TempFolder.path() : QStringLiteral("/nonexistent/folder");
        TPreviewDocument D = Doc(C.FName, 1, true, QStringLiteral("x"));
        UpdatePreviewFile(D, false, QString());
        const QFileInfo Info(D.PName);
        ASSERT_TRUE(Info.exists()) << D.PName.toStdString();
        EXPECT_TRUE(IsGeneratedPreviewName(D.PName));
        EXPECT_TRUE(Info.fileName().contains(QRegularExpression(QStringLiteral("^prev[0-9]+~[a-z0-9]{8}\\.html$"))))
            << D.PName.toStdString();
        if (C.UseTempDir) {
            // Both sides are made absolute, so the comparison does not depend on how TempFolder's
            // path was spelled.
            EXPECT_EQ(Info.absolutePath(), QFileInfo(TempFolder.path()).absoluteFilePath());
        } else {
            struct stat St;
            ASSERT_EQ(::stat(QFile::encodeName(Info.absolutePath()).constData(), &St), 0);
            // Masking with 0777 keeps only the permission bits, so file-type bits do not affect
            // the comparison.
            EXPECT_EQ(St.st_mode & 0777, 0700u) << Info.absolutePath().toStdString();
            EXPECT_EQ(St.st_uid, ::getuid());
        }
        // An empty name to keep lets the generated copy be deleted, so each case leaves nothing
        // behind for the next one.
        RemovePreviewFile(D, QString());
        EXPECT_FALSE(QFileInfo::exists(D.PName));
    }
}

// The counter is shared across folders. B lives in a different folder from A, yet it gets prev1~
// and not prev0~.
TEST_F(PreviewFiles, TwoDocumentsGetDifferentCounterValues)
{
    QTemporaryDir Other;
    TPreviewDocument A = Doc(Path(QStringLiteral("a.html")), 1, true, QStringLiteral("a"));
    TPreviewDocument B = Doc(Other.path() + QStringLiteral("/b.html"), 1, true, QStringLiteral("b"));
    UpdatePreviewFile(A, false, QString());
    UpdatePreviewFile(B, false, QString());
    EXPECT_EQ(QFileInfo(A.PName).fileName(), QStringLiteral("prev0~.html"));
    EXPECT_EQ(QFileInfo(B.PName).fileName(), QStringLiteral("prev1~.html"));
}

// Occupied names are skipped until a free one is found. Here prev0~ is a regular file, prev1~
// links to Victim, and prev2~ is a dangling link, so the copy becomes prev3~. None of the occupied
// targets is written or created.
TEST_F(PreviewFiles, ExistingFilesAndPlantedLinksAreSkippedNeverWrittenThrough)
{
    const QString Victim = Path(QStringLiteral("victim.txt"));
    WriteAll(Victim, "keep");
    WriteAll(Path(QStringLiteral("prev0~.html")), "someone else's");
    ASSERT_EQ(::symlink(QFile::encodeName(Victim).constData(),
                        QFile::encodeName(Path(QStringLiteral("prev1~.html"))).constData()), 0);
    // A dangling link counts as taken too.
    ASSERT_EQ(::symlink("/nonexistent/target",
                        QFile::encodeName(Path(QStringLiteral("prev2~.html"))).constData()), 0);
    TPreviewDocument D = Doc(Path(QStringLiteral("a.html")), 1, true, QStringLiteral("new text"));
    UpdatePreviewFile(D, false, QString());
    EXPECT_EQ(D.PName, Path(QStringLiteral("prev3~.html")));
    EXPECT_EQ(ReadAll(Victim), QByteArray("keep"));
    EXPECT_EQ(ReadAll(Path(QStringLiteral("prev0~.html"))), QByteArray("someone else's"));
    // The dangling link's target is still absent, so creating a copy never follows a link at a
    // taken name.
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/nonexistent/target")));

    // A link planted over the preview file after it was made is replaced,
    // not followed, by the next refresh.
    QFile::remove(D.PName);
    ASSERT_EQ(::symlink(QFile::encodeName(Victim).constData(), QFile::encodeName(D.PName).constData()), 0);
    UpdatePreviewFile(D, false, QString());
    EXPECT_EQ(ReadAll(Victim), QByteArray("keep"));
}

// For each of the three document types, a PName that is not a generated name is neither written by
// a refresh nor deleted by SetNewPreviewFile. SetNewPreviewFile still clears PName and flags the
// browser to reload.
TEST_F(PreviewFiles, OnlyGeneratedNamesAreDeletedOrOverwritten)
{
    const QString UserPage = Path(QStringLiteral("page~1.html"));
    WriteAll(UserPage, "mine");
    struct TCase { int Type; };
    for (const TCase C : {TCase{1}, TCase{3}, TCase{23}}) {
        TPreviewDocument D = Doc(Path(QStringLiteral("doc.css")), C.Type, true, QStringLiteral("p { color: red }"));
        D.PName = UserPage; // chosen by the user, or restored from the document memory
        UpdatePreviewFile(D, false, QString());
        EXPECT_EQ(D.PName, UserPage);
        EXPECT_EQ(ReadAll(UserPage), QByteArray("mine")) << C.Type;
        SetNewPreviewFile(D, QString());
        EXPECT_TRUE(QFileInfo::exists(UserPage)) << C.Type;
        EXPECT_TRUE(D.FlagReloadWebBrowser);
        EXPECT_TRUE(D.PName.isEmpty());
    }
}

// The second argument names a file to keep. Passing the copy itself leaves it on disk, while an
// empty name lets it be deleted.
TEST_F(PreviewFiles, RemoveKeepsTheNamedFileAndTheDocument)
{
    TPreviewDocument D = Doc(Path(QStringLiteral("a.html")), 1, true, QStringLiteral("x"));
    UpdatePreviewFile(D, false, QString());
    const QString Copy = D.PName;
    RemovePreviewFile(D, Copy); // the name to keep
    EXPECT_TRUE(QFileInfo::exists(Copy));
    RemovePreviewFile(D, QString());
    EXPECT_FALSE(QFileInfo::exists(Copy));
}

TEST_F(PreviewFiles, CssAndMarkdownGetGeneratedPages)
{
    // A CSS page is generated only once its preview was opened.
    TPreviewDocument Css = Doc(Path(QStringLiteral("style.css")), 3, false, QStringLiteral("h1 { color: red }"));
    // This call passes true and makes nothing, so PName stays empty. The following call with false
    // creates prev0~.htm, since the counter is still zero.
    UpdatePreviewFile(Css, true, QString());
    EXPECT_TRUE(Css.PName.isEmpty());
    UpdatePreviewFile(Css, false, QString());
    EXPECT_EQ(Css.PName, Path(QStringLiteral("prev0~.htm")));
    const QByteArray Page = ReadAll(Css.PName);
    EXPECT_TRUE(Page.startsWith("\xEF\xBB\xBF<!DOCTYPE html>"));
    // The generated page holds a sample h1, preceded by an anchor named 0 and carrying an inline
    // position style.
    EXPECT_TRUE(Page.contains("<a name=\"0\"></a><h1 style=\"position: static;\">h1</h1>"));

    // The three front-matter lines (---, title, ---) are counted into
    // MarkdownYAMLFrontMatterLines. The heading's non-ASCII letters must survive into the page
    // when it is read back as UTF-8.
    TPreviewDocument Md = Doc(Path(QStringLiteral("read.md")), 23, false,
                              QStringLiteral("---\ntitle: x\n---\n# Größe\n"));
    UpdatePreviewFile(Md, false, QString());
    EXPECT_EQ(Md.PName, Path(QStringLiteral("prev1~.htm")));
    EXPECT_EQ(Md.MarkdownYAMLFrontMatterLines, 3);
    EXPECT_TRUE(QString::fromUtf8(ReadAll(Md.PName)).contains(QStringLiteral("Größe")));
}

TEST_F(PreviewFiles, RemoteDocumentOfAMappedFolderPreviewsTheUrl)
{
    const QStringList Saved = FolderMappings;
    // The mapping ties the remote folder FTP::site//www to a URL. The document's path below /www,
    // here /a.html, is appended to that URL.
    FolderMappings = {QStringLiteral("FTP::site//www=http://example.test")};
    TPreviewDocument D = Doc(QStringLiteral("FTP::site|/www/a.html"), 1, true, QStringLiteral("x"));
    UpdatePreviewFile(D, false, QString());
    // The global is restored straight after the call, before any check runs.
    FolderMappings = Saved;
    EXPECT_EQ(D.PName, QStringLiteral("http://example.test/a.html"));
    EXPECT_EQ(PreviewFileCounter, 0); // the counter is not used
}

TEST_F(PreviewFiles, TemporaryCopiesArePrivateExclusiveAndDeletedWithTheWindow)
{
    // The CRLF text "a\r\nb\r\n" is written as "a\nb": every break becomes LF and the final break
    // is not written.
    TextFormat = 1; // LF
    TPreviewDocument D = Doc(Path(QStringLiteral("page.php")), 13, true, QStringLiteral("a\r\nb\r\n"));
    // With no BOM the file holds exactly the converted text, so it can be compared byte for byte.
    D.TextEncoding = NoBOMUtf8Encoding;
    const QString First = SaveTempFile(D);
    // Each call creates a new exclusive file with its own counter value and random part. PName
    // follows the latest copy, and TempFiles lists every copy in the order it was made.
    const QString Second = SaveTempFile(D);
    ASSERT_FALSE(First.isEmpty());
    ASSERT_FALSE(Second.isEmpty());
    EXPECT_NE(First, Second);
    EXPECT_TRUE(QFileInfo(First).fileName().contains(QRegularExpression(QStringLiteral("^tmp[0-9]+~[a-z0-9]{8}\\.php$"))));
    EXPECT_EQ(ReadAll(First), QByteArray("a\nb"));
    EXPECT_EQ(D.PName, Second);
    EXPECT_EQ(D.TempFiles, (QStringList{First, Second}));
    struct stat St;
    ASSERT_EQ(::stat(QFile::encodeName(QFileInfo(First).absolutePath()).constData(), &St), 0);
    EXPECT_EQ(St.st_mode & 0777, 0700u);
    // DeleteTempFiles removes every copy listed in TempFiles.
    DeleteTempFiles(D);
    EXPECT_FALSE(QFileInfo::exists(First));
    EXPECT_FALSE(QFileInfo::exists(Second));
}

TEST(PreviewHelpers, LocationBoxTexts)
{
    QTemporaryDir Dir;
    const QString Page = Dir.path() + QStringLiteral("/page.html");
    QFile F(Page);
    // An empty page.html is created, so the cases that use Page name a file that exists.
    ASSERT_TRUE(F.open(QIODevice::WriteOnly));
    F.close();
    struct TCase { int Type; int Index; QString Text; QString Name; QString Box; bool Navigate; };
    const TCase Cases[] = {
        {1, -1, QStringLiteral("localhost/site/"), QStringLiteral("http://localhost/site/"), QStringLiteral("localhost/site/"), true},
        {1, -1, QStringLiteral("https://x.test"), QStringLiteral("https://x.test"), QStringLiteral("https://x.test"), true},
        {1, -1, Page, Page, Page, false},
        {1, 0, QStringLiteral("Generate preview file"), QString(), QStringLiteral("Generate preview file"), false},
        {3, -1, QStringLiteral("localhost/a"), QStringLiteral("http://localhost/a"), QStringLiteral("http://localhost/a"), true},
        {3, -1, QStringLiteral("ftp:x"), QString(), QStringLiteral("ftp:x"), false}, // letters and a colon stay
        {3, -1, Page, QString(), Page, false}, // the page is shown with the sheet in it
        {3, 0, QStringLiteral("Generate preview file"), QString(), QStringLiteral("Generate preview file"), false},
    };
    for (const TCase &C : Cases) {
        QString Box = C.Text;
        // Navigate is reset for every case, so only what the call sets gets checked.
        bool Navigate = false;
        EXPECT_EQ(PreviewNameFromLocationBox(C.Type, C.Index, Box, Navigate), C.Name) << C.Text.toStdString();
        EXPECT_EQ(Box, C.Box) << C.Text.toStdString();
        EXPECT_EQ(Navigate, C.Navigate) << C.Text.toStdString();
    }
}
