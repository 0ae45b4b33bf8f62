#include "toolrunner.h"

#include "myunicode.h"
#include "textfile.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

QString ResultsChannel(const QString &Channel)
{
    // Block channels "NAME:n" answer on "NAME_RESULTS:n".
    const qsizetype Colon = Channel.indexOf(QLatin1Char(':'));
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
    if (Bytes.startsWith("\xFF\xFE") || Bytes.startsWith("\xFE\xFF")) {
        const TEncoding *Encoding = nullptr;
        bool Detected = false;
        return DecodeBytesToText(Bytes, Encoding, Detected);
    }
    // Without a mark the tools' files are UTF-8 (npm bundles are).
    return QString::fromUtf8(Bytes.startsWith("\xEF\xBB\xBF") ? Bytes.mid(3) : Bytes);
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
    Text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    Text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return Text.isEmpty() ? QStringLiteral("{}") : Text;
}

QString OverrideMaxErr(const QString &Options, int Value)
{
    static const QRegularExpression Re(QStringLiteral("\"maxerr\": *[0-9]+"),
                                       QRegularExpression::MultilineOption | QRegularExpression::DotMatchesEverythingOption);
    QString Result = Options;
    Result.replace(Re, QStringLiteral("\"maxerr\":") + QString::number(Value));
    return Result;
}

QString LinesPayload(const QStringList &Lines)
{
    QString Payload;
    for (const QString &Line : Lines) {
        Payload += Line;
        Payload += QLatin1Char('\n');
    }
    return Payload;
}

QString HeaderPayload(const QString &FileName, const QString &Options, const QStringList &Lines)
{
    return FileName + QLatin1Char('\n') + Options + QLatin1Char('\n') + LinesPayload(Lines);
}

QString LintTooLongError()
{
    return QStringLiteral("The text is too long to be checked: at most %1 characters.").arg(LintPayloadLimit);
}
