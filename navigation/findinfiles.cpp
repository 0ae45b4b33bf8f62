#include "findinfiles.h"
#include "filenames.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "datafile.h"
#include "myunicode.h"
#include "paths.h"
#include "searchutils.h"
#include "textfile.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>

#include <algorithm>
#include <array>
#include <deque>
#include <functional>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <vector>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr qsizetype BinaryProbe = 8192;
constexpr int FragmentSide = 100;

struct TReadFile
{
    QByteArray &Bytes;
    struct stat St {};
    QString Error;   // empty when read
    bool Regular = true;
};

// Opens without blocking (a FIFO never waits for a writer) and reads only a
// regular file into Bytes, whose room is kept from one file to the next (a
// reader thread reuses its buffer instead of asking the system for fresh
// pages for every file).
TReadFile ReadWhole(const QString &FileName, QByteArray &Bytes, TFifOpenFolder *Folder)
{
    TReadFile r{Bytes};
    int fd = -1;
    if (Folder) {
        QByteArray name;
        const int dir = Folder->For(FileName, name);
        if (dir >= 0)
            fd = ::openat(dir, name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    }
    // Without a folder, or when the folder held open no longer has the
    // file: by the whole path.
    if (fd < 0)
        fd = ::open(FileNameBytes(FileName).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        r.Error = QString::fromLocal8Bit(std::strerror(errno));
        return r;
    }
    if (::fstat(fd, &r.St) != 0 || !S_ISREG(r.St.st_mode)) {
        r.Regular = false;
        r.Error = QStringLiteral("not a regular file");
        ::close(fd);
        return r;
    }
    // One more byte shows the end at once. A buffer too small is replaced,
    // not grown: its old bytes need no copy.
    const qsizetype need = qsizetype(r.St.st_size) + 1;
    if (r.Bytes.capacity() < need) {
        const qsizetype room = std::max<qsizetype>({need, 2 * r.Bytes.capacity(), 256 * 1024});
        r.Bytes = QByteArray();
        r.Bytes.reserve(room);
    }
    r.Bytes.resize(need);
    qsizetype got = 0;
    for (;;) {
        if (got == r.Bytes.size())
            r.Bytes.resize(got + 65536); // grew since fstat
        const ssize_t n = ::read(fd, r.Bytes.data() + got, size_t(r.Bytes.size() - got));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            r.Error = QString::fromLocal8Bit(std::strerror(errno));
            break;
        }
        if (n == 0)
            break;
        got += n;
        if (got < r.Bytes.size())
            break; // a regular file reads short only at its end: no second call to learn it
    }
    r.Bytes.resize(got);
    ::close(fd);
    return r;
}

// The line break the text uses first; LF when it has none.
QString OwnLineBreak(const QString &Text)
{
    const qsizetype i = Text.indexOf(QRegularExpression(QStringLiteral("[\\r\\n]")));
    if (i < 0)
        return QStringLiteral("\n");
    if (Text[i] == u'\r')
        return i + 1 < Text.size() && Text[i + 1] == u'\n' ? QStringLiteral("\r\n") : QStringLiteral("\r");
    return QStringLiteral("\n");
}

// Line breaks of a plain search or replacement text in the file's own form.
QString WithLineBreak(const QString &S, const QString &Break)
{
    if (!S.contains(u'\r') && !S.contains(u'\n'))
        return S;
    QString t = S;
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(u'\r', u'\n');
    if (Break != QStringLiteral("\n"))
        t.replace(QStringLiteral("\n"), Break);
    return t;
}

// A regular-expression replacement whose "\n" (and "\r\n") write Break.
QString ReplacementWithBreak(const QString &R, const QString &Break)
{
    QString esc;
    for (QChar c : Break)
        esc += c == u'\r' ? QStringLiteral("\\r") : QStringLiteral("\\n");
    QString out;
    for (qsizetype i = 0; i < R.size(); ++i) {
        if (R[i] != u'\\' || i + 1 >= R.size()) {
            out += R[i];
            continue;
        }
        const QChar c = R[i + 1];
        if (c == u'n') {
            out += esc;
            ++i;
        } else if (c == u'r' && i + 3 < R.size() && R[i + 2] == u'\\' && R[i + 3] == u'n') {
            out += esc;
            i += 3;
        } else {
            out += R[i];
            out += c;
            ++i;
        }
    }
    return out;
}

bool SameStat(const struct stat &A, const struct stat &B)
{
    return A.st_size == B.st_size && A.st_mtim.tv_sec == B.st_mtim.tv_sec && A.st_mtim.tv_nsec == B.st_mtim.tv_nsec
           && A.st_ino == B.st_ino && A.st_dev == B.st_dev;
}

} // namespace

bool WholeWordEligible(const QString &Text)
{
    if (Text.isEmpty())
        return false;
    return std::all_of(Text.begin(), Text.end(), [](QChar c) { return IsWordChar(c); });
}

