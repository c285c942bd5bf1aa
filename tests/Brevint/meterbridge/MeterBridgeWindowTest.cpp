/*
 * Checks the meter bridge windows over emulated consoles driven by a link harness: each model's
 * rows and captions, how showing and hiding bridges starts and stops every console's meter stream,
 * the lifetime of the shared meter receiver, meter-point commands and replies, the decay and hold
 * settings shared through the parameter registry, the average meter type, collapsing rows, meters
 * going dark when frames stop, and saving and loading bridge settings. The fixture registers the
 * console parameters, sets every meter and display parameter to known values before and after each
 * test, and detaches the bridge class from the link once the bridges are destroyed.
 */
#include "Brevint/meterbridge/CMeterBridgeWindow.h"
#include "Brevint/app/CSettings.h"
#include "OWidgets/CExpansionButton.h"
#include "OWidgets/CMeter.h"
#include "OWidgets/CMeterLabel.h"
#include "OWidgets/CMeterRow.h"
#include "core/CEventQueue.h"
#include "core/CParmRegistry.h"
#include "link/CMixerRegistry.h"
#include "link/ConsoleParameters.h"
#include "link/EventQueueId.h"
#include "tests/support/LinkHarness.h"
#include "tests/support/RecordingReceiver.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QSlider>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{
// Frames the console must log when the stream is turned on and off; the tests compare logged
// frames byte for byte.
const Bytes kStreamOn = {0xF0, 0x4E, 0x7F, 0x21, 0x01, 0x19, 0x01, 0x09, 0xF7};
const Bytes kStreamOff = {0xF0, 0x4E, 0x7F, 0x21, 0x01, 0x19, 0x00, 0x08, 0xF7};

// Reads one value of a per-meter parameter, indexed by console slot and meter number.
double Parm(int id, int slot, int meter)
{
    return GetParmRegistry().GetParm(id)->GetDouble(CIndex(std::uint16_t(slot), std::uint16_t(meter)));
}

void SetParm(int id, int slot, int meter, double value)
{
    GetParmRegistry().GetParm(id)->SetDouble(CIndex(std::uint16_t(slot), std::uint16_t(meter)), value);
}

// Caption texts of a row, in order.
std::vector<QString> Texts(const std::vector<NOrvant::CMeterLabel*>& captions)
{
    std::vector<QString> texts;
    for (const NOrvant::CMeterLabel* caption : captions)
        texts.push_back(caption->Text());
    return texts;
}

// Texts of all labels at any depth in the window, skipping empty ones.
std::vector<QString> LabelTexts(const QWidget& window)
{
    std::vector<QString> texts;
    for (const QLabel* label : window.findChildren<QLabel*>())
        if (!label->text().isEmpty())
            texts.push_back(label->text());
    return texts;
}

bool Contains(const std::vector<QString>& texts, const char* text)
{
    return std::find(texts.begin(), texts.end(), QString::fromUtf8(text)) != texts.end();
}

