#pragma once
// The AI change preview as the rest of the assistant sees it: the modal
// consent window for a whole file an AI tool or a coding agent wants to
// write (ShowAIChangePreview), and the text rules of the window and of its
// diff page, kept apart from the widgets so they can be checked alone.
//
// The window itself (TfmAIPreview) lives in ai_ui, which installs
// AIChangePreviewHooks at start-up; callers in ai_core and ai_ui alike call
// ShowAIChangePreview.
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <functional>

class TfmAIPreview;
class TEasyEditorParser;

// Modal results of the preview window.
inline constexpr int mrPreviewOK = 1;     // accepted
inline constexpr int mrPreviewCancel = 2; // cancelled or closed
inline constexpr int mrPreviewAbort = 3;  // denied with a message
inline constexpr int mrPreviewNo = 7;     // denied

// Answers of ShowAIChangePreview.
inline constexpr int AIPreviewAccepted = 0;
inline constexpr int AIPreviewDenied = 1;
inline constexpr int AIPreviewDeniedWithMessage = 2;

// Receives the window just before it is shown modally and null right after
// it closed (the agent servers close an open review from outside with it).
using TAIPreviewFormHook = std::function<void(TfmAIPreview *Form)>;

struct TAIChangePreviewHooks
{
    // The whole file-mode dialog (see ShowAIChangePreview).
    std::function<int(const QString &DisplayName, const QString &OldText, const QString &NewText,
                      bool HideDenyWithMessage, const TAIPreviewFormHook &Hook, QString &UserMessage,
                      QString &FinalText, bool IsNewFile)>
        Show;
    // Ends a shown window with a modal result (mrPreviewNo: rejected).
    std::function<void(TfmAIPreview *Form, int ModalResult)> EndWith;
};
extern TAIChangePreviewHooks AIChangePreviewHooks;

// The file-mode consent window for a proposed file: DisplayName is the
// file's name as the caption shows it (its extension picks the
// highlighting), OldText the current content, NewText the proposal.
// Answers AIPreviewAccepted with FinalText the text as accepted (edited on
// the "Diff" tab or not; without a trailing line break when NewText had
// none), AIPreviewDenied (FinalText = NewText), or AIPreviewDeniedWithMessage
// (UserMessage the user's reason, FinalText = NewText). Without the window
// (no user interface) the answer is AIPreviewDenied.
int ShowAIChangePreview(const QString &DisplayName, const QString &OldText, const QString &NewText,
                        bool HideDenyWithMessage, const TAIPreviewFormHook &Hook, QString &UserMessage,
                        QString &FinalText, bool IsNewFile);
// Ends a shown preview window with a modal result; nothing for null.
void EndAIChangePreview(TfmAIPreview *Form, int ModalResult);

// ---- Text rules of the window

// The preview language of a document type code (file-type table): 1 and 8
// "html"; 2 and 22 "xml"; 3, 19 and 20 "css"; 4 "javascript"; 6 "perl"; 9,
// 16 and 21 "php"; 10 and 14 "asp"; 11 "sql"; 12 and 13 "ruby"; 17
// "python"; 23 "markdown"; others "".
QString PreviewLanguageForDocType(int DocType);
// The preview language of the caret's code context (codes of GetCodeData:
// 1 HTML, 3 CSS, 4 JavaScript, 6 PHP): HTML in a PHP document (type 9) is
// "php-template"; other contexts "".
QString PreviewLanguageForCodeContext(int CodeContext, int DocType);
// The extension the diff page picks its highlighting by, for a lower-cased
// language: "javascript"/"js" ".js", "php" ".php", "php-template"
// ".php-template", "css" ".css", "html" ".html", "markdown"/"md" ".md";
// another language gives, in selection mode with an active document, that
// document's extension (lower-cased, trimmed), else "." + language.
QString PreviewDiffExtension(const QString &Language, bool FileMode, const QString &ActiveFileName);
// The "do_diff" data: the left side read-only, the right side editable,
// titled for selection mode or file mode.
QString PreviewDoDiffJson(const QString &Left, const QString &Right, const QString &Extension, bool FileMode);

// A message of the diff page on its channel.
struct TDiffPageMessage
{
    QString Command;        // "AskDiffContents", "DiffContents" or another
    bool HasLines = false;  // "filetext2" was an array
    QStringList Lines;      // its string elements, in order
};
// False for a text that is not a JSON object.
bool ParseDiffPageMessage(const QString &Json, TDiffPageMessage &Message);

// True when Text ends with CR or LF.
bool EndsWithLineBreak(const QString &Text);
// Text without one trailing CR LF or LF (nothing else removed).
QString WithoutTrailingCrLfOrLf(const QString &Text);
// Text without one trailing CR LF, LF or CR.
QString WithoutTrailingLineBreak(const QString &Text);

// The style variables of the diff page: for each (language, parser) every
// style as "--<language>-<style>-text|background|bold|italic|underline|strike",
// then "--editor-font". A background equal to EditorBackground (or none)
// is "transparent".
QList<QPair<QString, QString>> PreviewStyleVariables(const QList<QPair<QString, const TEasyEditorParser *>> &Parsers,
                                                     const QString &EditorBackgroundHex, const QString &FontName);
// One script that sets the variables on the page's root element, every
// value passed as a string literal; errors in the page are swallowed.
QString PreviewStyleVariablesScript(const QList<QPair<QString, QString>> &Variables);
// The script that switches the diff page to its dark colours.
QString PreviewDarkModeScript();
