// How the editor asks the user something (search messages, the replace
// question) and how the find, replace and go-to-line dialogs plug in. The
// widget answers prompts with message boxes; tests answer them from a script,
// so no modal box ever opens under test.
#pragma once

#include <QPoint>
#include <QString>

#include <cstdint>

class TCustomEasyEdit;

enum class TEasyPromptKind : uint8_t { pkInformation, pkError, pkConfirmation };

// The buttons a prompt offers (a set) and the one the user chose.
enum TEasyPromptButton : uint8_t {
    pbOk = 1,
    pbYes = 2,
    pbNo = 4,
    pbCancel = 8,
    pbAll = 16,
};

class IEasyUserPrompt
{
public:
    virtual ~IEasyUserPrompt() = default;
    // Shows Text and returns the chosen button. ScreenPos, when not null,
    // is where the box should appear (top left, screen pixels).
    virtual TEasyPromptButton Ask(TEasyPromptKind Kind, const QString &Text, uint8_t Buttons,
                                  const QPoint *ScreenPos) = 0;
};

// A find, replace or go-to-line dialog. Created answers whether it runs
// modally (the editor then calls Run); a non-modal one is shown with Show and
// drives the editor itself.
class IEasyEditorDialog
{
public:
    virtual ~IEasyEditorDialog() = default;
    virtual bool Created(TCustomEasyEdit &Edit, uint8_t Code) = 0;
    virtual void Show(TCustomEasyEdit &Edit, uint8_t Code) { (void)Edit, (void)Code; }
    // Runs modally: false when cancelled. Otherwise the dialog has stored its
    // fields into the search settings and may have changed Code.
    virtual bool Run(TCustomEasyEdit &Edit, uint8_t &Code) = 0;
};

enum class TEasyDialogKind : uint8_t { dkFind, dkReplace, dkGotoLine };

// The process-wide dialogs the editor uses when no handler supplies one (null: none).
IEasyEditorDialog *EasyEditorDialog(TEasyDialogKind Kind);
void SetEasyEditorDialog(TEasyDialogKind Kind, IEasyEditorDialog *Dialog);
