// The meter bridge's drawing load: ten shown rows of 48 bound meters, each
// frame one parameter poll and a synchronous repaint of all ten, against ten
// widgets of the same sizes that only copy one prepared pixmap. The figure that
// matters is "core_share": process CPU time per 25 frames (one second of meters)
// as a share of one core.
#include <benchmark/benchmark.h>

#include "OWidgets/CMeter.h"
#include "core/CParmRegistry.h"

#include <QApplication>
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

void RegisterLevels()
{
    for (int id : {10, 11})
        GetParmRegistry().EnsureParm(CParmDescriptor(id, "Level", -100.0, 0.0, -100.0, CIndex(10, 102), CParmLabelList("dB")));
}

// New values for every meter of every slot, as the meter receiver writes them.
void WriteLevels(int frame)
{
    CParmRegistry& registry = GetParmRegistry();
    const CRefHandle<CParm> level = registry.GetParm(10);
    const CRefHandle<CParm> peak = registry.GetParm(11);
    for (int slot = 0; slot < kRows; ++slot)
        for (int meter = 0; meter < kMeters; ++meter) {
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
    void paintEvent(QPaintEvent*) override { QPainter(this).drawPixmap(0, 0, m_picture); }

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
