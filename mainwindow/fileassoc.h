#pragma once
// File associations: the Associations page's rows (extensions offered by the
// setting Associations, each checked while this program opens it), the
// command line handed to the association program "vellumo-assoc", and that
// program's work on the desktop's MIME data.
//
// The desktop side follows the XDG rules: an extension's MIME type comes
// from the shared MIME database; an extension without one gets a user
// package "$XDG_DATA_HOME/mime/packages/vellumo-<ext>.xml" declaring
// "application/x-vellumo-<ext>". The type's default application is set in
// "$XDG_CONFIG_HOME/mimeapps.list" ([Default Applications]) to
// "vellumo.desktop", written to "$XDG_DATA_HOME/applications" when missing.
// Only the user's folders are ever written, each file atomically.
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

struct TAssocRow
{
    QString Extension; // as shown: upper case
    bool Checked = false;
};

inline constexpr char16_t AssocDesktopId[] = u"vellumo.desktop";
inline constexpr char16_t AssocProgramName[] = u"vellumo-assoc";

// The rows of the Associations page: every extension of Associations in
// upper case, checked by IsExtensionAssociated.
QList<TAssocRow> FillAssociationList();
// Whether the default application of the extension's type, looked up the
// XDG way (the user's lists, then the system's), is vellumo.desktop. An
// empty extension is never associated.
bool IsExtensionAssociated(const QString &Extension);
// "&Add" accepts an extension made of letters, digits, "+", "-" and "_".
bool IsValidAssociationExtension(const QString &Text);

// The type name a checked extension is registered with: the last file type
// with SeparateAssoc whose extensions hold it, else "Document".
QString AssociationTypeName(const QString &Extension);
// The association program's arguments: "Vellumo", then "EXT=Type" for a
// checked row or "EXT=0" for an unchecked one, in row order.
QStringList AssociationArguments(const QList<TAssocRow> &Rows);

// Stores the rows' extensions (joined by ",") in Associations and starts the
// association program from the program's folder without waiting.
void ApplyFileAssociations(const QList<TAssocRow> &Rows);
// Starts a program detached. Default: QProcess::startDetached.
extern std::function<void(const QString &Program, const QStringList &Arguments)> StartAssociationProgramHook;
// The association program's path: beside the running program.
QString AssociationProgramPath();

// ---- the association program's work ----

// The MIME type the desktop gives files "*.ext"; empty when it knows none.
QString KnownMimeTypeForExtension(const QString &Extension);
// The type this program registers for Extension: the known type, else
// "application/x-vellumo-<ext>" (lower case).
QString AssociationMimeType(const QString &Extension);
// Runs the association program on its arguments (without the program
// name): the product name, then "EXT=Type" or "EXT=0" items. Returns 0 on
// success, 1 when some file could not be written (the others are still
// done), 2 for a bad command line. Messages go to Errors.
int RunAssociationTool(const QStringList &Arguments, QStringList *Errors = nullptr);
// The default application id of MimeType in one mimeapps.list text; empty
// when it names none.
QString DefaultApplicationIn(const QString &MimeAppsText, const QString &MimeType);
// MimeAppsText with the [Default Applications] entry of MimeType set to
// DesktopId (Set) or, when it is DesktopId, removed (!Set); every other line
// is kept as it was.
QString UpdateMimeAppsText(const QString &MimeAppsText, const QString &MimeType, const QString &DesktopId, bool Set);
