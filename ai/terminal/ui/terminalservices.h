#pragma once
// Installs the terminal panels into the program: the agent log opens, and
// the main window's destruction stops every terminal's program.
void InstallTerminalServices();
