/*
 * Builds what the JavaScript tools are sent and reads their script and options files. It derives
 * result channel names, decodes file text by its byte-order mark, and flattens or patches option
 * text for the beautifier's indent and the checker's error limit. It also builds payloads in which
 * every line ends with LF, and blanks JSX elements before a lint. The functions share no state;
 * BlankJsxTags expects the header form built by HeaderPayload.
 */
#include "toolrunner.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

#include "jsxparser.h"
#include "myunicode.h"
#include "textfile.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

QString ResultsChannel(const QString &Channel)
{
    // Block channels "NAME:n" answer on "NAME_RESULTS:n".
    const qsizetype Colon = Channel.indexOf(QLatin1Char(':'));
    // A plain tool channel just gains the suffix: "QF_EXEC_JSHINT" gives "QF_EXEC_JSHINT_RESULTS".
    if (Colon < 0)
        return Channel + QStringLiteral("_RESULTS");
    return Channel.left(Colon) + QStringLiteral("_RESULTS") + Channel.mid(Colon);
}

QString ReadToolFile(const QString &FileName)
{
    QFile F(FileName);
    if (!F.open(QIODevice::ReadOnly))
        throw ETextFileError(QStringLiteral("Cannot open file \"%1\".").arg(FileName).toStdString());
    const QByteArray Bytes = F.readAll();
    // A UTF-16 mark in either byte order hands the whole buffer to DecodeBytesToText.
    if (Bytes.startsWith("\xFF\xFE") || Bytes.startsWith("\xFE\xFF")) {
        const TEncoding *Encoding = nullptr;
        bool Detected = false;
        return DecodeBytesToText(Bytes, Encoding, Detected);
    }
    // Without a mark the tools' files are UTF-8 (npm bundles are).
    return QString::fromUtf8(Bytes.startsWith("\xEF\xBB\xBF") ? Bytes.mid(3) : Bytes);
}

QString HtmlBeautifyIndentOptions(const QString &Defaults, int Width, bool Tabs)
{
    // Text that is not a JSON object parses to an empty object, so only the three indent keys come
    // out.
    QJsonObject o = QJsonDocument::fromJson(Defaults.toUtf8()).object();
    // With tabs the indent is one character; otherwise the width is held to 1..16, so 0 gives 1
    // and 40 gives 16.
    o.insert(QStringLiteral("indent_size"), Tabs ? 1 : std::clamp(Width, 1, 16));
    o.insert(QStringLiteral("indent_char"), Tabs ? QStringLiteral("\t") : QStringLiteral(" "));
    o.insert(QStringLiteral("indent_with_tabs"), Tabs);
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

QString ToolOptionsText(const QString &SettingsFile)
{
    if (SettingsFile.isEmpty() || !QFileInfo(SettingsFile).isFile())
        return QStringLiteral("{}");
    QString Text;
    try {
        Text = ReadToolFile(SettingsFile);
    } catch (const ETextFileError &) {
        return QStringLiteral("{}");
    }
    // Each CR and LF becomes one blank rather than being removed, so a CRLF leaves two blanks and
    // the text keeps its length.
    Text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    Text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    // Only a text that is empty after reading counts as empty; a file of blanks comes back as
    // blanks.
    return Text.isEmpty() ? QStringLiteral("{}") : Text;
}

QString OverrideMaxErr(const QString &Options, int Value)
{
    // Only blanks may stand between the colon and the digits: "\"maxerr\": 50" becomes
    // "\"maxerr\":200" for Value 200, and text without a match is returned unchanged.
    static const QRegularExpression Re(QStringLiteral("\"maxerr\": *[0-9]+"),
                                       QRegularExpression::MultilineOption | QRegularExpression::DotMatchesEverythingOption);
    QString Result = Options;
    Result.replace(Re, QStringLiteral("\"maxerr\":") + QString::number(Value));
    return Result;
}

QString LinesPayload(const QStringList &Lines)
{
    QString Payload;
    // The last line also gets its LF, so ["a", "b"] gives "a\nb\n" and an empty list gives an
    // empty string.
    for (const QString &Line : Lines) {
        Payload += Line;
        Payload += QLatin1Char('\n');
    }
    return Payload;
}

QString HeaderPayload(const QString &FileName, const QString &Options, const QStringList &Lines)
{
    // For example "x.js", "{}" and ["a"] give "x.js\n{}\na\n".
    return FileName + QLatin1Char('\n') + Options + QLatin1Char('\n') + LinesPayload(Lines);
}

QString LintTooLongError()
{
    return QStringLiteral("The text is too long to be checked: at most %1 characters.").arg(LintPayloadLimit);
}

void BlankJsxTags(QString &Payload)
{
    const qsizetype First = Payload.indexOf(QLatin1Char('\n'));
    const qsizetype Second = First < 0 ? -1 : Payload.indexOf(QLatin1Char('\n'), First + 1);
    // Nothing after the second LF means there is no source to scan.
    if (Second < 0 || Second + 1 >= Payload.size())
        return;
    const qsizetype Base = Second + 1;
    const QString Source = Payload.mid(Base);
    // Marker positions are 1-based in Source, hence the -1 below.
    int Pos = 1;
    TJsxTagMarkers Markers;
    TJsxParser::ListJsxTags(Source, Pos, Markers);
    // Inner elements come before the ones holding them, so an outer element
    // blanks what an inner one wrote.
    QChar *Data = Payload.data();
    for (const TJsxTagMarker &M : Markers) {
        if (M.Length < 2)
            continue;
        // In "f\n{}\nx=<a/>;\n" Base is 5; a marker at Start 3 with Length 4 covers payload
        // indices 7 to 10 and leaves "x=''  ;".
        const qsizetype From = Base + M.Start - 1;
        const qsizetype To = std::min<qsizetype>(From + M.Length, Payload.size());
        for (qsizetype i = From; i < To; ++i)
            if (Data[i] != QLatin1Char('\r') && Data[i] != QLatin1Char('\n'))
                Data[i] = QLatin1Char(' ');
        // Two apostrophes form the empty string, so an element shorter than two characters is
        // skipped above.
        Data[From] = QLatin1Char('\'');
        if (From + 1 < To && Data[From + 1] != QLatin1Char('\r') && Data[From + 1] != QLatin1Char('\n'))
            Data[From + 1] = QLatin1Char('\'');
    }
}
