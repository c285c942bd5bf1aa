/*
 * Tests the firmware update window against an emulated console, driving it through a manager
 * harness that owns the console, a fake clock, the MIDI ports and the mixer registry. A
 * RecordingPrompt stands in for every file dialog and message box: answers are queued on it before
 * an action, and the requests it records are read back afterwards. Each fixture test calls Start,
 * which builds the harness, the updater and the window in that order; Restart and TearDown destroy
 * them in reverse. The tests write OFI images into a temporary directory, hand them to the window,
 * and then check its labels and buttons, the frames the console logged, and the updater's end
 * state.
 */
#include "Brevint/firmware/CArrowButton.h"
#include "Brevint/firmware/CFirmwareWindow.h"
#include "Brevint/mainwindow/CMainWindow.h"
#include "Brevint/common/CProgressWidget.h"
#include "core/StringConversions.h"
#include "link/CFirmwareReceiver.h"
#include "link/CFirmwareUpdater.h"
#include "link/CMidiManager.h"
#include "link/CMixerRegistry.h"
#include "tests/support/ManagerHarness.h"
#include "tests/support/OFIFixture.h"
#include "tests/support/RecordingPrompt.h"
#include "tests/support/FifoWatch.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDropEvent>
#include <QFile>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QApplication>
#include <QMimeData>
#include <QPushButton>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#include <memory>

namespace {

using EKind = RecordingPrompt::EKind;

// Builds an image whose header carries the VR-2200 model bytes, so the window takes it as matching
// the console. With bootLoader true it starts from OFIFixture::Typical() and adds nothing.
// Otherwise it starts from an empty fixture and adds one main block of 1000 pattern bytes at
// 0x4000.
OFIFixture FittingFixture(bool bootLoader = false)
{
    OFIFixture fixture = bootLoader ? OFIFixture::Typical() : OFIFixture();
    if (!bootLoader)
        fixture.AddMainBlock(0x4000, 1000, OFIFixture::Pattern(1000, 7));
    COFIHeaderInfo& h = fixture.Header();
    // All four model bytes must match. The tests change only memberCodeLow, to the VR-4400 byte,
    // to get the "does not match the target mixer" case.
    h.familyCodeHigh = kModelIdVR2200[0];
    h.familyCodeLow = kModelIdVR2200[1];
    h.memberCodeHigh = kModelIdVR2200[2];
    h.memberCodeLow = kModelIdVR2200[3];
    return fixture;
}

// Shorthand for reading a label's current text in the expectations.
QString Text(const QLabel* label) { return label->text(); }

class FirmwareWindowTest : public testing::Test
{
protected:
    // The console and the empty "MTC A" port are added before harness->Start, after which the
    // registry must hold exactly one mixer. The window keeps the updater, registry, MIDI manager
    // and prompt passed here. The console log is cleared last, so FirmwareFramesSent counts only
    // frames sent after the window opened.
    void Start(CEmulatedConsoleConfig config = {})
    {
        ASSERT_TRUE(dir.isValid());
        device = harness->AddConsole(std::move(config));
        mtcA = harness->AddEmptyPort("MTC A");
        harness->Start();
        ASSERT_EQ(harness->Registry().GetMixerCount(), 1);
        updater = std::make_unique<CFirmwareUpdater>(harness->Registry(), harness->QueueId());
        window = std::make_unique<CFirmwareWindow>(nullptr, Qt::Dialog, *updater, harness->Registry(), harness->Midi(),
                                                   prompt);
        window->show();
        harness->Console(device).ClearLog();
    }
    // Destroys the window before the updater it was built on, the reverse of Start.
    void TearDown() override
    {
        window.reset();
        updater.reset();
    }
    // A fresh console, window and updater, for a table of cases.
    void Restart()
    {
        // Same teardown order as TearDown. The harness goes only after the window and updater
        // built on it are gone.
        window.reset();
        updater.reset();
        // One fake clock at a time: the old harness gives its clock back first.
        harness.reset();
        // Start runs on the new harness and assigns device and mtcA again, so values from the
        // previous case are not reused.
        harness = std::make_unique<CManagerHarness>();
        Start();
    }

