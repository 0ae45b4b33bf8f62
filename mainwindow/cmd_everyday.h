#pragma once
// The everyday command handlers of the main menu (file, edit, search,
// bookmarks, view, macros and user tools), written without widgets: each
// handler works through the prompt service of the documents
// (DocumentPrompt) and through TEverydayServices, which the main window fills
// from its document manager and editors. Tests fill it with fakes.
//
// Positions: QPoint x = 0-based character in the line, y = 0-based line.
// Flat text positions are 0-based offsets into the whole text.
#include <QHash>
#include <QPoint>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class TDataActions;

// ---------------------------------------------------------------------------
// Starting programs and files (no shell is ever involved)

// Messages of a failed start.
inline constexpr char16_t MsgFileNotFound[] = u"File %s not found.";
inline constexpr char16_t MsgPathNotFound[] = u"Path %s not found.";
inline constexpr char16_t MsgNoAssociation[] = u"No application is associated with this file type.";
inline constexpr char16_t MsgCanNotRun[] = u"Can not run specified command.";

struct TShellServices
{
    // Starts Program with Arguments in WorkDir, detached. Default:
    // QProcess::startDetached.
    std::function<bool(const QString &Program, const QStringList &Arguments, const QString &WorkDir)> StartDetached;
    // The default application of a file's MIME type ("xdg-mime query
    // default"); empty when none. Default: runs xdg-mime.
    std::function<QString(const QString &FileName)> DefaultApplication;
};
TShellServices &ShellServices();

// Opens Target: a program (a path, or a name found on PATH) starts with
// Arguments; a file, a folder or an http, https, mailto or file URL goes to
// xdg-open. Any failure is shown through the prompt service and false is
// returned. Targets of other URL schemes are refused.
bool ShellOpenReportErrors(const QString &Target, const QStringList &Arguments = {},
                           const QString &WorkDir = QString());

// Splits Params into arguments (quotes group, no shell), then replaces the
// placeholders inside each argument, case-insensitively, longest name first.
// Values maps placeholder names (for example "%file") to their text.
QStringList ToolArguments(const QString &Params, const QHash<QString, QString> &Values);

// ---------------------------------------------------------------------------
// Services the handlers use

struct TEverydayDocument
{
    QString FileName;          // "*..." for an untitled document
    bool Modified = false;
    bool Remote = false;       // opened from a remote site
};

struct TEverydayServices
{
    // The active document; nullopt without one. Default: none.
    std::function<std::optional<TEverydayDocument>()> ActiveDocument;
    // Saves the active document under its name (false when cancelled or
    // failed). Default: false.
    std::function<bool()> SaveActive;
    // Save As for the active document. Default: false.
    std::function<bool()> SaveActiveAs;
    // Writes a temporary copy of the active document (or of the open
    // document named FileName) and returns its name; empty on failure.
    // Default: empty.
    std::function<QString(const QString &FileName)> SaveTempCopy;
    // Compare dialog: the other file chosen for File1; empty when cancelled.
    // Default: empty.
    std::function<QString(const QString &File1)> ChooseCompareFile;
    // True when FileName names an open document. Default: false.
    std::function<bool(const QString &FileName)> IsOpenDocument;
    // The system beep. Default: nothing (counted in BeepCount).
    std::function<void()> Beep;
    int BeepCount = 0;
};
TEverydayServices &EverydayServices();

// ---------------------------------------------------------------------------
// Messages

inline constexpr char16_t MsgNoOpenFilesForTool[] =
    u"Can not launch external tool, because this tool expects a file as a parameter, but there are no open files.";
inline constexpr char16_t MsgMustSaveForTool[] =
    u"The document must be saved before performing this action.\r\n\r\nWould you like to save it now?";
inline constexpr char16_t MsgSaveChangedForTool[] =
    u"Document has changed.\r\n\r\nWould you like to save it and use the new version?";
inline constexpr char16_t MsgNoDiffTool[] =
    u"You must first specify an external file comparison tool in Preferences.";
inline constexpr char16_t MsgSaveBeforeCompare[] =
    u"You must save this file before you can compare it with other files.\r\n\r\nWould you like to save it now?";
inline constexpr char16_t MsgChangedBeforeCompare[] =
    u"The document has changed since the last save. You must save the changes before you can compare it with "
    u"other files.\r\n\r\nSave changes and continue?";
