#pragma once
// The file panel's decisions that need no widgets: which items its listings
// show, how a sort choice changes the stored sort, where a folder lies
// against the tree's root, and the texts a panel item puts into a document.
// Paths are local with "/" separators; names keep their case and paths are
// compared case-sensitively, a whole folder name at a time.
#include <QString>
#include <QStringList>

// The listing filters of both shell views.
struct TFilexFilters
{
    QString FileFilter;          // ";"-separated masks; empty or "*" lets every file through
    QStringList ExcludeFilters;  // the active project's exclude filters (project mode only)
    QString Root;                // the tree's root: exclude filters are relative to it
    bool ProjectMode = false;

    bool Active() const { return !FileFilter.isEmpty() || !ExcludeFilters.isEmpty(); }
    // A file is listed when it matches one of the masks ("*.*" matching
    // every name) and none of the exclude filters.
    bool AcceptsFile(const QString &Path) const;
    // A folder is listed unless, in project mode, it lies in an excluded
    // folder.
    bool AcceptsFolder(const QString &Path) const;
};

// "FilexFileSort" after the user chose the sort column Column (1 name,
// 2 date, 3 type, 4 size): the same column flips the direction, another one
// sorts ascending by it. A stored 0 counts as 1.
int ChosenFileSort(int Current, int Column);
// The stored sort read at creation: 0 becomes 1.
int StoredFileSort(int Value);

// True when Folder is Root or lies inside it, compared a whole folder name
// at a time ("/www2" is not inside "/www"). An empty root holds everything.
bool FolderWithin(const QString &Folder, const QString &Root);
// Whether "Activate Folder of Current File" may show Folder in the tree with
// the root setting TreeRoot (empty for the whole disk, "Desktop", or a path).
bool FolderShownInTree(const QString &Folder, const QString &TreeRoot);

// The extension classes the panel inserts differently.
bool IsPanelImageExtension(const QString &Path); // .jpg .gif .bmp .png, letter case ignored
// Document types of the image set and the markup set.
bool DocTypeTakesImages(int DocType);
bool DocTypeIsMarkup(int DocType);

// One text a panel item puts at the caret: as a tag (the tag case applies)
// or as plain text.
struct TPanelInsertText
{
    QString Text;
    bool AsTag = false;
};

// The image reference for Rel: "url(Rel)" in CSS code, else an img element
// with width and height when both are known (not negative), an empty alt and
// the closing of an empty element (" />" in XHTML, else ">").
TPanelInsertText ImageReferenceText(const QString &Rel, bool CssCode, int Width, int Height, bool Xhtml);

// What dropping a local panel item (Path, IsFile) into a document of
// DocType puts at the caret. Rel is the path relative to the document;
// Width and Height the image size (-1 unknown).
TPanelInsertText LocalDropText(const QString &Path, bool IsFile, int DocType, const QString &Rel, bool CssCode,
                               int Width, int Height, bool Xhtml);

// What dropping a remote file Name (no folder) into a document of DocType
// puts at the caret: an image reference in a document that takes images,
// else Rel as plain text. Width and Height are -1 when unknown.
TPanelInsertText RemoteDropText(const QString &Name, int DocType, const QString &Rel, bool CssCode, int Width,
                                int Height, bool Xhtml);

// The local folder the panel's remote transfers start in: empty without a
// project root; else the root with a trailing "/", followed, when
// CurrentRemoteDir lies inside ProjectRemoteDir (whole folder names, letter
// case kept: "/www2" is not inside "/www"), by the rest of the remote folder
// and a trailing "/". A rest holding "." or ".." is not followed.
QString FilexDefaultLocalFolder(const QString &ProjectRoot, const QString &ProjectRemoteDir,
                                const QString &CurrentRemoteDir);
