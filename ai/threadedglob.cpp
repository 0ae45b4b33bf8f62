#include "threadedglob.h"

#include "aitools.h"
#include "paths.h"
#include "qf_ai.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <functional>
#include <iterator>
#include <memory>
#include <condition_variable>
#include <cstring>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

const QString CRLF = QStringLiteral("\r\n");

qint64 Tick()
{
    static QElapsedTimer t = [] {
        QElapsedTimer e;
        e.start();
        return e;
    }();
    return t.elapsed();
}

QString AsciiLower(QString S)
{
    for (QChar &c : S)
        if (c >= u'A' && c <= u'Z')
            c = QChar(c.unicode() + 32);
    return S;
}

QStringList SplitSegments(const QString &S)
{
    if (S.isEmpty())
        return {};
    QStringList parts = S.split(u'/');
    if (S.endsWith(u'/'))
        parts.removeLast();
    return parts;
}

} // namespace

bool MatchesGlob(const QString &Path, const QString &Pattern, bool CaseSensitive)
{
    QString path = BackslashesToSlashes(Path), pattern = BackslashesToSlashes(Pattern);
    if (!CaseSensitive) {
        path = AsciiLower(path);
        pattern = AsciiLower(pattern);
    }
    if (path.startsWith(u'/'))
        path.remove(0, 1);
    if (pattern.startsWith(u'/'))
        pattern.remove(0, 1);
    QStringList chunks = pattern.split(QStringLiteral("**/"));
    if (pattern.startsWith(QStringLiteral("**/")))
        chunks.removeFirst();
    const QStringList segments = SplitSegments(path);
    qsizetype cursor = 0;
    for (const QString &chunk : chunks) {
        const QStringList parts = SplitSegments(chunk);
        qsizetype found = -1;
        for (qsizetype p = cursor; p + parts.size() <= segments.size(); ++p) {
            bool all = true;
            for (qsizetype k = 0; k < parts.size() && all; ++k)
                all = MatchesMask(segments[p + k], parts[k]);
            if (all) {
                found = p;
                break;
            }
        }
        if (found < 0)
            return false;
        cursor = found + parts.size();
    }
    if (pattern.endsWith(QStringLiteral("**")))
        return true;
    return cursor == segments.size();
}

TThreadedGlobber::~TThreadedGlobber()
{
    FStopRequested = true;
    wait();
}

bool TThreadedGlobber::CheckTimeout()
{
    if (TimeoutMs != 0 && !FTimedOut && quint64(Tick() - FStartTick) >= TimeoutMs) {
        FTimedOut = true;
        FStopRequested = true;
    }
    return FStopRequested;
}

void TThreadedGlobber::run()
{
    QString failure;
    try {
        Execute();
    } catch (const std::exception &e) {
        failure = QString::fromUtf8(e.what());
    } catch (...) {
        failure = QStringLiteral("unknown failure");
    }
    if (!OnCompleted || isInterruptionRequested() || !QCoreApplication::instance())
        return;
    TGlobResults results;
    {
        std::lock_guard g(FLock);
        results = FResults;
    }
    const int total = FTotalFound, processed = FProcessedFiles, excluded = FExcludedFiles;
    const bool hit = FHitLimit, timedOut = FTimedOut;
    const TGlobCompletedEvent done = OnCompleted;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [=] { done(results, total, processed, excluded, hit, timedOut, failure); },
        Qt::QueuedConnection);
}

