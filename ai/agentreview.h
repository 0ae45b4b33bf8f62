#pragma once
// The text rules of an agent's file-change review, shared by the WebSocket
// server's openDiff and the tool bridge's own review: line-break matching,
// the line-by-line comparison, the first changed line, and the edit note
// through which the agent learns that the user changed its proposal.
#include <QString>

// When Proposed holds no CR LF but does hold an LF, every CR LF of Final
// becomes LF; otherwise Final unchanged.
QString MatchLineBreaks(const QString &Proposed, const QString &Final);
// The same number of lines (CR, LF and CR LF end a line), each equal after
// removing trailing white space.
bool SameLinesIgnoringTrailingBlanks(const QString &A, const QString &B);
// The 0-based index of the first line that differs exactly between the two
// texts (CR, LF and CR LF end a line): the first differing index within the
// shorter line count, else the shorter count when the counts differ; -1
// when the texts have the same lines.
int FirstChangedLine(const QString &OldText, const QString &NewText);

// The note after a review the user accepted with changes; Path is the file's
// full path.
QString UserEditNote(const QString &Path);
// The note after a denial with a message; empty when the trimmed message is.
QString DenialEditNote(const QString &File, const QString &Message);
// "claudecode_editnote.txt" in the user settings folder (written by
// WriteEditNote, agentdiffreview.h).
QString EditNoteFile();
