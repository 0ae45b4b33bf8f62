#pragma once
// The file-type table (SupportedFileTypes: the ten kinds of document, their
// extensions, document type codes and parsers) and the parser list
// (ParserList: one entry per parser with its optional custom definition
// file), both declared in constants.h and filled once when the main window is
// created, before the settings are loaded.
#include "constants.h"

// Fills both lists with the ten kinds, in this order: HTML, CSS, SASS, LESS,
// JavaScript, PHP, XML, Text, SVG, Markdown, each with the matching parser of
// the shared data module (DataMain). Lists filled before are replaced.
void InitFileTypes();
// Appends a kind to the table and returns its index.
int AddFileType(const TSupportedFileType &FileType);
// Appends a parser entry with an empty custom file and returns its index.
int AddParserData(const QString &ParserName, TEasyEditorParser *Parser);

// Whether the extension of FileName (with its dot, lower-cased, blanks around
// it trimmed) is one of the comma-separated Extensions (given without dots,
// in any case, blanks around each ignored), or, for a name without an
// extension, whether the list holds "<none>".
bool MatchesExtensionList(const QString &Extensions, const QString &FileName);
// The document type code of the last kind whose extensions match FileName;
// 0 when none does.
int GetDocTypeForFile(const QString &FileName);
// The name of the last kind with that code; "default" when none has it.
QString GetFileTypeNameForDocType(int DocType);
// The code of the last kind named exactly Name (case matters); 0 when none.
int GetDocTypeForFileTypeName(const QString &Name);
