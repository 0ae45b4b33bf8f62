#pragma once
// The procedures through which the program touches the operating system:
// console capture, the temporary and special folders, proxy settings, the
// program's version, the other web browsers installed, and deleting a folder
// tree. Window, keyboard and dialog helpers live with the user interface.
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

class QObject;

// ---- Messages for the user ----

// Shows a message box (error icon) with Caption and Text. The GUI library
// installs the real one with the application object (uiservices.h); without
// it messages go to the warning log. The handler always runs on the main
// thread.
using TSystemMessageProc = std::function<void(const QString &Caption, const QString &Text)>;
void SetSystemMessageHandler(TSystemMessageProc Handler);
// Shows a message through the handler; from another thread it is handed to
// the main thread and this returns at once.
void ShowSystemMessage(const QString &Caption, const QString &Text);
// Shows the system's text for the calling thread's last error (errno), with
// the caption "Error".
void ShowLastSystemError();

// ---- Console capture ----

// Results of RunConsoleCapture.
constexpr int ConsoleCaptureDone = 0;
constexpr int ConsoleCaptureNoPipe = 1;     // the output channel could not be made
constexpr int ConsoleCaptureNotStarted = 2; // the program did not start (message shown)
constexpr int ConsoleCaptureTimedOut = 3;   // killed at the time limit; Output holds what it wrote
constexpr int ConsoleCaptureDefaultTimeout = 60000; // ms

// The message shown once when one output line exceeds the line buffer.
extern const QString ConsoleLineTooLongText;

// Runs CommandLine (program and arguments, split into words as a shell splits
// blanks, '...', "..." and backslashes, but run without a shell and without
// any expansion), with no standard input and
// standard output and error merged, and collects everything it writes. The
// output is decoded as a whole: a byte-order mark is honoured, else valid
// UTF-8 is read as UTF-8, else the bytes are read as windows-1252 (no byte is
// lost). RawMode: Output is that text. Line mode: every CR ends a line, which
// is written with CR LF (an LF right after the CR belongs to it; any other
// character after a lone CR starts the next line); other text stays as it
// is. With WarnLongLine, a line of 60000 bytes or more shows
// ConsoleLineTooLongText once (the line is still kept whole).
// The program, and whatever it started, is killed after TimeoutMs (a negative value waits without a
// limit). This blocks the calling thread: from the user interface use
// RunConsoleCaptureAsync.
int RunConsoleCapture(const QString &CommandLine, QString &Output, bool WarnLongLine, bool RawMode,
                      int TimeoutMs = ConsoleCaptureDefaultTimeout);

// RunConsoleCapture on a worker thread. Done is called on the main thread
// with the result and the output, unless Receiver (when given) has been
// destroyed by then.
using TConsoleCaptureDone = std::function<void(int Result, const QString &Output)>;
void RunConsoleCaptureAsync(const QString &CommandLine, bool WarnLongLine, bool RawMode, int TimeoutMs,
                            QObject *Receiver, TConsoleCaptureDone Done);

// The 0-based index of the first byte equal to Value, -1 when none.
int IndexOfByte(char Value, const QByteArray &Bytes);

// ---- System information and folders ----

// The system class of the version table; this system always counts as the
// latest class (10).
int GetWindowsVersionClass();
// The program's private temporary folder, with its trailing "/".
QString GetTempDirectory();
// There is no Windows folder here: always empty.
QString GetWindowsFolder();

// Special folders known to GetSpecialFolderPath.
constexpr int CSIDL_DESKTOP = 0;
constexpr int CSIDL_PERSONAL = 5;
constexpr int CSIDL_MYMUSIC = 13;
constexpr int CSIDL_MYVIDEO = 14;
constexpr int CSIDL_APPDATA = 26;
constexpr int CSIDL_LOCAL_APPDATA = 28;
constexpr int CSIDL_COMMON_APPDATA = 35;
constexpr int CSIDL_MYPICTURES = 39;
constexpr int CSIDL_PROFILE = 40;
// The folder standing for a special folder number: desktop, documents, music,
// videos and pictures as the user's folders; the application-data numbers
// (26, 28, 35) the user's data folder ($XDG_DATA_HOME); 40 the home folder.
// Empty for any other number. No trailing separator.
QString GetSpecialFolderPath(int CSIDL);

// ---- Proxy settings ----

// The proxy list of the environment in the form "http=host:port;https=...;
// ftp=...;host:port": one entry per set http_proxy, https_proxy and ftp_proxy
// (either letter case, lower case first), then all_proxy as the plain entry.
// User names and passwords in the values are left out. Empty when none is set.
QString GetInternetProxyList();
// Host and Port for Protocol from a proxy list ("protocol=host:port" entries
// separated by ";" or blanks, or one plain "host:port"): the matching entry,
// else the first plain one; a scheme and a path are removed; without a port
// the port is 80; a bracketed IPv6 address keeps its colons. Empty host and
// port 0 when nothing applies.
void ParseProxyFor(const QString &ProxyList, const QString &Protocol, QString &Host, int &Port);
// ParseProxyFor of GetInternetProxyList.
void GetSystemProxyFor(const QString &Protocol, QString &Host, int &Port);

// ---- Program version ----

void GetExeVersion(int &Major, int &Minor, int &Release, int &Build);
// "major.minor.release.build".
QString GetExeVersionText();
// "major.minor" followed directly by Release when it is not 0 (18.1.2 gives
// "18.12").
QString GetShortVersionText();
QString ShortVersionText(int Major, int Minor, int Release);
// Major followed by ".0": the name of the version folder.
QString GetMajorVersionText();
int GetExeMajorVersion();
int GetExeBuildNumber();

// ---- Browsers ----

// The browsers the program offers by itself, sorted.
extern const QStringList KnownBrowserNames;

// Adds "name=command" for each web browser installed: the ".desktop" files
// (in Folders, or else the XDG application folders, earlier folders taking
// precedence for the same file) whose Categories hold WebBrowser. The name is
// the entry's Name in the user's language when it has one, else its Name; the
// command is its Exec line without the field codes. A browser whose Name or
// translated name is one of KnownBrowserNames is left out, and so is one whose
// name is already in List or whose command already ends a line of it.
void ListExtraBrowsers(QStringList &List, const QStringList &Folders = QStringList());

// ---- Shell ----

// Deletes Folder with everything in it, without the trash. False when Folder
// is empty, does not exist, is not a folder or is a link, when the deletion
// fails, and always for "/", the home folder, the program folder and any
// folder that holds one of them.
bool DeleteFolderTree(const QString &Folder);
// Windows message filters do not exist here: nothing to allow, true.
bool AllowWindowMessage(quintptr Window, unsigned Message);
// Browser control feature switches do not exist here: does nothing.
void SetInternetFeatureEnabled(int Feature, unsigned Flags, bool Enable);
