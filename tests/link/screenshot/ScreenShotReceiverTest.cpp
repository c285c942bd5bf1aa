/*
 * Drives CScreenShotReceiver through a link harness of two emulated consoles, where CLinkHarness
 * delivers queued messages and advances a simulated clock in steps. The fixture runs a search,
 * aims the receiver at the first console and offers Capture, which starts a capture and ticks
 * until the receiver is idle. Tests then read the messages each console was sent, the calls
 * RecordingProgress recorded and the files in a temporary folder. Saved pictures are checked pixel
 * by pixel against the bytes the console was given, and each fault the emulated screen can play
 * must end idle with the meter stream back on and no stray file.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>

#include <functional>
#include <memory>

#include "core/CEventQueue.h"
#include "link/CMIDIEventConsumer.h"
#include "link/CMixerRegistry.h"
#include "link/CScreenShotReceiver.h"
#include "link/FrameCodec.h"
#include "tests/support/LinkHarness.h"
#include "tests/support/RecordingProgress.h"

namespace {

using EFault = CEmulatedScreenConfig::EFault;
using ECall = RecordingProgress::ECall;

// Colours of the saved image: a set bit and the frame are black, a clear bit is white, both fully
// opaque.
constexpr QRgb kBlack = 0xFF000000;
constexpr QRgb kWhite = 0xFFFFFFFF;
// Written at the path beforehand, so a test can tell whether a failed capture left the earlier
// file untouched.
const QByteArray kEarlierFile = QByteArrayLiteral("an earlier screen shot");

// The exact messages the receiver must send: stream off before the dump request, and stream on
// again once the capture ends, whether it succeeded or failed.
const Bytes kMeterOff{0xF0, 0x4E, 0x7F, 0x21, 0x01, 0x19, 0x00, 0x08, 0xF7};
const Bytes kMeterOn{0xF0, 0x4E, 0x7F, 0x21, 0x01, 0x19, 0x01, 0x09, 0xF7};
const Bytes kDumpRequest{0xF0, 0x7E, 0x7F, 0x07, 0x03, 0x7F, 'B', 'I', 'N', ' ', 'l', 'c', 'd', '0', 0xF7};

// No two neighbouring bytes alike, so a shifted, mirrored or misplaced bit shows.
Bytes Picture(std::size_t bytes = CScreenShotReceiver::kPictureBytes)
{
    Bytes picture(bytes);
    for (std::size_t i = 0; i < bytes; ++i)
        picture[i] = static_cast<std::uint8_t>((i * 37) ^ (i >> 5) ^ 0xA5);
    return picture;
}

bool PixelSet(const Bytes& picture, int k)
{
    // Pixel k is bit 7 - k % 8 of byte k / 8, most significant bit first: k = 9 reads bit 6 of
    // byte 1.
    return (picture[static_cast<std::size_t>(k / 8)] >> (7 - k % 8)) & 1;
}

// The first console is the target; the second stands by.
class ScreenShot : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // The first console shows the test picture and the second is a VR4400 with its defaults;
        // the search must find both before their tokens are read.
        CEmulatedConsoleConfig first;
        first.screen.picture = Picture();
        link.AddConsole(first);
        link.AddConsole(CEmulatedConsoleConfig::VR4400());
        link.Start();
        link.RunSearch();
        // Tokens of output devices 0 and 1; the receiver must send only to the device whose token
        // it was given.
        target = link.Registry().TokenOfOutputDevice(0);
        other = link.Registry().TokenOfOutputDevice(1);
        ASSERT_NE(target, kNoToken);
        // The receiver gets the harness's queue id and registry, and reports to the recording
        // progress window.
        receiver = std::make_unique<CScreenShotReceiver>(&progress, link.Queue().GetId(), &link.Registry());
        receiver->SetTarget(target);
    }
    // Every test must end with no bad frame counted on the link.
    void TearDown() override { EXPECT_EQ(link.BadFrameCount(), 0); }

    CEmulatedScreenConfig& Screen(int device = 0) { return link.Console(device).Config().screen; }
    QString Path(const char* name = "shot.png") const { return dir.filePath(QLatin1String(name)); }

    // Starts a capture and lets the console answer, for at most 100 s of its time.
    void Capture(const QString& path)
    {
        receiver->StartCapture(path);
        // At most 1000 ticks of 100 ms, stopping once the receiver is idle, so a capture that
        // never ends fails the checks instead of hanging the test.
        for (int tick = 0; tick < 1000 && !receiver->IsIdle(); ++tick)
            link.AdvanceMilliseconds(100);
    }

    void WriteEarlierFile(const QString& path)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(kEarlierFile);
    }
    QByteArray Contents(const QString& path) const
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // Hidden files are listed too, so a temporary file left behind by a save would show.
    QStringList Files() const { return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden); }
    Bytes LastSentOn(int device) const { return link.SentOn(device).back(); }

    // The saved file shows the picture inside a black frame of two pixels.
    void ExpectSavedPicture(const QString& path, const Bytes& picture)
    {
        const QImage image(path, "PNG");
        ASSERT_EQ(image.size(), QSize(324, 244));
        // Every wrong pixel is counted, but only the first four are reported.
        int wrong = 0;
        for (int y = 0; y < 244; ++y)
            for (int x = 0; x < 324; ++x) {
                const bool frame = x < 2 || y < 2 || x >= 322 || y >= 242;
                // Inside the frame, image pixel (x, y) is picture bit (y - 2) * 320 + (x - 2): x =
                // 2, y = 3 is bit 320, the first pixel of the second row.
                const QRgb expected = frame || PixelSet(picture, (y - 2) * 320 + (x - 2)) ? kBlack : kWhite;
                if (image.pixel(x, y) != expected && ++wrong < 5)
                    ADD_FAILURE() << "pixel " << x << "," << y;
            }
        EXPECT_EQ(wrong, 0);
    }

    CLinkHarness link;
    QTemporaryDir dir;
    RecordingProgress progress;
    std::unique_ptr<CScreenShotReceiver> receiver;
    tToken target = kNoToken;
    tToken other = kNoToken;
};

} // namespace

TEST_F(ScreenShot, StartSwitchesTheStreamOffAsksForLcd0AndShowsTheProgress)
{
    // A silent console never answers, so the capture stays running and what was sent can be read.
    Screen().fault = EFault::kSilent;
    const std::size_t before = link.SentOn(0).size();
    const std::size_t otherBefore = link.SentOn(1).size();
    receiver->StartCapture(Path());
    // Pump lets the start's messages reach the consoles.
    link.Pump();

    const std::vector<Bytes>& sent = link.SentOn(0);
    ASSERT_EQ(sent.size(), before + 2);
    EXPECT_EQ(sent[before], kMeterOff);
    EXPECT_EQ(sent[before + 1], kDumpRequest);
    EXPECT_EQ(link.SentOn(1).size(), otherBefore) << "only the target is asked";
    EXPECT_FALSE(receiver->IsIdle());

    EXPECT_EQ(progress.Caption(), "Screen Shot");
    EXPECT_EQ(progress.Label(), "Taking a screen shot from the mixer...");
    EXPECT_TRUE(progress.IsCancelEnabled());
    EXPECT_TRUE(progress.IsVisible());
    EXPECT_FALSE(progress.IsAutoHide());
    ASSERT_FALSE(progress.CallsOf(ECall::Reset).empty());
    // The first recorded call must be SetAutoHide, which puts it ahead of the reset.
    EXPECT_EQ(progress.Calls().front().call, ECall::SetAutoHide) << "auto-hide is set before the reset";

    receiver->StartCapture(Path("second.png"));
    EXPECT_EQ(link.SentOn(0).size(), before + 2) << "a second start while one runs does nothing";
}

TEST_F(ScreenShot, AutoHideFollowsThePreferenceAtEachStart)
{
    bool preference = true;
    receiver->SetAutoHideSource([&] { return preference; });
    Capture(Path());
    EXPECT_TRUE(progress.IsAutoHide());
    preference = false;
    Capture(Path());
    EXPECT_FALSE(progress.IsAutoHide());
}

TEST_F(ScreenShot, FullDumpWritesThePictureInsideABlackFrame)
{
    // Each packet size splits the same picture into a different number of dump messages; 7 saves
    // under another name, so the folder ends with two files, since 112 and 50 both write shot.png.
    for (const int packetBytes : {112, 50, 7}) {
        SCOPED_TRACE(packetBytes);
        Screen().packetBytes = packetBytes;
        const QString path = Path(packetBytes == 7 ? "small.png" : "shot.png");
        Capture(path);
        ASSERT_TRUE(receiver->IsIdle());
        ExpectSavedPicture(path, Picture());
        EXPECT_EQ(progress.Label(), "Done");
        EXPECT_EQ(progress.ButtonText(), "Close");
        EXPECT_EQ(progress.Percent(), 100.0f);
        EXPECT_TRUE(progress.IsVisible());
        const std::vector<float> percentages = progress.Percentages();
        // The percentages reported during one capture must never go down.
        EXPECT_TRUE(std::is_sorted(percentages.begin(), percentages.end()));
        EXPECT_EQ(LastSentOn(0), kMeterOn);
        EXPECT_TRUE(link.Console(0).MeterStreamOn());
        // Clear drops what was recorded, so each round checks only its own calls.
        progress.Clear();
    }
    EXPECT_EQ(Files().size(), 2);
}

// A link at the name, to a file elsewhere or to nothing, is replaced by the
// picture: nothing outside the chosen folder is written or created.
TEST_F(ScreenShot, ALinkAtTheNameIsReplacedNotWrittenThrough)
{
    QTemporaryDir elsewhere;
    ASSERT_TRUE(elsewhere.isValid());
    const QString outside = elsewhere.filePath(QStringLiteral("kept.png"));
    WriteEarlierFile(outside);
    // First a link to an existing file, whose contents must stay, then a link to a name that does
    // not exist, which must not be created.
    for (const QString& target : {outside, elsewhere.filePath(QStringLiteral("gone.png"))}) {
        SCOPED_TRACE(target.toStdString());
        QFile::remove(Path());
        // The earlier round's picture is removed so the link can be made at the same name.
        ASSERT_TRUE(QFile::link(target, Path()));
        Capture(Path());
        EXPECT_EQ(progress.Label(), "Done");
        EXPECT_FALSE(QFileInfo(Path()).isSymLink());
        ExpectSavedPicture(Path(), Picture());
        EXPECT_EQ(Contents(outside), kEarlierFile);
        // Only kept.png may stand in the other folder after each round.
        EXPECT_EQ(QDir(elsewhere.path()).entryList(QDir::Files | QDir::Hidden | QDir::System),
                  QStringList{QStringLiteral("kept.png")});
        EXPECT_EQ(Files(), QStringList{QStringLiteral("shot.png")});
        progress.Clear();
    }
}

TEST_F(ScreenShot, ExtraDataIsDroppedAfterTheFirst9600Bytes)
{
    // The console sends 40 bytes past the picture; the saved image must still match the first 9600
    // bytes, 320 by 240 pixels at eight a byte.
    Screen().fault = EFault::kExtraData;
    Screen().faultBytes = 40;
    Capture(Path());
    ExpectSavedPicture(Path(), Picture());
    EXPECT_EQ(progress.Label(), "Done");
}

TEST_F(ScreenShot, EveryFaultEndsIdleWithTheEarlierFileAndTheStreamOn)
{
    struct CCase
    {
        const char* name;
        EFault fault;
        int faultBytes;
        bool failureShown; // the window stays with "Screen shot failed." (else it is hidden)
    } const cases[] = {
        {"another file name", EFault::kOtherName, 0, false},
        {"a skipped packet", EFault::kSkipPacket, 0, false},
        {"a count larger than its packet", EFault::kCountTooLarge, 0, false},
        {"a cancel from the console", EFault::kCancel, 0, false},
        {"9,599 bytes", EFault::kShortData, 1, true},
        {"half a picture", EFault::kShortData, 4800, true},
    };
    // The earlier file stays at the path for every case; a failed capture must neither change nor
    // replace it.
    WriteEarlierFile(Path());
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.name);
        Screen().fault = c.fault;
        Screen().faultPacket = 2;
        Screen().faultBytes = c.faultBytes;
        progress.Clear();
        Capture(Path());
        EXPECT_TRUE(receiver->IsIdle());
        EXPECT_EQ(Contents(Path()), kEarlierFile);
        EXPECT_EQ(Files(), QStringList{QStringLiteral("shot.png")}) << "no partial file is left";
        EXPECT_EQ(LastSentOn(0), kMeterOn);
        EXPECT_TRUE(link.Console(0).MeterStreamOn());
        // Short data ends with the failure shown and the bar below 100 %; the other faults close
        // the window without reaching Done.
        if (c.failureShown) {
            EXPECT_TRUE(progress.IsVisible());
            EXPECT_EQ(progress.Label(), "Screen shot failed.");
            EXPECT_EQ(progress.ButtonText(), "Close");
            EXPECT_TRUE(progress.IsAcknowledgeMode());
            EXPECT_LT(progress.Percent(), 100.0f);
        } else {
            EXPECT_FALSE(progress.IsVisible());
            EXPECT_NE(progress.Label(), "Done");
        }
        // What the console still sends after the end changes nothing.
        link.AdvanceMilliseconds(5000);
        EXPECT_EQ(Contents(Path()), kEarlierFile);
    }
}

TEST_F(ScreenShot, FailedSaveLeavesNoFileAndSaysSo)
{
    const QString path = dir.filePath(QStringLiteral("missing/shot.png"));
    Capture(path);
    EXPECT_TRUE(receiver->IsIdle());
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_EQ(progress.Label(), "Screen shot failed.");
    EXPECT_EQ(progress.ButtonText(), "Close");
    EXPECT_EQ(LastSentOn(0), kMeterOn);
}

TEST_F(ScreenShot, UserCancelIsSeenOnTheNextTick)
{
    Screen().fault = EFault::kSilent;
    receiver->StartCapture(Path());
    link.AdvanceMilliseconds(1000);
    EXPECT_FALSE(receiver->IsIdle());
    // The cancel is only seen on the receiver's next tick, so the capture keeps running until the
    // clock moves another 100 ms.
    progress.SetCancelled(true);
    link.AdvanceMilliseconds(100);
    EXPECT_TRUE(receiver->IsIdle());
    EXPECT_FALSE(progress.IsVisible());
    EXPECT_EQ(LastSentOn(0), kMeterOn);
    EXPECT_TRUE(Files().isEmpty());
}

// A console that goes quiet sends no end of file: about 2 s after its last
// dump message the capture fails, and the meter stream comes back on.
TEST_F(ScreenShot, AConsoleThatGoesQuietFailsTheCaptureAfterTwoSeconds)
{
    struct CCase
    {
        const char* name;
        EFault fault;
        std::uint64_t quietFromMs; // when the console's last message went out
    } const cases[] = {
        {"no answer at all", EFault::kSilent, 0},
        {"quiet after two packets", EFault::kQuiet, 3 * 40},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.name);
        Screen().fault = c.fault;
        Screen().faultPacket = 2;
        progress.Clear();
        receiver->StartCapture(Path());
        // The clock stops 200 ms short of the deadline, counted from the console's last message,
        // then goes 200 ms past it; for the silent case that is simply the deadline minus 200 ms
        // from the start.
        constexpr std::uint64_t kSilence = CScreenShotReceiver::kSilenceDeadlineMilliseconds;
        constexpr std::uint64_t kMargin = 200;
        link.AdvanceMilliseconds(c.quietFromMs + kSilence - kMargin);
        ASSERT_FALSE(receiver->IsIdle()) << "still within the 2 s";
        EXPECT_EQ(progress.Label(), "Taking a screen shot from the mixer...");
        link.AdvanceMilliseconds(2 * kMargin);
        EXPECT_TRUE(receiver->IsIdle());
        EXPECT_TRUE(progress.IsVisible());
        EXPECT_EQ(progress.Label(), "Screen shot failed.");
        EXPECT_EQ(progress.ButtonText(), "Close");
        EXPECT_EQ(LastSentOn(0), kMeterOn);
        EXPECT_TRUE(link.Console(0).MeterStreamOn());
        EXPECT_TRUE(Files().isEmpty());
    }
}

// The parser never hands on a data byte of 0x80 or more, but the receiver
// checks a packet's count against its own buffer all the same.
TEST_F(ScreenShot, ACountBeyondWhatAPacketHoldsEndsTheCaptureUnread)
{
    Screen().fault = EFault::kSilent;
    for (const int count : {0x81, 0xFF}) {
        SCOPED_TRACE(count);
        progress.Clear();
        receiver->StartCapture(Path());
        link.Pump();
        // Fed straight to CMIDIEventConsumer on the target's input device, skipping the parser
        // that would never pass so large a byte; count + 1 data bytes follow, 130 for 0x81.
        Bytes packet{0xF0, 0x7E, 0x10, 0x07, 0x02, 0x00, static_cast<std::uint8_t>(count)};
        packet.insert(packet.end(), static_cast<std::size_t>(count + 1), 0x55);
        packet.push_back(0x00);
        packet.push_back(0xF7);
        CMIDIEventConsumer().OnSysEx(link.Registry().InputDeviceOf(target), packet.data(),
                                     static_cast<std::uint32_t>(packet.size()), 0);
        link.Pump();
        EXPECT_TRUE(receiver->IsIdle());
        EXPECT_FALSE(progress.IsVisible());
        // Only the start's 0 % was reported, so no byte of the oversized packet reached the
        // picture.
        EXPECT_EQ(progress.Percentages(), std::vector<float>{0.0f}) << "only the start's 0: nothing was drawn";
    }
}

TEST_F(ScreenShot, CaptureAfterAFailedOneWorks)
{
    Screen().fault = EFault::kSkipPacket;
    Capture(Path());
    ASSERT_TRUE(receiver->IsIdle());
    ASSERT_FALSE(QFile::exists(Path()));
    // The rest of the failed dump is let through before the next start, so it cannot mix into the
    // new capture.
    link.AdvanceMilliseconds(5000); // the console sends the rest of its dump regardless
    Screen().fault = EFault::kNone;
    Capture(Path());
    ExpectSavedPicture(Path(), Picture());
}

TEST_F(ScreenShot, OnlyTheTargetsInputCounts)
{
    // The other console pushes a whole dump of its own while the target is silent.
    Screen().fault = EFault::kSilent;
    CEmulatedScreenConfig foreign;
    // An all-0xFF picture from the other console would turn every pixel black if it were taken.
    foreign.picture = Bytes(CScreenShotReceiver::kPictureBytes, 0xFF);
    receiver->StartCapture(Path());
    for (Bytes& message : ScreenDumpReplies(foreign, 0x11))
        link.Console(1).SendUnsolicited(std::move(message));
    link.AdvanceMilliseconds(1000);
    EXPECT_FALSE(receiver->IsIdle());
    EXPECT_FALSE(QFile::exists(Path()));

    // The target's own dump then completes the capture.
    std::uint64_t due = link.Clock().Now();
    Screen().fault = EFault::kNone;
    for (Bytes& message : ScreenDumpReplies(Screen(), 0x10)) {
        link.Console(0).SendUnsolicited(std::move(message), due);
        due += 40'000;
    }
    // At most 100 ticks of 100 ms for the target's own dump to finish the capture.
    for (int tick = 0; tick < 100 && !receiver->IsIdle(); ++tick)
        link.AdvanceMilliseconds(100);
    ExpectSavedPicture(Path(), Picture());
}

TEST_F(ScreenShot, WithoutATargetTheFirstConsoleIsAsked)
{
    receiver->SetTarget(kNoToken);
    Capture(Path());
    // The second-to-last message sent to console 0 is the dump request, the last being the stream
    // switched back on.
    EXPECT_EQ(link.SentOn(0)[link.SentOn(0).size() - 2], kDumpRequest);
    ExpectSavedPicture(Path(), Picture());

    // A named target is asked instead; its dump comes in on its own input.
    receiver->SetTarget(other);
    // A picture one byte longer with its first byte dropped differs from the first console's, so a
    // dump taken from the wrong console would show.
    const Bytes otherPicture = Picture(CScreenShotReceiver::kPictureBytes + 1);
    link.Console(1).Config().screen.picture = Bytes(otherPicture.begin() + 1, otherPicture.end());
    Capture(Path("other.png"));
    EXPECT_EQ(LastSentOn(1), kMeterOn);
    ExpectSavedPicture(Path("other.png"), link.Console(1).Config().screen.picture);
}

TEST(ScreenShotWithoutConsole, EndsAtOnceWithTheProgressHidden)
{
    CLinkHarness link;
    // An empty port: the search finds no console, so there is nobody to ask.
    link.AddEmptyPort();
    link.Start();
    link.RunSearch();
    RecordingProgress progress;
    CScreenShotReceiver receiver(&progress, link.Queue().GetId(), &link.Registry());
    QTemporaryDir dir;
    receiver.StartCapture(dir.filePath(QStringLiteral("shot.png")));
    link.Pump();
    EXPECT_TRUE(receiver.IsIdle());
    EXPECT_FALSE(progress.IsVisible());
    EXPECT_TRUE(QDir(dir.path()).isEmpty());
    // No dump request may go out on the empty port.
    for (const Bytes& sent : link.SentOn(0))
        EXPECT_NE(sent, kDumpRequest);
}

// A file that could never be kept at the path (a name too long once ".png"
// is added, a folder there, a file the user made read-only) fails the
// capture at its start, with the reason under "Screen shot failed.": the
// console is asked for nothing, not even to stop its meter stream, and what
// is at the path stays as it was. Once it is out of the way, a capture
// works again.
TEST_F(ScreenShot, APathThatCouldNeverBeKeptFailsBeforeTheConsoleIsAsked)
{
    // 251 characters plus .png make 255 bytes, the most a name may have; tooLong makes 256.
    const QString longest = QString(251, QLatin1Char('s')) + QStringLiteral(".png");
    const QString tooLong = QString(252, QLatin1Char('s')) + QStringLiteral(".png");
    struct CCase
    {
        const char* what;
        QString name;
        std::function<void(const QString&)> make;
        std::function<void(const QString&)> clear;
        QString reason;
    } const cases[] = {
        {"a name too long", tooLong, [](const QString&) {}, [](const QString&) {},
         QStringLiteral("\"%1\" is too long for a file name: 256 bytes, at most 255.").arg(tooLong)},
        {"a folder", QStringLiteral("shot.png"),
         [](const QString& path) {
             ASSERT_TRUE(QDir().mkpath(path));
             QFile inside(path + QStringLiteral("/inside.png"));
             ASSERT_TRUE(inside.open(QIODevice::WriteOnly));
             inside.write(kEarlierFile);
         },
         [](const QString& path) { ASSERT_TRUE(QDir(path).removeRecursively()); },
         QStringLiteral("A folder named \"shot.png\" is in the way.")},
        {"a read-only file", QStringLiteral("shot.png"),
         [this](const QString& path) {
             WriteEarlierFile(path);
             ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ReadGroup
                                                         | QFileDevice::ReadOther));
         },
         [](const QString& path) { ASSERT_TRUE(QFile::remove(path)); },
         QStringLiteral("\"shot.png\" is read-only.")},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = dir.filePath(c.name);
        c.make(path);
        // The folder's entries and the path's contents are taken before the start, to be compared
        // after the failure.
        const QStringList before = QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        const QByteArray kept = Contents(path);
        progress.Clear();
        const std::size_t sentBefore = link.SentOn(0).size();
        receiver->StartCapture(path);
        // The clock runs 3 s, giving anything the start might have queued time to go out.
        link.AdvanceMilliseconds(3000);
        EXPECT_TRUE(receiver->IsIdle());
        EXPECT_EQ(link.SentOn(0).size(), sentBefore) << "the console was asked";
        EXPECT_TRUE(progress.IsVisible());
        // The reason follows the failure text on a second line.
        EXPECT_EQ(progress.Label(), "Screen shot failed.\n" + c.reason.toStdString());
        EXPECT_EQ(progress.ButtonText(), "Close");
        EXPECT_TRUE(progress.IsAcknowledgeMode());
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), before);
        EXPECT_EQ(Contents(path), kept);
        if (QFileInfo(path).isDir()) {
            EXPECT_EQ(Contents(path + QStringLiteral("/inside.png")), kEarlierFile);
        }
        // Clearing each obstacle lets the later captures at the same names succeed.
        c.clear(path);
    }
    // The longest name a file may have is saved.
    Capture(dir.filePath(longest));
    EXPECT_EQ(progress.Label(), "Done");
    ExpectSavedPicture(dir.filePath(longest), Picture());
    QFile::remove(dir.filePath(longest));
    // With the folder and the read-only file gone, a capture at each of those names now succeeds;
    // the name too long is skipped because it can never be saved.
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.name == tooLong)
            continue;
        Capture(dir.filePath(c.name));
        EXPECT_EQ(progress.Label(), "Done");
        ExpectSavedPicture(dir.filePath(c.name), Picture());
        QFile::remove(dir.filePath(c.name));
    }
}
