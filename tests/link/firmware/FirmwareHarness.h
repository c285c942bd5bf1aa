#pragma once

// A firmware update against emulated consoles on the link harness: the fake
// clock, the harness's registry and queue, an updater built over them, OFI
// files written from fixtures into a temporary folder and a recording progress.

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <memory>
#include <string>

#include "core/CEventQueue.h"
#include "core/COFIImageLayout.h"
#include "core/StringConversions.h"
#include "link/CFirmwareReceiver.h"
#include "link/CFirmwareUpdater.h"
#include "link/CMixerRegistry.h"
#include "link/FrameCodec.h"
#include "tests/support/LinkHarness.h"
#include "tests/support/OFIFixture.h"
#include "tests/support/RecordingProgress.h"

inline constexpr std::uint8_t kFE = 0xFE;

// The span a console must rebuild from the data: the blocks in address order,
// zeros in the gaps and in the unstored ends of regions.
inline Bytes ExpectedSpan(const COFIData& data, bool bootLoader)
{
    COFIImageLayout layout;
    layout.Compute(data, bootLoader, 0);
    Bytes span(static_cast<std::size_t>(layout.Span()), 0);
    for (const COFIMemoryBlock* block : layout.Blocks())
        std::copy(block->data.begin(), block->data.end(), span.begin() + (block->address - layout.FirstAddress()));
    return span;
}

// A fixture whose image fits the default emulated console (a VR-2200).
inline OFIFixture MainOnlyFixture(std::size_t bytes = 1000)
{
    OFIFixture fixture;
    fixture.AddMainBlock(0x4000, static_cast<std::uint32_t>(bytes), OFIFixture::Pattern(bytes, 7));
    return fixture;
}

class CFirmwareRun
{
public:
    static constexpr int kFinalStates[] = {FirmwareState::kSucceeded, FirmwareState::kClosed, FirmwareState::kFailed};

    // One console (device 0) as the target, and optionally another on device 1.
    void Start(CEmulatedConsoleConfig config = {}, bool secondConsole = false)
    {
        ASSERT_TRUE(m_dir.isValid());
        m_device = m_harness.AddConsole(std::move(config));
        if (secondConsole)
            m_other = m_harness.AddConsole(CEmulatedConsoleConfig::VR4400());
        m_harness.Start();
        m_harness.RunSearch();
        ASSERT_EQ(m_harness.Registry().GetSearchState(), kSearchStateOnline);
        m_token = m_harness.Registry().TokenOfOutputDevice(m_device);
        ASSERT_NE(m_token, kNoToken);
        m_updater = std::make_unique<CFirmwareUpdater>(m_harness.Registry(), m_harness.Queue().GetId());
        m_updater->SetTarget(m_token);
        m_harness.Console(m_device).ClearLog();
        m_sentBefore = m_harness.SentOn(m_device).size();
    }

    std::u16string Write(const OFIFixture& fixture, const char* name = "image.ofi")
    {
        const std::string path = m_dir.filePath(QString::fromLatin1(name)).toStdString();
        fixture.Write(path);
        return NarrowToWide(path);
    }

    void Load(const OFIFixture& fixture)
    {
        m_fixture = fixture;
        ASSERT_TRUE(m_updater->LoadImage(Write(fixture)));
    }

    // A console with these faults, an image of that many bytes (5 packets for
    // 1,000) and the update started: whether it started.
    bool StartWith(CEmulatedConsoleConfig config = {}, const std::vector<CFaultRule>& rules = {},
                   std::size_t imageBytes = 1000)
    {
        Start(std::move(config));
        for (const CFaultRule& rule : rules)
            Console().AddFault(rule);
        Load(MainOnlyFixture(imageBytes));
        return StartUpdate();
    }

    bool StartUpdate(bool forced = false)
    {
        const bool started = m_updater->StartUpdate(&m_progress, forced);
        m_harness.Pump();
        return started;
    }

    int State() const { return Receiver() ? Receiver()->GetState() : FirmwareState::kIdle; }
    CFirmwareReceiver* Receiver() const { return m_updater->GetReceiver(); }
    bool IsFinal() const
    {
        return std::find(std::begin(kFinalStates), std::end(kFinalStates), State()) != std::end(kFinalStates);
    }

    // Advances time until the update ends or the bound passes; the time taken.
    std::uint64_t RunToEnd(std::uint64_t boundMilliseconds = 120'000)
    {
        std::uint64_t spent = 0;
        while (!IsFinal() && spent < boundMilliseconds) {
            m_harness.AdvanceMilliseconds(CLinkHarness::kTickMicroseconds / 1000);
            spent += CLinkHarness::kTickMicroseconds / 1000;
        }
        return spent;
    }

    // Messages sent to the target since Start.
    std::vector<Bytes> Sent() const
    {
        const auto& all = m_harness.SentOn(m_device);
        return std::vector<Bytes>(all.begin() + static_cast<std::ptrdiff_t>(m_sentBefore), all.end());
    }
    // Those of one firmware command (group 0x20, byte 4).
    std::vector<Bytes> SentOf(std::uint8_t command) const
    {
        std::vector<Bytes> found;
        for (const Bytes& m : Sent())
            if (m.size() >= 6 && m[3] == FrameByte::kGroupSystem && m[4] == command)
                found.push_back(m);
        return found;
    }
    int PingsSent() const
    {
        int count = 0;
        for (const Bytes& m : Sent())
            count += m == Bytes{kFE} ? 1 : 0;
        return count;
    }

    CEmulatedConsole& Console() { return m_harness.Console(m_device); }
    const CEmulatedFirmwareSide& Side() { return Console().Firmware(); }
    // Percentages shown by the update, in order.
    std::vector<float> Percentages() const { return m_progress.Percentages(); }
    std::vector<std::string> Labels() const
    {
        std::vector<std::string> labels;
        for (const auto& call : m_progress.CallsOf(RecordingProgress::ECall::SetLabel))
            labels.push_back(call.text);
        return labels;
    }

    void ExpectFailed(const std::string& text)
    {
        EXPECT_EQ(State(), FirmwareState::kFailed);
        EXPECT_EQ(m_progress.Label(), text);
        EXPECT_EQ(m_progress.ButtonText(), "Close");
        EXPECT_TRUE(m_progress.IsCancelEnabled());
        EXPECT_FALSE(m_updater->IsBusy());
        for (const float p : Percentages())
            EXPECT_LT(p, 100.0f);
        EXPECT_TRUE(SentOf(FirmwareCommand::kFinish).empty());
    }

    QTemporaryDir m_dir;
    CLinkHarness m_harness;
    RecordingProgress m_progress;
    std::unique_ptr<CFirmwareUpdater> m_updater;
    OFIFixture m_fixture;
    int m_device = -1;
    int m_other = -1;
    tToken m_token = kNoToken;
    std::size_t m_sentBefore = 0;
};

class FirmwareHarness : public testing::Test, public CFirmwareRun
{
};
