#pragma once
// The agent log: one line per event of the coding-agent services and the
// terminal panels, appended to "claudecode.log" in the user settings folder.
// Any thread may write; one lock serialises the writers. Write errors are
// ignored; nothing trims the file. The file is made with mode 0600.
#include <QString>

// Appends "yyyy-MM-dd hh:mm:ss.zzz" (local time), two blanks and Message,
// then CR LF. Nothing before InitAgentLog or after DoneAgentLog.
void AgentLog(const QString &Message);
// Text itself up to 4000 characters; else its first 4000 characters,
// "...[", its length and " chars total]".
QString TruncateForLog(const QString &Text);

// Every later line shows Secret (compared ignoring letter case) as "***".
void HideInAgentLog(const QString &Secret);

// The log's file: SettingsFolder + "claudecode.log" unless set otherwise.
QString AgentLogFile();
// Opens the log for writing (to File, or to AgentLogFile() at each write
// when empty).
void InitAgentLog(const QString &File = QString());
void DoneAgentLog();
