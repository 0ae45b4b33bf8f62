#pragma once
// The W3C validators' upload: the service addresses (settings
// W3CHtmlValidatorURL and W3CCssValidatorURL, empty for the public services)
// and the local copy of the result page.
#include <QString>

enum class TW3ValidatorType
{
    w3HTML,
    w3CSS,
};

// The address the document is posted to.
QString W3ServiceAddress(TW3ValidatorType Kind);
// The folder the result page's relative links start from: the HTML
// service's "/nu/" folder, the CSS service's "/css-validator/" folder (the
// address's own folder when it has no such part).
QString W3BaseAddress(TW3ValidatorType Kind);
// "w3test.htm" or "w3test.css".
QString W3UploadFileName(TW3ValidatorType Kind);

// The result page made readable from a local file: the reference to the
// uploaded file (from the first "file://" up to the end of the first
// UploadName after it) becomes "file://" + DocumentFile, or bare "file://"
// when DocumentFile is empty; every "<head>" is followed by
// <base href="BaseAddress">.
QString LocalW3Page(const QString &Page, const QString &UploadName, const QString &DocumentFile,
                    const QString &BaseAddress);
