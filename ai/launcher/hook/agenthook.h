#pragma once
// The hooks Claude Code runs around its tools, in a small program of our
// own (vellumo-agent-hook) so that users need neither jq nor python.
//
//   vellumo-agent-hook pre        before a tool: the input (JSON) on stdin;
//                                 a shell command that edits files in place
//                                 (sed -i, awk/gawk -i inplace, perl -i) is
//                                 denied, so edits go through the agent's
//                                 file tools and so through the IDE.
//   vellumo-agent-hook post NOTE  after an edit: the IDE's note on the last
//                                 reviewed change (file NOTE) goes to the
//                                 agent as additional context, and the file
//                                 is deleted.
// Both print one compact JSON answer or nothing, and end with exit code 0.
#include <string>

// True when Command matches one of the in-place edit patterns (letter case
// ignored, as the agent's shell tools would).
bool IsInPlaceEditCommand(const std::string &Command);
// The answer to a PreToolUse input: the deny object for a "Bash" tool whose
// command edits in place; empty otherwise (also for input that is not JSON).
std::string PreToolUseAnswer(const std::string &Input);
// The answer of the PostToolUse hook: when NoteFile exists it is read as
// UTF-8 (a byte-order mark dropped) and deleted; a note that is not empty
// gives the additionalContext object; else empty.
std::string PostToolUseAnswer(const std::string &NoteFile);
// The program's main: Args without the program name.
int RunAgentHook(int Argc, char **Argv);
