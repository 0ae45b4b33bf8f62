/*
 * Navigation helpers for the FTP manager that need no widgets. TFolderHistory keeps a list and an
 * index that Visit, Back and Forward move. The path functions work on "/"-separated components and
 * resolve "." and "..". Bookmarks round-trip through a "|"-joined string, and the last functions
 * turn byte counts and widths into progress-bar and column figures.
 */
#include "ftpnavigation.h"

#include "remotelocation.h"

#include <QtGlobal>

void TFolderHistory::Clear()
{
    Entries.clear();
    Index = -1;
}

void TFolderHistory::Visit(const QString &Folder)
{
    // Revisiting the current folder neither adds an entry nor drops the forward ones.
    if (Index >= 0 && Index < Entries.size() && Entries.at(Index) == Folder)
        return;
    ++Index;
    // An index out of range is pulled to the end, so the new folder is appended after all entries.
    if (Index < 0 || Index > Entries.size())
        Index = int(Entries.size());
    // Visiting after going back discards the forward entries: with entries a, b, c and Index 0,
    // Visit(d) gives a, d.
    while (Entries.size() > Index)
        Entries.removeLast();
    Entries.append(Folder);
}

bool TFolderHistory::CanGoBack() const { return Index > 0 && Index < Entries.size(); }

bool TFolderHistory::CanGoForward() const { return Index + 1 >= 0 && Index + 1 < Entries.size(); }

QString TFolderHistory::Back()
{
    if (Index < 0)
        return QString();
    --Index;
    return Index >= 0 && Index < Entries.size() ? Entries.at(Index) : QString();
}

QString TFolderHistory::Forward()
{
    if (!CanGoForward())
        return QString();
    ++Index;
    return Entries.at(Index);
}

namespace {

QStringList Components(const QString &Path)
{
    QString p = Path;
    // Only one trailing "/" is dropped, so "/a/b/" gives "a" and "b", and "/" gives no components
    // at all.
    if (p.endsWith(u'/'))
        p.chop(1);
    QStringList parts = p.split(u'/');
    // The leading empty piece of an absolute path is the root.
    if (!parts.isEmpty() && parts.first().isEmpty())
        parts.removeFirst();
    return parts;
}

} // namespace

QString RelativeFolderPath(const QString &Current, const QString &Target)
{
    const QStringList from = Components(Current), to = Components(Target);
    qsizetype shared = 0;
    // For example, "/a/b/c" and "/a/d" share one component, so the result is two ".." then "d":
    // "../../d".
    while (shared < from.size() && shared < to.size() && from.at(shared) == to.at(shared))
        ++shared;
    QStringList way;
    for (qsizetype i = shared; i < from.size(); ++i)
        way << QStringLiteral("..");
    for (qsizetype i = shared; i < to.size(); ++i)
        way << to.at(i);
    return way.join(u'/');
}

QString SynchronizedLocalMove(const QString &Current, const QString &Target)
{
    if (Target.startsWith(u'/'))
        return RelativeFolderPath(Current, Target);
    QString rel = Target;
    if (rel.endsWith(u'/'))
        rel.chop(1);
    return rel;
}

QString CombineLocalFolder(const QString &Base, const QString &Rel)
{
    const QString joined = Rel.startsWith(u'/') ? Rel : Base + u'/' + Rel;
    QStringList out;
    // Empty pieces and "." vanish, so "/home/u" with "../x" gives "/home/x". Reaching ".." with
    // nothing left in out means the path would climb above the root.
    for (const QString &part : joined.split(u'/')) {
        if (part.isEmpty() || part == u".")
            continue;
        if (part == u"..") {
            if (out.isEmpty())
                return QString();
            out.removeLast();
            continue;
        }
        out << part;
    }
    return u'/' + out.join(u'/');
}

QList<TPathBarItem> PathBarItems(const QString &Folder, const QString &FirstCaption)
{
    QList<TPathBarItem> items;
    if (Folder.isEmpty())
        return items;
    QStringList pieces = Folder.split(u'/');
    if (pieces.size() > 1 && pieces.last().isEmpty())
        pieces.removeLast();
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        // For "/a/b" the pieces are "", "a" and "b", giving targets "/", "/a" and "/a/b".
        QString target = pieces.mid(0, i + 1).join(u'/');
        if (target.isEmpty())
            target = QStringLiteral("/");
        items.append({pieces.at(i), target});
    }
    if (!FirstCaption.isEmpty())
        items.first().Caption = FirstCaption;
    return items;
}

void AddBookmark(QStringList &List, const QString &Entry)
{
    if (Entry.isEmpty())
        return;
    for (QString &e : List)
        if (e.compare(Entry, Qt::CaseInsensitive) == 0) {
            e = Entry;
            return;
        }
    List.append(Entry);
}

QString BookmarksText(const QStringList &List)
{
    QStringList kept;
    for (const QString &e : List)
        if (!e.isEmpty())
            kept << e;
    return kept.join(u'|');
}

QStringList BookmarksFromText(const QString &Text)
{
    QStringList list;
    for (const QString &e : Text.split(u'|'))
        if (!e.isEmpty())
            list << e;
    return list;
}

QString ChosenFolderLocation(const QString &ConName, const QString &CurrentDir, const QString &Typed)
{
    QString dir = CurrentDir;
    const QString typed = Typed.trimmed();
    // The slash is added only when something was typed, so an empty Typed leaves CurrentDir as it
    // is.
    if (!typed.isEmpty() && !dir.endsWith(u'/'))
        dir += u'/';
    return MakeFtpLocation(ConName, dir + typed);
}

void TransferProgressBar(qint64 Total, qint64 Done, int &Maximum, int &Position)
{
    if (Total < 0 || Done < 0) {
        Maximum = Position = 0;
    } else if (Total >= 65536) {
        Maximum = 100;
        Position = int(qRound64(double(Done) / double(Total) * 100.0));
    } else {
        Maximum = int(Total);
        Position = int(Done);
    }
}

int RemoteNameColumnWidth(int ClientWidth, int OtherColumns, int Margin, int Least)
{
    const int w = ClientWidth - Margin - OtherColumns;
    // For example, width 800 less margin 20 and other columns 500 leaves 280, which Least 100 caps
    // at 200.
    return qBound(Least, w, 2 * Least);
}