bool LooksBinary(const QByteArray &Head)
{
    if (Head.startsWith("\xFF\xFE") || Head.startsWith("\xFE\xFF"))
        return false;
    return Head.left(BinaryProbe).contains('\0');
}

QString TodoItemText(const QString &Match)
{
    if (Match.endsWith(u'\r'))
        return Match.left(Match.size() - 1);
    return Match;
}

QString DefaultTodoPattern() { return QStringLiteral("(FIXME|TODO|CHANGED):[^\\n]*"); }

QString ReadTodoPattern(const QString &DataFolder)
{
    const QString file = DataFolder + QStringLiteral("/todo.ini");
    if (!QFileInfo(file).isFile())
        return DefaultTodoPattern();
    TMemDataFile ini(file);
    const QString value = ini.ReadString(QStringLiteral("Todo"), QStringLiteral("Pattern"), QString());
    return value.isEmpty() ? DefaultTodoPattern() : value;
}

QList<TFifMatch> MatchesInCrlfForm(const QString &Text, const QList<std::pair<qsizetype, qsizetype>> &Raw,
                                   bool Detailed)
{
    QList<TFifMatch> out;
    out.reserve(Raw.size());
    // The break that gains a CR (or an LF) in the CR LF form: none when the
    // text already has a CR LF, else LF, else a lone CR.
    QChar grows;
    // A look for a single character is quick; most texts have no CR.
    const bool hasCr = !Raw.isEmpty() && Text.contains(u'\r');
    if (!Raw.isEmpty()) {
        if (!hasCr || !Text.contains(QStringLiteral("\r\n")))
            grows = Text.contains(u'\n') ? QChar(u'\n') : hasCr ? QChar(u'\r') : QChar();
    }
    const QChar *t = Text.constData();
    const qsizetype n = Text.size();
    qsizetype pos = 0, lineStart = 0, extra = 0;
    int line = 1;
    bool atStart = true, atEnd = false;
    // Without a CR every line break is an LF (and each grows by a CR),
    // counted a block at a time.
    const bool lfOnly = !hasCr;
    const auto *u = reinterpret_cast<const char16_t *>(t);
    for (const auto &[start, length] : Raw) {
        if (lfOnly) {
            qsizetype breaks = 0;
            for (qsizetype q = pos; q < start; ++q)
                breaks += u[q] == u'\n';
            if (breaks > 0) {
                line += int(breaks);
                extra += breaks;
                qsizetype last = start - 1;
                while (u[last] != u'\n')
                    --last;
                lineStart = last + 1;
            }
            pos = std::max(pos, start);
        }
        for (; pos < start; ++pos) {
            const QChar c = t[pos];
            if (c == u'\n' || (c == u'\r' && !(pos + 1 < n && t[pos + 1] == u'\n'))) {
                ++line;
                lineStart = pos + 1;
            }
            if (!grows.isNull() && c == grows)
                ++extra;
        }
        qsizetype inner = 0;
        if (!grows.isNull())
            for (qsizetype i = start; i < start + length; ++i)
                if (t[i] == grows)
                    ++inner;
        TFifMatch m;
        m.Position = int(start + extra + 1);
        m.Length = int(length + inner);
        m.Row = line;
        m.Column = int(start - lineStart + 1);
        m.Name = Text.mid(start, length);
        if (Detailed) {
            // Context of up to 100 characters each side, cut at the line.
            const qsizetype from = std::max<qsizetype>(0, start - FragmentSide);
            if (from > 0)
                atStart = false;
            const QString before = Text.mid(from, start - from);
            const qsizetype afterStart = start + length;
            if (n - afterStart <= FragmentSide)
                atEnd = true;
            const QString after = Text.mid(afterStart, FragmentSide);
            m.FragmentStart = ClipExcerpt(before, int(before.size()), atStart, 1, atEnd);
            m.FragmentEnd = ClipExcerpt(after, 1, atStart, 2, atEnd);
        }
        out.append(m);
    }
    return out;
}

// The search of a file's bytes before it is decoded: it may say "maybe"
// where the text has no match, never "no" where it has one.
struct TFifMatcher::TByteSearch
{
    enum class TKind { Regex, Exact, AsciiCaseless };
    TKind Kind = TKind::Exact;
    pcre2_code *Code = nullptr;
    QByteArray Needle;          // Exact: the UTF-8 bytes; AsciiCaseless: lower-case ASCII
    bool NeedsAsciiText = false; // AsciiCaseless: other letters lower-case to one of the needle's
    // Replace All of a plain text: the replacement's bytes, when the bytes
    // of a file read as UTF-8 text can be replaced as they are (no whole
    // words, no case to keep, no line break, ASCII that every encoding met
    // here writes the same).
    bool ReplacesBytes = false;
    QByteArray Replacement;

    ~TByteSearch()
    {
        if (Code)
            pcre2_code_free(Code);
    }
};

