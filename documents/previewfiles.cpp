/*
 * Picks, creates, writes and deletes the file a document's preview shows. GetPreviewFileName
 * decides PName: the document itself, a mapped URL, or a freshly reserved generated name.
 * UpdatePreviewFile first removes the old generated file, then chooses the name, then hands the
 * writing to the plain copy or to the CSS or Markdown page writers. Names are reserved by
 * exclusive creation, and only names that IsGeneratedPreviewName accepts are deleted or
 * overwritten. SaveTempFile and DeleteTempFiles keep separate "tmp" copies listed in
 * Doc.TempFiles.
 */
#include "previewfiles.h"
#include "filenames.h"

#include "appfolders.h"
#include "callinthread.h"
#include "constants.h"
#include "previewmarker.h"
#include "previewpages.h"
#include "programfolder.h"
#include "sysprocs.h"
#include "textfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Shared by every document and advanced on each attempt, even a failed one, so names generated
// during a run keep differing.
int PreviewFileCounter = 0;

namespace {

// Generated copies are tried under this many names before giving up (the
// names taken by others are skipped).
constexpr int MaxNameAttempts = 10000;

// FName prefixes mark untitled ("*") and remote ("FTP:") documents. The "http" test also covers
// "https".
bool IsUntitled(const QString &FName) { return FName.startsWith(QLatin1Char('*')); }
bool IsRemote(const QString &FName) { return FName.startsWith(QLatin1String("FTP:")); }
bool IsWebAddress(const QString &Name) { return Name.startsWith(QLatin1String("http")); }

QString FileNamePart(const QString &Path)
{
    const int Slash = Path.lastIndexOf(QLatin1Char('/'));
    return Slash < 0 ? Path : Path.mid(Slash + 1);
}

// Eight characters drawn from 36 with the system generator, so an untitled or remote copy's name
// cannot be guessed from the counter.
QString RandomPart()
{
    static const char Chars[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    QString Result;
    for (int i = 0; i < 8; ++i)
        Result += QLatin1Char(Chars[QRandomGenerator::system()->bounded(36)]);
    return Result;
}

// lstat does not follow links, so a dangling link counts as present. This tells a name taken by
// someone else from a folder that cannot be written.
bool PathExistsOrIsLink(const QString &Path)
{
    struct stat St;
    return ::lstat(FileNameBytes(Path).constData(), &St) == 0;
}

// Type 2 gets a plain copy here but is missing from the location-box list below.
bool IsHtmlLikeForPlainCopy(int DocType)
{
    switch (DocType) {
    case 1: case 2: case 9: case 10: case 13: case 14: case 22:
        return true;
    default:
        return false;
    }
}

bool IsHtmlLikeForBox(int DocType)
{
    switch (DocType) {
    case 1: case 9: case 10: case 13: case 14: case 22:
        return true;
    default:
        return false;
    }
}

// Both checks are needed: only a generated name that is actually there is unlinked. unlink removes
// a link itself, not its target.
void DeleteGeneratedFile(const QString &Path)
{
    if (!IsGeneratedPreviewName(Path) || !PathExistsOrIsLink(Path))
        return;
    const QByteArray Name = FileNameBytes(Path);
    CallInThreadAndWait([Name] { ::unlink(Name.constData()); }, 500);
}

} // namespace

bool IsGeneratedPreviewName(const QString &Path)
{
    // "prev12~k3j9a0zq.htm" and "prev3~.php" match, while "page~1.html" does not. The extension
    // may hold no ".", "/" or "~".
    static const QRegularExpression Generated(QStringLiteral("^(prev|tmp)[0-9]+~[a-z0-9]*(\\.[^./~]*)?$"));
    return Generated.match(FileNamePart(Path)).hasMatch();
}

QString PreviewExtension(const TPreviewDocument &Doc)
{
    // CSS and Markdown are previewed through a generated HTML page. Other types use the text after
    // the last dot of the file name: "page" gives "" and "a.tar.gz" gives ".gz".
    if (Doc.DocType == PreviewDocTypeCss || Doc.DocType == PreviewDocTypeMarkdown)
        return QStringLiteral(".htm");
    const QString Name = FileNamePart(Doc.FName);
    const int Dot = Name.lastIndexOf(QLatin1Char('.'));
    return Dot < 0 ? QString() : Name.mid(Dot);
}

QString PreviewFolder()
{
    // TempDir counts only when it names an existing folder. Otherwise GetTempDirectory is used,
    // and an empty result stays empty.
    if (!TempDir.isEmpty() && QFileInfo(TempDir).isDir())
        return TempDir.endsWith(QLatin1Char('/')) ? TempDir : TempDir + QLatin1Char('/');
    QString Dir = GetTempDirectory();
    if (!Dir.isEmpty() && !Dir.endsWith(QLatin1Char('/')))
        Dir += QLatin1Char('/');
    return Dir;
}

bool CreateFileExclusively(const QString &Path)
{
    // O_EXCL with O_NOFOLLOW fails on any existing file or link at Path, and 0600 leaves the file
    // readable by the owner only. The descriptor is closed at once: the empty file only holds the
    // name.
    const int Fd = ::open(FileNameBytes(Path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                          0600);
    if (Fd < 0)
        return false;
    ::close(Fd);
    return true;
}

void GetPreviewFileName(TPreviewDocument &Doc, bool ReWriteOnSave)
{
    // A new name is needed when none is chosen yet, or when a save asks for the page to be written
    // again.
    bool NeedNew = Doc.PName.isEmpty() || ReWriteOnSave;
    const QString Ext = PreviewExtension(Doc);
    const bool Remote = IsRemote(Doc.FName);
    const bool Untitled = IsUntitled(Doc.FName);
    const bool IsWeb = IsWebAddress(Doc.PName);
    const bool GeneratedKind = Doc.DocType == PreviewDocTypeCss || Doc.DocType == PreviewDocTypeMarkdown;

    // A saved, unmodified local document of a plain type is previewed as itself, unless the user
    // chose a web address.
    if (!Remote && !Untitled && !Doc.Modified && !GeneratedKind && !IsWeb) {
        Doc.PName = Doc.FName;
        return;
    }
    // A CSS document without a preview name that is being saved keeps the name empty.
    if (Doc.PName.isEmpty() && Doc.DocType == PreviewDocTypeCss && ReWriteOnSave)
        return;
    // The document itself was shown but no longer may be (it is modified, for example), so it
    // needs a copy.
    if (Doc.PName == Doc.FName)
        NeedNew = true;
    // An address the user chose is kept, and so is an existing generated name when no new one is
    // needed.
    if (!NeedNew || IsWeb)
        return;

    // A remote document under a folder mapping is previewed at its mapped URL, with no copy at
    // all.
    if (Remote) {
        const QString Mapped = MapFileToUrl(Doc.FName);
        if (Mapped != Doc.FName) {
            Doc.PName = Mapped;
            return;
        }
    }
    const bool Private = Untitled || Remote;
    // Local copies go beside the document so its relative links resolve. Untitled and remote
    // documents have no real folder, so theirs go to PreviewFolder.
    const QString Folder = Private ? PreviewFolder() : QFileInfo(Doc.FName).absolutePath() + QLatin1Char('/');
    for (int Attempt = 0; Attempt < MaxNameAttempts; ++Attempt) {
        // With the counter at 7, "/home/u/site/index.html" tries "/home/u/site/prev7~.html", while
        // an untitled ".htm" document tries PreviewFolder + "prev7~" + eight random characters +
        // ".htm".
        const QString Name = Folder + QStringLiteral("prev") + QString::number(PreviewFileCounter) + QLatin1Char('~') +
                             (Private ? RandomPart() : QString()) + Ext;
        ++PreviewFileCounter;
        if (CreateFileExclusively(Name)) {
            Doc.PName = Name;
            return;
        }
        // Creation failed but nothing is there, so the folder itself is the problem; trying the
        // remaining names would not help.
        if (!PathExistsOrIsLink(Name))
            break; // the folder cannot be written: no name will do
    }
    // No name could be reserved: the preview keeps showing what it showed.
    if (Doc.PName == Doc.FName || Doc.PName.isEmpty())
        Doc.PName.clear();
}

void WritePlainPreviewFile(TPreviewDocument &Doc)
{
    // Nothing is written over the document itself, to an address, to no name, or when there is no
    // text function.
    if (Doc.PName == Doc.FName || IsWebAddress(Doc.PName) || Doc.PName.isEmpty() || !Doc.Text)
        return;
    if (!IsGeneratedPreviewName(Doc.PName))
        return; // a page the user chose is never overwritten
    QString Text = Doc.Text();
    // Only types 1 and 22 pass through FixProtocolRelativeUrls; only the copy is changed, never
    // the document file.
    if (Doc.DocType == 1 || Doc.DocType == 22)
        Text = FixProtocolRelativeUrls(Text);
    // A document without an encoding is written as UTF-8.
    const TEncoding *Encoding = Doc.TextEncoding ? Doc.TextEncoding : TEncoding::UTF8();
    WriteTextFile(Text, Doc.PName, Encoding);
}

void UpdatePreviewFile(TPreviewDocument &Doc, bool ReWriteOnSave, const QString &OldFName)
{
    // Removal comes first and checks against OldFName, so a PName equal to the old document name
    // is never deleted. When no new name is needed, PName keeps the deleted name and the writers
    // below write to it again.
    RemovePreviewFile(Doc, OldFName);
    GetPreviewFileName(Doc, ReWriteOnSave);
    if (ReWriteOnSave)
        Doc.FlagReloadWebBrowser = true;
    // Types in none of these branches get no file written. CSS and Markdown pages are never
    // written to a web address.
    if (IsHtmlLikeForPlainCopy(Doc.DocType))
        WritePlainPreviewFile(Doc);
    else if (Doc.DocType == PreviewDocTypeCss && !IsWebAddress(Doc.PName))
        WriteCssPreviewPage(Doc);
    else if (Doc.DocType == PreviewDocTypeMarkdown && !IsWebAddress(Doc.PName))
        WriteMarkdownPreviewPage(Doc);
}

void RemovePreviewFile(TPreviewDocument &Doc, const QString &FNameToCheck)
{
    // An empty FNameToCheck means the current FName.
    const QString Keep = FNameToCheck.isEmpty() ? Doc.FName : FNameToCheck;
    if (Doc.PName.isEmpty() || Doc.PName == Keep)
        return;
    DeleteGeneratedFile(Doc.PName);
}

void SetNewPreviewFile(TPreviewDocument &Doc, const QString &NewPName)
{
    // The reload flag is set only on a real change. An empty NewPName makes the next
    // GetPreviewFileName generate a fresh name.
    if (NewPName != Doc.PName)
        Doc.FlagReloadWebBrowser = true;
    RemovePreviewFile(Doc, QString());
    Doc.PName = NewPName;
}

QString SaveTempFile(TPreviewDocument &Doc)
{
    // Unlike PreviewFolder, this ignores TempDir and always uses the temporary directory.
    QString Folder = GetTempDirectory();
    if (Folder.isEmpty())
        return {};
    if (!Folder.endsWith(QLatin1Char('/')))
        Folder += QLatin1Char('/');
    // The extension comes from FName, not PreviewExtension, so a CSS document's copy keeps ".css".
    const QString Ext = [&] {
        const QString Name = FileNamePart(Doc.FName);
        const int Dot = Name.lastIndexOf(QLatin1Char('.'));
        return Dot < 0 ? QString() : Name.mid(Dot);
    }();
    QString Name;
    // k restarts at 1 on every call, separately from PreviewFileCounter. The random part keeps
    // names of repeated calls apart.
    for (int k = 1; k <= MaxNameAttempts; ++k) {
        const QString Candidate = Folder + QStringLiteral("tmp") + QString::number(k) + QLatin1Char('~') + RandomPart() + Ext;
        if (CreateFileExclusively(Candidate)) {
            Name = Candidate;
            break;
        }
        if (!PathExistsOrIsLink(Candidate))
            return {};
    }
    if (Name.isEmpty())
        return {};
    // Recorded before writing, so even a file whose write fails is deleted with the window.
    Doc.PName = Name;
    Doc.TempFiles << Name;
    // Without a text function an empty file is written. Line breaks follow the TextFormat setting.
    const QString Text = Doc.Text ? ConvertLineBreaks(Doc.Text(), TextFormat) : QString();
    const TEncoding *Encoding = Doc.TextEncoding ? Doc.TextEncoding : TEncoding::UTF8();
    if (!WriteTextFile(Text, Name, Encoding))
        return {};
    return Name;
}

void DeleteTempFiles(TPreviewDocument &Doc)
{
    // A name that lost the generated form is left alone, and failed removals are not reported.
    for (const QString &Name : std::as_const(Doc.TempFiles))
        if (IsGeneratedPreviewName(Name))
            QFile::remove(Name);
    Doc.TempFiles.clear();
}

QString PreviewNameFromLocationBox(int DocType, int Index, QString &BoxText, bool &Navigate)
{
    // Reset first, so every return path leaves it false unless set below.
    Navigate = false;
    if (IsHtmlLikeForBox(DocType)) {
        // Item 0 means "generate", so the empty name makes a fresh preview file.
        if (Index == 0)
            return {};
        QString Name = BoxText;
        if (!QFileInfo(Name).isFile() && !IsWebAddress(Name))
            Name = QStringLiteral("http://") + Name;
        Navigate = IsWebAddress(Name);
        return Name;
    }
    if (DocType == PreviewDocTypeCss) {
        // Text with any scheme, such as "file:...", is left as typed. Item 0 is never prefixed, so
        // it can only navigate when it already is an "http" address.
        static const QRegularExpression Scheme(QStringLiteral("^[a-z]+:"), QRegularExpression::CaseInsensitiveOption);
        if (!QFileInfo(BoxText).isFile() && Index != 0 && !Scheme.match(BoxText).hasMatch())
            BoxText = QStringLiteral("http://") + BoxText;
        if (IsWebAddress(BoxText)) {
            Navigate = true;
            return BoxText;
        }
        // An existing page is shown with the editor's style sheet in it
        // through the generated page; anything else generates the samples.
        return {};
    }
    // Other types never take a preview name from the box.
    return {};
}

QString PhpPreviewPage()
{
    return ProgramDataFolder() + QStringLiteral("/preview.htm");
}

QString PreviewAddressFor(const QString &FileName, int DocType)
{
    QString Name = FileName;
    if (UseMappings)
        Name = MapFileToUrl(Name);
    if ((DocType == 9 || DocType == 13) && !Name.toLower().startsWith(QLatin1String("http")))
        Name = PhpPreviewPage();
    return Name;
}
