#pragma once
// The code-tool commands of the action module: CSS and JavaScript
// formatting, minifying and checking hand the active document to the web
// tools' code tools (codetoolhooks.h) when its type admits the tool; the
// reply is written back into that document (the whole text, or the block it
// came from) or its error shown. A tool that is not installed does nothing.
// Also the HTML formatter, the gradient background, the file lists, Lock
// Toolbars and the references. Without an active document the tool commands
// do nothing.
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

#include "codetoolhooks.h"

class QWidget;
class TChildForm;
class TDataActions;

// The gradient dialog ("Gradient Assistant") on a "linear-gradient(...)"
// value; false when cancelled. Default: none (the command does nothing).
extern std::function<bool(QString &Value)> ShowGradientDialogHook;

// Lists a tool's messages under Title (the output panel's job). Images, when
// given, holds the output panel's image of each message (0 information, 1
// warning, 2 error, 3 the document has errors that must be fixed); without
// them the kind is read from the message. Default: one information box with
// the messages, or a short all-clear.
extern std::function<void(const QString &Title, const QStringList &Messages, const QList<int> &Images)>
    ShowToolMessagesHook;
// Lists Messages through ShowToolMessagesHook (or its default).
void ShowToolMessages(const QString &Title, const QStringList &Messages, const QList<int> &Images = {});

// One message of CSS Check: the selector of its rule, its 1-based character
// Start in the text checked (0 for the all-clear), its type (0 error,
// 1 warning, 2 information) and text.
struct TCssCheckMessage
{
    QString Selector;
    int Start = 0;
    int Type = 0;
    QString Text;
};
// Validates Text against the CSS profile Profile (every style block of a
// page when Markup; the whole text otherwise) and gives its messages in
// document order; false when there was no CSS at all. Installed by the web
// tools; the default checks nothing (the command does nothing).
extern std::function<bool(const QString &Text, const QString &Profile, bool Markup,
                          QList<TCssCheckMessage> &Messages)>
    CssCheckHook;

// The file-list dialogs: the file to save the list to (Save) or to load;
// empty when cancelled. Default: the system's file dialogs.
extern std::function<QString(bool Save)> FileListDialogHook;

// The result handler of a tool started for Window: an error is shown;
// otherwise the text (or the block of it the tool was given) is replaced in
// one undo step, unless the window has closed or the block has changed in
// the meantime (then the reply is dropped with a message).
TToolResultHandler MakeToolResultHandler(TChildForm *Window);
// The result handler of JSHint: its JSON answer ({"errors": [{line,
// character, code, reason}]}) listed through ShowToolMessagesHook as
// "Line L, column C: [code] reason" (codes starting "E" are errors, "W"
// warnings). A reply that is not that JSON is shown as an error.
TToolResultHandler MakeJsLintResultHandler();

// Main window: every toolbar follows LockToolbars.
void ApplyToolbarLock(QWidget *MainWindow);

void BindCodeToolCommands(TDataActions &Actions);
