/*
 * Every edit primitive opens a source update, changes Lines and Data in step, records its inverse
 * through Undo when undo is allowed, and then closes the update. Only the outermost
 * BeginSourceUpdate/EndSourceUpdate pair acts. On open it sets the current operation and resets
 * the edit flags; on close it bumps Notifications, clears the redo list after a fresh edit and
 * recomputes Modified. Editor actions nest several primitives inside one outer update of their own
 * operation, so a primitive such as Navigate sees that operation as FCurOp. Every caret move goes
 * through Navigate, which clamps it to the text.
 */
#pragma once
// A small text source for undo tests and benchmarks: lines with data codes,
// a caret, update brackets and the edit primitives, each recording its
// inverse through TEasyUndoManager as the editor's source does. Deletes may
// span lines ("\r\n" counts 2), so a block is one record. On top of the
// primitives it offers the editor actions the tests need (typing, Enter,
// Delete, Backspace, deleting a selection, pasting).
#include "easyundo.h"

#include <QStringList>

#include <algorithm>
#include <vector>

class TUndoTestSource : public TEasyUndoHost
{
public:
    // The undo manager is given this object as its host.
    TUndoTestSource() : Undo(*this) {}

    // One entry per line, and never empty: SetText always yields at least one line, and deletes
    // and joins erase only lines after the caret line. Data holds one code per character of the
    // same line and may be shorter than it, so the edit primitives pad it with QChar(0) before
    // cutting it.
    std::vector<QString> Lines{QString()};
    std::vector<QString> Data{QString()};
    QPoint Caret;
    TEasyUndoOptions Options{true, false, false, false};
    bool IsReadOnly = false;
    bool Modified = false;
    bool HasSelection = false; // the view's selection text is not empty
    // These stay at -1 until the undo manager reports a selection through SelectAfterUndo.
    QPoint SelStart{-1, -1};
    int SelLength = -1;
    int Notifications = 0; // outermost updates closed
    TEasyUndoManager Undo;

    // --- text
    void SetText(const QString &text)
    {
        // Splits on '\n' only, so an empty text gives one empty line. Codes, caret, undo history
        // and the modified flag all start afresh, and nothing is recorded.
        Lines.clear();
        for (const QString &l : text.split(u'\n'))
            Lines.push_back(l);
        Data.assign(Lines.size(), QString());
        Caret = QPoint();
        Undo.ClearAll();
        Modified = false;
    }
    // Joins lines with '\n', the inverse of SetText; the buffer is reserved for all lines plus one
    // separator each.
    QString Text() const
    {
        QString out;
        qsizetype n = 0;
        for (const QString &l : Lines)
            n += l.size() + 1;
        out.reserve(n);
        for (size_t i = 0; i < Lines.size(); ++i) {
            if (i)
                out += u'\n';
            out += Lines[i];
        }
        return out;
    }
    // Only marks the save point in the undo manager and clears Modified; nothing is written.
    void SaveToFile()
    {
        Undo.SetJustSaved();
        Modified = false;
    }