namespace {

// The ASCII characters that a character outside ASCII lower-cases to in the
// plain search's caseless comparison (the Kelvin sign gives "k").
const std::array<bool, 128> &AsciiFromOtherCharacters()
{
    static const std::array<bool, 128> table = [] {
        std::array<bool, 128> t{};
        QString all(0x10000 - 0x80, Qt::Uninitialized);
        for (qsizetype i = 0; i < all.size(); ++i)
            all[i] = QChar(char16_t(0x80 + i));
        for (QChar c : LowerKeepingPositions(all))
            if (c.unicode() < 128)
                t[c.unicode()] = true;
        return t;
    }();
    return table;
}

// Per-thread match data and JIT stack of the byte search.
struct TByteMatchResources
{
    pcre2_match_context *Context = pcre2_match_context_create(nullptr);
    pcre2_jit_stack *Stack = pcre2_jit_stack_create(32 * 1024, 4 * 1024 * 1024, nullptr);
    pcre2_match_data *Data = pcre2_match_data_create(1, nullptr);

    TByteMatchResources()
    {
        if (Context && Stack)
            pcre2_jit_stack_assign(Context, nullptr, Stack);
    }
    ~TByteMatchResources()
    {
        pcre2_match_data_free(Data);
        pcre2_jit_stack_free(Stack);
        pcre2_match_context_free(Context);
    }
};

bool HasNonAscii(const char *Bytes, qsizetype Size)
{
    unsigned char any = 0;
    for (qsizetype i = 0; i < Size; ++i)
        any |= static_cast<unsigned char>(Bytes[i]);
    return any & 0x80;
}

inline unsigned char AsciiLower(unsigned char c)
{
    return c >= 'A' && c <= 'Z' ? c + 32 : c;
}

inline unsigned char AsciiUpper(unsigned char c)
{
    return c >= 'a' && c <= 'z' ? c - 32 : c;
}

// Where Text holds Needle (at least one byte long) first at or after From,
// without regard to ASCII case when Caseless (Needle then in lower case);
// -1 when it does not. Places where the first and the last byte fit are
// found sixteen at a time and then compared.
qsizetype FindBytes(const char *Text, qsizetype Size, qsizetype From, const QByteArray &Needle, bool Caseless)
{
    const auto *t = reinterpret_cast<const unsigned char *>(Text);
    const auto *p = reinterpret_cast<const unsigned char *>(Needle.constData());
    const qsizetype m = Needle.size();
    auto fits = [&](qsizetype At) {
        if (!Caseless)
            return std::memcmp(t + At, p, size_t(m)) == 0;
        for (qsizetype k = 0; k < m; ++k)
            if (AsciiLower(t[At + k]) != p[k])
                return false;
        return true;
    };
    qsizetype i = From;
#ifdef __SSE2__
    const __m128i firstLo = _mm_set1_epi8(char(p[0])), firstUp = _mm_set1_epi8(char(AsciiUpper(p[0])));
    const __m128i lastLo = _mm_set1_epi8(char(p[m - 1])), lastUp = _mm_set1_epi8(char(AsciiUpper(p[m - 1])));
    for (; i + m - 1 + 16 <= Size; i += 16) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(t + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(t + i + m - 1));
        __m128i hitFirst = _mm_cmpeq_epi8(a, firstLo), hitLast = _mm_cmpeq_epi8(b, lastLo);
        if (Caseless) {
            hitFirst = _mm_or_si128(hitFirst, _mm_cmpeq_epi8(a, firstUp));
            hitLast = _mm_or_si128(hitLast, _mm_cmpeq_epi8(b, lastUp));
        }
        for (unsigned mask = unsigned(_mm_movemask_epi8(_mm_and_si128(hitFirst, hitLast))); mask; mask &= mask - 1)
            if (fits(i + __builtin_ctz(mask)))
                return i + __builtin_ctz(mask);
    }
#endif
    for (; i + m <= Size; ++i)
        if (fits(i))
            return i;
    return -1;
}

} // namespace

