#pragma once
// Preview aids: the preview sizes of data/preview_sizes.ini (section
// "screen sizes", one "W x H" line each, optionally " - label") and the
// user's bookmarklets (data/preview/bookmarklets/bookmarklets.ini, section
// "Bookmarklets", values Name1/Script1, Name2/Script2 ...).
#include <QList>
#include <QString>
#include <QStringList>

// Width and height of a size text ("1280 x 800 - Laptop"); both 0 when it
// cannot be read (a width alone leaves the height 0). A label starts at
// " - " or, for a "-" written without a blank, at the "-" itself, so no
// digit is lost.
void ParsePreviewSize(const QString &Text, int &Width, int &Height);
// The size lines of the file (empty when it is missing).
QStringList LoadPreviewSizes(const QString &FileName);
// "360 x 640", or "W x H" of a custom size when both are above 0.
QString ProposedCustomSize(int Width, int Height);

struct TBookmarklet
{
    int Number = 0;
    QString Name;   // "Bookmarklet" when empty
    QString Script; // file name inside the bookmarklets folder
};
// The entries in order, up to the first number whose Name or Script value
// is missing.
QList<TBookmarklet> LoadBookmarklets(const QString &IniFile);
// The script file of an entry inside Folder; empty when the name would lead
// out of the folder.
QString BookmarkletScriptPath(const QString &Folder, const QString &Script);
