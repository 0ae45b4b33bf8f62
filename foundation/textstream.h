#pragma once
// Decoding a text while its bytes arrive (a download), with the same result
// as DecodeBytesToText on all the bytes at once.
//
// The usual body, well-formed UTF-8 (or ASCII), is decoded piece by piece
// into the text as it comes, so it never needs a buffer of its own and the
// decoding overlaps the transfer. At the first piece that is not well-formed
// UTF-8 the decoder turns to keeping the bytes: those decoded so far are
// encoded back (well-formed UTF-8 goes there and back unchanged), and Finish
// then runs the general detection on the whole. The cases the detection
// decides from the bytes alone (a BOM-less UTF-16 guess on ASCII with NUL,
// the meta charset scan of a short page, another default code page) are
// handed to it in the same way, so the outcome never depends on how the
// bytes were cut.
//
// A large body (an announced length of several megabytes) is cut into
// pieces of about a megabyte at sequence boundaries; each piece's place in
// the text follows from counting its units, so a few helper threads decode
// the pieces side by side, straight into the text, while the next bytes
// arrive; between pieces they map the text's fresh pages ahead. A piece that
// is not well-formed keeps its bytes for the general detection at the end.
#include "myunicode.h"

#include <QByteArray>
#include <QString>

class TTextStreamDecoder
{
public:
    TTextStreamDecoder() = default;
    TTextStreamDecoder(const TTextStreamDecoder &) = delete;
    TTextStreamDecoder &operator=(const TTextStreamDecoder &) = delete;
    ~TTextStreamDecoder();

    // Makes room for a body of about Bytes bytes (the announced length) before
    // the first Feed; a large one is then decoded on helper threads.
    // Optional; a wrong figure costs only time.
    void Reserve(qsizetype bytes);
    // The next bytes of the body.
    void Feed(QByteArrayView bytes);
    // The bytes fed so far.
    qsizetype Received() const { return FReceived; }
    // The text of all the bytes fed, as DecodeBytesToText(bytes, Encoding,
    // Detected, DefaultCodePage, ScanHtmlMeta) gives it (and raises what it
    // raises). The decoder is empty afterwards.
    QString Finish(const TEncoding *&encoding, bool &detected, int defaultCodePage = 0, bool scanHtmlMeta = false);

private:
    void EnsureRoom(qsizetype units);
    bool DecodeInto(QByteArrayView bytes);
    void SwitchToBytes(QByteArrayView pending);
    void FeedPieces(QByteArrayView bytes);
    void SendPiece();
    void SendLastPieces();
    // Units: those of the bytes when already counted, else -1.
    void QueuePiece(char *bytes, qsizetype size, bool ownsBuffer, qsizetype units = -1);
    QString FinishPieces(const TEncoding *&encoding, bool &detected, int defaultCodePage, bool scanHtmlMeta);

    bool FUtf8 = true;        // still well-formed UTF-8, decoded into FText
    QString FText;            // decoded units [0, FUnits), capacity FText.size()
    qsizetype FUnits = 0;
    char FCarry[4] = {};      // a sequence cut by the end of the last piece
    int FCarryLen = 0;
    bool FNonAscii = false;
    bool FHasNul = false;
    QByteArray FBytes;        // all the bytes, once not well-formed UTF-8
    qsizetype FReceived = 0;
    qsizetype FAnnounced = 0; // the length Reserve was given
    qsizetype FCounted = 0;   // the bytes of the pieces handed to the helpers
    struct TPieces;
    TPieces *FPieces = nullptr; // the large-body path, when active
};