TFifMatcher::TFifMatcher(const TFifOptions &Options) : FOptions(Options)
{
    const QString &search = FOptions.Search;
    if (FOptions.RegExpr || FOptions.Todo) {
        const bool ignoreCase = !FOptions.MatchCase && !FOptions.Todo;
        FRegex = std::make_unique<PcreRegex>(search, ignoreCase);
        // The same pattern over UTF-8 bytes: the options of PcreRegex, and no
        // \C (one code unit means something else in UTF-8).
        if (std::any_of(search.begin(), search.end(), [](QChar c) { return c.isSurrogate(); }))
            return;
        const QByteArray pattern = search.toUtf8();
        pcre2_compile_context *context = pcre2_compile_context_create(nullptr);
        if (context)
            pcre2_set_newline(context, PCRE2_NEWLINE_ANYCRLF);
        uint32_t options = PCRE2_UTF | PCRE2_UCP | PCRE2_MULTILINE | PCRE2_DOTALL | PCRE2_NEVER_BACKSLASH_C;
        if (ignoreCase)
            options |= PCRE2_CASELESS;
        int error = 0;
        PCRE2_SIZE errorOffset = 0;
        pcre2_code *code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.constData()), PCRE2_SIZE(pattern.size()),
                                         options, &error, &errorOffset, context);
        pcre2_compile_context_free(context);
        if (!code)
            return; // the text search alone
        pcre2_jit_compile(code, PCRE2_JIT_COMPLETE);
        auto bytes = std::make_unique<TByteSearch>();
        bytes->Kind = TByteSearch::TKind::Regex;
        bytes->Code = code;
        FBytes = std::move(bytes);
        return;
    }
    // A plain text with a line break takes the file's own break: the text
    // search alone.
    if (search.isEmpty() || search.contains(u'\r') || search.contains(u'\n'))
        return;
    auto bytes = std::make_unique<TByteSearch>();
    if (FOptions.MatchCase) {
        bytes->Kind = TByteSearch::TKind::Exact;
        bytes->Needle = search.toUtf8();
    } else {
        const QString lower = LowerKeepingPositions(search);
        if (std::any_of(lower.begin(), lower.end(), [](QChar c) { return c.unicode() >= 128; }))
            return; // letters outside ASCII: the text search alone
        bytes->Kind = TByteSearch::TKind::AsciiCaseless;
        bytes->Needle = lower.toLatin1();
        const auto &other = AsciiFromOtherCharacters();
        bytes->NeedsAsciiText = std::any_of(lower.begin(), lower.end(), [&](QChar c) { return other[c.unicode()]; });
    }
    const QString &with = FOptions.Replace;
    bytes->ReplacesBytes = FOptions.Type == TSearchType::stReplaceAll && !FOptions.WholeWord && !FOptions.PreserveCase
                           && std::all_of(with.begin(), with.end(),
                                          [](QChar c) { return c.unicode() < 128 && c != u'\r' && c != u'\n'; });
    if (bytes->ReplacesBytes)
        bytes->Replacement = with.toLatin1();
    FBytes = std::move(bytes);
}

TFifMatcher::~TFifMatcher() = default;

bool TFifMatcher::MayMatchUtf8(const char *Bytes, qsizetype Size) const
{
    if (!FBytes)
        return true;
    const TByteSearch &b = *FBytes;
    switch (b.Kind) {
    case TByteSearch::TKind::Regex: {
        thread_local TByteMatchResources resources;
        if (!resources.Data)
            return true;
        // A search drops empty matches (NOTEMPTY looks on for a longer one);
        // Replace All replaces them too.
        const uint32_t options = FOptions.Type == TSearchType::stReplaceAll ? 0 : PCRE2_NOTEMPTY;
        const int rc = pcre2_match(b.Code, reinterpret_cast<PCRE2_SPTR>(Bytes), PCRE2_SIZE(Size), 0,
                                   options | PCRE2_NO_UTF_CHECK, resources.Data, resources.Context);
        // A limit reached (or any other error) leaves it to the text search.
        return rc != PCRE2_ERROR_NOMATCH;
    }
    case TByteSearch::TKind::Exact:
        return FindBytes(Bytes, Size, 0, b.Needle, false) >= 0;
    case TByteSearch::TKind::AsciiCaseless:
        if (b.NeedsAsciiText && HasNonAscii(Bytes, Size))
            return true;
        return FindBytes(Bytes, Size, 0, b.Needle, true) >= 0;
    }
    return true;
}

QList<std::pair<qsizetype, qsizetype>> TFifMatcher::Find(const QString &Text) const
{
    QList<std::pair<qsizetype, qsizetype>> out;
    if (FRegex) {
        FRegex->ForEachMatch(Text, 0, [&](const PcreMatch &m) {
            if (m.Length() > 0)
                out.append({m.Start(), m.Length()});
            return true;
        });
        return out;
    }
    const QString find = WithLineBreak(FOptions.Search, OwnLineBreak(Text));
    TIntegerArray q;
    FindAllPlain(Text, find, FOptions.WholeWord, q, 0, 0, false, false, !FOptions.MatchCase);
    out.reserve(q.size() / 4);
    for (qsizetype i = 0; i + 3 < q.size(); i += 4)
        out.append({q[i] - 1, q[i + 1]});
    return out;
}

QString TFifMatcher::ReplaceText(const QString &Text, const QString &LineBreak, int &Count) const
{
    Count = 0;
    if (FRegex)
        return PcreReplaceAll(*FRegex, Text, ReplacementWithBreak(FOptions.Replace, LineBreak), &Count);
    return FastReplaceText(Text, WithLineBreak(FOptions.Search, LineBreak), WithLineBreak(FOptions.Replace, LineBreak),
                           FOptions.PreserveCase, !FOptions.MatchCase, FOptions.WholeWord, Count);
}

TFifOpenFolder::~TFifOpenFolder()
{
    if (FFd >= 0)
        ::close(FFd);
}

