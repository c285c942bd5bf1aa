/*
 * Records a drag as the offset of the last mouse move from the last press, in global coordinates,
 * and reads it back as one signed length. Press and release set and clear their button's bit in
 * one int of held state; each move rebuilds it from the buttons still down and the keyboard
 * modifiers.
 */
#include "OWidgets/CDragTrackingWidget.h"

#include <QMouseEvent>

#include <cmath>
#include <cstdlib>

CDragTrackingWidget::CDragTrackingWidget(QWidget* parent, const char* name, Qt::WindowFlags flags)
    : QWidget(parent, flags)
{
    if (name)
        setObjectName(QString::fromLatin1(name));
}

double CDragTrackingWidget::DragDistance(bool upPositive) const
{
    const double length = std::hypot(double(m_dragX), double(m_dragY));
    // Ties count as vertical: a drag of (3, -4) has length 5 and, with upPositive, reads +5
    // because it went up.
    if (std::abs(m_dragY) >= std::abs(m_dragX)) {
        // Screen y grows downward.
        const bool positive = upPositive ? m_dragY <= 0 : m_dragY > 0;
        return positive ? length : -length;
    }
    return m_dragX < 0 ? -length : length;
}

double CDragTrackingWidget::ScaledDragDistance(bool upPositive) const
{
    const double distance = DragDistance(upPositive);
    return (m_heldState & m_fineModifier) ? distance * m_fineFactor : distance;
}

void CDragTrackingWidget::mousePressEvent(QMouseEvent* event)
{
    m_heldState |= int(event->button());
    const QPoint global = event->globalPosition().toPoint();
    m_pressX = global.x();
    m_pressY = global.y();
}

void CDragTrackingWidget::mouseReleaseEvent(QMouseEvent* event) { m_heldState &= ~int(event->button()); }

void CDragTrackingWidget::mouseMoveEvent(QMouseEvent* event)
{
    m_heldState = int(event->buttons() & ~event->button()) | int(event->modifiers());
    const QPoint global = event->globalPosition().toPoint();
    m_dragX = global.x() - m_pressX;
    m_dragY = global.y() - m_pressY;
}
