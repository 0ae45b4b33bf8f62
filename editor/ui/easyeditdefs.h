// Definitions shared by the editor view, its painter and its option objects:
// the view's option sets, the custom-draw states, and colour resolution.
//
// Colours are 32-bit 0x00BBGGRR values; 0xFF0000nn names system colour nn,
// resolved through the application palette when drawn (see
// EasyResolveColor); EasyNoColor (-1 as a signed value) means "no colour".
#pragma once

#include "customparser.h"

#include <QColor>

#include <cstdint>
#include <functional>

// --- the view's options (bit numbers as stored in the 32-bit sets)
enum TEasyEditorOption : uint32_t {
    eoPaintGutter = 1u << 0,
    eoPaintMargin = 1u << 1,
    eoPaintWrapBookmark = 1u << 2,
    eoPersistentBlocks = 1u << 3,
    eoOverwriteBlocks = 1u << 4,
    eoEnableDragging = 1u << 5,
    eoEnableSearchHighlight = 1u << 6,
    eoEnableSelection = 1u << 7,
    eoSelectBeyondEol = 1u << 8,
    eoColorSelection = 1u << 9,
    eoWordSelection = 1u << 10,
    eoSelectFoundText = 1u << 11,
    eoDblClickLine = 1u << 12,
    eoForceCutCopy = 1u << 13,
    eoLineStyleBeyondEol = 1u << 14,
    eoInvertLineStyle = 1u << 15,
    eoUseReadOnlyColor = 1u << 16,
    eoUseDisabledColor = 1u << 17,
    eoThumbTracking = 1u << 18,
    eoOverwriteCaret = 1u << 19,
    eoBreakWordsAtMargin = 1u << 20,
    eoMoveOnRightClick = 1u << 21,
    eoKeepColumn = 1u << 22,
    eoCenterOnBookmark = 1u << 23,
    eoShowScrollHint = 1u << 24,
    eoFindTextAtCursor = 1u << 25,
    eoHighlightBrackets = 1u << 26,
    eoReduceBlockSel = 1u << 27,
    eoEnTabBlock = 1u << 28,
    eoPaintFormattingMarks = 1u << 29,
    eoDeselectOnCutCopy = 1u << 30,
    eoTripleClickLine = 1u << 31,
};
using TEasyEditorOptions = uint32_t;
// The options of a new view (57843).
inline constexpr TEasyEditorOptions EasyDefaultEditorOptions = eoPaintGutter | eoPaintMargin | eoOverwriteBlocks |
    eoEnableDragging | eoEnableSearchHighlight | eoEnableSelection | eoSelectBeyondEol | eoForceCutCopy |
    eoLineStyleBeyondEol | eoInvertLineStyle;

enum TEasyEditorOption2 : uint32_t {
    eoHighlightSpecialWords = 1u << 0,
    eoCodeCollapseSpecialWords = 1u << 1,
    eoDrawIndentLines = 1u << 2,
    eoLegacyWordNavigate = 1u << 3,
    eoMinimap = 1u << 4,
};
using TEasyEditorOptions2 = uint32_t;

enum TEasyCollapseOption : uint32_t {
    coCollapseButtonOnGutter = 1u << 0,
    coPaintCollapseLines = 1u << 1,
    coPaintCollapsedButtons = 1u << 2,
    coShowCollapsedHints = 1u << 3,
    coUseEditorImages = 1u << 4,
};
using TEasyCollapseOptions = uint32_t;
inline constexpr TEasyCollapseOptions EasyDefaultCollapseOptions =
    coPaintCollapseLines | coPaintCollapsedButtons | coShowCollapsedHints;

enum class TEasyPageType : uint8_t { ptNormal, ptPageBreaks, ptPageLayout };

// States handed to the view's custom-draw event.
enum TEasyDrawState : uint32_t {
    csdBeforeEditorPaint = 1u << 0,
    csdAfterEditorPaint = 1u << 1,
    csdBeforePaint = 1u << 2,
    csdAfterPaint = 1u << 3,
    csdText = 1u << 4,
    csdAfterText = 1u << 5,
    csdSelection = 1u << 6,
    csdSearchMark = 1u << 7,
    csdGutter = 1u << 8,
    csdGutterLine = 1u << 9,
    csdCollapsedButton = 1u << 10,
    csdCollapsedLine = 1u << 11,
    csdGutterImage = 1u << 12,
    csdCustomGutterImage = 1u << 13,
};
using TEasyDrawStates = uint32_t;

// The kind of selection of a view.
enum class TEasySelectionType : uint8_t { slNone, slStream, slBlock };

// --- system colours
inline constexpr TEasyColor EasySysColorHighlight = 0xFF00000Du;
inline constexpr TEasyColor EasySysColorHighlightText = 0xFF00000Eu;
inline constexpr TEasyColor EasyColorBlack = 0x000000u;
inline constexpr TEasyColor EasyColorWhite = 0xFFFFFFu;
inline constexpr TEasyColor EasyColorSilver = 0xC0C0C0u;
inline constexpr TEasyColor EasyColorRed = 0x0000FFu;

inline bool IsEasySystemColor(TEasyColor c) { return c != EasyNoColor && (c & 0xFF000000u) == 0xFF000000u; }

// Resolves system colour Index (0..30) to 0x00BBGGRR. By default the
// application palette answers, through the table in easyeditdefs.cpp;
// unknown indexes give black. A program may install its own resolver.
using TEasySystemColorResolver = std::function<TEasyColor(int Index)>;
void SetEasySystemColorResolver(TEasySystemColorResolver Resolver);
TEasyColor EasySystemColor(int Index);

// The 0x00BBGGRR value of C with system colours resolved; EasyNoColor stays.
TEasyColor EasyResolveColor(TEasyColor C);
// C as a QColor (opaque); an invalid QColor for EasyNoColor.
QColor EasyQColor(TEasyColor C);
// The 0x00BBGGRR value of a QColor.
TEasyColor EasyFromQColor(const QColor &C);

// The contrast ratio of two colours (1 to 21, relative luminances of the
// sRGB values; system colours resolved now).
double EasyContrastRatio(TEasyColor A, TEasyColor B);
// Text on Back: Text when it reads there (a contrast ratio of 4.5 or more),
// else black or white, whichever contrasts more with Back. Both resolve
// now, so the answer follows the interface style's palette.
TEasyColor EasyReadableTextColor(TEasyColor Text, TEasyColor Back);
