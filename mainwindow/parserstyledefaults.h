#pragma once
// Token styles of the shared parsers: each parser, right after its rules are
// read, gets the built-in default look of the active scheme (light or dark),
// then the rules of the user's custom parser file when one is set, then the
// colours the user stored for that scheme.
//
// The defaults are data (parserstyles.tsv). InstallParserStylesHook makes
// foundation's InitParserScript use InitParserStyles.
#include "customparser.h"
#include "parserstyletypes.h"

#include <QString>

class TEasyEditorParser;

// The default rows of a shared parser by its name ("HTML", "SVG", "PHP",
// "CSS", "LESS", "SASS", "JavaScript", "XML", "Text", "Markdown"); nullptr
// for any other name.
const TParserStyleTable *ParserStyleTable(const QString &ParserName);
// Every table, in file order.
const TParserStyleTable *ParserStyleTables();
int ParserStyleTableCount();

// One row: the style named StyleName (found through the parser's own token
// lookup, else by name among its styles) gets the dark or the light colours
// (foundation's DarkThemeActive), the font style and the description (empty
// when none is given). A style the parser does not have is skipped; returns
// whether it was found.
bool SetParserStyleDefaults(TEasyEditorParser &Parser, const QString &StyleName, const QString &Description,
                            TEasyFontStyles FontStyle, TEasyColor DarkBack, TEasyColor DarkText,
                            TEasyColor LightBack, TEasyColor LightText);

// Replaces the parser's rules by the lines of a custom parser file and marks
// the parser as custom (ParserTag 1). Does nothing when FileName is empty or
// names no file; a file that cannot be read or holds a rule the parser
// refuses is passed over. Returns whether the rules came from the file.
bool LoadCustomParserRules(TEasyEditorParser &Parser, const QString &FileName);

// The parser's mark: 1 once its rules came from a custom parser file, else
// whatever was set before (0 at first).
int ParserTag(const TEasyEditorParser &Parser);
void SetParserTag(TEasyEditorParser &Parser, int Tag);

// Applies, in this order: the default rows of the parser's table, the custom
// parser file of its entry in the parser list (for the SVG parser the SVG
// entry, for the CSS family the CSS, LESS or SASS entry), and the stored
// colours of the active scheme (ProductKey + "Parsers\" or "ParsersDark\" +
// the table's key name), where a scheme without "tcsscolor" values gives that
// style the stored look of "tcssinteger". ParserName empty: the name is taken
// from the parser list or the data module. A parser outside the ten tables is
// left as it is.
void InitParserStyles(TEasyEditorParser &Parser, const QString &ParserName = QString());

// Installs InitParserStyles as foundation's SetupParserStylesHook.
void InstallParserStylesHook();
