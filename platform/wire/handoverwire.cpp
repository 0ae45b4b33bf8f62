/*
 * Lets a second start pass its file parameters to a running instance without Qt, working in a
 * per-user private folder that holds flock lock files and the server socket. HandOverTo ties the
 * pieces together. It polls the ready lock through IsLockHeldByAnyone, then SendFrame connects to
 * the socket in the same folder, writes a frame built by EncodeFrame and waits for a one-byte
 * answer. The conversions between UTF-8 bytes and UTF-16 carry file names and messages into and
 * out of that frame, and CleanPath makes file parameters absolute before they are sent. Lock and
 * socket paths are both derived from the folder, so every call must be given the same folder.
 */
#include "handoverwire.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace wire {

namespace {

// Stores Message only when the caller asked for it; returning false lets each error path end in a
// single return Fail(...).
bool Fail(std::string *Error, const std::string &Message)
{
    if (Error)
        *Error = Message;
    return false;
}

std::string ErrnoText(int Err) { return std::strerror(Err); }

// Creates every missing folder above Path (as mkdir -p of its parent).
bool MakeParents(const std::string &Path)
{
    // Recurses up to the nearest existing ancestor, then creates folders downwards. A path with no
    // slash, or whose only slash is the leading one, has no parent to make. For example, with only
    // "/a" present, "/a/b/c" recurses for "/a/b", finds "/a", then creates "/a/b".
    const std::size_t slash = Path.find_last_of('/');
    if (slash == std::string::npos || slash == 0)
        return true;
    const std::string parent = Path.substr(0, slash);
    struct stat st {};
    // An existing parent that is not a folder fails the whole chain.
    if (::stat(parent.c_str(), &st) == 0)
        return S_ISDIR(st.st_mode);
    if (!MakeParents(parent))
        return false;
    // EEXIST is accepted because another process may create the same folder between the stat and
    // the mkdir.
    return ::mkdir(parent.c_str(), 0777) == 0 || errno == EEXIST;
}

// Milliseconds left until Deadline, at least 0.
int MsLeft(std::chrono::steady_clock::time_point Deadline)
{
    // Clamped at 0 because poll treats a negative timeout as waiting forever; an expired deadline
    // thus makes poll return at once.
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(Deadline - std::chrono::steady_clock::now()).count();
    return left < 0 ? 0 : int(left);
}

bool IsWhiteSpace(char16_t c)
{
    // Tab through carriage return, space and the Unicode space characters, so trimming is wider
    // than an ASCII-only test.
    return (c >= 9 && c <= 13) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) ||
        c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// Lowest byte first; for example, 0x01020304 appends 04 03 02 01.
void AppendLe32(std::string &Out, uint32_t V)
{
    for (int i = 0; i < 4; ++i)
        Out.push_back(char((V >> (8 * i)) & 0xFF));
}

// Each UTF-16 unit becomes two bytes, low byte first; surrogate pairs pass through as their two
// units unchanged.
void AppendUtf16Le(std::string &Out, const std::u16string &Text)
{
    for (const char16_t c : Text) {
        Out.push_back(char(c & 0xFF));
        Out.push_back(char(c >> 8));
    }
}

} // namespace

bool EnsurePrivateFolder(const std::string &Path, std::string *Error)
{
    if (Path.empty())
        return Fail(Error, "No folder name given");
    struct stat st {};
    // lstat rather than stat, so a symbolic link at Path is examined as a link and refused rather
    // than followed.
    if (::lstat(Path.c_str(), &st) != 0) {
        if (errno != ENOENT)
            return Fail(Error, "Cannot examine " + Path + ": " + ErrnoText(errno));
        if (!MakeParents(Path))
            return Fail(Error, "Cannot create " + Path.substr(0, Path.find_last_of('/')));
        // Created as 0700 from the start. EEXIST is tolerated when another start creates the
        // folder concurrently, and the second lstat then checks whatever is there.
        if (::mkdir(Path.c_str(), 0700) != 0 && errno != EEXIST)
            return Fail(Error, "Cannot create " + Path + ": " + ErrnoText(errno));
        if (::lstat(Path.c_str(), &st) != 0)
            return Fail(Error, "Cannot examine " + Path);
    }
    if (S_ISLNK(st.st_mode) || !S_ISDIR(st.st_mode))
        return Fail(Error, Path + " is not a folder of its own");
    if (st.st_uid != ::getuid())
        return Fail(Error, Path + " belongs to another user");
    // A folder whose group and other bits are already all clear is left unchanged, even when its
    // owner bits differ from 0700.
    if ((st.st_mode & 0077) != 0 && ::chmod(Path.c_str(), 0700) != 0)
        return Fail(Error, "Cannot make " + Path + " private");
    return true;
}

