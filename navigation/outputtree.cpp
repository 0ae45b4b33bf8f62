#include "outputtree.h"

#include "filenames.h"

#include <QFileInfo>
#include <QRegularExpression>

QString SearchStatusText(const TSearchStatusRec &S)
{
    QString t = QStringLiteral("%1 files searched, %2 matches found in %3 files")
                    .arg(S.TotalFiles)
                    .arg(S.MatchCount)
                    .arg(S.MatchFiles);
    if (S.Ommited > 0)
        t += QStringLiteral(" (%1 files excluded by filters)").arg(S.Ommited);
    if (S.Unreadable > 0)
        t += QStringLiteral(", %1 files could not be read").arg(S.Unreadable);
    return t;
}

QList<TOutputLocation> ReadOutputLocations(const QString &Line)
{
    static const QRegularExpression re(
        QStringLiteral("\\bLine\\:? ([0-9]+)(?:\\:([0-9]+))?\\b|(?:\"((?:[a-z]\\:[\\\\/])?[a-z0-9\\._\\\\/ -]+)\"|"
                       "((?:[a-z]\\:[\\\\/])?[a-z0-9\\._\\\\/-]+))\\:([0-9]+)\\:([0-9]+)\\b"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::MultilineOption
            | QRegularExpression::DotMatchesEverythingOption);
    QList<TOutputLocation> out;
    auto it = re.globalMatch(Line);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        TOutputLocation l;
        // Only the "Line" alternative sets group 1, so its start decides which form matched.
        if (m.capturedStart(1) >= 0) {
            l.Line = m.captured(1).toInt();
            l.Column = m.captured(2);
        } else {
            // Group 3 needs at least one character, so an empty group 3 means the bare form
            // matched.
            l.Path = m.captured(3).isEmpty() ? m.captured(4) : m.captured(3);
            l.Line = m.captured(5).toInt();
            l.Column = m.captured(6);
        }
        out.append(l);
    }
    return out;
}

TOutputTreeModel::TOutputTreeModel(QObject *Parent) : QAbstractItemModel(Parent) {}

void TOutputTreeModel::Reset(TOutputPaneItems Kind)
{
    // Clearing and switching the kind inside one reset makes views drop every index at once.
    beginResetModel();
    FTop.clear();
    FKind = Kind;
    endResetModel();
}

// Keeps the current kind; only the nodes go.
void TOutputTreeModel::Clear() { Reset(FKind); }

void TOutputTreeModel::AddFile(const QString &FileName, const QList<TFifMatch> &Matches, int MatchCount,
                               bool Detailed, bool ToBeReplaced, int ImageIndex)
{
    const int row = int(FTop.size());
    beginInsertRows(QModelIndex(), row, row);
    TTop top;
    top.Node.Typ = 0;
    top.Node.Name = FileName;
    top.Node.IsItemToBeReplaced = ToBeReplaced;
    top.Node.itCount = MatchCount;
    // The file node's image is always 1; ImageIndex applies only to the match nodes.
    top.Node.ImageIndex = 1;
    // Without Detailed the file node has no children, but StaticText still shows MatchCount from
    // itCount.
    if (Detailed) {
        top.Kids.reserve(size_t(Matches.size()));
        for (const TFifMatch &m : Matches) {
            TOutputNode n;
            n.Typ = 1;
            n.Name = m.Name;
            n.FragmentStart = m.FragmentStart;
            n.FragmentEnd = m.FragmentEnd;
            n.IsItemToBeReplaced = ToBeReplaced;
            n.Position = m.Position;
            n.Length = m.Length;
            n.Row = m.Row;
            n.Column = m.Column;
            n.ImageIndex = ImageIndex;
            top.Kids.push_back(std::move(n));
        }
    }
    FTop.push_back(std::move(top));
    endInsertRows();
}

int TOutputTreeModel::GroupRow(const QString &Name, int Image)
{
    // Reuses a top node of that name, so a second file's items land in the same group.
    for (size_t i = 0; i < FTop.size(); ++i)
        if (FTop[i].Node.Typ == 0 && FTop[i].Node.Name == Name)
            return int(i);
    const int row = int(FTop.size());
    beginInsertRows(QModelIndex(), row, row);
    TTop top;
    top.Node.Name = Name;
    top.Node.ImageIndex = Image;
    FTop.push_back(std::move(top));
    endInsertRows();
    return row;
}