// Bridges over emulated consoles on the harness's queue, which the test pumps:
// parameter changes and meter frames reach the windows only when it does.
class MeterBridgeTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Parameters must be registered before ResetSettings writes to them.
        RegisterConsoleParameters();
        ResetSettings();
    }

    void TearDown() override
    {
        // The bridges are destroyed while the link is still attached; only then is the static link
        // reset to no registry and the main queue id.
        bridges.clear();
        CMeterBridgeWindow::SetLink(nullptr, kMainEventQueueId);
        ResetSettings();
        // Any malformed frame seen during the test fails it here.
        EXPECT_EQ(link.BadFrameCount(), 0);
    }

    static void ResetSettings()
    {
        // A decay of 90 and a 3 second hold are the values the layout test expects in the labels.
        GetParmRegistry().GetParm(kParmMeterDecayRate)->SetInt(CIndex(0), 90);
        GetParmRegistry().GetParm(kParmPeakHoldTime)->SetDouble(CIndex(0), 3.0);
        // Every meter of every slot starts at -100 in all three meter parameters, so no level left
        // by another test shows.
        for (int slot = 0; slot < kConsoleSlots; ++slot)
            for (int meter = 0; meter < kMetersPerConsole; ++meter)
                for (int id : {kParmRegularMeter, kParmPeakMeter, kParmAverageMeter})
                    SetParm(id, slot, meter, -100.0);
    }

    void Start(std::vector<CEmulatedConsoleConfig> consoles)
    {
        for (auto& config : consoles)
            link.AddConsole(std::move(config));
        link.Start();
        link.RunSearch();
        // The search must have found every configured console before the bridges are linked.
        ASSERT_EQ(link.Registry().GetMixerCount(), int(consoles.size()));
        // The link is static on the bridge class, so it applies to every bridge made afterwards.
        CMeterBridgeWindow::SetLink(&link.Registry(), link.Queue().GetId());
        // Logs are cleared after the search, so only frames caused by the bridges are counted.
        for (int device = 0; device < int(consoles.size()); ++device)
            link.Console(device).ClearLog();
    }

    // One bridge per console, in slot order, as the main window builds them.
    void MakeBridges()
    {
        // Tokens come in slot order; each bridge is a parentless top-level window owned by the
        // fixture's vector.
        for (tToken token : link.Registry().GetMixerTokens())
            bridges.push_back(std::make_unique<CMeterBridgeWindow>(nullptr, token, Qt::Window));
    }

    // Delivers everything due: MIDI both ways, the queue, then the windows' events.
    void Pump()
    {
        link.Pump();
        // Events the queue posted to the windows are delivered in the same call, so the checks
        // after Pump see them.
        QCoreApplication::sendPostedEvents();
    }

    // Frames the console logged under the two selector bytes the stream on and off frames use.
    std::vector<Bytes> StreamCommands(int device) { return link.Console(device).FramesOf(0x01, 0x19); }

    CLinkHarness link;
    std::vector<std::unique_ptr<CMeterBridgeWindow>> bridges;
};

