/*
 * Listens for MIDI events on its queue and extracts whole system-exclusive messages. It answers
 * two console commands: a date-and-time request gets the current time, and a diagnostics message
 * gets a broadcast time stamp followed by an echo under the echo command. The registry is resolved
 * for each message through Registry().
 */
#include "link/CDiagnosticsReceiver.h"

#include <climits>
#include <vector>

#include "core/CEventQueueList.h"
#include "link/CMixerRegistry.h"
#include "link/FrameCodec.h"
#include "link/SysExEvent.h"

CDiagnosticsReceiver::CDiagnosticsReceiver(std::uint32_t queueId, CMixerRegistry* registry, tDateTimeSource now,
                                           tRandomSource random)
    : m_queueId(queueId)
    , m_registry(registry)
    , m_now(std::move(now))
    , m_random(std::move(random))
{
    GetEventQueueList().RegisterReceiver(m_queueId, this, kEventClassMidi);
}

CDiagnosticsReceiver::~CDiagnosticsReceiver()
{
    // No delivery may reach a receiver being destroyed.
    UnregisterAll();
}

// Falls back to the process-wide registry on each call, so nothing is looked up at construction.
CMixerRegistry& CDiagnosticsReceiver::Registry() const { return m_registry ? *m_registry : GetMixerRegistry(); }

void CDiagnosticsReceiver::OnEvent(const CRefHandle<CEvent>& event)
{
    if (!event)
        return;
    if (const std::optional<CSysExEvent> sysEx = ReadSysExEvent(*event))
        OnSysEx(sysEx->bytes, sysEx->length);
}

void CDiagnosticsReceiver::OnSysEx(const std::uint8_t* message, int length)
{
    // A piece of a longer message neither starts with F0 nor ends with F7.
    if (!IsWholeSysEx(message, length))
        return;
    if (IsConsoleMessage(FrameByte::kAnyDevice, length, message, ClockCommand::kDiagnostics, kMinDiagnosticsLength,
                         INT_MAX)) {
        BroadcastDateTime(Registry(), m_now, m_random);
        EchoDiagnostics(message, length);
    } else if (IsConsoleMessage(FrameByte::kAnyDevice, length, message, ClockCommand::kDateTimeRequest,
                                kDateTimeRequestLength, kDateTimeRequestLength)) {
        SendCurrentDateTime(Registry(), m_now);
    }
}

void CDiagnosticsReceiver::EchoDiagnostics(const std::uint8_t* message, int length)
{
    std::vector<std::uint8_t> echo(message, message + length);
    // Byte 5 carries the command. Changing it invalidates the frame's checksum, which is
    // recomputed before the echo is sent.
    echo[5] = ClockCommand::kDiagnosticsEcho;
    StoreFrameChecksum(echo.data(), length);
    SendToEveryConsole(Registry(), echo.data(), length);
}