void TOutputTreeModel::AddTodo(const QString &FileName, const QList<TFifMatch> &Items)
{
    // Each group is looked up or appended before any item is added. GroupRow only ever appends, so
    // the three rows stay valid for the whole loop.
    const int fixme = GroupRow(QStringLiteral("FIXME"), 6);
    const int todo = GroupRow(QStringLiteral("TODO"), 7);
    const int changed = GroupRow(QStringLiteral("CHANGED"), 8);
    for (const TFifMatch &m : Items) {
        const QString upper = m.Name.toUpper();
        const int group = upper.startsWith(QStringLiteral("FIXME"))     ? fixme
                          : upper.startsWith(QStringLiteral("CHANGED")) ? changed
                                                                        : todo;
        TOutputNode n;
        n.Typ = 1;
        const qsizetype colon = m.Name.indexOf(u':');
        n.Name = colon < 0 ? m.Name : m.Name.mid(colon + 1);
        n.FName = QFileInfo(FileName).fileName();
        n.FileName = FileName;
        n.Position = m.Position;
        n.Row = m.Row;
        n.ImageIndex = 4;
        std::vector<TOutputNode> &kids = FTop[size_t(group)].Kids;
        const int row = int(kids.size());
        beginInsertRows(index(group, 0), row, row);
        kids.push_back(std::move(n));
        endInsertRows();
    }
}

void TOutputTreeModel::RemoveEmptyGroups()
{
    // Walks backwards so that erasing a row does not shift the rows still to be checked. Every
    // childless top node goes, including a find-results file added without Detailed.
    for (int i = int(FTop.size()) - 1; i >= 0; --i)
        if (FTop[size_t(i)].Kids.empty()) {
            beginRemoveRows(QModelIndex(), i, i);
            FTop.erase(FTop.begin() + i);
            endRemoveRows();
        }
}

void TOutputTreeModel::RemoveNode(const QModelIndex &Index)
{
    if (!Index.isValid())
        return;
    const QModelIndex p = Index.parent();
    // A top row takes its children with it, since they live inside its TTop.
    if (!p.isValid()) {
        beginRemoveRows(QModelIndex(), Index.row(), Index.row());
        FTop.erase(FTop.begin() + Index.row());
    } else {
        beginRemoveRows(p, Index.row(), Index.row());
        auto &kids = FTop[size_t(p.row())].Kids;
        kids.erase(kids.begin() + Index.row());
    }
    endRemoveRows();
}

const TOutputNode *TOutputTreeModel::Node(const QModelIndex &I) const
{
    if (!I.isValid())
        return nullptr;
    // Returns null for indexes whose row no longer exists, rather than reading past the vectors.
    if (I.internalId() == 0)
        return size_t(I.row()) < FTop.size() ? &FTop[size_t(I.row())].Node : nullptr;
    const size_t top = size_t(I.internalId() - 1);
    if (top >= FTop.size() || size_t(I.row()) >= FTop[top].Kids.size())
        return nullptr;
    return &FTop[top].Kids[size_t(I.row())];
}

TOutputNode *TOutputTreeModel::Node(const QModelIndex &I)
{
    // Shares the const lookup and its bounds checks.
    return const_cast<TOutputNode *>(std::as_const(*this).Node(I));
}

QString TOutputTreeModel::Caption(const TOutputNode &N) const
{
    // A file name that is not UTF-8 shows U+FFFD for each of its stray bytes.
    if (FKind == TOutputPaneItems::opiTodo)
        return N.Typ == 0 ? N.Name
                          : ReadableFileName(N.FName) + QStringLiteral(" (") + QString::number(N.Row) + QLatin1Char(')');
    if (N.Typ == 0)
        return ReadableFileName(N.Name.startsWith(u'*') ? N.Name.mid(1) : N.Name);
    // A match caption reads like "[12:5]".
    return QStringLiteral("[%1:%2]").arg(N.Row).arg(N.Column);
}

QString TOutputTreeModel::StaticText(const TOutputNode &N) const
{
    if (FKind == TOutputPaneItems::opiFindResults && N.Typ == 0)
        return QString(11, u' ') + QString::number(N.itCount) + QStringLiteral(" matches");
    return QString();
}

QString TOutputTreeModel::SecondColumn(const TOutputNode &N) const
{
    if (N.Typ != 1)
        return QString();
    if (FKind == TOutputPaneItems::opiTodo)
        return N.Name;
    // Rebuilds the match line from the text around the match and the match itself.
    return N.FragmentStart + N.Name + N.FragmentEnd;
}

