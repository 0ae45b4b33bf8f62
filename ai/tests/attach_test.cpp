// Attachments: display paths, the file texts, content blocks, and reading
// block data again only for files the user attached.
#include "aiattach.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

namespace {

// Creates any parent folders named in Name first (for example "src/b.css" makes "src"), then
// writes the bytes and returns the full path. The open and write results are not checked, so a
// failed write only shows up as a failed expectation later.
QString Write(const QTemporaryDir &D, const QString &Name, const QByteArray &Bytes)
{
    const QString path = D.path() + u'/' + Name;
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(Bytes);
    return path;
}

// Compact output lets the expected strings match byte for byte. QJsonObject keeps its keys sorted,
// which is why the expected literals list "data", "media_type", "path", "type" in that order.
QString Json(const QJsonArray &A) { return QString::fromUtf8(QJsonDocument(A).toJson(QJsonDocument::Compact)); }

} // namespace

TEST(Attach, DisplayPathsAndTypes)
{
    // The root comparison ignores case, so "/Proj/src/a.js" counts as lying under "/proj" and is
    // shown relative to it.
    EXPECT_EQ(AIDisplayPath(QStringLiteral("/Proj/src/a.js"), QStringLiteral("/proj")), QStringLiteral("src/a.js"));
    // A file outside the root, or any file when the root is empty, is shown by its bare file name.
    EXPECT_EQ(AIDisplayPath(QStringLiteral("/Proj/src/a.js"), QStringLiteral("/Other")), QStringLiteral("a.js"));
    // Backslash separators and a trailing separator on the root are both accepted, and the result
    // always uses forward slashes.
    EXPECT_EQ(AIDisplayPath(QStringLiteral("C:\\Proj\\src\\a.js"), QStringLiteral("c:\\proj\\")), QStringLiteral("src/a.js"));
    EXPECT_EQ(AIDisplayPath(QStringLiteral("/Proj/src/a.js"), QString()), QStringLiteral("a.js"));
    // Each row gives a file name, its expected media type and whether it counts as an image or a
    // PDF. Extensions match regardless of case ("photo.JPG", "spec.PDF"), and unknown or missing
    // extensions fall back to "application/octet-stream".
    const struct
    {
        const char *Name;
        const char *Media;
        bool Image, Pdf;
    } rows[] = {{"photo.JPG", "image/jpeg", true, false}, {"a.jpeg", "image/jpeg", true, false},
                {"a.png", "image/png", true, false},      {"a.gif", "image/gif", true, false},
                {"a.webp", "image/webp", true, false},    {"spec.PDF", "application/pdf", false, true},
                {"notes.md", "application/octet-stream", false, false}, {"noext", "application/octet-stream", false, false}};
    for (const auto &r : rows) {
        const QString n = QString::fromLatin1(r.Name);
        EXPECT_EQ(AttachmentMediaType(n), QString::fromLatin1(r.Media)) << r.Name;
        EXPECT_EQ(IsImageFile(n), r.Image) << r.Name;
        EXPECT_EQ(IsPdfFile(n), r.Pdf) << r.Name;
        EXPECT_EQ(IsVisualAttachment(n), r.Image || r.Pdf) << r.Name;
    }
    // An empty array and prose that merely mentions "type" are both rejected. Leading whitespace
    // before "[" is allowed, and "document" blocks count as well as "image" blocks.
    EXPECT_FALSE(IsContentBlockArray(QStringLiteral("[]")));
    EXPECT_FALSE(IsContentBlockArray(QStringLiteral("The \"type\" of this is image")));
    EXPECT_TRUE(IsContentBlockArray(QStringLiteral(" [{\"type\": \"image\", \"source\": {}}]")));
    EXPECT_TRUE(IsContentBlockArray(QStringLiteral("[{\"type\":\"document\"}]")));
    // Exact duplicates are dropped, but the comparison is case-sensitive, so "/p/A.js" and
    // "/p/a.js" both stay in insertion order.
    QStringList sent;
    AddFileSent(sent, QStringLiteral("/p/A.js"));
    AddFileSent(sent, QStringLiteral("/p/A.js"));
    AddFileSent(sent, QStringLiteral("/p/a.js"));
    EXPECT_EQ(sent, (QStringList{QStringLiteral("/p/A.js"), QStringLiteral("/p/a.js")}));
}

