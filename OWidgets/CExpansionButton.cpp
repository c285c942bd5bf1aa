/*
 * Replaces the check box's styled drawing with a pixmap and a caption. The constructor loads both
 * triangle images and sets the font, colours and focus policy once. Each paint picks the open
 * image when checked and the closed one otherwise, then draws the text beside it.
 */
#include "OWidgets/CExpansionButton.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPixmap>

namespace NOrvant
{
namespace
{
const QString kImagePrefix = QStringLiteral(":/OWidgets/images/");
const QColor kTextColour(50, 50, 50);
constexpr int kFontPixelSize = 10;
} // namespace

CExpansionButton::CExpansionButton(const QString& text, QWidget* parent)
    : QCheckBox(text, parent)
    , m_openImage(kImagePrefix + QStringLiteral("expansion_triangle_open.png"))
    , m_closedImage(kImagePrefix + QStringLiteral("expansion_triangle_closed.png"))
{
    SetupLook();
}

void CExpansionButton::SetupLook()
{
    QFont bold = font();
    bold.setPixelSize(kFontPixelSize);
    bold.setWeight(QFont::Bold);
    setFont(bold);
    QPalette colours = palette();
    // All three colour groups get the same grey, so the text keeps its colour when the window
    // loses focus or the button is disabled.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        colours.setColor(group, QPalette::Text, kTextColour);
        colours.setColor(group, QPalette::WindowText, kTextColour);
    }
    setPalette(colours);
    setFocusPolicy(Qt::NoFocus);
}

void CExpansionButton::paintEvent(QPaintEvent*)
{
    const QPixmap& image = isChecked() ? m_openImage : m_closedImage;
    QPainter painter(this);
    painter.drawPixmap(0, 0, image);
    painter.setFont(font());
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(image.width() - 1, QFontMetrics(font()).height(), text());
}
} // namespace NOrvant
