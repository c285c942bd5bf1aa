/*
 * Draws a transport button from its two images, lit while checked or held down, and keeps a
 * checked button checked when it is clicked again.
 */
#include "OWidgets/CTransportButton.h"

#include <QPainter>

namespace
{
const QString kImagePrefix = QStringLiteral(":/OWidgets/images/");
}

CTransportButton::CTransportButton(QWidget* parent, const QString& name, bool checkable)
    : QAbstractButton(parent),
      m_normal(kImagePrefix + name + QStringLiteral(".png")),
      m_lit(kImagePrefix + name + QStringLiteral("Active.png"))
{
    setObjectName(name);
    setCheckable(checkable);
    setFixedSize(m_normal.size());
}

QSize CTransportButton::sizeHint() const { return m_normal.size(); }

void CTransportButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.drawPixmap(0, 0, isChecked() || isDown() ? m_lit : m_normal);
}

void CTransportButton::mouseReleaseEvent(QMouseEvent* event)
{
    const bool wasChecked = isChecked();
    QAbstractButton::mouseReleaseEvent(event);
    // The base class's release unchecks a checked button; this puts the check back, so only the
    // bar's toggles and SetLamps can darken it.
    if (wasChecked && !isChecked())
        setChecked(true);
}
