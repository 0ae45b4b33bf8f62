#include "docsyntaxcheck.h"

#include "childform.h"
#include "childformmanager.h"
#include "constants.h"
#include "hooks.h"

#include "easyedit.h"
#include "easyeditwidget.h"
#include "easysource.h"

#include <QPointer>
#include <QThreadPool>

std::function<int(QObject *, const TSyntaxCheckRequest &, const TSyntaxCheckText &)> StartSyntaxCheckHook;
std::function<QString(QObject *, const TEasyStrings &)> SyntaxCheckRefusalHook;

void RemoveSyntaxErrorStyle(TCustomEasyEditSource &Source, int ErrorStyle)
{
    const int count = Source.Strings().Count();
    // A bookmarked line gets its own style back.
    auto clear = [&](int Index) {
        Source.SetLineStyle(Index, HighlightBookmarked && Source.GetLineBookMark(Index) >= 0 ? 0 : -1);
    };
    const int old = Source.InvalidSyntaxLine();
    if (old >= 0 && old < count && (ErrorStyle < 0 || Source.GetLineStyle(old) == ErrorStyle)) {
        clear(old);
        return;
    }
    if (ErrorStyle < 0)
        return;
    // Lines added or removed above the mark moved its style with its line.
    for (int i = 0; i < count; ++i)
        if (Source.GetLineStyle(i) == ErrorStyle)
            clear(i);
}

TDocSyntaxCheck::TDocSyntaxCheck(TChildForm *Form) : QObject(Form), F(Form)
{
    setObjectName(QStringLiteral("DocumentSyntaxCheck"));
    Timer.setSingleShot(true);
    Timer.setInterval(600);
    connect(&Timer, &QTimer::timeout, this, [this] { OnTimer(); });
    FSliceTimer.setSingleShot(true);
    FSliceTimer.setInterval(0);
    connect(&FSliceTimer, &QTimer::timeout, this, [this] { GatherStep(); });
}

TDocSyntaxCheck *TDocSyntaxCheck::Of(TChildForm *Form)
{
    if (!Form || Form->FlagClosed || !Form->EditSource())
        return nullptr;
    auto *c = Form->findChild<TDocSyntaxCheck *>(QStringLiteral("DocumentSyntaxCheck"), Qt::FindDirectChildrenOnly);
    return c ? c : new TDocSyntaxCheck(Form);
}

void StartSyntaxCheckCounter(TChildForm *Form)
{
    if (TDocSyntaxCheck *c = TDocSyntaxCheck::Of(Form))
        c->StartCounter();
}

void TDocSyntaxCheck::StartCounter()
{
    Stop();
    F->LastEditedLineForSyntaxCheck = -1;
    if (F->FlagClosed)
        return;
    const int t = F->DocType;
    if (t != dtHTML && t != dtJavaScript && t != dtPHP && t != dtSVG)
        return;
    // PHP documents are checked as a whole wherever the caret is; scripts
    // when the JavaScript check is on and the caret is in script code.
    QString word;
    if (t != dtPHP && (!SilentSyntaxChckJavaScript || F->GetCodeData(word) != clJavaScript))
        return;
    Timer.start();
}

void TDocSyntaxCheck::Stop()
{
    int type = 0;
    const QString text = ReadSyntaxError(type);
    if (text != DocGetStatusText())
        DocSetStatusText(text, type);
    Timer.stop();
    ++FRound;
    FSliceTimer.stop();
    FGathered = QString();
}

void TDocSyntaxCheck::OnTimer()
{
    if (F->FlagClosed)
        return;
    TCustomEasyEditSource *s = F->EditSource();
    if (!s)
        return;
    // A text the checker would refuse is not gathered: the user is told
    // that it is not checked, and no mark of an older text stays.
    const TEasyStrings &lines = s->Strings();
    const QString refusal = SyntaxCheckRefusalHook ? SyntaxCheckRefusalHook(F, lines) : QString();
    if (!refusal.isEmpty()) {
        ChangeInvalidSyntaxLine(-1);
        CheckerKind = -1;
        Stop();
        FRefusal = refusal;
        DocSetStatusText(refusal, 0);
        return;
    }
    // A very large document is not checked while typing: the check reads
    // and sends the whole text at every pause.
    const qint64 size = lines.LineOffset(lines.Count(), 2);
    if (size > LiveSyntaxCheckLimit) {
        Stop();
        return;
    }
    if (!FRefusal.isEmpty()) {
        if (DocGetStatusText() == FRefusal)
            DocSetStatusText(QString(), 0);
        FRefusal.clear();
    }
    ++FRound;
    FGathered = QString();
    FGathered.reserve(size);
    FGatherLine = 0;
    FGatherStamp = lines.ChangeStamp();
    GatherStep();
}

