#pragma once
// Reading and writing text files with encoding detection, and line-break
// conversion. The procedures keep no state and may run on worker threads.
//
// Opening a file and saving it unchanged gives back the same bytes: a file is
// only taken as UTF-8 when it is well-formed UTF-8, anything else that is not
// marked by a byte-order mark is read as ANSI (windows-1252), which maps every
// byte to one character and back. A NUL byte is an ordinary character.
#include "myunicode.h"

#include <QString>
#include <stdexcept>

class QIODevice;

// Raised when a file cannot be opened or read.
class ETextFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Detection, first rule that applies:
// - FF FE: UTF-16LE (TEncoding::Unicode()), FE FF: UTF-16BE, each with an
//   even number of bytes after the mark; EF BB BF followed by well-formed
//   UTF-8: MyUtf8Encoding. The mark is not part of the text. Detected true.
// - Well-formed UTF-8 holding non-ASCII bytes (LooksLikeUtf8 is then true):
//   NoBOMUtf8Encoding, Detected true.
// - UTF-16LE without a mark, only when unambiguous: an even number of bytes,
//   NUL high bytes in at least half of the code units, no NUL low byte and
//   properly paired surrogates: NoBOMUnicodeEncoding, Detected true.
// - Otherwise the code page DefaultCodePage (0 = ANSI), Detected false; then,
//   when ScanHtmlMeta is set and there are fewer than 32000 bytes, the first
//   "<meta" tag whose charset is "utf-8" (taken only for well-formed UTF-8),
//   "windows-<n>", "iso-8859-13" (1257) or "iso-8859-1" (1252) decides, with
//   Detected true. A windows code page the system lacks raises
//   EEncodingError("Invalid code page").
// Encoding receives one of the shared or standard instances, or a code-page
// encoding from TEncoding::GetEncoding (never to be freed).
QString DecodeBytesToText(const QByteArray &bytes, const TEncoding *&encoding, bool &detected,
                          int defaultCodePage = 0, bool scanHtmlMeta = false);
// Where the text of Bytes starts when DecodeBytesToText (code page 0) reads
// them as UTF-8: 3 after a UTF-8 byte-order mark, else 0; from there on the
// bytes are exactly the UTF-8 form of the decoded text, so that a search of
// the bytes finds what a search of the text finds. -1 when the text is
// decoded otherwise (UTF-16, bytes that are not well-formed UTF-8, or plain
// ASCII whose meta tag, with ScanHtmlMeta, might name another code page).
qsizetype Utf8TextStart(QByteArrayView bytes, bool scanHtmlMeta = false);
// Reads the whole stream from position 0 and decodes it as above.
QString DecodeStreamText(QIODevice &stream, const TEncoding *&encoding, bool &detected,
                         int defaultCodePage = 0, bool scanHtmlMeta = false);
// Reads the whole file in one go and decodes it; raises ETextFileError.
QString DecodeFileText(const QString &fileName, const TEncoding *&encoding, bool &detected,
                       int defaultCodePage = 0, bool scanHtmlMeta = false);
// DecodeFileText with the meta scan and ANSI as the fallback.
QString LoadFileTextDetect(const QString &fileName);
// LoadFileTextDetect; every failure gives an empty text.
QString TryLoadFileTextDetect(const QString &fileName);

// Writes the encoding's preamble and the text (line breaks as they are). The
// file is replaced in one step (a temporary file in the same folder, renamed
// over it, the old file's permissions kept), so a failed write leaves the old
// file as it was. False on any failure, when Encoding is nullptr, and when the
// encoding cannot hold a character of the text (nothing is written then: the
// caller may offer UTF-8 instead).
bool WriteTextFile(const QString &text, const QString &fileName, const TEncoding *encoding);

// AutoDetect true: detection as DecodeFileText with the meta scan; Encoding
// and Detected receive its results. AutoDetect false: decoded with Encoding
// (ANSI when nullptr), skipping the encoding's own preamble when the file
// starts with it; Detected is left alone. Raises ETextFileError or
// EEncodingError.
QString ReadTextFileEx(const QString &fileName, const TEncoding *&encoding, bool &detected, bool autoDetect);
QString ReadTextFile(const QString &fileName, const TEncoding *&encoding, bool autoDetect);
// Detects when Encoding is nullptr; every failure gives an empty text.
QString TryReadTextFile(const QString &fileName, const TEncoding *encoding = nullptr);

// A text with a CR LF comes back unchanged; otherwise every LF becomes CR LF,
// or, when there is no LF, every CR does.
QString EnsureCRLFLineBreaks(const QString &text);
// Drops one CR LF at the very end.
QString RemoveTrailingCRLF(const QString &text);
// RemoveTrailingCRLF, then code 1 turns every CR LF into LF, code 2 into CR;
// code 0 (and any other) keeps CR LF. Lone CR and LF stay as they are.
QString ConvertLineBreaks(const QString &text, int code);
// When every line break of the file is CR CR LF, rewrites it with CR LF in
// its detected encoding; any other file is left untouched. Read failures
// raise as DecodeFileText does.
void FixDoubledCarriageReturns(const QString &fileName);
