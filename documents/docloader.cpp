#include "docloader.h"
#include "filenames.h"
#include "constants.h"
#include "fileage.h"
#include "hooks.h"
#include "largebuffer.h"
#include "myunicode.h"
#include "paths.h"
#include "textfile.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <new>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

// Room before the file's bytes, so that UTF-8 without a mark can be handed
// to the line store with one in front, where it lies.
constexpr qsizetype kHeadroom = 3;

// The bytes already made into lines are given back in steps of this size.
constexpr qsizetype kReleaseStep = qsizetype(16) << 20;

// Large texts are checked and made into lines on several threads, in parts
// of whole lines of at least this size.
constexpr qsizetype kPartBytes = qsizetype(8) << 20;

int LoadThreads()
{
    return int(std::clamp(std::thread::hardware_concurrency(), 1u, 8u));
}

// The whole file into Buffer after kHeadroom bytes; false on any error.
// Only a regular file is read: the file is opened without waiting (a FIFO
// put in its place would block an ordinary open) and checked once open.
// A large file is read in pieces on several threads at once; a watched
// load counts the pieces read and stops at the next one once cancelled.
bool ReadFileBytes(const QString &FileName, QByteArray &Buffer, qsizetype &Size,
                   TDocumentLoadControl *Control = nullptr)
{
    const int fd = ::open(FileNameBytes(FileName).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct TClose
    {
        int Fd;
        ~TClose() { ::close(Fd); }
    } closeFile{fd};
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    const qint64 expected = st.st_size;
    if (Control)
        Control->Total = expected;
    // Reads [At, At + Length) of the file into Buffer; the bytes read, -1
    // on an error.
    const auto readAt = [fd](char *To, qsizetype Length, qint64 At) -> qsizetype {
        qsizetype got = 0;
        while (got < Length) {
            const ssize_t r = ::pread(fd, To + got, size_t(Length - got), off_t(At + got));
            if (r < 0 && errno == EINTR)
                continue;
            if (r < 0)
                return -1;
            if (r == 0)
                break;
            got += qsizetype(r);
        }
        return got;
    };
    const auto cancelled = [Control] {
        if (!Control || !Control->Cancel)
            return false;
        Control->Cancelled = true;
        return true;
    };
    constexpr qsizetype kPiece = qsizetype(8) << 20;
    try {
        Buffer.resize(kHeadroom + qsizetype(expected) + 1);
        AdviseHugePages(Buffer.data(), Buffer.size());
        qsizetype done = 0;
        const int threads = LoadThreads();
        if (threads > 1 && expected >= 2 * kPartBytes) {
            const qsizetype pieces = (qsizetype(expected) + kPiece - 1) / kPiece;
            std::atomic<qsizetype> next{0};
            std::atomic<bool> failed{false}, shorter{false}, stop{false};
            char *const bytes = Buffer.data() + kHeadroom;
            EasyRunParts(threads, [&](int) {
                for (;;) {
                    const qsizetype k = next++;
                    if (k >= pieces || failed || shorter || stop)
                        return;
                    if (Control && Control->Cancel) {
                        stop = true;
                        return;
                    }
                    const qsizetype from = k * kPiece, length = std::min(kPiece, qsizetype(expected) - from);
                    const qsizetype got = readAt(bytes + from, length, from);
                    if (got < 0)
                        failed = true;
                    else if (got < length)
                        shorter = true; // the file shrank meanwhile
                    else if (Control)
                        Control->Done += got;
                }
            });
            if (stop && cancelled())
                return false;
            if (failed)
                return false;
            // A file that shrank is read again from its start.
            done = shorter ? 0 : qsizetype(expected);
        }
        for (;;) {
            if (kHeadroom + done == Buffer.size())
                Buffer.resize(Buffer.size() * 2); // the file grew meanwhile
            if (Control) {
                Control->Done = done;
                if (cancelled())
                    return false;
            }
            qsizetype room = Buffer.size() - kHeadroom - done;
            if (Control)
                room = std::min(room, kPiece);
            const qsizetype got = readAt(Buffer.data() + kHeadroom + done, room, done);
            if (got < 0)
                return false;
            if (got == 0)
                break;
            done += got;
        }
        Size = done;
    } catch (const std::bad_alloc &) {
        return false;
    }
    return true;
}

// IsWellFormedUtf8 over parts of whole lines on several threads: no UTF-8
// sequence spans a line break, so the text is well-formed when every part
// is, and holds a non-ASCII or NUL byte when a part does.
bool IsWellFormedUtf8InParts(QByteArrayView Bytes, bool &NonAscii, bool &HasNul)
{
    const std::vector<qsizetype> starts = EasyLineParts(Bytes, 0, kPartBytes, LoadThreads());
    const int parts = int(starts.size()) - 1;
    struct TPart
    {
        bool Good = false, NonAscii = false, HasNul = false;
    };
    std::vector<TPart> found(size_t(std::max(parts, 1)));
    EasyRunParts(parts, [&](int k) {
        TPart &f = found[size_t(k)];
        f.Good = IsWellFormedUtf8(Bytes.sliced(starts[size_t(k)], starts[size_t(k) + 1] - starts[size_t(k)]),
                                  &f.NonAscii, &f.HasNul);
    });
    bool good = true;
    NonAscii = HasNul = false;
    for (int k = 0; k < parts; ++k) {
        good = good && found[size_t(k)].Good;
        NonAscii = NonAscii || found[size_t(k)].NonAscii;
        HasNul = HasNul || found[size_t(k)].HasNul;
    }
    return good;
}

// The detection of the foundation, without decoding the whole text where the
// answer is plain from the bytes. Text receives the decoded text when the
// detection had to decode (small files, UTF-16, NUL bytes); Direct tells
// that the line store can read the bytes as they are (windows-1252, or UTF-8
// behind a mark; with AddMark, UTF-8 that needs the mark put in front).
struct TDetection
{
    const TEncoding *Encoding = nullptr;
    bool Guessed = false;
    bool Decoded = false;
    QString Text;
    bool Direct = false;
    bool AddMark = false;
    bool Ascii = false; // every byte below 0x80 (known for the direct path)
};

// The foundation's detection with the meta scan. A meta charset naming a
// code page this system lacks is passed over (the text is read as if the
// tag were not there), so that such a file still opens with its bytes kept.
// Guessed tells an encoding inferred from the content (UTF-8 or UTF-16
// without a mark, a meta charset); one named by a byte-order mark is no
// guess.
QString DecodeDetected(QByteArrayView Bytes, const TEncoding *&Encoding, bool &Guessed)
{
    const QByteArray raw = QByteArray::fromRawData(Bytes.data(), Bytes.size());
    QString text;
    try {
        text = DecodeBytesToText(raw, Encoding, Guessed, 0, true);
    } catch (const EEncodingError &) {
        Encoding = nullptr;
        Guessed = false;
        text = DecodeBytesToText(raw, Encoding, Guessed, 0, false);
    }
    if (Encoding) {
        const QByteArray mark = Encoding->GetPreamble();
        if (!mark.isEmpty() && raw.startsWith(mark))
            Guessed = false;
    }
    return text;
}

// Files below this size go through the foundation's whole-text detection
// (its meta scan looks at texts under 32,000 bytes).
constexpr qsizetype kSmallFile = 32000;

TDetection Detect(QByteArrayView Bytes)
{
    TDetection d;
    const qsizetype n = Bytes.size();
    const auto *u = reinterpret_cast<const uchar *>(Bytes.data());
    const auto decodeAll = [&] {
        d.Text = DecodeDetected(Bytes, d.Encoding, d.Guessed);
        d.Decoded = true;
    };
    if (n < kSmallFile) {
        decodeAll();
        return d;
    }
    // Byte-order marks: UTF-16 is rare and decoded whole.
    if (n >= 2 && (n - 2) % 2 == 0 && ((u[0] == 0xFF && u[1] == 0xFE) || (u[0] == 0xFE && u[1] == 0xFF))) {
        decodeAll();
        return d;
    }
    // One pass tells whether the bytes are UTF-8, hold non-ASCII bytes and
    // hold NUL bytes; the rare text that is not UTF-8 needs a second look
    // for NUL bytes.
    bool nonAscii = false, hasNul = false;
    const bool wellFormed = IsWellFormedUtf8InParts(Bytes, nonAscii, hasNul);
    if (!wellFormed)
        hasNul = std::memchr(u, 0, size_t(n)) != nullptr;
    const bool marked = n >= 3 && u[0] == 0xEF && u[1] == 0xBB && u[2] == 0xBF;
    // A mark is well-formed UTF-8 itself (U+FEFF), so the whole text tells
    // whether the text after it is.
    if (marked && wellFormed) {
        if (hasNul) {
            decodeAll();
            return d;
        }
        d.Encoding = MyUtf8Encoding;
        d.Guessed = false;
        d.Direct = true;
        return d;
    }
    if (wellFormed && nonAscii) {
        if (hasNul) {
            decodeAll();
            return d;
        }
        d.Encoding = NoBOMUtf8Encoding;
        d.Guessed = true;
        d.Direct = true;
        d.AddMark = true;
        return d;
    }
    // NUL bytes may make UTF-16 without a mark: the foundation decides.
    if (hasNul) {
        decodeAll();
        return d;
    }
    d.Encoding = TEncoding::ANSI();
    d.Guessed = false;
    d.Direct = true;
    d.Ascii = wellFormed && !nonAscii;
    return d;
}

bool IsAsciiText(const QString &Text)
{
    for (const QChar c : Text)
        if (c.unicode() >= 0x80)
            return false;
    return true;
}

// With the setting AnsiUtf8, a file read with a single-byte encoding whose
// bytes are all ASCII is taken as UTF-8 without BOM: its bytes are the same
// in both, and what is typed into it is then saved as UTF-8. A file with
// other bytes is not UTF-8 and keeps its code page, so saving it never
// rewrites bytes that were not edited.
void ApplyAnsiUtf8(const TEncoding *&Encoding, bool Ascii)
{
    if (AnsiUtf8 && Ascii && Encoding && Encoding->IsSingleByte())
        Encoding = NoBOMUtf8Encoding;
}

// The longest line and the text's length (LongestLineLength and
// DocumentTextLength), the lines of a large text read on several threads.
void FillInfo(const TEasyStrings &Lines, TDocumentLoadInfo &Info)
{
    constexpr int kPartLines = 1 << 17;
    const int count = Lines.Count();
    const int parts = std::clamp(count / kPartLines, 1, LoadThreads());
    std::vector<int> longest(size_t(parts), 0);
    std::vector<qint64> total(size_t(parts), 0);
    const auto breakLength = [](TEasyLineBreak Kind) { return Kind == TEasyLineBreak::lbCRLF ? 2 : 1; };
    const int documentBreak = breakLength(Lines.LineBreak());
    EasyRunParts(parts, [&](int k) {
        const int from = int(qint64(count) * k / parts), to = int(qint64(count) * (k + 1) / parts);
        int l = 0;
        qint64 t = 0;
        // A run of lines at a time: reading line by line would make the
        // threads take turns at the store's last-used block.
        for (int i = from; i < to;) {
            int run = 0;
            const TEasyStringItem *items = Lines.Items(i, run);
            const int end = std::min(to, i + run);
            for (; i < end; ++i, ++items) {
                const int n = items->FText.TextLength();
                l = std::max(l, n);
                t += n;
                if (i + 1 < count || Lines.TrailingLineBreak())
                    t += items->FLineBreakKind ? breakLength(TEasyLineBreak(items->FLineBreakKind - 1))
                                               : documentBreak;
            }
        }
        longest[size_t(k)] = l;
        total[size_t(k)] = t;
    });
    Info.LongestLine = *std::max_element(longest.begin(), longest.end());
    Info.TextLength = 0;
    for (const qint64 t : total)
        Info.TextLength += t;
    Info.HugeDisableWordWrap = Info.LongestLine > HugeWordWrapLineLength;
    Info.HugeDisableDynamicHighlighting = Info.LongestLine > HugeHighlightLineLength;
}

} // namespace

