#include "textfile.h"
#include "largebuffer.h"
#include "searchutils.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

namespace {

// The text after the first Start up to the first End after it; empty when
// either is missing.
QStringView TextBetween(QStringView text, QStringView start, QStringView end)
{
    const qsizetype from = text.indexOf(start);
    if (from < 0)
        return {};
    const qsizetype valueStart = from + start.size();
    const qsizetype to = text.indexOf(end, valueStart);
    if (to < 0)
        return {};
    return text.mid(valueStart, to - valueStart);
}

// UTF-16LE without a byte-order mark, accepted only when nothing else reads
// that way: text in any single-byte code page or in UTF-8 has no NUL in half
// of its odd positions.
bool LooksLikeBomlessUtf16Le(QByteArrayView bytes)
{
    const qsizetype n = bytes.size();
    if (n < 2 || (n & 1))
        return false;
    const auto *p = reinterpret_cast<const uchar *>(bytes.data());
    qsizetype zeroHigh = 0;
    bool pendingHighSurrogate = false;
    for (qsizetype i = 0; i < n; i += 2) {
        const uchar lo = p[i];
        const uchar hi = p[i + 1];
        if (lo == 0)
            return false;
        if (hi == 0)
            ++zeroHigh;
        const char16_t unit = char16_t(lo | (hi << 8));
        const bool high = unit >= 0xD800 && unit <= 0xDBFF;
        const bool low = unit >= 0xDC00 && unit <= 0xDFFF;
        if (pendingHighSurrogate != low)
            return false;
        pendingHighSurrogate = high;
    }
    return !pendingHighSurrogate && zeroHigh * 2 >= n / 2;
}

bool StartsWith(QByteArrayView bytes, const char *mark, qsizetype size)
{
    return bytes.size() >= size && std::memcmp(bytes.data(), mark, size_t(size)) == 0;
}

void OpenForReading(QFile &file, const QString &fileName)
{
    if (QFileInfo(fileName).isDir())
        throw ETextFileError(QStringLiteral("Cannot open file \"%1\": it is a folder").arg(fileName).toStdString());
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        throw ETextFileError(
            QStringLiteral("Cannot open file \"%1\": %2").arg(fileName, file.errorString()).toStdString());
}

[[noreturn]] void ThrowReadError(const QFile &file)
{
    throw ETextFileError(
        QStringLiteral("Cannot read file \"%1\": %2").arg(file.fileName(), file.errorString()).toStdString());
}

// Reads Size bytes into Data; false when the file ends early.
bool ReadExactly(QFile &file, char *data, qint64 size)
{
    qint64 done = 0;
    while (done < size) {
        const qint64 got = file.read(data + done, size - done);
        if (got < 0)
            ThrowReadError(file);
        if (got == 0)
            return false;
        done += got;
    }
    return true;
}

// The whole file from its start, in one buffer of the file's size, then on
// to the end in case the file grew or reports no size (as special files do).
QByteArray ReadAll(QFile &file)
{
    if (file.pos() != 0 && !file.seek(0))
        ThrowReadError(file);
    const qint64 size = file.size();
    QByteArray bytes(size, Qt::Uninitialized);
    AdviseHugePages(bytes.data(), size);
    qint64 done = 0;
    while (done < size) {
        const qint64 got = file.read(bytes.data() + done, size - done);
        if (got < 0)
            ThrowReadError(file);
        if (got == 0)
            break;
        done += got;
    }
    bytes.truncate(done);
    if (done == size)
        bytes += file.readAll();
    if (file.error() != QFileDevice::NoError)
        ThrowReadError(file);
    return bytes;
}

QByteArray ReadWholeFile(const QString &fileName)
{
    QFile file(fileName);
    OpenForReading(file, fileName);
    return ReadAll(file);
}

// Reads Size bytes of the file from Offset into Data without moving the
// file position; false when the file ends early. Errno is kept on failure.
bool PreadExactly(int fd, char *data, qint64 size, qint64 offset, int &error)
{
    qint64 done = 0;
    while (done < size) {
        const ssize_t got = ::pread(fd, data + done, size_t(size - done), off_t(offset + done));
        if (got < 0) {
            if (errno == EINTR)
                continue;
            error = errno;
            return false;
        }
        if (got == 0)
            return false;
        done += got;
    }
    return true;
}

// Reads the Size bytes of a regular file into the upper half of Buffer (of
// 2 * Size bytes), while the lower half's pages are touched. Each fresh page
// is zeroed by the kernel on its first write, which for a large text costs
// as much as reading the file, so both are shared among a few threads.
// False when the file ends early; throws on a read error.
bool ReadIntoUpperHalf(QFile &file, char *buffer, qint64 size)
{
    constexpr qint64 kPage = 4096;
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    const qint64 workers = std::min<qint64>({4, qint64(cores), std::max<qint64>(1, size >> 24)});
    if (workers < 2 || file.isSequential()) {
        char probe;
        return ReadExactly(file, buffer + size, size) && file.read(&probe, 1) == 0;
    }
    const int fd = file.handle();
    const qint64 slice = (size / workers + kPage - 1) & ~(kPage - 1);
    std::vector<char> ok(size_t(workers), 0);
    std::vector<int> errors(size_t(workers), 0);
    const auto work = [&](qint64 k) {
        const qint64 from = std::min(size, k * slice);
        const qint64 to = std::min(size, from + slice);
        for (qint64 at = from; at < to; at += kPage)
            buffer[at] = 0;
        ok[size_t(k)] = PreadExactly(fd, buffer + size + from, to - from, from, errors[size_t(k)]);
    };
    std::vector<std::thread> threads;
    threads.reserve(size_t(workers - 1));
    for (qint64 k = 1; k < workers; ++k)
        threads.emplace_back(work, k);
    work(0);
    for (std::thread &t : threads)
        t.join();
    for (qint64 k = 0; k < workers; ++k) {
        if (errors[size_t(k)] != 0)
            throw ETextFileError(QStringLiteral("Cannot read file \"%1\": %2")
                                     .arg(file.fileName(), QString::fromLocal8Bit(std::strerror(errors[size_t(k)])))
                                     .toStdString());
        if (!ok[size_t(k)])
            return false;
    }
    // The file must end where its size said; reading on from there tells.
    char probe;
    if (!file.seek(size))
        ThrowReadError(file);
    const qint64 more = file.read(&probe, 1);
    if (more < 0)
        ThrowReadError(file);
    return more == 0;
}

// Large UTF-8 and ASCII files, the usual case, are read into the upper half
// of the buffer of their text and decoded where they lie, so the bytes need
// no buffer of their own. Returns false, having decided nothing, for any
// file the general detection must look at.
bool DecodeLargeFileInPlace(QFile &file, QString &text, const TEncoding *&encoding, bool &detected,
                            int defaultCodePage)
{
    const qint64 size = file.size();
    if (size < (qint64(1) << 20) || size > (std::numeric_limits<qsizetype>::max() / 4))
        return false;
    text = AllocateText(qsizetype(size));
    char *tail = reinterpret_cast<char *>(text.data()) + size;
    if (!ReadIntoUpperHalf(file, reinterpret_cast<char *>(text.data()), size))
        return false; // the file changed size while being read
    const bool bom = std::memcmp(tail, "\xEF\xBB\xBF", 3) == 0;
    const QByteArrayView bytes(tail + (bom ? 3 : 0), qsizetype(size) - (bom ? 3 : 0));
    bool nonAscii = false;
    bool hasNul = false;
    const qsizetype units =
        DecodeWellFormedUtf8To(bytes, reinterpret_cast<char16_t *>(text.data()), &nonAscii, &hasNul);
    if (units < 0)
        return false;
    if (bom) {
        encoding = MyUtf8Encoding;
        detected = true;
    } else if (nonAscii) {
        encoding = NoBOMUtf8Encoding;
        detected = true;
    } else if (!hasNul && defaultCodePage == 0) {
        encoding = TEncoding::ANSI(); // pure ASCII reads the same in ANSI
        detected = false;
    } else {
        return false;
    }
    text.truncate(units);
    return true;
}

// True when "<meta" stands in Text in any case (a fast look at each "<").
bool HasMetaTag(QStringView Text)
{
    static const char16_t meta[] = u"meta";
    for (qsizetype i = Text.indexOf(u'<'); i >= 0 && i + 4 < Text.size(); i = Text.indexOf(u'<', i + 1)) {
        qsizetype k = 0;
        while (k < 4 && (Text[i + 1 + k].unicode() | 0x20) == meta[k])
            ++k;
        if (k == 4)
            return true;
    }
    return false;
}

// The charset of the first meta tag that names one we know, or nullptr.
const TEncoding *ScanMetaCharset(const QString &lowerText, bool wellFormedUtf8)
{
    static const QString metaTag = QStringLiteral("<meta");
    qsizetype pos = lowerText.indexOf(metaTag);
    while (pos >= 0) {
        const qsizetype close = lowerText.indexOf(u'>', pos);
        if (close >= 0) {
            const QStringView tag = QStringView(lowerText).mid(pos, close - pos + 1);
            QStringView value = TextBetween(tag, u"charset=\"", u"\"");
            if (value.isEmpty())
                value = TextBetween(tag, u"charset='", u"'");
            if (value.isEmpty())
                value = TextBetween(tag, u"charset=", u"\"");
            if (value.isEmpty())
                value = TextBetween(tag, u"charset=", u"'");
            if (!value.isEmpty()) {
                if (value == u"utf-8") {
                    // Bytes that are not well-formed UTF-8 would turn into
                    // replacement characters and be lost on saving.
                    if (wellFormedUtf8)
                        return NoBOMUtf8Encoding;
                } else {
                    int number = 0;
                    if (value.left(8) == u"windows-") {
                        bool ok = false;
                        number = value.mid(8, 4).toInt(&ok);
                        if (!ok)
                            number = 0;
                    }
                    if (number != 0)
                        return TEncoding::GetEncoding(number);
                    if (value == u"iso-8859-13")
                        return TEncoding::GetEncoding(1257);
                    if (value == u"iso-8859-1")
                        return TEncoding::GetEncoding(1252);
                }
            }
        }
        pos = lowerText.indexOf(metaTag, pos + 1);
    }
    return nullptr;
}

} // namespace

