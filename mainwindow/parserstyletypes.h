#pragma once
// Row types of the default token-style tables (parserstyles.tsv, generated
// into parserstyles_gen.h).
#include "customparser.h" // TEasyColor, TEasyFontStyles

#include <iterator>

// The system colours the tables name (0xFF0000nn, nn the system colour's
// index): the selection's background and text.
inline constexpr TEasyColor ParserStyleSysHighlight = 0xFF00000Du;
inline constexpr TEasyColor ParserStyleSysHighlightText = 0xFF00000Eu;

// One style default: colours are TEasyColor values (0x00BBGGRR or a system
// colour).
struct TParserStyleRow
{
    const char16_t *Name;
    const char16_t *Description; // empty: the description is cleared
    TEasyFontStyles FontStyle;
    TEasyColor DarkBack;
    TEasyColor DarkText;
    TEasyColor LightBack;
    TEasyColor LightText;
};

// The rows of one shared parser, in the order they are applied.
struct TParserStyleTable
{
    const char16_t *ParserName; // the shared parser's name: "HTML", "JavaScript" ...
    const char16_t *KeyName;    // its settings key below Parsers / ParsersDark
    const TParserStyleRow *Rows;
    int Count;
};