QString CannotOpenFileMessage(const QString &FileName)
{
    return QStringLiteral("File %1 could not be opened.").arg(DisplayPathName(FileName));
}

static bool LoadDocumentFileWith(const QString &FileName, TEasyStrings &Lines, TDocumentLoadInfo &Info,
                                 TEasyLineBreak DefaultBreak, bool ShowMessage, TDocumentLoadControl *Control)
{
    const auto fail = [&] {
        if (ShowMessage)
            DocumentErrorMessage(CannotOpenFileMessage(FileName));
        return false;
    };
    if (IsRemotePath(FileName))
        return fail();
    QByteArray buffer;
    qsizetype size = 0;
    if (!ReadFileBytes(FileName, buffer, size, Control))
        return fail();
    if (Control) {
        Control->Done = qint64(size);
        Control->Building = true;
    }
    const QByteArrayView bytes(buffer.constData() + kHeadroom, size);
    TDetection d;
    try {
        d = Detect(bytes);
    } catch (const std::exception &) {
        return fail(); // no memory for the text
    }
    const bool ascii = d.Decoded ? IsAsciiText(d.Text) : d.Ascii;
    try {
        if (d.Decoded) {
            buffer = QByteArray(); // the bytes are no longer needed
            SetDocumentText(Lines, std::move(d.Text), DefaultBreak);
        } else {
            // The store reads windows-1252, and UTF-8 behind a mark, straight
            // from the bytes; its line breaks are kept per line.
            // The source's tab expansion must not touch the lines read.
            struct TKeepOnGet
            {
                TEasyStrings &L;
                TEasyGetStringEvent Saved;
                explicit TKeepOnGet(TEasyStrings &S) : L(S), Saved(std::move(S.OnGet)) { S.OnGet = nullptr; }
                ~TKeepOnGet() { L.OnGet = std::move(Saved); }
            } keep(Lines);
            Lines.SetLineBreak(DefaultBreak);
            QByteArrayView input = bytes;
            if (d.AddMark) {
                std::memcpy(buffer.data(), "\xEF\xBB\xBF", 3);
                input = QByteArrayView(buffer.constData(), size + kHeadroom);
            }
            // The load and the empty last line of a final break are one
            // change of the store: its listeners see a fresh text from its
            // first line (the caret goes to the start, not to the line added).
            struct TOneChange
            {
                TEasyStrings &L;
                explicit TOneChange(TEasyStrings &S) : L(S) { S.BeginUpdate(); }
                ~TOneChange() { L.EndUpdate(); }
            } oneChange(Lines);
            // The memory of the bytes already made into lines goes back to
            // the system while the lines grow, so that a huge file does not
            // need its bytes and its lines at once.
            // Parts of the text load on threads of their own; each gives
            // back the whole pages of what it has made into lines.
            const quintptr page = quintptr(::sysconf(_SC_PAGESIZE));
            TEasyStrings::TParallelLoad load;
            load.Threads = LoadThreads();
            load.PartBytes = kPartBytes;
            load.PieceBytes = kReleaseStep;
            load.Taken = [page](const char *From, const char *To) {
                const quintptr first = (reinterpret_cast<quintptr>(From) + page - 1) / page * page;
                const quintptr upTo = reinterpret_cast<quintptr>(To) / page * page;
                if (upTo > first && upTo - first >= quintptr(kReleaseStep) / 2)
                    ::madvise(reinterpret_cast<void *>(first), size_t(upTo - first), MADV_DONTNEED);
            };
            Lines.LoadFromBytesParallel(input, load);
            buffer = QByteArray();
            if (Lines.TrailingLineBreak())
                Lines.Add(QString());
            Lines.SetTrailingLineBreak(false);
        }
    } catch (const std::length_error &) {
        return fail();
    } catch (const std::bad_alloc &) {
        return fail();
    }
    ApplyAnsiUtf8(d.Encoding, ascii);
    Info = TDocumentLoadInfo();
    Info.Encoding = d.Encoding;
    Info.Guessed = d.Guessed;
    FillInfo(Lines, Info);
    return true;
}