inline constexpr char16_t MsgMacroNameTaken[] =
    u"A macro with the specified name already exists. Please enter a different name.";

// ---------------------------------------------------------------------------
// User tools and Compare With

// Runs a user tool: Program with Params, "%file" the active document's full
// name and "%dir" its folder with a trailing separator. Without a document a
// parameter naming either placeholder shows the no-open-files message. An
// untitled document must be saved first; a modified one may be. The tool
// starts in the document's folder, else in the home folder. Returns true when
// it started.
bool RunExternalTool(const QString &Program, const QString &Params);

// Compare With: DiffPath with "%file1" / "%file2". An untitled or remote
// document is compared through a temporary copy without a save question; a
// modified local file is asked to save first.
bool CompareWithOtherFile(const QString &DiffPath);

// Saves after a played macro: an untitled document (name empty or "*...")
// runs Save As, a named one is saved under its name.
bool SaveAfterMacro();

// ---------------------------------------------------------------------------
// Bookmarks (the ten numbered bookmarks of a text source)

struct TBookmarkAccess
{
    std::function<QPoint()> Caret;
    std::function<QPoint()> DocumentEnd;                 // end of the last line
    std::function<bool(int Number, QPoint &Pos)> Find;   // false when not set
    std::function<void(int Number, QPoint Pos)> Set;
    std::function<void(int Number)> Clear;
    std::function<void(int Number)> GoTo;
    std::function<void()> Refresh;                       // every editor sharing the source
};

// Toggle Bookmark: clears the caret line's bookmark, else sets the lowest
// free number at the caret; with all ten set it beeps and changes nothing.
// Returns the number set or cleared, -1 when it beeped.
int ToggleBookmark(const TBookmarkAccess &B);
// Nearest bookmark after (Before false) or before Point; -1 when none.
int NearestBookmark(const TBookmarkAccess &B, QPoint Point, bool Before);
// Next / Previous Bookmark, wrapping at the document's ends. Returns the
// number it went to, -1 when none.
int GoToNextBookmark(const TBookmarkAccess &B, bool Backward);
// The bookmark menu mode: 1 once the "Toggle Bookmarks" sub-menu opened,
// 2 once "Goto Bookmarks" opened, 0 before either did.
extern int BookmarkMenuMode;
// The numbered bookmark commands by the bookmark menu mode (1 toggle,
// 2 go to, 0 nothing).
void NumberedBookmark(const TBookmarkAccess &B, int Mode, int Number);

// ---------------------------------------------------------------------------
// Edit helpers

// Match Bracket on the flat Text with the caret at CaretPos: the target caret
// position, or -1. In a PHP document (IsPhp) "<?" / "<?php" under the caret
// go to the next "?>", "?>" goes back to the "<?" before it; otherwise the
// bracket after the caret, else the one before it, jumps to its match.
int MatchBracketTarget(const QString &Text, int CaretPos, bool IsPhp);

// Toggle Case: all lower case -> Capitalised, all upper case -> lower case,
// anything else (capitalised or mixed) -> UPPER.
QString NextCaseForm(const QString &Text);

// Binds the everyday handlers the core can run by itself (user tools and
// Compare With).
// DiffPath and the external-programs list are read when a command runs.
void RegisterEverydayCommands(TDataActions &Actions, std::function<QString()> DiffPath,
                              std::function<QString(const QString &ToolId)> ToolEntry);

// ---------------------------------------------------------------------------
// View options

// The view options and the settings they flip: "ActWordWrap" WordWrap,
// "ActURL" ClickableURL, "ActHiddenCharacters" HiddenCharacters,
// "ActCodeCollapse" CodeCollapse, "ActCodeCollapse2" CodeCollapse2,
// "ActMinimap" MiniMap, "ActAutoSpellCheck" SpellAutoCheck, "ActBlockSelect"
// the block-select switch of the run (BlockSelectionSwitch, never stored).
bool *ViewOptionSetting(const QString &ActionName);
// Flips the option, checks the action by the new value and applies it
// (Apply with the action's name). The two code-collapse modes exclude each
// other: turning one on first turns the other off.
void ToggleViewOption(TDataActions &Actions, const QString &ActionName,
                      const std::function<void(const QString &ActionName)> &Apply);
// Binds the view options to ToggleViewOption with Apply.
void RegisterViewOptions(TDataActions &Actions, std::function<void(const QString &ActionName)> Apply);
