// vellumo-agent-hook: the hooks the coding agent runs around its tools (see
// agenthook.h).
#include "agenthook.h"

int main(int argc, char **argv) { return RunAgentHook(argc - 1, argv + 1); }