namespace {

bool IsAscii(const char *S, size_t N)
{
    for (size_t i = 0; i < N; ++i)
        if (static_cast<unsigned char>(S[i]) >= 0x80)
            return false;
    return true;
}

// Fills Out with the name's UTF-16 text, reusing Out's memory for ASCII.
void DecodeName(const char *S, size_t N, QString &Out)
{
    if (IsAscii(S, N)) {
        Out.resize(qsizetype(N));
        QChar *d = Out.data();
        for (size_t i = 0; i < N; ++i)
            d[i] = QChar(char16_t(static_cast<unsigned char>(S[i])));
    } else
        Out = QFile::decodeName(QByteArray::fromRawData(S, qsizetype(N)));
}

// The order of the result list: full paths letter case aside, then exactly.
bool PathLess(const QString &A, const QString &B)
{
    const int c = QString::compare(A, B, Qt::CaseInsensitive);
    return c != 0 ? c < 0 : A < B;
}

// PathLess for two ASCII paths, without Unicode case folding; the first
// From units, the same in both, are passed over.
bool AsciiPathLess(const QString &A, const QString &B, qsizetype From = 0)
{
    const char16_t *a = reinterpret_cast<const char16_t *>(A.constData());
    const char16_t *b = reinterpret_cast<const char16_t *>(B.constData());
    const qsizetype n = std::min(A.size(), B.size());
    for (qsizetype i = From; i < n; ++i)
        if (a[i] != b[i]) {
            const char16_t x = a[i] >= u'A' && a[i] <= u'Z' ? char16_t(a[i] + 32) : a[i];
            const char16_t y = b[i] >= u'A' && b[i] <= u'Z' ? char16_t(b[i] + 32) : b[i];
            if (x != y)
                return x < y;
        }
    if (A.size() != B.size())
        return A.size() < B.size();
    return A < B;
}

struct THit
{
    QString Path; // the full path (the root's and the name's part)
    bool Ascii = false;
};

// PathLess on the file system's bytes, decoding only names that are not
// ASCII.
bool BytesLess(std::string_view A, std::string_view B)
{
    if (IsAscii(A.data(), A.size()) && IsAscii(B.data(), B.size())) {
        const size_t n = std::min(A.size(), B.size());
        for (size_t i = 0; i < n; ++i) {
            char a = A[i], b = B[i];
            if (a >= 'A' && a <= 'Z')
                a = char(a + 32);
            if (b >= 'A' && b <= 'Z')
                b = char(b + 32);
            if (a != b)
                return a < b;
        }
        if (A.size() != B.size())
            return A.size() < B.size();
        return A < B;
    }
    return PathLess(QFile::decodeName(QByteArray(A.data(), qsizetype(A.size()))),
                    QFile::decodeName(QByteArray(B.data(), qsizetype(B.size()))));
}

struct linux_dirent64_view
{
    ino64_t d_ino;
    off64_t d_off;
    unsigned short d_reclen;
    unsigned char d_type;
    char d_name[];
};

} // namespace

