#pragma once
// Outside changes and reloading: the check of an activated document window
// and the reload that replaces only the lines that changed, as one step the
// user can undo, keeping the caret and the scroll position.
#include "docwindow.h"

#include <QString>

class TCustomEasyEditSource;

// Replaces the source's text by Text (a document text, see doctext.h)
// touching only the differing middle lines: equal leading and trailing lines
// (text and break) stay, the middle is selected and replaced in one edit,
// one undo step. The caret ends at the start of the replaced range. The new
// lines' own breaks are taken over. False when the texts were equal
// (nothing changed).
bool ReplaceEditorTextMinimally(TCustomEasyEditSource &Source, const QString &Text);

// Puts a re-read text into a document window:
//  1. the view state (caret, first visible line and column) is remembered;
//  2. when the file FName exists, this window's FAge := its age;
//  3. when the document text differs from Text: a line longer than
//     1,000,000 characters switches word wrap off (status message "Word wrap
//     was turned off for this file because it contains a very long line."
//     of kind 1 when the WordWrap setting is on and not Silent); then the
//     minimal replacement (Minimal) or the whole text is set (no undo);
//  4. Modified: the source is marked modified, FlagIsDirty true; otherwise
//     the source is marked saved (save point) and the tab captions refresh;
//  5. the caret goes back to its line (to the line's end when shorter) when
//     that line still exists, and the scroll position likewise;
//  6. unless Silent: status modified mark and text length, command states,
//     the window is shown.
void ReloadDocumentText(IDocumentWindow &Window, const QString &Text, bool Modified, bool Minimal, bool Silent);

// The message of step 3 above.
QString HugeLineWordWrapMessage();

// What the check of an activated window decided.
enum class TOutsideChangeAction : uint8_t {
    None,        // no change, or the file could not be read
    AcceptedAge, // the file's text equals the document: only the age was taken over
    Reloaded,    // the file was loaded into the document
    Declined,    // modified document, the user (or OnChanged) kept it: not checked again until saved or reloaded
};

// The deferred check of an activated window (run by the main window's
// TmpTimer through the window's OnActivateTimer): when
// FileChangedOutside(FName, FAge, not Modified) and the file can be read:
// equal text -> all views take the file's age; unmodified document ->
// reload; modified -> all views' ages cleared, then OnChanged 1 reloads,
// OnChanged 0 asks "Another application has updated file\r\n%s\r\nLoad it
// and discard your unsaved changes?" and reloads on Yes. A reload is
// minimal and not silent; when the file's encoding was guessed from its
// content and differs, the document takes it (status shows it); the previews
// of the file refresh.
TOutsideChangeAction CheckDocumentChangedOutside(IDocumentWindow &Window);
