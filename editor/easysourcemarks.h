#pragma once
// The marks keeper a text source installs by default: numbered bookmarks that
// follow edits, the four bracket lists and the special words collected while
// highlighting.
#include "easymarks.h"
#include "easysource.h"

class TEasyEditSourceMarks : public TEasySourceMarks
{
public:
    TEasyEditSourceStates ShiftMarks(TCustomEasyEditSource &Source, QPoint Pos, int DeltaX, int DeltaY) override;
    void ClearMarks(TCustomEasyEditSource &Source) override;
    bool NeedSpecialWords(const TCustomEasyEditSource &Source) const override;
    void OfferSpecialWord(TCustomEasyEditSource &Source, int Line, int CharPos, int Len, int Token,
                          bool LineStart) override;
    bool NeedBrackets(const TCustomEasyEditSource &Source) const override;
    void ClearLineBrackets(TCustomEasyEditSource &Source, int Line) override;
    void AddBracket(TCustomEasyEditSource &Source, char Kind, int Char, int Line, bool Open) override;

    TEasyBookMarkList &BookMarks() { return FBookMarks; }
    const TEasyBookMarkList &BookMarks() const { return FBookMarks; }
    TEasyBracketLists &Brackets() { return FBrackets; }
    TEasySpecialWords &SpecialWords() { return FSpecialWords; }
    bool CollectBrackets() const { return FNeedBrackets; }
    void SetCollectBrackets(bool Value);
    bool CollectSpecialWords() const { return FNeedSpecialWords; }
    void SetCollectSpecialWords(bool Value) { FNeedSpecialWords = Value; }

private:
    TEasyBookMarkList FBookMarks;
    TEasyBracketLists FBrackets;
    TEasySpecialWords FSpecialWords;
    bool FNeedBrackets = false;
    bool FNeedSpecialWords = false;
};
