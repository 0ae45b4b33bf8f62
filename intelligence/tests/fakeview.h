#pragma once
// A code editor view over a real text store for the completion tests: the
// caret is given by a "|" in the text (a selection by "[" and "]"), and a
// small tokenizer assigns the style names a syntax parser would (markup
// comments, style blocks and CSS files).
#include "codetext.h"
#include "easystrings.h"
#include "completionengine.h"
#include "langutil_tokenstyle.h"
#include "typingaids.h"

#include <QString>
#include <QStringList>

class FakeView : public TTypingHost
{
public:
    // Editing, as the document window's adapter does it.
    QString LineBreak() const override { return FLb; }
    QString IndentUnit() const override { return QStringLiteral("  "); }
    bool UsesXhtmlSyntax() const override { return Xhtml; }
    // Start and Length are 1-based flat positions. Both ends are converted before the edit, and
    // the store is reloaded and retokenized so that style names follow the new text.
    void ReplaceText(int Start, int Length, const QString &Text) override
    {
        const int s = DocIndex(Start), e = DocIndex(Start + Length);
        FDoc.replace(s, e - s, Text);
        FStrings.SetText(FDoc);
        Tokenize();
    }
    void SetCaret(int Position) override
    {
        // Positions come in 1-based but FSelStart is kept 0-based; a caret move clears any
        // selection.
        FSelStart = Position - 1;
        FSelLength = 0;
    }
    void BeginUndoStep() override
    {
        // Nested steps count as one: UndoSteps grows only when no step is open. Each BeginUndoStep
        // must be paired with an EndUndoStep.
        if (FOpenSteps++ == 0)
            ++UndoSteps;
    }
    void EndUndoStep() override { --FOpenSteps; }
    // The document text in its own line breaks, with "|" at the caret.
    QString Shown() const
    {
        QString d = FDoc;
        d.insert(DocIndex(FSelStart + 1), u'|');
        return d;
    }
    bool Xhtml = false;
    int UndoSteps = 0;
    int FOpenSteps = 0;
    QString FDoc;
    QString FLb = QStringLiteral("\n");
    // The index in FDoc of a code text position.
    int DocIndex(int Position) const
    {
        // flat starts at 1 because positions are 1-based. A CR LF, a lone CR or a lone LF each add
        // 2. For example, with FDoc "a\nb" and Position 4, "a" takes flat to 2 and "\n" takes it
        // to 4, so 2, the index of "b", is returned. A position past the end gives FDoc.size().
        int flat = 1;
        int i = 0;
        while (i < FDoc.size() && flat < Position) {
            if (FDoc.at(i) == u'\r' && i + 1 < FDoc.size() && FDoc.at(i + 1) == u'\n') {
                i += 2;
                flat += 2;
            } else if (FDoc.at(i) == u'\n' || FDoc.at(i) == u'\r') {
                i += 1;
                flat += 2;
            } else {
                ++i;
                ++flat;
            }
        }
        return i;
    }

    // Values returned as they stand by the overrides below; tests set them directly.
    int Kind = 1;
    int DocType = 1;
    QString Doctype = QStringLiteral("HTML 5");
    QString File;
    int CodeKind() const override { return Kind; }
    int DocumentType() const override { return DocType; }
    QString DoctypeName() const override { return Doctype; }
    QString FileName() const override { return File; }

    // Css: the whole text is a style sheet; otherwise a page whose "<style>"
    // blocks are CSS. CrLf: the lines are joined with CR LF in the store's
    // text given to SetText (the code text is CR LF either way).
    FakeView(QString Marked, bool Css, bool CrLf = false) { Set(Marked, Css, CrLf); }

    void Set(QString Marked, bool Css, bool CrLf)
    {
        FCss = Css;
        // Breaks are brought to LF first so that CrLf alone decides the store's breaks, whatever
        // the input used.
        Marked.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        if (CrLf)
            Marked.replace(QLatin1String("\n"), QLatin1String("\r\n"));
        // Flat positions count two per break: measure them in the CR LF form.
        QString crlf = Marked;
        // This copy is used only to measure the markers in flat positions.
        crlf.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1String("\n"), QLatin1String("\r\n"));
        const int selOpen = crlf.indexOf(u'[');
        if (selOpen >= 0) {
            const int selClose = crlf.indexOf(u']');
            FSelStart = selOpen;
            // "]" is counted after "[" is still in the string, hence the extra -1. For example,
            // "[ab]" gives open 0, close 3 and length 2.
            FSelLength = selClose - selOpen - 1;
            Marked.remove(u'[').remove(u']');
        } else {
            FSelStart = crlf.indexOf(u'|');
            FSelLength = 0;
            Marked.remove(u'|');
        }
        // The store and FDoc get the same text, with the markers removed.
        FStrings.SetText(Marked);
        FDoc = Marked;
        FLb = CrLf ? QStringLiteral("\r\n") : QStringLiteral("\n");
        Tokenize();
    }

    const TEasyStrings *TextSource() const override { return &FStrings; }
    int SelStart() const override { return FSelStart; }
    int SelLength() const override { return FSelLength; }
    QString TokenStyleNameAt(int Position) const override
    {
        // Positions are 1-based; anything outside the text gets "tnone".
        if (Position < 1 || Position > FStyles.size())
            return QStringLiteral("tnone");
        return FStyles.at(Position - 1);
    }

    QString Text() const { return CodeText(*this); }
    TEasyStrings FStrings;
    int FSelStart = 0;
    int FSelLength = 0;

