#include "sysprocs.h"
#include "textfile.h"

#include "buildinfo.h"
#include "delayqueue.h"
#include "paths.h"
#include "privatedir.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QMetaObject>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <signal.h>
#include <unistd.h>

const QString ConsoleLineTooLongText =
    QStringLiteral("Line too long for the buffer. Please report this to the technical support.");

const QStringList KnownBrowserNames = {
    QStringLiteral("Default Host Application"), QStringLiteral("Google Chrome"),
    QStringLiteral("Internet Explorer"),        QStringLiteral("Microsoft Edge"),
    QStringLiteral("Mozilla Firefox"),          QStringLiteral("Opera"),
};

namespace {

const QString ErrorCaption = QStringLiteral("Error");
constexpr qsizetype LineBufferSize = 60000;

std::mutex messageLock;
TSystemMessageProc &MessageHandler()
{
    static TSystemMessageProc handler;
    return handler;
}

bool OnMainThread()
{
    QCoreApplication *app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

void DeliverMessage(const QString &caption, const QString &text)
{
    TSystemMessageProc handler;
    {
        std::lock_guard<std::mutex> guard(messageLock);
        handler = MessageHandler();
    }
    if (handler)
        handler(caption, text);
    else
        qWarning("%s: %s", qPrintable(caption), qPrintable(text));
}

// A program's whole output as text, detected as a text file is: byte-order
// marks first, then well-formed UTF-8, else windows-1252 (which keeps every byte).
QString DecodeOutput(const QByteArray &bytes)
{
    const TEncoding *encoding = nullptr;
    bool detected = false;
    return DecodeBytesToText(bytes, encoding, detected);
}

// Whether some run of bytes without a CR reaches the line buffer's size.
bool HasOverlongLine(const QByteArray &bytes)
{
    qsizetype start = 0;
    while (start < bytes.size()) {
        qsizetype cr = bytes.indexOf('\r', start);
        if (cr < 0)
            cr = bytes.size();
        if (cr - start >= LineBufferSize)
            return true;
        start = cr + 1;
    }
    return false;
}

// Every CR ends a line written with CR LF; an LF right after it is part of
// that break.
QString CutLines(const QString &text)
{
    QString out;
    out.reserve(text.size() + text.size() / 32);
    const qsizetype n = text.size();
    qsizetype start = 0;
    for (qsizetype i = 0; i < n; ++i) {
        if (text[i] != QLatin1Char('\r'))
            continue;
        out += QStringView(text).mid(start, i - start);
        out += QLatin1String("\r\n");
        if (i + 1 < n && text[i + 1] == QLatin1Char('\n'))
            ++i;
        start = i + 1;
    }
    out += QStringView(text).mid(start);
    return out;
}

QString DesktopValue(const QString &raw)
{
    QString v;
    v.reserve(raw.size());
    for (qsizetype i = 0; i < raw.size(); ++i) {
        if (raw[i] == QLatin1Char('\\') && i + 1 < raw.size()) {
            const QChar c = raw[++i];
            v += c == QLatin1Char('s')   ? QChar(' ')
                 : c == QLatin1Char('n') ? QChar('\n')
                 : c == QLatin1Char('t') ? QChar('\t')
                 : c == QLatin1Char('r') ? QChar('\r')
                                         : c;
        } else {
            v += raw[i];
        }
    }
    return v;
}

// The Exec line without its field codes ("%u", "%F" ...); "%%" is a percent.
QString ExecCommand(const QString &exec)
{
    QString out;
    for (qsizetype i = 0; i < exec.size(); ++i) {
        if (exec[i] == QLatin1Char('%') && i + 1 < exec.size()) {
            const QChar c = exec[++i];
            if (c == QLatin1Char('%'))
                out += QLatin1Char('%');
            continue;
        }
        out += exec[i];
    }
    return out.simplified();
}

struct DesktopEntry {
    QString name, localName, exec;
    QStringList categories;
    bool hidden = false;
};

DesktopEntry ReadDesktopEntry(const QString &path)
{
    DesktopEntry entry;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return entry;
    const QString lang = QLocale().name();            // de_DE
    const QString shortLang = lang.section(QLatin1Char('_'), 0, 0);
    QString exact, general;
    bool inEntry = false;
    const QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
    for (QString line : lines) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('['))) {
            inEntry = line == QLatin1String("[Desktop Entry]");
            continue;
        }
        if (!inEntry)
            continue;
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq < 0)
            continue;
        const QString key = line.left(eq).trimmed();
        const QString value = DesktopValue(line.mid(eq + 1).trimmed());
        if (key == QLatin1String("Name"))
            entry.name = value;
        else if (key == QLatin1String("Name[") + lang + QLatin1Char(']'))
            exact = value;
        else if (key == QLatin1String("Name[") + shortLang + QLatin1Char(']'))
            general = value;
        else if (key == QLatin1String("Exec"))
            entry.exec = ExecCommand(value);
        else if (key == QLatin1String("Categories"))
            entry.categories = value.split(QLatin1Char(';'), Qt::SkipEmptyParts);
        else if (key == QLatin1String("Hidden"))
            entry.hidden = value == QLatin1String("true");
    }
    entry.localName = !exact.isEmpty() ? exact : general;
    return entry;
}

