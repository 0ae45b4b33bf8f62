// Runs a syntax definition over a text the way the highlighter does: line by
// line with ParseString, carrying the state, the save state and the
// save-state stack from line to line, and one TSpecialParamRec (heredoc end
// rules, JSX tag stack) through the whole text. Shared by the syntax tests and
// the highlighting benchmark until the text source does this work.
#pragma once

#include "easyparser.h"

#include <QFile>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace syntaxrun {

#ifdef TEST_DATA_DIR
// The definition files, as the program ships them (data/parsers below the
// source root).
inline QString ParsersDir()
{
    return QStringLiteral(TEST_DATA_DIR "/../../../data/parsers");
}
#endif

// Reads a definition file as lines; empty when it cannot be read.
inline QStringList ReadDefinition(const QString &Path)
{
    QFile f(Path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QString text = QString::fromUtf8(f.readAll());
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QStringList lines = text.split(u'\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// A small stand-in for the application's JSX tag scanner: at "<" it finds an
// opening tag (a name or a fragment's ">"), tells whether it closes itself, or
// a closing tag. Quoted attribute values and {...} expressions are skipped; a
// tag that does not end on this line counts as an opening tag.
inline TJsxTagKind CheckJsxTag(QStringView Line, qsizetype Index)
{
    const qsizetype n = Line.size();
    if (Index >= n || Line[Index] != u'<')
        return TJsxTagKind::None;
    qsizetype i = Index + 1;
    auto isNameStart = [](QChar c) { return c.isLetter() || c == u'_' || c == u'$'; };
    if (i < n && Line[i] == u'/') {
        ++i;
        if (i < n && (Line[i] == u'>' || isNameStart(Line[i])))
            return TJsxTagKind::Closing;
        return TJsxTagKind::None;
    }
    if (i < n && Line[i] == u'>')
        return TJsxTagKind::Opening;
    if (i >= n || !isNameStart(Line[i]))
        return TJsxTagKind::None;
    int braces = 0;
    QChar quote;
    for (; i < n; ++i) {
        const QChar c = Line[i];
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == u'"' || c == u'\'') {
            quote = c;
        } else if (c == u'{') {
            ++braces;
        } else if (c == u'}') {
            --braces;
        } else if (braces == 0 && c == u'>') {
            return Line[i - 1] == u'/' ? TJsxTagKind::SelfClosing : TJsxTagKind::Opening;
        }
    }
    return TJsxTagKind::Opening;
}

struct TokenRun
{
    int Token = 0;
    QString Text;
};

// One language's parser with a document's parse state.
class Highlighter
{
public:
    // Loads Dir/Name + ".dat"; Ok() tells whether rules were read.
    Highlighter(const QString &Name, const QString &Dir)
    {
        Parser.SetRules(ReadDefinition(Dir + u'/' + Name + QStringLiteral(".dat")));
        Parser.SetJsxLookaheadFunction(MakeJsxLookaheadFunction(CheckJsxTag));
    }
#ifdef TEST_DATA_DIR
    explicit Highlighter(const QString &Name) : Highlighter(Name, ParsersDir()) {}
#endif

    bool Ok() const { return !Parser.Tokens().isEmpty() && Parser.ParserStateCount() > 0; }

    // Starts a text from InitialState (state 0 unless given).
    void Start(int InitialState = 0)
    {
        State = InitialState;
        SaveState = 0;
        Stack.clear();
        Params = TSpecialParamRec();
        Doc = std::make_unique<TEasyParserDocState>();
        Params.Document = Doc.get();
        Line = 0;
    }

    // Tokenises the next line of the text; calls Out(token, start, length)
    // for every run (start 0-based).
    template<typename F> void NextLine(const QString &s, F &&Out)
    {
        Params.Line = Line;
        Parser.SetCurrentLine(Line);
        int pos = 1;
        do {
            const int from = pos;
            TEasySpecialDirective special = 0;
            const int token = Parser.ParseString(State, s, pos, SaveState, special, Params);
            if (special & sdSaveState) {
                Stack.push_back(SaveState);
            } else if ((special & sdLoadState) && !Stack.empty()) {
                State = SaveState = Stack.back();
                Stack.pop_back();
            }
            const int end = qMin<int>(pos, int(s.size()) + 1);
            Out(token, from - 1, qMax(0, end - from));
        } while (pos <= s.size());
        ++Line;
    }

    std::vector<std::vector<TokenRun>> Tokenize(const QStringList &Lines, int InitialState = 0)
    {
        Start(InitialState);
        std::vector<std::vector<TokenRun>> out;
        for (const QString &s : Lines) {
            std::vector<TokenRun> runs;
            NextLine(s, [&](int token, int from, int len) { runs.push_back({token, s.mid(from, len)}); });
            out.push_back(std::move(runs));
        }
        return out;
    }

    QString TokenName(int Token) const
    {
        return Token >= 0 && Token < Parser.Tokens().size() ? Parser.Tokens().at(Token)
                                                            : QStringLiteral("?%1").arg(Token);
    }

    TEasyParser Parser;
    int State = 0;
    int SaveState = 0;
    std::vector<int> Stack;
    TSpecialParamRec Params;
    std::unique_ptr<TEasyParserDocState> Doc;
    int Line = 0;
};

} // namespace syntaxrun
