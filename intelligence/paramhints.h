#pragma once
// Parameter hints of JavaScript calls: the signatures of the called
// function with the parameter at the caret in bold and the descriptions in
// grey, as the RTF the editor's hint window shows.
//
// Signature text is pairs of lines (a signature, then its description),
// each line ending with CR LF. Names, signatures and descriptions have
// their RTF characters ("\", "{", "}") escaped in the hint.
#include "completionengine.h"

#include <QString>

#include <functional>

// The call around the caret, from the JavaScript model: its signature text,
// the 0-based parameter at the caret and the text position where the call
// starts. The default finds none.
using TJsSignatureAtCaret =
    std::function<bool(TCompletionHost &Host, bool InString, QString &Signatures, int &ParamIndex, int &CallStart)>;
extern TJsSignatureAtCaret JsSignatureAtCaretHook;

// One signature with the parameter ParamIndex (0-based) in bold, or the one
// called ParamName (a whole word, taken literally) when it is given.
QString FormatCallHintRtf(const QString &Signature, int ParamIndex, const QString &ParamName = QString());
// Every pair of lines of Signatures, pairs separated by an empty line.
QString FormatSignatureHint(const QString &Signatures, int ParamIndex, const QString &ParamName = QString());

// The document window's answer to a hint request ('(' or ','): sets
// HintText, HintCache and HintPos of the engine; answers whether a hint is
// shown.
bool ShowJsParameterHint(TCompletionHost &Host, CompletionEngine &Engine, QString &HintText, QChar Key);
