#pragma once
// Markers in the HTML sent to the live preview, so that the preview scrolls
// to the element at the caret and an element picked in the preview leads
// back to its place in the text:
// - the caret element's id "harrowmereedposID" (the element's own id when
//   it has one);
// - on every tag but closing tags and html, title, head, noframes and br,
//   the attribute harrowmereedpos="N", N the 1-based position of the tag's
//   '<' as the editor counts it (each line break two characters, so the
//   markers of an LF page match the editor's positions too).
// And two small preview helpers: protocol-relative addresses made explicit
// and the style-sheet rule at the caret as the preview's anchor.
#include <QString>

#include <functional>

class TCompletionHost;
class TMemDataFile;

QString InsertCaretMarkerAttribute(const QString &Text);
// CaretOffset is the editor's flat caret offset (SelStart). Elements without
// an end tag in Definitions (the markup definition file; "HTML 5" when
// nullptr) are passed over like br, so the marker never lands on them.
// False when no element encloses the caret.
bool InsertCaretMarkerElement(QString &Text, int CaretOffset, QString &ElementId, bool &Inserted,
                              const TMemDataFile *Definitions = nullptr);
// href and src values (either quote, any letter case) inside tags that
// start with "//" get "https:" in front, so that a page shown from a local
// file loads them; over https, since the preview page holds the program's
// page bridge and must load no cleartext scripts.
QString FixProtocolRelativeUrls(const QString &Text);

// The 0-based index of the first rule of a style sheet whose block holds
// the caret (1-based Position), or -1.
int CssRuleIndexAt(const QString &Text, int Position);

// The preview side: maps a file to its address under the folder mappings,
// and navigates the document window's preview. Defaults: the file name
// unchanged; no preview.
extern std::function<QString(const QString &FileName)> MapPreviewFileHook;
extern std::function<void(TCompletionHost &Host, const QString &Address)> NavigatePreviewHook;
// Points the preview of a style sheet (document type 3, preview tab 2 or
// 3, the first preview file choice) at the rule under the caret; answers
// the address used, empty when nothing was done.
QString PreviewCssRuleAtCaret(TCompletionHost &Host, int PreviewTab, int PreviewFileChoice,
                              const QString &PreviewFileName, bool UseMappings);
