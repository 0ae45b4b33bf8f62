#pragma once
// Code libraries: frameworks (a JavaScript or CSS framework, a PHP library)
// whose items completion offers beside the project's own. A catalogue
// ("libraries.ini") lists the libraries; each names the file type it serves
// and an entries file with its items; a switch per library in the registry
// turns it on. When completion for a document type first needs library
// items, the enabled libraries of that type are read once and gathered into
// a loaded entry for that type, which later requests reuse until a library
// of the type is unloaded.
//
// Files:
//   catalogue   SettingsFolder + "library_data/libraries.ini" when it exists,
//               else the program data folder's "libraries/libraries.ini"
//   entries     the program data folder's "libraries/" + the entries name
//   PHP items   the shared library database "libraries.sqlite" (codeindexdb.h)
//   switches    Boolean values named after the libraries under
//               ProductKey + "Tools\Frameworks" of the registry (also in
//               portable mode); a missing value means off.
//
// Main thread only.
#include "defaultacitems.h"
#include "htmldocitems.h"
#include "jsmodel.h"
#include "phpmodel.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>
#include <stdexcept>
#include <vector>

class TRegistry;

// A value of "signatureCount", or a signature number in a key, of an entries
// file that is not an integer. Ends the reading; GetLibraryItems passes it on.
class ELibraryFileError : public std::runtime_error
{
public:
    ELibraryFileError(const QString &Message, const QString &FileName);
    QString Message() const { return FMessage; }
    QString FileName() const { return FFileName; }

private:
    QString FMessage;
    QString FFileName;
};

// One catalogued library.
struct tExtLibrary
{
    QString libname;           // key of the catalogue (exact) and name of its switch
    QString entriesINIpath;    // entries file, relative to the libraries folder
    QString objbrowserINIpath; // objects file (read by the objects panel)
    QString documentType = QStringLiteral("default"); // file-type name it serves
    bool itemsFetched = false;
    TPArrJsItems jsItems;        // JavaScript libraries
    TPhpItems phpItems;          // PHP libraries
    TDefaultACItems defaultItems; // CSS and HTML names
    bool TempEnabled = false;    // gathered next time even when switched off; cleared when used
};

enum TFrameworkState { stFrmDeleted = 0, stFrmNormal = 1 };

// The gathered items of the enabled libraries of one document type.
struct tLoadedExtLibrary
{
    int DocType = 0;
    TFrameworkState FrmState = stFrmNormal;
    TPArrJsItems jsItems;
    TPhpItems phpItems;
    TDefaultACItems defaultItems;
};

// Reading of entries files (exposed for tests and the objects panel).
// Default items: one item per section (a "names" list gives one per piece);
// with TypedOnly, sections of no CSS or HTML kind give nothing.
void ReadLibraryDefaultItems(const QString &FileName, bool TypedOnly, TDefaultACItems &Items);
// JavaScript items of a library; every Text gets "[" + LibName + " " +
// VersionNumber + "] - " in front. A section reads at most
// LibrarySignatureLimit signatures. Throws ELibraryFileError.
inline constexpr int LibrarySignatureLimit = 1000;
void ReadLibraryJsItems(const QString &FileName, const QString &LibName, TPArrJsItems &Items);

class TCodeLibraries
{
public:
    TCodeLibraries();
    ~TCodeLibraries();
    TCodeLibraries(const TCodeLibraries &) = delete;
    TCodeLibraries &operator=(const TCodeLibraries &) = delete;

    // The folder of the shipped catalogue and entries files, with "/".
    // Default: the program data folder's "libraries/".
    QString LibrariesFolder;
    QString CatalogueFile() const;

    // Reads the catalogue and rebuilds the list (loaded entries are dropped).
    void LoadExtLibraries();
    bool GetExtLibraryIniFiles(const QString &LibName, QString &ObjectsFile, QString &EntriesFile) const;
    void ListExtLibraryNames(QStringList &List, bool OnlyWithObjects) const;
    int IndexOfExtLibrary(const QString &LibName) const;
    // The library's registry switch.
    bool IsFrameworkEnabled(const QString &LibName) const;
    // Marks the loaded entry of the library's type for a new gathering; the
    // library's own items stay read. Nothing for a name not catalogued.
    void UnloadExtLibrary(const QString &LibName);
    void FetchLibraryItems(tExtLibrary &Library);
    // The library items for the document types (numbers of the file-type
    // table): default items always, JavaScript items when 4 is asked for
    // (selected for the object Text; "" for the top-level items), PHP items
    // when 9 is. Throws ELibraryFileError for a malformed entries file.
    void GetLibraryItems(const QString &Text, const QSet<int> &DocTypes, TDefaultACItems &DefaultItems,
                         TPArrJsItems &JsItems, TPhpItems &PhpItems);
    // Frees the items of every library and every loaded entry.
    void FreeLibraryItems();

    // The item sources over the libraries.
    // The JavaScript items for ObjectName of the kinds in Types (all when empty).
    void GetLibraryJsItems(const QSet<TJsItemType> &Types, TPArrJsItems &Items, const QString &ObjectName);
    // Tag (Tags) or attribute names of the libraries of HTML and JavaScript
    // documents, appended in name order; true when any was appended.
    bool GetLibItemsHTML(bool Tags, bool Attributes, THtmlItems &Items);

    const std::vector<tExtLibrary> &Catalogue() const { return FCatalogue; }
    std::vector<tExtLibrary> &Catalogue() { return FCatalogue; }
    const std::vector<tLoadedExtLibrary> &LoadedEntries() const { return FLoaded; }

private:
    void SelectJsItems(const QString &Text, const TPArrJsItems &Source, TPArrJsItems &JsItems) const;

    std::vector<tExtLibrary> FCatalogue;
    std::vector<tLoadedExtLibrary> FLoaded;
};

// The registry key of the switches: ProductKey + "Tools\Frameworks".
QString FrameworksRegistryKey();
// The value Name of the open key when it exists (and is a Boolean), else false.
bool RegistryReadBoolOrFalse(const TRegistry &Registry, const QString &Name);

// The program's libraries; null until the program makes its code index.
extern TCodeLibraries *CodeLibraries;
// LoadExtLibraries of the program's libraries (nothing without them).
void LoadExtLibraries();
