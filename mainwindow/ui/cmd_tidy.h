#pragma once
// HTML Tidy on the active document: a task of "tidy.dat" runs Debian's
// "tidy" (from the PATH) on a UTF-8 copy in the private temporary folder,
// off the main thread; its result may replace the document's text (one undo
// step, the document keeps its own encoding) and its messages are listed.
#include <QString>
#include <QStringList>

#include <functional>

class QWidget;
class TDataActions;

// A run is stopped after this many milliseconds (60 s).
extern int TidyTimeoutMs;

// The main window's "Tidy Tasks" list: the task names, sorted, as last
// loaded by ReloadTidyTaskList (at start and after the task dialog).
QStringList TidyTaskListNames();
void ReloadTidyTaskList();

// Runs a task on the active document; nothing without an active editor or
// while another run is busy. Done (optional) is called when the run ended.
void RunTidyTask(const QString &TaskName, std::function<void()> Done = {});
bool TidyTaskRunning();

// The task dialog ("HTML Tidy Configuration"), set by BindTidyCommands.
extern std::function<void(QWidget *Owner)> ShowTidyDialogHook;

// ActTidyRun (the default task, or the offer to set one) and ActTidyConfig.
void BindTidyCommands(TDataActions &Actions, QWidget *MainWindow);
