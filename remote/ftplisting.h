#pragma once
// Parsers of FTP folder listings: Unix-style LIST lines (ls -l), DOS-style
// LIST lines and MLSD facts (RFC 3659). Names are taken as UTF-8.
#include "ftptypes.h"

#include <QByteArray>
#include <QList>
#include <optional>

// One LIST line, Unix or DOS style; nothing for "total" lines, blank lines
// and lines in neither format. Now is the reference for dates without a year
// (the latest such date not more than a day in the future).
std::optional<TRemoteFileItem> ParseListLine(const QString &Line, const QDateTime &Now);
// One MLSD line ("fact=value;...; name"); nothing for "cdir" and "pdir".
std::optional<TRemoteFileItem> ParseMlsdLine(const QString &Line);
// A whole listing's bytes: split into lines (CRLF or LF), decoded as UTF-8,
// parsed by the chosen format; "." and ".." are kept out.
TRemoteFileList ParseListing(const QByteArray &Data, bool Mlsd, const QDateTime &Now);
// The facts a listing needs, from the server's FEAT line "MLST fact*;fact;..."
// (starred facts are the ones it sends now): type, size, modify, the Unix
// mode and the owner and group names, or the fallbacks the parser knows
// (perm, the numeric owner and group) where the server lacks one. Empty when
// the server sends exactly those already (no OPTS MLST needed).
QString MlstFactsToAsk(const QString &Feature);
