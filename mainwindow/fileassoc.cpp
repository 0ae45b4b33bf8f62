/*
 * Reads and changes the desktop's default-application settings following the XDG mimeapps.list
 * rules, for the extensions the program offers. FillAssociationList turns the comma-separated
 * Associations setting into rows, each marked checked when the first list naming a default for the
 * extension's MIME type names this program's desktop id. ApplyFileAssociations stores the rows'
 * extensions and starts a separate program (or StartAssociationProgramHook) with the arguments
 * "Vellumo EXT=Type" or "EXT=0". RunAssociationTool carries those arguments out in that program.
 * It edits the user's mimeapps.list text through UpdateMimeAppsText, writes a shared-mime-info
 * package for each extension the MIME database does not know, runs update-mime-database and
 * creates a desktop entry when one is missing.
 */
#include "fileassoc.h"

#include "constants.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QProcess>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStandardPaths>

namespace {

// A header is compared after trimming, and must match this text exactly.
const QString DefaultSection = QStringLiteral("[Default Applications]");

QString DesktopId() { return QString::fromUtf16(AssocDesktopId); }

// A missing or unreadable file reads as empty text, which is treated the same as an empty list.
QString ReadText(const QString &FileName)
{
    QFile f(FileName);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll());
}

bool WriteAtomically(const QString &FileName, const QByteArray &Data, QStringList *Errors)
{
    // Parent folders are created first. QSaveFile replaces the target only on commit, and a short
    // write counts as a failure.
    QDir().mkpath(QFileInfo(FileName).absolutePath());
    QSaveFile f(FileName);
    if (f.open(QIODevice::WriteOnly) && f.write(Data) == Data.size() && f.commit())
        return true;
    if (Errors)
        *Errors << QStringLiteral("Cannot write %1: %2").arg(FileName, f.errorString());
    return false;
}

QString UserConfigHome() { return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation); }
QString UserDataHome() { return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation); }

// The lists the XDG rules consult, the user's first.
QStringList MimeAppsLists()
{
    // Within each data folder, mimeapps.list comes before defaults.list.
    QStringList files;
    for (const QString &d : QStandardPaths::standardLocations(QStandardPaths::GenericConfigLocation))
        files << d + QStringLiteral("/mimeapps.list");
    for (const QString &d : QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation)) {
        files << d + QStringLiteral("/applications/mimeapps.list");
        files << d + QStringLiteral("/applications/defaults.list");
    }
    return files;
}

// Any line starting with '[' after trimming ends the current section, whatever its name.
bool IsSectionHeader(const QString &Line) { return Line.trimmed().startsWith(u'['); }

} // namespace

// When set, it receives the program path and arguments in place of a detached process.
std::function<void(const QString &Program, const QStringList &Arguments)> StartAssociationProgramHook;

bool IsValidAssociationExtension(const QString &Text)
{
    // One or more letters, digits, '+', '_' or '-': an empty text, a dot or a slash is rejected,
    // so the extension cannot change the package file's folder or suffix.
    static const QRegularExpression valid(QStringLiteral("^[\\p{L}\\p{N}+_-]+$"));
    return valid.match(Text).hasMatch();
}

QString AssociationTypeName(const QString &Extension)
{
    QString name;
    // The loop does not stop at a match, so the last type with SeparateAssoc that lists the
    // extension supplies the name. Matching is case-insensitive, so "HTM" matches "htm".
    for (const TSupportedFileType &t : SupportedFileTypes) {
        if (!t.SeparateAssoc)
            continue;
        for (const QString &e : t.Extensions.split(u','))
            if (e.trimmed().compare(Extension, Qt::CaseInsensitive) == 0)
                name = t.Name;
    }
    return name.isEmpty() ? QStringLiteral("Document") : name;
}

QStringList AssociationArguments(const QList<TAssocRow> &Rows)
{
    // The first argument is the product name, which becomes the desktop entry's Name. Rows HTML
    // (checked) and CSS (unchecked) give "Vellumo", "HTML=<type name>" and "CSS=0".
    QStringList args{QStringLiteral("Vellumo")};
    for (const TAssocRow &r : Rows)
        args << r.Extension + u'=' + (r.Checked ? AssociationTypeName(r.Extension) : QStringLiteral("0"));
    return args;
}

QList<TAssocRow> FillAssociationList()
{
    QList<TAssocRow> rows;
    for (const QString &e : Associations.split(u',', Qt::SkipEmptyParts)) {
        const QString ext = e.trimmed();
        // Extensions are upper-cased for display; each row's check mark comes from the current
        // mimeapps lists.
        if (!ext.isEmpty())
            rows << TAssocRow{ext.toUpper(), IsExtensionAssociated(ext)};
    }
    return rows;
}

QString AssociationProgramPath()
{
    return QCoreApplication::applicationDirPath() + u'/' + QString::fromUtf16(AssocProgramName);
}

