/*
 * Makes the file panel's decisions that need no widgets: which files and folders its listings
 * show, how a sort choice changes the stored sort, whether a folder lies under a root, and the
 * text a dropped item inserts. The path helpers strip trailing slashes and upper-case extensions,
 * so folders compare a whole name at a time and extension tests ignore letter case. Drop texts
 * first ask DocTypeTakesImages and DocTypeIsMarkup, then ImageReferenceText builds the image form.
 * No state is kept between calls.
 */
#include "filexlogic.h"

#include "paths.h"


namespace {

// A lone "/" is kept, so "///" becomes "/" while "/www/" becomes "/www".
QString NoTrailingSlash(const QString &Path)
{
    QString p = Path;
    while (p.size() > 1 && p.endsWith(u'/'))
        p.chop(1);
    return p;
}

QString UpperExtension(const QString &Path)
{
    // Only the part after the last slash is searched, so a dot in a folder name is ignored:
    // "/a.b/file" gives "", and "x/pic.Png" gives ".PNG" with the dot kept.
    const QString name = Path.mid(Path.lastIndexOf(u'/') + 1);
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot < 0 ? QString() : name.mid(dot).toUpper();
}

QString Quoted(const QString &S) { return u'"' + S + u'"'; }

QString EmptyElementEnd(bool Xhtml) { return Xhtml ? QStringLiteral(" />") : QStringLiteral(">"); }

} // namespace

bool TFilexFilters::AcceptsFile(const QString &Path) const
{
    // An empty filter or "*" skips mask matching; exclude filters are matched against the root
    // without its trailing slash.
    if (!FileFilter.isEmpty() && FileFilter != u"*" && !MatchesMaskList(Path, FileFilter, true))
        return false;
    return ExcludeFilters.isEmpty() || !MatchesAnyFilter(Path, ExcludeFilters, NoTrailingSlash(Root));
}

bool TFilexFilters::AcceptsFolder(const QString &Path) const
{
    // Outside project mode every folder is listed.
    return !ProjectMode || ExcludeFilters.isEmpty() || !InExcludedFolder(Path, ExcludeFilters, NoTrailingSlash(Root));
}

int StoredFileSort(int Value) { return Value == 0 ? 1 : Value; }

// A negative value means descending. For example, a stored 0 counts as 1; choosing column 1 gives
// -1, choosing it again gives 1, and choosing column 3 gives 3.
int ChosenFileSort(int Current, int Column)
{
    const int current = StoredFileSort(Current);
    return Column == qAbs(current) ? -current : Column;
}

bool FolderWithin(const QString &Folder, const QString &Root)
{
    const QString root = NoTrailingSlash(Root);
    const QString folder = NoTrailingSlash(Folder);
    // An empty root or "/" holds everything. Otherwise "/www2" fails because it does not start
    // with "/www/".
    if (root.isEmpty() || root == u"/")
        return true;
    return folder == root || folder.startsWith(root + u'/');
}

bool FolderShownInTree(const QString &Folder, const QString &TreeRoot)
{
    return TreeRoot.isEmpty() || TreeRoot == u"Desktop" || FolderWithin(Folder, TreeRoot);
}

bool IsPanelImageExtension(const QString &Path)
{
    const QString ext = UpperExtension(Path);
    return ext == u".JPG" || ext == u".GIF" || ext == u".BMP" || ext == u".PNG";
}

bool DocTypeTakesImages(int DocType)
{
    switch (DocType) {
    case 1: case 3: case 9: case 10: case 13: case 14: case 19: case 20: case 22:
        return true;
    default:
        return false;
    }
}

bool DocTypeIsMarkup(int DocType)
{
    switch (DocType) {
    case 1: case 9: case 10: case 13: case 14: case 21: case 22:
        return true;
    default:
        return false;
    }
}

TPanelInsertText ImageReferenceText(const QString &Rel, bool CssCode, int Width, int Height, bool Xhtml)
{
    if (CssCode)
        return {QStringLiteral("url(") + Rel + u')', false};
    QString tag = QStringLiteral("<img src=") + Quoted(Rel);
    // Width 32 and Height 16 in XHTML give <img src="a.png" width="32" height="16" alt="" />; with
    // either value negative the size attributes are left out.
    if (Width >= 0 && Height >= 0)
        tag += QStringLiteral(" width=") + Quoted(QString::number(Width)) + QStringLiteral(" height=")
               + Quoted(QString::number(Height));
    tag += QStringLiteral(" alt=\"\"") + EmptyElementEnd(Xhtml);
    return {tag, true};
}

TPanelInsertText LocalDropText(const QString &Path, bool IsFile, int DocType, const QString &Rel, bool CssCode,
                               int Width, int Height, bool Xhtml)
{
    const QString ext = UpperExtension(Path);
    // Only the image case needs IsFile; a folder named like a stylesheet or script still gets a
    // link or script tag.
    if (IsFile && DocTypeTakesImages(DocType) && IsPanelImageExtension(Path))
        return ImageReferenceText(Rel, CssCode, Width, Height, Xhtml);
    if (DocTypeIsMarkup(DocType) && ext == u".CSS")
        return {QStringLiteral("<link rel=\"stylesheet\" href=") + Quoted(Rel) + QStringLiteral(" type=\"text/css\"")
                    + EmptyElementEnd(Xhtml),
                true};
    if (DocTypeIsMarkup(DocType) && ext == u".JS")
        return {QStringLiteral("<script src=") + Quoted(Rel)
                    + (Xhtml ? QStringLiteral(" type=\"text/javascript\"") : QString()) + QStringLiteral("></script>"),
                true};
    return {Rel, false};
}

TPanelInsertText RemoteDropText(const QString &Name, int DocType, const QString &Rel, bool CssCode, int Width,
                                int Height, bool Xhtml)
{
    if (DocTypeTakesImages(DocType) && IsPanelImageExtension(Name))
        return ImageReferenceText(Rel, CssCode, Width, Height, Xhtml);
    return {Rel, false};
}

QString FilexDefaultLocalFolder(const QString &ProjectRoot, const QString &ProjectRemoteDir,
                                const QString &CurrentRemoteDir)
{
    // Example: root "/home/p/", remote base "/www" and current "/www/img/a" leave the rest
    // "img/a", giving "/home/p/img/a/". Any "." or ".." part falls back to the bare root.
    if (ProjectRoot.isEmpty())
        return QString();
    QString result = NoTrailingSlash(ProjectRoot);
    if (result != u"/")
        result += u'/';
    const QString base = NoTrailingSlash(ProjectRemoteDir);
    const QString current = NoTrailingSlash(CurrentRemoteDir);
    if (base.isEmpty() || current.isEmpty() || !FolderWithin(current, base))
        return result;
    // With a base of "/", the whole current folder is the rest, because cutting one character
    // would take away only the leading slash.
    QString rest = base == u"/" ? current : current.mid(base.size());
    while (rest.startsWith(u'/'))
        rest.remove(0, 1);
    if (rest.isEmpty())
        return result;
    const QStringList parts = rest.split(u'/', Qt::SkipEmptyParts);
    for (const QString &p : parts)
        if (p == u"." || p == u"..")
            return result;
    return result + parts.join(u'/') + u'/';
}
