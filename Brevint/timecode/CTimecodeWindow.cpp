/*
 * Runs the timecode and transport window: a display fed by an MTC receiver beside a transport bar
 * whose button releases become SysEx transport commands to the target console. Every show passes
 * through setVisible, which picks the first registered console if none is chosen, creates the
 * status receiver and asks for a status report; every hide destroys the receiver. Switching the
 * display between normal and big mode flips the layout's direction and swaps a fixed size for a
 * resizable one, while m_bigSize keeps the big-mode size across switches and resizes.
 */
#include "Brevint/timecode/CTimecodeWindow.h"

#include "Brevint/common/TextureBackground.h"
#include "OWidgets/CTimecodeDisplay.h"
#include "OWidgets/CTransport.h"
#include "OWidgets/CTransportStatusBinding.h"
#include "link/CMTCReceiver.h"
#include "link/CMidiAccess.h"
#include "link/CMixerRegistry.h"
#include "link/CTransportReceiver.h"
#include "link/ConsoleParameters.h"
#include "link/TransportCommand.h"
#include "timecode/CMTCTimeUnit.h"

#include <QBoxLayout>
#include <QButtonGroup>
#include <QIcon>

#include <exception>
#include <iterator>

namespace
{
constexpr int kDisplayPixelSize = 22;
constexpr int kBigMinimumHeight = 100;
// Qt's largest widget extent; setting it lifts the maximum that setFixedSize imposed in normal
// mode.
constexpr int kMaximumExtent = 16777215;

// The transport command each button of the bar sends, in the order of the
// buttons' ids.
struct CButtonCommand
{
    NOrvant::CTransport::EButton id;
    std::uint8_t code;
};
constexpr CButtonCommand kButtonCommands[] = {
    {NOrvant::CTransport::kRTZ, TransportCode::kReturnToZero},
    {NOrvant::CTransport::kRewind, TransportCode::kRewind},
    {NOrvant::CTransport::kFF, TransportCode::kFastForward},
    {NOrvant::CTransport::kStop, TransportCode::kStop},
    {NOrvant::CTransport::kPlay, TransportCode::kPlay},
    {NOrvant::CTransport::kRecord, TransportCode::kRecord},
};
// Adding a transport button without a command here stops the build.
static_assert(std::size(kButtonCommands) == NOrvant::CTransport::kButtonCount, "one command for each button");

constexpr bool ButtonCommandsAreInIdOrder()
{
    // Each entry's id must equal its position, since TransportButtonReleased indexes the table by
    // id.
    for (std::size_t i = 0; i < std::size(kButtonCommands); ++i)
        if (kButtonCommands[i].id != static_cast<int>(i))
            return false;
    return true;
}
static_assert(ButtonCommandsAreInIdOrder(), "a button's command is found by its id");

// The bar's element of parameter 20: the console's slot, or one that no
// console has when the token is not registered.
CIndex SlotIndexOf(CMixerRegistry& registry, tToken token)
{
    // The registry's index for the token, narrowed to 16 bits for CIndex.
    return CIndex(std::uint16_t(registry.IndexOfToken(token)));
}
} // namespace

CTimecodeWindow::CTimecodeWindow(QWidget* parent, Qt::WindowFlags flags)
    : CTimecodeWindow(parent, flags, GetMixerRegistry())
{
}

CTimecodeWindow::CTimecodeWindow(QWidget* parent, Qt::WindowFlags flags, CMixerRegistry& registry,
                                 std::uint32_t queueId)
    : QWidget(parent, flags), m_registry(registry), m_queueId(queueId)
{
    setObjectName(QStringLiteral("TimecodeWindow"));
    m_mtcUnit = std::make_unique<CMTCTimeUnit>();
    // The receiver takes a reference to the unit, so the unit is created first and must outlive
    // it.
    m_mtcReceiver = std::make_unique<CMTCReceiver>(queueId, *m_mtcUnit);

    SetStripTextureBackground(*this);
    m_boxLayout = new QBoxLayout(QBoxLayout::LeftToRight, this);
    m_boxLayout->setContentsMargins(0, 0, 0, 0);

    // The display reads the time from the same unit the receiver writes.
    m_display = new NOrvant::CTimecodeDisplay(this, m_mtcUnit.get());
    QFont lcd(QStringLiteral("BVT_LCD"));
    lcd.setStyleStrategy(QFont::PreferAntialias);
    lcd.setPixelSize(kDisplayPixelSize);
    m_display->setFont(lcd);
    m_boxLayout->addWidget(m_display);
    m_boxLayout->addWidget(CreateTransportHolder());

    // Normal mode has a fixed size; this first size also serves as the remembered big size until
    // big mode sets its own.
    setFixedSize(sizeHint());
    m_bigSize = size();
    connect(m_display, &NOrvant::CTimecodeDisplay::DisplayModeChanged, this,
            &CTimecodeWindow::TimecodeDisplayModeChange);
    setWindowIcon(QIcon(QStringLiteral(":/Brevint/images/BrevintIcon.png")));
}

CTimecodeWindow::~CTimecodeWindow()
{
    // The receivers go before the unit they write.
    m_transportReceiver.reset();
    m_mtcReceiver.reset();
}

