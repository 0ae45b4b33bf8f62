#pragma once
// Procedures run later on the main thread. The queue is the application
// object's own event queue: RunDelayed posts the procedure there and returns
// at once; procedures run in the order they were posted when the main event
// loop reaches them. A procedure posted when no application object exists, or
// still pending when it is destroyed, is not run.
#include <QString>

#include <functional>

using TPassProc = std::function<void()>;

// Runs Proc later on the main thread. May be called from any thread.
void RunDelayed(TPassProc Proc);

// Receives the message of an error that a delayed procedure raised, so the
// queue keeps working. The GUI library installs the application's handler
// with the application object (logs and shows a message box, uiservices.h);
// without it the message goes to the warning log. Called on the main thread.
using TExceptionHandler = std::function<void(const QString &Message)>;
void SetApplicationExceptionHandler(TExceptionHandler Handler);
// Hands Message to the installed handler (on the calling thread).
void HandleApplicationException(const QString &Message);
