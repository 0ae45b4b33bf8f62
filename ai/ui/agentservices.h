#pragma once
// Installs the coding-agent servers into the program: the editor's
// selection changes reach the agents, and the main window's destruction
// stops the Codex servers, then the agent servers (and the terminals).
void InstallAgentServices();
