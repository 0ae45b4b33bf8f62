#pragma once
// The preview file of a document window: the browser shows a file or an
// address, never the editor's text itself. The name is the document file
// itself (saved and unmodified), a generated copy beside it (so relative
// links resolve), a generated copy in the preview folder (untitled and
// remote documents), a generated page (CSS and Markdown), a page or address
// the user chose, or a folder-mapped URL.
//
// Generated names have the form "prev" or "tmp", decimal digits, "~", an
// optional random part of letters and digits, and the extension: only names
// of that form are ever deleted or overwritten, so a user's "page~1.html"
// is safe. Every generated file is created exclusively (never through an
// existing file or link); copies outside the document's folder carry a
// random part and go to the program's private folder unless the user named
// a folder for them (setting TempDir).
#include <QString>
#include <QStringList>

#include <functional>

class TEncoding;

// Document types with a preview of their own kind.
constexpr int PreviewDocTypeCss = 3;
constexpr int PreviewDocTypeMarkdown = 23;

// What the preview file procedures read and change of a document window.
struct TPreviewDocument
{
    QString FName;                  // "*.ext" untitled, "FTP::" remote
    QString PName;                  // the preview file or address; empty: not chosen yet
    int DocType = 0;
    bool Modified = false;
    const TEncoding *TextEncoding = nullptr;
    bool FlagReloadWebBrowser = false;
    QStringList TempFiles;          // SaveTempFile's copies, deleted with the window
    QString FileLocation;           // text of the file-location box (CSS page)
    int MarkdownYAMLFrontMatterLines = 0;
    std::function<QString()> Text;  // the editor's text
};

// The program-wide counter of generated preview names (starts at 0, never
// reset).
extern int PreviewFileCounter;

// True when the file-name part of Path has the generated form.
bool IsGeneratedPreviewName(const QString &Path);

// The extension of the preview copy: ".htm" for CSS and Markdown, the
// document's own (with its dot, maybe empty) otherwise.
QString PreviewExtension(const TPreviewDocument &Doc);
// The folder (with a trailing "/") of copies of untitled and remote
// documents: TempDir when set and an existing folder, else the program's
// private temporary folder.
QString PreviewFolder();

// Creates Path exclusively (fails on any existing file or link), mode 0600.
bool CreateFileExclusively(const QString &Path);

// Chooses Doc.PName. A generated name is created (empty) at once, so no one
// else can take it before the page is written.
void GetPreviewFileName(TPreviewDocument &Doc, bool ReWriteOnSave);
// Deletes the previous generated file, chooses the name and writes the file
// (plain copy for HTML-like types, a page for CSS and Markdown).
void UpdatePreviewFile(TPreviewDocument &Doc, bool ReWriteOnSave, const QString &OldFName);
// Deletes the generated preview file unless it is FNameToCheck (empty:
// FName). The deletion runs on a worker thread, waited for at most 500 ms.
void RemovePreviewFile(TPreviewDocument &Doc, const QString &FNameToCheck);
// Another preview file or address; empty: generate again.
void SetNewPreviewFile(TPreviewDocument &Doc, const QString &NewPName);
// Writes the editor text (line breaks by TextFormat, the document's
// encoding) to a new temporary copy and returns its name; empty when it
// could not be written.
QString SaveTempFile(TPreviewDocument &Doc);
// Deletes every file of Doc.TempFiles that has the generated form (window
// destroyed); errors ignored.
void DeleteTempFiles(TPreviewDocument &Doc);
// The plain copy of HTML-like documents.
void WritePlainPreviewFile(TPreviewDocument &Doc);

// The page a PHP-like preview shows when no folder mapping gives it a web
// address: it says how to map the folder to a local web server. Shipped in
// the program's data folder.
QString PhpPreviewPage();
// A preview name turned into what a browser opens: the folder mappings
// applied (setting UseMappings); a PHP-like document (types 9 and 13) that
// still has no "http" address gets PhpPreviewPage instead, since only a
// web server runs its code.
QString PreviewAddressFor(const QString &FileName, int DocType);

// What the file-location box turns its text into. Kind: document type;
// Index: the selected item (0 "Generate preview file", -1 typed text).
// Returns the new preview name ("" generates again) and sets Navigate when
// it is an address to navigate to. For CSS, BoxText may be rewritten.
QString PreviewNameFromLocationBox(int DocType, int Index, QString &BoxText, bool &Navigate);
