#pragma once
// Where the program's data files are.
#include <QString>

// The folder that holds the program's data files ("colors.ini" ...), without
// a trailing slash: $VELLUMO_DATA_DIR when set; else "<exe dir>/data" when it
// exists; else "<exe dir>/../share/vellumo/data" when it exists; else the
// source tree's data folder.
QString ProgramDataFolder();
