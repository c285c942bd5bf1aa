/*
 * Builds one meter-bridge section: a header frame with the expansion button and rule, over a black
 * body whose layout stacks a caption row above a meter row. The row meter is created before the
 * captions because their widths and spacings come from its geometry. The optional master pair is
 * added to both rows together. The row then fixes its size, and SetExpand, driven by the button,
 * shows or hides the body and fixes the size again.
 */
#include "OWidgets/CMeterRow.h"

#include "OWidgets/CExpansionButton.h"
#include "OWidgets/CMeter.h"
#include "OWidgets/CMeterLabel.h"
#include "OWidgets/CMeterRowHeader.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace NOrvant
{
namespace
{
constexpr int kBodyBottomSpacing = 2;
} // namespace

CMeterRow::CMeterRow(QWidget* parent, const QString& title, int meterCount, int metersPerGroup, int firstIndex,
                     int consoleSlot, int levelParmId, int peakParmId, int masterIndex)
    : QWidget(parent)
    , m_meterCount(meterCount)
    , m_metersPerGroup(metersPerGroup)
    , m_firstIndex(firstIndex)
{
    setObjectName(QStringLiteral("CMeterRow"));
    m_rowLayout = new QVBoxLayout(this);
    m_rowLayout->setContentsMargins(0, 0, 0, 0);
    m_rowLayout->setSpacing(0);
    CreateHeader(title);
    CreateBody();

    m_rowMeter = new CMeter(m_bodyWidget, meterCount, metersPerGroup, firstIndex, true, consoleSlot, levelParmId,
                            peakParmId);
    m_rowMeter->setPalette(m_bodyWidget->palette());
    // Spacing 0 under any style, so that every caption stands over its meters.
    m_labelRow = new QHBoxLayout;
    m_labelRow->setSpacing(0);
    m_bodyLayout->addLayout(m_labelRow);
    CreateGroupLabels();
    m_meterRow = new QHBoxLayout;
    m_meterRow->setSpacing(0);
    m_bodyLayout->addLayout(m_meterRow);
    m_meterRow->addWidget(m_rowMeter);
    if (masterIndex != -1)
        CreateMasterPair(masterIndex, consoleSlot, levelParmId, peakParmId);
    m_labelRow->addStretch();
    m_meterRow->addStretch();
    m_bodyLayout->addSpacing(kBodyBottomSpacing);

    adjustSize();
    // The whole row is fixed at its natural size, and the header and body are then fixed to that
    // same width.
    setFixedSize(sizeHint());
    m_headerFrame->setFixedWidth(width());
    m_bodyWidget->setFixedWidth(width());
    // Connected last, so the setChecked(true) in CreateHeader does not run SetExpand before the
    // body exists.
    connect(m_expandButton, &QCheckBox::toggled, this, &CMeterRow::SetExpand);
}

CMeterRow::~CMeterRow() = default;

void CMeterRow::CreateHeader(const QString& title)
{
    m_headerFrame = new CMeterRowHeader(this);
    auto* layout = new QHBoxLayout(m_headerFrame);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_expandButton = new CExpansionButton(title, m_headerFrame);
    m_expandButton->setChecked(true);
    m_expandButton->setFixedWidth(m_expandButton->sizeHint().width());
    layout->addWidget(m_expandButton);
    layout->addWidget(CreateHeaderRule(m_headerFrame));
    m_rowLayout->addWidget(m_headerFrame);
}

void CMeterRow::CreateBody()
{
    m_bodyWidget = new QWidget(this);
    m_bodyWidget->setBackgroundRole(QPalette::Window);
    m_bodyWidget->setAutoFillBackground(true);
    QPalette black = m_bodyWidget->palette();
    black.setBrush(QPalette::Active, QPalette::Window, Qt::black);
    black.setBrush(QPalette::Inactive, QPalette::Window, Qt::black);
    m_bodyWidget->setPalette(black);
    setPalette(black);
    m_rowLayout->addWidget(m_bodyWidget);
    m_bodyLayout = new QVBoxLayout(m_bodyWidget);
}

void CMeterRow::CreateGroupLabels()
{
    const CMeter& meter = *m_rowMeter;
    // Take image width w, gap g and ruler r, with 8 meters per group. The second caption starts at
    // r, plus 8 pitches less g, plus g, plus the group gap and r. That is 8 pitches + group gap +
    // 2r, the meter's own x for its ninth bar.
    const int pitch = meter.ImageWidth() + meter.Gap();
    for (int group = 0; group < meter.GroupCount(); ++group) {
        const int count = meter.MetersInGroup(group);
        if (group > 0)
            m_labelRow->addSpacing(meter.GroupGap());
        if (meter.RulerWidth() != 0)
            m_labelRow->addSpacing(meter.RulerWidth());
        // Numbered from firstIndex + 1; a last group with fewer meters gets a shorter caption.
        auto* caption = new CMeterLabel(m_bodyWidget, count, m_firstIndex + group * meter.MetersPerGroup(),
                                        count * pitch - meter.Gap(), MeterCaptionColour());
        m_labelRow->addWidget(caption);
        // After the last caption, this gap makes the caption row end exactly where the meter
        // widget ends.
        m_labelRow->addSpacing(meter.Gap());
        m_captions.push_back(caption);
    }
}

void CMeterRow::CreateMasterPair(int masterIndex, int consoleSlot, int levelParmId, int peakParmId)
{
    m_masterMeter = new CMeter(m_bodyWidget, 2, 2, masterIndex, true, consoleSlot, levelParmId, peakParmId);
    const CMeter& pair = *m_masterMeter;
    m_meterRow->addSpacing(pair.GroupGap());
    m_meterRow->addWidget(m_masterMeter);
    // The pair draws its ruler inside its own widget, so the caption skips both the group gap and
    // the ruler to stand over the bars.
    m_labelRow->addSpacing(pair.GroupGap() + pair.RulerWidth());
    m_masterLabel = new CMeterLabel(m_bodyWidget, 2, masterIndex, 2 * (pair.ImageWidth() + pair.Gap()) - pair.Gap(),
                                    MeterCaptionColour());
    m_masterLabel->SetText(QStringLiteral("L R"));
    m_labelRow->addWidget(m_masterLabel);
    m_labelRow->addSpacing(pair.Gap());
    m_captions.push_back(m_masterLabel);
    ShowMasterMeters();
}

void CMeterRow::FixSize() { setFixedSize(sizeHint()); }

void CMeterRow::SetExpand(bool expand)
{
    // A changed state makes the button emit toggled(), which comes back here
    // once more before this call goes on.
    m_expandButton->setChecked(expand);
    // When this call changed the state, the nested call has already run these steps and emitted.
    // The steps and the signal then run a second time. A click reaches here through toggled() and
    // runs them once.
    m_bodyWidget->setVisible(expand);
    // Pending events, such as those posted by the show or hide, are handled before the sizes below
    // are read.
    QCoreApplication::processEvents();
    m_bodyWidget->adjustSize();
    m_rowLayout->activate();
    FixSize();
    emit ExpandStateChange(expand);
}

void CMeterRow::SetRowWidth(int width)
{
    m_headerFrame->setFixedWidth(width);
    m_bodyWidget->adjustSize();
    // The body takes the row's width as it stands before the setFixedSize below.
    m_bodyWidget->setFixedWidth(this->width());
    setFixedSize(m_rowLayout->sizeHint());
}

void CMeterRow::ShowMasterMeters()
{
    if (!m_masterMeter)
        return;
    m_masterMeter->show();
    m_masterLabel->show();
}

void CMeterRow::HideMasterMeters()
{
    if (!m_masterMeter)
        return;
    m_masterMeter->hide();
    m_masterLabel->hide();
}

void CMeterRow::SetHeaderBackgroundColor(const QColor& colour)
{
    for (QWidget* widget : {static_cast<QWidget*>(m_headerFrame), static_cast<QWidget*>(m_expandButton)}) {
        QPalette palette = widget->palette();
        palette.setColor(widget->backgroundRole(), colour);
        widget->setPalette(palette);
    }
}

// isHidden tracks the explicit hide, so the state reads correctly even while the row itself is not
// on screen.
bool CMeterRow::IsExpanded() const { return !m_bodyWidget->isHidden(); }
} // namespace NOrvant
