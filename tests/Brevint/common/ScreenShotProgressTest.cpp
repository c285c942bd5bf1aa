/*
 * Drives a screen shot from one emulated console through CScreenShotReceiver into a real
 * CProgressWidget and checks what the window shows once the receiver is idle. SetUp wipes the
 * stored settings, starts the link harness with one console and runs its search, then builds the
 * receiver on the window, the harness queue and its registry. The receiver gets the hide
 * preference from a callback that builds a fresh CSettings on each call, so a preference a test
 * sets after SetUp is what later calls see. Capture advances harness time in 100 ms steps and
 * delivers the window's posted events after each.
 */
#include "Brevint/common/CProgressWidget.h"
#include "Brevint/app/CSettings.h"
#include "core/CEventQueue.h"
#include "link/CMixerRegistry.h"
#include "link/CScreenShotReceiver.h"
#include "tests/support/LinkHarness.h"

#include <QCoreApplication>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace
{
// A screen shot from one emulated console into the real progress window,
// which takes the auto-hide preference from the stored settings.
class ScreenShotProgress : public testing::Test
{
protected:
    void SetUp() override
    {
        // Opens the same organisation and application names CSettings uses and clears them, so
        // every test starts from default preferences; sync writes the cleared state out before
        // anything reads it.
        QSettings raw(QString::fromLatin1(CSettings::kOrganisation), QString::fromLatin1(CSettings::kApplication));
        raw.clear();
        raw.sync();
        ASSERT_TRUE(m_dir.isValid());
        m_link.AddConsole();
        m_link.Start();
        m_link.RunSearch();
        m_receiver = std::make_unique<CScreenShotReceiver>(&m_window, m_link.Queue().GetId(), &m_link.Registry());
        m_receiver->SetAutoHideSource([] { return CSettings().GetHideProgress(); });
    }

    void Capture(CEmulatedScreenConfig::EFault fault = CEmulatedScreenConfig::EFault::kNone)
    {
        m_link.Console(0).Config().screen.fault = fault;
        // The fault is set on the console's config before the capture starts, so it applies to
        // this capture.
        m_receiver->StartCapture(m_dir.filePath(QStringLiteral("shot.png")));
        Deliver();
        // The window must be up right after the start is delivered, before any harness time
        // passes.
        ASSERT_TRUE(m_window.isVisible());
        // Gives up after 200 ticks of 100 ms, 20 s of harness time; the assertion below then fails
        // rather than the test hanging.
        for (int tick = 0; tick < 200 && !m_receiver->IsIdle(); ++tick) {
            m_link.AdvanceMilliseconds(100);
            Deliver();
        }
        ASSERT_TRUE(m_receiver->IsIdle());
    }
    void Deliver() { QCoreApplication::sendPostedEvents(&m_window); }
    QString Label() { return m_window.findChild<QLabel*>()->text(); }
    QPushButton* Button() { return m_window.findChild<QPushButton*>(); }

    QTemporaryDir m_dir;
    CLinkHarness m_link;
    QWidget m_parent;
    CProgressWidget m_window{&m_parent, false};
    // Declared last, so it is destroyed first, before the window and the harness it was given.
    std::unique_ptr<CScreenShotReceiver> m_receiver;
};
} // namespace

TEST_F(ScreenShotProgress, WindowHidesAtTheEndOnlyWithTheHidePreference)
{
    Capture();
    EXPECT_TRUE(m_window.isVisible());
    EXPECT_EQ(Label(), QStringLiteral("Done"));
    EXPECT_EQ(Button()->text(), QStringLiteral("Close"));
    EXPECT_EQ(m_window.windowTitle(), QStringLiteral("Screen Shot"));
    Button()->click();
    EXPECT_FALSE(m_window.isVisible());

    // The second capture reuses the same receiver and window after Close hid the window.
    CSettings().SetHideProgress(true);
    Capture();
    EXPECT_FALSE(m_window.isVisible());
}

TEST_F(ScreenShotProgress, FailureStaysShownUntilClosed)
{
    CSettings().SetHideProgress(true);
    Capture(CEmulatedScreenConfig::EFault::kShortData);
    EXPECT_TRUE(m_window.isVisible());
    EXPECT_EQ(Label(), QStringLiteral("Screen shot failed."));
    EXPECT_EQ(Button()->text(), QStringLiteral("Close"));
    Button()->click();
    EXPECT_FALSE(m_window.isVisible());
}

// A file the user made read-only at the path is refused at once: the real
// window shows why under the failure and stays until closed, even with the
// hide preference, and the console is asked for nothing. The name shows as
// the user typed it.
TEST_F(ScreenShotProgress, AReadOnlyFileAtThePathIsShownWithTheReason)
{
    CSettings().SetHideProgress(true);
    const QString path = m_dir.filePath(QStringLiteral("Capture d'été.png"));
    {
        QFile earlier(path);
        ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
        earlier.write("earlier");
    }
    ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther));
    // Counts what console 0 was sent before the start, so the check below catches any new request.
    const std::size_t sent = m_link.SentOn(0).size();
    m_receiver->StartCapture(path);
    Deliver();
    // Three seconds of harness time, enough for any request to have gone out had one been made.
    m_link.AdvanceMilliseconds(3000);
    Deliver();
    EXPECT_TRUE(m_receiver->IsIdle());
    EXPECT_EQ(m_link.SentOn(0).size(), sent);
    EXPECT_TRUE(m_window.isVisible());
    EXPECT_EQ(Label(), QStringLiteral("Screen shot failed.\n\"Capture d'été.png\" is read-only."));
    EXPECT_EQ(Button()->text(), QStringLiteral("Close"));
    Button()->click();
    EXPECT_FALSE(m_window.isVisible());
}
