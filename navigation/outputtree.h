#pragma once
// The content of the output panel's result tree: find results (one node per
// file with its matches below) or a project's to-do items (three groups with
// their items), as a model for a tree view that stays quick with a million
// nodes; the status line of a run; and the reading of a location from a tool
// line.
#include "findinfiles.h"

#include <QAbstractItemModel>
#include <QList>
#include <QString>

#include <vector>

enum class TOutputPaneItems { opiFindResults = 0, opiTodo = 1 };

// One node of either view (the fields a view does not use stay empty).
struct TOutputNode
{
    int Typ = 0;                 // 0 file or group node, 1 match or item
    QString Name;                // file name / matched text / group name / item text
    QString FragmentStart, FragmentEnd;
    QString FName, FileName;     // to-do items: the name without folder, the full path
    bool IsItemToBeReplaced = false;
    int Position = 0;            // 1-based offset (CR LF form)
    int Length = 0;
    int Row = 0;                 // 1-based line
    int Column = 0;
    int itCount = 0;             // file nodes: the number of matches
    int ImageIndex = -1;
};

struct TSearchStatusRec
{
    int TotalFiles = 0, MatchCount = 0, MatchFiles = 0, Ommited = 0;
    int Unreadable = 0; // files that could not be read
};

// "N files searched, M matches found in K files" with " (O files excluded by
// filters)" when O > 0 and ", U files could not be read" when U > 0.
QString SearchStatusText(const TSearchStatusRec &Status);

// One location read from a tool line.
struct TOutputLocation
{
    int Line = 0;
    QString Column;  // empty when the line gave none
    QString Path;    // empty for the "Line N" form
};
// Every location of Line ("Line 12", "Line: 12:5", "path:12:5",
// "\"a path\":12:5"), in order; empty when there is none. Paths may hold "/".
QList<TOutputLocation> ReadOutputLocations(const QString &Line);

class TOutputTreeModel : public QAbstractItemModel
{
public:
    // Columns: 0 the caption, 1 the match line or the item text.
    static constexpr int FileRole = Qt::UserRole + 1;  // the node's TOutputNode pointer as quintptr
    static constexpr int StaticTextRole = Qt::UserRole + 2;

    explicit TOutputTreeModel(QObject *Parent = nullptr);

    TOutputPaneItems Kind() const { return FKind; }
    void Reset(TOutputPaneItems Kind);
    // Adds a file of find results; Detailed adds its match nodes with ImageIndex.
    void AddFile(const QString &FileName, const QList<TFifMatch> &Matches, int MatchCount, bool Detailed,
                 bool ToBeReplaced, int ImageIndex);
    // Adds a file's to-do items under the FIXME, TODO and CHANGED groups
    // (made when missing, in that order).
    void AddTodo(const QString &FileName, const QList<TFifMatch> &Items);
    // Deletes the empty groups.
    void RemoveEmptyGroups();
    void Clear();
    // Deletes a node with its children.
    void RemoveNode(const QModelIndex &Index);

    const TOutputNode *Node(const QModelIndex &Index) const;
    TOutputNode *Node(const QModelIndex &Index);
    int TopCount() const { return int(FTop.size()); }
    int ChildCount(int Top) const { return int(FTop[size_t(Top)].Kids.size()); }

    // The copy text of a node and its descendants (each node's line begins
    // with CR LF), and of the whole tree; both trimmed.
    QString CopyText(const QModelIndex &Index) const;
    QString CopyAllText() const;
    // The caption (column 0) and the second column's text of a node.
    QString Caption(const TOutputNode &Node) const;
    QString StaticText(const TOutputNode &Node) const;
    QString SecondColumn(const TOutputNode &Node) const;

    QModelIndex index(int Row, int Column, const QModelIndex &Parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &Child) const override;
    int rowCount(const QModelIndex &Parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &Parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &Index, int Role) const override;

private:
    struct TTop
    {
        TOutputNode Node;
        std::vector<TOutputNode> Kids;
    };
    QString NodeCopyText(const TTop &Top, int Kid) const;
    int GroupRow(const QString &Name, int Image);
    TOutputPaneItems FKind = TOutputPaneItems::opiFindResults;
    std::vector<TTop> FTop;
};