int TFifOpenFolder::For(const QString &FileName, QByteArray &Name)
{
    const qsizetype slash = FileName.lastIndexOf(u'/');
    if (slash < 0)
        return -1;
    const QStringView folder = QStringView(FileName).left(slash);
    if (FFd < 0 || folder != FFolder) {
        if (FFd >= 0)
            ::close(FFd);
        FFolder = folder.toString();
        FFd = ::open(FileNameBytes(FFolder.isEmpty() ? QStringLiteral("/") : FFolder).constData(),
                     O_PATH | O_DIRECTORY | O_CLOEXEC);
    }
    Name = FileNameBytes(FileName.mid(slash + 1));
    return FFd;
}

TFifFileResult TFifMatcher::Process(const QString &FileName) const
{
    return ProcessIn(FileName, nullptr);
}

TFifFileResult TFifMatcher::Process(const QString &FileName, TFifOpenFolder &Folder) const
{
    return ProcessIn(FileName, &Folder);
}

namespace {

// Writes Out over the file File was read from (through a link to its
// target) when that file is writable and still as read; R tells what came
// of it.
TFifFileResult &WriteReplaced(TFifFileResult &R, const TReadFile &File, const QByteArray &Out, int Count,
                              const std::function<void(const QString &FileName)> &AfterRead)
{
    auto refuse = [&](const QString &Why) -> TFifFileResult & {
        R.State = TFifFileState::NotWritten;
        R.Reason = Why;
        return R;
    };
    const QFileInfo info(R.FileName);
    const QString target = info.isSymLink() ? info.canonicalFilePath() : R.FileName;
    if (target.isEmpty())
        return refuse(QStringLiteral("the link's target cannot be found"));
    const QByteArray targetName = FileNameBytes(target);
    if (::access(targetName.constData(), W_OK) != 0)
        return refuse(QStringLiteral("read-only"));
    if (AfterRead)
        AfterRead(R.FileName);
    struct stat now {};
    if (::stat(targetName.constData(), &now) != 0 || !SameStat(now, File.St))
        return refuse(QStringLiteral("changed since it was read"));
    QSaveFile save(target);
    save.setDirectWriteFallback(false);
    if (!save.open(QIODevice::WriteOnly))
        return refuse(QStringLiteral("could not be written (%1)").arg(save.errorString()));
    ::fchmod(save.handle(), File.St.st_mode & 07777);
    if (save.write(Out) != Out.size() || !save.commit())
        return refuse(QStringLiteral("could not be written (%1)").arg(save.errorString()));
    R.State = TFifFileState::Written;
    R.Replacements = Count;
    return R;
}

// Every occurrence of Needle in Bytes from From on replaced by With, left to
// right without overlaps, as the plain replacement of the text does; the
// bytes before From stay. Returns the number replaced.
int ReplaceInBytes(const QByteArray &Bytes, qsizetype From, const QByteArray &Needle, bool Caseless,
                   const QByteArray &With, QByteArray &Out)
{
    int count = 0;
    qsizetype copied = 0;
    const char *data = Bytes.constData();
    for (qsizetype at = FindBytes(data, Bytes.size(), From, Needle, Caseless); at >= 0;
         at = FindBytes(data, Bytes.size(), at + Needle.size(), Needle, Caseless)) {
        if (count == 0)
            Out.reserve(Bytes.size() + std::max<qsizetype>(0, With.size() - Needle.size()) * 16);
        Out.append(data + copied, at - copied);
        Out.append(With);
        copied = at + Needle.size();
        ++count;
    }
    if (count > 0)
        Out.append(data + copied, Bytes.size() - copied);
    return count;
}

} // namespace