// Splits a command line into words the way a POSIX shell splits plain words
// and quotes, without any expansion: '...' is literal; "..." honours the
// escapes \" \\ \$ and \` inside; a backslash outside quotes takes the next
// character as it is; blanks separate words; an unclosed quote runs to the end.
QStringList SplitCommandWords(const QString &line)
{
    QStringList words;
    QString word;
    bool inWord = false;
    const qsizetype n = line.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = line[i];
        if (c == QLatin1Char('\'')) {
            inWord = true;
            for (++i; i < n && line[i] != QLatin1Char('\''); ++i)
                word += line[i];
        } else if (c == QLatin1Char('"')) {
            inWord = true;
            for (++i; i < n && line[i] != QLatin1Char('"'); ++i) {
                if (line[i] == QLatin1Char('\\') && i + 1 < n
                    && QStringView(u"\"\\$`").contains(line[i + 1]))
                    ++i;
                word += line[i];
            }
        } else if (c == QLatin1Char('\\')) {
            inWord = true;
            if (i + 1 < n)
                word += line[++i];
        } else if (c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n')) {
            if (inWord)
                words << word;
            word.clear();
            inWord = false;
        } else {
            inWord = true;
            word += c;
        }
    }
    if (inWord)
        words << word;
    return words;
}

// True when Inner is Outer or lies inside it.
bool Within(const QString &Inner, const QString &Outer)
{
    return Inner == Outer || Inner.startsWith(IncludeTrailingSlash(Outer));
}

} // namespace

void SetSystemMessageHandler(TSystemMessageProc Handler)
{
    std::lock_guard<std::mutex> guard(messageLock);
    MessageHandler() = std::move(Handler);
}

void ShowSystemMessage(const QString &Caption, const QString &Text)
{
    if (OnMainThread() || !QCoreApplication::instance())
        DeliverMessage(Caption, Text);
    else
        RunDelayed([Caption, Text] { DeliverMessage(Caption, Text); });
}

void ShowLastSystemError()
{
    const int code = errno;
    ShowSystemMessage(ErrorCaption, QString::fromLocal8Bit(std::strerror(code)));
}

int RunConsoleCapture(const QString &CommandLine, QString &Output, bool WarnLongLine, bool RawMode, int TimeoutMs)
{
    Output.clear();
    QStringList args = SplitCommandWords(CommandLine);
    if (args.isEmpty()) {
        ShowSystemMessage(ErrorCaption, QStringLiteral("No program to run"));
        return ConsoleCaptureNotStarted;
    }
    const QString program = args.takeFirst();
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setStandardInputFile(QProcess::nullDevice());
    // The program leads a process group of its own, so that a time-out ends
    // whatever it started too.
    process.setChildProcessModifier([] { ::setpgid(0, 0); });
    process.start(program, args, QIODevice::ReadOnly);
    if (!process.waitForStarted(-1)) {
        ShowSystemMessage(ErrorCaption, process.errorString());
        return ConsoleCaptureNotStarted;
    }
    QByteArray bytes;
    QDeadlineTimer deadline(TimeoutMs < 0 ? QDeadlineTimer(QDeadlineTimer::Forever) : QDeadlineTimer(TimeoutMs));
    bool timedOut = false;
    while (process.state() != QProcess::NotRunning) {
        if (deadline.hasExpired()) {
            timedOut = true;
            if (process.processId() > 0)
                ::kill(-pid_t(process.processId()), SIGKILL);
            process.kill();
            process.waitForFinished(5000);
            break;
        }
        const qint64 left = deadline.isForever() ? 250 : std::min<qint64>(250, deadline.remainingTime());
        if (process.waitForReadyRead(int(std::max<qint64>(1, left))))
            bytes += process.readAll();
    }
    bytes += process.readAll();

    if (WarnLongLine && !RawMode && HasOverlongLine(bytes))
        ShowSystemMessage(ErrorCaption, ConsoleLineTooLongText);
    const QString text = DecodeOutput(bytes);
    Output = RawMode ? text : CutLines(text);
    return timedOut ? ConsoleCaptureTimedOut : ConsoleCaptureDone;
}

