// A screen shot as the program takes it: the event-queue thread with its
// ticks, the process-wide MIDI manager and registry, and an emulated console
// behind a loopback socket that sends its whole dump at once, as fast as the
// socket takes it (more messages in one read than the input has buffers).
// Its own binary: the process-wide objects are made once per process.

#include <gtest/gtest.h>

#include <QImage>
#include <QTemporaryDir>

#include "link/CMixerRegistry.h"
#include "link/CScreenShotReceiver.h"
#include "tests/support/RecordingProgress.h"
#include "tests/support/SocketConsoleLink.h"

namespace {

bool PixelSet(const Bytes& picture, int k) { return (picture[static_cast<std::size_t>(k / 8)] >> (7 - k % 8)) & 1; }

// Pixels of the saved picture (inside its frame) that differ from the console's.
int WrongPixels(const QImage& image, const Bytes& picture)
{
    int wrong = 0;
    for (int y = 0; y < CScreenShotReceiver::kPictureHeight; ++y)
        for (int x = 0; x < CScreenShotReceiver::kPictureWidth; ++x) {
            const bool black = image.pixel(x + 2, y + 2) == 0xFF000000;
            wrong += black != PixelSet(picture, y * CScreenShotReceiver::kPictureWidth + x) ? 1 : 0;
        }
    return wrong;
}

} // namespace

TEST(ScreenShotThreaded, AnUnpacedDumpIsSavedWhole)
{
    // Outlives the queue, which is the last to deliver to the receiver.
    static RecordingProgress progress;

    CEmulatedConsoleConfig config;
    config.screen.intervalMicroseconds = 0; // unpaced
    CSocketConsoleLink link(config);
    ASSERT_TRUE(link.Start());
    {
        CMixerRegistry& registry = GetMixerRegistry();
        registry.RestartSearch();
        ASSERT_TRUE(CSocketConsoleLink::WaitFor([&] { return registry.GetMixerTokens().size() == 1; }));
        registry.SetSearchState(kSearchStateOnline);

        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("shot.png"));
        CScreenShotReceiver receiver(&progress);
        receiver.SetTarget(registry.GetMixerTokens().front());
        receiver.StartCapture(path);
        EXPECT_TRUE(CSocketConsoleLink::WaitFor([&] { return receiver.IsIdle(); }));
        EXPECT_TRUE(CSocketConsoleLink::WaitFor([&] { return progress.Label() == "Done"; })) << progress.Label();
        EXPECT_FLOAT_EQ(progress.Percent(), 100.0f);
        const QImage image(path, "PNG");
        ASSERT_EQ(image.size(), QSize(324, 244));
        EXPECT_EQ(WrongPixels(image, ScreenTestPattern()), 0);
    }
    link.Stop();
    EXPECT_EQ(link.Server().BadFrameCount(), 0);
}
