#pragma once
// The main window's commands of settings transfer, web links and the update
// check, and its share of their life: set up when the window is created,
// carried out when it is destroyed.
#include <QString>

class TDataActions;
class TNotificationCenter;
class TQuarnfold;

// The address of the maker's notification service: "strURLNotify" of the
// section "URL" in the data folder's "product.dat"; empty (no request) when
// missing.
QString NotificationServiceUrl();
// The run's notification center (created with the main window, outside an
// import run); null when none.
TNotificationCenter *NotificationCenter();

// At the window's creation: the flags reset, the commands bound, an import
// run's window made invisible, otherwise the notification center started.
void InstallNetworkCommands(TQuarnfold &Window, TDataActions &Actions);
// At the first show of an import run: every parser loaded (their stored
// styles come from the settings file), then the window closes so the run
// writes the values into the registry and starts the program again. False
// outside an import run.
bool FinishImportRunShow(TQuarnfold &Window);
// At the window's destruction, before anything else: the notification
// center goes (its exit notice first), running downloads are stopped and
// their handlers no longer run.
void StopNetworkWork();
// At the very end of the destruction: the pending export or import and the
// restart.
void FinishNetworkCommands();
