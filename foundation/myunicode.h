#pragma once
// Text encodings: the encoding objects that turn bytes into UTF-16 text and
// back, the three process-wide instances every subsystem shares, and the
// encoding type codes stored in settings.
//
// Encoding objects are never freed by their users: the standard instances,
// the shared instances and every object returned by TEncoding::GetEncoding
// live until the process ends, so a detected encoding can be kept and passed
// around as a plain pointer.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>
#include <stdexcept>

// Raised for a code page this system cannot convert ("Invalid code page").
class EEncodingError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class TEncoding {
public:
    constexpr TEncoding() = default;
    virtual ~TEncoding() = default;
    TEncoding(const TEncoding &) = delete;
    TEncoding &operator=(const TEncoding &) = delete;

    // Bytes to text (without any preamble handling: the caller skips it).
    virtual QString GetString(QByteArrayView bytes) const = 0;
    // Text to bytes. False when a character cannot be represented in this
    // encoding; Out then holds nothing useful and must not be written.
    virtual bool GetBytes(QStringView text, QByteArray &out) const = 0;
    // The byte-order mark a writer puts at the start of a file (may be empty).
    virtual QByteArray GetPreamble() const = 0;
    virtual int CodePage() const = 0;
    virtual bool IsSingleByte() const = 0;

    // Standard instances. ANSI is windows-1252 without preamble: every byte
    // maps to one character and back (the five bytes windows-1252 leaves
    // undefined stand for the C1 controls of the same value). Unicode is
    // UTF-16LE with preamble FF FE, BigEndianUnicode UTF-16BE with FE FF, UTF8
    // is UTF-8 with EF BB BF whose decoding yields nothing for malformed bytes.
    static const TEncoding *ANSI();
    static const TEncoding *Unicode();
    static const TEncoding *BigEndianUnicode();
    static const TEncoding *UTF8();
    static bool IsStandardEncoding(const TEncoding *encoding);

    // The encoding of a code page: 1200 UTF-16LE, 1201 UTF-16BE, 65000 UTF-7,
    // 65001 strict UTF-8, 1252 ANSI, any other number the system's converter
    // for "CP<n>". Raises EEncodingError("Invalid code page") for a code page
    // the system does not know. The object is shared and never freed.
    static const TEncoding *GetEncoding(int codePage);
};

// UTF-8 (code page 65001). Decoding replaces malformed sequences by U+FFFD
// only when the instance is lenient; the strict one yields an empty text.
class TUTF8Encoding : public TEncoding {
public:
    QString GetString(QByteArrayView bytes) const override;
    bool GetBytes(QStringView text, QByteArray &out) const override;
    QByteArray GetPreamble() const override;
    int CodePage() const override { return 65001; }
    bool IsSingleByte() const override { return false; }

protected:
    virtual bool Lenient() const { return false; }
};

// UTF-16LE (code page 1200) with preamble FF FE. Code units are kept as they
// are, unpaired surrogates included, so decoding and encoding are exact.
class TUnicodeEncoding : public TEncoding {
public:
    QString GetString(QByteArrayView bytes) const override;
    bool GetBytes(QStringView text, QByteArray &out) const override;
    QByteArray GetPreamble() const override;
    int CodePage() const override { return 1200; }
    bool IsSingleByte() const override { return false; }
};

// UTF-8 with preamble EF BB BF, lenient decoding.
class TMyUtf8 : public TUTF8Encoding {
protected:
    bool Lenient() const override { return true; }
};

// UTF-8 without preamble, lenient decoding.
class TNoBOMUtf8 : public TUTF8Encoding {
public:
    QByteArray GetPreamble() const override { return {}; }

protected:
    bool Lenient() const override { return true; }
};

// UTF-16LE without preamble.
class TNoBOMUnicode : public TUnicodeEncoding {
public:
    QByteArray GetPreamble() const override { return {}; }
};

// The three shared instances, alive for the whole process.
extern const TEncoding *const NoBOMUtf8Encoding;
extern const TEncoding *const NoBOMUnicodeEncoding;
extern const TEncoding *const MyUtf8Encoding;

// Encoding type codes: 0 ANSI, 1 UTF-8 with BOM, 2 UTF-8 without BOM,
// 3 UTF-16LE; any other code is treated as 0.
const TEncoding *EncodingFromType(quint8 code);
// The code of an encoding: Default for nullptr and for encodings without a
// code (UTF-16BE, multi-byte code pages); 0 for any single-byte encoding.
quint8 EncodingToType(const TEncoding *encoding, quint8 defaultCode);

// UTF-8 plausibility by adjacent byte pairs: a lead byte (11xxxxxx) followed
// by a continuation byte (10xxxxxx) is a valid pair; an ASCII byte followed by
// a continuation byte, and a lead byte followed by anything else, an invalid
// one. True when there is at least one valid pair and no more invalid pairs
// than valid ones; pure ASCII and empty data give false.
bool LooksLikeUtf8(QByteArrayView bytes);

// True when the bytes are well-formed UTF-8 (no overlong forms, no
// surrogates, nothing above U+10FFFF, no truncated sequence), so that
// decoding and encoding them again gives the same bytes. One pass; on the way
// it tells whether any byte is non-ASCII and whether any byte is NUL (both
// only meaningful when the result is true).
bool IsWellFormedUtf8(QByteArrayView bytes, bool *nonAscii = nullptr, bool *hasNul = nullptr);
// The same pass, decoding on the way: true with Text set when the bytes are
// well-formed UTF-8 (a leading U+FEFF is kept as text), false with Text
// empty otherwise.
bool DecodeWellFormedUtf8(QByteArrayView bytes, QString &text, bool *nonAscii = nullptr, bool *hasNul = nullptr);
// The same into a buffer of at least Bytes.size() units; returns the number
// of units written, or -1 when the bytes are not well-formed (Out then holds
// a partial result and, in place, the bytes read so far may be overwritten).
// Out may share memory with the bytes when the bytes start at least
// Bytes.size() bytes after Out: every write then lands on bytes already
// read, so a file can be read into the upper half of its text's buffer and
// decoded where it lies.
qsizetype DecodeWellFormedUtf8To(QByteArrayView bytes, char16_t *out, bool *nonAscii = nullptr,
                                 bool *hasNul = nullptr);
// The same into a buffer of Room units: nothing is ever written at or past
// Out + Room, even for bytes that turn out malformed, so the neighbouring
// ranges of one buffer can be decoded side by side. Returns -1 also when the
// text needs more than Room units.
qsizetype DecodeWellFormedUtf8Within(QByteArrayView bytes, char16_t *out, qsizetype room, bool *nonAscii = nullptr,
                                     bool *hasNul = nullptr);

// Word capitalisation.
// True for the characters after which CapitalizeWords starts a new word:
// . - / \ , " ' ; : ( ) [ ] < > + = & ! * | % ~ @ ? LF CR
bool IsCapitalizeSeparator(QChar Ch);
// Trims blanks at both ends, lower-cases the text and upper-cases its first
// character and every character after a blank or a separator. A text of one
// character is just upper-cased.
QString CapitalizeWords(const QString &S);
