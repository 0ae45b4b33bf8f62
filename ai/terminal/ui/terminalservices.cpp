/*
 * Opens the agent log and hands the AI services the terminals' shutdown.
 */
#include "terminalservices.h"

#include "agentlog.h"
#include "cmd_ai.h"
#include "terminalpanel.h"

void InstallTerminalServices()
{
    InitAgentLog();
    AIServices().ShutdownAllTerminals = ShutdownAllTerminals;
}
