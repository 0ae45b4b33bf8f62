// Helpers shared by the parser tests: reading a definition from the test data
// and tokenising lines the way highlighting does.
#pragma once

#include "easyparser.h"

#include <QFile>
#include <QString>
#include <QStringList>

#include <vector>

inline QStringList ReadParserData(const QString &Name)
{
    QFile f(QStringLiteral(TEST_DATA_DIR "/parser/") + Name);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll()).split(u'\n');
}

struct TokenRun
{
    int Token;
    int Len;
    bool operator==(const TokenRun &o) const { return Token == o.Token && Len == o.Len; }
};

inline std::ostream &operator<<(std::ostream &os, const TokenRun &r)
{
    return os << "{" << r.Token << "," << r.Len << "}";
}

// What one line leaves behind for the next.
struct LineState
{
    int State = 0;
    int SaveState = 0;
    std::vector<int> Stack;
};

// Tokenises one line as highlighting does: one call for an empty line, else
// calls while the position is inside the line; pushes and pops the save state.
inline std::vector<TokenRun> ParseLine(const TCustomEasyParser &P, const QString &Line, LineState &St,
                                  TSpecialParamRec &Params, int LineNo = 0)
{
    std::vector<TokenRun> runs;
    Params.Line = LineNo;
    int pos = 1;
    int guard = 0;
    do {
        const int from = pos;
        TEasySpecialDirective special = 0;
        const int token = P.ParseString(St.State, Line, pos, St.SaveState, special, Params);
        if (special & sdSaveState) {
            St.Stack.push_back(St.SaveState);
        } else if ((special & sdLoadState) && !St.Stack.empty()) {
            St.State = St.SaveState = St.Stack.back();
            St.Stack.pop_back();
        }
        if (pos <= from || ++guard > 100000) { // never stuck
            runs.push_back({-99, 0});
            break;
        }
        runs.push_back({token, pos - from});
    } while (pos <= Line.size());
    return runs;
}
