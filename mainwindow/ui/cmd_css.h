#pragma once
// The CSS commands of the action module. Bold, italic, underline and the
// alignments work by the caret's context: in a CSS rule they set (or, when
// the rule has it already, remove) a property, on an HTML tag they set it in
// the tag's style attribute, elsewhere they wrap the selection in markup
// (Markdown emphasis in Markdown documents). The colour commands go through
// the colour picker; the rule commands create, duplicate, delete and select
// the rule around the caret. Commands whose dialogs are not built yet say so
// through the prompt service. Without an active document every command does
// nothing.
class TDataActions;

void BindCssCommands(TDataActions &Actions);
