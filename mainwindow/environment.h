#pragma once
// The main window's environment lists: recent files and folders, folder
// mappings, auto-replace, external programs, extra browsers, the open and
// save dialog types, the CSS preview files, recent addresses and web links.
//
// Each list loads in its own guard. A list whose load failed (an error was
// raised, or its key exists but could not be read) keeps its defaults for
// this run and is not saved at exit, so defaults never overwrite what the
// user stored. A list that found nothing stored and holds nothing is not
// saved either, so its defaults come back at the next run. Each save runs in
// its own guard too and logs its error.
#include <QString>
#include <QStringList>

#include <functional>

// Limits of the recent lists.
inline constexpr int RecentFilesMax = 12;
inline constexpr int RecentFoldersMax = 9;
inline constexpr int RecentUrlsMax = 20;

struct TEnvironmentList
{
    QString Name;         // "MRU\Files", as the settings key below the product key
    QStringList Items;
    bool Loaded = false;  // false: the load failed; the list is not saved
    bool Stored = true;   // false: nothing was stored, the list holds its defaults; saved only when not empty
    // Loads Items (true) or reports a failure (false or an error raised).
    std::function<bool(TEnvironmentList &)> Load;
    // Saves Items; false or an error raised is a failure (logged).
    std::function<bool(const TEnvironmentList &)> Save;
};

class TEnvironment
{
public:
    // The lists with their settings keys, loaders, savers and defaults.
    TEnvironment();

    TEnvironmentList RecentFiles, RecentFolders, FolderMappings, AutoReplace, ExternalPrograms, Browsers,
        OpenDialogTypes, SaveDialogTypes, CssPreviewFiles, RecentUrls, WebLinks;
    // Read from the program's data files, never saved: the new-document
    // types (the section names listed in "%types" of "newdoc.ini"), and the
    // doctypes (name=declaration, "\n" standing for a line break), encodings
    // (name=charset) and common styles (name=property:value) of "misc.ini".
    TEnvironmentList NewDocTypes, Doctypes, Encodings, CommonStyles;

    // Every list in load order.
    QList<TEnvironmentList *> Lists();

    // Loads every list, each in its own guard; returns the names of those
    // that failed.
    QStringList Load();
    // Saves every list that loaded, each in its own guard (recent addresses
    // cut to 20 first); returns the names of those whose save failed.
    QStringList Save();

    // The folder of "autoreplace.dat" (the settings folder); empty: the
    // store's key only.
    QString AutoReplaceFolder;
};

// Reads every list of the store (the key holds values "0", "1" ...); true
// also when the key is missing (the list is then empty and its default
// applies). False when the key exists but could not be read.
// A new-document type's menu text: the value "Description" of its section
// of "newdoc.ini", "Document" when it has none; and its extension: the
// value "Extension", else the section's name.
QString NewDocTypeDescription(const QString &Type);
QString NewDocTypeExtension(const QString &Type);
// The template text of a new-document type: the file its value "Template"
// names in the templates folder, empty when there is none.
QString NewDocTypeTemplateText(const QString &Type);

bool LoadRecentListChecked(QStringList &List, const QString &Key, bool UseFile);
bool LoadNameValueListChecked(QStringList &List, const QString &Key, bool Escape, bool UseFile);
