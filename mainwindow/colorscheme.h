#pragma once
// Colour scheme files (".xsc"): the twelve editor colours in section
// "General" and every language's token styles in sections named
// "<language>.<style>" with Text, Background, Bold, Italic, Underline and
// Strike. Colours are decimal 0x00BBGGRR values; 536870911 is "no colour".
#include "constants.h"

#include <QList>
#include <QString>

class TEasyEditorParser;

struct TSchemeLanguage
{
    QString Name;                       // as in the parser list
    TEasyEditorParser *Parser = nullptr; // the styles written or loaded
};

// The General keys in file order, with the colour each holds.
struct TSchemeColorKey
{
    const char16_t *Key;
    std::uint32_t TEditorColors::*Field;
};
const QList<TSchemeColorKey> &SchemeColorKeys();

// The folder of the scheme files: the settings folder's "colors/".
QString ColorSchemeFolder();

// Writes Colors and every style of Languages into FileName, keeping every
// other section and key the file holds. Errors (EDataFileError) reach the
// caller.
void SaveColorScheme(const QString &FileName, const TEditorColors &Colors, const QList<TSchemeLanguage> &Languages);

// Reads FileName into Colors (each key defaulting to the current colour; a
// file without IndentLineColor gives the indent lines the formatting-mark
// colour) and into the styles of Languages: a style takes its own section,
// else the first other language's section of that style, else for
// "tcsscolor" the "tcssinteger" section of its language or of the first
// other language that has one. A style no section holds keeps its colours.
// Returns the number of styles that were found nowhere.
int LoadColorScheme(const QString &FileName, TEditorColors &Colors, const QList<TSchemeLanguage> &Languages);