void RunConsoleCaptureAsync(const QString &CommandLine, bool WarnLongLine, bool RawMode, int TimeoutMs,
                            QObject *Receiver, TConsoleCaptureDone Done)
{
    QPointer<QObject> receiver(Receiver);
    const bool hasReceiver = Receiver != nullptr;
    QThread *worker = QThread::create([=, done = std::move(Done)]() mutable {
        QString output;
        const int result = RunConsoleCapture(CommandLine, output, WarnLongLine, RawMode, TimeoutMs);
        RunDelayed([=, done = std::move(done)] {
            if (hasReceiver && !receiver)
                return;
            if (done)
                done(result, output);
        });
    });
    QObject::connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    worker->start();
}

int IndexOfByte(char Value, const QByteArray &Bytes)
{
    return int(Bytes.indexOf(Value));
}

int GetWindowsVersionClass()
{
    return 10;
}

QString GetTempDirectory()
{
    QString folder = PrivateTempFolder();
    if (folder.isEmpty()) {
        // No usable private folder in the usual places: use one in the
        // user's cache folder rather than a shared one.
        const QString fallback =
            QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + QStringLiteral("/vellumo-tmp");
        if (EnsurePrivateFolder(fallback))
            folder = fallback;
    }
    return folder.isEmpty() ? QString() : IncludeTrailingSlash(folder);
}

QString GetWindowsFolder()
{
    return QString();
}

QString GetSpecialFolderPath(int CSIDL)
{
    auto location = [](QStandardPaths::StandardLocation loc) { return QStandardPaths::writableLocation(loc); };
    switch (CSIDL) {
    case CSIDL_DESKTOP:
        return location(QStandardPaths::DesktopLocation);
    case CSIDL_PERSONAL:
        return location(QStandardPaths::DocumentsLocation);
    case CSIDL_MYMUSIC:
        return location(QStandardPaths::MusicLocation);
    case CSIDL_MYVIDEO:
        return location(QStandardPaths::MoviesLocation);
    case CSIDL_MYPICTURES:
        return location(QStandardPaths::PicturesLocation);
    case CSIDL_APPDATA:
    case CSIDL_LOCAL_APPDATA:
    case CSIDL_COMMON_APPDATA:
        return location(QStandardPaths::GenericDataLocation);
    case CSIDL_PROFILE:
        return location(QStandardPaths::HomeLocation);
    default:
        return QString();
    }
}

QString GetInternetProxyList()
{
    auto env = [](const char *lower) {
        QString v = qEnvironmentVariable(lower).trimmed();
        if (v.isEmpty())
            v = qEnvironmentVariable(QByteArray(lower).toUpper().constData()).trimmed();
        // "scheme://user:password@host:port/": the credentials are no part
        // of the host.
        const qsizetype scheme = v.indexOf(QLatin1String("://"));
        const qsizetype hostStart = scheme < 0 ? 0 : scheme + 3;
        qsizetype hostEnd = v.indexOf(QLatin1Char('/'), hostStart);
        if (hostEnd < 0)
            hostEnd = v.size();
        const qsizetype at = v.lastIndexOf(QLatin1Char('@'), hostEnd - 1);
        if (at >= hostStart)
            v.remove(hostStart, at + 1 - hostStart);
        return v;
    };
    QStringList entries;
    for (const char *protocol : {"http", "https", "ftp"}) {
        const QString value = env((QByteArray(protocol) + "_proxy").constData());
        if (!value.isEmpty())
            entries << QString::fromLatin1(protocol) + QLatin1Char('=') + value;
    }
    const QString all = env("all_proxy");
    if (!all.isEmpty())
        entries << all;
    return entries.join(QLatin1Char(';'));
}

void ParseProxyFor(const QString &ProxyList, const QString &Protocol, QString &Host, int &Port)
{
    Host.clear();
    Port = 0;
    QString list = ProxyList;
    list.replace(QLatin1Char(' '), QLatin1Char(';'));
    list += QLatin1Char(';');
    QString address, plain;
    bool havePlain = false, matched = false;
    for (const QString &part : list.split(QLatin1Char(';'))) {
        const QString entry = part.trimmed();
        if (entry.isEmpty())
            continue;
        const qsizetype eq = entry.indexOf(QLatin1Char('='));
        if (eq >= 0) {
            if (entry.left(eq).compare(Protocol, Qt::CaseInsensitive) == 0) {
                address = entry.mid(eq + 1);
                matched = true;
                break;
            }
        } else if (!havePlain) {
            plain = entry;
            havePlain = true;
        }
    }
    if (!matched)
        address = plain;
    const qsizetype scheme = address.indexOf(QLatin1String("://"));
    if (scheme >= 0)
        address.remove(0, scheme + 3);
    const qsizetype slash = address.indexOf(QLatin1Char('/'));
    if (slash >= 0)
        address.truncate(slash);
    if (address.isEmpty())
        return;
    const qsizetype bracket = address.lastIndexOf(QLatin1Char(']'));
    const qsizetype colon = address.lastIndexOf(QLatin1Char(':'));
    if (colon > bracket) {
        Host = address.left(colon);
        bool ok = false;
        const int port = address.mid(colon + 1).toInt(&ok);
        Port = ok ? port : 0;
    } else {
        Host = address;
        Port = 80;
    }
}

