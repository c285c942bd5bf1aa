#include "OWidgets/CTransport.h"
#include "OWidgets/CTransportButton.h"
#include "OWidgets/CTransportStatusBinding.h"
#include "WidgetImages.h"

#include "core/CBlockingEventQueue.h"
#include "core/CEventGenerator.h"
#include "core/CEventQueue.h"
#include "core/CEventQueueList.h"

#include <QApplication>
#include <QButtonGroup>
#include <QSignalSpy>
#include <QStringList>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

using NOrvant::CTransport;

namespace
{
constexpr int kParmTransport = 20;
constexpr std::uint32_t kTestQueueId = 0x7E570020;
const int kCellLeft[] = {0, 49, 92, 135, 178, 221};
const int kCellWidth[] = {49, 43, 43, 43, 43, 49};

// A bar bound to parameter 20 at one console on a queue that the test pumps.
class TransportTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_bar = std::make_unique<CTransport>(nullptr, kParmTransport, CIndex(1), kTestQueueId);
        m_bar->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_bar.get()));
    }

    // The console reports a status: the change reaches the bar as it would
    // from the transport receiver.
    void Report(int status, const CIndex& index = CIndex(1), int parmId = kParmTransport)
    {
        m_queue.PostEvent(MakeParmChangedEvent(parmId, index, CParmValue(status)));
        m_queue.DispatchAllEvents();
        QCoreApplication::sendPostedEvents(nullptr, CTransportStatusEvent::kType);
    }

    bool Lit(int id) const { return m_bar->Button(id)->isChecked(); }

    // Whether the button's cell in a grab of the bar shows its lit image.
    void ExpectCell(const QImage& grab, int id, bool lit) const
    {
        const QColor background = m_bar->palette().color(QPalette::Window);
        const char* const button = NOrvant::kTransportButtons[std::size_t(id)].name;
        const QString name = QString::fromLatin1(button) + (lit ? "Active.png" : ".png");
        const QImage cell = Comparable(grab.copy(kCellLeft[id], 0, kCellWidth[id], 31));
        EXPECT_EQ(cell, ImageOver(name, background)) << button << (lit ? " lit" : " dark");
    }

    void Click(int id) { QTest::mouseClick(m_bar->Button(id), Qt::LeftButton); }

    CEventQueue m_queue{kTestQueueId};
    std::unique_ptr<CTransport> m_bar;
};

TEST_F(TransportTest, BarIsSixButtonsInOneRow)
{
    EXPECT_EQ(m_bar->size(), QSize(270, 31));
    EXPECT_EQ(m_bar->grab().size(), QSize(270, 31));
    EXPECT_FALSE(m_bar->ButtonGroup()->exclusive());
    QStringList names;
    for (int id = 0; id < CTransport::kButtonCount; ++id) {
        EXPECT_EQ(m_bar->ButtonGroup()->id(m_bar->Button(id)), id);
        names << QString::fromLatin1(NOrvant::kTransportButtons[std::size_t(id)].name);
    }
    // The names also name the images the cells below are compared with.
    EXPECT_EQ(names.join(' '), "RTZ Rewind FF Stop Play Record");
}

TEST_F(TransportTest, LampsShowTheStatusBits)
{
    struct Case
    {
        int status;
        bool lit[6]; // RTZ, Rewind, FF, Stop, Play, Record
    };
    const Case cases[] = {
        {0x00, {false, false, false, false, false, false}},
        {0x02, {false, false, false, false, true, false}},
        {0x03, {false, false, false, false, true, true}},
        {0x1F, {false, true, true, true, true, true}},
        {0xE0, {false, false, false, false, false, false}},
    };
    // From a fully lit bar, so that every lamp has to follow the bits.
    Report(0x1F);
    for (const Case& c : cases) {
        Report(c.status);
        EXPECT_EQ(m_bar->LastStatus(), c.status);
        const QImage grab = m_bar->grab().toImage();
        for (int id = 0; id < CTransport::kButtonCount; ++id) {
            SCOPED_TRACE(testing::Message() << "status " << c.status);
            ExpectCell(grab, id, c.lit[id]);
        }
    }
}

