#pragma once
// A text source with one of the program's real syntax parsers, and a text
// with "|" marking the caret, for the caret-context and editing tests.
#include "easysource.h"
#include "parserstyles.h"
#include "programfolder.h"
#include "tokenstyle.h"

#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <memory>

// The parser read from data/parsers/<File>; null when the file is missing.
inline std::unique_ptr<TEasyEditorParser> LoadDataParser(const QString &File)
{
    QFile f(ProgramDataFolder() + QStringLiteral("/parsers/") + File);
    if (!f.open(QIODevice::ReadOnly))
        return nullptr;
    auto p = std::make_unique<TEasyEditorParser>();
    p->SetRules(QString::fromUtf8(f.readAll()).split(QRegularExpression(QStringLiteral("\r?\n"))));
    return p;
}

// Splits at LF (a CR before it dropped); the text's "|" is the caret.
inline QStringList CaretLines(const QString &Text, QPoint &Caret)
{
    QStringList lines = QString(Text).remove(u'\r').split(u'\n');
    Caret = QPoint(0, 0);
    for (int i = 0; i < lines.size(); ++i) {
        const qsizetype c = lines[i].indexOf(u'|');
        if (c >= 0) {
            Caret = QPoint(int(c), i);
            lines[i].remove(c, 1);
            break;
        }
    }
    return lines;
}

// Lines of a source that count the characters read as text.
class TCountingLines : public TSourceTokenLines
{
public:
    using TSourceTokenLines::TSourceTokenLines;
    QString Line(int Index) const override
    {
        const QString s = TSourceTokenLines::Line(Index);
        CharsRead += s.size();
        return s;
    }
    QString LinePart(int Index, int From, int Count) const override
    {
        const QString s = TSourceTokenLines::LinePart(Index, From, Count);
        CharsRead += s.size();
        return s;
    }
    mutable qint64 CharsRead = 0;
};
