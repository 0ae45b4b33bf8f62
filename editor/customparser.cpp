/*
 * Gives concrete parsers their shared behaviour and builds the JSX look-ahead callback. Setters
 * here notify only on a real change. Listeners are kept as (key, id) entries, with a QPointer that
 * detects a destroyed owner while the raw pointer stays usable as the key. Changed tells the
 * listeners, SetStrings gives token streams their line source, and the virtuals default to an
 * empty parser with no tokens and no styles.
 */
#include "customparser.h"

TCustomEasyParser::TCustomEasyParser(QObject *AOwner) : QObject(AOwner) {}

TCustomEasyParser::~TCustomEasyParser() = default;

// The base CurrentLineChanged does nothing; subclasses override it to react to the new line.
void TCustomEasyParser::SetCurrentLine(int Value)
{
    if (Value == FCurrentLine)
        return;
    FCurrentLine = Value;
    CurrentLineChanged();
}

void TCustomEasyParser::SetDelimiters(const QString &Value)
{
    if (Value == FDelimiters)
        return;
    FDelimiters = Value;
    Changed();
}

void TCustomEasyParser::AddNotifier(const QObject *Owner, TEasyNotifyEvent Proc, int Id)
{
    // An entry whose owner is gone does not block a new one with the same key; that stale entry is
    // erased later by Changed. A null owner has HadOwner false and is always counted as live.
    for (const Listener &l : FNotifierList)
        if (l.Key == Owner && l.Id == Id && (!l.HadOwner || l.Owner))
            return;
    FNotifierList.push_back({QPointer<const QObject>(Owner), Owner != nullptr, Owner, Id, std::move(Proc)});
}

// Only the first entry with the key is erased. When none matches, nothing changes.
void TCustomEasyParser::RemoveNotifier(const QObject *Owner, int Id)
{
    for (auto it = FNotifierList.begin(); it != FNotifierList.end(); ++it) {
        if (it->Key == Owner && it->Id == Id) {
            FNotifierList.erase(it);
            return;
        }
    }
}

// Stale entries are left out of the count but are not erased here.
int TCustomEasyParser::NotifierCount() const
{
    int n = 0;
    for (const Listener &l : FNotifierList)
        if (!l.HadOwner || l.Owner)
            ++n;
    return n;
}

void TCustomEasyParser::Changed()
{
    // Listeners may add or remove listeners while being told: walk a snapshot
    // of the keys and call each one only while it is still registered.
    std::vector<std::pair<const QObject *, int>> keys;
    keys.reserve(FNotifierList.size());
    for (const Listener &l : FNotifierList)
        keys.emplace_back(l.Key, l.Id);
    // A key removed by an earlier listener is no longer found and is skipped. Keys added during
    // the walk are not in the snapshot, so they are not told this time.
    for (const auto &[key, id] : keys) {
        for (auto it = FNotifierList.begin(); it != FNotifierList.end(); ++it) {
            if (it->Key != key || it->Id != id)
                continue;
            if (it->HadOwner && !it->Owner) {
                // Erasing is sound here because the break abandons the iterator at once.
                FNotifierList.erase(it); // its owner is gone
            } else {
                // The copy keeps the function alive even if the listener removes its own entry
                // while running.
                TEasyNotifyEvent proc = it->Proc;
                proc(this, 0);
            }
            break;
        }
    }
}

void TCustomEasyParser::SetStrings(const QStringList *Strings)
{
    if (!Strings) {
        FStrings = {};
        return;
    }
    // The lambdas capture the raw pointer, so the list must outlive this parser's use of it. A
    // null list clears the source, which then reads as false.
    FStrings.Count = [Strings] { return int(Strings->size()); };
    FStrings.Get = [Strings](int i) { return Strings->at(i); };
}

void TCustomEasyParser::SyncEditorColors(TEasySpecialColors &, bool) {}
void TCustomEasyParser::Reset() {}
int TCustomEasyParser::NextToken() { return -1; }
int TCustomEasyParser::PeekToken(QString &) { return -1; }
bool TCustomEasyParser::EndOfSource() { return true; }
QString TCustomEasyParser::TokenString() const { return QString(); }
int TCustomEasyParser::GetLineIndex() const { return -1; }
void TCustomEasyParser::CurrentLineChanged() {}
void TCustomEasyParser::ColorChanged(TEasyColor) {}
int TCustomEasyParser::GetStyleByName(const QString &) const { return -1; }

TJsxLookaheadFunction MakeJsxLookaheadFunction(TJsxTagChecker Checker)
{
    return [Checker = std::move(Checker)](TEasySpecialDirective Special, TSpecialParamRec &Params, QStringView Line,
                                          qsizetype Index, bool &IsOpening, bool &IsClosing) -> bool {
        if (Special & sdLookaheadJsx) {
            // An empty checker counts as finding no tag, so the rule does not apply.
            const TJsxTagKind kind = Checker ? Checker(Line, Index) : TJsxTagKind::None;
            switch (kind) {
            case TJsxTagKind::None:
                return false;
            case TJsxTagKind::Opening:
            case TJsxTagKind::SelfClosing:
                // For example, "<br/>" found as SelfClosing sets both IsOpening and IsClosing.
                IsOpening = true;
                IsClosing = kind == TJsxTagKind::SelfClosing;
                break;
            case TJsxTagKind::Closing:
                IsOpening = false;
                IsClosing = true;
                break;
            }
            // Each recorded tag pushes one flag onto each stack, so the two stacks stay the same
            // height.
            Params.JsxIsOpeningTag.push_back(IsOpening);
            Params.JsxIsClosingTag.push_back(IsClosing);
            return true;
        }
        if (Special & sdLookaheadJsxEnded) {
            // An ended rule with no recorded tag does not apply. The closing stack is checked on
            // its own in case it is shorter.
            if (Params.JsxIsOpeningTag.empty())
                return false;
            Params.JsxIsOpeningTag.pop_back();
            bool closing = false;
            if (!Params.JsxIsClosingTag.empty()) {
                closing = Params.JsxIsClosingTag.back();
                Params.JsxIsClosingTag.pop_back();
            }
            return closing;
        }
        return false;
    };
}
