// The meter bridge's drawing load: ten shown rows of 48 bound meters, each
// frame one parameter poll and a synchronous repaint of all ten, and ten shown
// VR-4400 bridges likewise, against ten widgets of the rows' size that only copy
// one prepared pixmap. The figure that matters is "core_share": process CPU
// time per 25 frames (one second of meters) as a share of one core.
#include <benchmark/benchmark.h>

#include "Brevint/meterbridge/CMeterBridgeWindow.h"
#include "OWidgets/CMeter.h"
#include "OWidgets/CMeterRow.h"
#include "core/CEventQueue.h"
#include "core/CParmRegistry.h"
#include "link/CMixerRegistry.h"
#include "link/ConsoleParameters.h"
#include "link/EventQueueId.h"
#include "tests/support/LinkHarness.h"

#include <QApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QPixmap>

#include <ctime>
#include <memory>
#include <vector>

namespace
{
constexpr int kRows = 10;
constexpr int kMeters = 48;
constexpr int kFramesPerSecond = 25;

void RegisterLevels() { RegisterConsoleParameters(); }

// New values for every meter of every slot, as the meter receiver writes them.
void WriteLevels(int frame)
{
    CParmRegistry& registry = GetParmRegistry();
    const CRefHandle<CParm> level = registry.GetParm(10);
    const CRefHandle<CParm> peak = registry.GetParm(11);
    for (int slot = 0; slot < kRows; ++slot)
        for (int meter = 0; meter < kMetersPerConsole; ++meter) {
            const double db = -48.0 + (frame * 7 + meter * 3 + slot) % 49;
            level->SetDouble(CIndex(std::uint16_t(slot), std::uint16_t(meter)), db);
            peak->SetDouble(CIndex(std::uint16_t(slot), std::uint16_t(meter)), db + 1 > 0 ? 0 : db + 1);
        }
}

// Runs 25 frames per iteration and reports the process CPU time they took.
template <class Frame>
void RunSeconds(benchmark::State& state, Frame frame)
{
    int n = 0;
    const std::clock_t start = std::clock();
    for (auto _ : state)
        for (int f = 0; f < kFramesPerSecond; ++f)
            frame(n++);
    const double cpuSeconds = double(std::clock() - start) / CLOCKS_PER_SEC;
    state.counters["core_share"] = cpuSeconds / double(state.iterations());
}

void BoundMeterRows(benchmark::State& state)
{
    RegisterLevels();
    std::vector<std::unique_ptr<NOrvant::CMeter>> rows;
    for (int slot = 0; slot < kRows; ++slot) {
        rows.push_back(std::make_unique<NOrvant::CMeter>(nullptr, kMeters, 8, 0, true, slot, 10, 11));
        rows.back()->show();
    }
    QCoreApplication::processEvents();
    RunSeconds(state, [&](int n) {
        WriteLevels(n);
        for (auto& row : rows) {
            row->PollParameters();
            row->repaint();
        }
    });
}
BENCHMARK(BoundMeterRows)->Unit(benchmark::kMillisecond);

// Ten shown VR-4400 bridges over emulated consoles, one per slot.
class CTenBridges
{
public:
    CTenBridges()
    {
        RegisterLevels();
        for (int i = 0; i < kRows; ++i)
            m_link.AddConsole(CEmulatedConsoleConfig::VR4400("Studio " + std::to_string(i)));
        m_link.Start();
        m_link.RunSearch();
        CMeterBridgeWindow::SetLink(&m_link.Registry(), m_link.Queue().GetId());
        for (tToken token : m_link.Registry().GetMixerTokens()) {
            bridges.push_back(std::make_unique<CMeterBridgeWindow>(nullptr, token, Qt::Window));
            bridges.back()->show();
        }
        m_link.Pump();
        QCoreApplication::processEvents();
    }
    ~CTenBridges()
    {
        bridges.clear();
        CMeterBridgeWindow::SetLink(nullptr, kMainEventQueueId);
    }

    // The shown meters of a bridge.
    static std::vector<NOrvant::CMeter*> Meters(const CMeterBridgeWindow& bridge)
    {
        std::vector<NOrvant::CMeter*> meters;
        for (NOrvant::CMeterRow* row : bridge.MeterRows())
            for (NOrvant::CMeter* meter : {row->RowMeter(), row->MasterMeter()})
                if (meter->isVisible())
                    meters.push_back(meter);
        return meters;
    }

    std::vector<std::unique_ptr<CMeterBridgeWindow>> bridges;

private:
    CLinkHarness m_link;
};

void MeterBridges(benchmark::State& state)
{
    CTenBridges ten;
    RunSeconds(state, [&](int n) {
        WriteLevels(n);
        // What each meter's timer does, its poll and an update, then each
        // window's one repaint of what changed, done at once.
        for (auto& bridge : ten.bridges)
            for (NOrvant::CMeter* meter : CTenBridges::Meters(*bridge)) {
                meter->PollParameters();
                meter->update();
            }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
    });
}
BENCHMARK(MeterBridges)->Unit(benchmark::kMillisecond);

// The least a repaint can cost: one prepared pixmap copied.
class CPixmapCopy : public QWidget
{
public:
    explicit CPixmapCopy(QSize size) : m_picture(size)
    {
        setFixedSize(size);
        m_picture.fill(Qt::darkGreen);
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QPainter(this).drawPixmap(event->rect(), m_picture, event->rect());
    }

private:
    QPixmap m_picture;
};

void PixmapCopyBaseline(benchmark::State& state)
{
    RegisterLevels();
    const QSize size = NOrvant::CMeter(nullptr, kMeters, 8, -1, true, 0, 10, 11).size();
    std::vector<std::unique_ptr<CPixmapCopy>> widgets;
    for (int i = 0; i < kRows; ++i) {
        widgets.push_back(std::make_unique<CPixmapCopy>(size));
        widgets.back()->show();
    }
    QCoreApplication::processEvents();
    RunSeconds(state, [&](int) {
        for (auto& widget : widgets)
            widget->repaint();
    });
}
BENCHMARK(PixmapCopyBaseline)->Unit(benchmark::kMillisecond);

// Windows of the bridges' size repainting the meters' rectangles from one
// prepared pixmap: what drawing the bridges costs the platform beyond the meters.
void BridgeSizedPixmapCopyBaseline(benchmark::State& state)
{
    QSize size;
    std::vector<QRect> areas;
    {
        CTenBridges ten;
        const CMeterBridgeWindow& bridge = *ten.bridges.front();
        size = bridge.size();
        for (const NOrvant::CMeter* meter : CTenBridges::Meters(bridge))
            areas.emplace_back(meter->mapTo(&bridge, QPoint(0, 0)), meter->size());
    }
    std::vector<std::unique_ptr<CPixmapCopy>> windows;
    for (int i = 0; i < kRows; ++i) {
        windows.push_back(std::make_unique<CPixmapCopy>(size));
        windows.back()->show();
    }
    QCoreApplication::processEvents();
    RunSeconds(state, [&](int) {
        for (auto& window : windows)
            for (const QRect& area : areas)
                window->update(area);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
    });
}
BENCHMARK(BridgeSizedPixmapCopyBaseline)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
