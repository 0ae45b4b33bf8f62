#pragma once
// Reads JavaScript text, or the script blocks of a page, into an item tree:
// functions, classes, variables, parameters, properties, methods and the
// modules a script imports. Not a full grammar: one forward scan that jumps
// from one significant token to the next, skips comments, strings, template
// strings, regular expressions and JSX elements, and keeps a small stack of
// open contexts. It never fails on bad input.
#include "jsmodel.h"

// Parses Text into Items (emptied first).
// - IsHtml: parse only the scripts of a page (blocks without a type, or of a
//   JavaScript MIME type or "module"); a script's src becomes a jitExternal
//   item named as written.
// - CaretLevel: on entry a 1-based position (0 or 1 when not needed); on
//   return the brace depth in force where the scan first passed it, or the
//   final depth.
// - InferTypes: fill ObjClass from initialisers and Length up to the closing
//   brace of each body (completion and hints).
// - FilePath: copied into every item; its folder is where require() and
//   import() look for modules ("/"-separated; empty or starting with "*"
//   for an unsaved document: nothing is looked up).
// - KeepRefs: keep the items of names used but not declared (IsRef).
// At most 600 top-level items and 300 children per item are kept.
void ParseJavaScriptItems(const QString &Text, bool IsHtml, int &CaretLevel, bool InferTypes,
                          const QString &FilePath, bool KeepRefs, TPArrJsItems &Items);

// What one parse did, to check that it stays linear in the text.
struct TJsParseWork
{
    qint64 Looks = 0;        // characters looked at (one read twice counts twice)
    qint64 PeakContexts = 0; // most open contexts at once (at most 1024 are kept)
    qint64 ItemChars = 0;    // characters the resulting items hold (names, texts, types)
    qint64 MemoBytes = 0;    // bytes remembered about brackets of long parameter lists
};
void ParseJavaScriptItems(const QString &Text, bool IsHtml, int &CaretLevel, bool InferTypes,
                          const QString &FilePath, bool KeepRefs, TPArrJsItems &Items, TJsParseWork &Work);
