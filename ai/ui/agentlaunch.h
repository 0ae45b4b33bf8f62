#pragma once
// The launch context of an agent session: a Markdown snapshot of the IDE
// (workspace, active file with the caret or the selection, open files,
// project notes, the user's AI preferences), lines ended by CR LF.
#include "agentfeatures.h"

#include <QString>

QString BuildLaunchContext(const QString &AgentName);
// Trimmed; beyond 15000 characters cut with "\r\n[...truncated by the IDE]".
QString TruncateContextNote(const QString &Text);
