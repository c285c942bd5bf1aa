#pragma once

#include <QList>
#include <QWidget>

#include <functional>

class CRoutingNodeGroup;
class QDrag;
class QMimeData;

// One connection point of a routing box: a small black disc that is dragged
// onto another node. It keeps the nodes it was connected to, in the order of
// connecting, duplicates included; the list never shrinks.
class CRoutingNode : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kRowNode = 0;
    static constexpr int kGroupNode = 1;
    static constexpr int kRowNodeSize = 8;
    static constexpr int kGroupNodeSize = 12;
    // The MIME type of a node drag; its payload (the node's position) is
    // never read.
    static constexpr const char* kMimeType = "application/x-dnditemdata";

    // Runs a node's drag: QDrag::exec in the program. Tests put their own
    // here, which delivers drag events to the widgets while it runs, as the
    // toolkit would during exec, and returns the drop action.
    using DragRunner = std::function<Qt::DropAction(QDrag&)>;
    static void SetDragRunner(DragRunner runner);

    CRoutingNode(QWidget* parent = nullptr, Qt::WindowFlags flags = {});

    int Kind() const { return m_kind; }
    // A group node is larger: 12 by 12 in place of 8 by 8.
    void SetKind(int kind);
    CRoutingNodeGroup* Group() const { return m_group; }
    void SetGroup(CRoutingNodeGroup* group) { m_group = group; }
    QPoint Centre() const { return rect().center(); }

    void AddConnection(CRoutingNode* target) { m_connections.append(target); }
    QList<CRoutingNode*> Connections() const { return m_connections; }

    // True for the data of the node drag this program is running: a drag of
    // another type, or of this type from elsewhere, connects nothing.
    static bool IsNodeDrag(const QMimeData* data);

signals:
    void NodeDrag(CRoutingNode* node);
    // node is the node dropped on; null when the drag ended on no node
    // (cancelled, or released elsewhere).
    void NodeDrop(CRoutingNode* node);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void RunDrag();

    int m_kind = kRowNode;
    QList<CRoutingNode*> m_connections;
    CRoutingNodeGroup* m_group = nullptr;
};
