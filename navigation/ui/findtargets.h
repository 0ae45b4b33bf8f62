#pragma once
// The find engine's view of the running program: the active document's
// editor (TEditorFindTarget) and the open document windows
// (TOpenDocumentsTarget).
#include "findreplace.h"

#include <QPointer>

class TEasyEdit;

class TEditorFindTarget : public IFindEditor
{
public:
    explicit TEditorFindTarget(TEasyEdit &Edit) : FEdit(Edit) {}

    const QString &Text() override;
    int Caret() const override;
    void SetCaret(int Pos) override;
    int SelStart() const override;
    int SelLength() const override;
    void Select(int Start, int Length) override;
    void SelectMatch(int Start, int Length) override;
    void ReplaceSelection(const QString &Text) override;
    void ReplaceAllText(const QString &NewText) override;

private:
    TEasyEdit &FEdit;
    QString FText;
};

class TOpenDocumentsTarget : public IFindDocuments
{
public:
    int Count() const override;
    int ActiveIndex() const override;
    IFindEditor *ActiveEditor() override;
    void Activate(int Index, bool AtEnd, bool MoveCaret) override;
    QString ActiveCaption() const override;

private:
    std::unique_ptr<TEditorFindTarget> FTarget;
    const TEasyEdit *FTargetEdit = nullptr;
};
