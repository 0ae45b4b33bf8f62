/*
 * Chooses the text JSHint checks and reads its reply. JsLintText gives a JavaScript document's
 * lines unchanged; in a markup document it takes the script block around the selection end, or
 * else the next one after the selection start, and blanks everything outside it so the checker's
 * line and column numbers stay the document's. JsHintOptionsFile picks the options file, and
 * ParseJsLintResults turns the reply into TLintMessage entries.
 */
#include "jslint.h"

#include "constants.h"
#include "langutil_markup.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// Line and 0-based column of a flat position (line breaks counting two).
void FlatToLineColumn(const QStringList &Lines, int Flat, int &Line, int &Column)
{
    Line = 0;
    int left = std::max(0, Flat);
    while (Line < Lines.size() - 1 && left > Lines[Line].size() + 1) {
        left -= int(Lines[Line].size()) + 2;
        ++Line;
    }
    Column = std::min<int>(left, int(Lines.value(Line).size()));
}

} // namespace

TJsLintText JsLintText(int DocType, const QStringList &Lines, int SelStart, int SelLength, bool Background)
{
    TJsLintText out;
    if (DocType == dtJavaScript) {
        out.Started = true;
        out.Lines = Lines;
        return out;
    }
    QString text;
    // A CR LF after every line, the last included, makes flat offsets in text match the editor's
    // positions.
    for (const QString &l : Lines)
        text += l + QStringLiteral("\r\n");
    // The langutil positions are 1-based.
    TMarkupBlock block;
    const QString element = QStringLiteral("script");
    // Both positions get +1 for the 1-based markup functions; when neither finds a script block,
    // Started stays false.
    if (!GetEnclosingMarkupBlock(text, SelStart + SelLength + 1, element, block) &&
        !GetNextMarkupBlock(text, SelStart + 1, element, block))
        return out;
    // The contents begin after the opening tag (a ">" in a quoted attribute
    // value does not end it); 0-based below.
    const int start = block.Position - 1;
    const int end = start + int(block.Contents.size());
    // A background check of a PHP block holding "<?" returns with Started false.
    if (Background && DocType == dtPHP && text.mid(start, end - start).contains(QStringLiteral("<?")))
        return out;
    int firstLine = 0, firstCol = 0, lastLine = 0, lastCol = 0;
    FlatToLineColumn(Lines, start, firstLine, firstCol);
    FlatToLineColumn(Lines, end, lastLine, lastCol);
    out.Started = true;
    out.Lines.reserve(Lines.size());
    for (int i = 0; i < Lines.size(); ++i) {
        if (i < firstLine || i > lastLine) {
            // Lines outside the block stay as empty entries, so line numbering is unchanged.
            out.Lines << QString();
            continue;
        }
        QString l = Lines[i];
        // The last line is cut before the first line is blanked; on a one-line block the columns
        // still fit because the first column is never past the last.
        if (i == lastLine)
            l.truncate(lastCol);
        // The text before the contents becomes the same number of spaces, e.g. "<script>var a;"
        // with column 8 gives eight spaces then "var a;".
        if (i == firstLine)
            l.replace(0, std::min<int>(firstCol, int(l.size())), QString(std::min<int>(firstCol, int(l.size())), u' '));
        out.Lines << l;
    }
    return out;
}

QString JsHintOptionsFile(const QString &Program, const QString &UserSettings, const QString &DocumentFile,
                          bool Background)
{
    QString file = Program;
    // Only a background check of an existing file not named with a leading "*" searches upward;
    // the walk stops at the first ".jshintrc" or when cdUp fails at the root.
    if (Background && !DocumentFile.isEmpty() && !DocumentFile.startsWith(u'*') && QFileInfo::exists(DocumentFile)) {
        QDir dir = QFileInfo(DocumentFile).absoluteDir();
        for (;;) {
            if (!dir.exists())
                break;
            const QString candidate = dir.filePath(QStringLiteral(".jshintrc"));
            if (QFileInfo(candidate).isFile()) {
                file = candidate;
                break;
            }
            if (!dir.cdUp())
                break;
        }
    }
    // An existing user file overrides both the program's file and any file found upward.
    if (!UserSettings.isEmpty() && QFileInfo(UserSettings).isFile())
        file = UserSettings;
    return file;
}

bool ParseJsLintResults(const QString &Reply, QList<TLintMessage> &Messages)
{
    Messages.clear();
    // The character limit is checked before the UTF-8 conversion, then the byte limit; either
    // failure returns false with Messages empty.
    if (Reply.size() > JsLintReplyMaxChars)
        return false;
    const QByteArray bytes = Reply.toUtf8();
    if (bytes.size() > JsLintReplyMaxBytes)
        return false;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes);
    if (!doc.isObject())
        return true;
    const QJsonValue errors = doc.object().value(QStringLiteral("errors"));
    if (!errors.isArray())
        return true;
    for (const QJsonValue &v : errors.toArray()) {
        if (!v.isObject())
            continue;
        const QJsonObject o = v.toObject();
        TLintMessage m;
        // toInt gives 0 for a missing or non-numeric value.
        m.Line = o.value(QStringLiteral("line")).toInt();
        m.Character = o.value(QStringLiteral("character")).toInt();
        m.Code = o.value(QStringLiteral("code")).toString();
        m.Reason = o.value(QStringLiteral("reason")).toString();
        Messages << m;
    }
    return true;
}