void ApplyFileAssociations(const QList<TAssocRow> &Rows)
{
    QStringList exts;
    for (const TAssocRow &r : Rows)
        exts << r.Extension;
    // Every row's extension is stored, checked or not, so an unchecked extension stays offered in
    // the list.
    Associations = exts.join(u',');
    const QStringList args = AssociationArguments(Rows);
    // The program is started without waiting, so its exit code and errors are not seen here.
    if (StartAssociationProgramHook)
        StartAssociationProgramHook(AssociationProgramPath(), args);
    else
        QProcess::startDetached(AssociationProgramPath(), args);
}

QString KnownMimeTypeForExtension(const QString &Extension)
{
    if (Extension.isEmpty())
        return {};
    // Qt's MIME database is asked about a made-up "file.<ext>" name, and the first type it matches
    // is used; an empty extension yields no type.
    const QList<QMimeType> types = QMimeDatabase().mimeTypesForFileName(QStringLiteral("file.") + Extension.toLower());
    return types.isEmpty() ? QString() : types.first().name();
}

QString AssociationMimeType(const QString &Extension)
{
    const QString known = KnownMimeTypeForExtension(Extension);
    // Unknown extensions get a private type, so "foo" becomes "application/x-vellumo-foo", the
    // same type RunAssociationTool registers.
    return known.isEmpty() ? QStringLiteral("application/x-vellumo-") + Extension.toLower() : known;
}

QString DefaultApplicationIn(const QString &MimeAppsText, const QString &MimeType)
{
    bool inSection = false;
    for (const QString &raw : MimeAppsText.split(u'\n')) {
        const QString line = raw.trimmed();
        // Every header re-evaluates inSection, so a later section with the same header is searched
        // too.
        if (IsSectionHeader(line)) {
            inSection = line == DefaultSection;
            continue;
        }
        if (!inSection)
            continue;
        const qsizetype p = line.indexOf(u'=');
        if (p < 0 || line.left(p).trimmed() != MimeType)
            continue;
        // The first non-empty id of the first entry for the type is the answer. An entry whose ids
        // are all empty yields empty and ends the search in this text.
        for (const QString &id : line.mid(p + 1).split(u';'))
            if (!id.trimmed().isEmpty())
                return id.trimmed();
        return {};
    }
    return {};
}

QString UpdateMimeAppsText(const QString &MimeAppsText, const QString &MimeType, const QString &DesktopId, bool Set)
{
    QStringList lines = MimeAppsText.isEmpty() ? QStringList() : MimeAppsText.split(u'\n');
    // The empty item produced by a final newline is dropped; the result always ends with one
    // newline unless it is empty.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    int sectionStart = -1, sectionEnd = -1, entry = -1;
    // Finds the first "[Default Applications]" section, the header that ends it and its first
    // entry for MimeType; later sections are not searched.
    for (int i = 0; i < lines.size(); ++i) {
        const QString line = lines.at(i).trimmed();
        if (IsSectionHeader(line)) {
            if (sectionStart >= 0 && sectionEnd < 0)
                sectionEnd = i;
            if (line == DefaultSection && sectionStart < 0)
                sectionStart = i;
            continue;
        }
        if (sectionStart >= 0 && sectionEnd < 0) {
            const qsizetype p = line.indexOf(u'=');
            if (p >= 0 && line.left(p).trimmed() == MimeType && entry < 0)
                entry = i;
        }
    }
    if (sectionStart >= 0 && sectionEnd < 0)
        sectionEnd = int(lines.size());
    if (Set) {
        const QString newLine = MimeType + u'=' + DesktopId + u';';
        if (entry >= 0) {
            // The whole line is replaced, so other ids go: "text/html=a.desktop;b.desktop;"
            // becomes "text/html=<id>;".
            lines[entry] = newLine;
        } else if (sectionStart >= 0) {
            int at = sectionEnd;
            // The new entry goes before the blank lines that end the section, keeping them as the
            // separator before the next header.
            while (at > sectionStart + 1 && lines.at(at - 1).trimmed().isEmpty())
                --at;
            lines.insert(at, newLine);
        } else {
            // A new section is appended at the end, after a blank line when the text does not
            // already end with one.
            if (!lines.isEmpty() && !lines.last().trimmed().isEmpty())
                lines << QString();
            lines << DefaultSection << newLine;
        }
    } else if (entry >= 0) {
        const QString line = lines.at(entry);
        const qsizetype p = line.indexOf(u'=');
        QStringList ids;
        // Only DesktopId is taken out: "t=a;<id>;" becomes "t=a;", and a line left with no id is
        // removed. Without an entry, nothing changes.
        for (const QString &id : line.mid(p + 1).split(u';'))
            if (!id.trimmed().isEmpty() && id.trimmed() != DesktopId)
                ids << id.trimmed();
        if (ids.isEmpty())
            lines.removeAt(entry);
        else
            lines[entry] = line.left(p + 1) + ids.join(u';') + u';';
    }
    return lines.isEmpty() ? QString() : lines.join(u'\n') + u'\n';
}

