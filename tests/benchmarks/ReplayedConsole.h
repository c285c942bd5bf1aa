#pragma once

// The host's side of a card transfer on its own. An emulated console answers
// the host's frames once, in a recording run; afterwards every frame the host
// sends is answered with the replies the console gave to the same frame, made
// into MIDI events before the timing starts. So a timed run costs the console
// nothing, and only the host (communicator, project manager, job, archive
// file) is measured. The host's sequence byte is set to the recorded one
// before each run, so that the replies fit.
//
// Once the recording ends the replies are made again, one after another, so
// that they lie together in memory. Made during the recording they lay among
// the emulated console's own records (its log of every frame, the data it
// received), so the first touch of each one missed the caches by an amount
// that depended on that layout. In the program the MIDI input thread makes
// each event just before it is delivered, and the few blocks in use are
// freed and reused.
//
// Everything runs on the calling thread: it stands for the user-interface
// and the event-queue thread. A QCoreApplication must exist.

#include <QCoreApplication>

#include <cstdint>
#include <cstring>
#include <deque>
#include <vector>

#include "core/CEvent.h"
#include "core/PortingStatus.h"
#include "link/CMidiAccess.h"
#include "link/CMidiMessageRecord.h"
#include "link/CMixerLink.h"
#include "link/CMixerRegistry.h"
#include "link/CVRCommunicator.h"
#include "link/VersionMessages.h"
#include "projects/CProjectHost.h"
#include "tests/benchmarks/BenchmarkSupport.h"
#include "tests/support/EmulatedConsole.h"
#include "tests/support/RecordingPrompt.h"

// The application's side with quiet progress windows; jobs start unasked.
class CQuietProjectHost : public CProjectHost
{
public:
    void SetMeterStreams(bool) override {}
    bool SkipConfirmation() const override { return true; }
    bool HideProgress() const override { return false; }
    CPrompt& Prompt() override { return m_prompt; }
    CJobProgress& JobProgress(EJobWindow) override { return m_progress; }

private:
    RecordingPrompt m_prompt;
    CQuietJobProgress m_progress;
};

class CReplayedConsole : public CMidiAccess
{
public:
    static constexpr std::uint32_t kQueueId = 0x7B000036;
    // The sequence byte every recorded and replayed run starts from.
    static constexpr std::uint8_t kStartSequence = 40;

    explicit CReplayedConsole(CEmulatedConsoleConfig config)
        : m_console(std::move(config))
        , m_registry(*this, kQueueId)
    {
        const Bytes reply = m_console.VersionReply(kProgramMain, static_cast<std::uint32_t>(m_registry.GetPortTokens()[0]));
        m_registry.OnVersionReply(reply.data(), static_cast<int>(reply.size()), 0);
    }

    int GetInputDeviceCount() const override { return 1; }
    int GetOutputDeviceCount() const override { return 1; }

    void SendSysEx(int, const std::uint8_t* bytes, int length) override
    {
        m_hostBytes += static_cast<std::uint64_t>(length);
        if (m_mode == EMode::kReplay) {
            if (m_next >= m_script.size() || m_script[m_next].hostLength != length)
                ++m_mismatches;
            else
                for (const CRefHandle<CEvent>& reply : m_script[m_next].replies)
                    m_pending.push_back(reply);
            ++m_next;
            return;
        }
        m_console.Receive(bytes, length, kConsoleTime);
        CStep step{length, {}};
        // A restored project is stored on the console's next step, whose
        // notice answers the same frame.
        for (int consoleStep = 0; consoleStep < 2; ++consoleStep) {
            for (const Bytes& reply : m_console.TakeReplies(kConsoleTime + kReplyHorizon)) {
                m_consoleBytes += reply.size();
                step.replies.push_back(SysExEvent(reply));
                m_pending.push_back(step.replies.back());
            }
            if (!m_console.IsStoringProject())
                break;
        }
        if (m_mode == EMode::kRecord)
            m_script.push_back(std::move(step));
    }

    // Until Record, the console answers live and nothing is kept.
    void Record()
    {
        m_mode = EMode::kRecord;
        m_script.clear();
        m_consoleBytes = 0;
        StartRun();
    }
    // Every later run is answered from the recording.
    void Replay()
    {
        if (m_mode == EMode::kRecord)
            Compact();
        m_mode = EMode::kReplay;
        m_next = 0;
        StartRun();
    }