    // --- TEasyUndoHost
    TEasyUndoOptions UndoOptions() const override { return Options; }
    bool ReadOnly() const override { return IsReadOnly; }
    TEasyOperation CurrentOperation() const override { return FCurOp; }
    QPoint CurrentPosition() const override { return Caret; }
    // Turns the target into a delta, so absolute jumps get the same clamping and undo record as
    // relative moves.
    void JumpTo(int x, int y) override { Navigate(x - Caret.x(), y - Caret.y()); }
    void Navigate(int dx, int dy) override
    {
        // Clamps so the caret stays at column 0 or more and on an existing line. Past the end of
        // the target line, x is pulled back to the line length unless RaiseUndoState was called in
        // this update. For example, on "abc" from (2,0), Navigate(5,0) becomes dx 1 and ends at
        // (3,0).
        dx = std::max(dx, -Caret.x());
        dy = std::max(dy, -Caret.y());
        dy = std::min(dy, int(Lines.size()) - 1 - Caret.y());
        const int len = int(Lines[size_t(Caret.y() + dy)].size());
        if (!FUndoState && Caret.x() + dx > len)
            dx = len - Caret.x();
        // A move that clamps to nothing opens no update and records nothing.
        if (dx == 0 && dy == 0)
            return;
        BeginSourceUpdate(oprNavigate);
        Caret += QPoint(dx, dy);
        if (Options.AllowUndo) {
            // FCurOp is the outermost update's operation: inside an insert, or when every step is
            // undone, the delta is stored; otherwise the record carries no delta.
            if (FCurOp == oprInsert || !Options.UndoOnlyChanges)
                Undo.AddUndoRecord(oprNavigate, TEasyNavigateDelta{dx, dy}, 0);
            else
                Undo.AddUndoRecord(oprNavigate, std::monostate(), 0);
        }
        EndSourceUpdate();
    }
    // This source keeps no own line breaks: Breaks are the document's.
    void InsertStringWithData(const QString &s, const QString &data, bool, const QByteArray & = {}) override
    {
        if (IsReadOnly)
            return;
        BeginSourceUpdate(oprInsert);
        // Text is split on "\r\n". The first part goes in at the caret (clamped to the line end),
        // each further part becomes a new line, and the old tail of the line follows the last
        // part. The caret itself does not move.
        const QStringList parts = s.split(QStringLiteral("\r\n"));
        const int y = Caret.y();
        QString &line = Lines[size_t(y)];
        QString &codes = Data[size_t(y)];
        const int x = std::min(Caret.x(), int(line.size()));
        // Pads the codes to the line length so the code tail lines up with the text tail.
        codes.resize(line.size(), QChar(0));
        const QString tail = line.mid(x), tailData = codes.mid(x);
        line.truncate(x);
        codes.truncate(x);
        qsizetype used = 0;
        // Hands out the codes for the next part of length n, skips 2 for the break and pads short
        // data with zeros. For s "ab\r\ncd" and data "12\r\n34", the parts get "12" and "34".
        auto dataFor = [&](qsizetype n) {
            QString d = data.mid(used, n);
            d.resize(n, QChar(0));
            used += n + 2;
            return d;
        };
        line += parts[0];
        codes += dataFor(parts[0].size());
        std::vector<QString> newLines, newData;
        for (qsizetype i = 1; i < parts.size(); ++i) {
            newLines.push_back(parts[i]);
            newData.push_back(dataFor(parts[i].size()));
        }
        if (newLines.empty()) {
            line += tail;
            codes += tailData;
        } else {
            newLines.back() += tail;
            newData.back() += tailData;
            Lines.insert(Lines.begin() + y + 1, newLines.begin(), newLines.end());
            Data.insert(Data.begin() + y + 1, newData.begin(), newData.end());
        }
        FEdit = true;
        if (Options.AllowUndo)
            Undo.AddEditUndoRecord(oprInsert, int32_t(s.size()), EasyInsertRunClass(s));
        EndSourceUpdate();
    }
    void InsertString(const QString &s) { InsertStringWithData(s, QString(), false); }
    void DeleteString(int len) override
    {
        if (IsReadOnly || len <= 0)
            return;
        const int y = Caret.y();
        const int x = std::min(Caret.x(), int(Lines[size_t(y)].size()));
        // Collect whole lines first, then cut once.
        QString text, codes;
        int lastLine = y, endX = x, left = len;
        // Takes what is left on each line, then crosses a break only when at least 2 characters
        // remain and a next line exists. With lines "ab","cd", caret (1,0) and len 4, it takes
        // "b", the break and "c", giving "b\r\nc" with lastLine 1 and endX 1, and the lines become
        // "ad". A len past the document end deletes only what exists.
        for (;;) {
            const QString &l = Lines[size_t(lastLine)];
            const int take = std::min(left, int(l.size()) - endX);
            text += QStringView(l).mid(endX, take);
            QString d = Data[size_t(lastLine)].mid(endX, take);
            d.resize(take, QChar(0));
            codes += d;
            left -= take;
            endX += take;
            if (left < 2 || lastLine + 1 >= int(Lines.size()))
                break;
            text += QStringLiteral("\r\n");
            codes += QStringLiteral("\r\n");
            left -= 2;
            ++lastLine;
            endX = 0;
        }
        // At the end of the last line nothing is collected, so no update opens.
        if (text.isEmpty())
            return;
        BeginSourceUpdate(oprDelete);
        if (Options.AllowUndo) {
            // The record is taken before the cut, with the caret as its position. Sel is 0 when
            // undoing a delete made without a selection, otherwise the removed length.
            TStoreStringRec rec;
            rec.AString = text;
            rec.AData = codes;
            rec.Pt = Caret;
            rec.Sel = Undo.UndoingNotRedoing() && !HasSelection ? 0 : int(text.size());
            Undo.AddStringUndoRecord(oprDelete, rec);
        }
        QString &line = Lines[size_t(y)];
        QString &lineData = Data[size_t(y)];
        lineData.resize(line.size(), QChar(0));
        // The rest of the last line is copied before line y is truncated, because lastLine may be
        // y itself.
        QString lastData = Data[size_t(lastLine)];
        lastData.resize(Lines[size_t(lastLine)].size(), QChar(0));
        const QString rest = Lines[size_t(lastLine)].mid(endX), restData = lastData.mid(endX);
        line.truncate(x);
        lineData.truncate(x);
        line += rest;
        lineData += restData;
        if (lastLine > y) {
            Lines.erase(Lines.begin() + y + 1, Lines.begin() + lastLine + 1);
            Data.erase(Data.begin() + y + 1, Data.begin() + lastLine + 1);
        }
        FEdit = true;
        EndSourceUpdate();
    }
    void JoinStrings() override
    {
        const int y = Caret.y();
        if (IsReadOnly || y + 1 >= int(Lines.size()))
            return;
        QString &line = Lines[size_t(y)];
        // Nothing happens on the last line, or when the line extends more than one character past
        // the caret.
        if (line.size() > Caret.x() + 1)
            return;
        BeginSourceUpdate(oprJoin);
        // A caret beyond the line end pads with spaces and zero codes up to it: line "ab" with
        // caret x 4 gains two spaces before the next line is appended.
        const int gap = Caret.x() - int(line.size());
        Data[size_t(y)].resize(line.size(), QChar(0));
        if (gap > 0) {
            line += QString(gap, u' ');
            Data[size_t(y)] += QString(gap, QChar(0));
        }
        line += Lines[size_t(y + 1)];
        Data[size_t(y)] += Data[size_t(y + 1)];
        Lines.erase(Lines.begin() + y + 1);
        Data.erase(Data.begin() + y + 1);
        FEdit = true;
        RecordLineOp(oprJoin);
        EndSourceUpdate();
    }
    void BreakString(uint8_t = 0) override
    {
        if (IsReadOnly)
            return;
        // Splits at the caret, clamped to the line end; the tail and its codes become the next
        // line and the caret stays put.
        BeginSourceUpdate(oprBreak);
        const int y = Caret.y();
        QString &line = Lines[size_t(y)];
        QString &codes = Data[size_t(y)];
        codes.resize(line.size(), QChar(0));
        const int x = std::min(Caret.x(), int(line.size()));
        const QString tail = line.mid(x), tailData = codes.mid(x);
        line.truncate(x);
        codes.truncate(x);
        Lines.insert(Lines.begin() + y + 1, tail);
        Data.insert(Data.begin() + y + 1, tailData);
        FEdit = true;
        RecordLineOp(oprBreak);
        EndSourceUpdate();
    }
    void PutDataAt(QPoint pt, const QString &codes) override
    {
        if (pt.y() < 0 || pt.y() >= int(Lines.size()))
            return;
        QString &d = Data[size_t(pt.y())];
        if (Options.AllowUndo) {
            TStoreStringRec rec;
            rec.Pt = pt;
            // The codes being replaced are recorded; positions past the stored ones get the same
            // filler that the resize below writes.
            rec.AData = d.mid(pt.x(), codes.size());
            rec.AData.resize(codes.size(), QChar(0xFFFF));
            Undo.AddStringUndoRecord(oprUpdateData, rec);
        }
        if (d.size() < pt.x() + codes.size())
            d.resize(pt.x() + codes.size(), QChar(0xFFFF));
        d.replace(pt.x(), codes.size(), codes);
    }
    void BeginSourceUpdate(TEasyOperation op) override
    {
        // Only the outermost call sets the operation and clears the edit and undo-state flags.
        if (FDepth++ == 0) {
            FCurOp = op;
            FEdit = false;
            FUndoState = false;
            Undo.BeginOutermostUpdate();
        }
    }
    void EndSourceUpdate() override
    {
        // Inner closes do nothing, and an outermost update with no edit still counts a
        // notification.
        if (--FDepth > 0)
            return;
        ++Notifications;
        if (!FEdit)
            return;
        // A fresh edit outside undo empties the redo list; an update flagged by RaiseUndoState
        // keeps it.
        if (!FUndoState && !Undo.InUndo())
            Undo.Redos().Clear();
        Modified = Options.AllowUndo ? Undo.ComputeModified() : true;
    }
    void BeginBlockUpdate() override {}
    void EndBlockUpdate() override {}
    // The flag holds until the next outermost BeginSourceUpdate. While set, it lets Navigate leave
    // the caret past a line end and keeps the redo list.
    void RaiseUndoState() override { FUndoState = true; }
    TEasyEditSourceMacroState MacroState() const override { return FMacroState; }
    void SetMacroState(TEasyEditSourceMacroState value) override { FMacroState = value; }
    void ChangedLine(int) override { FEdit = true; }
    void SelectAfterUndo(QPoint pos, int length) override
    {
        SelStart = pos;
        SelLength = length;
    }
    bool SplitSurrogateAtCaret() const override
    {
        const QString &l = Lines[size_t(Caret.y())];
        const int x = Caret.x();
        // True for an unpaired surrogate half at the caret: a high one just before it with no low
        // one after, or a low one at it with no high one before. A caret between a matched pair
        // gives false.
        const bool loneHigh = x > 0 && x <= l.size() && l[x - 1].isHighSurrogate()
                              && (x >= l.size() || !l[x].isLowSurrogate());
        const bool loneLow = x < l.size() && l[x].isLowSurrogate() && (x == 0 || !l[x - 1].isHighSurrogate());
        return loneHigh || loneLow;
    }

