/*
 * Turns attached files into prompt material. Text files are inlined as CR LF sections headed by
 * their display path, while images and PDFs become base64 content blocks that also carry their
 * full path. StripContentBlockData drops the data of stored block arrays, and ReloadContentBlocks
 * rebuilds it from disk, but only for paths that AddFileSent put in FilesSent.
 */
#include "aiattach.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QRegularExpression>
#include <QStringDecoder>

namespace {

QString WithDelimiter(const QString &Base)
{
    // An empty base stays empty, so AIDisplayPath falls back to the bare file name.
    return Base.isEmpty() || Base.endsWith(u'/') || Base.endsWith(u'\\') ? Base : Base + u'/';
}

QString Extension(const QString &FileName)
{
    const QString name = QFileInfo(FileName).fileName();
    const qsizetype dot = name.lastIndexOf(u'.');
    // The extension keeps its dot and is lower-cased: "Photo.JPG" gives ".jpg", and "README" gives
    // an empty string.
    return dot < 0 ? QString() : name.mid(dot).toLower();
}

bool Exists(const QString &File)
{
    return QFileInfo(File).isFile();
}

// The file's text as lines joined by CR LF with a final CR LF.
QString FileLines(const QString &File)
{
    QFile f(File);
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error(QStringLiteral("Cannot open file \"%1\". %2").arg(File, f.errorString()).toStdString());
    const QByteArray bytes = f.readAll();
    // A byte-order mark selects the decoder; without one the bytes are read as UTF-8.
    const auto bom = QStringConverter::encodingForData(bytes);
    QStringDecoder decoder(bom.value_or(QStringConverter::Utf8));
    QString text = decoder.decode(bytes);
    if (!text.isEmpty() && text.front() == QChar(0xFEFF))
        text.remove(0, 1);
    if (text.isEmpty())
        return QString();
    QStringList lines = text.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
    // A final break leaves an empty last element; dropping it and appending CR LF gives one final
    // CR LF, so "a\nb\n" becomes "a\r\nb\r\n".
    if (lines.last().isEmpty())
        lines.removeLast();
    return lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
}

void AppendFileText(QString &Text, const QString &File, const QString &Base)
{
    // Sections after the first are separated by an extra blank line.
    if (!Text.isEmpty())
        Text += QStringLiteral("\r\n");
    // FileLines throws when the file cannot be opened, and the exception passes on to the caller.
    Text += QStringLiteral("---\r\n") + AIDisplayPath(File, Base) + QStringLiteral("\r\n---\r\n") + FileLines(File);
}

QJsonObject Block(const QString &File)
{
    // The source keeps the full path so that ReloadContentBlocks can find the file again.
    return QJsonObject{{QStringLiteral("type"), IsImageFile(File) ? QStringLiteral("image") : QStringLiteral("document")},
                       {QStringLiteral("source"), QJsonObject{{QStringLiteral("type"), QStringLiteral("base64")},
                                                              {QStringLiteral("media_type"), AttachmentMediaType(File)},
                                                              {QStringLiteral("data"), FileToBase64(File)},
                                                              {QStringLiteral("path"), File}}}};
}

} // namespace

QString AIDisplayPath(const QString &Path, const QString &Base)
{
    QString result;
    if (Base.isEmpty()) {
        result = QFileInfo(QString(Path).replace(u'\\', u'/')).fileName();
    } else {
        const QString base = WithDelimiter(Base);
        const QLocale locale;
        // The prefix test ignores case by lowering both strings with the default locale. The
        // remainder keeps the path's own case: base "/home/u/proj" and path
        // "/home/u/proj/src/a.cpp" give "src/a.cpp".
        if (locale.toLower(Path).startsWith(locale.toLower(base)))
            result = Path.mid(base.size());
        else
            result = QFileInfo(QString(Path).replace(u'\\', u'/')).fileName();
    }
    // Backslashes become slashes in the result of either branch.
    return result.replace(u'\\', u'/');
}

QString AttachedFilesList(const QStringList &Files, const QString &Base)
{
    QStringList lines;
    for (const QString &f : Files)
        if (Exists(f))
            lines << QStringLiteral("- ") + AIDisplayPath(f, Base);
    return lines.join(QStringLiteral("\r\n"));
}

QString AttachedFilesContent(const QStringList &Files, const QString &Base)
{
    const QString base = WithDelimiter(Base);
    QString text;
    for (const QString &f : Files)
        if (Exists(f))
            AppendFileText(text, f, base);
    // The closing "---" follows the last section only when at least one file was included.
    if (!text.isEmpty())
        text += QStringLiteral("\r\n---");
    return text;
}

bool IsImageFile(const QString &FileName)
{
    static const QStringList images{QStringLiteral(".png"), QStringLiteral(".jpg"), QStringLiteral(".jpeg"),
                                    QStringLiteral(".gif"), QStringLiteral(".webp")};
    return images.contains(Extension(FileName));
}

bool IsPdfFile(const QString &FileName)
{
    return Extension(FileName) == u".pdf";
}

bool IsVisualAttachment(const QString &FileName)
{
    return IsImageFile(FileName) || IsPdfFile(FileName);
}

QString FileToBase64(const QString &FileName)
{
    QFile f(FileName);
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromLatin1(f.readAll().toBase64());
}

