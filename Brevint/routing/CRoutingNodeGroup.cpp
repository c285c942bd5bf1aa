/*
 * Builds one numbered group of routing nodes: a row of up to kMaxNodes row nodes, a label with the
 * number, an expansion button, and one larger group node shown in the row's place while the group
 * is collapsed. Side 0 lays these out left to right in that order; any other side mirrors it.
 * Every node, row or group, knows its group and relays its NodeDrag and NodeDrop through the
 * group's own signals, so listeners connect to the group only. ConnectTo pairs row nodes by index
 * with another group's, and Expansion announces when drawn connections must be redone.
 */
#include "Brevint/routing/CRoutingNodeGroup.h"

#include "Brevint/routing/CRoutingNode.h"
#include "OWidgets/CExpansionButton.h"

#include <QHBoxLayout>
#include <QLabel>

#include <algorithm>

namespace
{
constexpr int kNumberPixelSize = 10;
// Nodes of a row sit every node width + 2 pixels.
constexpr int kNodePitch = CRoutingNode::kRowNodeSize + 2;
} // namespace

CRoutingNodeGroup::CRoutingNodeGroup(QWidget* parent, int side, Qt::WindowFlags flags)
    : QFrame(parent, flags)
    , m_side(side)
{
    m_numberLabel = new QLabel(QString::number(m_number), this);
    QFont font = m_numberLabel->font();
    font.setPixelSize(kNumberPixelSize);
    m_numberLabel->setFont(font);

    m_nodeRow = new QFrame(this);
    // The row starts zero pixels wide and only gets width from SetNodeCount.
    m_nodeRow->setFixedSize(0, CRoutingNode::kRowNodeSize);

    m_expansionButton = new NOrvant::CExpansionButton(QString(), this);
    connect(m_expansionButton, &NOrvant::CExpansionButton::toggled, this, &CRoutingNodeGroup::Expansion);

    m_groupNodeHolder = new QWidget(this);
    m_groupNode = new CRoutingNode(m_groupNodeHolder);
    m_groupNode->SetKind(CRoutingNode::kGroupNode);
    m_groupNode->SetGroup(this);
    RelayNode(m_groupNode);
    auto* holderLayout = new QHBoxLayout(m_groupNodeHolder);
    holderLayout->addStretch();
    holderLayout->addWidget(m_groupNode);
    holderLayout->addStretch();
    // The group node stays hidden until Expansion collapses the group.
    m_groupNodeHolder->hide();

    auto* layout = new QHBoxLayout(this);
    // Side 0 gives group node, row, number, button from left to right; any other side gives
    // button, number, row, group node.
    const QList<QWidget*> upperOrder = {m_groupNodeHolder, m_nodeRow, m_numberLabel, m_expansionButton};
    if (m_side == 0) {
        for (QWidget* widget : upperOrder)
            layout->addWidget(widget);
    } else {
        for (auto it = upperOrder.rbegin(); it != upperOrder.rend(); ++it)
            layout->addWidget(*it);
    }
}

void CRoutingNodeGroup::RelayNode(CRoutingNode* node)
{
    connect(node, &CRoutingNode::NodeDrag, this, &CRoutingNodeGroup::NodeDrag);
    connect(node, &CRoutingNode::NodeDrop, this, &CRoutingNodeGroup::NodeDrop);
}

void CRoutingNodeGroup::SetNodeCount(int count)
{
    // Counts outside 0..kMaxNodes are clamped, so -3 gives 0; an unchanged count returns at once.
    count = std::clamp(count, 0, kMaxNodes);
    if (count == m_nodeCount)
        return;
    // Growing from 2 to 5 creates nodes 2, 3, 4 at x = 20, 30, 40; shrinking deletes from the end,
    // and the remaining nodes keep their places and connections.
    for (int i = m_nodeCount; i < count; ++i) {
        auto* node = new CRoutingNode(m_nodeRow);
        node->SetGroup(this);
        node->move(i * kNodePitch, 0);
        RelayNode(node);
        m_nodes[i] = node;
    }
    for (int i = count; i < m_nodeCount; ++i) {
        delete m_nodes[i];
        m_nodes[i] = nullptr;
    }
    m_nodeCount = count;
    // The row is count * 10 pixels wide, so 5 nodes give 50, 2 of them spare after the last node.
    m_nodeRow->setFixedSize(count * kNodePitch, CRoutingNode::kRowNodeSize);
    adjustSize();
}

void CRoutingNodeGroup::SetNumber(int number)
{
    m_number = number;
    m_numberLabel->setText(QString::number(number));
}

QList<CRoutingNode*> CRoutingNodeGroup::Nodes() const
{
    // Only the live slots 0..m_nodeCount-1 are returned.
    return QList<CRoutingNode*>(m_nodes.begin(), m_nodes.begin() + m_nodeCount);
}

void CRoutingNodeGroup::ConnectTo(CRoutingNodeGroup* other)
{
    // Only the first min(counts) nodes are paired, node i with node i: groups of 4 and 6 make 4
    // pairs; every call appends, so repeating it duplicates connections, and only the latest other
    // group is remembered.
    const int count = std::min(m_nodeCount, other->m_nodeCount);
    for (int i = 0; i < count; ++i)
        m_nodes[i]->AddConnection(other->m_nodes[i]);
    m_connectedGroup = other;
}

void CRoutingNodeGroup::Expansion(bool collapse)
{
    // True collapses: the single group node replaces the row.
    m_nodeRow->setVisible(!collapse);
    m_groupNodeHolder->setVisible(collapse);
    m_expanded = !collapse;
    adjustSize();
    // The row's new geometry is in place before anyone draws the connections.
    if (QWidget* row = parentWidget(); row && row->layout())
        row->layout()->activate();
    emit ConnectionVisibilityChange();
}