    // --- editor actions, one user action each
    void Type(const QString &s)
    {
        // Each character is its own outermost insert update with the caret step inside it, so
        // typing "ab" adds 2 to Notifications. A surrogate pair is typed as two QChars.
        for (QChar c : s) {
            BeginSourceUpdate(oprInsert);
            InsertString(QString(c));
            Navigate(1, 0);
            EndSourceUpdate();
        }
    }
    void Enter()
    {
        // Breaks the line, then moves to the start of the new line inside the same update.
        BeginSourceUpdate(oprBreak);
        BreakString();
        JumpTo(0, Caret.y() + 1);
        EndSourceUpdate();
    }
    // The Delete key: the character at the caret, or the line break at the end.
    void DeleteKey()
    {
        BeginSourceUpdate(oprDelete);
        // At or past the line end the next line is joined; on the last line JoinStrings does
        // nothing.
        if (Caret.x() >= Lines[size_t(Caret.y())].size())
            JoinStrings();
        else
            DeleteString(1);
        EndSourceUpdate();
    }
    void Backspace()
    {
        BeginSourceUpdate(oprDelete);
        // Steps left and deletes the character there. At column 0 it goes to the end of the
        // previous line and joins; at (0,0) nothing changes.
        if (Caret.x() > 0) {
            Navigate(-1, 0);
            DeleteString(1);
        } else if (Caret.y() > 0) {
            JumpTo(int(Lines[size_t(Caret.y() - 1)].size()), Caret.y() - 1);
            JoinStrings();
        }
        EndSourceUpdate();
    }
    // Deletes Len characters (breaks counting 2) from From as one block.
    void DeleteSelection(QPoint from, int len)
    {
        BeginSourceUpdate(oprDeleteBlock);
        Undo.LockUndo();
        JumpTo(from.x(), from.y());
        // With HasSelection set, DeleteString records the full length as the selection, also while
        // undoing.
        HasSelection = true;
        DeleteString(len);
        HasSelection = false;
        Undo.UnlockUndo();
        EndSourceUpdate();
    }
    // The same selection taken line by line, as a view deletes it.
    void DeleteSelectionByLines(QPoint from, int len)
    {
        BeginSourceUpdate(oprDeleteBlock);
        Undo.LockUndo();
        JumpTo(from.x(), from.y());
        HasSelection = true;
        // Deletes up to the line end, then spends 2 of len on each join. From (1,0) over "ab","cd"
        // with len 4, it deletes "b", joins, then deletes "c". It stops when 1 is left at a line
        // end or there is no next line.
        while (len > 0) {
            const int rest = int(Lines[size_t(Caret.y())].size()) - Caret.x();
            if (rest > 0) {
                const int n = std::min(rest, len);
                DeleteString(n);
                len -= n;
            } else if (len >= 2 && Caret.y() + 1 < int(Lines.size())) {
                JoinStrings();
                len -= 2;
            } else {
                break;
            }
        }
        HasSelection = false;
        Undo.UnlockUndo();
        EndSourceUpdate();
    }
    void Paste(const QString &text)
    {
        BeginSourceUpdate(oprInsertBlock);
        Undo.LockUndo();
        InsertString(text);
        // Moves the caret to the end of the pasted text. With no break it moves right by the text
        // length; otherwise it goes to the column after the last break, on the line moved down by
        // the break count. Pasting "ab\r\ncde" at row y ends at (3, y+1).
        const qsizetype lastBreak = text.lastIndexOf(QStringLiteral("\r\n"));
        if (lastBreak < 0)
            Navigate(int(text.size()), 0);
        else
            JumpTo(int(text.size() - lastBreak - 2), Caret.y() + int(text.count(QStringLiteral("\r\n"))));
        Undo.UnlockUndo();
        EndSourceUpdate();
    }
    void UndoAll(int limit = 1000000)
    {
        // The limit stops the loop should undoing never empty the list.
        for (int i = 0; i < limit && !Undo.Undos().IsEmpty(); ++i)
            Undo.Undo();
    }
    void RedoAll(int limit = 1000000)
    {
        for (int i = 0; i < limit && !Undo.Redos().IsEmpty(); ++i)
            Undo.Redo();
    }

private:
    void RecordLineOp(TEasyOperation op)
    {
        // With UndoOnlyChanges the record keeps only the caret position. The macro record is added
        // whenever recording, whether or not undo is allowed.
        if (Options.AllowUndo) {
            if (Options.UndoOnlyChanges) {
                TStoreStringRec rec;
                rec.Pt = Caret;
                Undo.AddStringUndoRecord(op, rec);
            } else {
                Undo.AddUndoRecord(op, std::monostate(), 0);
            }
        }
        if (Undo.Recording())
            Undo.AddMacroRecord(op, std::monostate(), 0);
    }

    TEasyEditSourceMacroState FMacroState = TEasyEditSourceMacroState::csNoAction;
    // Nesting depth of BeginSourceUpdate calls.
    int FDepth = 0;
    TEasyOperation FCurOp = oprNavigate;
    // Set when the text changed in the current outermost update.
    bool FEdit = false;
    bool FUndoState = false;
};
