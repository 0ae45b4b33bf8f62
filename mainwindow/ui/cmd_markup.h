#pragma once
// The HTML commands of the action module: tags inserted or wrapped at the
// caret of the active document in the user's tag case, bare tags while
// Shift is held, headings and lists (Markdown aware), script blocks,
// stamps, line breaks, the head-section tags, and the tag selection and
// tag-case commands. A command whose tag dialog is not installed does
// nothing (the program shows such commands disabled until the dialogs come).
// Without an active document every command does nothing.

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>

class TDataActions;
class TEasyEdit;

// The clock of the date and time stamps. Default: the local time now.
extern std::function<QDateTime()> MarkupClockHook;
// Asks one line of text (caption, prompt, in/out value); false when
// cancelled. Default: a modal input box over the active window.
extern std::function<bool(const QString &Caption, const QString &Prompt, QString &Value)> MarkupInputHook;

// The tag dialogs of the web tools.
enum class TTagDialog {
    Hyperlink, Image, Line, List, Table, Cell, Form, TextBox, TextArea, CheckBox, RadioButton, ListBox, Button,
    FormImage, Hidden, Frameset, Frame, Base, IFrame, UserMeta, SysMeta, MetaRefresh
};
// A tag dialog's answer: Code 0 cancelled, 2 insert, 3 wrap, 4 new document,
// 5 replace the text, 6 replace the tag's attributes (TextA the new tag's
// attributes as a tag text, TextB a tag text of the attributes to remove),
// 7 attributes and content. TextC: the new tag name (list and cell), the
// link (image: its tag text, then after CR LF the link attributes to
// remove).
struct TTagDialogAnswer
{
    int Code = 0;
    QString TextA, TextB, TextC;
};
// Runs a tag dialog on the attribute text (one name=value line each, CR LF
// ended) and applies its answer itself. Default: none (the command does
// nothing).
extern std::function<void(TTagDialog Dialog, bool Edit, const QString &Attributes)> RunAppDataExtensionHook;
// Runs a tag dialog and returns its answer for the command to apply.
// Default: none.
extern std::function<TTagDialogAnswer(TTagDialog Dialog, bool Edit, const QString &Attributes)>
    CallAppDataExtensionHook;
// The meta viewport dialog: the tag to put into the head; false when
// cancelled. Default: none.
extern std::function<bool(QString &Tag, bool Xhtml)> ShowMetaViewportDialogHook;

// The new href of an edited link keeps the extra parameters of an old
// "mailto:" address: every parameter of the old query except "subject" and
// those the new address has, appended with "?" or "&" as needed. Other
// addresses come back unchanged.
QString KeepMailParameters(const QString &OldHref, const QString &NewHref);

// The folder the asset pickers (scripts, style sheets, imports) start in;
// each pick makes the chosen file's folder the new one. Empty: the active
// document's folder.
extern QString AssetsBrowseDir;
// Makes Folder the assets-browse folder and stores it for the current
// project (StoreProjectBrowseFolderHook).
void SetAssetsBrowseDir(const QString &Folder);
// Stores the folder as the current project's "BrowseFolder". Installed by
// the projects; default: nothing is stored.
extern std::function<void(const QString &Folder)> StoreProjectBrowseFolderHook;
// Picks an existing file (caption, filter in the form "Name (*.a *.b);;...",
// start folder); empty when cancelled. Default: the system's open dialog.
extern std::function<QString(const QString &Caption, const QString &Filter, const QString &Folder)> MarkupOpenFileHook;
// Picks an asset with MarkupOpenFileHook starting in AssetsBrowseDir and
// remembers the file's folder; empty when cancelled.
QString PickAssetFile(const QString &Caption, const QString &Filter);

// The tag around the caret of an editor (not a closing tag).
struct TTagAtCaret
{
    bool Found = false;
    QString Name;          // lower case
    int Start = 0;         // 0-based offset of "<" (CR LF counting two)
    int End = 0;           // 0-based offset of ">"
    QStringList Params;    // name=value as written
    QString AttributeText; // name=value CR LF each
    // An attribute's value without its quotes (name compared without case).
    QString Value(const QString &Attribute) const;
};
TTagAtCaret TagAtCaret(TEasyEdit &E);

// File relative to the active document's folder, "/" separators; File
// itself without a titled active document.
QString DocumentRelativePath(const QString &File);

// The feature name of an action: its caption without "&" and "...".
QString FeatureNameOfCaption(const QString &Caption);

// Whether Shift+Space and Shift+Enter (Space and Break) type a blank and a
// line break instead of "&nbsp;" and "<br>": in JavaScript documents and
// with the caret in script (code kind 4) or PHP code (6).
bool TypesPlainKeys(int DocType, int CodeKind);

// Gives the HTML and script-markup actions of Actions their handlers.
void BindMarkupCommands(TDataActions &Actions);
