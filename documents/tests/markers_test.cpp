// Save markers: date and time stamps and included files, refreshed at save.
#include "docfixture.h"
#include "docsave.h"
#include "doctext.h"
#include "savemarkers.h"

#include <QDate>
#include <QDir>
#include <QLocale>

namespace {

// Adds two helpers to the shared document fixture: loading a text into a source with CR LF breaks,
// and the fixture folder's path with a trailing slash, the form UpdateIncludedFiles takes as its
// folder argument.
class Markers : public TDocumentsTest
{
protected:
    // Replaces the whole text of Source, so one source can be reloaded for several cases in a
    // single test.
    void SetText(TEasyEditSource &Source, const QString &Text)
    {
        SetDocumentText(Source.Strings(), Text, TEasyLineBreak::lbCRLF);
    }
    QString Folder() const { return Dir.path() + u'/'; }
};

} // namespace

// Three blocks are refreshed: one DateStamp and two TimeStamp, the second with empty content. The
// lower-case block is not counted because marker names are compared with case.
TEST_F(Markers, StampsHoldTheDateAndTime)
{
    TEasyEditSource src;
    SetText(src, QStringLiteral("<p><!--%DateStamp%-->old date<!---->\r\n"
                                "<!--%TimeStamp%-->x<!----> and <!--%TimeStamp%--><!---->\r\n"
                                "<!--%datestamp%-->untouched<!---->"));
    // The caret is placed before the update and checked after it, so replacing block contents must
    // not move it.
    src.JumpTo(2, 1);
    EXPECT_EQ(UpdateDateTimeStamps(src), 3);
    // The date stamp is the current date in the system locale's short format, computed here the
    // same way so the test does not depend on the locale.
    const QString date = QLocale::system().toString(QDate::currentDate(), QLocale::ShortFormat);
    const QString text = DocumentText(src.Strings());
    EXPECT_TRUE(text.startsWith(QStringLiteral("<p><!--%DateStamp%-->") + date + QStringLiteral("<!---->\r\n")))
        << text.toStdString();
    // A time stamp's content starts with the same date followed by a space. The count of 2 shows
    // that the empty block is filled as well.
    EXPECT_EQ(text.count(QStringLiteral("<!--%TimeStamp%-->") + date + u' '), 2);
    EXPECT_TRUE(text.endsWith(QStringLiteral("<!--%datestamp%-->untouched<!---->"))); // names match exactly
    EXPECT_EQ(src.CurrentPosition(), QPoint(2, 1));
    // Each replacement is an edit that can be undone.
    EXPECT_TRUE(src.Modified());
}

// An included block's content becomes a line break followed by the file's text, and any old
// content between the marker and "<!---->" is dropped.
TEST_F(Markers, IncludedFilesAreRefreshedNotRepeated)
{
    // The file uses LF breaks and ends with one. The expected text shows them turned into CR LF,
    // so "line two" is followed by a break right before "<!---->".
    WriteBytes(Path(QStringLiteral("part.html")), "<b>part</b>\nline two\n");
    TEasyEditSource src;
    SetText(src, QStringLiteral("head\r\n<!--%IncFile part.html %-->\r\nstale\r\n<!---->\r\nfoot"));
    const QString doc = Path(QStringLiteral("page.html"));
    // The trailing space in the parameter "part.html " is ignored. The document's own path is
    // passed so that it can be refused as an include (see the next test).
    EXPECT_EQ(UpdateIncludedFiles(src, Folder(), doc), 1);
    const QString expected =
        QStringLiteral("head\r\n<!--%IncFile part.html %-->\r\n<b>part</b>\r\nline two\r\n<!---->\r\nfoot");
    EXPECT_EQ(DocumentText(src.Strings()), expected);
    // Saving again gives the file's current text, once.
    WriteBytes(Path(QStringLiteral("part.html")), "<i>new</i>");
    // The new file has no final break, so "<!---->" follows "<i>new</i>" directly. The earlier two
    // lines are replaced, not kept.
    UpdateIncludedFiles(src, Folder(), doc);
    EXPECT_EQ(DocumentText(src.Strings()),
              QStringLiteral("head\r\n<!--%IncFile part.html %-->\r\n<i>new</i><!---->\r\nfoot"));
    // "\" reads as "/", a leading "/" is an absolute path.
    ASSERT_TRUE(QDir().mkpath(Path(QStringLiteral("sub"))));
    WriteBytes(Path(QStringLiteral("sub/x.txt")), "X");
    // Two blocks name the same file, one by a relative path with a backslash and one by the
    // absolute path, and each block is counted.
    SetText(src, QStringLiteral("<!--%IncFile sub\\x.txt%--><!----><!--%IncFile ") + Path(QStringLiteral("sub/x.txt"))
                     + QStringLiteral("%--><!---->"));
    EXPECT_EQ(UpdateIncludedFiles(src, Folder(), doc), 2);
    EXPECT_EQ(DocumentText(src.Strings()).count(QStringLiteral("\r\nX<!---->")), 2);
}