TFifFileResult TFifMatcher::ProcessIn(const QString &FileName, TFifOpenFolder *Folder) const
{
    TFifFileResult r;
    r.FileName = FileName;
    static thread_local QByteArray buffer;
    const TReadFile file = ReadWhole(FileName, buffer, Folder);
    if (!file.Regular) {
        r.State = TFifFileState::NotRegular;
        r.Reason = QStringLiteral("not a regular file");
        return r;
    }
    if (!file.Error.isEmpty()) {
        r.State = TFifFileState::Unreadable;
        r.Reason = QStringLiteral("could not be read (%1)").arg(file.Error);
        return r;
    }
    if (LooksBinary(file.Bytes)) {
        r.State = TFifFileState::Binary;
        r.Reason = QStringLiteral("binary file");
        return r;
    }
    // Most files hold nothing to find: their bytes are searched as they are,
    // and only a file that may match is decoded.
    const qsizetype textStart =
        FBytes || FOptions.Type == TSearchType::stReplaceAll ? Utf8TextStart(file.Bytes, true) : -1;
    if (textStart >= 0 && !MayMatchUtf8(file.Bytes.constData() + textStart, file.Bytes.size() - textStart)) {
        if (FOptions.Type != TSearchType::stReplaceAll && FOptions.AfterRead)
            FOptions.AfterRead(FileName);
        return r;
    }
    // Replace All of a plain text in a file read as UTF-8 text: in its bytes.
    if (FOptions.Type == TSearchType::stReplaceAll && textStart >= 0 && FBytes && FBytes->ReplacesBytes) {
        const bool caseless = FBytes->Kind == TByteSearch::TKind::AsciiCaseless;
        if (!caseless || !FBytes->NeedsAsciiText
            || !HasNonAscii(file.Bytes.constData() + textStart, file.Bytes.size() - textStart)) {
            QByteArray out;
            r.MatchCount = ReplaceInBytes(file.Bytes, textStart, FBytes->Needle, caseless, FBytes->Replacement, out);
            if (r.MatchCount == 0)
                return r;
            return WriteReplaced(r, file, out, r.MatchCount, FOptions.AfterRead);
        }
    }
    const TEncoding *encoding = nullptr;
    bool detected = false;
    QString text;
    try {
        text = DecodeBytesToText(file.Bytes, encoding, detected, 0, true);
    } catch (...) {
        r.State = TFifFileState::Unreadable;
        r.Reason = QStringLiteral("could not be decoded");
        return r;
    }
    if (FOptions.Type != TSearchType::stReplaceAll) {
        if (FOptions.AfterRead)
            FOptions.AfterRead(FileName);
        try {
            const auto raw = Find(text);
            r.MatchCount = int(raw.size());
            if (!raw.isEmpty()) {
                r.Matches = MatchesInCrlfForm(text, raw, FOptions.Detailed && !FOptions.Todo);
                if (FOptions.Todo)
                    for (TFifMatch &m : r.Matches)
                        m.Name = TodoItemText(m.Name);
            }
        } catch (const PcreRegexError &e) {
            r.Matches.clear();
            r.MatchCount = 0;
            r.State = TFifFileState::MatchLimit;
            r.Reason = e.Message();
        }
        return r;
    }

    // Replace All.
    int count = 0;
    QString replaced;
    try {
        replaced = ReplaceText(text, OwnLineBreak(text), count);
    } catch (const PcreRegexError &e) {
        r.State = TFifFileState::MatchLimit;
        r.Reason = e.Message();
        return r;
    } catch (const std::bad_alloc &) {
        r.State = TFifFileState::NotWritten;
        r.Reason = QStringLiteral("out of memory");
        return r;
    }
    r.MatchCount = count;
    if (count == 0)
        return r;
    auto refuse = [&](const QString &Why) {
        r.State = TFifFileState::NotWritten;
        r.Reason = Why;
        return r;
    };
    if (!encoding)
        return refuse(QStringLiteral("unknown encoding"));
    const QByteArray preamble = encoding->GetPreamble();
    const bool hasPreamble = !preamble.isEmpty() && file.Bytes.startsWith(preamble);
    // Bytes that are the UTF-8 form of the text (ASCII among them, which
    // reads and writes the same in ANSI) come back as they were read.
    if (textStart < 0) {
        QByteArray again;
        if (!encoding->GetBytes(text, again) || (hasPreamble ? preamble + again : again) != file.Bytes)
            return refuse(QStringLiteral("its encoding cannot be written back exactly"));
    }
    QByteArray out;
    if (!encoding->GetBytes(replaced, out))
        return refuse(QStringLiteral("the replacement cannot be written in the file's encoding"));
    if (hasPreamble)
        out.prepend(preamble);
    return WriteReplaced(r, file, out, count, FOptions.AfterRead);
}

// ---------------------------------------------------------------------------

namespace {

// The most files a worker takes at once: enough that the hand-offs cost
// little, few enough that the workers share the end of a run evenly.
constexpr size_t MostPerBatch = 16;

size_t BatchSize(size_t Left, int Workers)
{
    return std::clamp<size_t>(Left / size_t(std::max(1, Workers) * 2), 1, MostPerBatch);
}

} // namespace

// The workers share one lock. The folders still to read are a stack any
// worker takes from; a worker that read a folder adds its sub-folders and,
// for a search, queues its files in batches. Once the walk is over the list
// is sorted, and the files not yet taken are taken in list order, in which
// the results are delivered.
struct TFindInFilesRun::TState
{
    std::mutex Lock;
    std::condition_variable WorkReady;
    std::condition_variable Progress;                  // results stored, the list known or a worker ended
    int Workers = 1;
    bool Streaming = true;                             // files are searched while the walk goes on
    std::vector<QString> Folders;                      // still to be read
    int Reading = 0;                                   // folders being read
    int Excluded = 0;
    std::vector<QString> Queue;                        // every file, in the order met
    std::vector<std::pair<quint64, quint64>> Ids;      // Replace All: by queue position, the file's device and inode
    std::vector<char> Taken;                           // by queue position: a worker has it
    std::deque<std::pair<size_t, size_t>> Batches;     // while walking: queue ranges not taken
    bool HaveList = false;
    std::vector<size_t> Order;                         // list position -> queue position
    size_t NextInOrder = 0;                            // once listed: where to look for the next file
    std::vector<std::optional<TFifFileResult>> Done;   // by queue position
    int Running = 0;
    size_t Delivered = 0;
    std::unique_ptr<TFifMatcher> Matcher;
    std::unique_ptr<TFolderLister> Lister;
    TFifOptions Options;
    std::vector<std::thread> Threads;
};