void GetSystemProxyFor(const QString &Protocol, QString &Host, int &Port)
{
    ParseProxyFor(GetInternetProxyList(), Protocol, Host, Port);
}

void GetExeVersion(int &Major, int &Minor, int &Release, int &Build)
{
    Major = VELLUMO_VERSION_MAJOR;
    Minor = VELLUMO_VERSION_MINOR;
    Release = VELLUMO_VERSION_PATCH;
    Build = VELLUMO_VERSION_BUILD;
}

QString GetExeVersionText()
{
    int major, minor, release, build;
    GetExeVersion(major, minor, release, build);
    return QStringLiteral("%1.%2.%3.%4").arg(major).arg(minor).arg(release).arg(build);
}

QString ShortVersionText(int Major, int Minor, int Release)
{
    QString s = QStringLiteral("%1.%2").arg(Major).arg(Minor);
    if (Release != 0)
        s += QString::number(Release);
    return s;
}

QString GetShortVersionText()
{
    int major, minor, release, build;
    GetExeVersion(major, minor, release, build);
    return ShortVersionText(major, minor, release);
}

QString GetMajorVersionText()
{
    return QString::number(GetExeMajorVersion()) + QStringLiteral(".0");
}

int GetExeMajorVersion()
{
    int major, minor, release, build;
    GetExeVersion(major, minor, release, build);
    return major;
}

int GetExeBuildNumber()
{
    int major, minor, release, build;
    GetExeVersion(major, minor, release, build);
    return build;
}

void ListExtraBrowsers(QStringList &List, const QStringList &Folders)
{
    const QStringList folders =
        Folders.isEmpty() ? QStandardPaths::standardLocations(QStandardPaths::ApplicationsLocation) : Folders;
    QStringList seenIds;
    for (const QString &folder : folders) {
        QStringList files;
        QDirIterator it(folder, {QStringLiteral("*.desktop")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            files << it.next();
        files.sort();
        const QString base = IncludeTrailingSlash(folder);
        for (const QString &file : std::as_const(files)) {
            // The same desktop file in a later folder is overridden.
            const QString id = file.mid(base.size());
            if (seenIds.contains(id))
                continue;
            seenIds << id;
            const DesktopEntry entry = ReadDesktopEntry(file);
            if (entry.hidden || !entry.categories.contains(QLatin1String("WebBrowser")))
                continue;
            if (std::binary_search(KnownBrowserNames.begin(), KnownBrowserNames.end(), entry.name)
                || (!entry.localName.isEmpty()
                    && std::binary_search(KnownBrowserNames.begin(), KnownBrowserNames.end(), entry.localName)))
                continue;
            const QString name = entry.localName.isEmpty() ? entry.name : entry.localName;
            if (name.isEmpty() || entry.exec.isEmpty())
                continue;
            const QString namePrefix = name + QLatin1Char('=');
            const QString commandSuffix = QLatin1Char('=') + entry.exec;
            const bool present = std::any_of(List.begin(), List.end(), [&](const QString &line) {
                return line.startsWith(namePrefix) || line.endsWith(commandSuffix);
            });
            if (!present)
                List << namePrefix + entry.exec;
        }
    }
}

bool DeleteFolderTree(const QString &Folder)
{
    const QString folder = ExcludeTrailingSlash(Folder);
    if (folder.isEmpty())
        return false;
    const QFileInfo info(folder);
    if (info.isSymLink() || !info.isDir())
        return false;
    const QString target = info.canonicalFilePath();
    if (target.isEmpty())
        return false;
    // The program folder is the executable's folder, or its installed data
    // folder beside it.
    const QString exeFolder = QCoreApplication::applicationDirPath();
    QStringList guarded = {QStringLiteral("/"), QDir::homePath(), exeFolder};
    const QString installed = exeFolder + QStringLiteral("/../share/vellumo");
    if (QFileInfo::exists(installed))
        guarded << installed;
    for (const QString &g : std::as_const(guarded)) {
        if (g.isEmpty())
            continue;
        const QString canonical = QFileInfo(g).canonicalFilePath();
        if (Within(canonical.isEmpty() ? g : canonical, target) || Within(g, target))
            return false;
    }
    return QDir(target).removeRecursively();
}

bool AllowWindowMessage(quintptr Window, unsigned Message)
{
    return true;
}

void SetInternetFeatureEnabled(int Feature, unsigned Flags, bool Enable)
{
}
