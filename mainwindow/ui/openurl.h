#pragma once
// Documents from web addresses: the download for the open-from-web commands
// and what its end does.
#include <QString>

class TDownloadThr;

// The running open-from-web download; null when none. Cleared by the
// finished handler only when it names that download.
extern TDownloadThr *OpenUrlThread;

// The name of the new document for a downloaded address: "*" followed by the
// lower-cased extension of the address's path when a kind of the file-type
// table has it, else "*.htm".
QString DownloadedDocumentName(const QString &Url);

// Starts downloading Url (20000 ms time-out) into a new document. The
// reference names the new download; an older one still running goes on and
// opens its document too. Returns the new download.
TDownloadThr *StartOpenUrlDownload(const QString &Url);
// Stop URL Download: cancels the download the reference names; its handler
// does not run.
void StopOpenUrlDownload();

// The finished handler of the open-from-web downloads: on success a new
// document with the text (DownloadedDocumentName) and "Download complete" in
// the status bar; on failure the error box GetFailure, the status text
// "HTTP Error - " followed by the status, and no document.
void OpenUrlDownloadFinished(TDownloadThr &Sender);