    // Delivers the replies (and the Qt events the host posts) until nothing moves.
    void Deliver()
    {
        for (;;) {
            while (!m_pending.empty()) {
                const CRefHandle<CEvent> event = std::move(m_pending.front());
                m_pending.pop_front();
                Communicator().OnEvent(event);
            }
            QCoreApplication::sendPostedEvents();
            if (m_pending.empty())
                return;
        }
    }

    CMixerRegistry& Registry() { return m_registry; }
    CVRCommunicator& Communicator() { return m_registry.GetCommunicator(); }
    tToken Token() { return m_registry.GetMixerTokens().at(0); }
    CEmulatedConsole& Console() { return m_console; }

    // Of the last run: what the host sent, and what the console answered (recorded).
    std::uint64_t HostBytes() const { return m_hostBytes; }
    std::uint64_t ConsoleBytes() const { return m_consoleBytes; }
    // Replayed frames the host sent that the recording does not hold.
    int Mismatches() const { return m_mismatches; }
    // The recorded replies with this letter (card replies), in order.
    std::vector<Bytes> RecordedReplies(std::uint8_t letter) const
    {
        std::vector<Bytes> found;
        for (const CStep& step : m_script)
            for (const CRefHandle<CEvent>& event : step.replies) {
                CEventParameter bytes(kEventParmMidiBytes, 0, nullptr);
                if (event->GetParameter(bytes) == kStatusOk && bytes.size > 5
                    && static_cast<const std::uint8_t*>(bytes.data)[5] == letter) {
                    const auto* data = static_cast<const std::uint8_t*>(bytes.data);
                    found.emplace_back(data, data + bytes.size);
                }
            }
        return found;
    }

private:
    enum class EMode { kLive, kRecord, kReplay };
    struct CStep
    {
        int hostLength;
        std::vector<CRefHandle<CEvent>> replies;
    };
    static constexpr std::uint64_t kConsoleTime = 1'000'000;
    static constexpr std::uint64_t kReplyHorizon = 60'000'000;

    // The recorded replies made again one after another, so that they lie
    // together in memory. The first ones are kept: freed, their blocks would
    // sit in the allocator's lists, and the host's next allocations would pay
    // for sorting them.
    void Compact()
    {
        std::vector<CStep> compact;
        compact.reserve(m_script.size());
        for (const CStep& step : m_script) {
            CStep copy{step.hostLength, {}};
            for (const CRefHandle<CEvent>& event : step.replies) {
                CEventParameter bytes(kEventParmMidiBytes, 0, nullptr);
                event->GetParameter(bytes);
                const auto* data = static_cast<const std::uint8_t*>(bytes.data);
                copy.replies.push_back(SysExEvent(Bytes(data, data + bytes.size)));
            }
            compact.push_back(std::move(copy));
        }
        m_firstRecording = std::move(m_script);
        m_script = std::move(compact);
    }

    void StartRun()
    {
        m_hostBytes = 0;
        m_mismatches = 0;
        m_pending.clear();
        Communicator().Lock();
        if (CMixerLink* link = Communicator().GetLink(Token()))
            link->sequence = kStartSequence;
        Communicator().Unlock();
    }

    // A class-3 event as the MIDI consumer makes it.
    static CRefHandle<CEvent> SysExEvent(const Bytes& bytes)
    {
        const CMidiMessageRecord record = CMidiMessageRecord::ForValue(0, 0, static_cast<std::int32_t>(bytes.size()));
        return MakeEvent(kEventClassMidi, 0, CEventParameter::Of(kEventParmMidiKind, int{kMidiSystemExclusive}),
                         CEventParameter::Of(kEventParmMidiRecord, record),
                         CEventParameter(kEventParmMidiBytes, static_cast<int>(bytes.size()), bytes.data()));
    }

    CEmulatedConsole m_console;
    EMode m_mode = EMode::kLive;
    std::vector<CStep> m_script;
    std::vector<CStep> m_firstRecording;
    std::size_t m_next = 0;
    std::deque<CRefHandle<CEvent>> m_pending;
    std::uint64_t m_hostBytes = 0;
    std::uint64_t m_consoleBytes = 0;
    int m_mismatches = 0;
    // Last: it sends through this access as it is made.
    CMixerRegistry m_registry;
};
