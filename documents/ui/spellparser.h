#pragma once
// The spelling dialog's walk over a code editor: characters by line (each
// loaded line gets one trailing blank, so a word at the line end ends in a
// delimiter), selection and replacement of the word found (one undo step),
// repaint of an ignored word's line, and the screen places the dialog keeps
// clear of.
#include "spelling.h"

#include <QPoint>
#include <QString>

class TCustomEasyEdit;

class TEasyAddictParser : public TControlParser
{
public:
    void Initialize(QObject *EditControl) override;
    QChar GetChar() override;
    QString GetLine() override;
    bool MoveNext() override;
    bool MovePrevious() override;
    void SetPosition(int XPos, int YPos, int PosType) override;
    void GetPosition(int &XPos, int &YPos) override;
    void SelectWord(int Length) override;
    void ReplaceWord(const QString &Replacement, int State) override;
    void IgnoreWord(int State) override;
    void CenterSelection() override;
    void GetCursorPosition(int &XPos, int &YPos) override;
    void GetSelectionPosition(int &XPosStart, int &YPosStart, int &XPosEnd, int &YPosEnd) override;
    void GetControlScreenPosition(QRect &ControlPosition) override;
    void GetSelectionScreenPosition(QRect &SelectionPosition) override;
    void UndoLast(int State, int UndoAction, int &UndoData) override;
    // Loads the line of the position when needed (see above); false past
    // the last line.
    virtual bool LoadCurrentLine();

    TCustomEasyEdit *Edit() const { return FEdit; }
    QPoint EndPoint() const { return FEndPt; }
    bool HasEnd() const { return FEnd; }

private:
    TCustomEasyEdit *FEdit = nullptr;
    QPoint FEndPt;
    QPoint FPt;
    bool FEnd = false;
    QString FLine;
    int FIndex = -1;
    int FLength = 0;
    int FCount = 0;
    bool FDirty = true;
};