TEST_F(MeterBridgeTest, EachModelHasItsRowsCaptionsAndMeterPoints)
{
    Start({CEmulatedConsoleConfig{}, CEmulatedConsoleConfig::VR4400()});
    MakeBridges();
    // Expected layout per model: row titles, meter count and first meter index of each row,
    // captions of the third row, first index of the master pair, and the two meter-point captions.
    const struct
    {
        std::vector<QString> titles;
        std::vector<int> meters;
        std::vector<int> firsts;
        std::vector<QString> thirdCaptions;
        int master;
        const char* fullCaption;
        const char* simpleCaption;
    } layouts[] = {
        {{"CHANNELS 1 - 24", "CHANNELS 25 - 48", "MIXER AND AUX BUSS"},
         {24, 24, 24},
         {0, 24, 48},
         {"Buss 1 - 8", "Buss 9 - 16", "Aux 1 - 8", "L R"},
         72,
         "Ch 1-32 Meter Point:",
         "Ch 33-48 Meter Point:"},
        {{"CHANNELS 1 - 32", "CHANNELS 33 - 64", "MIXER AND AUX BUSS"},
         {32, 32, 36},
         {0, 32, 64},
         {"Buss 1 - 8", "Buss 9 - 16", "Buss 17 - 24", "Aux 1 - 8", "Aux 9 - 12", "L R"},
         100,
         "Ch 1-48 Meter Point:",
         "Ch 49-64 Meter Point:"},
    };
    // For the first model the rows start at 0, 24 and 48 with 24 meters each, so the master pair
    // starts at 48 + 24 = 72; for the second at 0, 32 and 64, with 36 meters in the third row, so
    // it starts at 64 + 36 = 100.
    for (int b = 0; b < 2; ++b) {
        const CMeterBridgeWindow& bridge = *bridges[b];
        const auto& layout = layouts[b];
        EXPECT_EQ(bridge.objectName(), QStringLiteral("Meter Bridge"));
        EXPECT_EQ(bridge.SettingsButton()->text(), QStringLiteral("SETTINGS"));
        ASSERT_EQ(bridge.MeterRows().size(), 3u);
        for (int r = 0; r < 3; ++r) {
            const NOrvant::CMeterRow& row = *bridge.MeterRows()[r];
            EXPECT_EQ(row.ExpandButton()->text(), layout.titles[r]);
            EXPECT_EQ(row.RowMeter()->MeterCount(), layout.meters[r]);
            EXPECT_EQ(row.RowMeter()->FirstIndex(), layout.firsts[r]);
            ASSERT_NE(row.MasterMeter(), nullptr);
            EXPECT_EQ(row.MasterMeter()->FirstIndex(), layout.master);
        }
        // The second row's first caption names its first group of eight channels: 25 - 32 on the
        // first model, 33 - 40 on the second.
        EXPECT_EQ(Texts(bridge.MeterRows()[1]->Captions()).front(), QString(b == 0 ? "25 - 32" : "33 - 40"));
        EXPECT_EQ(Texts(bridge.MeterRows()[2]->Captions()), layout.thirdCaptions);
        const std::vector<QString> labels = LabelTexts(bridge);
        for (const char* caption : {"Meter Type:", layout.fullCaption, layout.simpleCaption, "Buss Meter Point:",
                                    "Meter Decay Rate:", "Peak Hold Time:", "90 dB/sec", "3 seconds"})
            EXPECT_TRUE(Contains(labels, caption)) << caption;
        // Each bridge starts at its own size hint.
        EXPECT_EQ(bridge.size(), bridge.sizeHint());
    }
    // Client ids are handed out in order of construction, one apart.
    EXPECT_EQ(bridges[1]->ClientId(), bridges[0]->ClientId() + 1);
}

TEST_F(MeterBridgeTest, TheFirstBridgeShownStartsEveryStreamAndTheLastHiddenStopsThem)
{
    Start({CEmulatedConsoleConfig{}, CEmulatedConsoleConfig::VR4400()});
    MakeBridges();
    Pump();
    // Making bridges alone sends no stream command.
    EXPECT_TRUE(StreamCommands(0).empty());

    // Showing one bridge turns the stream on for both consoles, not only its own.
    bridges[0]->show();
    Pump();
    for (int device : {0, 1}) {
        EXPECT_EQ(StreamCommands(device), std::vector<Bytes>{kStreamOn}) << device;
        EXPECT_TRUE(link.Console(device).MeterStreamOn());
    }
    bridges[1]->show();
    bridges[0]->hide();
    Pump();
    // Swapping the visible bridge sends nothing, because the visible count never reached zero.
    EXPECT_EQ(StreamCommands(0).size(), 1u);
    EXPECT_EQ(CMeterBridgeWindow::VisibleBridgeCount(), 1);

    // The title bar's close hides the last one: the streams stop.
    EXPECT_TRUE(bridges[1]->close());
    Pump();
    for (int device : {0, 1}) {
        EXPECT_EQ(StreamCommands(device), (std::vector<Bytes>{kStreamOn, kStreamOff})) << device;
        EXPECT_FALSE(link.Console(device).MeterStreamOn());
    }
    EXPECT_EQ(CMeterBridgeWindow::VisibleBridgeCount(), 0);

    // QWidget's own show and hide count as well.
    static_cast<QWidget&>(*bridges[1]).show();
    Pump();
    // Show and hide called through the QWidget type still change the visible count and the
    // streams.
    EXPECT_TRUE(link.Console(0).MeterStreamOn());
    static_cast<QWidget&>(*bridges[1]).hide();
    Pump();
    EXPECT_FALSE(link.Console(1).MeterStreamOn());
    EXPECT_EQ(CMeterBridgeWindow::VisibleBridgeCount(), 0);
}