QString DecodeBytesToText(const QByteArray &bytes, const TEncoding *&encoding, bool &detected,
                          int defaultCodePage, bool scanHtmlMeta)
{
    detected = false;
    const QByteArrayView all(bytes);
    if (StartsWith(bytes, "\xFF\xFE", 2) && (bytes.size() & 1) == 0) {
        encoding = TEncoding::Unicode();
        detected = true;
        return encoding->GetString(all.sliced(2));
    }
    if (StartsWith(bytes, "\xFE\xFF", 2) && (bytes.size() & 1) == 0) {
        encoding = TEncoding::BigEndianUnicode();
        detected = true;
        return encoding->GetString(all.sliced(2));
    }
    // One pass checks and decodes the bytes as UTF-8. Well-formed UTF-8 with
    // a non-ASCII byte has a lead byte followed by a continuation byte and no
    // invalid pair, so LooksLikeUtf8 holds for it; a mixture that
    // LooksLikeUtf8 also accepts is not taken, as decoding it would replace
    // the stray bytes.
    bool nonAscii = false;
    bool hasNul = false;
    QString utf8Text;
    const bool wellFormed = DecodeWellFormedUtf8(all, utf8Text, &nonAscii, &hasNul);
    if (wellFormed && StartsWith(bytes, "\xEF\xBB\xBF", 3)) {
        encoding = MyUtf8Encoding;
        detected = true;
        utf8Text.remove(0, 1);
        return utf8Text;
    }
    if (wellFormed && nonAscii) {
        encoding = NoBOMUtf8Encoding;
        detected = true;
        return utf8Text;
    }
    if ((wellFormed ? hasNul : all.contains('\0')) && LooksLikeBomlessUtf16Le(all)) {
        encoding = NoBOMUnicodeEncoding;
        detected = true;
        return encoding->GetString(all);
    }
    encoding = defaultCodePage != 0 ? TEncoding::GetEncoding(defaultCodePage) : TEncoding::ANSI();
    QString text;
    bool textDecoded = false;
    if (wellFormed && defaultCodePage == 0) {
        text = std::move(utf8Text); // pure ASCII reads the same in ANSI
        textDecoded = true;
    }
    utf8Text = QString();
    if (scanHtmlMeta && bytes.size() < 32000) {
        if (!textDecoded)
            text = encoding->GetString(all);
        textDecoded = true;
        // Most texts hold no meta tag: they are not lowered for the scan.
        const TEncoding *metaEncoding = nullptr;
        if (HasMetaTag(text))
            metaEncoding = ScanMetaCharset(LowerKeepingPositions(text), wellFormed);
        if (metaEncoding) {
            detected = true;
            if (metaEncoding != encoding) {
                encoding = metaEncoding;
                textDecoded = false;
            }
        }
    }
    if (!textDecoded)
        text = encoding->GetString(all);
    return text;
}

