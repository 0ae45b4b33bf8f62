#pragma once
// The typing aids of the document windows: each window gets (on its first
// typed key that needs one) a TDocumentTyping of its own, a child object
// holding the window's TTypingHost adapter, its CompletionEngine and its
// TypingAids. InstallDocumentTypingHooks() binds the documents' typing-aid
// hooks (AutoInsertClosingTagHook ... SplitBracesOnEnterHook,
// CompleteClosingTagNameHook) to the aids of the window that asks.
//
// The adapter reads the window's text source: positions are 1-based
// indexes into the code text (each line break counting two), the line
// break and indent unit are the document's and the settings', and each aid
// is one undo step of the window's editor.
#include "completionengine.h"
#include "typingaids.h"

#include <QObject>

#include <functional>
#include <QPointer>

class TChildForm;

// The window as the completion engine and the typing aids read it.
class TDocumentTypingHost : public TTypingHost
{
public:
    explicit TDocumentTypingHost(TChildForm *Form) : F(Form) {}
    TChildForm *Form() const { return F; }

    const TEasyStrings *TextSource() const override;
    int SelStart() const override;
    int SelLength() const override;
    // A line break reads as "twhitespace"; without a parser or outside the
    // text "tnone".
    QString TokenStyleNameAt(int Position) const override;
    // 1 markup, 3 CSS, 4 JavaScript, 5 PHP; the other code types as the
    // window's code context answers them.
    int CodeKind() const override;
    int DocumentType() const override;
    QString DoctypeName() const override;
    QString FileName() const override;
    QString LineBreak() const override;
    QString IndentUnit() const override;
    bool UsesXhtmlSyntax() const override;
    void ReplaceText(int Start, int Length, const QString &Text) override;
    void SetCaret(int Position) override;
    void BeginUndoStep() override;
    void EndUndoStep() override;

private:
    TChildForm *F;
    int FUndoDepth = 0;
};

class TDocumentTyping : public QObject
{
    Q_OBJECT
public:
    explicit TDocumentTyping(TChildForm *Form);

    // The window's aids (created on first use).
    static TDocumentTyping *Of(TChildForm *Form);

    TDocumentTypingHost Host;
    CompletionEngine Engine;
    TypingAids Aids;

    // Takes the settings of the program into the aids and the engine.
    void LoadSettings();
    // The pair state of the window into the engine before an aid, and back
    // into the window after one that acted.
    void SyncIn();
    void SyncOut();

    // Characters from the inserted item's end back to the caret, applied
    // after the insertion.
    int CaretBack = 0;
    // The focus went back to the editor after an insertion.
    bool FlagAlreadySentFocus = false;

private:
    TChildForm *F;
};

void InstallDocumentTypingHooks();

// The image list of the completion rows (the program's shared completion
// images; an entry's image index picks one). Default: none, the rows show
// no images.
struct TEasyImageList;
extern std::function<const TEasyImageList *()> CompletionImagesHook;

// The value dialogs of the completion's CSS entries ("Number...",
// "Length...", "Text Shadow..."), filled in by the web tools. Default: none,
// those entries insert the value as it stands.
struct TCompletionDialogs;
extern std::function<void(TCompletionDialogs &Dialogs)> CompletionValueDialogsHook;

// Completion asked for by command (Show Auto Complete): the list opens at
// once, with the words of the document where no other list applies.
void InsReplTxtWithAC(TChildForm *Form);

// The completion list of Form's editor: filled by the window's engine for
// the code at the caret, its chosen row rewritten by the insertion rules
// (completioninsert.h), the word characters and the list search of the
// window's document. Called once when the window is made.
void BindDocumentCompletion(TChildForm *Form);
