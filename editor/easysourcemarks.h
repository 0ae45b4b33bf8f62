#pragma once
// The marks keeper a text source installs by default: numbered bookmarks that
// follow edits, the brackets (found in the text when asked, see
// easybrackets.h) and the special words collected while highlighting.
#include "easybrackets.h"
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

    TEasyBookMarkList &BookMarks() { return FBookMarks; }
    const TEasyBookMarkList &BookMarks() const { return FBookMarks; }
    // The brackets of Source's text whose character it supports; none while
    // brackets are not wanted (SetCollectBrackets).
    TEasyBrackets Brackets(const TCustomEasyEditSource &Source);
    // Bytes held for the brackets (the summaries of blocks of lines).
    size_t BracketBytes() const { return FBracketSummaries.HeldBytes(); }
    const TEasyBracketSummaries &BracketSummaries() const { return FBracketSummaries; }
    TEasySpecialWords &SpecialWords() { return FSpecialWords; }
    bool CollectBrackets() const { return FNeedBrackets; }
    void SetCollectBrackets(bool Value);
    bool CollectSpecialWords() const { return FNeedSpecialWords; }
    void SetCollectSpecialWords(bool Value) { FNeedSpecialWords = Value; }

private:
    TEasyBookMarkList FBookMarks;
    TEasyBracketSummaries FBracketSummaries;
    TEasySpecialWords FSpecialWords;
    bool FNeedBrackets = false;
    bool FNeedSpecialWords = false;
};