std::string PrivateTempFolderPath()
{
    const char *runtime = std::getenv("XDG_RUNTIME_DIR");
    struct stat st {};
    // The runtime folder is used only when it exists as a folder. Otherwise the uid in the /tmp
    // name separates users, and EnsurePrivateFolder refuses the name if another user already owns
    // it.
    if (runtime && *runtime && ::stat(runtime, &st) == 0 && S_ISDIR(st.st_mode))
        return std::string(runtime) + "/vellumo";
    return "/tmp/vellumo-" + std::to_string(::getuid());
}

int OpenLockFile(const std::string &Folder, const std::string &Name, std::string *Error)
{
    if (!EnsurePrivateFolder(Folder, Error))
        return -1;
    const std::string path = Folder + '/' + Name;
    // O_NOFOLLOW makes the open fail on a link as the last component. The 0600 mode applies only
    // when the file is new, so the type and owner of an existing file are checked next.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        Fail(Error, "Cannot open " + path + ": " + ErrnoText(errno));
        return -1;
    }
    struct stat st {};
    // fstat on the descriptor checks the very file that was opened, not whatever the name points
    // to afterwards.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::getuid()) {
        Fail(Error, path + " is not a lock file of ours");
        ::close(fd);
        return -1;
    }
    return fd;
}

bool IsLockHeldByAnyone(const std::string &Folder, const std::string &Name)
{
    const int fd = OpenLockFile(Folder, Name);
    // Any failure to open the lock counts as not held, so a caller polling this keeps waiting
    // instead of acting on an error.
    if (fd < 0)
        return false;
    int rc;
    // A shared, non-blocking attempt that fails with EWOULDBLOCK when another open file holds an
    // exclusive lock; a shared lock held elsewhere lets this request succeed, which counts as not
    // held.
    do
        rc = ::flock(fd, LOCK_SH | LOCK_NB);
    while (rc != 0 && errno == EINTR);
    const bool held = rc != 0 && errno == EWOULDBLOCK;
    ::close(fd); // closing drops a shared lock taken here
    return held;
}

int32_t HandOverNumber()
{
    timespec ts {};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    // Milliseconds on the monotonic clock, truncated to 32 bits; for example, 5 s and 250000000 ns
    // give 5250.
    const uint32_t ms = uint32_t(uint64_t(ts.tv_sec) * 1000u + uint64_t(ts.tv_nsec) / 1000000u);
    // Adding the low 16 bits of the process id makes two starts in the same millisecond differ.
    // For example, 5250 ms and pid 70000 (0x11170) give 5250 + 0x1170 = 5250 + 4464 = 9714.
    return int32_t((ms & 0x7FFFFFFFu) + (uint32_t(::getpid()) & 0xFFFFu));
}

std::string ActivationToken()
{
    // The first non-empty variable wins; an empty value is treated as unset.
    for (const char *name : {"XDG_ACTIVATION_TOKEN", "DESKTOP_STARTUP_ID"}) {
        const char *v = std::getenv(name);
        if (v && *v)
            return v;
    }
    return {};
}

