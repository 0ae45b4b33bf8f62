#pragma once
// The web-authoring windows of the program: the colour picker, the Special
// Characters window and the entity conversions, the hosted JavaScript
// library picker, the variables dialog and the frameworks dialog.

// Installs them as the program's pickers and command hooks.
void InstallAuthoringTools();