QString TOutputTreeModel::NodeCopyText(const TTop &Top, int Kid) const
{
    // A Kid of -1 stands for the top node itself.
    const TOutputNode &n = Kid < 0 ? Top.Node : Top.Kids[size_t(Kid)];
    const QString crlf = QStringLiteral("\r\n");
    if (FKind == TOutputPaneItems::opiTodo) {
        if (n.Typ == 0)
            return crlf + n.Name;
        // A to-do item line reads like CR LF + "main.cpp (12)" + tab + item text.
        return crlf + Caption(n) + QLatin1Char('\t') + n.Name;
    }
    if (n.Typ == 0)
        return crlf + n.Name + StaticText(n);
    return crlf + Caption(n) + QLatin1Char('\t') + n.FragmentStart + n.Name + n.FragmentEnd;
}

static QString TrimBlanksAndBreaks(const QString &S)
{
    // Strips only spaces, CR, LF and tabs at the two ends, which removes the CR LF that opens the
    // first line.
    qsizetype a = 0, b = S.size();
    auto blank = [](QChar c) { return c == u' ' || c == u'\r' || c == u'\n' || c == u'\t'; };
    while (a < b && blank(S[a]))
        ++a;
    while (b > a && blank(S[b - 1]))
        --b;
    return S.mid(a, b - a);
}

QString TOutputTreeModel::CopyText(const QModelIndex &I) const
{
    if (!I.isValid())
        return QString();
    QString out;
    if (I.internalId() == 0) {
        // The index is taken as valid for this model; a top row copies its own line followed by
        // one line per child.
        const TTop &top = FTop[size_t(I.row())];
        out = NodeCopyText(top, -1);
        for (int k = 0; k < int(top.Kids.size()); ++k)
            out += NodeCopyText(top, k);
    } else {
        out = NodeCopyText(FTop[size_t(I.internalId() - 1)], I.row());
    }
    return TrimBlanksAndBreaks(out);
}

QString TOutputTreeModel::CopyAllText() const
{
    QString out;
    for (const TTop &top : FTop) {
        out += NodeCopyText(top, -1);
        for (int k = 0; k < int(top.Kids.size()); ++k)
            out += NodeCopyText(top, k);
    }
    return TrimBlanksAndBreaks(out);
}

QModelIndex TOutputTreeModel::index(int Row, int Column, const QModelIndex &Parent) const
{
    // Only columns 0 and 1 exist.
    if (Row < 0 || Column < 0 || Column > 1)
        return QModelIndex();
    if (!Parent.isValid())
        return size_t(Row) < FTop.size() ? createIndex(Row, Column, quintptr(0)) : QModelIndex();
    if (Parent.internalId() != 0)
        return QModelIndex();
    if (size_t(Parent.row()) >= FTop.size() || size_t(Row) >= FTop[size_t(Parent.row())].Kids.size())
        return QModelIndex();
    // Child 2 of top row 4 gets internal id 5, keeping 0 free to mean "top row".
    return createIndex(Row, Column, quintptr(Parent.row() + 1));
}

QModelIndex TOutputTreeModel::parent(const QModelIndex &Child) const
{
    if (!Child.isValid() || Child.internalId() == 0)
        return QModelIndex();
    // A parent is always reported in column 0.
    return createIndex(int(Child.internalId() - 1), 0, quintptr(0));
}

int TOutputTreeModel::rowCount(const QModelIndex &Parent) const
{
    if (!Parent.isValid())
        return int(FTop.size());
    // Children hang only under column 0 of a top row.
    if (Parent.internalId() != 0 || Parent.column() != 0 || size_t(Parent.row()) >= FTop.size())
        return 0;
    return int(FTop[size_t(Parent.row())].Kids.size());
}

int TOutputTreeModel::columnCount(const QModelIndex &) const { return 2; }

QVariant TOutputTreeModel::data(const QModelIndex &I, int Role) const
{
    const TOutputNode *n = Node(I);
    if (!n)
        return QVariant();
    switch (Role) {
    case Qt::DisplayRole:
        return I.column() == 0 ? Caption(*n) : SecondColumn(*n);
    case StaticTextRole:
        return I.column() == 0 ? StaticText(*n) : QString();
    case FileRole:
        // Hands out a raw pointer into the vectors; any later insert or remove can move or free
        // that node.
        return QVariant::fromValue(quintptr(n));
    default:
        return QVariant();
    }
}
