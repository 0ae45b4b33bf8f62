/*
 * Implements the outline view interface in memory so a test can read back what the panel asked
 * for. SetFocusedNode moves focus and selection together, ScrollIntoView and FullExpand add nodes
 * to Expanded, and SetNodeHidden fills Hidden. The constructor hooks the model's
 * rowsAboutToBeRemoved signal: before the model drops a subtree, each node in it is cleared from
 * focus, selection, top node and both sets. Dump then compares only against live nodes when it
 * walks the model from its root and marks each row with that state.
 */
#pragma once
// A recording stand-in for the outline's tree control: it keeps focus,
// selection, expansion, hidden rows and offsets per node, forgets nodes the
// model removes, and counts what the panel asked of it.
#include "panexplorer.h"

#include <QObject>
#include <QSet>
#include <QStringList>

class FakeOutlineView : public TOutlineView
{
public:
    explicit FakeOutlineView(TOutlineModel &Model) : FModel(Model)
    {
        // The signal fires before the rows go, so Children still holds rows First..Last and their
        // subtrees can be walked. The model is the context object, so the connection lasts only as
        // long as the model does.
        QObject::connect(&Model, &QAbstractItemModel::rowsAboutToBeRemoved, &Model,
                         [this](const QModelIndex &Parent, int First, int Last) {
                             TOutlineNode *p = FModel.NodeOf(Parent);
                             for (int i = First; i <= Last; ++i) {
                                 // Forget is called on the row itself and then through Walk. A
                                 // node reached twice does no harm, because Forget only clears and
                                 // removes.
                                 Forget(p->Children[i].get());
                                 TOutlineModel::Walk(p->Children[i].get(), [this](TOutlineNode *n) { Forget(n); });
                             }
                         });
    }

    void BeginUpdate() override
    {
        // Only BeginUpdate is counted. Log records both begin and end, so a test can check that
        // they pair up and in what order they came.
        ++Updates;
        Log << QStringLiteral("begin");
    }
    void EndUpdate() override { Log << QStringLiteral("end"); }
    void Repaint() override { ++Repaints; }
    TOutlineNode *FocusedNode() const override { return Focused; }
    void SetFocusedNode(TOutlineNode *Node) override
    {
        Focused = Node;
        Selected = Node;
    }
    void ClearSelection() override { Selected = nullptr; }
    // Like a tree control, showing a node opens its ancestors.
    void ScrollIntoView(TOutlineNode *Node, bool) override
    {
        // The loop starts at the parent, so the node itself is not expanded, and it stops at the
        // node with no parent. For root>A>B>C, showing C inserts B and then A, but never the root.
        for (TOutlineNode *p = Node ? Node->Parent : nullptr; p && p->Parent; p = p->Parent)
            Expanded.insert(p);
    }
    bool IsExpanded(TOutlineNode *Node) const override { return Expanded.contains(Node); }
    void SetExpanded(TOutlineNode *Node, bool E) override
    {
        if (E)
            Expanded.insert(Node);
        else
            Expanded.remove(Node);
    }
    void FullExpand() override
    {
        TOutlineModel::Walk(FModel.Root(), [this](TOutlineNode *n) {
            // Only nodes with children are marked, the same test Dump uses for its collapsed mark,
            // which leaves out leaves.
            if (!n->Children.empty())
                Expanded.insert(n);
        });
    }
    int OffsetY() const override { return Offset; }
    void SetOffsetY(int O) override { Offset = O; }
    TOutlineNode *TopNode() const override { return Top; }
    void SetTopNode(TOutlineNode *Node) override { Top = Node; }
    void SetNodeHidden(TOutlineNode *Node, bool H) override
    {
        if (H)
            Hidden.insert(Node);
        else
            Hidden.remove(Node);
    }
    void SetImageList(int Lang) override { ImageList = Lang; }

    // Indented labels with image, and marks: "*" focused, "+" selected,
    // "-" collapsed branch, "~" hidden.
    QString Dump() const
    {
        QString out;
        DumpLevel(FModel.Root(), 0, out);
        return out;
    }

    TOutlineNode *Focused = nullptr, *Selected = nullptr, *Top = nullptr;
    QSet<TOutlineNode *> Expanded, Hidden;
    int Offset = 0, Updates = 0, Repaints = 0, ImageList = -1;
    QStringList Log;

private:
    // Drops every pointer and set entry that refers to N, so nothing keeps a node the model is
    // about to delete.
    void Forget(TOutlineNode *N)
    {
        if (Focused == N)
            Focused = nullptr;
        if (Selected == N)
            Selected = nullptr;
        if (Top == N)
            Top = nullptr;
        Expanded.remove(N);
        Hidden.remove(N);
    }
    void DumpLevel(const TOutlineNode *P, int Depth, QString &Out) const
    {
        for (const auto &c : P->Children) {
            TOutlineNode *n = c.get();
            // Two spaces per depth level. The walk starts at the root's children at depth 0, so
            // the root itself never appears in the dump.
            Out += QString(Depth * 2, u' ') + n->Data.Text + QStringLiteral(" [%1]").arg(n->Data.ImageIndex);
            if (Focused == n)
                Out += QStringLiteral(" *");
            if (Selected == n)
                Out += QStringLiteral(" +");
            if (!n->Children.empty() && !Expanded.contains(n))
                Out += QStringLiteral(" -");
            if (Hidden.contains(n))
                Out += QStringLiteral(" ~");
            Out += u'\n';
            DumpLevel(n, Depth + 1, Out);
        }
    }
    TOutlineModel &FModel;
};