TFindInFilesRun::TFindInFilesRun() = default;

TFindInFilesRun::~TFindInFilesRun()
{
    Cancel();
    Wait();
}

void TFindInFilesRun::Start(const TFifOptions &Options, int Workers)
{
    Wait();
    F = std::make_shared<TState>();
    F->Matcher = std::make_unique<TFifMatcher>(Options); // throws for a bad pattern
    FStop = false;
    FListDone = false;
    FListed = 0;
    FOmitted = 0;
    if (Workers <= 0) {
        Workers = int(std::max(1u, std::thread::hardware_concurrency()));
        // Replace All waits mostly for the disk (each written file is synced
        // before it replaces the old one): more workers keep more of those
        // waits going at once.
        if (Options.Type == TSearchType::stReplaceAll)
            Workers *= 4;
    }
    std::shared_ptr<TState> s = F;
    s->Workers = Workers;
    s->Options = Options;
    s->Lister = std::make_unique<TFolderLister>(Options.Masks, true);
    // Replace All lists first: a file it writes leaves a temporary file
    // beside it for a moment, which a walk still going must not meet.
    s->Streaming = Options.Type != TSearchType::stReplaceAll;
    if (!Options.Folder.isEmpty())
        s->Folders.push_back(Options.Folder);
    s->Running = Workers;

    // Called by the worker that ended the walk (or, after a cancel, by the
    // last worker), without the lock: nobody adds to the queue any more.
    auto finishList = [this, s] {
        std::vector<size_t> order(s->Queue.size());
        for (size_t i = 0; i < order.size(); ++i)
            order[i] = i;
        std::sort(order.begin(), order.end(),
                  [&](size_t a, size_t b) { return ListPathLess(s->Queue[a], s->Queue[b]); });
        order.erase(std::unique(order.begin(), order.end(),
                                [&](size_t a, size_t b) { return s->Queue[a] == s->Queue[b]; }),
                    order.end());
        if (!s->Streaming && !FStop) {
            // Replace All handles a file reached twice (a link beside its
            // target) once: the first path in list order that leads to it.
            std::set<std::pair<quint64, quint64>> seen;
            std::vector<size_t> unique;
            unique.reserve(order.size());
            for (size_t i : order) {
                const auto &id = s->Ids[i];
                if (id == std::pair<quint64, quint64>(0, 0) || seen.insert(id).second)
                    unique.push_back(i); // gone or unreadable: the reader says so
            }
            order = std::move(unique);
        }
        {
            std::lock_guard<std::mutex> g(s->Lock);
            s->Order = std::move(order);
            s->Batches.clear();
            s->HaveList = true;
            FListed = int(s->Order.size());
            FOmitted = s->Excluded;
        }
        FListDone = true;
        s->WorkReady.notify_all();
        s->Progress.notify_all();
    };

    if (s->Folders.empty())
        finishList(); // nothing to walk

    for (int w = 0; w < Workers; ++w)
        F->Threads.emplace_back([this, s, finishList] {
            std::vector<QString> files, subFolders, paths;
            std::vector<std::pair<quint64, quint64>> ids;
            std::vector<size_t> positions;
            std::vector<TFifFileResult> results;
            TFifOpenFolder folderOpen;
            std::unique_lock<std::mutex> g(s->Lock);
            for (;;) {
                s->WorkReady.wait(g, [&] {
                    return FStop || s->HaveList || !s->Folders.empty() || !s->Batches.empty()
                           || (s->Reading == 0 && s->Folders.empty());
                });
                if (FStop)
                    break;
                positions.clear();
                if (s->HaveList) {
                    // The files left, in list order.
                    const size_t want = BatchSize(s->Order.size() - s->NextInOrder, s->Workers);
                    while (s->NextInOrder < s->Order.size() && positions.size() < want) {
                        const size_t i = s->Order[s->NextInOrder++];
                        if (!s->Taken[i])
                            positions.push_back(i);
                    }
                    if (positions.empty())
                        break;
                } else if (!s->Folders.empty()) {
                    const QString folder = std::move(s->Folders.back());
                    s->Folders.pop_back();
                    ++s->Reading;
                    g.unlock();
                    files.clear();
                    subFolders.clear();
                    ids.clear();
                    int refused = s->Lister->Read(folder, files, subFolders, s->Streaming ? nullptr : &ids);
                    if (!s->Options.Subfolders)
                        subFolders.clear();
                    if (!s->Options.ExcludeFilters.isEmpty()) {
                        size_t kept = 0;
                        for (size_t k = 0; k < files.size(); ++k) {
                            if (MatchesAnyFilter(files[k], s->Options.ExcludeFilters, s->Options.ExcludeBase)) {
                                ++refused;
                                continue;
                            }
                            files[kept] = std::move(files[k]);
                            if (!ids.empty())
                                ids[kept] = ids[k];
                            ++kept;
                        }
                        files.resize(kept);
                        if (!ids.empty())
                            ids.resize(kept);
                    }
                    g.lock();
                    s->Excluded += refused;
                    for (QString &f : subFolders)
                        s->Folders.push_back(std::move(f));
                    const size_t first = s->Queue.size();
                    const size_t batchesBefore = s->Batches.size();
                    for (QString &f : files)
                        s->Queue.push_back(std::move(f));
                    s->Ids.insert(s->Ids.end(), ids.begin(), ids.end());
                    s->Taken.resize(s->Queue.size(), 0);
                    s->Done.resize(s->Queue.size());
                    if (s->Streaming)
                        for (size_t at = first, n = BatchSize(files.size(), s->Workers); at < s->Queue.size(); at += n)
                            s->Batches.emplace_back(at, std::min(at + n, s->Queue.size()));
                    --s->Reading;
                    const bool walked = s->Reading == 0 && s->Folders.empty();
                    if (walked) {
                        g.unlock();
                        finishList();
                        g.lock();
                    } else {
                        // Wake as many workers as there is new work for.
                        const size_t work = subFolders.size() + (s->Batches.size() - batchesBefore);
                        for (size_t k = 0; k < std::min(work, size_t(s->Workers)); ++k)
                            s->WorkReady.notify_one();
                    }
                    continue;
                } else if (!s->Batches.empty()) {
                    const auto [from, to] = s->Batches.front();
                    s->Batches.pop_front();
                    for (size_t i = from; i < to; ++i)
                        positions.push_back(i);
                } else {
                    // The walk is over and another worker sorts the list.
                    s->WorkReady.wait(g, [&] { return FStop || s->HaveList; });
                    continue;
                }
                paths.clear();
                for (size_t i : positions) {
                    s->Taken[i] = 1;
                    paths.push_back(s->Queue[i]);
                }
                g.unlock();
                results.clear();
                for (const QString &p : paths) {
                    if (FStop)
                        break;
                    results.push_back(s->Matcher->Process(p, folderOpen));
                }
                g.lock();
                for (size_t k = 0; k < results.size(); ++k)
                    s->Done[positions[k]] = std::move(results[k]);
                s->Progress.notify_all();
            }
            // The last worker of a cancelled walk still sorts what was met,
            // so that the files finished are delivered in list order.
            if (s->Running == 1 && !s->HaveList) {
                g.unlock();
                finishList();
                g.lock();
            }
            --s->Running;
            s->Progress.notify_all();
        });
}

