// Helpers shared by the text-source tests: a fake view that records what the
// source tells it, the test definition, and a snapshot of a source's
// highlighting to compare two sources with.
#pragma once

#include "easyparser.h"
#include "easysource.h"

#include <QFile>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <vector>

// One notification as a view saw it.
struct SeenNotification
{
    bool Coded = false;
    TEasyOperation Code = oprNavigate;
    QPoint Delta;
    QRect Rect;
    // For the notification that ends an update:
    TEasyEditSourceStates State = 0;
    int FirstLine = -1, LastLine = -1;
    QPoint OldPos, Pos;
};

class FakeView
{
public:
    explicit FakeView(TCustomEasyEditSource &S) : Src(S)
    {
        Src.AddNotifier(this, [this](TCustomEasyEditSource *Sender, TEasySourceNotification *Param) {
            SeenNotification n;
            if (Param) {
                n.Coded = true;
                n.Code = Param->Code;
                n.Delta = Param->Delta;
                if (Param->Rect)
                    n.Rect = *Param->Rect;
                if (Param->Code == oprNavigate && NavigateAnswer)
                    Param->Delta = *NavigateAnswer;
            } else {
                n.State = Sender->State();
                n.FirstLine = Sender->FirstChangedLine();
                n.LastLine = Sender->LastChangedLine();
                n.OldPos = Sender->OldPosition();
                n.Pos = Sender->CurrentPosition();
            }
            Seen.push_back(n);
        });
    }
    ~FakeView() { Src.RemoveNotifier(this); }

    // The notifications that ended an update.
    std::vector<SeenNotification> Ends() const
    {
        std::vector<SeenNotification> r;
        for (const auto &n : Seen)
            if (!n.Coded)
                r.push_back(n);
        return r;
    }
    int CodedCount(TEasyOperation Code) const
    {
        int k = 0;
        for (const auto &n : Seen)
            k += n.Coded && n.Code == Code;
        return k;
    }

    TCustomEasyEditSource &Src;
    std::vector<SeenNotification> Seen;
    std::optional<QPoint> NavigateAnswer; // changes the Delta of oprNavigate when set
};

inline QStringList ReadSourceData(const QString &Name)
{
    QFile f(QStringLiteral(TEST_DATA_DIR "/source/") + Name);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll()).split(u'\n');
}

// The JSX checker of the tests: "<x" opens a tag, "<x/" closes itself, "<-"
// closes (so that the closing "/" may come on a later line).
inline TJsxTagKind TestJsxChecker(QStringView Line, qsizetype Index)
{
    if (Index + 1 >= Line.size())
        return TJsxTagKind::None;
    const QChar next = Line[Index + 1];
    if (next == u'-')
        return TJsxTagKind::Closing;
    if (!next.isLetter())
        return TJsxTagKind::None;
    qsizetype k = Index + 1;
    while (k < Line.size() && Line[k].isLetter())
        ++k;
    return k < Line.size() && Line[k] == u'/' ? TJsxTagKind::SelfClosing : TJsxTagKind::Opening;
}

// Token codes of code.dat.
enum CodeToken { ctNone, ctComment, ctString, ctKeyword, ctNumber, ctSymbol, ctHeredoc, ctTag, ctIdent, ctUrl };
enum CodeState { csCode, csComment, csString, csHeredoc, csEmbed, csJsx };

inline void LoadCodeParser(TEasyParser &P)
{
    P.SetRules(ReadSourceData(QStringLiteral("code.dat")));
    P.SetJsxLookaheadFunction(MakeJsxLookaheadFunction(TestJsxChecker));
}

// Everything highlighting leaves on one line.
struct LineSnapshot
{
    QString Text;
    QString Data;
    int State = 0, SaveState = 0;
    TEasyStateStack Stack;
    TEasyStateStack JsxOpening, JsxClosing;
    bool operator==(const LineSnapshot &o) const
    {
        return Text == o.Text && Data == o.Data && State == o.State && SaveState == o.SaveState && Stack == o.Stack
            && JsxOpening == o.JsxOpening && JsxClosing == o.JsxClosing;
    }
};

inline std::ostream &operator<<(std::ostream &os, const LineSnapshot &s)
{
    os << '"' << s.Text.toStdString() << "\" codes=[";
    for (QChar c : s.Data)
        os << int(c.unicode()) << ' ';
    os << "] state=" << s.State << " save=" << s.SaveState << " stack=" << s.Stack.size()
       << " jsx=" << s.JsxOpening.size();
    return os;
}

inline std::vector<LineSnapshot> Snapshot(TCustomEasyEditSource &S)
{
    std::vector<LineSnapshot> r;
    for (int i = 0; i < S.Strings().Count(); ++i) {
        const TEasyStringItem &it = S.Strings().Item(i);
        LineSnapshot l;
        l.Text = S.Strings().GetStr(i);
        l.Data = S.Strings().GetStrData(i);
        l.State = it.FState;
        l.SaveState = it.FSaveState;
        l.Stack = it.SaveStateStack();
        if (const TEasyStringItemExtra *x = it.ExtraData(); x && x->FJsx) {
            l.JsxOpening = x->FJsx->FJsxOpening;
            l.JsxClosing = x->FJsx->FJsxClosing;
        }
        r.push_back(l);
    }
    return r;
}

// The same text highlighted from scratch by a new source.
inline std::vector<LineSnapshot> FullParse(const QStringList &Lines, TCustomEasyParser *P,
                                           TEasySourceOptions Options)
{
    TEasyEditSource fresh;
    fresh.SetOptions(Options);
    fresh.SetParser(P);
    fresh.SetStrings(Lines);
    fresh.ParseToLine(EasyMaxInt);
    return Snapshot(fresh);
}

inline QStringList LinesOf(const TCustomEasyEditSource &S)
{
    QStringList r;
    for (int i = 0; i < S.Strings().Count(); ++i)
        r << S.Strings().GetStr(i);
    return r;
}