    // Writes the fixture under the given name in the temporary directory and returns the full
    // path.
    QString Write(const OFIFixture& fixture, const char* name)
    {
        const QString path = dir.filePath(QString::fromLatin1(name));
        fixture.Write(path.toStdString());
        return path;
    }
    // A failed open is a non-fatal expectation. The QFile closes when it leaves scope, so the
    // bytes are on disk before the caller uses the returned path.
    QString WriteBytes(const char* name, const QByteArray& bytes)
    {
        const QString path = dir.filePath(QString::fromLatin1(name));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }
    // The prompt hands this path to the next open-file request, and openButton makes that request.
    void Open(const QString& path)
    {
        prompt.AnswerFileName(path);
        window->openButton();
    }
    // Returns the texts of the recorded warnings and checks that each one is titled "Warning". It
    // then clears every recorded request, so the next call sees only new warnings.
    std::vector<std::string> Warnings()
    {
        std::vector<std::string> texts;
        for (const auto& r : prompt.RequestsOf(EKind::kWarn)) {
            EXPECT_EQ(r.message.title.toStdString(), "Warning");
            texts.push_back(r.message.text.toStdString());
        }
        prompt.Clear();
        return texts;
    }
    // Sends a drag-enter and then a drop synchronously. The enter must be accepted, or the window
    // would not get a real drop. Drop owns mime and deletes it once both events are handled.
    void Drop(QMimeData* mime)
    {
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(window.get(), &enter);
        EXPECT_TRUE(enter.isAccepted());
        QDropEvent drop(QPointF(10, 10), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(window.get(), &drop);
        delete mime;
    }
    // Builds a mime payload of local-file URLs in the given order. Drop takes ownership of it.
    QMimeData* Files(const QStringList& names)
    {
        auto* mime = new QMimeData;
        QList<QUrl> urls;
        for (const QString& name : names)
            urls.append(QUrl::fromLocalFile(name));
        mime->setUrls(urls);
        return mime;
    }
    // Counts logged frames longer than four bytes whose byte 3 is 0x20 and whose byte 4 is
    // nonzero. The length check keeps both indexes in range.
    int FirmwareFramesSent()
    {
        int count = 0;
        for (const CLoggedFrame& frame : harness->Console(device).Log())
            if (frame.bytes.size() > 4 && frame.bytes[3] == 0x20 && frame.bytes[4] != 0x00)
                ++count;
        return count;
    }
    // Runs the transfer on the fake clock until it ends, within the bound.
    bool RunUntilDone(std::uint64_t boundMilliseconds)
    {
        // Advances the fake clock in 100 ms steps and flushes posted events after each step, so
        // the window sees the updater's posted updates. A bound of 120'000 allows at most 1200
        // steps.
        for (std::uint64_t t = 0; t < boundMilliseconds && updater->IsBusy(); t += 100) {
            harness->AdvanceMilliseconds(100);
            QCoreApplication::sendPostedEvents();
        }
        // A final flush delivers whatever the last step posted. The result is true only if the
        // updater is no longer busy.
        QCoreApplication::sendPostedEvents();
        return !updater->IsBusy();
    }
    QString ProgressLabel() const
    {
        // Returns the first non-empty label under the progress widget, in findChildren order, or
        // an empty string if every label is empty.
        for (const QLabel* label : window->progressWidget()->findChildren<QLabel*>())
            if (!label->text().isEmpty())
                return label->text();
        return {};
    }

    QTemporaryDir dir;
    // Created with the fixture so that Restart can replace it. device is the index AddConsole
    // returned, and mtcA stays -1 until Start adds the port.
    std::unique_ptr<CManagerHarness> harness = std::make_unique<CManagerHarness>();
    int device = 0;
    int mtcA = -1;
    RecordingPrompt prompt;
    std::unique_ptr<CFirmwareUpdater> updater;
    std::unique_ptr<CFirmwareWindow> window;
};

// The expected versions and numbers come from the emulated console's default configuration. The
// window shows the single console in its combo.
TEST_F(FirmwareWindowTest, FirstViewOfTheConsole)
{
    Start();
    EXPECT_EQ(window->size(), QSize(600, 290));
    EXPECT_EQ(window->objectName().toStdString(), "Firmware Updater");
    EXPECT_TRUE(window->acceptDrops());
    ASSERT_EQ(window->mixerCombo()->count(), 1);
    EXPECT_EQ(window->mixerCombo()->itemText(0).toStdString(), "VR-2200: Studio A");
    EXPECT_EQ(Text(window->currentVersionLabel()).toStdString(), "1.50");
    EXPECT_EQ(Text(window->fileCaptionLabel()).toStdString(), "No File Selected.");
    EXPECT_TRUE(Text(window->locationCaptionLabel()).isEmpty());
    EXPECT_EQ(Text(window->fileMainCell()).toStdString(), "No File Selected.");
    EXPECT_EQ(Text(window->mainStatusCell()).toStdString(), "N/A");
    EXPECT_FALSE(window->updateButton()->isEnabled());
    EXPECT_EQ(Text(window->consoleMainCell()).toStdString(), "1.50 (65586)");
    EXPECT_EQ(Text(window->consoleBootCell()).toStdString(), "BL1.02 (65538)");
    EXPECT_TRUE(window->moreInfoBox()->isHidden());
}

TEST(FirmwareWindowMainTest, MainWindowMakesItWindowModalUnderItself)
{
    // The main window creates the firmware window as its own child, already placed and sized but
    // hidden until asked for.
    CMainWindow mainWindow;
    CFirmwareWindow& window = *mainWindow.firmwareWindow();
    EXPECT_EQ(window.windowTitle().toStdString(), "BVT: Firmware Updater");
    EXPECT_EQ(window.windowModality(), Qt::WindowModal);
    EXPECT_EQ(window.parentWidget(), &mainWindow);
    EXPECT_EQ(window.pos(), QPoint(150, 150));
    EXPECT_EQ(window.size(), QSize(600, 290));
    EXPECT_TRUE(window.isHidden());
}

// A cancel leaves the progress display up; the main window's tick hides it,
// but only while the firmware window shows.
TEST(FirmwareWindowMainTest, TheMainWindowsTickHidesACancelledProgress)
{
    CMainWindow mainWindow;
    CFirmwareWindow& window = *mainWindow.firmwareWindow();
    CProgressWidget& progress = *window.progressWidget();
    // Enabling cancel and pressing it marks the widget cancelled, but the widget stays visible.
    progress.Show(true);
    progress.EnableCancel(true);
    QCoreApplication::sendPostedEvents();
    progress.cancelPressed();
    QCoreApplication::sendPostedEvents();
    ASSERT_TRUE(progress.IsCancelled());
    ASSERT_TRUE(progress.isVisible());

    // The first tick runs while the firmware window is hidden and must leave the progress widget
    // up. The second tick, after show, hides it.
    mainWindow.timerUpdate();
    EXPECT_TRUE(progress.isVisible());
    window.show();
    mainWindow.timerUpdate();
    EXPECT_FALSE(progress.isVisible());
}

TEST_F(FirmwareWindowTest, FilesThroughTheOpenDialog)
{
    Start();
    // notes.txt is never written: the name alone gets the "Not a OFI file." warning, and the
    // caption stays at "No File Selected.".
    Open(dir.filePath(QStringLiteral("notes.txt")));
    EXPECT_EQ(Warnings(), (std::vector<std::string>{"Not a OFI file."}));
    EXPECT_EQ(Text(window->fileCaptionLabel()).toStdString(), "No File Selected.");
    const auto dialogs = prompt.RequestsOf(EKind::kOpenFile);

    // A file with the right extension but wrong contents switches the captions to Version/Location
    // and shows the error in the version label and the main cell.
    Open(WriteBytes("x.ofi", QByteArray("not a riff file at all")));
    EXPECT_EQ(Warnings(), (std::vector<std::string>{"Invalid OFI file."}));
    EXPECT_EQ(Text(window->fileCaptionLabel()).toStdString(), "Version:");
    EXPECT_EQ(Text(window->locationCaptionLabel()).toStdString(), "Location:");
    EXPECT_EQ(Text(window->fileVersionLabel()).toStdString(), "Invalid OFI file.");
    EXPECT_EQ(Text(window->fileMainCell()).toStdString(), "Invalid OFI file.");
    EXPECT_FALSE(window->updateButton()->isEnabled());

    OFIFixture other = FittingFixture();
    other.Header().memberCodeLow = kModelIdVR4400[3];
    Open(Write(other, "other.ofi"));
    EXPECT_EQ(Warnings(), (std::vector<std::string>{"This file does not match the target mixer."}));
    EXPECT_EQ(Text(window->fileVersionLabel()).toStdString(), "This file does not match the target mixer.");
    EXPECT_FALSE(window->updateButton()->isEnabled());

    const QString fitting = Write(FittingFixture(), "fits.ofi");
    Open(fitting);
    EXPECT_TRUE(Warnings().empty());
    EXPECT_EQ(Text(window->fileVersionLabel()).toStdString(), "1.20");
    EXPECT_EQ(window->filePath(), fitting);
    // Zero-width spaces are removed before comparing, so the path label may contain them.
    EXPECT_EQ(Text(window->pathLabel()).remove(QChar(0x200B)), fitting);
    EXPECT_TRUE(window->updateButton()->isEnabled());

    // The dialog starts at the current file and offers OFI files.
    prompt.AnswerFileName(QString());
    // An empty answer acts as a cancelled dialog. The recorded request shows where the dialog
    // started and which filter it offered.
    window->openButton();
    const auto last = prompt.RequestsOf(EKind::kOpenFile).back();
    EXPECT_EQ(last.text, fitting);
    EXPECT_EQ(last.filter.toStdString(), "ORVANT Firmware updater file (*.ofi)");
    EXPECT_EQ(window->filePath(), fitting) << "a cancelled dialog changes nothing";

    // A name with ".ofi" that is not at its end is still accepted without a warning.
    const QString longer = Write(FittingFixture(), "release.ofi.bak");
    Open(longer);
    EXPECT_TRUE(Warnings().empty());
    EXPECT_EQ(window->filePath(), longer);
}

// A FIFO named like an image would hold the window until some other program
// wrote to it: it is refused at once, as a file that cannot be read.
TEST_F(FirmwareWindowTest, AFifoThroughTheOpenDialogIsRefusedAtOnce)
{
    Start();
    const QString path = dir.filePath(QStringLiteral("pipe.ofi"));
    // Creates a FIFO at the path. Made() confirms it exists before the window is asked to open it.
    CFifoWatch fifo(path);
    ASSERT_TRUE(fifo.Made());
    Open(path);
    EXPECT_EQ(fifo.Released(), 0);
    EXPECT_EQ(Warnings(), (std::vector<std::string>{"Invalid OFI file."}));
    EXPECT_EQ(Text(window->fileVersionLabel()).toStdString(), "Invalid OFI file.");
    EXPECT_FALSE(window->updateButton()->isEnabled());
}

TEST_F(FirmwareWindowTest, MoreInfoComparesTheVersions)
{
    Start();
    Open(Write(FittingFixture(true), "typical.ofi"));
    // Grabbed before the click so the opened arrow can be shown to differ from the closed one.
    const QImage closedArrow = window->arrowButton()->grab().toImage();
    window->arrowButton()->click();
    // Opening the box grows the window by 220 px, from 290 to 510, and moves the button row from y
    // 246 to 466.
    EXPECT_EQ(window->size(), QSize(600, 510));
    EXPECT_EQ(window->grab().size(), QSize(600, 510));
    EXPECT_FALSE(window->moreInfoBox()->isHidden());
    EXPECT_EQ(window->buttonRow()->pos(), QPoint(10, 466));
    // Only the centre pixel of the 12x13 arrow is compared with the resource image. The check runs
    // only when that pixel is fully opaque, and the mask compares RGB while ignoring alpha.
    const QImage opened = window->arrowButton()->grab(QRect(0, 0, 12, 13)).toImage();
    const QImage expected(QStringLiteral(":/Brevint/images/OpenedArrow.png"));
    ASSERT_EQ(expected.size(), QSize(12, 13));
    EXPECT_NE(window->arrowButton()->grab().toImage(), closedArrow);
    const QPoint centre(6, 6);
    if (qAlpha(expected.pixel(centre)) == 255) {
        EXPECT_EQ(opened.pixel(centre) & 0xFFFFFF, expected.pixel(centre) & 0xFFFFFF);
    }

    // The console's program number is above the image's build, its boot loader older.
    EXPECT_EQ(Text(window->fileMainCell()).toStdString(), "1.20 (120)");
    EXPECT_EQ(Text(window->fileBootCell()).toStdString(), "BL1.20 (120)");
    EXPECT_EQ(Text(window->bootStatusCell()).toStdString(), "Required");
    EXPECT_EQ(window->bootStatusCell()->palette().color(QPalette::WindowText), QColor(Qt::red));
    EXPECT_EQ(Text(window->mainStatusCell()).toStdString(), "Not Recommended");

    window->arrowButton()->click();
    EXPECT_EQ(window->size(), QSize(600, 290));
    EXPECT_TRUE(window->moreInfoBox()->isHidden());
    EXPECT_EQ(window->buttonRow()->pos(), QPoint(10, 246));
}

TEST_F(FirmwareWindowTest, EqualVersionsAreNotRequiredAndAZeroNumberIsUnknown)
{
    CEmulatedConsoleConfig config;
    // With the console's main number equal to the image's 120, the main status is "Not Required"
    // in black. A boot number of 0 is shown as "Unknown" and yields "Not Required" when the boot
    // texts match.
    config.mainVersionNumber = 120;
    config.bootLoaderVersionText = "BL1.20";
    config.bootLoaderVersionNumber = 0;
    Start(config);
    Open(Write(FittingFixture(true), "typical.ofi"));
    EXPECT_EQ(Text(window->mainStatusCell()).toStdString(), "Not Required");
    EXPECT_EQ(window->mainStatusCell()->palette().color(QPalette::WindowText), QColor(Qt::black));
    EXPECT_EQ(Text(window->bootStatusCell()).toStdString(), "Not Required");
    EXPECT_EQ(Text(window->consoleBootCell()).toStdString(), "BL1.20 (Unknown)");
}

TEST_F(FirmwareWindowTest, Drops)
{
    Start();
    // Image data with no URLs gets the "Not a file." warning.
    auto* image = new QMimeData;
    image->setImageData(QImage(4, 4, QImage::Format_RGB32));
    Drop(image);
    EXPECT_EQ(Warnings(), (std::vector<std::string>{"Not a file."}));

    const QString b = Write(FittingFixture(), "b.ofi");
    // The .txt URL is skipped without a warning, and the first OFI in the list becomes the file.
    Drop(Files({WriteBytes("a.txt", "a"), b}));
    EXPECT_TRUE(Warnings().empty());
    EXPECT_EQ(window->filePath(), b);

    // A drop with no OFI file warns and keeps the file already chosen.
    Drop(Files({WriteBytes("c.txt", "c")}));
    EXPECT_EQ(Warnings(), (std::vector<std::string>{"No OFI file found."}));
    EXPECT_EQ(window->filePath(), b);

    const QString target = Write(FittingFixture(), "target.ofi");
    const QString link = dir.filePath(QStringLiteral("link.ofi"));
    // The window records the link's target, not the link path.
    ASSERT_TRUE(QFile::link(target, link));
    Drop(Files({link}));
    EXPECT_EQ(window->filePath(), target);
    EXPECT_TRUE(window->updateButton()->isEnabled());
}

TEST_F(FirmwareWindowTest, ShiftShowsTheForceBoxWhoseTickStillCountsHidden)
{
    Start();
    Qt::KeyboardModifiers held = Qt::ShiftModifier;
    // The window reads modifiers through this function each time the arrow is clicked, so changing
    // held changes what the next click sees.
    window->setKeyboardModifiers([&] { return held; });
    window->arrowButton()->click();
    EXPECT_TRUE(window->forceBox()->isVisible());
    window->forceBox()->click();
    held = Qt::NoModifier;
    // Closing and reopening without Shift hides the force box but keeps its tick.
    window->arrowButton()->click();
    window->arrowButton()->click();
    EXPECT_FALSE(window->forceBox()->isVisible());
    EXPECT_TRUE(window->forceBox()->isChecked());

    // The console already runs the image's boot loader, yet the tick forces it.
    Open(Write(FittingFixture(true), "typical.ofi"));
    // A cancelled ask stops the update. The test only counts that one ask was made.
    prompt.AnswerAsk(CPrompt::EButton::kCancel);
    window->updateButton()->click();
    EXPECT_EQ(prompt.RequestsOf(EKind::kAsk).size(), 1u);
}

TEST_F(FirmwareWindowTest, BootLoaderUpdateAsksAndCancelSendsNothing)
{
    Start();
    Open(Write(FittingFixture(true), "typical.ofi"));
    prompt.AnswerAsk(CPrompt::EButton::kCancel);
    window->updateButton()->click();
    const auto asks = prompt.RequestsOf(EKind::kAsk);
    ASSERT_EQ(asks.size(), 1u);
    EXPECT_EQ(asks[0].message.title.toStdString(), "WARNING");
    EXPECT_EQ(asks[0].message.text.toStdString(),
              "Critical System Update in Progress.\nDo not POWER OFF or disconnect USB cable.");
    EXPECT_EQ(asks[0].message.defaultButton, CPrompt::EButton::kOk);
    EXPECT_EQ(asks[0].message.escapeButton, CPrompt::EButton::kCancel);
    // A second of fake time after the cancel shows that no transfer started and no firmware frame
    // reached the console.
    harness->AdvanceMilliseconds(1000);
    EXPECT_FALSE(updater->IsBusy());
    EXPECT_EQ(FirmwareFramesSent(), 0);
}

TEST_F(FirmwareWindowTest, UpdateRunsToSuccessAndTheWindowHoldsWhileBusy)
{
    Start();
    Open(Write(FittingFixture(true), "typical.ofi"));
    prompt.AnswerAsk(CPrompt::EButton::kOk);
    window->updateButton()->click();
    ASSERT_TRUE(updater->IsBusy());
    EXPECT_FALSE(window->openButtonWidget()->isEnabled());
    EXPECT_FALSE(window->updateButton()->isEnabled());

    // Another file changes nothing while the image is being flashed.
    const QString flashing = window->filePath();
    // A new file while busy is ignored without a warning, and the flashing path stays.
    window->openFirmwareFile(dir.filePath(QStringLiteral("other.ofi")));
    EXPECT_EQ(window->filePath(), flashing);
    EXPECT_TRUE(Warnings().empty());

    // close() returns false while busy and the window stays up.
    EXPECT_FALSE(window->close());
    EXPECT_TRUE(window->isVisible());

    ASSERT_TRUE(RunUntilDone(120'000));
    EXPECT_EQ(updater->GetReceiver()->GetState(), FirmwareState::kSucceeded);
    EXPECT_EQ(ProgressLabel().toStdString(), "Firmware update successful.");
    EXPECT_TRUE(harness->Console(device).Firmware().HasBurned());
    EXPECT_TRUE(harness->Console(device).BadFrames().empty());
    // After success the open button is enabled again only once the window checks the progress
    // widget.
    window->checkProgressCancelled();
    EXPECT_TRUE(window->openButtonWidget()->isEnabled());
}

TEST_F(FirmwareWindowTest, TheUpdateClosesTheTimeCodeInputOnlyWhenItIsNoConsoles)
{
    // When the MTC input is the console's own input device it stays open during the update. When
    // it is the separate "MTC A" port, the update closes it.
    const struct
    {
        bool consoleInput;
        bool openAfter;
    } cases[] = {{true, true}, {false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.consoleInput);
        Restart();
        CMidiManager& midi = harness->Midi();
        const tToken console = harness->Registry().GetMixerTokens().front();
        const int mtc = c.consoleInput ? harness->Registry().InputDeviceOf(console) : mtcA;
        ASSERT_GE(mtc, 0);
        // Opened only if not already open, so both cases start with the port open.
        if (!midi.IsInputPortOpen(mtc)) {
            ASSERT_EQ(midi.OpenInputPort(mtc), 0);
        }
        harness->Registry().SetMtcInPort(mtc);
        Open(Write(FittingFixture(), "fits.ofi"));
        window->updateButton()->click();
        ASSERT_TRUE(updater->IsBusy());
        EXPECT_EQ(midi.IsInputPortOpen(mtc), c.openAfter);
        EXPECT_TRUE(RunUntilDone(120'000));
    }
}

TEST_F(FirmwareWindowTest, CloseButtonHidesEvenWhileBusy)
{
    Start();
    Open(Write(FittingFixture(), "fits.ofi"));
    window->updateButton()->click();
    ASSERT_TRUE(updater->IsBusy());
    // The Close button is found by its text and hides the window even while the transfer runs.
    for (QPushButton* button : window->buttonRow()->findChildren<QPushButton*>())
        if (button->text() == QStringLiteral("Close"))
            button->click();
    EXPECT_TRUE(window->isHidden());
    // Lets the transfer finish before teardown. The result is not checked.
    RunUntilDone(120'000);
}

TEST_F(FirmwareWindowTest, FaultsEndWithinTheirTimeOut)
{
    // A lost acknowledgement is asked for again and the update goes on.
    const struct
    {
        const char* name;
        CFaultRule rule;
        std::uint64_t bound;
        const char* text;
    } cases[] = {
        {"silence", {CFaultRule::EKind::kSilent, kFirmwareReplyKey + FirmwareCommand::kReady, 1}, 200'000,
         "Protocol timed out."},
        {"vanished", {CFaultRule::EKind::kVanish, kFirmwareReplyKey + FirmwareCommand::kAcknowledged, 1}, 200'000,
         "Protocol timed out."},
        {"lost reply", {CFaultRule::EKind::kDrop, kFirmwareReplyKey + FirmwareCommand::kAcknowledged, 2}, 200'000,
         "Firmware update successful."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a fresh console, so a fault rule does not carry over to the next case.
        Restart();
        harness->Console(device).AddFault(c.rule);
        Open(Write(FittingFixture(), "fits.ofi"));
        window->updateButton()->click();
        ASSERT_TRUE(updater->IsBusy());
        EXPECT_TRUE(RunUntilDone(c.bound));
        EXPECT_EQ(ProgressLabel().toStdString(), c.text);
    }
}

TEST_F(FirmwareWindowTest, NakEndsTheUpdateWithItsText)
{
    CEmulatedConsoleConfig config;
    // Makes the emulated console answer the packet step with kBadTransfer. The final label must
    // contain that error's text.
    CFirmwareFault fault;
    fault.kind = CFirmwareFault::EKind::kError;
    fault.step = EFirmwareStep::kPacket;
    fault.code = FirmwareError::kBadTransfer;
    config.firmware.faults.push_back(fault);
    Start(config);
    Open(Write(FittingFixture(), "fits.ofi"));
    window->updateButton()->click();
    ASSERT_TRUE(RunUntilDone(30'000));
    EXPECT_EQ(updater->GetReceiver()->GetState(), FirmwareState::kFailed);
    EXPECT_TRUE(ProgressLabel().contains(QString::fromLatin1(FirmwareErrorText(FirmwareError::kBadTransfer))))
        << ProgressLabel().toStdString();
}

} // namespace

namespace
{
// The shown message box with that text, or null.
QMessageBox* ShownBox(const QString& text)
{
    // Looks through the top-level widgets for a visible message box with exactly this text, and
    // returns null if there is none.
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible() && box->text() == text)
            return box;
    return nullptr;
}
} // namespace

// The firmware window is window-modal over the main window: its warnings,
// real boxes here, have no parent and take Return while it stays open.
TEST(FirmwareWindowMainTest, ItsWarningsTakeReturnWhileTheWindowIsOpen)
{
    CMainWindow mainWindow;
    mainWindow.show();
    mainWindow.displayFirmwarePanel();
    CFirmwareWindow& window = *mainWindow.firmwareWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QTemporaryDir dir;
    for (const QString& text : {QStringLiteral("Not a OFI file."), QStringLiteral("Invalid OFI file.")}) {
        SCOPED_TRACE(text.toStdString());
        // The "Not" warning comes from a .txt name. The other comes from a .ofi path that is never
        // created.
        const QString path = dir.filePath(text.startsWith(QLatin1String("Not")) ? "notes.txt" : "missing.ofi");
        mainWindow.openFirmwareFile(path);
        // A QPointer becomes null if the box is deleted, so the wait below does not touch a freed
        // box.
        QPointer<QMessageBox> box;
        ASSERT_TRUE(QTest::qWaitFor([&] { return (box = ShownBox(text)) != nullptr; }));
        EXPECT_EQ(box->parentWidget(), nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(box));
        // As the window system delivers keys, blocked windows and all.
        QTest::keyClick(box->windowHandle(), Qt::Key_Return);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !box || !box->isVisible(); }));
        EXPECT_TRUE(window.isVisible());
    }
}

// Every text of the window is drawn whole in its font; Escape closes the
// window when no update runs.
TEST_F(FirmwareWindowTest, ItsTextsFitAndEscapeClosesIt)
{
    Start();
    // Uses the mismatch file so the longest error text is in the main cell during the width check.
    OFIFixture other = FittingFixture();
    other.Header().memberCodeLow = kModelIdVR4400[3];
    Open(Write(other, "other.ofi"));
    ASSERT_EQ(Text(window->fileMainCell()).toStdString(), "This file does not match the target mixer.");
    for (const QLabel* label : window->findChildren<QLabel*>()) {
        // Word-wrapped labels can spread text over lines, and empty ones have nothing to measure,
        // so both are skipped.
        if (label->text().isEmpty() || label->wordWrap())
            continue;
        EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), label->contentsRect().width())
            << label->text().toStdString();
    }
    QTest::keyClick(window.get(), Qt::Key_Escape);
    EXPECT_FALSE(window->isVisible());
}
