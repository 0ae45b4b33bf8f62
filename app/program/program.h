#pragma once
// The running program: the start decided by the main block, the services of
// InstallProgramServices, the code index, the splash window and the main
// window, made in the start-up order and released in the reverse one.
// app/main.cpp, the census (--census) and the end-to-end tests all go
// through this class, so that they run the same program.
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

class TCodeIndex;
class TProgramStart;
class TQuarnfold;
class TfmSplash;

class TProgram
{
public:
    // Start: the start as decided by the main block (its instance role
    // taken); Params come from it.
    explicit TProgram(std::unique_ptr<TProgramStart> Start);
    ~TProgram();
    TProgram(const TProgram &) = delete;
    TProgram &operator=(const TProgram &) = delete;

    // Installs the program's services and runs the start up to the shown
    // main window. -1 while the program runs (the caller runs the event loop
    // or Finish), else the exit code of a start that ended.
    int Start();
    // The event loop until the main window closes, then the end of the run.
    // Returns the exit code.
    int Exec();
    // Ends the run without the event loop: closes the main window as the
    // user would (its close may be refused by a document kept open) and
    // releases the start. Returns whether the window closed.
    bool Close();

    TQuarnfold *Window() const { return FWindow.get(); }
    TProgramStart &StartState() const { return *FStart; }
    TCodeIndex &CodeIndex() const { return *FCodeIndex; }

private:
    void Release();

    std::unique_ptr<TCodeIndex> FCodeIndex;
    std::unique_ptr<TProgramStart> FStart;
    std::unique_ptr<TfmSplash> FSplash;
    std::unique_ptr<TQuarnfold> FWindow;
    bool FRunning = false;
};

// A user of its own for a run that must leave the real user alone (the
// census, the end-to-end tests): a temporary home with its own
// configuration, data, state and runtime folders in the environment, and a
// registry file with the first-run wizard off (it would wait for an answer).
// The environment is restored when it goes.
class TFreshUser
{
public:
    TFreshUser();
    ~TFreshUser();
    bool IsValid() const { return FDir.isValid(); }
    // The temporary home (without a trailing "/").
    QString Home() const { return FDir.path(); }
    // A path below the home.
    QString FilePath(const QString &Name) const { return FDir.filePath(Name); }

private:
    QTemporaryDir FDir;
    QList<QPair<QByteArray, QByteArray>> FSaved;
    QList<QByteArray> FUnset;
};
