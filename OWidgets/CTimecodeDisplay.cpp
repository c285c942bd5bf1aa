/*
 * Shows a timecode: the time of the unit it was given or, without one, the system clock as 30 fps
 * timecode. A timer runs only while the widget is shown and repaints when the unit's time differs
 * from the last one painted, ignoring subframes. The paint itself reads the unit and stores that
 * copy, so the check and the picture stay in step. A left click switches between the small mode,
 * sized to the background image, and the big mode, which grows with the layout and scales the font
 * to fill it.
 */
#include "OWidgets/CTimecodeDisplay.h"

#include "core/PortingTime.h"
#include "timecode/CSecondsTimeUnit.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QTimerEvent>

namespace NOrvant
{
namespace
{
const QString kImagePrefix = QStringLiteral(":/OWidgets/images/");
// The largest widget size Qt allows; big mode uses it to lift the fixed maximum that small mode
// sets.
constexpr int kMaximumExtent = 16777215;

QString ToQString(const std::u16string& text)
{
    return QString(reinterpret_cast<const QChar*>(text.data()), qsizetype(text.size()));
}
} // namespace

CTimecodeDisplay::CTimecodeDisplay(QWidget* parent, CTimeCodeTimeUnit* unit, const char* name,
                                   Qt::WindowFlags flags)
    : CDragTrackingWidget(parent, name, flags),
      m_background(kImagePrefix + QStringLiteral("timecode.png")),
      m_unit(unit)
{
    setMinimumSize(m_background.size());
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFont(QFont(QStringLiteral("Monaco"), 18));
    // Both modes fill the whole rect before drawing the text.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void CTimecodeDisplay::SetBigMode(bool big)
{
    m_bigMode = big;
    if (big) {
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        setMaximumSize(kMaximumExtent, kMaximumExtent);
    } else {
        setFixedSize(m_background.size());
    }
}

bool CTimecodeDisplay::IsTimeChanged() const
{
    // Without a unit, the clock always counts as changed, so it repaints on every tick.
    return !m_unit || !m_unit->EqualsIgnoringSubframes(m_lastShown);
}

QSize CTimecodeDisplay::sizeHint() const { return QSize(186, 36); }

QSize CTimecodeDisplay::minimumSizeHint() const { return sizeHint(); }

void CTimecodeDisplay::polish() { m_fullFill = true; }

void CTimecodeDisplay::timerEvent(QTimerEvent*)
{
    if (IsTimeChanged())
        update();
}

void CTimecodeDisplay::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    SetBigMode(!m_bigMode);
    emit DisplayModeChanged(m_bigMode);
}

void CTimecodeDisplay::showEvent(QShowEvent*)
{
    if (m_timerId == 0)
        m_timerId = startTimer(kPollMilliseconds);
}

void CTimecodeDisplay::hideEvent(QHideEvent*)
{
    if (m_timerId != 0)
        killTimer(m_timerId);
    // 0 marks that no timer is running, so a later show starts exactly one.
    m_timerId = 0;
}

QString CTimecodeDisplay::TakeTextToShow()
{
    if (m_unit) {
        // One read of the unit: the text and the copy that the next poll
        // compares with are the same time, however the writer moves on.
        m_unit->CopyTo(m_lastShown);
        return ToQString(m_lastShown.ToString(false));
    }
    const double seconds = double(GetMicroseconds()) / 1e6;
    return ToQString(CSecondsTimeUnit(seconds).ToTimeCode(TimeCodeRate::k30).ToString(false));
}

QFont CTimecodeDisplay::BigFontFor(const QString& text) const
{
    QFont scaled = font();
    // Measured with one digit more than is shown, which leaves a margin around the text.
    const QRect textRect = QFontMetrics(scaled).boundingRect(text + QStringLiteral("0"));
    // An empty measurement returns the font as it is rather than divide by zero.
    if (textRect.width() <= 0 || textRect.height() <= 0)
        return scaled;
    // A font given in points is scaled from the pixel size it resolves to:
    // scaling its line height instead would overshoot the widget.
    int size = scaled.pixelSize();
    if (size <= 0)
        size = QFontInfo(scaled).pixelSize();
    if (size <= 0)
        size = QFontMetrics(scaled).height();
    const double heightScale = double(height()) / textRect.height();
    const double widthScale = double(width()) / textRect.width();
    // The text keeps its shape: the dimension that runs out first decides.
    const bool heightLimits = double(height()) / width() < double(textRect.height()) / textRect.width();
    // For example, a 360 x 72 widget and a 180 x 24 text compare 0.2 against 0.133, so width
    // limits. The scale is 2, and a font resolving to 24 px becomes 48 px.
    const int pixelSize = int((heightLimits ? heightScale : widthScale) * size);
    // setPixelSize takes only positive sizes, so a widget too small for one pixel keeps its font.
    if (pixelSize > 0)
        scaled.setPixelSize(pixelSize);
    return scaled;
}

void CTimecodeDisplay::paintEvent(QPaintEvent*)
{
    const QString text = TakeTextToShow();
    QPainter painter(this);
    if (m_bigMode) {
        painter.setFont(BigFontFor(text));
        painter.fillRect(rect(), Qt::black);
        painter.setPen(Qt::red);
    } else {
        painter.setFont(font());
        painter.fillRect(rect(), palette().window());
        painter.drawPixmap(0, 0, m_background);
        painter.setPen(Qt::white);
    }
    painter.drawText(rect(), Qt::AlignCenter, text);
}
} // namespace NOrvant