// Each parameter below leaves the block and its "keep" content as they were and returns 0: the
// document itself, a file containing the block end "<!---->", a file of exactly
// MaxIncludedFileSize bytes, a missing file, an empty name, a folder, and a device.
TEST_F(Markers, IncludesThatCannotBeTakenLeaveTheBlock)
{
    // Questions are recorded, not shown. The final check that none were asked means these cases
    // are refused before any question about leaving the folder.
    TPromptRecorder prompts;
    prompts.Install();
    const QString doc = Path(QStringLiteral("page.html"));
    WriteBytes(doc, "self");
    WriteBytes(Path(QStringLiteral("marked.html")), "has <!----> inside");
    WriteBytes(Path(QStringLiteral("big.html")), QByteArray(MaxIncludedFileSize, 'b'));
    const QString block = QStringLiteral("<!--%IncFile %1%-->keep<!---->");
    for (const QString &param : {QStringLiteral("page.html"), QStringLiteral("marked.html"),
                                 QStringLiteral("big.html"), QStringLiteral("missing.html"), QString(),
                                 QStringLiteral("."), QStringLiteral("/dev/null")}) {
        TEasyEditSource src;
        SetText(src, block.arg(param));
        EXPECT_EQ(UpdateIncludedFiles(src, Folder(), doc), 0) << param.toStdString();
        EXPECT_EQ(DocumentText(src.Strings()), block.arg(param));
    }
    EXPECT_TRUE(prompts.Asked.empty());
}

// An absolute path outside the fixture folder triggers a question. A "No" answer is remembered, so
// the second attempt is refused without asking again.
TEST_F(Markers, FilesOutsideTheFolderAreIncludedOnlyWhenAllowed)
{
    TPromptRecorder prompts;
    prompts.Install();
    QTemporaryDir outside;
    const QString secret = outside.filePath(QStringLiteral("secret.txt"));
    WriteBytes(secret, "S");
    const QString text = QStringLiteral("<!--%IncFile %1%--><!---->").arg(secret);
    const QString doc = Path(QStringLiteral("page.html"));
    // Declined: unchanged, and not asked again in this run.
    prompts.Answers = {dpbNo};
    for (int i = 0; i < 2; ++i) {
        TEasyEditSource src;
        SetText(src, text);
        EXPECT_EQ(UpdateIncludedFiles(src, Folder(), doc), 0);
    }
    ASSERT_EQ(prompts.Asked.size(), 1u);
    // The question names the file by its canonical path, not by the text written in the block.
    EXPECT_EQ(prompts.Asked[0].Text, IncludeOutsideFolderQuestion(QFileInfo(secret).canonicalFilePath()));
    // Allowed after a new run.
    ResetIncludeAnswers();
    prompts.Answers = {dpbYes};
    TEasyEditSource src;
    // A second block reaches the same file by a relative "../" path that climbs out of the folder.
    // The total of 2 questions shows that one "Yes" covers both blocks, which resolve to the same
    // canonical file.
    SetText(src, text + QStringLiteral("<!--%IncFile ../") + QFileInfo(outside.path()).fileName()
                     + QStringLiteral("/secret.txt%--><!---->"));
    EXPECT_EQ(UpdateIncludedFiles(src, Folder(), doc), 2);
    EXPECT_EQ(prompts.Asked.size(), 2u);
}

