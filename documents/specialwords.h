#pragma once
// The special words of a document: the words the editor matches for
// highlighting (the tag or bracket that belongs to the one at the caret)
// and, in the code-folding mode, for fold regions. Built from the document
// type, the settings and the tag list of the document's markup profile.
#include <QList>
#include <QString>

class TCustomEasyEditSource;

struct TSpecialWordReg
{
    QString Word;
    QString Token;        // the parser's token class the word must carry
    bool Collapse = false;
    bool Highlight = false;
    bool IsHtml = false;
    int Dimension = 1;    // 1 tags, 2 brackets
    int Kind = 1;         // 1 opening, 2 closing, 3 both (a tag name), 4 opening without unmatched highlight
    int MatchWith = -1;   // index in the list of the word it pairs with
};

struct TMarkupProfileTag
{
    QString Name;
    int EndTag = 0; // "%endtag": 0 and 3 have no pair
};

struct TSpecialWordsInput
{
    int DocType = 0;
    bool HighlightTokens = false;
    bool HighlightBrackets = false;
    bool CodeCollapse2 = false;
    QList<TMarkupProfileTag> Tags; // markup documents: the profile's tags
};

// The words to register, in registration order.
QList<TSpecialWordReg> BuildSpecialWords(const TSpecialWordsInput &In);
// The tags of section "%tags" (or "%svgtags") of the markup profile Name
// ("mldefs/<Name>.ini" in the program's data folder) with their "%endtag";
// empty when the profile is missing.
QList<TMarkupProfileTag> ReadMarkupProfileTags(const QString &Name, bool Svg);
// Clears the source's special words and registers the list; a word whose
// token class the parser lacks is not registered and its partner then has
// none. Returns the ids (-1 for those not registered).
QList<int> ApplySpecialWords(TCustomEasyEditSource &Source, const QList<TSpecialWordReg> &Words);
