#pragma once
// The PHP parser: one forward pass over a PHP file, or a page with PHP
// blocks, into the flat item list of phpmodel.h. It recognises keywords and
// punctuation, tracks braces to learn where classes and functions end and
// skips strings, comments, heredocs and attributes. It never fails: an
// unterminated string, comment or heredoc runs to the end, a declaration it
// cannot read makes no record, and a class still open at the end of the text
// keeps its members. It keeps no state between calls and may run on several
// threads at once.
//
// Positions are 1-based (Start of every item lies in the text).
#include "phpmodel.h"

struct TPhpParseOptions
{
    bool CollectVariables = false; // read variables, not only declared properties
    bool GroupOccurrences = false; // one record per variable name, occurrences in Occurrs
    bool ResolveMode = false;      // find the class of VarName (see FoundType)
    bool IncludeLocals = false;    // variables in function bodies, top-level use aliases
    bool TrackAssignments = false; // assignment chains and "new" types of variables
    int CaretPos = -1;             // 1-based; -1 when none
    QString VarName;               // variable sought, without "$" ("this": the current object)
    // 0 index (no parameters), 1 parameters as variables, 2 parameters of the
    // function around CaretPos, 3 only promoted constructor parameters.
    int Mode = 0;
};

// Clears Items and fills them. FoundType receives the class of VarName in
// resolve mode; the resolution steps run only while it is empty.
void ParsePhpSource(const QString &Text, const TPhpParseOptions &Options, QString &FoundType, TPhpItems &Items);
void ParsePhpSource(const QString &Text, bool CollectVariables, bool GroupOccurrences, bool ResolveMode,
                    bool IncludeLocals, bool TrackAssignments, int CaretPos, const QString &VarName,
                    QString &FoundType, int Mode, TPhpItems &Items);
// The declarations of a file as the index and the outline read them:
// locals and use aliases included, promoted constructor parameters as
// properties (mode 3), no resolving.
void ParsePhpItems(const QString &Text, bool CollectVariables, bool GroupOccurrences, TPhpItems &Items);