TEST_F(MeterBridgeTest, TheLastBridgeDeletedTakesTheReceiverWithIt)
{
    Start({CEmulatedConsoleConfig{}, CEmulatedConsoleConfig::VR4400()});
    // The shared receiver is made with the first bridge and freed with the last one.
    EXPECT_EQ(CMeterBridgeWindow::SharedMeterReceiver(), nullptr);
    MakeBridges();
    ASSERT_NE(CMeterBridgeWindow::SharedMeterReceiver(), nullptr);
    EXPECT_EQ(CMeterBridgeWindow::BridgeCount(), 2);
    bridges[1]->show();
    Pump();

    // Deleting the shown one counts it hidden first.
    bridges.pop_back();
    Pump();
    EXPECT_FALSE(link.Console(0).MeterStreamOn());
    EXPECT_EQ(CMeterBridgeWindow::VisibleBridgeCount(), 0);
    // The receiver outlives the deleted bridge while another bridge still exists.
    EXPECT_NE(CMeterBridgeWindow::SharedMeterReceiver(), nullptr);
    bridges.clear();
    EXPECT_EQ(CMeterBridgeWindow::SharedMeterReceiver(), nullptr);
    EXPECT_EQ(CMeterBridgeWindow::BridgeCount(), 0);

    // A new set of bridges makes a new receiver, and streaming works again.
    MakeBridges();
    EXPECT_NE(CMeterBridgeWindow::SharedMeterReceiver(), nullptr);
    bridges[0]->show();
    Pump();
    EXPECT_TRUE(link.Console(1).MeterStreamOn());
}

TEST_F(MeterBridgeTest, MeterPointsGoToTheConsoleAndComeBackToItsBridgeOnly)
{
    Start({CEmulatedConsoleConfig{}, CEmulatedConsoleConfig::VR4400()});
    MakeBridges();
    bridges[0]->show();
    Pump();

    // "Post Fader" of the channels chosen in the second console's bridge.
    bridges[1]->FullPointBox()->setCurrentIndex(4);
    emit bridges[1]->FullPointBox()->activated(4);
    Pump();
    const std::vector<Bytes> sent = link.Console(1).FramesOf(0x01, 0x18);
    ASSERT_EQ(sent.size(), 1u);
    // The first nine bytes carry the chosen index 4 after the selector bytes; anything after them
    // is not checked.
    EXPECT_EQ(Bytes(sent[0].begin(), sent[0].begin() + 9), (Bytes{0xF0, 0x4E, 0x7F, 0x21, 0x01, 0x18, 4, 0, 0}));
    // The other console receives no such frame.
    EXPECT_TRUE(link.Console(0).FramesOf(0x01, 0x18).empty());

    // The console reports its points in its next frame.
    link.Console(1).Streams().SetMeterPoints(4, 1, 2);
    ASSERT_TRUE(link.Console(1).Streams().SendMeterFrame());
    Pump();
    EXPECT_EQ(bridges[1]->FullPointBox()->currentIndex(), 4);
    EXPECT_EQ(bridges[1]->SimplePointBox()->currentIndex(), 1);
    EXPECT_EQ(bridges[1]->BussPointBox()->currentIndex(), 2);
    for (QComboBox* box : {bridges[0]->FullPointBox(), bridges[0]->SimplePointBox(), bridges[0]->BussPointBox()})
        EXPECT_EQ(box->currentIndex(), 0);
    // Updating the lists sent nothing back.
    EXPECT_EQ(link.Console(1).FramesOf(0x01, 0x18).size(), 1u);
}