TEST_F(Markers, TheSearchGoesOnInTheNewText)
{
    // A long replacement must not be scanned again, a short one must not
    // make the search skip the next block.
    TEasyEditSource src;
    // The first block holds 200 characters and becomes "D". The search must continue right after
    // the new, shorter content to find the second block.
    SetText(src, QStringLiteral("<!--%DateStamp%-->") + QString(200, u'z')
                     + QStringLiteral("<!----><!--%DateStamp%-->y<!---->"));
    EXPECT_EQ(ReplaceMarkerContent(src, QStringLiteral("DateStamp"), QStringLiteral("D")), 2);
    EXPECT_EQ(DocumentText(src.Strings()), QStringLiteral("<!--%DateStamp%-->D<!----><!--%DateStamp%-->D<!---->"));
    SetText(src, QStringLiteral("<!--%DateStamp%-->a<!---->"));
    // The replacement itself contains a DateStamp block. The count of 1 shows that inserted text
    // is not searched again.
    EXPECT_EQ(ReplaceMarkerContent(src, QStringLiteral("DateStamp"), QStringLiteral("<!--%DateStamp%-->b<!---->")), 1);
    // A block without its parameter end is skipped; one without an end stops.
    SetText(src, QStringLiteral("<!--%DateStamp <!----><!--%DateStamp%-->a<!----><!--%DateStamp%-->tail"));
    EXPECT_EQ(ReplaceMarkerContent(src, QStringLiteral("DateStamp"), QStringLiteral("N")), 1);
    EXPECT_EQ(DocumentText(src.Strings()),
              QStringLiteral("<!--%DateStamp <!----><!--%DateStamp%-->N<!----><!--%DateStamp%-->tail"));
}

// Saving through the window refreshes the markers and then writes the file.
TEST_F(Markers, SaveRefreshesMarkersAndKeepsTheView)
{
    WriteBytes(Path(QStringLiteral("inc.txt")), "included");
    const QString file = Path(QStringLiteral("page.html"));
    // The file on disk uses LF breaks. The expected saved bytes show that the line break inserted
    // before included text follows that style too.
    WriteBytes(file, "<!--%IncFile inc.txt%--><!---->\n<!--%DateStamp%--><!---->\nend\n");
    TFakeWindow w;
    ASSERT_TRUE(Open(w, file));
    // A selection and a scrolled first line are set, so the test can check that the edits made
    // during save do not lose them.
    w.View.SelStart = 5;
    w.View.SelLength = 3;
    w.View.FirstLine = 1;
    // Marked as modified so the save has something to write. Afterwards the flag must be cleared
    // despite the marker edits.
    w.Source().SetModified(true);
    const TDocumentViewState before = w.View;
    ASSERT_TRUE(SaveFile(w, file));
    const QString date = QLocale::system().toString(QDate::currentDate(), QLocale::ShortFormat);
    EXPECT_EQ(ReadBytes(file), (QStringLiteral("<!--%IncFile inc.txt%-->\nincluded<!---->\n<!--%DateStamp%-->") + date
                                + QStringLiteral("<!---->\nend\n"))
                                   .toUtf8());
    EXPECT_EQ(w.View.SelStart, before.SelStart);
    EXPECT_EQ(w.View.SelLength, before.SelLength);
    // At least one view restore shows that the view state was put back after the text was changed.
    EXPECT_GE(w.ViewRestores, 1);
    EXPECT_FALSE(w.Source().Modified());
}
