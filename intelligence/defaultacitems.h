#pragma once
// Completion items that are names only: the CSS and HTML names of code
// libraries and the words a document writes. The ordinals of TDefItemType
// are fixed.
#include <QString>

#include <cstdint>
#include <vector>

enum TDefItemType : uint8_t {
    ditLibitem = 0,
    ditSourceTextItem = 1,
    ditCssClass = 2,
    ditCssId = 3,
    ditCssVar = 4,
    ditHtmlTag = 5,
    ditHtmlAttrib = 6,
};

struct TDefaultACItem
{
    QString itName;      // the text offered
    TDefItemType itType = ditLibitem;
    QString description; // shown beside it

    bool operator==(const TDefaultACItem &) const = default;
};
using TDefaultACItems = std::vector<TDefaultACItem>;
