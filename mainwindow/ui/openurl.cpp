/*
 * Runs the open-from-web download on a TDownloadThr worker and turns its result into a new
 * document. StartOpenUrlDownload records the worker in OpenUrlThread and names
 * OpenUrlDownloadFinished as its end handler. That handler forgets the worker if it is still the
 * recorded one, then either opens a document named by DownloadedDocumentName or reports the
 * failure in a box and in the status bar.
 */
#include "openurl.h"

#include "download.h"
#include "hooks.h"
#include "newdocuments.h"
#include "statushelpers.h"

#include "constants.h"
#include "filetypes.h"
#include "uitexts.h"

#include <QFileInfo>
#include <QUrl>

TDownloadThr *OpenUrlThread = nullptr;

QString DownloadedDocumentName(const QString &Url)
{
    // Example: for a path ending in /page.PHP the suffix is "php". It is tested as the file name
    // "x.php" against each type's extension list. With no match, or no suffix at all, the name
    // falls back to "*.htm".
    const QString path = QUrl(NormalizeDownloadUrl(Url)).path();
    const QString ext = QFileInfo(path).suffix().toLower();
    if (!ext.isEmpty())
        for (const TSupportedFileType &t : std::as_const(SupportedFileTypes))
            if (MatchesExtensionList(t.Extensions, QStringLiteral("x.") + ext))
                return QStringLiteral("*.") + ext;
    return QStringLiteral("*.htm");
}

TDownloadThr *StartOpenUrlDownload(const QString &Url)
{
    auto *t = new TDownloadThr(20000);
    t->FURL = Url;
    t->OnFinished = OpenUrlDownloadFinished;
    OpenUrlThread = t;
    t->start();
    return t;
}

void StopOpenUrlDownload()
{
    if (OpenUrlThread)
        OpenUrlThread->Cancel();
    OpenUrlThread = nullptr;
}

void OpenUrlDownloadFinished(TDownloadThr &Sender)
{
    if (OpenUrlThread == &Sender)
        OpenUrlThread = nullptr;
    if (TDownloadThr::HandlersBlocked())
        return;
    if (!Sender.Succeeded()) {
        DocumentPrompt(TDocPromptKind::Error, GetFailure, dpbOk);
        SetStatusText(HTTPError + Sender.Status, 1);
        return;
    }
    NewDocumentWithText(DownloadedDocumentName(Sender.FURL), Sender.FOutput, false);
    SetStatusText(HTTPOK);
}