TEST_F(MeterBridgeTest, OneBridgesDecaySliderMovesTheOthersWithOneWrite)
{
    Start({CEmulatedConsoleConfig{}, CEmulatedConsoleConfig::VR4400()});
    MakeBridges();
    // Records every parameter change event on the harness queue, so writes can be counted.
    RecordingReceiver changes;
    // Registration must return 0 before any events are recorded.
    ASSERT_EQ(changes.RegisterWith(link.Queue().GetId(), kEventClassParmChanged), 0);

    bridges[0]->DecaySlider()->setValue(120);
    Pump();
    Pump();
    EXPECT_EQ(GetParmRegistry().GetParm(kParmMeterDecayRate)->GetInt(CIndex(0)), 120);
    EXPECT_EQ(bridges[1]->DecaySlider()->value(), 120);
    EXPECT_EQ(bridges[1]->DecayLabel()->text(), QStringLiteral("120 dB/sec"));
    EXPECT_EQ(bridges[0]->DecayLabel()->text(), QStringLiteral("120 dB/sec"));
    // Counts change events for the decay parameter: the other bridge following the change must not
    // write it a second time.
    int writes = 0;
    for (const CRefHandle<CEvent>& event : changes.Events()) {
        int id = 0;
        if (GetIntParameter(kEventParmParmId, *event, id) == 0 && id == kParmMeterDecayRate)
            ++writes;
    }
    EXPECT_EQ(writes, 1);

    // A change from elsewhere (the settings loader) reaches both.
    GetParmRegistry().GetParm(kParmMeterDecayRate)->SetInt(CIndex(0), 60);
    Pump();
    EXPECT_EQ(bridges[0]->DecaySlider()->value(), 60);
    EXPECT_EQ(bridges[1]->DecaySlider()->value(), 60);
}

TEST_F(MeterBridgeTest, InfiniteHoldAndBack)
{
    Start({CEmulatedConsoleConfig{}, CEmulatedConsoleConfig::VR4400()});
    MakeBridges();
    CMeterBridgeWindow& bridge = *bridges[0];
    const CRefHandle<CParm> hold = GetParmRegistry().GetParm(kParmPeakHoldTime);
    // The slider runs from 0 to 42, and the 3.0 second default sits at 30, so one step is 0.1
    // second.
    EXPECT_EQ(bridge.HoldSlider()->minimum(), 0);
    EXPECT_EQ(bridge.HoldSlider()->maximum(), 42);
    EXPECT_EQ(bridge.HoldSlider()->value(), 30);

    bridge.InfiniteBox()->setChecked(true);
    Pump();
    // Infinite hold stores 4.3, one step past the slider's 42, as the parameter value.
    EXPECT_DOUBLE_EQ(hold->GetDouble(CIndex(0)), 4.3);
    EXPECT_FALSE(bridge.HoldSlider()->isEnabled());
    EXPECT_TRUE(bridges[1]->InfiniteBox()->isChecked());
    EXPECT_FALSE(bridges[1]->HoldSlider()->isEnabled());

    bridge.InfiniteBox()->setChecked(false);
    Pump();
    // Unchecking takes the hold back from the slider: 30 steps, 3.0 seconds.
    EXPECT_DOUBLE_EQ(hold->GetDouble(CIndex(0)), 3.0);
    EXPECT_TRUE(bridge.HoldSlider()->isEnabled());
    EXPECT_FALSE(bridges[1]->InfiniteBox()->isChecked());

    bridge.HoldSlider()->setValue(12);
    Pump();
    // 12 steps give 1.2 seconds; EXPECT_NEAR allows for the floating rounding of 12 * 0.1.
    EXPECT_NEAR(hold->GetDouble(CIndex(0)), 1.2, 1e-9);
    EXPECT_EQ(bridges[1]->HoldSlider()->value(), 12);
    bridge.InfiniteBox()->setChecked(true);
    bridge.InfiniteBox()->setChecked(false);
    // Checking and unchecking without a pump leaves the hold at the slider's 1.2.
    EXPECT_NEAR(hold->GetDouble(CIndex(0)), 1.2, 1e-9);

    // A bridge made while the hold is infinite starts from the default.
    hold->SetDouble(CIndex(0), 4.3);
    CMeterBridgeWindow later(nullptr, link.Registry().GetMixerTokens()[0], Qt::Window);
    EXPECT_TRUE(later.InfiniteBox()->isChecked());
    // The slider falls back to 30 rather than 43, which is past its range.
    EXPECT_EQ(later.HoldSlider()->value(), 30);
    EXPECT_EQ(later.HoldLabel()->text(), QStringLiteral("3 seconds"));
}

