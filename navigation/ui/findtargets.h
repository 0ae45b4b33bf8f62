#pragma once
// The find engine's view of the open document windows: the active one's
// editor through TEditorFindTarget.
#include "editorfindtarget.h"

#include <QPointer>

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
