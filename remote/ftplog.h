#pragma once
// The connection log of SFTP sites ("-ftplog"): LogsFolder + "ftp." + the
// server name + ".log", and the SSH library's trace in "... .dumper.log".
// Both files are created with mode 0600 and never hold a password.
#include <QString>

// Set by the program's start-up from the "-ftplog" switch.
extern bool FtpLogEnabled;

// "ftp." + Server with every character other than "-", ".", digits, ASCII
// letters and "_" replaced by "_".
QString FtpLogBaseName(const QString &Server);
// Opens (appending, creating with mode 0600) a log file; -1 on failure.
int OpenPrivateLog(const QString &Path);
// "[" + the time of day + "] " + Text + "\n", written at once.
void WriteLogLine(int Fd, const QString &Text);