bool IsExtensionAssociated(const QString &Extension)
{
    if (Extension.trimmed().isEmpty())
        return false;
    const QString type = AssociationMimeType(Extension.trimmed());
    // The first list that names any default decides, the user's own first; one naming another
    // program makes the answer false, and later lists are not read.
    for (const QString &file : MimeAppsLists()) {
        const QString app = DefaultApplicationIn(ReadText(file), type);
        if (!app.isEmpty())
            return app == DesktopId();
    }
    return false;
}

int RunAssociationTool(const QStringList &Arguments, QStringList *Errors)
{
    // Exit codes: 2 for a missing product name, 1 for any other failure, 0 when every item
    // succeeded.
    if (Arguments.isEmpty() || Arguments.first().isEmpty()) {
        if (Errors)
            *Errors << QStringLiteral("Usage: vellumo-assoc PRODUCT EXT=Type|EXT=0 ...");
        return 2;
    }
    const QString configHome = UserConfigHome(), dataHome = UserDataHome();
    if (configHome.isEmpty() || dataHome.isEmpty()) {
        if (Errors)
            *Errors << QStringLiteral("No user configuration or data folder.");
        return 1;
    }
    const QString listFile = configHome + QStringLiteral("/mimeapps.list");
    QString text = ReadText(listFile);
    const QString original = text;
    bool ok = true, needDesktop = false, newPackages = false;
    for (int i = 1; i < Arguments.size(); ++i) {
        const QString item = Arguments.at(i);
        const qsizetype p = item.indexOf(u'=');
        // p > 0 requires a name before '='; the extension is lower-cased so the package file and
        // glob use one spelling.
        const QString ext = p > 0 ? item.left(p).trimmed().toLower() : QString();
        const QString value = p > 0 ? item.mid(p + 1).trimmed() : QString();
        if (!IsValidAssociationExtension(ext) || value.isEmpty()) {
            if (Errors)
                *Errors << QStringLiteral("Ignored: %1").arg(item);
            ok = false;
            continue;
        }
        QString type = KnownMimeTypeForExtension(ext);
        // "0" only removes this program from the type's default entry; any package file written
        // earlier is left in place.
        if (value == u"0") {
            if (type.isEmpty())
                type = AssociationMimeType(ext);
            text = UpdateMimeAppsText(text, type, DesktopId(), false);
            continue;
        }
        if (type.isEmpty()) {
            type = AssociationMimeType(ext);
            const QString package = dataHome + QStringLiteral("/mime/packages/vellumo-") + ext + QStringLiteral(".xml");
            const QString xml = QStringLiteral(
                                    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                    "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
                                    "  <mime-type type=\"%1\">\n"
                                    "    <comment>%2 document</comment>\n"
                                    "    <glob pattern=\"*.%3\"/>\n"
                                    "  </mime-type>\n"
                                    "</mime-info>\n")
                                    .arg(type, value.toHtmlEscaped(), ext);
            // The package is rewritten only when its text differs, so unchanged packages do not
            // trigger update-mime-database.
            if (ReadText(package) != xml) {
                if (WriteAtomically(package, xml.toUtf8(), Errors))
                    newPackages = true;
                else
                    ok = false;
            }
        }
        text = UpdateMimeAppsText(text, type, DesktopId(), true);
        needDesktop = true;
    }
    if (newPackages) {
        QProcess p;
        // The database is rebuilt once after every item, and the wait lasts up to 60 seconds; a
        // time-out, crash or non-zero exit is a failure.
        p.start(QStringLiteral("update-mime-database"), {dataHome + QStringLiteral("/mime")});
        if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
            if (Errors)
                *Errors << QStringLiteral("update-mime-database failed");
            ok = false;
        }
    }
    if (needDesktop) {
        const QString desktop = dataHome + QStringLiteral("/applications/") + DesktopId();
        // An existing desktop entry is left as it is. A program path that contains a space is
        // quoted in Exec, and %F passes every selected file.
        if (!QFileInfo::exists(desktop)) {
            const QString program = QCoreApplication::applicationDirPath() + QStringLiteral("/vellumo");
            const QString entry = QStringLiteral("[Desktop Entry]\n"
                                                 "Type=Application\n"
                                                 "Name=%1\n"
                                                 "GenericName=Code Editor\n"
                                                 "Exec=%2 %F\n"
                                                 "Terminal=false\n"
                                                 "Categories=Development;TextEditor;\n")
                                      .arg(Arguments.first(), program.contains(u' ') ? u'"' + program + u'"' : program);
            if (!WriteAtomically(desktop, entry.toUtf8(), Errors))
                ok = false;
        }
    }
    // The list is written only when its text changed, so a run that changes nothing leaves the
    // file untouched.
    if (text != original && !WriteAtomically(listFile, text.toUtf8(), Errors))
        ok = false;
    return ok ? 0 : 1;
}