TEST(Attach, TextsAndBlocks)
{
    QTemporaryDir d;
    const QString a = Write(d, QStringLiteral("a.txt"), "x");
    // The file starts with a UTF-8 byte-order mark and uses "\n" line ends. The expected texts
    // below show the mark removed and every "\n" turned into "\r\n".
    const QString b = Write(d, QStringLiteral("src/b.css"), "\xEF\xBB\xBFp{}\n\nq{}\n");
    const QString png = Write(d, QStringLiteral("shot.png"), "PNGDATA");
    const QString missing = d.path() + QStringLiteral("/gone.txt");
    // Each file is framed as "---", display path, "---", content, a blank line, and one closing
    // "---" after the last file. With an empty root the header is just "a.txt".
    EXPECT_EQ(AttachedFilesContent({a}, QString()), QStringLiteral("---\r\na.txt\r\n---\r\nx\r\n\r\n---"));
    // The missing file is skipped without error. b's header keeps its subfolder because it lies
    // under d.
    EXPECT_EQ(AttachedFilesContent({missing, a, b}, d.path()),
              QStringLiteral("---\r\na.txt\r\n---\r\nx\r\n\r\n---\r\nsrc/b.css\r\n---\r\np{}\r\n\r\nq{}\r\n\r\n---"));
    // When no file can be read, the result is empty rather than a lone "---".
    EXPECT_TRUE(AttachedFilesContent({missing}, d.path()).isEmpty());
    // The list form is one "- path" line per readable file, joined by "\r\n" with no trailing line
    // end.
    EXPECT_EQ(AttachedFilesList({a, missing, b}, d.path()), QStringLiteral("- a.txt\r\n- src/b.css"));
    // "UE5HREFUQQ==" is the base64 of the raw bytes "PNGDATA"; an unreadable file gives an empty
    // string.
    EXPECT_EQ(FileToBase64(png), QStringLiteral("UE5HREFUQQ=="));
    EXPECT_TRUE(FileToBase64(missing).isEmpty());
    // The file must both have a visual extension and exist: "gone.png" is an image by name but
    // missing, so the second call is false.
    EXPECT_TRUE(HasVisualAttachments({a, png}));
    EXPECT_FALSE(HasVisualAttachments({a, d.path() + QStringLiteral("/gone.png")}));

    // The expected image block carries the file's own path next to the base64 data, which is what
    // later lets the data be stripped and read again.
    const QString imageBlock = QStringLiteral(
        R"({"source":{"data":"UE5HREFUQQ==","media_type":"image/png","path":"%1","type":"base64"},"type":"image"})").arg(png);
    // With no prompt and no text files, only the image block is produced, with no empty text
    // block.
    EXPECT_EQ(Json(BuildAttachmentContent({png}, QString(), d.path())), u'[' + imageBlock + u']');
    // Image blocks come first, then one text block. In it the file texts precede the prompt,
    // separated by "\r\n\r\n", as the next check shows.
    const QJsonArray mixed = BuildAttachmentContent({png, a}, QStringLiteral("Why?"), d.path());
    ASSERT_EQ(mixed.size(), 2);
    EXPECT_EQ(mixed[1].toObject().value(QStringLiteral("text")).toString(),
              QStringLiteral("---\r\na.txt\r\n---\r\nx\r\n\r\n---\r\n\r\nWhy?"));
    // Without attachments the result is a single text block holding the prompt.
    EXPECT_EQ(Json(BuildAttachmentContent({}, QStringLiteral("Only"), QString())), QStringLiteral(R"([{"text":"Only","type":"text"}])"));

    // Stored without data, read again before a request.
    const QString stored = StripContentBlockData(Json(mixed));
    // Only "data" is removed from each source; media type and path stay so the block can be
    // rebuilt, and the text block is untouched.
    EXPECT_EQ(stored, QStringLiteral(R"([{"source":{"media_type":"image/png","path":"%1","type":"base64"},"type":"image"},)"
                                     R"({"text":"---\r\na.txt\r\n---\r\nx\r\n\r\n---\r\n\r\nWhy?","type":"text"}])").arg(png));
    // Input that is not a block array comes back unchanged.
    EXPECT_EQ(StripContentBlockData(QStringLiteral("plain")), QStringLiteral("plain"));
    // Because png is in the attached list, its data is read from disk again and the result matches
    // the array from before stripping.
    const auto reloaded = ReloadContentBlocks(stored, {png});
    ASSERT_TRUE(reloaded.has_value());
    EXPECT_EQ(Json(*reloaded), Json(mixed));
    // "{}" is not a block array, so no result is given at all.
    EXPECT_FALSE(ReloadContentBlocks(QStringLiteral("{}"), {png}).has_value());
}

