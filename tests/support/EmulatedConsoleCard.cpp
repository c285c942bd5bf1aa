// The card protocol's console side beyond the plain answers: the messages the
// console sends on its own, and the checks of the host's list requests.

#include "tests/support/EmulatedConsole.h"

namespace {

constexpr std::size_t kModelByteOffset = 6;
constexpr std::uint8_t kNoticeListChanged = 2;
constexpr std::uint64_t kNoticeDelayMicroseconds = 100'000;

} // namespace

void CEmulatedConsole::SendNotice(std::uint8_t kind, std::uint8_t subCode, std::uint64_t due)
{
    SendUnsolicited(CardReply('A', {kind, subCode}), due);
}

void CEmulatedConsole::SendProjectFlag(std::uint8_t flag, std::uint64_t due)
{
    SendUnsolicited(CardReply('O', {flag}), due);
}

bool CEmulatedConsole::HasOwnModelByte(const Bytes& frame)
{
    // The model byte sits at offset 6 and must be 1 on a kModelIdVR4400 console and 0 on any
    // other; a frame too short to hold it also counts as wrong, and each miss adds one to
    // m_wrongModelRequests.
    const std::uint8_t own = m_config.modelId == kModelIdVR4400 ? 1 : 0;
    if (frame.size() > kModelByteOffset && frame[kModelByteOffset] == own)
        return true;
    ++m_wrongModelRequests;
    return false;
}

std::uint32_t CEmulatedConsole::AnnouncedProjectCount() const
{
    // A negative configured count falls back to the real list size, while zero or more is
    // announced as given, so the console can claim a count its project list does not match.
    if (m_config.announcedProjectCount >= 0)
        return static_cast<std::uint32_t>(m_config.announcedProjectCount);
    return static_cast<std::uint32_t>(m_config.projects.size());
}

void CEmulatedConsole::AfterCurrentProjectName(std::uint64_t now)
{
    // The list-changed notice goes at most once per console, only when configured, and never from
    // a silent or vanished console; it is due 100,000 microseconds (100 ms) after now.
    if (!m_config.announceListChangeOnce || m_listChangeAnnounced || m_silent || m_vanished)
        return;
    m_listChangeAnnounced = true;
    SendNotice(kNoticeListChanged, 0, now + kNoticeDelayMicroseconds);
}
