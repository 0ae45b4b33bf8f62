/*
 * Creates the ten shared parsers, owns them, and points DataMain's parser fields at them for as
 * long as it lives. The file-type table is rebuilt after the fields are set and again after they
 * are cleared.
 */
#include "sharedparsers.h"

#include "filetypes.h"
#include "parserstyles.h"
#include "services.h"

// The constructor and destructor walk this table in the same order, so it fixes the order of
// Parsers().
static TEasyEditorParser **ParserFields[] = {
    &DataMain.HTMLParser, &DataMain.CSSParser, &DataMain.SassParser, &DataMain.LessParser, &DataMain.JSParser,
    &DataMain.PHPParser,  &DataMain.XMLParser, &DataMain.TxtParser,  &DataMain.SVGParser,  &DataMain.MarkdownParser};

TSharedParsers::TSharedParsers()
{
    for (TEasyEditorParser **field : ParserFields) {
        FOwned.push_back(std::make_unique<TEasyEditorParser>());
        *field = FOwned.back().get();
        FParsers.push_back(*field);
    }
    // Runs after every field is set, so the table sees all ten parsers.
    InitFileTypes();
}

TSharedParsers::~TSharedParsers()
{
    // The fields are cleared and the table rebuilt before FOwned frees the parsers.
    for (TEasyEditorParser **field : ParserFields)
        *field = nullptr;
    InitFileTypes();
}