namespace {

// UTF-8 to UTF-16; each ill-formed sequence becomes U+FFFD, or, with
// KeepBytes, each of its bytes becomes U+DC00 plus the byte.
std::u16string DecodeUtf8(const std::string &Text, bool KeepBytes)
{
    std::u16string out;
    // One UTF-16 unit per input byte is an upper bound, since every sequence of two to four bytes
    // yields at most two units.
    out.reserve(Text.size());
    const auto *s = reinterpret_cast<const unsigned char *>(Text.data());
    const std::size_t n = Text.size();
    std::size_t i = 0;
    while (i < n) {
        const unsigned char b = s[i];
        if (b < 0x80) {
            out.push_back(char16_t(b));
            ++i;
            continue;
        }
        int len = 0;
        char32_t cp = 0, min = 0;
        // Lead bytes C0, C1 and F5..FF, and stray continuation bytes 80..BF, leave len at 0 and
        // are treated as ill-formed.
        if (b >= 0xC2 && b <= 0xDF) {
            len = 2, cp = b & 0x1F, min = 0x80;
        } else if (b >= 0xE0 && b <= 0xEF) {
            len = 3, cp = b & 0x0F, min = 0x800;
        } else if (b >= 0xF0 && b <= 0xF4) {
            len = 4, cp = b & 0x07, min = 0x10000;
        }
        int k = 1;
        // Stops at the first byte that is not a continuation or at the end of the text, leaving k
        // below len.
        if (len > 0)
            for (; k < len && i + k < n && (s[i + k] & 0xC0) == 0x80; ++k)
                cp = (cp << 6) | (s[i + k] & 0x3F);
        // cp < min rejects overlong forms; for example, E0 80 80 yields 0, below 0x800. Surrogate
        // code points and values past 10FFFF are rejected too.
        if (len == 0 || k < len || cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            // Only bytes of 0x80 and above reach here, so each maps into U+DC80..U+DCFF; for
            // example, a lone FF becomes U+DCFF.
            if (KeepBytes) {
                // The lead byte alone: what follows it is read again.
                out.push_back(char16_t(0xDC00 + b));
                ++i;
                continue;
            }
            // One replacement for the lead byte and the continuation bytes
            // that followed it.
            out.push_back(char16_t(0xFFFD));
            // With len 0 only the lead byte is consumed; otherwise k covers the lead byte and the
            // continuations read. For example, E2 82 followed by 'A' gives U+FFFD and then 'A'.
            i += std::size_t(len == 0 ? 1 : k);
            continue;
        }
        // Supplementary code points split into a surrogate pair. For example, U+1F600 minus
        // 0x10000 is 0xF600, giving D83D (0xD800 + 0x3D) and DE00 (0xDC00 + 0x200).
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out.push_back(char16_t(0xD800 + (cp >> 10)));
            out.push_back(char16_t(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(char16_t(cp));
        }
        i += std::size_t(len);
    }
    return out;
}

// UTF-16 to UTF-8; a lone surrogate becomes U+FFFD, or, with KeepBytes,
// U+DC80..U+DCFF becomes its byte.
std::string EncodeUtf8(const std::u16string &Text, bool KeepBytes)
{
    std::string out;
    out.reserve(Text.size());
    for (std::size_t i = 0; i < Text.size(); ++i) {
        char32_t cp = Text[i];
        // A high surrogate followed by a low one joins into one code point; checking i + 1 first
        // keeps the read in range.
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < Text.size() && Text[i + 1] >= 0xDC00 && Text[i + 1] <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (Text[i + 1] - 0xDC00);
            ++i;
        } else if (KeepBytes && cp >= 0xDC80 && cp <= 0xDCFF) {
            out.push_back(char(cp - 0xDC00));
            continue;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            cp = 0xFFFD;
        }
        // Standard UTF-8 by range: one byte below 0x80, two below 0x800, three below 0x10000, else
        // four; for example, U+00E9 gives C3 A9.
        if (cp < 0x80) {
            out.push_back(char(cp));
        } else if (cp < 0x800) {
            out.push_back(char(0xC0 | (cp >> 6)));
            out.push_back(char(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            out.push_back(char(0xE0 | (cp >> 12)));
            out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(char(0x80 | (cp & 0x3F)));
        } else {
            out.push_back(char(0xF0 | (cp >> 18)));
            out.push_back(char(0x80 | ((cp >> 12) & 0x3F)));
            out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(char(0x80 | (cp & 0x3F)));
        }
    }
    return out;
}

} // namespace

std::u16string FromUtf8(const std::string &Text)
{
    return DecodeUtf8(Text, false);
}

std::string ToUtf8(const std::u16string &Text)
{
    return EncodeUtf8(Text, false);
}

std::u16string FileNameFromBytes(const std::string &Bytes)
{
    // With KeepBytes, bytes that are not UTF-8 survive the trip back through FileNameToBytes.
    return DecodeUtf8(Bytes, true);
}

std::string FileNameToBytes(const std::u16string &Name)
{
    return EncodeUtf8(Name, true);
}

std::u16string CleanPath(const std::u16string &Path)
{
    if (Path.empty())
        return Path;
    const bool absolute = Path.front() == u'/';
    std::vector<std::u16string> parts;
    std::size_t i = 0;
    // Runs up to i == size so that the text after the last slash is also taken; a trailing slash
    // yields an empty last part, which is skipped.
    while (i <= Path.size()) {
        std::size_t j = Path.find(u'/', i);
        if (j == std::u16string::npos)
            j = Path.size();
        const std::u16string part = Path.substr(i, j - i);
        if (part.empty() || part == u".") {
            // nothing
        } else if (part == u"..") {
            // With nothing left to remove, ".." is dropped for an absolute path and kept for a
            // relative one. For example, "../a/../.." gives ["..", "a"], then [".."], then ["..",
            // ".."], that is "../..".
            if (!parts.empty() && parts.back() != u"..")
                parts.pop_back();
            else if (!absolute)
                parts.push_back(part);
        } else {
            parts.push_back(part);
        }
        i = j + 1;
    }
    // Parts that all cancel give "/" for an absolute path and "." for a relative one; for example,
    // "/a/./b//../c/" becomes "/a/c".
    std::u16string out = absolute ? u"/" : u"";
    for (std::size_t k = 0; k < parts.size(); ++k) {
        if (k > 0)
            out += u'/';
        out += parts[k];
    }
    if (out.empty())
        out = u".";
    return out;
}

std::u16string AbsoluteFileParam(const std::u16string &Param, const std::u16string &Cwd)
{
    if (!Param.empty() && Param.front() == u'-')
        return Param;
    if (Param.rfind(u"FTP::", 0) == 0)
        return Param;
    // Trimming uses IsWhiteSpace, but every early return hands back Param untrimmed; only a
    // relative name comes back trimmed.
    std::size_t b = 0, e = Param.size();
    while (b < e && IsWhiteSpace(Param[b]))
        ++b;
    while (e > b && IsWhiteSpace(Param[e - 1]))
        --e;
    if (b == e)
        return Param;
    const std::u16string name = Param.substr(b, e - b);
    // Absolute names, and names of the program's built-in resources, stay.
    if (name.front() == u'/' || name.front() == u':')
        return Param;
    std::u16string joined = Cwd;
    // A missing trailing slash on Cwd is added. For example, Cwd "/home/u" and " ../x.txt " give
    // "/home/u/../x.txt", cleaned to "/home/x.txt".
    if (joined.empty() || joined.back() != u'/')
        joined += u'/';
    return CleanPath(joined + name);
}

std::string EncodeFrame(int32_t Number, const std::vector<std::u16string> &Params, const std::u16string &Token)
{
    std::u16string text;
    // Each parameter ends in its own NUL, so an empty list gives an empty block while an empty
    // parameter still takes one unit.
    for (const std::u16string &p : Params) {
        text += p;
        text.push_back(u'\0');
    }
    std::string out("QFHO", 4);
    AppendLe32(out, uint32_t(Number));
    // Lengths count bytes, two per UTF-16 unit; for example, parameters "a" and "bc" make 5 units,
    // so 10 is written.
    AppendLe32(out, uint32_t(text.size() * 2));
    AppendUtf16Le(out, text);
    AppendLe32(out, uint32_t(Token.size() * 2));
    AppendUtf16Le(out, Token);
    return out;
}

SendResult SendFrame(const std::string &SocketPath, const std::string &Frame, int TimeoutMs, std::string *Error)
{
    // Every path that returns Failed goes through this lambda, so Error is set only for Failed.
    auto failed = [&](const std::string &Message) {
        Fail(Error, Message);
        return SendResult::Failed;
    };
    sockaddr_un addr {};
    addr.sun_family = AF_UNIX;
    if (SocketPath.empty() || SocketPath.size() >= sizeof(addr.sun_path))
        return SendResult::NoInstance; // no server can listen there
    // The size check leaves at least one zeroed byte after the copy, so sun_path stays
    // NUL-terminated.
    std::memcpy(addr.sun_path, SocketPath.data(), SocketPath.size());
    // Non-blocking, so that neither connect nor send can wait past their timeouts.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return SendResult::NoInstance;
    // Closes the socket on every return path.
    struct Closer
    {
        int Fd;
        ~Closer() { ::close(Fd); }
    } closer{fd};

    // Connecting: a full backlog makes a non-blocking connect wait.
    int rc;
    do
        rc = ::connect(fd, reinterpret_cast<const sockaddr *>(&addr), sizeof(addr));
    while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        // Any connect failure other than a pending one counts as no instance, for example a
        // missing socket file or a refused connection.
        if (errno != EAGAIN && errno != EINPROGRESS)
            return SendResult::NoInstance;
        pollfd p{fd, POLLOUT, 0};
        // A pending connect gets at most ConnectTimeoutMs; a timeout or a poll error also counts
        // as no instance.
        if (::poll(&p, 1, ConnectTimeoutMs) <= 0)
            return SendResult::NoInstance;
        int err = 0;
        socklen_t len = sizeof(err);
        // Once the socket is writable, SO_ERROR holds the outcome of the pending connect.
        if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0 || err != 0)
            return SendResult::NoInstance;
    }