qsizetype Utf8TextStart(QByteArrayView bytes, bool scanHtmlMeta)
{
    // The same steps as DecodeBytesToText, without making the text.
    const qsizetype n = bytes.size();
    if ((n & 1) == 0 && (StartsWith(bytes, "\xFF\xFE", 2) || StartsWith(bytes, "\xFE\xFF", 2)))
        return -1;
    bool nonAscii = false, hasNul = false;
    if (!IsWellFormedUtf8(bytes, &nonAscii, &hasNul))
        return -1;
    if (StartsWith(bytes, "\xEF\xBB\xBF", 3))
        return 3;
    if (nonAscii)
        return 0;
    if (hasNul && LooksLikeBomlessUtf16Le(bytes))
        return -1;
    // Plain ASCII reads the same in ANSI, unless a meta tag names a code page.
    if (scanHtmlMeta && n < 32000) {
        const char *p = bytes.data();
        for (const char *lt = static_cast<const char *>(std::memchr(p, '<', size_t(n))); lt && lt + 4 < p + n;
             lt = static_cast<const char *>(std::memchr(lt + 1, '<', size_t(p + n - lt - 1)))) {
            if ((lt[1] | 0x20) == 'm' && (lt[2] | 0x20) == 'e' && (lt[3] | 0x20) == 't' && (lt[4] | 0x20) == 'a')
                return -1;
        }
    }
    return 0;
}

