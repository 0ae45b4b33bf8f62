/*
 * Provides a completion host for the script completion tests. The constructor strips the caret or
 * selection markers, stores the text in a TEasyStrings and tokenizes it once. The overrides then
 * answer the engine from those fixed values. The style list is filled line by line by the named
 * syntax definition, so style lookups see the same lower-cased token names the highlighter
 * produces.
 */
#pragma once
// A code editor view for the script completion tests: a real text store
// whose token styles come from the program's own syntax definitions
// (JSParser for scripts, HTMLParser for pages) run the way the highlighter
// runs them. The caret is a "|" in the text, a selection "[...]".
#include "codetext.h"
#include "completionengine.h"
#include "easystrings.h"
#include "jsxparser.h"
#include "services.h"

#include "../../editor/tests/syntaxrun.h"

#include <QString>
#include <QStringList>

class JsView : public TCompletionHost
{
public:
    JsView(QString Marked, bool Page, bool CrLf = false) : FPage(Page)
    {
        // Marker offsets are measured in a copy whose line breaks are all "\r\n", so each break
        // counts two characters: "a\n|" gives a caret at 3.
        QString crlf = Marked;
        crlf.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1String("\n"), QLatin1String("\r\n"));
        const int selOpen = int(crlf.indexOf(u'['));
        const int selClose = int(crlf.indexOf(u']'));
        // A selection is used only when "[" comes before "]" and there is no "|". Its length
        // excludes both brackets: "[ab]" gives start 0 and length 2.
        if (selOpen >= 0 && selClose > selOpen && Marked.contains(u'|') == false) {
            FSelStart = selOpen;
            FSelLength = selClose - selOpen - 1;
            Marked.remove(selOpen < 0 ? 0 : int(Marked.indexOf(u'[')), 1);
            Marked.remove(int(Marked.indexOf(u']')), 1);
        } else {
            FSelStart = int(crlf.indexOf(u'|'));
            Marked.remove(u'|');
        }
        if (CrLf)
            Marked.replace(QLatin1String("\n"), QLatin1String("\r\n"));
        FStrings.SetText(Marked);
        Tokenize();
    }

    const TEasyStrings *TextSource() const override { return &FStrings; }
    int SelStart() const override { return FSelStart; }
    int SelLength() const override { return FSelLength; }
    // Positions count from 1: position p reads FStyles[p-1], and positions outside the list read
    // "tnone".
    QString TokenStyleNameAt(int Position) const override
    {
        if (Position < 1 || Position > FStyles.size())
            return QStringLiteral("tnone");
        return FStyles.at(Position - 1);
    }
    int CodeKind() const override { return Kind; }
    int DocumentType() const override { return FPage ? 1 : 4; }
    QString DoctypeName() const override { return QStringLiteral("HTML 5"); }
    QString FileName() const override { return File; }

    QString Text() const { return CodeText(*this); }
    QString File;
    int Kind = 4; // the code kind at the caret (1 markup)
    TEasyStrings FStrings;
    int FSelStart = 0;
    int FSelLength = 0;
    QStringList FStyles;

private:
    // Runs the highlighter over each line and marks each character with the lower-cased name of
    // the token covering it, leaving "tnone" where no token reaches. The two "twhitespace" entries
    // after each line stand for a two-character line break, keeping list indexes aligned with
    // positions that count "\r\n" breaks.
    void Tokenize()
    {
        InstallJsxTagChecker();
        syntaxrun::Highlighter h(FPage ? QStringLiteral("HTMLParser") : QStringLiteral("JSParser"));
        h.Parser.SetJsxLookaheadFunction(MakeJsxLookaheadFunction(
            [](QStringView Line, qsizetype Index) { return JsxTagCheckerHook(Line, Index); }));
        h.Start();
        for (int l = 0; l < FStrings.Count(); ++l) {
            const QString s = FStrings.GetStr(l);
            QStringList line(s.size(), QStringLiteral("tnone"));
            h.NextLine(s, [&](int token, int from, int len) {
                const QString name = h.TokenName(token).toLower();
                for (int k = from; k < from + len && k < s.size(); ++k)
                    line[k] = name;
            });
            FStyles += line;
            FStyles << QStringLiteral("twhitespace") << QStringLiteral("twhitespace");
        }
    }
    bool FPage;
};
