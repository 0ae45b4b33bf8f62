/*
 * Turns profile and page text into plain values (environment entries, dock names, sh-quoted names,
 * captions, file links), builds the JSON and script texts sent to the page, and reads the page's
 * JSON messages. TTerminalOutputFlow queues output bytes and releases at most one chunk at a time.
 * TakeChunk sends a chunk and adds it to running totals, and Ack clears the in-flight flag and
 * compares the page's totals with those. The caller must Ack or DropInFlight after each chunk
 * before TakeChunk yields another. PageLoaded zeroes the totals and NewSession drops the queue;
 * neither touches what the other resets.
 */
#include "terminalcore.h"

#include "pagebridge.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

#include <cmath>

// Pairs names and values by index. An empty name is skipped, a name without a value gives "NAME=",
// and values past the end of EnvNames are ignored; names {"A","","B"} with values {"1","2"} give
// {"A=1","B="}.
QStringList TTerminalProfile::Environment() const
{
    QStringList env;
    for (qsizetype i = 0; i < EnvNames.size(); ++i)
        if (!EnvNames[i].isEmpty())
            env << EnvNames[i] + u'=' + (i < EnvValues.size() ? EnvValues[i] : QString());
    return env;
}

QString TerminalDockPanelName(const QString &Id)
{
    QString name = Id;
    // Walks UTF-16 units, so "a.b/é_c" becomes "a_b___c", and a character outside the BMP turns
    // into two underscores.
    for (QChar &c : name)
        if (!((c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'_'))
            c = u'_';
    return QStringLiteral("dockPanelTerm_") + name;
}

QString QuoteIfNeeded(const QString &S)
{
    static const QString safe = QStringLiteral("_./:@%+=,-");
    bool plain = true;
    for (QChar c : S)
        if (!((c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || safe.contains(c))) {
            plain = false;
            break;
        }
    // An empty string never enters the loop, stays plain and comes back empty.
    if (plain)
        return S;
    QString quoted = S;
    // Each quote closes the quoted run, adds an escaped quote and reopens it, so "it's" becomes
    // 'it'\''s', which sh reads as one word.
    quoted.replace(QStringLiteral("'"), QStringLiteral("'\\''"));
    return u'\'' + quoted + u'\'';
}

QString TerminalCaption(const QString &PageTitle, const QString &ProfileTitle)
{
    QString t = PageTitle.trimmed();
    if (t.isEmpty())
        t = ProfileTitle;
    // The limit keeps captions at 60 characters: 61 characters give the first 57 plus "...", also
    // 60.
    if (t.size() > 60)
        t = t.left(57) + QStringLiteral("...");
    return t;
}

QString TTerminalFileLink::LinkText() const
{
    return Line > 0 ? Path + u'|' + QString::number(Line) : Path;
}

TTerminalFileLink ParseTerminalFileLink(const QString &Text, const QString &WorkDir)
{
    TTerminalFileLink link;
    QString t = Text.trimmed();
    // Trailers are stripped repeatedly, so "src/app.js:7;])," ends as "src/app.js:7".
    while (!t.isEmpty() && QStringLiteral("),.;]").contains(t.back()))
        t.chop(1);
    if (t.isEmpty())
        return link;
    // Cleared as soon as any text remains, whether or not it names an existing file.
    link.Empty = false;
    // Only the last ":" counts, and only with something before it.
    const qsizetype colon = t.lastIndexOf(u':');
    // The bounds reject ":5" (nothing before the colon) and "a.js:" (nothing after it); both keep
    // the whole text as the path.
    if (colon >= 1 && colon < t.size() - 1) {
        bool ok = false;
        const QString digits = t.mid(colon + 1);
        const int line = digits.toInt(&ok);
        // Only ASCII digits count, and the line must be above 0. So "12x", "-3" and "0" leave the
        // colon part in the path, and too many digits make toInt fail the same way.
        bool allDigits = true;
        for (QChar c : digits)
            allDigits = allDigits && c.isDigit() && c.unicode() < 128;
        if (ok && allDigits && line > 0) {
            link.Line = line;
            t = t.left(colon);
        }
    }
    // mid(1) keeps the slash, so "~/x" becomes the home path plus "/x". The result is absolute and
    // skips the WorkDir join.
    if (t.startsWith(QStringLiteral("~/")))
        t = QDir::homePath() + t.mid(1);
    // The joined path is used only when it names an existing file. Otherwise the relative text
    // stays, as with "missing.js".
    if (!QDir::isAbsolutePath(t) && !WorkDir.isEmpty()) {
        const QString full = QDir::cleanPath(QDir(WorkDir).filePath(t));
        if (QFileInfo(full).isFile())
            t = full;
    }
    link.Path = t;
    return link;
}

QString TerminalThemeJson(bool Dark)
{
    struct Row
    {
        const char *Key, *Dark, *Light;
    };
    static const Row rows[] = {
        {"background", "#1e1e1e", "#ffffff"},    {"foreground", "#cccccc", "#333333"},
        {"cursor", "#ffffff", "#000000"},        {"selectionBackground", "#264f78", "#add6ff"},
        {"black", "#000000", "#000000"},         {"red", "#cd3131", "#cd3131"},
        {"green", "#0dbc79", "#107c10"},         {"yellow", "#e5e510", "#949800"},
        {"blue", "#2472c8", "#0451a5"},          {"magenta", "#bc3fbc", "#bc05bc"},
        {"cyan", "#11a8cd", "#0598bc"},          {"white", "#e5e5e5", "#555555"},
        {"brightBlack", "#666666", "#666666"},   {"brightRed", "#f14c4c", "#cd3131"},
        {"brightGreen", "#23d18b", "#14ce14"},   {"brightYellow", "#f5f543", "#b5ba00"},
        {"brightBlue", "#3b8eea", "#0451a5"},    {"brightMagenta", "#d670d6", "#bc05bc"},
        {"brightCyan", "#29b8db", "#0598bc"},    {"brightWhite", "#ffffff", "#a5a5a5"},
    };
    // Written by hand: the keys keep the table's order.
    QString json = QStringLiteral("{");
    for (const Row &r : rows) {
        // A comma goes before every entry but the first. Size above 1 means something already
        // follows "{".
        if (json.size() > 1)
            json += u',';
        // Keys and colours are copied from the table unescaped.
        json += u'"' + QLatin1String(r.Key) + QStringLiteral("\":\"") + QLatin1String(Dark ? r.Dark : r.Light) + u'"';
    }
    return json + u'}';
}

QString TerminalInitJson(bool Dark, const QString &FontFamily, int FontPoints, bool ShiftEnterNewline)
{
    // Converts points to pixels at 96 dpi: 10 pt gives 13.33, so 13; 11 pt gives 14.67, so 15.
    const int pixels = int(std::lround(FontPoints * 96.0 / 72.0));
    const QString quotedFamily = JsStringLiteral(FontFamily);
    auto boolText = [](bool B) { return B ? QStringLiteral("true") : QStringLiteral("false"); };
    return QStringLiteral("{\"theme\":") + TerminalThemeJson(Dark) + QStringLiteral(",\"fontFamily\":") + quotedFamily +
           QStringLiteral(",\"fontSize\":") + QString::number(pixels) + QStringLiteral(",\"dark\":") + boolText(Dark) +
           QStringLiteral(",\"shiftEnterNewline\":") + boolText(ShiftEnterNewline) + u'}';
}

QString TerminalPageScript(const QString &Kind, const QString &Data)
{
    // The guard makes the script do nothing while the page has not yet defined its handler.
    return QStringLiteral("if(window.Quarnfold_OnData)Quarnfold_OnData(") + JsStringLiteral(Kind) + u',' +
           JsStringLiteral(Data) + QStringLiteral(");");
}

TTerminalPageMessage ParseTerminalPageMessage(const QString &Json)
{
    TTerminalPageMessage m;
    QJsonParseError err;
    const QJsonDocument doc = QJsonDocument::fromJson(Json.toUtf8(), &err);
    // A parse error or a non-object (array, bare string, empty text) returns the default message
    // with Valid false.
    if (err.error != QJsonParseError::NoError || !doc.isObject())
        return m;
    const QJsonObject o = doc.object();
    m.Valid = true;
    // A non-string value gives an empty string, so "text":3 leaves Text empty.
    m.Command = o.value(QStringLiteral("command")).toString();
    m.Text = o.value(QStringLiteral("text")).toString();
    auto integer = [&o](const char *Key, qint64 Default) {
        const QJsonValue v = o.value(QLatin1String(Key));
        // Absent or non-numeric members give Default. Numbers are truncated toward zero, and
        // 5000000000 survives exactly in qint64.
        return v.isDouble() ? qint64(v.toDouble()) : Default;
    };
    m.Cols = int(integer("cols", -1));
    m.Rows = int(integer("rows", -1));
    m.N = integer("n", -1);
    m.C = integer("c", -1);
    return m;
}

QByteArray TTerminalOutputFlow::TakeChunk(bool PageReady)
{
    if (FAwaitingAck || !PageReady || FBuf.size() == FHead)
        return {};
    // With 60000 bytes waiting, the first chunk is 32768 bytes and the next is 27232.
    const qsizetype n = std::min<qsizetype>(FBuf.size() - FHead, ChunkSize);
    QByteArray chunk(FBuf.constData() + FHead, n);
    FHead += n;
    // The front is given back once it is large, so appends stay cheap.
    if (FHead == FBuf.size()) {
        FBuf.clear();
        FHead = 0;
    } else if (FHead >= (1 << 20)) {
        FBuf.remove(0, FHead);
        FHead = 0;
    }
    FAwaitingAck = true;
    ++FChunkSeq;
    FSentBytes += n;
    // The sum is held in quint32, so it wraps modulo 2^32. Bytes are added as quint8, so 0xff
    // counts as 255, not -1.
    quint32 sum = quint32(FSentSum);
    for (const char b : chunk)
        sum += quint8(b);
    FSentSum = sum;
    return chunk;
}

bool TTerminalOutputFlow::Ack(qint64 N, qint64 C)
{
    // The flag is cleared before the comparison, so a mismatch still lets the next chunk go.
    FAwaitingAck = false;
    // A negative N means the page sent no totals; the ack is accepted unchecked.
    if (N < 0)
        return true;
    return N == FSentBytes && C == FSentSum;
}

void TTerminalOutputFlow::PageLoaded()
{
    // Only the totals restart, because the reloaded page counts from zero. The queue and the
    // in-flight flag are left as they are.
    FSentBytes = 0;
    FSentSum = 0;
    FChunkSeq = 0;
}

void TTerminalOutputFlow::NewSession()
{
    // FSentBytes and FSentSum are kept; only PageLoaded zeroes them.
    FBuf.clear();
    FHead = 0;
    FAwaitingAck = false;
    FChunkSeq = 0;
}