QString DecodeStreamText(QIODevice &stream, const TEncoding *&encoding, bool &detected, int defaultCodePage,
                         bool scanHtmlMeta)
{
    stream.seek(0);
    const QByteArray bytes = stream.size() > 0 ? stream.readAll() : QByteArray();
    return DecodeBytesToText(bytes, encoding, detected, defaultCodePage, scanHtmlMeta);
}

QString DecodeFileText(const QString &fileName, const TEncoding *&encoding, bool &detected, int defaultCodePage,
                       bool scanHtmlMeta)
{
    // Read in one go: there is no deny-write sharing to hold other writers
    // off, so the file is open for as short a time as possible.
    QFile file(fileName);
    OpenForReading(file, fileName);
    QString text;
    if (DecodeLargeFileInPlace(file, text, encoding, detected, defaultCodePage))
        return text;
    text = QString();
    return DecodeBytesToText(ReadAll(file), encoding, detected, defaultCodePage, scanHtmlMeta);
}

QString LoadFileTextDetect(const QString &fileName)
{
    const TEncoding *encoding = nullptr;
    bool detected = false;
    return DecodeFileText(fileName, encoding, detected, 0, true);
}

QString TryLoadFileTextDetect(const QString &fileName)
{
    try {
        return LoadFileTextDetect(fileName);
    } catch (...) {
        return {};
    }
}

