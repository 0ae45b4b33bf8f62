#pragma once
// What the word at the caret of a PHP document is (a variable, a member
// after "->" or "::", a class after "new", "extends" or "use", a plain
// word) and which items can declare it; and Go to Declaration on it.
//
// Positions are 1-based indexes into the editor's CR LF code text; the
// caret's flat position SelStart counts each line break as two.
#include "phpmembers.h"

#include <functional>

class TEditorAccess;
class TTokenStyleAccess;

// What the PHP caret context reads of an editor.
class TPhpCaretEditor
{
public:
    virtual ~TPhpCaretEditor() = default;
    virtual QString Text() const = 0; // CR LF code text
    virtual int SelStart() const = 0;
    virtual int SelLength() const = 0;
    // The token style of the character at the 1-based Position, or of the
    // nearest one before it that is not blank ("tnone", "twhitespace"); the
    // style at the caret is the style at SelStart.
    virtual QString StyleAt(int Position) const = 0;
    // The caret's column (0-based, may lie beyond the line end) and the end
    // column of its line.
    virtual int CaretColumn() const = 0;
    virtual int LineEndColumn() const = 0;
};

// The editor access over an editor's text, selection and token codes (no
// virtual space: the caret column is that of SelStart).
class TPhpEditorAdapter : public TPhpCaretEditor
{
public:
    TPhpEditorAdapter(const TEditorAccess &Editor, const TTokenStyleAccess &Styles);
    QString Text() const override { return FText; }
    int SelStart() const override;
    int SelLength() const override;
    QString StyleAt(int Position) const override;
    int CaretColumn() const override;
    int LineEndColumn() const override;

private:
    // Line and column (0-based) of the 1-based flat Position.
    bool PointOf(int Position, int &Line, int &Col) const;
    const TEditorAccess &FEditor;
    const TTokenStyleAccess &FStyles;
    QString FText;
};

// The member names written after ObjectText elsewhere in the document
// (a name that was called ends in "("). Installed by the JavaScript model;
// without one no document words are added.
using TCollectMemberWords = std::function<void(const QString &Text, const QString &ObjectText, int Position,
                                               QStringList &Words)>;

// Absolute kinds of the PHP caret context (the others are relative to the base).
inline constexpr int PhpKindExtends = 33;
inline constexpr int PhpKindTraitUse = 34;
inline constexpr int PhpKindNamespaceUse = 35;

struct TPhpCaretContext
{
    QString Namespace;
    QString ClassName;
    TPhpItems Items;
    int Kind = 0; // base + 0 variable, + 1 plain word, + 2 member, + 4 class; or an absolute kind
    int LineOffset = 0;
    int WordLength = 0;
    int WordStart = 0;
    QString Word;
};

// Appends Item unless one of that name (without "$", or a function's name
// with "()") is present.
void AddPhpItemUnique(const TPhpItem &Item, TPhpItems &Items);
// Adds the document's member words after ObjectText as source-text items.
bool AddPhpSourceWordItems(const TCollectMemberWords &Collect, const QString &Text, const QString &ObjectText,
                           int Position, TPhpItems &Items);

// Context.Kind is read as the base. False (outputs cleared, LineOffset 0)
// when the caret is in no PHP context.
bool GetPhpCaretContext(const TPhpCaretEditor &Editor, bool Forced, bool AllowPlainWord, bool IncludeLibraries,
                        const TPhpLookupSources &Sources, const QString &FileName,
                        const TCollectMemberWords &Collect, TPhpCaretContext &Context);

// The declaration of the word at the caret: Position its 1-based Start,
// DeclFile the file that holds it (FileName for the document itself).
bool FindPhpDeclaration(const TPhpCaretEditor &Editor, int BaseKind, const QString &FileName,
                        const TPhpLookupSources &Sources, const TCollectMemberWords &Collect, int &Position,
                        QString &DeclFile);