void TFindInFilesRun::WaitForProgress(int TimeoutMs)
{
    if (!F)
        return;
    std::unique_lock<std::mutex> g(F->Lock);
    F->Progress.wait_for(g, std::chrono::milliseconds(TimeoutMs), [&] {
        if (F->Running == 0)
            return true;
        return F->HaveList
               && (F->Delivered >= F->Order.size() || F->Done[F->Order[F->Delivered]].has_value());
    });
}

void TFindInFilesRun::Cancel()
{
    FStop = true;
    if (F) {
        // Workers waiting for work wake up and end.
        std::lock_guard<std::mutex> g(F->Lock);
        F->WorkReady.notify_all();
    }
}

void TFindInFilesRun::Wait()
{
    if (!F)
        return;
    for (std::thread &t : F->Threads)
        if (t.joinable())
            t.join();
    F->Threads.clear();
}

bool TFindInFilesRun::Poll(const std::function<void(const TFifFileResult &)> &Deliver)
{
    if (!F)
        return false;
    std::vector<TFifFileResult> ready;
    bool going = true;
    {
        std::lock_guard<std::mutex> g(F->Lock);
        const bool ended = FStop && F->Running == 0;
        if (F->HaveList) {
            while (F->Delivered < F->Order.size()) {
                std::optional<TFifFileResult> &slot = F->Done[F->Order[F->Delivered]];
                if (slot) {
                    ready.push_back(std::move(*slot));
                    slot.reset();
                } else if (!ended) {
                    break; // not finished yet
                }
                // After a cancel the files never read are passed over.
                ++F->Delivered;
            }
            going = F->Delivered < F->Order.size();
        }
        if (ended)
            going = false;
    }
    for (const TFifFileResult &r : ready)
        Deliver(r);
    return going;
}

void RunFindInFiles(const TFifOptions &Options, const std::function<void(const TFifFileResult &)> &Deliver,
                    int *Omitted)
{
    TFindInFilesRun run;
    run.Start(Options);
    while (run.Poll(Deliver))
        run.WaitForProgress(100);
    run.Wait();
    if (Omitted)
        *Omitted = run.Omitted();
}
