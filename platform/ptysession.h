#pragma once
// A console program run in a pseudo terminal.
//
// The session starts one program with forkpty, reads its output on a reader
// thread and hands every chunk, then the exit code, to the main thread; it
// writes keyboard input without blocking, resizes and terminates. It knows
// nothing of pages: the owner decides what to do with the bytes.
//
// Calling order: the owner assigns OnData and OnExit, calls Start, then
// WriteInput and Resize any number of times, and frees the object after
// OnExit or to stop it. One object runs one program.
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>

class QSocketNotifier;

// The flag every queued hand-off of a session checks on the main thread:
// the destructor clears it for good, so chunks still queued for a freed
// session are dropped. Shared by the session and every queued call.
using TConPtyLiveToken = std::shared_ptr<std::atomic<bool>>;

struct TPtyReaderState;

class TConPtySession
{
public:
    // One chunk of output exactly as the program wrote it (UTF-8 with VT
    // escape sequences, split anywhere).
    using TDataEvent = std::function<void(const QByteArray &Chunk)>;
    // The exit status, or 128 + the signal that ended the program; 259 when
    // the program still ran 2 s after its terminal closed.
    using TExitEvent = std::function<void(int Code)>;

    static constexpr int ReadSize = 8192;
    static constexpr int StillActiveCode = 259;

    TConPtySession();
    ~TConPtySession();
    TConPtySession(const TConPtySession &) = delete;
    TConPtySession &operator=(const TConPtySession &) = delete;

    // Starts Program (a path, or a name looked up on the child's PATH) with
    // Arguments in WorkDir at the given size. Env holds "NAME=VALUE" entries
    // set for the program only, over the program's own environment; TERM is
    // xterm-256color and COLORTERM truecolor. False (nothing running) when
    // the session already ran, the program is not found, the folder is
    // missing or the program could not be executed.
    bool Start(const QString &Program, const QStringList &Arguments, const QString &WorkDir, int Cols, int Rows,
               const QStringList &Env = {});

    // Keyboard input, UTF-8 encoded. Queued and written as the terminal takes
    // it, never blocking the caller. Nothing before Start or after the end.
    void WriteInput(const QString &S);
    void WriteBytes(const QByteArray &Bytes);
    // Bytes given to WriteInput/WriteBytes not yet taken by the terminal.
    qint64 PendingInput() const { return FInQueue.size(); }

    // Sets the terminal size (TIOCSWINSZ) when it differs from the last one.
    void Resize(int Cols, int Rows);
    // SIGHUP to the program's process group, SIGKILL 1 s later when it still
    // runs. Running becomes false; no OnExit follows, later chunks are dropped.
    void Terminate();

    bool Running() const { return FRunning; }
    int Cols() const { return FCols; }
    int Rows() const { return FRows; }
    // The process id of the program (its process group too); 0 when none.
    qint64 Pid() const;

    // Output flow: above Limit bytes handed to OnData and not yet reported
    // back through Drained, the reader stops reading (the program then
    // blocks on a full terminal, as in any terminal); Drained lets it go
    // on. Limit 0 (the default) never stops.
    void SetBacklogLimit(qint64 Limit);
    void Drained(qint64 Bytes);
    qint64 Backlog() const;

    TDataEvent OnData;
    TExitEvent OnExit;

private:
    friend void PtyDeliverExit(TConPtySession *Session, const TConPtyLiveToken &Live, int Code);
    void FlushInput();
    void Cleanup();

    std::shared_ptr<TPtyReaderState> FState;
    TConPtyLiveToken FLive;
    QSocketNotifier *FWriteNotifier = nullptr;
    QByteArray FInQueue;
    qint64 FLimit = 0;
    bool FRunning = false;
    bool FStarted = false;
    int FCols = 0;
    int FRows = 0;
};

// Whether Program names a runnable file, by itself when it holds a "/",
// else in one of the folders of Path (":"-separated). Gives the full path,
// or empty.
QString FindProgramOnPath(const QString &Program, const QString &Path, const QString &WorkDir);