void TThreadedGlobber::Execute()
{
    FResults.clear();
    FTotalFound = FProcessedFiles = FExcludedFiles = 0;
    FHitLimit = false;
    FStartTick = Tick();
    if (AIProgramClosing.load() || FStopRequested)
        return;
    QString root = Cwd;
    if (root.isEmpty())
        root = QDir::currentPath();
    QFileInfo info(root);
    if (!info.isDir()) {
        if (!info.exists())
            throw std::runtime_error("the working folder no longer exists");
        root = info.absolutePath();
    }
    root = ExcludeTrailingSlash(root);
    // Paths are matched relative to the working folder when the walk starts
    // there, else as full paths.
    const bool relative = !Cwd.isEmpty() && root == Cwd;
    const QByteArray rootBytes = QFile::encodeName(root);
    const int rootFd = open(rootBytes.isEmpty() ? "/" : rootBytes.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (rootFd < 0)
        return;
    const QString rootPrefix = root + u'/';

    // A pattern that must end at the path's last name: that name is tested
    // against the pattern's last part first, which rejects most files before
    // any path is made.
    const QString p = BackslashesToSlashes(Pattern);
    const bool endsAnywhere = p.endsWith(QStringLiteral("**"));
    const QString lastPart = endsAnywhere ? QString() : p.mid(p.lastIndexOf(u'/') + 1);
    // "**/name-mask" (and a bare name mask) takes the first name of the
    // path that matches the mask, which must be its last: a relative path
    // matches when its last name does and none of its folders' names does.
    // Each folder carries that answer for its own path, so the whole
    // pattern need not be tried on every file.
    const QString bare = p.startsWith(u'/') ? p.mid(1) : p;
    const bool lastNameDecides = relative && !endsAnywhere && !lastPart.contains(QStringLiteral("**")) &&
                                 (bare == lastPart || bare == QStringLiteral("**/") + lastPart);

    // Folders to read, as paths relative to the root ("" the root itself),
    // shared by the walkers of the private pool.
    std::mutex qLock;
    std::condition_variable qWake;
    // Sub-folders are opened from their open parent folder while a few are
    // kept open, else by their path from the root.
    std::atomic<int> keptOpen{0};
    struct TFolder
    {
        std::string Rel;
        bool NameMatched = false; // a name of Rel matches the last part
        std::shared_ptr<TToolOpenFolder> Parent; // open, with the name at NameAt
        size_t NameAt = 0;
    };
    std::vector<TFolder> folders(1);
    int busy = 0;
    std::atomic<bool> quit{false};

    struct TWalker
    {
        std::string names; // every file's name and its folder's, each ended by a NUL
        size_t count = 0;
        std::vector<THit> hits; // the matching paths
    };
    // Reading folders is mostly the kernel's work and spreads well over the
    // cores: one walker a core, four to eight.
    const int workers = std::clamp(QThread::idealThreadCount(), 4, 8);
    std::vector<TWalker> walkers(static_cast<size_t>(workers));

    const auto stopNow = [&] {
        return quit.load(std::memory_order_relaxed) || FStopRequested.load() || AIProgramClosing.load();
    };
    // The last part's mask on a name as the file system gives it; ASCII
    // names are not made strings.
    const auto nameMatches = [&lastPart](const char *N, size_t Len) {
        if (IsAscii(N, Len))
            return MatchesMask(QLatin1StringView(N, qsizetype(Len)), lastPart);
        return MatchesMask(QFile::decodeName(QByteArray::fromRawData(N, qsizetype(Len))), lastPart);
    };
    // The helpers start once a walk has more than one folder waiting, so a
    // folder without sub-folders starts no thread.
    std::vector<std::thread> pool;
    std::function<void()> startHelpers;
    const auto walk = [&](TWalker &W) {
        std::vector<char> buffer(64 * 1024);
        QString path;
        std::string rel;
        std::vector<TFolder> found;
        unsigned seen = 0;
        for (;;) {
            TFolder current;
            {
                std::unique_lock l(qLock);
                qWake.wait(l, [&] { return !folders.empty() || busy == 0 || quit.load(); });
                if (folders.empty() || quit.load())
                    return;
                current = std::move(folders.back());
                folders.pop_back();
                ++busy;
            }
            found.clear();
            const std::string &folder = current.Rel;
            const bool folderMatched = current.NameMatched;
            const int fd = folder.empty() ? dup(rootFd)
                           : current.Parent ? openat(current.Parent->Fd(), folder.c_str() + current.NameAt,
                                                     O_RDONLY | O_DIRECTORY | O_CLOEXEC)
                                            : openat(rootFd, folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            current.Parent.reset();
            std::shared_ptr<TToolOpenFolder> self;
            bool keep = fd >= 0;
            bool folderNoted = false;
            if (fd >= 0) {
                for (;;) {
                    const long got = syscall(SYS_getdents64, fd, buffer.data(), buffer.size());
                    if (got <= 0)
                        break;
                    for (long off = 0; off < got;) {
                        const auto *e = reinterpret_cast<const linux_dirent64_view *>(buffer.data() + off);
                        off += e->d_reclen;
                        const char *n = e->d_name;
                        if (n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0)))
                            continue;
                        const size_t len = strlen(n);
                        // The relative path, made only for folders and
                        // matching names.
                        const auto makeRel = [&] {
                            rel.assign(folder);
                            if (!rel.empty())
                                rel += '/';
                            rel.append(n, len);
                        };
                        const unsigned char type = ToolEntryKind(fd, n, e->d_type);
                        if (!type)
                            continue;
                        if (type == DT_DIR) {
                            bool matched = folderMatched;
                            if (lastNameDecides && !matched)
                                matched = nameMatches(n, len);
                            makeRel();
                            if (keep && !self) {
                                self = TToolOpenFolder::Keep(fd, keptOpen);
                                keep = self != nullptr;
                            }
                            found.push_back({rel, matched, self, rel.size() - len});
                            continue;
                        }
                        // Every file's name, after its folder's record
                        // ("/" and the folder's relative path; no name
                        // holds a "/").
                        if (!folderNoted) {
                            W.names += '/';
                            W.names.append(folder);
                            W.names.push_back('\0');
                            folderNoted = true;
                        }
                        W.names.append(n, len);
                        W.names.push_back('\0');
                        ++W.count;
                        if (++seen % 256 == 0 && CheckTimeout())
                            break;
                        if (!endsAnywhere && !nameMatches(n, len))
                            continue;
                        makeRel();
                        const bool ascii = IsAscii(rel.data(), rel.size());
                        DecodeName(rel.data(), rel.size(), path);
                        // A "\" in a name splits it for the pattern.
                        if ((lastNameDecides && !folderMatched && !memchr(rel.data(), '\\', rel.size())) ||
                            MatchesGlob(relative ? path : rootPrefix + path, Pattern, CaseSensitive))
                            W.hits.push_back({rootPrefix + path, ascii});
                    }
                    if (stopNow())
                        break;
                }
                if (!self)
                    close(fd);
                self.reset(); // closed by the last sub-folder opened from it
            }
            bool share = false;
            {
                std::lock_guard l(qLock);
                for (TFolder &f : found)
                    folders.push_back(std::move(f));
                --busy;
                if (stopNow())
                    quit = true;
                share = folders.size() > 1 && !quit;
                qWake.notify_all();
            }
            if (share && &W == &walkers[0] && startHelpers) {
                startHelpers();
                startHelpers = nullptr;
            }
        }
    };
    // In the order of the full paths, letter case aside: each walker sorts
    // its own matches, then the lists are merged.
    // (Every match begins with the root's path, which is passed over.)
    const qsizetype common = rootPrefix.size();
    const auto hitLess = [common](const THit &A, const THit &B) {
        return A.Ascii && B.Ascii ? AsciiPathLess(A.Path, B.Path, common) : PathLess(A.Path, B.Path);
    };
    const auto walkAndSort = [&](TWalker &W) {
        walk(W);
        if (!stopNow())
            std::sort(W.hits.begin(), W.hits.end(), hitLess);
    };
    startHelpers = [&] {
        for (int i = 1; i < workers; ++i)
            pool.emplace_back(walkAndSort, std::ref(walkers[i]));
    };
    walkAndSort(walkers[0]);
    for (std::thread &t : pool)
        t.join();
    close(rootFd);
    if (FStopRequested || AIProgramClosing.load())
        return;

    // The ignore patterns apply to matches only, and the limit ends the list.
    // The sorted lists merged two by two, so that each match moves only a
    // few times.
    size_t files = 0;
    std::vector<std::vector<THit>> lists;
    for (TWalker &w : walkers) {
        files += w.count;
        if (!w.hits.empty())
            lists.push_back(std::move(w.hits));
    }
    while (lists.size() > 1) {
        std::vector<std::vector<THit>> next;
        for (size_t i = 0; i + 1 < lists.size(); i += 2) {
            std::vector<THit> merged;
            merged.reserve(lists[i].size() + lists[i + 1].size());
            std::merge(std::make_move_iterator(lists[i].begin()), std::make_move_iterator(lists[i].end()),
                       std::make_move_iterator(lists[i + 1].begin()), std::make_move_iterator(lists[i + 1].end()),
                       std::back_inserter(merged), hitLess);
            next.push_back(std::move(merged));
        }
        if (lists.size() % 2)
            next.push_back(std::move(lists.back()));
        lists = std::move(next);
    }
    std::vector<THit> hits = lists.empty() ? std::vector<THit>() : std::move(lists.front());
    if (MaxResults <= 0) {
        FHitLimit = true;
        return;
    }
    std::lock_guard g(FLock);
    FResults.reserve(qsizetype(std::min<size_t>(hits.size(), size_t(MaxResults))));
    for (THit &hit : hits) {
        const QString rel = Ignore.isEmpty() ? QString() : hit.Path.mid(rootPrefix.size());
        bool ignored = false;
        for (const QString &ig : Ignore)
            if (MatchesGlob(relative ? rel : hit.Path, ig, CaseSensitive)) {
                ignored = true;
                break;
            }
        if (ignored) {
            ++FExcludedFiles;
            continue;
        }
        FResults.append({std::move(hit.Path)});
        if (++FTotalFound >= MaxResults) {
            FHitLimit = true;
            // The files before this one in the list's order were looked at.
            const QByteArray last = QFile::encodeName(FResults.constLast().FilePath.mid(rootPrefix.size()));
            const std::string_view lastView(last.constData(), size_t(last.size()));
            int before = 0;
            std::string full;
            for (const TWalker &w : walkers) {
                std::string_view folder;
                for (size_t o = 0; o < w.names.size();) {
                    const std::string_view n(w.names.c_str() + o);
                    o += n.size() + 1;
                    if (n.front() == '/') {
                        folder = n.substr(1);
                        continue;
                    }
                    full.assign(folder);
                    if (!full.empty())
                        full += '/';
                    full.append(n);
                    if (BytesLess(full, lastView))
                        ++before;
                }
            }
            FProcessedFiles = before;
            return;
        }
    }
    FProcessedFiles = int(files);
}

