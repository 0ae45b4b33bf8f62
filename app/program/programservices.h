#pragma once
// The program's wiring: one function installs every service and hook the
// running program relies on, in its place of the start-up order (the
// application object exists, the data modules and the main window do not
// yet). The program, the developer windows, the census and the end-to-end
// tests all call it, so that none of them runs with a service the others
// lack. Services bound to the main window (its status panes, title, command
// states, placement) are installed by the main window as it is made.
//
// Calling it again installs the same services again (nothing is doubled).

class TCodeIndex;

// Index: the run's code index, whose scanner takes the files saved;
// nullptr when the caller has none (the developer windows).
void InstallProgramServices(TCodeIndex *Index);
