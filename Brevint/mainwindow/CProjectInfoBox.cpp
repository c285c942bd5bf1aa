/*
 * Builds the four children in the constructor at fixed positions, the labels in 8-point Arial, and
 * afterwards only rewrites the name line.
 */
#include "Brevint/mainwindow/CProjectInfoBox.h"

#include <QFont>
#include <QLabel>
#include <QLineEdit>

namespace
{
const QString kNamePrefix = QStringLiteral("Name:");

QLabel* MakeLabel(QWidget* parent, const QString& text, const QRect& geometry)
{
    auto* label = new QLabel(text, parent);
    label->setFont(QFont(QStringLiteral("Arial"), 8, QFont::Normal));
    label->setGeometry(geometry);
    return label;
}
} // namespace

// Members initialise in declaration order, so the caption exists before the memo field is placed;
// its width of 50 puts the field at x 60.
CProjectInfoBox::CProjectInfoBox(QWidget* parent)
    : QGroupBox(parent)
    , m_nameLabel(MakeLabel(this, kNamePrefix + QStringLiteral(" No Project selected"), QRect(10, 15, 240, 20)))
    , m_detailLabel(MakeLabel(this, QStringLiteral("Detail info comes here"), QRect(10, 35, 240, 20)))
    , m_memoCaption(MakeLabel(this, QStringLiteral("Memo:"), QRect(10, 55, 50, 20)))
    , m_memoField(new QLineEdit(this))
{
    // Just right of the caption.
    m_memoField->setGeometry(m_memoCaption->width() + 10, 55, 200, 20);
}

void CProjectInfoBox::setName(const QString& name)
{
    m_nameLabel->setText(kNamePrefix + name);
}
