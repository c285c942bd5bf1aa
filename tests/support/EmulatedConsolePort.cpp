/*
 * Connects an emulated console to the console end of a loopback pair. Bytes from the host arrive
 * through the handler set in the constructor, are parsed under the mutex and reach the console as
 * whole system-exclusive messages or real-time bytes. Flush takes the same mutex to move due
 * replies back to the host, and the destructor clears the handler so the pair stops calling into
 * the port.
 */
#include "tests/support/EmulatedConsolePort.h"

#include "core/PortingTime.h"
#include "platform/midi/CLoopbackMidiPair.h"

CEmulatedConsolePort::CEmulatedConsolePort(std::shared_ptr<CLoopbackMidiPair> pair, CEmulatedConsoleConfig config)
    : m_pair(std::move(pair))
    , m_console(std::move(config))
{
    m_pair->SetHostBytesHandler([this](const std::uint8_t* bytes, std::size_t length) { OnBytes(bytes, length); });
}

CEmulatedConsolePort::~CEmulatedConsolePort() { m_pair->SetHostBytesHandler(nullptr); }

void CEmulatedConsolePort::OnBytes(const std::uint8_t* bytes, std::size_t length)
{
    std::lock_guard lock(m_mutex);
    m_parser.Feed(bytes, length, *this);
}

void CEmulatedConsolePort::OnShortMessage(std::uint32_t message)
{
    // Only real-time bytes matter: active sensing is the firmware transfer's ping.
    if ((message & 0xFF) >= 0xF8)
        m_console.ReceiveRealTime(static_cast<std::uint8_t>(message & 0xFF), GetMicroseconds());
}

void CEmulatedConsolePort::OnSysExData(const std::uint8_t* bytes, std::size_t length)
{
    // System-exclusive data can arrive in pieces, so it is gathered here until its end arrives.
    m_message.insert(m_message.end(), bytes, bytes + length);
}

void CEmulatedConsolePort::OnSysExEnd(bool)
{
    // A message cut short is logged as it arrived: the log marks it unframed.
    m_console.Receive(m_message, GetMicroseconds());
    // Cleared after each message, whole or cut short, so the next one starts empty.
    m_message.clear();
}

bool CEmulatedConsolePort::Flush(std::uint64_t now)
{
    std::lock_guard lock(m_mutex);
    if (m_console.HasVanished()) {
        // The pair vanishes only once: the first Flush after the console vanishes takes the pair
        // away and reports movement, and later calls report none.
        if (m_vanishReported)
            return false;
        m_vanishReported = true;
        m_pair->Vanish();
        return true;
    }
    bool moved = false;
    for (const Bytes& reply : m_console.TakeReplies(now)) {
        m_pair->SendToHost(reply);
        moved = true;
    }
    return moved;
}
