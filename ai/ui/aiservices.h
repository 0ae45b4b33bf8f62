#pragma once
// The AI services the program installs at start: the account requests of
// the Preferences, the first-show token check, the account's message boxes
// and the wait window's owner.
void InstallAiServices();