private:
    // Scans the code text one token at a time. The mark lambda clamps to the text's end, and css,
    // depth and value carry the state of the scan. CSS is the text's mode when FCss is set, or
    // entered inside a page's "<style>".
    void Tokenize()
    {
        const QString t = CodeText(FStrings);
        FStyles = QStringList(t.size(), QStringLiteral("tnone"));
        bool css = FCss;
        int depth = 0;
        bool value = false;
        bool inTag = false;
        for (int i = 0; i < t.size();) {
            const QChar c = t.at(i);
            auto mark = [&](int from, int to, const QString &style) {
                for (int k = from; k < to && k < t.size(); ++k)
                    FStyles[k] = style;
            };
            // White space is marked in both modes and changes no state.
            if (c == u'\r' || c == u'\n' || c == u' ' || c == u'\t') {
                mark(i, i + 1, QStringLiteral("twhitespace"));
                ++i;
                continue;
            }
            if (!css) {
                if (t.mid(i, 4) == QLatin1String("<!--")) {
                    int e = t.indexOf(QLatin1String("-->"), i);
                    e = e < 0 ? t.size() : e + 3;
                    mark(i, e, QStringLiteral("tcomment"));
                    i = e;
                    continue;
                }
                if (t.mid(i, 6).toLower() == QLatin1String("<style")) {
                    // With no ">", e is -1 and mark covers nothing, but i jumps to the end of the
                    // text.
                    const int e = t.indexOf(u'>', i);
                    mark(i, e + 1, QStringLiteral("tsymbol"));
                    i = e < 0 ? t.size() : e + 1;
                    css = true;
                    depth = 0;
                    continue;
                }
                if (c == u'<')
                    inTag = true;
                else if (c == u'>')
                    inTag = false;
                // A quote starts an attribute string only directly after "=" inside a tag; any
                // other quote is a plain symbol.
                if (inTag && (c == u'"' || c == u'\'') && i > 0 && t.at(i - 1) == u'=') {
                    int e = t.indexOf(c, i + 1);
                    e = e < 0 ? t.size() : e + 1;
                    mark(i, e, QStringLiteral("tstring"));
                    i = e;
                    continue;
                }
                mark(i, i + 1, QStringLiteral("tsymbol"));
                ++i;
                continue;
            }
            // Only pages leave CSS at "</style>". i is not advanced, so the markup branch then
            // styles the tag itself as symbols.
            if (!FCss && t.mid(i, 8).toLower() == QLatin1String("</style>")) {
                css = false;
                continue;
            }
            // An unclosed comment runs to the end of the text.
            if (c == u'/' && i + 1 < t.size() && t.at(i + 1) == u'*') {
                int e = t.indexOf(QLatin1String("*/"), i + 2);
                e = e < 0 ? t.size() : e + 2;
                mark(i, e, QStringLiteral("tcsscomment"));
                i = e;
                continue;
            }
            if (c == u'"' || c == u'\'') {
                int e = t.indexOf(c, i + 1);
                e = e < 0 ? t.size() : e + 1;
                mark(i, e, QStringLiteral("tcssstring"));
                i = e;
                continue;
            }
            QString style;
            // depth counts open braces and never drops below 0. value turns on at the first ":" in
            // a block and off at ";" or a brace, so a second ":" in a value is styled as value
            // text. Characters at depth 0 are the selector.
            if (c == u'{') {
                ++depth;
                value = false;
                style = QStringLiteral("tcssbracket");
            } else if (c == u'}') {
                depth = std::max(0, depth - 1);
                value = false;
                style = QStringLiteral("tcssbracket");
            } else if (c == u';') {
                value = false;
                style = QStringLiteral("tcsssymbol");
            } else if (c == u':' && depth > 0 && !value) {
                value = true;
                style = QStringLiteral("tcsssymbol");
            } else if (depth == 0) {
                style = QStringLiteral("tcssselector");
            } else {
                style = value ? QStringLiteral("tcssvalue") : QStringLiteral("tcssproperty");
            }
            mark(i, i + 1, style);
            ++i;
        }
    }

    // FStyles holds one name per code-text character: index 0 is position 1.
    bool FCss = false;
    QStringList FStyles;
};
