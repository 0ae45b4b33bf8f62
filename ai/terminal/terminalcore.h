#pragma once
// The terminal panel's logic apart from its widgets: the profile a panel
// runs, the messages between the panel and its page, the output flow under
// acknowledgement, and the texts the panel makes from what the page sends
// (titles, file links, quoted file names).
#include <QByteArray>
#include <QString>
#include <QStringList>

enum class TTerminalThemeMode { ttmFollowIde, ttmDark, ttmLight };

// What a terminal panel runs. Copied by value.
struct TTerminalProfile
{
    QString Id;          // the panel's identity; compared ignoring case
    QString Title;       // the dock caption while the page sets no title
    QString CommandLine; // shown to the user ("Failed to start: " + this)
    QString Program;     // started: a path, or a name looked up on PATH
    QStringList Arguments;
    QString WorkDir;     // where the program starts; base of relative links
    QStringList EnvNames, EnvValues; // set for the started program only
    bool ShiftEnterNewline = false;
    TTerminalThemeMode ThemeMode = TTerminalThemeMode::ttmFollowIde;

    // "NAME=VALUE" entries of EnvNames and EnvValues (pairs without a name
    // are left out).
    QStringList Environment() const;
};

// "dockPanelTerm_" + Id, every character outside 0-9, A-Z, a-z and "_"
// replaced by "_".
QString TerminalDockPanelName(const QString &Id);

// A file name as one word for sh: unchanged when every character is one of
// A-Z a-z 0-9 _ . / : @ % + = , -; else between single quotes (a quote
// inside written as '\''). Empty stays empty.
QString QuoteIfNeeded(const QString &S);

// The dock caption for a title the page set: trimmed; empty gives
// ProfileTitle; above 60 characters the first 57 and "...".
QString TerminalCaption(const QString &PageTitle, const QString &ProfileTitle);

// A file link the page sent ("OpenFile"): trailing ) , . ; ] dropped, then
// ":N" at the end with N a positive integer is the line (1-based); a
// relative path is taken under WorkDir when that file exists there.
struct TTerminalFileLink
{
    QString Path;
    int Line = 0; // 1-based; 0 when none
    bool Empty = true;
    // Path, then "|" and the line when there is one.
    QString LinkText() const;
};
TTerminalFileLink ParseTerminalFileLink(const QString &Text, const QString &WorkDir);

// The theme object of the page (20 colours, in the page's order).
QString TerminalThemeJson(bool Dark);
// The "init" object: theme, fontFamily, fontSize (points at 96 dpi, in
// pixels, rounded), dark, shiftEnterNewline.
QString TerminalInitJson(bool Dark, const QString &FontFamily, int FontPoints, bool ShiftEnterNewline);
// The script that hands (Kind, Data) to the page's Quarnfold_OnData.
QString TerminalPageScript(const QString &Kind, const QString &Data);

// A message of the page: a JSON object with "command". Missing integer
// members stay -1.
struct TTerminalPageMessage
{
    bool Valid = false; // a JSON object
    QString Command;
    QString Text;
    int Cols = -1, Rows = -1;
    qint64 N = -1, C = -1;
};
TTerminalPageMessage ParseTerminalPageMessage(const QString &Json);

// The output on its way to the page: at most one chunk of at most 32768
// bytes in flight; the page acknowledges each with its totals (bytes and
// their sum modulo 2^32 since it was loaded).
class TTerminalOutputFlow
{
public:
    static constexpr int ChunkSize = 32768;

    void Append(const QByteArray &Bytes) { FBuf.append(Bytes); }
    // Output waiting (not yet sent to the page).
    qint64 Waiting() const { return FBuf.size() - FHead; }
    bool AwaitingAck() const { return FAwaitingAck; }
    // The next chunk when one may go (no chunk in flight, output waiting,
    // PageReady); it is counted as sent. Empty otherwise.
    QByteArray TakeChunk(bool PageReady);
    // The page acknowledged; with totals (N >= 0) they are compared with
    // what was sent. False on a mismatch.
    bool Ack(qint64 N, qint64 C);
    // The page was loaded again: its totals start from 0.
    void PageLoaded();
    // The page went away (reload, crash): a chunk in flight is not resent.
    void DropInFlight() { FAwaitingAck = false; }
    // A new session: no output, no chunk in flight, sequence 0.
    void NewSession();

    qint64 SentBytes() const { return FSentBytes; }
    qint64 SentSum() const { return FSentSum; }
    int ChunkSeq() const { return FChunkSeq; }

private:
    QByteArray FBuf;
    qsizetype FHead = 0; // bytes at the front of FBuf already taken
    bool FAwaitingAck = false;
    qint64 FSentBytes = 0;
    qint64 FSentSum = 0;
    int FChunkSeq = 0;
};
