#pragma once
// The FTP manager's navigation that needs no widgets: the browser-like
// histories, the way from one folder to another over whole path components
// (synchronized browsing), the items of a path bar, the bookmark lists, and
// the small computations of the manager's modes and progress display.
// Remote and local paths both use "/" here; components are compared
// exactly (letter case kept).
#include <QList>
#include <QString>
#include <QStringList>

// A history of folders with the index of the current one (-1 when empty).
struct TFolderHistory
{
    QStringList Entries;
    int Index = -1;

    void Clear();
    // Folder becomes the current entry: nothing changes when it already is;
    // otherwise it follows the current entry and the entries after that are
    // dropped.
    void Visit(const QString &Folder);
    bool CanGoBack() const;
    bool CanGoForward() const;
    // The entry to go to, the index moved; empty when there is none.
    QString Back();
    QString Forward();
};

// The way from Current to Target, both absolute ("/" first), over whole
// components (a trailing "/" ignored): one ".." per component of Current
// below the deepest folder both share, then Target's components below it,
// joined with "/". Empty when both name the same folder.
QString RelativeFolderPath(const QString &Current, const QString &Target);
// The move the local side makes for a remote folder change from Current to
// Target: for an absolute Target the relative way above, otherwise Target
// itself ("..", a sub-folder) without one trailing "/".
QString SynchronizedLocalMove(const QString &Current, const QString &Target);
// Local folder Base combined with the relative move Rel, "." and ".."
// resolved; a rooted Rel replaces Base. Empty when the result would climb
// above the root.
QString CombineLocalFolder(const QString &Base, const QString &Rel);

// One item of a path bar: its caption and the folder a click goes to.
struct TPathBarItem
{
    QString Caption, Target;
};
// The items of Folder split at "/": one per piece (empty inner pieces kept,
// none after a trailing "/"), each going to the pieces up to it joined with
// "/" ("/" for the first piece of an absolute path). FirstCaption, when
// not empty, replaces the first item's caption (the server's name). No
// items for an empty folder.
QList<TPathBarItem> PathBarItems(const QString &Folder, const QString &FirstCaption = QString());

// Adds Entry to a bookmark list: an entry equal to it without regard to
// case is replaced in its place, any other is appended. Empty entries are
// not added.
void AddBookmark(QStringList &List, const QString &Entry);
// The stored form ("|"-joined) and back, empty pieces skipped.
QString BookmarksText(const QStringList &List);
QStringList BookmarksFromText(const QString &Text);

// The location the folder-choosing mode hands back: "FTP::" ConName "\"
// CurrentDir, then Typed (trimmed) after a "/" when CurrentDir lacks one,
// then "|".
QString ChosenFolderLocation(const QString &ConName, const QString &CurrentDir, const QString &Typed);

// The progress bar for a transfer of Total bytes with Done sent: Maximum and
// Position. 65,536 bytes or more run from 0 to 100; a negative count gives
// 0 and 0.
void TransferProgressBar(qint64 Total, qint64 Done, int &Maximum, int &Position);

// The remote list's name column: the client width less Margin and the other
// columns, kept between Least and twice Least.
int RemoteNameColumnWidth(int ClientWidth, int OtherColumns, int Margin, int Least);
