#include "findinfiles.h"
#include "filenames.h"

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
#include <condition_variable>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <unordered_map>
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
TReadFile ReadWhole(const QString &FileName, QByteArray &Bytes)
{
    TReadFile r{Bytes};
    const QByteArray path = FileNameBytes(FileName);
    const int fd = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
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
    r.Bytes.resize(qsizetype(r.St.st_size) + 1); // one more shows the end at once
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
    if (!Raw.isEmpty()) {
        // A look for a single character is quick; most texts have no CR.
        const bool hasCr = Text.contains(u'\r');
        if (!hasCr || !Text.contains(QStringLiteral("\r\n")))
            grows = Text.contains(u'\n') ? QChar(u'\n') : hasCr ? QChar(u'\r') : QChar();
    }
    const QChar *t = Text.constData();
    const qsizetype n = Text.size();
    qsizetype pos = 0, lineStart = 0, extra = 0;
    int line = 1;
    bool atStart = true, atEnd = false;
    for (const auto &[start, length] : Raw) {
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

TFifMatcher::TFifMatcher(const TFifOptions &Options) : FOptions(Options)
{
    if (FOptions.RegExpr || FOptions.Todo)
        FRegex = std::make_unique<PcreRegex>(FOptions.Search, !FOptions.MatchCase && !FOptions.Todo);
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

TFifFileResult TFifMatcher::Process(const QString &FileName) const
{
    TFifFileResult r;
    r.FileName = FileName;
    static thread_local QByteArray buffer;
    const TReadFile file = ReadWhole(FileName, buffer);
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
    QByteArray again;
    if (!encoding->GetBytes(text, again) || (hasPreamble ? preamble + again : again) != file.Bytes)
        return refuse(QStringLiteral("its encoding cannot be written back exactly"));
    QByteArray out;
    if (!encoding->GetBytes(replaced, out))
        return refuse(QStringLiteral("the replacement cannot be written in the file's encoding"));
    if (hasPreamble)
        out.prepend(preamble);
    // The file itself, through a link.
    const QFileInfo info(FileName);
    const QString target = info.isSymLink() ? info.canonicalFilePath() : FileName;
    if (target.isEmpty())
        return refuse(QStringLiteral("the link's target cannot be found"));
    const QByteArray targetName = FileNameBytes(target);
    if (::access(targetName.constData(), W_OK) != 0)
        return refuse(QStringLiteral("read-only"));
    if (FOptions.AfterRead)
        FOptions.AfterRead(FileName);
    struct stat now {};
    if (::stat(targetName.constData(), &now) != 0 || !SameStat(now, file.St))
        return refuse(QStringLiteral("changed since it was read"));
    QSaveFile save(target);
    save.setDirectWriteFallback(false);
    if (!save.open(QIODevice::WriteOnly))
        return refuse(QStringLiteral("could not be written (%1)").arg(save.errorString()));
    ::fchmod(save.handle(), file.St.st_mode & 07777);
    if (save.write(out) != out.size() || !save.commit())
        return refuse(QStringLiteral("could not be written (%1)").arg(save.errorString()));
    r.State = TFifFileState::Written;
    r.Replacements = count;
    return r;
}

// ---------------------------------------------------------------------------

// The readers take files from a queue. A search queues each file as the
// lister meets it, so reading starts at once; Replace All and a run with
// exclude filters queue the final list. Once the list is known the readers
// take the files left in list order, in which the results are delivered. The results are delivered in the order of
// the sorted list, once it is known.
struct TFindInFilesRun::TState
{
    std::mutex Lock;
    std::condition_variable WorkReady;
    std::vector<QString> Queue;                        // in the order met
    std::vector<char> Taken;                           // by queue position: a reader has it
    size_t Next = 0;                                   // while listing: the next queued file to read
    size_t NextInOrder = 0;                            // once listed: where to look for the next file
    bool Queued = false;                               // every file is queued
    std::vector<std::optional<TFifFileResult>> Done;   // by queue position
    bool HaveList = false;
    std::vector<size_t> Order;                         // list position -> queue position
    std::atomic<int> Running{0};
    size_t Delivered = 0;
    std::unique_ptr<TFifMatcher> Matcher;
    std::vector<std::thread> Threads;
};

TFindInFilesRun::TFindInFilesRun() = default;

TFindInFilesRun::~TFindInFilesRun()
{
    Cancel();
    Wait();
}

void TFindInFilesRun::Start(const TFifOptions &Options, int Readers)
{
    Wait();
    F = std::make_shared<TState>();
    F->Matcher = std::make_unique<TFifMatcher>(Options); // throws for a bad pattern
    FStop = false;
    FListDone = false;
    FListed = 0;
    FOmitted = 0;
    if (Readers <= 0) {
        Readers = int(std::max(1u, std::thread::hardware_concurrency()));
        // Replace All waits mostly for the disk (each written file is synced
        // before it replaces the old one): more readers keep more of those
        // waits going at once.
        if (Options.Type == TSearchType::stReplaceAll)
            Readers *= 4;
    }
    std::shared_ptr<TState> s = F;
    F->Running = Readers + 1;
    // Replace All lists first: a file it writes leaves a temporary file
    // beside it for a moment, which a walk still going must not meet.
    const bool streaming = Options.ExcludeFilters.isEmpty() && Options.Type != TSearchType::stReplaceAll;
    F->Threads.emplace_back([this, s, Options, streaming] {
        int excluded = 0;
        QStringList files;
        // Replace All handles a file reached twice (a link beside its target)
        // once: the first path in list order that leads to it.
        const bool once = Options.Type == TSearchType::stReplaceAll;
        std::set<std::pair<dev_t, ino_t>> seen;
        auto firstTime = [&](const QString &Path) {
            struct stat st {};
            if (::stat(FileNameBytes(Path).constData(), &st) != 0)
                return true; // gone or unreadable: the reader says so
            return seen.insert({st.st_dev, st.st_ino}).second;
        };
        std::function<void(const QString &)> found;
        if (streaming)
            found = [&](const QString &Path) {
                {
                    std::lock_guard<std::mutex> g(s->Lock);
                    s->Queue.push_back(Path);
                    s->Done.emplace_back();
                    s->Taken.push_back(0);
                }
                s->WorkReady.notify_one();
            };
        ListFiles(Options.Folder, Options.Masks, Options.Subfolders, {}, QDateTime(), true, excluded, true, files,
                  &FStop, found);
        if (!Options.ExcludeFilters.isEmpty()) {
            const qsizetype before = files.size();
            RemoveFilteredPaths(files, Options.ExcludeFilters, Options.ExcludeBase);
            excluded += int(before - files.size());
        }
        if (once) {
            QStringList unique;
            for (const QString &f : std::as_const(files))
                if (firstTime(f))
                    unique.append(f);
            files = unique;
        }
        {
            std::lock_guard<std::mutex> g(s->Lock);
            if (streaming) {
                // Every listed file was queued as it was met.
                std::unordered_map<QString, size_t> at;
                at.reserve(s->Queue.size());
                for (size_t i = 0; i < s->Queue.size(); ++i)
                    at.emplace(s->Queue[i], i);
                s->Order.reserve(size_t(files.size()));
                for (const QString &f : std::as_const(files))
                    if (const auto it = at.find(f); it != at.end())
                        s->Order.push_back(it->second);
            } else {
                s->Queue.assign(files.cbegin(), files.cend());
                s->Done.resize(s->Queue.size());
                s->Taken.assign(s->Queue.size(), 0);
                s->Order.resize(s->Queue.size());
                for (size_t i = 0; i < s->Order.size(); ++i)
                    s->Order[i] = i;
            }
            s->Queued = true;
            s->HaveList = true;
            FListed = int(s->Order.size());
        }
        FOmitted = excluded;
        FListDone = true;
        s->WorkReady.notify_all();
        --s->Running;
    });
    for (int i = 0; i < Readers; ++i)
        F->Threads.emplace_back([this, s] {
            for (;;) {
                size_t i = 0;
                QString file;
                {
                    std::unique_lock<std::mutex> g(s->Lock);
                    s->WorkReady.wait(g, [&] { return FStop || s->Next < s->Queue.size() || s->Queued; });
                    if (FStop)
                        break;
                    if (!s->HaveList) {
                        // While listing: the files in the order met.
                        i = s->Next++;
                    } else {
                        // Once listed: the files in list order, so that the
                        // results can be delivered as they come.
                        while (s->NextInOrder < s->Order.size() && s->Taken[s->Order[s->NextInOrder]])
                            ++s->NextInOrder;
                        if (s->NextInOrder >= s->Order.size())
                            break;
                        i = s->Order[s->NextInOrder++];
                    }
                    s->Taken[i] = 1;
                    file = s->Queue[i];
                }
                TFifFileResult r = s->Matcher->Process(file);
                std::lock_guard<std::mutex> g(s->Lock);
                s->Done[i] = std::move(r);
            }
            --s->Running;
        });
}

void TFindInFilesRun::Cancel()
{
    FStop = true;
    if (F) {
        // Readers waiting for the lister's next file wake up and end.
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
        while (F->HaveList && F->Delivered < F->Order.size() && F->Done[F->Order[F->Delivered]]) {
            std::optional<TFifFileResult> &slot = F->Done[F->Order[F->Delivered]];
            ready.push_back(std::move(*slot));
            slot.reset();
            ++F->Delivered;
        }
        if (F->HaveList && F->Delivered >= F->Order.size())
            going = false;
        else if (FStop && F->Running == 0)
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
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    run.Wait();
    if (Omitted)
        *Omitted = run.Omitted();
}
