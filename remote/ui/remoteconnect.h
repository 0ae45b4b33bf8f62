#pragma once
// Connecting an FTP window's worker: to the site selected in a site tree
// (Quick Connect, the current project's site, or a stored site), to the
// current project's site, through the quick-connect dialog, or like another
// worker. Each returns the connection name under which the window builds
// its remote locations ("FTP::" name "\" folder "|" file).
#include "ftpthread.h"

#include <QString>

class QTreeWidget;
class QWidget;

// The connection of the stored site at SiteIndex: its password, else the
// one remembered this run, else (without a key file) the one typed into the
// password prompt over Owner, which is remembered once the connection
// succeeds. Cancelled: the prompt was cancelled.
void BuildSiteConnectionData(int SiteIndex, QWidget *Owner, TFtpThread *Worker, TFtpConnectionData &Data,
                             bool &Cancelled);
// Connects Worker by the selected node of a tree filled by FillFtpSiteTree:
// Quick Connect (or nothing) asks the quick-connect dialog and gives
// "host:port"; the project node connects to the project's site; an empty
// "FTP Connections" root adds a site first; a site node connects to that
// site and gives its name. Empty when nothing was connected.
QString ConnectSiteTreeSelection(QWidget *Owner, QTreeWidget *Tree, TFtpThread *Worker);
// The current project's site (through the tree's location provider); says
// so when the project has no remote folder.
QString ConnectProjectFtp(QWidget *Owner, TFtpThread *Worker);
// As ConnectProjectFtp, silent when the location names no stored site.
QString ConnectProjectSite(QWidget *Owner, TFtpThread *Worker);
// The quick-connect dialog; OK connects Worker with what was typed.
void QuickConnectWorker(TFtpThread *Worker);
// Worker connects to Source's server, starting in Source's current folder.
void ConnectLikeWorker(QWidget *Window, TFtpThread *Worker, TFtpThread *Source);