bool LoadDocumentFile(const QString &FileName, TEasyStrings &Lines, TDocumentLoadInfo &Info,
                      TEasyLineBreak DefaultBreak, bool ShowMessage)
{
    return LoadDocumentFileWith(FileName, Lines, Info, DefaultBreak, ShowMessage, nullptr);
}

bool LoadDocumentFileControlled(const QString &FileName, TEasyStrings &Lines, TDocumentLoadInfo &Info,
                                TEasyLineBreak DefaultBreak, TDocumentLoadControl &Control)
{
    return LoadDocumentFileWith(FileName, Lines, Info, DefaultBreak, false, &Control);
}

bool ReadDocumentText(const QString &FileName, QString &Text, const TEncoding *&Encoding, bool &Guessed,
                      bool ShowMessage)
{
    const auto fail = [&] {
        if (ShowMessage)
            DocumentErrorMessage(CannotOpenFileMessage(FileName));
        return false;
    };
    if (IsRemotePath(FileName))
        return fail();
    QByteArray buffer;
    qsizetype size = 0;
    if (!ReadFileBytes(FileName, buffer, size))
        return fail();
    const TEncoding *encoding = nullptr;
    bool guessed = false;
    QString text;
    try {
        text = DecodeDetected(QByteArrayView(buffer.constData() + kHeadroom, size), encoding, guessed);
    } catch (...) {
        return fail();
    }
    ApplyAnsiUtf8(encoding, IsAsciiText(text));
    Text = std::move(text);
    Encoding = encoding;
    Guessed = guessed;
    return true;
}

