/*
 * Picks the address of the W3C HTML or CSS validator, falling back to the public service when the
 * setting is empty or blank. It derives the folder that the result page's relative links resolve
 * against, and rewrites a downloaded result page so it can be shown from a local file. LocalW3Page
 * expects the base from W3BaseAddress and the upload name from W3UploadFileName.
 */
#include "w3validator.h"

#include "constants.h"

#include <QUrl>

QString W3ServiceAddress(TW3ValidatorType Kind)
{
    if (Kind == TW3ValidatorType::w3CSS)
        return W3CCssValidatorURL.trimmed().isEmpty() ? QStringLiteral("https://jigsaw.w3.org/css-validator/validator")
                                                      : W3CCssValidatorURL.trimmed();
    return W3CHtmlValidatorURL.trimmed().isEmpty() ? QStringLiteral("https://validator.w3.org/nu/")
                                                   : W3CHtmlValidatorURL.trimmed();
}

QString W3BaseAddress(TW3ValidatorType Kind)
{
    const QString address = W3ServiceAddress(Kind);
    const QString folder = Kind == TW3ValidatorType::w3CSS ? QStringLiteral("/css-validator/") : QStringLiteral("/nu/");
    const qsizetype at = address.indexOf(folder);
    if (at >= 0)
        return address.left(at + folder.size());
    return QUrl(address).resolved(QUrl(QStringLiteral("./"))).toString();
}

QString W3UploadFileName(TW3ValidatorType Kind)
{
    return Kind == TW3ValidatorType::w3CSS ? QStringLiteral("w3test.css") : QStringLiteral("w3test.htm");
}

QString LocalW3Page(const QString &Page, const QString &UploadName, const QString &DocumentFile,
                    const QString &BaseAddress)
{
    QString page = Page;
    const QString replacement = QStringLiteral("file://") + DocumentFile;
    const qsizetype from = page.indexOf(QLatin1String("file://"));
    if (from >= 0 && !UploadName.isEmpty()) {
        const qsizetype name = page.indexOf(UploadName, from);
        if (name >= 0) {
            const QString reference = page.mid(from, name + UploadName.size() - from);
            page.replace(reference, replacement);
        }
    }
    // Escaping keeps a quote in the address from ending the href attribute.
    QString base = QStringLiteral("<head><base href=\"") + BaseAddress.toHtmlEscaped() + QStringLiteral("\">");
    // Only the exact text "<head>" is matched, so a head tag with attributes gets no base.
    page.replace(QLatin1String("<head>"), base);
    return page;
}