    // One deadline covers both writing the frame and reading the answer, so TimeoutMs bounds their
    // sum.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(TimeoutMs);
    std::size_t sent = 0;
    while (sent < Frame.size()) {
        // MSG_NOSIGNAL turns a closed peer into an error return instead of a SIGPIPE that would
        // end the process.
        const ssize_t n = ::send(fd, Frame.data() + sent, Frame.size() - sent, MSG_NOSIGNAL);
        if (n > 0) {
            sent += std::size_t(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd p{fd, POLLOUT, 0};
            const int ready = ::poll(&p, 1, MsLeft(deadline));
            // Running out of time while writing is a timeout, not a failure.
            if (ready == 0)
                return SendResult::TimedOut;
            if (ready < 0 && errno != EINTR)
                return failed("Cannot send the files to the running instance: " + ErrnoText(errno));
            continue;
        }
        return failed("The running instance closed the connection: " + ErrnoText(errno));
    }

    for (;;) {
        char answer = 1;
        const ssize_t n = ::recv(fd, &answer, 1, 0);
        // A byte of 0 means acceptance and any other byte refusal; end of stream before any byte
        // means the instance closed without answering.
        if (n == 1)
            return answer == 0 ? SendResult::Accepted : failed("The running instance refused the files");
        if (n == 0)
            return failed("The running instance closed the connection without an answer");
        if (errno == EINTR)
            continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK)
            return failed("The running instance closed the connection without an answer");
        // No byte yet: waits for input until the deadline, then reads again.
        pollfd p{fd, POLLIN, 0};
        const int ready = ::poll(&p, 1, MsLeft(deadline));
        if (ready == 0)
            return SendResult::TimedOut;
        if (ready < 0 && errno != EINTR)
            return failed("Cannot read the answer of the running instance: " + ErrnoText(errno));
    }
}

SendResult HandOverTo(const std::string &Folder, const std::string &Frame, int Tries, int IntervalMs, int TimeoutMs,
                      std::string *Error)
{
    // Stops polling as soon as the ready lock is held, and after Tries attempts sends anyway,
    // letting SendFrame report NoInstance if nothing listens. With the defaults that is at most
    // 151 sleeps of 20 ms, about 3 s.
    for (int i = 0; i < Tries; ++i) {
        if (IsLockHeldByAnyone(Folder, ReadyLockName))
            break;
        ::usleep(useconds_t(IntervalMs) * 1000);
    }
    return SendFrame(Folder + '/' + ServerName, Frame, TimeoutMs, Error);
}

} // namespace wire
