#pragma once
// The background check of a document window (scripts, and PHP documents as
// a whole; a PHP file is also checked as it opens): after a pause of
// 600 ms (started when the caret leaves an edited line, when lines are
// added or removed, or after a save) the window's text goes to the tool
// runner's checker through StartSyntaxCheckHook; the reply comes back
// through DeliverSyntaxCheckReply with the request it answers. The first
// error marks its line with the "Error" line style, a hint shows the
// message above the line (once per message, visible lines of the active
// document only) and the status bar reads "JavaScript error on line N"
// ("error on line N" for PHP).
//
// A reply marks only the document that asked, only for its newest request
// and only while the text is the one sent; a stale reply schedules the
// check again.
//
// The main thread only copies the lines, a slice at a time between events
// (an edit meanwhile drops the copy and schedules the check again); the
// fingerprint and the split into lines are made on a worker, and whether
// the text is still the one sent is read from the line store's change stamp.
#include "syntaxcheck.h"

#include <QObject>
#include <QTimer>

#include <functional>

class TChildForm;

// Sends the text of Document to the checker. Answers 0 (nothing to check),
// 2 (sent to the JavaScript checker) or SyntaxCheckStartedPhp (the PHP
// interpreter checks it); the reply arrives at DeliverSyntaxCheckReply.
// Installed by web tools; the default answers 0.
constexpr int SyntaxCheckStartedPhp = 9;
extern std::function<int(QObject *Document, const TSyntaxCheckRequest &Request, const TSyntaxCheckText &Text)>
    StartSyntaxCheckHook;

class TEasyStrings;
// Whether the checker that would take Document refuses its text, decided
// from the lengths the line store keeps (nothing is read or copied): the
// text the status bar shows instead of a check, empty when the text goes
// to the checker. Installed by web tools; the default refuses nothing.
extern std::function<QString(QObject *Document, const TEasyStrings &Lines)> SyntaxCheckRefusalHook;

// The checker's messages for Request (read from its reply by web tools).
void DeliverSyntaxCheckReply(const TSyntaxCheckRequest &Request, const QList<TLintMessage> &Messages);

// Schedules a check of Form (see above): always for a PHP document; for an
// HTML, JavaScript or SVG document when the setting is on and the caret is
// in script.
void StartSyntaxCheckCounter(TChildForm *Form);
// Documents longer than this (code text characters) are not checked while
// typing. A text the checker refuses (SyntaxCheckRefusalHook) is not
// gathered at all: an older mark goes, and the status bar says why the
// text is not checked until a check runs again.
inline constexpr qint64 LiveSyntaxCheckLimit = qint64(16) << 20;
// Characters copied from the lines in one turn of the event loop (a longer
// line is copied whole).
inline constexpr qint64 SyntaxCheckSliceUnits = 64 * 1024;

// Binds ClearInvalidSyntaxLineHook (Escape in the editor) to the window's
// check: the mark goes, and the error text leaves the status bar.
void InstallDocumentSyntaxCheckHooks();

class TCustomEasyEditSource;

// Takes the line style ErrorStyle (the editor's "Error" style, -1: none)
// off the marked line of Source, or off every line holding it when lines
// added or removed above moved the style away from the stored line; a
// bookmarked line gets the bookmark style back. The stored line stays.
void RemoveSyntaxErrorStyle(TCustomEasyEditSource &Source, int ErrorStyle);

class TDocSyntaxCheck : public QObject
{
    Q_OBJECT
public:
    explicit TDocSyntaxCheck(TChildForm *Form);
    static TDocSyntaxCheck *Of(TChildForm *Form);

    void StartCounter();
    void Stop();
    void OnTimer();
    void Deliver(const TSyntaxCheckRequest &Request, const QList<TLintMessage> &Messages);
    void LoadResult(const TSyntaxResult &Result);
    // Moves the mark (0-based line; -1 removes it).
    void ChangeInvalidSyntaxLine(int Line);
    QString ReadSyntaxError(int &StatusType) const;

    QTimer Timer;
    quint64 Sequence = 0;
    int CheckerKind = -1;
    QString LastHint;
    // Hints shown (tests).
    int HintsShown = 0;
    // The most characters copied in one turn of the event loop (tests).
    qint64 LargestSlice = 0;
    // Characters copied from the lines for checks (tests).
    qint64 GatheredUnits = 0;

private:
    void GatherStep();
    void Send(quint64 Round, quint64 Stamp, const TSyntaxCheckText &Text, quint64 Fingerprint);

    TChildForm *F;
    // A check on its way to the checker: Stop() and every new check start a
    // new round, and what an older round gathered is dropped.
    quint64 FRound = 0;
    QTimer FSliceTimer;
    QString FGathered;
    int FGatherLine = 0;
    quint64 FGatherStamp = 0;
    // The request sent last, and the line store's stamp of its text.
    quint64 FSentSequence = 0;
    quint64 FSentStamp = 0;
    quint64 FSentFingerprint = 0;
    // The status text shown for a refused text (cleared when a check runs).
    QString FRefusal;
};