TThreadedGlobber *StartGlobSearch(const QString &Pattern, const QString &Cwd, const QStringList &Ignore,
                                  int TimeoutSeconds, const TGlobCompletedEvent &OnCompleted,
                                  const TGlobProgressEvent &OnProgress, bool CaseSensitive, int MaxResults)
{
    auto *g = new TThreadedGlobber;
    g->Pattern = Pattern;
    g->Cwd = Cwd;
    g->Ignore = Ignore;
    g->TimeoutMs = quint32(std::max(TimeoutSeconds, 0)) * 1000u;
    g->OnCompleted = OnCompleted;
    g->OnProgress = OnProgress;
    g->CaseSensitive = CaseSensitive;
    g->MaxResults = MaxResults;
    g->start();
    return g;
}

namespace {

// The list FormatGlobResults gives, appended to Text, which is made large
// enough for it and Extra more characters first.
void AppendGlobList(const TGlobResults &Results, int MaxShow, bool HitLimit, QString &Text, qsizetype Extra)
{
    const int n = std::min(int(Results.size()), MaxShow);
    if (n == 0) {
        Text += u"No files found matching the pattern.";
        return;
    }
    const auto folderOf = [](const QString &P) {
        qsizetype cut = P.size();
        while (cut > 0 && P[cut - 1] != u'/')
            --cut;
        return QStringView(P).left(cut);
    };
    qsizetype size = Text.size() + Extra + 200;
    QStringView prev;
    for (int i = 0; i < n; ++i) {
        const QString &p = Results[i].FilePath;
        const QStringView folder = folderOf(p);
        if (i == 0 || folder != prev) {
            size += folder.size() + 10;
            prev = folder;
        }
        size += p.size() - folder.size() + 4;
    }
    Text.reserve(size);
    for (int i = 0; i < n; ++i) {
        const QString &p = Results[i].FilePath;
        const QStringView folder = folderOf(p);
        if (i == 0 || folder != prev) {
            if (i > 0)
                Text += CRLF;
            Text += u"[dir] ";
            Text += folder;
            Text += CRLF;
            prev = folder;
        }
        Text += u"  ";
        Text += QStringView(p).mid(folder.size());
        Text += CRLF;
    }
    if (MaxShow < Results.size())
        Text += CRLF + QStringLiteral("...") + CRLF +
                QStringLiteral("Showing %1 of %2 total matches. Use a more specific pattern for complete results.")
                    .arg(n)
                    .arg(Results.size()) +
                CRLF;
    if (HitLimit)
        Text += CRLF + QStringLiteral("Note: Search stopped after reaching the maximum result limit.") + CRLF;
}

} // namespace

