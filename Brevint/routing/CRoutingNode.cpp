/*
 * Runs the node drag: a left press emits NodeDrag and starts a QDrag whose MIME data is held in
 * file-scope state for as long as it runs, so IsNodeDrag can tell this program's current drag from
 * any other. A drop on a node accepts it and emits NodeDrop with that node; a drag that ends with
 * no node drop makes the dragged node emit NodeDrop(nullptr). The runner can be replaced so tests
 * drive the drag without QDrag::exec.
 */
#include "Brevint/routing/CRoutingNode.h"

#include <QDataStream>
#include <QDrag>
#include <QDropEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>

namespace
{
CRoutingNode::DragRunner& Runner()
{
    // A function-local static, so the runner is constructed on first use.
    static CRoutingNode::DragRunner runner;
    return runner;
}

// The data of the node drag in progress, and whether it was dropped on a node.
const QMimeData* s_runningDrag = nullptr;
bool s_droppedOnNode = false;
} // namespace

void CRoutingNode::SetDragRunner(DragRunner runner)
{
    Runner() = std::move(runner);
}

CRoutingNode::CRoutingNode(QWidget* parent, Qt::WindowFlags flags)
    : QWidget(parent, flags)
{
    setFixedSize(kRowNodeSize, kRowNodeSize);
    setCursor(Qt::PointingHandCursor);
    setAcceptDrops(true);
}

void CRoutingNode::SetKind(int kind)
{
    m_kind = kind;
    // Any kind other than kGroupNode gets the row node size.
    const int size = kind == kGroupNode ? kGroupNodeSize : kRowNodeSize;
    setFixedSize(size, size);
}

bool CRoutingNode::IsNodeDrag(const QMimeData* data)
{
    // The pointer comparison ties the match to the one drag now running; between drags
    // s_runningDrag is null and nothing matches.
    return data && data == s_runningDrag && data->hasFormat(QLatin1String(kMimeType));
}

void CRoutingNode::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    emit NodeDrag(this);
    RunDrag();
}

void CRoutingNode::RunDrag()
{
    QByteArray payload;
    QDataStream stream(&payload, QIODevice::WriteOnly);
    stream << pos();
    auto* data = new QMimeData;
    data->setData(QLatin1String(kMimeType), payload);
    auto* drag = new QDrag(this);
    drag->setMimeData(data);

    // Set before the drag runs, because the drag events delivered during it are tested against
    // this pointer.
    s_runningDrag = data;
    // Reset for each drag so that a drop from an earlier drag cannot suppress this drag's closing
    // NodeDrop(nullptr).
    s_droppedOnNode = false;
    if (Runner()) {
        Runner()(*drag);
        drag->deleteLater();
    } else {
        // Qt deletes the drag object itself once exec returns.
        drag->exec(Qt::CopyAction);
    }
    // Cleared once the drag returns, so the freed MIME data can never match again.
    s_runningDrag = nullptr;
    // A drag that ended on no node (cancelled, released elsewhere) still
    // ends, so that no drag line stays behind.
    if (!s_droppedOnNode)
        emit NodeDrop(nullptr);
}

// Left empty so the release is accepted here rather than ignored and passed on to the parent, as
// QWidget's default would do.
void CRoutingNode::mouseReleaseEvent(QMouseEvent*)
{
}

void CRoutingNode::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QBrush(Qt::black, Qt::SolidPattern));
    painter.drawEllipse(rect());
}

void CRoutingNode::dragEnterEvent(QDragEnterEvent* event)
{
    if (IsNodeDrag(event->mimeData()))
        event->acceptProposedAction();
}

void CRoutingNode::dropEvent(QDropEvent* event)
{
    if (!IsNodeDrag(event->mimeData())) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    s_droppedOnNode = true;
    emit NodeDrop(this);
}
