#pragma once
// The smart button: after the editor did something on its own (closed a
// tag, bracket or quote, split a pair on Enter, replaced an abbreviation,
// re-indented pasted text) a small button pops up next to the caret. Its
// menu switches that feature off, switches all smart buttons off, closes the
// button or, for the re-indented paste, undoes the fix. One window for the
// program; it never takes the focus and closes by itself after 4 seconds,
// or at the next key or mouse press in the editor.
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QWidget>

class QAction;
class QMenu;
class QToolButton;
class TCustomEasyEdit;

enum TSmartButtonType : int {
    sbtTagAutoComplete = 0,
    sbtCSSBraceComplete = 1,
    sbtCurlyBracketComplete = 2,
    sbtRoundBracketComplete = 3,
    sbtSquareBracketComplete = 4,
    sbtSingleQuoteComplete = 5,
    sbtDoubleQuoteComplete = 6,
    sbtCurlyBracketIndent = 7,
    sbtAutoReplace = 8,
    sbtTagAutoIndent = 9,
    sbtReindentOnPaste = 10,
};

enum TSmartButtonPos : int { sbpUpperLeft = 0, sbpUpperRight = 1, sbpLowerLeft = 2, sbpLowerRight = 3 };

class TfmSmart : public QWidget
{
public:
    TfmSmart();
    ~TfmSmart() override;

    TSmartButtonType SmartButtonType = sbtTagAutoComplete;
    int CachedUndoPos = 0;
    QPointer<QObject> CachedEditorOwner; // the editor's document window
    TCustomEasyEdit *CachedEditor = nullptr;
    QStringList CachedSL;

    // Shows the button at a corner of the active editor's caret.
    void ExecuteSmartTag(TSmartButtonType AType, TSmartButtonPos APos, int AOffset);
    // Before a re-indented paste: the editor, its undo count and the lines
    // as they were.
    void CacheUndoPos(TCustomEasyEdit *Editor, int CurItem, const QStringList &Lines);
    void CloseSmart();

    QToolButton *tbMenu = nullptr;
    QAction *tbOption = nullptr;
    QAction *tbUndo = nullptr;
    QAction *tbDisable = nullptr;
    QAction *tbClose = nullptr;
    QTimer CloseTimer;

    void tbOptionClick();
    void tbUndoClick();
    void tbDisableClick();

private:
    QMenu *FMenu = nullptr;
    bool FMenuOpened = false;
};

// The one smart button window (created on first use).
TfmSmart &SmartTag();
bool SmartTagExists();
// Offers the button for an automatic edit when the setting SmartButton is on.
void OfferSmartTag(TSmartButtonType AType, TSmartButtonPos APos = sbpLowerRight, int AOffset = 1);
// The setting a button type switches off, and its option caption.
bool &SmartTagSetting(TSmartButtonType AType);
QString SmartTagCaption(TSmartButtonType AType);