bool ReadDocumentFile(const QString &FileName, QString &Text, const TEncoding *&Encoding, bool ShowMessage)
{
    bool guessed = false;
    return ReadDocumentText(FileName, Text, Encoding, guessed, ShowMessage);
}

bool DocumentDiffersFromDisk(const TEasyStrings &Lines, const QString &FileName)
{
    QString disk;
    const TEncoding *encoding = nullptr;
    if (!ReadDocumentFile(FileName, disk, encoding, false))
        return true;
    const QString doc = DocumentText(Lines);
    if (disk.size() != doc.size())
        return true;
    for (qsizetype i = 0; i < doc.size(); ++i) {
        char16_t a = doc[i].unicode(), b = disk[i].unicode();
        if (a >= u'a' && a <= u'z')
            a = char16_t(a - 32);
        if (b >= u'a' && b <= u'z')
            b = char16_t(b - 32);
        if (a != b)
            return true;
    }
    return false;
}

int UntitledCounter = 0;

bool IsUntitledName(const QString &FileName)
{
    return FileName.startsWith(u'*');
}

QString NextUntitledCaption(const QString &Name)
{
    ++UntitledCounter;
    const qsizetype dot = Name.lastIndexOf(u'.');
    const QString ext = dot >= 0 ? Name.mid(dot) : QString();
    return QStringLiteral("Untitled") + QString::number(UntitledCounter) + ext;
}