QWidget* CTimecodeWindow::CreateTransportHolder()
{
    auto* holder = new QWidget(this);
    holder->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto* layout = new QHBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    // Bound to index 0 at first; SetTargetMixer rebinds it to the target console's slot.
    m_transport = new NOrvant::CTransport(holder, kParmTransportStatus, CIndex(0), m_queueId);
    // The stretches on both sides centre the bar in the holder.
    layout->addStretch();
    layout->addWidget(m_transport);
    layout->addStretch();
    // The released button's id selects the command from kButtonCommands.
    connect(m_transport->ButtonGroup(), &QButtonGroup::idReleased, this, &CTimecodeWindow::TransportButtonReleased);
    return holder;
}

// Both route through setVisible, so the status receiver follows visibility.
void CTimecodeWindow::show() { setVisible(true); }

void CTimecodeWindow::hide() { setVisible(false); }

// Every way of showing and hiding a widget ends here, so the status reports
// run exactly while the window is visible.
void CTimecodeWindow::setVisible(bool visible)
{
    if (visible)
        StartStatusReports();
    else
        m_transportReceiver.reset();
    QWidget::setVisible(visible);
}

void CTimecodeWindow::StartStatusReports()
{
    // Only the first show picks a target, the first token the registry lists; later shows keep the
    // chosen one.
    if (m_targetToken == kNoToken) {
        const std::vector<tToken> tokens = m_registry.GetMixerTokens();
        if (!tokens.empty())
            SetTargetMixer(tokens.front());
    }
    // An existing receiver is kept, so showing twice creates no second one.
    if (!m_transportReceiver)
        m_transportReceiver = std::make_unique<CTransportReceiver>(m_queueId, m_registry);
    // When a target was just chosen, SetTargetMixer already asked for a report, so two requests go
    // out.
    SendTransportCommand(TransportCode::kReportStatus);
}

void CTimecodeWindow::SetTargetMixer(tToken token)
{
    m_targetToken = token;
    // Points the bar's lamp binding at the new console, then asks that console for its status.
    m_transport->Binding()->SetIndex(SlotIndexOf(m_registry, token));
    SendTransportCommand(TransportCode::kReportStatus);
}

void CTimecodeWindow::TransportButtonReleased(int buttonId)
{
    // Ids outside the table, such as -1, send nothing.
    if (buttonId >= 0 && buttonId < NOrvant::CTransport::kButtonCount)
        SendTransportCommand(kButtonCommands[buttonId].code);
}

void CTimecodeWindow::SendTransportCommand(std::uint8_t code)
{
    // Sends nothing while the registry is offline or before any target has been chosen.
    if (m_registry.GetSearchState() == kSearchStateOffline || m_targetToken == kNoToken)
        return;
    // A console that went away since it was chosen has no output any more.
    const int output = m_registry.OutputDeviceOf(m_targetToken);
    if (output < 0)
        return;
    const TransportCommandFrame frame = BuildTransportCommand(code);
    try {
        m_registry.GetMidiAccess().SendSysEx(output, frame.data(), kTransportCommandLength);
    } catch (const std::exception&) {
        // A failing port costs one command; the lamps keep showing the status.
    }
}

void CTimecodeWindow::TimecodeDisplayModeChange(bool big)
{
    if (big) {
        // Taken first: the new minimum may already resize the window, which
        // would overwrite the remembered big size.
        const QSize remembered = m_bigSize;
        // Stacks the display above the bar and lifts the fixed size so the user can resize freely.
        m_boxLayout->setDirection(QBoxLayout::TopToBottom);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
        setMaximumSize(kMaximumExtent, kMaximumExtent);
        const QSize hint = sizeHint();
        setMinimumSize(hint.width(), kBigMinimumHeight);
        // A remembered size smaller than the new hint in either direction, such as the starting
        // {-1, -1} or a normal-mode size, is replaced by the layout's own size; otherwise the
        // window returns to it.
        if (remembered.width() < hint.width() || remembered.height() < hint.height())
            adjustSize();
        else
            resize(remembered);
    } else {
        // Only a big window has a big size to remember: restoring the normal
        // mode at start must keep the stored one.
        if (m_boxLayout->direction() == QBoxLayout::TopToBottom)
            m_bigSize = size();
        m_boxLayout->setDirection(QBoxLayout::LeftToRight);
        adjustSize();
        // Pins the window to the side-by-side layout's hint, ending big mode's free resizing.
        setFixedSize(sizeHint());
    }
}

void CTimecodeWindow::SetDisplayMode(bool big)
{
    m_display->SetBigMode(big);
    // Calls the layout change directly as well as setting the display, so the window matches the
    // display when set from code.
    TimecodeDisplayModeChange(big);
}

bool CTimecodeWindow::IsBigMode() const { return m_display->IsBigMode(); }

bool CTimecodeWindow::IsMtcInputEnabled() const { return m_mtcReceiver->IsEnabled(); }

void CTimecodeWindow::SetMtcInputEnabled(bool enabled) { m_mtcReceiver->SetEnabled(enabled); }

void CTimecodeWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Only big-mode sizes are remembered; normal mode's size is fixed.
    if (m_display->IsBigMode())
        m_bigSize = size();
}
