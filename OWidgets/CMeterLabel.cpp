/*
 * Draws a caption strip. The constructor fixes its size at the given width and one font line high,
 * and LayoutText works out where the centred text starts and ends. paintEvent then draws a rule
 * from each edge towards the text, and the text itself.
 */
#include "OWidgets/CMeterLabel.h"

#include <QFontMetrics>
#include <QPainter>

namespace NOrvant
{
namespace
{
// A text that starts this close to the edge leaves no room for the rules.
constexpr int kRuleMinimumLeft = 7;
constexpr int kRuleMargin = 5;
constexpr int kRuleTextGap = 2;
} // namespace

QColor MeterCaptionColour() { return QColor(200, 200, 100); }

CMeterLabel::CMeterLabel(QWidget* parent, int count, int first, int width, const QColor& colour)
    : QWidget(parent)
    , m_text(QString::number(first + 1) + QStringLiteral(" - ") + QString::number(first + count))
    , m_colour(colour)
{
    if (width == -1)
        width = parent ? parent->width() : 0;
    const int height = fontMetrics().height();
    setFixedSize(width, height);
    m_halfHeight = height / 2;
    LayoutText();
}

void CMeterLabel::SetText(const QString& text)
{
    m_text = text;
    LayoutText();
    update();
}

void CMeterLabel::LayoutText()
{
    m_textWidth = fontMetrics().horizontalAdvance(m_text);
    // LayoutText reads width(), so it runs after setFixedSize. For example, a width of 100 and a
    // text 30 wide give 35 and 65, with rules from x 5 to 33 and from 67 to 95.
    m_textLeft = width() / 2 - m_textWidth / 2;
    m_textRight = m_textWidth / 2 + width() / 2;
}

void CMeterLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setPen(m_colour);
    if (m_textLeft > kRuleMinimumLeft) {
        painter.drawLine(kRuleMargin, m_halfHeight, m_textLeft - kRuleTextGap, m_halfHeight);
        painter.drawLine(m_textRight + kRuleTextGap, m_halfHeight, width() - kRuleMargin, m_halfHeight);
    }
    painter.drawText(rect(), Qt::AlignCenter, m_text);
}
} // namespace NOrvant
