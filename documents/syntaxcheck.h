#pragma once
// The background JavaScript check of a document window, the parts without
// widgets: which reply message marks a line, whether a reply still belongs
// to the document's text, and the status-bar text of the mark.
//
// A request carries the document that asked, a sequence number and a
// fingerprint of the text sent; a reply is applied only to that document,
// only while it is the newest request of that document and only while the
// text is unchanged. Lines are 1-based here, as the checker reports them.
#include <QList>
#include <QString>
#include <QStringList>

struct TLintMessage
{
    int Line = 0;       // 1-based
    int Character = 0;
    QString Code;       // "E..." an error, "W..." a warning, other: information
    QString Reason;     // as the hint shows it: RTF, braces escaped ("\\{")
};

struct TSyntaxResult
{
    bool Ok = true;     // no error to mark
    QString Message;
    int Line = 0;       // 1-based; 0 with Ok
};

// The first error that is not "Too many errors ..."; an error on the line
// after the last one marks the last line; a line beyond that (or below 1)
// is no mark.
TSyntaxResult FirstSyntaxError(const QList<TLintMessage> &Messages, int LineCount);

struct TSyntaxCheckRequest
{
    const void *Document = nullptr;
    quint64 Sequence = 0;
    quint64 TextFingerprint = 0;
};

// A fingerprint of the text sent (same text, same value).
quint64 SyntaxCheckFingerprint(const QString &Text);
// Characters SyntaxCheckFingerprint has hashed on the program's main thread
// (tests: the checks hash on a worker).
qint64 SyntaxCheckCharsHashedOnMainThread();

// The text a check sends: the whole text (each line followed by CR LF) and
// its lines (without a last empty one); Blank: nothing but white space.
struct TSyntaxCheckText
{
    QString Text;
    QStringList Lines;
    bool Blank = true;
};
TSyntaxCheckText SyntaxCheckText(const QString &Text);

// Whether a reply to Request may mark the document Document whose newest
// request has Newest and whose text now has Fingerprint.
bool SyntaxReplyApplies(const TSyntaxCheckRequest &Request, const void *Document, quint64 Newest,
                        quint64 Fingerprint);

// The status bar for a mark: StatusType 1 and "JavaScript error on line N"
// (the checker's name only for JavaScript, kind 4). Without a mark
// (MarkedLine 0): StatusType 0 and the current text, unless it is an
// error-line text, which is cleared.
QString SyntaxStatusText(int MarkedLine, int CheckerKind, const QString &CurrentStatus, int &StatusType);