// A block's path is read only when it is an image or PDF the user attached;
// any other path (one an answer named) keeps the block's data or drops it.
TEST(Attach, ReloadReadsOnlyAttachedImagesAndPdfs)
{
    QTemporaryDir d;
    // The file holds "PNG", whose base64 is "UE5H", checked below.
    const QString png = Write(d, QStringLiteral("shot.png"), "PNG");
    // This file is in the attached list but is neither an image nor a PDF by name, so its block
    // must not be filled from it.
    const QString secret = Write(d, QStringLiteral("id_rsa"), "PRIVATE KEY");
    const QString other = Write(d, QStringLiteral("other.png"), "OTHER");
    // Builds an image block pointing at Path; an empty Data leaves out "data", as a stripped block
    // would.
    auto block = [](const QString &Path, const QString &Data) {
        QJsonObject source{{QStringLiteral("type"), QStringLiteral("base64")}, {QStringLiteral("media_type"), QStringLiteral("image/png")},
                           {QStringLiteral("path"), Path}};
        if (!Data.isEmpty())
            source.insert(QStringLiteral("data"), Data);
        return QJsonObject{{QStringLiteral("type"), QStringLiteral("image")}, {QStringLiteral("source"), source}};
    };
    // Five blocks: attached png without data (re-read), secret without data (dropped), other with
    // its own data "S1" (kept as is), other without data and not attached (dropped), and a text
    // block (kept). That leaves three.
    const QJsonArray stored{block(png, QString()), block(secret, QString()), block(other, QStringLiteral("S1")),
                            block(other, QString()), QJsonObject{{QStringLiteral("type"), QStringLiteral("text")}, {QStringLiteral("text"), QStringLiteral("t")}}};
    // Only png and secret count as attached; other.png does not, even though it exists and is an
    // image.
    const auto r = ReloadContentBlocks(Json(stored), {png, secret});
    ASSERT_TRUE(r.has_value());
    ASSERT_EQ(r->size(), 3);
    EXPECT_EQ((*r)[0].toObject().value(QStringLiteral("source")).toObject().value(QStringLiteral("data")).toString(), QStringLiteral("UE5H"));
    // A block that still has data is passed through whole even when its path is not attached; its
    // file is never opened.
    EXPECT_EQ((*r)[1].toObject(), stored[2].toObject()); // kept its own data, not read
    EXPECT_EQ((*r)[2].toObject().value(QStringLiteral("type")).toString(), QStringLiteral("text"));
    // The key file's bytes must not appear anywhere in the output, in base64 form or otherwise.
    EXPECT_FALSE(Json(*r).contains(QString::fromLatin1(QByteArray("PRIVATE KEY").toBase64())));
}
