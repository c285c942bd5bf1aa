/*
 * Draws the expander's arrow in its checkable, unchecked start state, with a caption label beside
 * it that lets clicks pass through to the button.
 */
#include "Brevint/firmware/CArrowButton.h"

#include <QLabel>
#include <QPainter>

CArrowButton::CArrowButton(QWidget* parent)
    : QAbstractButton(parent)
    , m_opened(QStringLiteral(":/Brevint/images/OpenedArrow.png"))
    , m_closed(QStringLiteral(":/Brevint/images/ClosedArrow.png"))
    , m_caption(new QLabel(QStringLiteral("More Info"), this))
{
    setCheckable(true);
    setChecked(false);
    // The button covers the arrow and the caption to its right, and is as high as the arrow; the
    // caption starts where the arrow ends.
    setGeometry(0, 0, m_opened.width() + kCaptionWidth, m_opened.height());
    m_caption->setGeometry(m_opened.width(), 0, kCaptionWidth, m_opened.height());
    // Clicks on the caption count as clicks on the button.
    m_caption->setAttribute(Qt::WA_TransparentForMouseEvents);
}

void CArrowButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // Only the arrow is painted here; the caption is a child label that draws itself.
    painter.drawPixmap(0, 0, isChecked() ? m_opened : m_closed);
}
