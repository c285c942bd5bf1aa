#pragma once

// Complete for the meta-object, whose signals and slots carry node pointers.
#include "Brevint/routing/CRoutingNode.h"

#include <QFrame>
#include <QList>

#include <array>

class QLabel;

namespace NOrvant
{
class CExpansionButton;
}

// A numbered row of connection points with an expansion button that
// collapses the row into one larger group node. A group of the upper row
// (side 0) has its button on the right, one of the lower row (side 1) on the
// left.
class CRoutingNodeGroup : public QFrame
{
    Q_OBJECT

public:
    static constexpr int kMaxNodes = 100;

    CRoutingNodeGroup(QWidget* parent, int side, Qt::WindowFlags flags = {});

    int Side() const { return m_side; }
    int NodeCount() const { return m_nodeCount; }
    void SetNodeCount(int count);
    int Number() const { return m_number; }
    void SetNumber(int number);
    bool IsExpanded() const { return m_expanded; }
    QList<CRoutingNode*> Nodes() const;
    CRoutingNode* GroupNode() const { return m_groupNode; }
    NOrvant::CExpansionButton* ExpansionButton() const { return m_expansionButton; }
    QLabel* NumberLabel() const { return m_numberLabel; }

    // Node i of this group is connected to node i of `other`, for every
    // index both groups have; `other` becomes the connected group.
    void ConnectTo(CRoutingNodeGroup* other);
    CRoutingNodeGroup* ConnectedGroup() const { return m_connectedGroup; }

signals:
    void ConnectionVisibilityChange();
    void NodeDrag(CRoutingNode* node);
    void NodeDrop(CRoutingNode* node);

public slots:
    // collapse: the button's ticked state.
    void Expansion(bool collapse);

private:
    void RelayNode(CRoutingNode* node);

    int m_nodeCount = 0;
    std::array<CRoutingNode*, kMaxNodes> m_nodes{};
    int m_side;
    int m_number = 0;
    QLabel* m_numberLabel = nullptr;
    QFrame* m_nodeRow = nullptr;
    CRoutingNode* m_groupNode = nullptr;
    QWidget* m_groupNodeHolder = nullptr;
    NOrvant::CExpansionButton* m_expansionButton = nullptr;
    bool m_expanded = true;
    CRoutingNodeGroup* m_connectedGroup = nullptr;
};