void FormatGlobResults(const TGlobResults &Results, int MaxShow, bool HitLimit, QString &Text)
{
    QString t;
    AppendGlobList(Results, MaxShow, HitLimit, t, 0);
    Text = t;
}

void GlobAsync(const QString &Pattern, const QString &Cwd, const QStringList &Ignore, const QString &Key,
               int TimeoutSeconds, const TGlobCompletedCallback &OnCompleted, bool CaseSensitive, int MaxResults)
{
    const QString head = QStringLiteral("# Glob Search Results") + CRLF;
    if (Pattern.isEmpty()) {
        OnCompleted(head + QStringLiteral("Empty pattern provided. Please specify a glob pattern.") + CRLF, false);
        return;
    }
    QString actual = IsRefusedToolPath(Cwd) ? QString() : ResolveAIToolPath(Cwd, AIToolBaseFolder());
    if (actual.isEmpty() && !IsRefusedToolPath(Cwd)) {
        OnCompleted(head + QStringLiteral("No project is open and no file is currently active. Open a project or file first."), true);
        return;
    }
    if (!actual.isEmpty())
        actual = NormalizeLocalPath(actual);
    if (actual.isEmpty() || !QFileInfo(actual).isDir()) {
        OnCompleted(head + QStringLiteral("Directory not found: ") + Cwd, true);
        return;
    }
    actual = ExcludeTrailingSlash(actual);
    const QStringList ignore = AIToolExcludeFilters() + Ignore;
    auto globber = std::make_shared<TThreadedGlobber *>(nullptr);
    const TGlobCompletedEvent done = [=](const TGlobResults &Results, int Total, int Processed, int Excluded,
                                         bool HitLimit, bool TimedOut, const QString &Failure) {
        TThreadedGlobber *g = *globber;
        if (AIProgramClosing.load()) {
            ReleaseGlobSearch(g);
            return;
        }
        QString text;
        bool ok = true;
        if (!Failure.isEmpty()) {
            text = QStringLiteral("Error: Tool call failed: ") + Failure +
                   QStringLiteral(". Check the parameter values/types and retry.");
            ok = false;
        } else if (TimedOut)
            text = head + QStringLiteral("Search timed out after %1 seconds. Please try a more specific pattern.").arg(TimeoutSeconds) + CRLF;
        else if (Total < 1) {
            text = head + QStringLiteral("No files found matching pattern \"") + Pattern + u'"' + CRLF;
            if (Processed > 0)
                text += QStringLiteral("Searched %1 files.").arg(Processed) + CRLF;
        } else {
            // The list (FormatGlobResults) is laid out in place: it may be
            // megabytes long.
            text += head;
            text += CRLF;
            text += u"Pattern: ";
            text += Pattern;
            text += CRLF;
            text += u"Working Directory: ";
            text += actual;
            text += CRLF;
            text += CRLF;
            AppendGlobList(Results, MaxResults, HitLimit, text, 64);
            text += CRLF;
            text += QStringLiteral("Processed files: %1").arg(Processed);
            text += CRLF;
            if (Excluded > 0)
                text += QStringLiteral("Excluded by filters: %1").arg(Excluded) + CRLF;
        }
        OnCompleted(text, ok);
        ReleaseGlobSearch(g);
    };
    auto *g = new TThreadedGlobber;
    *globber = g;
    g->Pattern = Pattern;
    g->Cwd = actual;
    g->Ignore = ignore;
    g->TimeoutMs = quint32(std::max(TimeoutSeconds, 0)) * 1000u;
    g->OnCompleted = done;
    g->CaseSensitive = CaseSensitive;
    g->MaxResults = MaxResults;
    RegisterGlobSearch(g, Key);
    g->start();
}