TEST_F(MeterBridgeTest, AverageDrawsParameter12UnderThePeaksOf11)
{
    Start({CEmulatedConsoleConfig{}, CEmulatedConsoleConfig::VR4400()});
    MakeBridges();
    CMeterBridgeWindow& bridge = *bridges[1];
    bridge.show();
    // Slot 1 is the second console; meter 100 is the first meter of its master pair, as the layout
    // test shows.
    SetParm(kParmRegularMeter, 1, 0, -6.0);
    SetParm(kParmAverageMeter, 1, 0, -34.0);
    SetParm(kParmPeakMeter, 1, 0, -20.0);
    SetParm(kParmRegularMeter, 1, 100, -6.0);
    SetParm(kParmAverageMeter, 1, 100, -34.0);

    bridge.MeterTypeBox()->setCurrentIndex(1);
    // setCurrentIndex alone does not emit activated, so the signal is emitted to apply the choice.
    emit bridge.MeterTypeBox()->activated(1);
    for (NOrvant::CMeterRow* row : bridge.MeterRows()) {
        EXPECT_EQ(row->RowMeter()->levelParmId, kParmAverageMeter);
        EXPECT_EQ(row->MasterMeter()->levelParmId, kParmAverageMeter);
    }
    NOrvant::CMeter& first = *bridge.MeterRows()[0]->RowMeter();
    NOrvant::CMeter& pair = *bridge.MeterRows()[2]->MasterMeter();
    first.PollParameters();
    pair.PollParameters();
    EXPECT_EQ(first.Level(0), -34.0);
    // The level comes from the average parameter, while the peak still comes from the peak
    // parameter.
    EXPECT_EQ(first.Peak(0), -20.0);
    EXPECT_EQ(pair.Level(0), -34.0);

    // Setting the type by its text switches back with no signal needed.
    bridge.SetMeterTypeText(QStringLiteral("Regular"));
    first.PollParameters();
    EXPECT_EQ(first.Level(0), -6.0);
}

TEST_F(MeterBridgeTest, CollapsingTheLowestOpenRowMovesTheMasterPairUp)
{
    Start({CEmulatedConsoleConfig{}});
    MakeBridges();
    CMeterBridgeWindow& bridge = *bridges[0];
    bridge.show();
    const auto pairShownOn = [&] {
        std::vector<int> rows;
        for (int r = 0; r < 3; ++r)
            if (!bridge.MeterRows()[r]->MasterMeter()->isHidden())
                rows.push_back(r);
        return rows;
    };
    // With all rows open, the master pair sits on the last row.
    EXPECT_EQ(pairShownOn(), std::vector<int>{2});
    const int tall = bridge.height();

    // Collapsing the lowest open row moves the pair up to the next open row and shrinks the window
    // to its new size hint.
    bridge.MeterRows()[2]->ExpandButton()->click();
    EXPECT_EQ(pairShownOn(), std::vector<int>{1});
    EXPECT_LT(bridge.height(), tall);
    EXPECT_EQ(bridge.size(), bridge.sizeHint());
    bridge.MeterRows()[0]->ExpandButton()->click();
    EXPECT_EQ(pairShownOn(), std::vector<int>{1});
    bridge.MeterRows()[1]->ExpandButton()->click();
    EXPECT_EQ(pairShownOn(), std::vector<int>{0}); // all collapsed: the first row
    bridge.MeterRows()[2]->ExpandButton()->click();
    // Reopening row 2 moves the pair back to it.
    EXPECT_EQ(pairShownOn(), std::vector<int>{2});
}

