/*
 * Helpers for the background syntax check that need no widgets. A reply is first tested with
 * SyntaxReplyApplies against the document's newest sequence number and the fingerprint of its
 * current text. Only then does FirstSyntaxError pick the line to mark, and SyntaxStatusText turns
 * that line into the status-bar text. The fingerprint can run on any thread, so its counter of
 * main-thread characters is atomic.
 */
#include "syntaxcheck.h"

#include "uitexts.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QThread>

#include <atomic>

TSyntaxResult FirstSyntaxError(const QList<TLintMessage> &Messages, int LineCount)
{
    TSyntaxResult r;
    for (const TLintMessage &m : Messages) {
        // Warnings, information and the "Too many errors" summary are skipped; the first real
        // error decides alone.
        if (!m.Code.startsWith(u'E') || m.Reason.startsWith(QLatin1String("Too many errors")))
            continue;
        int line = m.Line;
        if (line == LineCount + 1 && LineCount > 0)
            line = LineCount;
        if (line < 1 || line > LineCount)
            return r; // a line the text does not have is never marked
        r.Ok = false;
        r.Message = m.Reason;
        r.Line = line;
        return r;
    }
    return r;
}

namespace {
std::atomic<qint64> GCharsHashedOnMainThread{0};
} // namespace

qint64 SyntaxCheckCharsHashedOnMainThread() { return GCharsHashedOnMainThread; }

TSyntaxCheckText SyntaxCheckText(const QString &Text)
{
    // Only CR LF splits lines here; a lone LF or CR stays inside a line.
    TSyntaxCheckText r{Text, Text.split(QStringLiteral("\r\n")), true};
    for (const QChar c : Text)
        if (!c.isSpace()) {
            r.Blank = false;
            break;
        }
    // Text ending in CR LF leaves an empty last piece: "a\r\nb\r\n" gives "a", "b", "" and keeps
    // "a", "b". An empty text keeps no lines.
    if (!r.Lines.isEmpty() && r.Lines.last().isEmpty())
        r.Lines.removeLast();
    return r;
}

quint64 SyntaxCheckFingerprint(const QString &Text)
{
    if (QCoreApplication *app = QCoreApplication::instance(); app && QThread::currentThread() == app->thread())
        GCharsHashedOnMainThread += Text.size();
    // The raw UTF-16 data is hashed, two bytes per character. The first 8 bytes of the SHA-1
    // digest are read big-endian into 64 bits.
    const QByteArray h = QCryptographicHash::hash(
        QByteArrayView(reinterpret_cast<const char *>(Text.constData()), Text.size() * 2), QCryptographicHash::Sha1);
    quint64 v = 0;
    for (int i = 0; i < 8; ++i)
        v = (v << 8) | quint8(h.at(i));
    // The length is mixed in with XOR.
    return v ^ quint64(Text.size());
}

bool SyntaxReplyApplies(const TSyntaxCheckRequest &Request, const void *Document, quint64 Newest,
                        quint64 Fingerprint)
{
    // A request without a document never applies, even when Document is null too.
    return Request.Document && Request.Document == Document && Request.Sequence == Newest
           && Request.TextFingerprint == Fingerprint;
}

QString SyntaxStatusText(int MarkedLine, int CheckerKind, const QString &CurrentStatus, int &StatusType)
{
    if (MarkedLine > 0) {
        StatusType = 1;
        return (CheckerKind == 4 ? QStringLiteral("JavaScript ") : QString()) + strErrorOnLine + u' '
               + QString::number(MarkedLine);
    }
    StatusType = 0;
    return CurrentStatus.contains(strErrorOnLine) ? QString() : CurrentStatus;
}