QString AttachmentMediaType(const QString &FileName)
{
    const QString e = Extension(FileName);
    if (e == u".png")
        return QStringLiteral("image/png");
    if (e == u".jpg" || e == u".jpeg")
        return QStringLiteral("image/jpeg");
    if (e == u".gif")
        return QStringLiteral("image/gif");
    if (e == u".webp")
        return QStringLiteral("image/webp");
    if (e == u".pdf")
        return QStringLiteral("application/pdf");
    return QStringLiteral("application/octet-stream");
}

bool HasVisualAttachments(const QStringList &Files)
{
    // Missing files are ignored, so a visual attachment that was deleted does not count.
    for (const QString &f : Files)
        if (Exists(f) && IsVisualAttachment(f))
            return true;
    return false;
}

QJsonArray BuildAttachmentContent(const QStringList &Files, const QString &Prompt, const QString &Base)
{
    const QString base = WithDelimiter(Base);
    QJsonArray blocks;
    QString text;
    for (const QString &f : Files) {
        if (!Exists(f))
            continue;
        // Images and PDFs become blocks in file order, while all text files go into one text block
        // appended after them.
        if (IsVisualAttachment(f))
            blocks.append(Block(f));
        else
            AppendFileText(text, f, base);
    }
    if (!text.isEmpty())
        text += QStringLiteral("\r\n---");
    // With no text files and no prompt, the array holds only the visual blocks, possibly none.
    if (text.isEmpty() && Prompt.isEmpty())
        return blocks;
    // Example: one text file and the prompt "Fix it" give its section, the closing "---", a blank
    // line, then "Fix it".
    blocks.append(QJsonObject{{QStringLiteral("type"), QStringLiteral("text")},
                              {QStringLiteral("text"), text.isEmpty() ? Prompt : text + QStringLiteral("\r\n\r\n") + Prompt}});
    return blocks;
}

bool IsContentBlockArray(const QString &Content)
{
    const QString t = Content.trimmed();
    // This is a text search, not a parse: a trimmed string of at least 10 characters that starts
    // with "[" and names an image or document type, with or without a blank after the colon.
    if (t.size() < 10 || !t.startsWith(u'['))
        return false;
    for (const char *needle : {"\"type\":\"image\"", "\"type\":\"document\"", "\"type\": \"image\"", "\"type\": \"document\""})
        if (t.contains(QLatin1String(needle)))
            return true;
    return false;
}

std::optional<QJsonArray> ReloadContentBlocks(const QString &Content, const QStringList &FilesSent)
{
    const QJsonDocument doc = QJsonDocument::fromJson(Content.toUtf8());
    // A non-array input gives nullopt, so the caller can tell it apart from an empty array.
    if (!doc.isArray())
        return std::nullopt;
    QJsonArray out;
    for (const QJsonValue &v : doc.array()) {
        const QJsonObject o = v.toObject();
        const QString type = o.value(QStringLiteral("type")).toString();
        // Entries that are not image or document blocks with a source object are kept unchanged.
        if ((type != u"image" && type != u"document") || !o.value(QStringLiteral("source")).isObject()) {
            out.append(v);
            continue;
        }
        const QJsonObject source = o.value(QStringLiteral("source")).toObject();
        const QString path = source.value(QStringLiteral("path")).toString();
        // Only paths listed in FilesSent, still of a visual type and still on disk, are read
        // again.
        const bool readable = !path.isEmpty() && FilesSent.contains(path) && IsVisualAttachment(path) && Exists(path);
        if (!readable) {
            // A block that cannot be reloaded is kept only while it still carries data; a stripped
            // one is dropped.
            if (!source.value(QStringLiteral("data")).toString().isEmpty())
                out.append(v);
            continue;
        }
        out.append(QJsonObject{{QStringLiteral("type"), type},
                               {QStringLiteral("source"), QJsonObject{{QStringLiteral("type"), QStringLiteral("base64")},
                                                                      {QStringLiteral("media_type"), AttachmentMediaType(path)},
                                                                      {QStringLiteral("data"), FileToBase64(path)},
                                                                      {QStringLiteral("path"), path}}}});
    }
    return out;
}

QString StripContentBlockData(const QString &Content)
{
    const QJsonDocument doc = QJsonDocument::fromJson(Content.toUtf8());
    // Content that is not a JSON array is returned as it came.
    if (!doc.isArray())
        return Content;
    QJsonArray out;
    for (const QJsonValue &v : doc.array()) {
        const QJsonObject o = v.toObject();
        const QString type = o.value(QStringLiteral("type")).toString();
        if ((type == u"image" || type == u"document") && o.value(QStringLiteral("source")).isObject()) {
            const QJsonObject source = o.value(QStringLiteral("source")).toObject();
            // Only the source type, media_type and path remain, so the stored text holds no base64
            // data.
            QJsonObject stripped{{QStringLiteral("type"), QStringLiteral("base64")}};
            for (const char *key : {"media_type", "path"})
                if (source.contains(QLatin1String(key)))
                    stripped.insert(QLatin1String(key), source.value(QLatin1String(key)));
            out.append(QJsonObject{{QStringLiteral("type"), type}, {QStringLiteral("source"), stripped}});
        } else {
            out.append(v);
        }
    }
    // Compact output writes "type":"image" without a blank, a form IsContentBlockArray recognises.
    return QString::fromUtf8(QJsonDocument(out).toJson(QJsonDocument::Compact));
}

void AddFileSent(QStringList &FilesSent, const QString &Path)
{
    // The test is case-sensitive and keeps the order; a path already listed is not added again.
    if (!FilesSent.contains(Path))
        FilesSent << Path;
}