TEST_F(MeterBridgeTest, ASilentConsoleLeavesItsMetersDark)
{
    Start({CEmulatedConsoleConfig{}, CEmulatedConsoleConfig::VR4400()});
    MakeBridges();
    CMeterBridgeWindow& bridge = *bridges[1];
    bridge.show();
    Pump();
    NOrvant::CMeter& meter = *bridge.MeterRows()[0]->RowMeter();
    // A picture of the meter before any frame arrives serves as the dark reference.
    const QImage dark = meter.grab().toImage();

    link.Console(1).Streams().SetAllLevels(230);
    for (int frame = 0; frame < 3; ++frame) {
        link.AdvanceMilliseconds(100);
        ASSERT_TRUE(link.Console(1).Streams().SendMeterFrame());
        Pump();
    }
    meter.PollParameters();
    // -48 is the lowest level the meter shows; the -100 parameter value is drawn there.
    EXPECT_GT(meter.Level(0), -48.0);
    EXPECT_NE(meter.grab().toImage(), dark);

    // After 600 ms with no frame the level parameter returns to -100 and the meter draws exactly
    // as dark as before.
    link.AdvanceMilliseconds(600);
    Pump();
    EXPECT_EQ(Parm(kParmRegularMeter, 1, 0), -100.0);
    meter.PollParameters();
    EXPECT_EQ(meter.Level(0), -48.0);
    EXPECT_EQ(meter.grab().toImage(), dark);
}

TEST_F(MeterBridgeTest, MaskMeterTypeAndPositionRoundTripThroughTheSettings)
{
    Start({CEmulatedConsoleConfig{}});
    MakeBridges();
    CMeterBridgeWindow& bridge = *bridges[0];
    // The default mask 0xF has all four bits set; 0b1010 leaves the settings panel hidden and row
    // 1 collapsed.
    EXPECT_EQ(bridge.ExpansionStates(), 0xF);
    bridge.SetExpansionStates(0b1010);
    EXPECT_EQ(bridge.ExpansionStates(), 0b1010);
    EXPECT_TRUE(bridge.SettingsPanel()->isHidden());
    EXPECT_FALSE(bridge.MeterRows()[1]->IsExpanded());
    bridge.SetMeterTypeText(QStringLiteral("Average"));
    bridge.move(120, 240);
    bridge.show();
    // Saved while shown, so the bridge loaded from it is shown too.
    CSettings().SaveMeterBridgeSettings(bridge);
    bridge.hide();

    // A second bridge for the same token loads what the first one saved.
    CMeterBridgeWindow restored(nullptr, bridge.Token(), Qt::Window);
    CSettings().LoadMeterBridgeSettings(restored);
    EXPECT_EQ(restored.ExpansionStates(), 0b1010);
    EXPECT_EQ(restored.MeterTypeText(), QStringLiteral("Average"));
    EXPECT_EQ(restored.MeterRows()[0]->RowMeter()->levelParmId, kParmAverageMeter);
    EXPECT_EQ(restored.pos(), QPoint(120, 240));
    EXPECT_FALSE(restored.isHidden());
    restored.hide();

    // A text that is no entry keeps the current one and renames nothing.
    restored.SetMeterTypeText(QStringLiteral("average"));
    // The match is case-sensitive, so "average" is no entry.
    EXPECT_EQ(restored.MeterTypeText(), QStringLiteral("Average"));
    EXPECT_EQ(restored.MeterTypeBox()->itemText(0), QStringLiteral("Regular"));

    // A stored mask 0 collapses the panel and every row; hidden stays hidden.
    restored.SetExpansionStates(0);
    CSettings().SaveMeterBridgeSettings(restored);
    CMeterBridgeWindow collapsed(nullptr, bridge.Token(), Qt::Window);
    CSettings().LoadMeterBridgeSettings(collapsed);
    EXPECT_EQ(collapsed.ExpansionStates(), 0);
    EXPECT_TRUE(collapsed.isHidden());
}
} // namespace