TEST_F(TransportTest, StopLightsAtOnceThenTheConsoleStatusReturns)
{
    Report(0x02);
    Click(CTransport::kStop);
    EXPECT_TRUE(Lit(CTransport::kStop));
    EXPECT_FALSE(Lit(CTransport::kPlay));
    ExpectCell(m_bar->grab().toImage(), CTransport::kStop, true);
    // The console did not stop: its last status comes back.
    EXPECT_TRUE(QTest::qWaitFor([&] { return Lit(CTransport::kPlay) && !Lit(CTransport::kStop); }, 5000));
}

TEST_F(TransportTest, RecordLightsRecordAndPlay)
{
    Click(CTransport::kRecord);
    EXPECT_TRUE(Lit(CTransport::kRecord));
    EXPECT_TRUE(Lit(CTransport::kPlay));

    // A lit Play does not go out under Record either.
    Report(0x02);
    Click(CTransport::kRecord);
    EXPECT_TRUE(Lit(CTransport::kRecord));
    EXPECT_TRUE(Lit(CTransport::kPlay));
    EXPECT_FALSE(Lit(CTransport::kStop));
}

TEST_F(TransportTest, LitPlayStaysLitWhenClicked)
{
    Report(0x02);
    QSignalSpy released(m_bar->ButtonGroup(), &QButtonGroup::idReleased);
    Click(CTransport::kPlay);
    EXPECT_TRUE(Lit(CTransport::kPlay));
    ASSERT_EQ(released.count(), 1);
    EXPECT_EQ(released.at(0).at(0).toInt(), CTransport::kPlay);
}

TEST_F(TransportTest, RtzShowsLitOnlyWhileHeld)
{
    CTransportButton* rtz = m_bar->Button(CTransport::kRTZ);
    QTest::mousePress(rtz, Qt::LeftButton);
    ExpectCell(m_bar->grab().toImage(), CTransport::kRTZ, true);
    QTest::mouseRelease(rtz, Qt::LeftButton);
    EXPECT_FALSE(rtz->isChecked());
    ExpectCell(m_bar->grab().toImage(), CTransport::kRTZ, false);
    // A status never lights it.
    Report(0xFF);
    ExpectCell(m_bar->grab().toImage(), CTransport::kRTZ, false);
}

TEST_F(TransportTest, OnlyTheBoundElementOfTheBoundParameterReachesTheBar)
{
    CTransport other(nullptr, kParmTransport, CIndex(2), kTestQueueId);
    Report(0x02, CIndex(1));
    QCoreApplication::sendPostedEvents(&other, CTransportStatusEvent::kType);
    EXPECT_TRUE(Lit(CTransport::kPlay));
    EXPECT_FALSE(other.Button(CTransport::kPlay)->isChecked());

    // Another console, another parameter, another shape of index: nothing.
    Report(0x04, CIndex(2));
    Report(0x04, CIndex(1), kParmTransport - 1);
    Report(0x04, CIndex(1, 0));
    EXPECT_EQ(m_bar->LastStatus(), 0x02);

    // Pointed at the other console, the bar follows that one.
    m_bar->Binding()->SetIndex(CIndex(2));
    Report(0x04, CIndex(2));
    EXPECT_TRUE(Lit(CTransport::kStop));
    Report(0x10, CIndex(1));
    EXPECT_EQ(m_bar->LastStatus(), 0x04);
}

// Bars come and go, and change their element, while another thread reports
// statuses through a real event-queue thread.
TEST(TransportThreadsTest, BarsSurviveStatusesFromAnotherThread)
{
    constexpr std::uint32_t kThreadedQueueId = 0x7E570021;
    CBlockingEventQueue queue(kThreadedQueueId);
    std::atomic<bool> stop{false};
    std::atomic<int> sent{0};
    std::thread writer([&] {
        for (int i = 0; !stop.load(); ++i) {
            GetEventQueueList().BroadcastEvent(
                MakeParmChangedEvent(kParmTransport, CIndex(std::uint16_t(i % 2)), CParmValue(i & 0x1F)));
            sent.fetch_add(1);
            std::this_thread::yield();
        }
    });
    for (int round = 0; round < 40; ++round) {
        auto bar = std::make_unique<CTransport>(nullptr, kParmTransport, CIndex(0), kThreadedQueueId);
        const int before = sent.load();
        while (sent.load() < before + 20)
            std::this_thread::yield();
        for (int i = 0; i < 20; ++i)
            bar->Binding()->SetIndex(CIndex(std::uint16_t(i % 2)));
        QCoreApplication::processEvents();
        bar.reset();
        QCoreApplication::processEvents();
    }
    stop = true;
    writer.join();
}
} // namespace