bool WriteTextFile(const QString &text, const QString &fileName, const TEncoding *encoding)
{
    if (!encoding)
        return false;
    QByteArray body;
    if (!encoding->GetBytes(text, body))
        return false;
    try {
        QSaveFile file(fileName);
        if (!file.open(QIODevice::WriteOnly))
            return false;
        const QByteArray preamble = encoding->GetPreamble();
        if (!preamble.isEmpty() && file.write(preamble) != preamble.size()) {
            file.cancelWriting();
            return false;
        }
        if (file.write(body) != body.size()) {
            file.cancelWriting();
            return false;
        }
        return file.commit();
    } catch (...) {
        return false;
    }
}

QString ReadTextFileEx(const QString &fileName, const TEncoding *&encoding, bool &detected, bool autoDetect)
{
    if (!encoding && !autoDetect) {
        encoding = TEncoding::ANSI();
        qDebug("nil encoding used");
    }
    if (autoDetect)
        return DecodeFileText(fileName, encoding, detected, 0, true);
    const QByteArray bytes = ReadWholeFile(fileName);
    const QByteArray preamble = encoding->GetPreamble();
    QByteArrayView body(bytes);
    if (!preamble.isEmpty() && bytes.startsWith(preamble))
        body = body.sliced(preamble.size());
    return encoding->GetString(body);
}

QString ReadTextFile(const QString &fileName, const TEncoding *&encoding, bool autoDetect)
{
    bool detected = false;
    return ReadTextFileEx(fileName, encoding, detected, autoDetect);
}

QString TryReadTextFile(const QString &fileName, const TEncoding *encoding)
{
    try {
        return ReadTextFile(fileName, encoding, encoding == nullptr);
    } catch (...) {
        return {};
    }
}

QString EnsureCRLFLineBreaks(const QString &text)
{
    if (text.contains(QLatin1String("\r\n")))
        return text;
    const char16_t from = text.contains(u'\n') ? u'\n' : u'\r';
    const qsizetype breaks = text.count(QChar(from));
    if (breaks == 0)
        return text;
    // One pass into a result of the final size (a replace would grow and
    // move the text again for every batch of breaks).
    QString result(text.size() + breaks, Qt::Uninitialized);
    char16_t *out = reinterpret_cast<char16_t *>(result.data());
    const char16_t *in = reinterpret_cast<const char16_t *>(text.constData());
    const char16_t *const end = in + text.size();
    while (in < end) {
        const char16_t *hit = std::char_traits<char16_t>::find(in, size_t(end - in), from);
        const char16_t *stop = hit ? hit : end;
        out = std::copy(in, stop, out);
        if (!hit)
            break;
        *out++ = u'\r';
        *out++ = u'\n';
        in = hit + 1;
    }
    return result;
}

QString RemoveTrailingCRLF(const QString &text)
{
    if (text.endsWith(QLatin1String("\r\n")))
        return text.left(text.size() - 2);
    return text;
}

QString ConvertLineBreaks(const QString &text, int code)
{
    QString result = RemoveTrailingCRLF(text);
    if (code == 1)
        result.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    else if (code == 2)
        result.replace(QLatin1String("\r\n"), QLatin1String("\r"));
    return result;
}

void FixDoubledCarriageReturns(const QString &fileName)
{
    const TEncoding *encoding = nullptr;
    bool detected = false;
    QString text = DecodeFileText(fileName, encoding, detected, 0, true);
    const QLatin1String doubled("\r\r\n");
    if (!text.contains(doubled))
        return;
    QString stripped = text;
    stripped.remove(doubled);
    if (stripped.contains(u'\r') || stripped.contains(u'\n'))
        return;
    text.replace(doubled, QLatin1String("\r\n"));
    WriteTextFile(text, fileName, encoding);
}