void TDocSyntaxCheck::GatherStep()
{
    TCustomEasyEditSource *s = F->FlagClosed ? nullptr : F->EditSource();
    if (!s)
        return;
    const TEasyStrings &lines = s->Strings();
    if (lines.ChangeStamp() != FGatherStamp) {
        // Edited meanwhile: the check waits for the next pause.
        FGathered = QString();
        Timer.start();
        return;
    }
    const int count = lines.Count();
    const qint64 before = FGathered.size();
    const int first = FGatherLine;
    while (FGatherLine < count && (FGatherLine == first || FGathered.size() - before < SyntaxCheckSliceUnits)) {
        const TEasyLineBlock &line = lines.Item(FGatherLine).FText;
        FGathered.append(line.TextData(), line.TextLength());
        FGathered += QStringLiteral("\r\n");
        ++FGatherLine;
    }
    LargestSlice = std::max(LargestSlice, FGathered.size() - before);
    GatheredUnits += FGathered.size() - before;
    if (FGatherLine < count) {
        FSliceTimer.start();
        return;
    }
    // The fingerprint and the lines are made on a worker.
    const quint64 round = FRound, stamp = FGatherStamp;
    QPointer<TDocSyntaxCheck> self(this);
    QThreadPool::globalInstance()->start([self, round, stamp, text = std::move(FGathered)] {
        TSyntaxCheckText t = SyntaxCheckText(text);
        const quint64 fingerprint = SyntaxCheckFingerprint(text);
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, round, stamp, t = std::move(t), fingerprint] {
                if (self)
                    self->Send(round, stamp, t, fingerprint);
            },
            Qt::QueuedConnection);
    });
    FGathered = QString();
}

void TDocSyntaxCheck::Send(quint64 Round, quint64 Stamp, const TSyntaxCheckText &Text, quint64 Fingerprint)
{
    TCustomEasyEditSource *s = F->FlagClosed ? nullptr : F->EditSource();
    if (!s || Round != FRound)
        return;
    if (s->Strings().ChangeStamp() != Stamp) {
        Timer.start();
        return;
    }
    const TSyntaxCheckRequest request{F, ++Sequence, Fingerprint};
    FSentSequence = request.Sequence;
    FSentStamp = Stamp;
    FSentFingerprint = Fingerprint;
    const int answer = StartSyntaxCheckHook ? StartSyntaxCheckHook(F, request, Text) : 0;
    CheckerKind = answer == 0 ? -1 : answer == SyntaxCheckStartedPhp ? 9 : 4;
    if (answer == 0)
        Stop();
}

void DeliverSyntaxCheckReply(const TSyntaxCheckRequest &Request, const QList<TLintMessage> &Messages)
{
    // The window may be gone: only a live one is looked at.
    for (TChildForm *w : DocumentManager().Children())
        if (w == Request.Document) {
            if (TDocSyntaxCheck *c = TDocSyntaxCheck::Of(w))
                c->Deliver(Request, Messages);
            return;
        }
}

void TDocSyntaxCheck::Deliver(const TSyntaxCheckRequest &Request, const QList<TLintMessage> &Messages)
{
    if (F->FlagClosed)
        return;
    // The text is the one sent while the line store's stamp is the one it
    // had then (any change gives a new stamp).
    TCustomEasyEditSource *src = F->EditSource();
    const bool unchanged = src && Request.Sequence == FSentSequence && src->Strings().ChangeStamp() == FSentStamp;
    if (!unchanged || !SyntaxReplyApplies(Request, F, Sequence, FSentFingerprint)) {
        // The text changed since it was sent: check it again.
        if (Request.Document == F && Request.Sequence == Sequence)
            StartCounter();
        return;
    }
    TCustomEasyEditSource *s = F->EditSource();
    LoadResult(FirstSyntaxError(Messages, s ? s->Strings().Count() : 0));
}

void TDocSyntaxCheck::LoadResult(const TSyntaxResult &R)
{
    if (R.Ok || R.Line == 0) {
        ChangeInvalidSyntaxLine(-1);
    } else {
        TEasyEdit &e = F->Editor->Editor();
        const int line = R.Line - 1;
        const int y = e.TextPointToPixel(QPoint(0, line)).y();
        const bool visible = line >= e.FirstVisibleLine() && y >= 0 && y < F->Editor->viewport()->height();
        // The result is newer than a removal still pending from the edit
        // or caret move that asked for it: marking the line changes its
        // style, and that change must not take the fresh mark away.
        F->PostResetInvalidSyntaxLineInProgress = false;
        F->MustResetInvalidSyntaxLine = false;
        ChangeInvalidSyntaxLine(line);
        if (visible && R.Message != LastHint) {
            LastHint = R.Message;
            if (DocumentManager().ActiveChild() == F) {
                e.DisplayHintAbove(R.Message, true, QPoint(0, line));
                ++HintsShown;
            }
        }
    }
    int type = 0;
    const QString text = ReadSyntaxError(type);
    DocSetStatusText(text, type);
}

void TDocSyntaxCheck::ChangeInvalidSyntaxLine(int Line)
{
    TCustomEasyEditSource *s = F->EditSource();
    if (!s)
        return;
    const int err = F->Editor->Editor().LineStyles()->IndexOfName(QStringLiteral("Error"));
    RemoveSyntaxErrorStyle(*s, err);
    s->SetInvalidSyntaxLine(Line);
    if (Line >= 0 && Line < s->Strings().Count() && err >= 0)
        s->SetLineStyle(Line, err);
    F->Editor->viewport()->update();
}

QString TDocSyntaxCheck::ReadSyntaxError(int &StatusType) const
{
    TCustomEasyEditSource *s = F->EditSource();
    const int line = s ? s->InvalidSyntaxLine() : -1;
    return SyntaxStatusText(line + 1, CheckerKind, DocGetStatusText(), StatusType);
}

void InstallDocumentSyntaxCheckHooks()
{
    ClearInvalidSyntaxLineHook = [](QObject *D) {
        auto *f = qobject_cast<TChildForm *>(D);
        TDocSyntaxCheck *c = TDocSyntaxCheck::Of(f);
        if (!c || f->EditSource()->InvalidSyntaxLine() < 0)
            return;
        c->ChangeInvalidSyntaxLine(-1);
        int type = 0;
        DocSetStatusText(c->ReadSyntaxError(type), type);
    };
}
