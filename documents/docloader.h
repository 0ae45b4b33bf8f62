#pragma once
// The document loader: reads a local file with the foundation's encoding
// detection and puts its bytes into a line store without losing one.
//
// Detection follows the foundation (DecodeBytesToText with the HTML meta
// scan): byte-order marks, well-formed UTF-8, unambiguous UTF-16LE without a
// mark, then ANSI (windows-1252) or a meta charset for small HTML texts.
// Text in ANSI or UTF-8 goes from the bytes straight into the lines; other
// encodings are decoded in pieces. Open then save gives back the same bytes
// for every encoding detected (see doctext.h for the line breaks).
#include "doctext.h"
#include "easystrings.h"

#include <QString>

#include <atomic>

class TEncoding;

struct TDocumentLoadInfo
{
    const TEncoding *Encoding = nullptr; // as detected (AnsiUtf8 applied)
    bool Guessed = false;                // inferred from the content (UTF-8 without mark, meta charset)
    int LongestLine = 0;                 // UTF-16 units
    qint64 TextLength = 0;               // length of the document text, UTF-16 units
    bool HugeDisableWordWrap = false;    // LongestLine > HugeWordWrapLineLength
    bool HugeDisableDynamicHighlighting = false; // LongestLine > HugeHighlightLineLength
};

// The message of a file that cannot be read: "File %s could not be opened."
// with the display name of the path.
QString CannotOpenFileMessage(const QString &FileName);

// Reads FileName into Lines (replacing them; the store is left unchanged on
// failure) and fills Info. Only regular files are read: a folder, FIFO,
// socket or device fails without being opened. With the setting AnsiUtf8 a
// single-byte encoding is reported as UTF-8 without BOM (the text stays as
// decoded). The store's LineBreak is the file's first break (DefaultBreak
// when it has none). On failure: false and, when ShowMessage, the error box
// "File %s could not be opened.".
bool LoadDocumentFile(const QString &FileName, TEasyStrings &Lines, TDocumentLoadInfo &Info,
                      TEasyLineBreak DefaultBreak, bool ShowMessage = true);

// A load watched from another thread: the loader (on a worker) counts the
// bytes read into Done out of Total, and stops at the next piece once Cancel
// is set (Cancelled then tells a stop from a failure). Reading is the first
// phase; Building is set while the lines are made from the bytes.
struct TDocumentLoadControl
{
    std::atomic<qint64> Done{0};
    std::atomic<qint64> Total{0};
    std::atomic<bool> Building{false};
    std::atomic<bool> Cancel{false};
    std::atomic<bool> Cancelled{false};
};
// LoadDocumentFile watched by Control (never shows a message: the caller
// does, on its own thread). Lines must belong to no text source while this
// runs on a worker: a free store handed over afterwards with TakeLines.
bool LoadDocumentFileControlled(const QString &FileName, TEasyStrings &Lines, TDocumentLoadInfo &Info,
                                TEasyLineBreak DefaultBreak, TDocumentLoadControl &Control);

// The loader in text form (revert, outside changes): Text receives the
// document text of the file (exactly the file's text; nothing appended),
// Encoding and Guessed as above. On failure false, Text unchanged, and the
// box "File %s could not be opened." when ShowMessage.
bool ReadDocumentText(const QString &FileName, QString &Text, const TEncoding *&Encoding, bool &Guessed,
                      bool ShowMessage = true);
// The same without Guessed.
bool ReadDocumentFile(const QString &FileName, QString &Text, const TEncoding *&Encoding, bool ShowMessage = true);

// Whether the open document differs from its file on disk, as the revert
// question of a re-opened document decides: the document text is compared
// with the file read with detection, ignoring the case of the letters A to
// Z only; any other difference (line breaks included) counts. A file that
// cannot be read counts as different.
bool DocumentDiffersFromDisk(const TEasyStrings &Lines, const QString &FileName);

// Untitled documents: the name is "*." + extension, the caption "Untitled"
// + the run-wide counter + extension ("*.htm" gives "Untitled1.htm" first).
// The counter only grows during a run.
extern int UntitledCounter;
bool IsUntitledName(const QString &FileName);
// Raises UntitledCounter and returns the caption for Name.
QString NextUntitledCaption(const QString &Name);
