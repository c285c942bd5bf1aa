/*
 * Tests CProgressWidget, the progress window a worker thread drives through SetProgress, SetLabel,
 * Show, Reset and the other setters. The tests expect those calls to post events to the window
 * rather than change it at once. So each test runs them on a thread it joins, then delivers the
 * window's posted events with sendPostedEvents before reading the label, progress bar and button
 * among the window's children. UpdateCounter, an event filter on the window, counts the delivered
 * CProgressUpdateEvent objects, so tests can check which calls post and how waiting changes are
 * folded. Further tests cover cancelling and closing by step, label shortening with tool tips, the
 * no-wait mode's firmware-done event, and window placement and activation.
 */
#include "Brevint/common/CProgressWidget.h"
#include "link/CProjectEvent.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QScreen>
#include <QToolTip>
#include <QHelpEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QWindow>

#include <gtest/gtest.h>

#include <future>
#include <thread>

namespace
{
// Counts the progress updates that reach the window.
class UpdateCounter : public QObject
{
public:
    // Updates seen since the fixture was built; tests compare differences, never the absolute
    // value.
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        // Updates are recognised by their C++ type rather than by QEvent::type(), and returning
        // false lets every event still reach the window.
        if (dynamic_cast<CProgressUpdateEvent*>(event))
            ++count;
        return false;
    }
};

class ProgressWidgetTest : public testing::Test
{
protected:
    // The filter is installed before any test code runs, so every update the window receives is
    // counted.
    ProgressWidgetTest() { m_window.installEventFilter(&m_counter); }

    // Synchronously sends only the events posted to this window, applying whatever a worker
    // queued.
    void Deliver() { QCoreApplication::sendPostedEvents(&m_window); }
    QString Label() { return m_window.findChild<QLabel*>()->text(); }
    int Step() { return m_window.findChild<QProgressBar*>()->value(); }
    QPushButton* Button() { return m_window.findChild<QPushButton*>(); }
    // Joining makes every post from the worker queued before the next Deliver.
    void RunOnWorker(const std::function<void()>& work) { std::thread(work).join(); }
    void PressKey(int key)
    {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(&m_window, &press);
    }
    // A running job at the given step, shown.
    void StartAt(float percent)
    {
        m_window.Show(true);
        m_window.SetProgress(percent);
        Deliver();
        ASSERT_TRUE(m_window.isVisible());
    }

    QWidget m_parent;
    // The false argument gives a window that may be closed; the no-wait test passes true for one
    // that refuses to close.
    CProgressWidget m_window{&m_parent, false};
    UpdateCounter m_counter;
};
} // namespace

TEST_F(ProgressWidgetTest, StartsHiddenWithItsFirstTexts)
{
    EXPECT_FALSE(m_window.isVisible());
    EXPECT_EQ(m_window.windowTitle(), QStringLiteral("Work in progress..."));
    EXPECT_EQ(Label(), QStringLiteral("Please wait..."));
    EXPECT_EQ(Step(), 0);
    EXPECT_EQ(Button()->text(), QStringLiteral("Cancel"));
    // A fixed 300 by 140 window: the equal minimum and maximum sizes stop the user resizing it.
    EXPECT_EQ(m_window.size(), QSize(300, 140));
    EXPECT_EQ(m_window.minimumSize(), m_window.maximumSize());
    EXPECT_EQ(m_window.windowType(), Qt::Dialog);
    EXPECT_EQ(m_window.windowModality(), Qt::WindowModal);
    EXPECT_FALSE(m_window.IsCancelled());
}

TEST_F(ProgressWidgetTest, AWorkerThreadDrivesEveryText)
{
    RunOnWorker([this] {
        m_window.SetProgress(0);
        m_window.SetButtonText("Cancel");
        m_window.SetCaption("Backup");
        // The narrow text is read as Latin-1, so the byte 0xC4 becomes U+00C4, as the check after
        // delivery expects.
        m_window.SetLabel("Saving \xC4rger.opi"); // Latin-1 narrow text
        m_window.Show(true);
        m_window.SetProgress(42.7f);
    });
    // Nothing changed on the worker thread: the changes wait for delivery.
    EXPECT_FALSE(m_window.isVisible());
    EXPECT_EQ(Label(), QStringLiteral("Please wait..."));
    Deliver();
    EXPECT_TRUE(m_window.isVisible());
    EXPECT_EQ(m_window.windowTitle(), QStringLiteral("Backup"));
    EXPECT_EQ(Label(), QStringLiteral("Saving \u00C4rger.opi"));
    // 42.7 shows as 42: the step is truncated, not rounded.
    EXPECT_EQ(Step(), 42);

    RunOnWorker([this] {
        m_window.SetProgress(100);
        m_window.SetLabel("Done");
        m_window.SetButtonText("OK");
    });
    Deliver();
    EXPECT_EQ(Step(), 100);
    EXPECT_EQ(Label(), QStringLiteral("Done"));
    EXPECT_EQ(Button()->text(), QStringLiteral("OK"));
}

TEST_F(ProgressWidgetTest, TheWorkerSeesTheCancel)
{
    StartAt(50);
    Button()->click();
    // IsCancelled is read on another thread, as a worker would read it.
    EXPECT_TRUE(std::async(std::launch::async, [this] { return m_window.IsCancelled(); }).get());
    EXPECT_TRUE(m_window.isVisible());
    // The next start clears it at once, in the caller's thread.
    RunOnWorker([this] { m_window.Show(true); });
    // Checked before any delivery, so Show(true) must clear the cancel in the calling thread
    // rather than through a posted event.
    EXPECT_FALSE(m_window.IsCancelled());
}

TEST_F(ProgressWidgetTest, ProgressPostsOnlyWhenTheStepChanges)
{
    StartAt(30.2f);
    const struct
    {
        float percent;
        int posts;
        int step;
    } cases[] = {{30.9f, 0, 30}, {31.0f, 1, 31}, {99.5f, 1, 99}, {99.9f, 0, 99}, {100.0f, 1, 100}, {100.0f, 1, 100}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.percent);
        const int before = m_counter.count;
        RunOnWorker([&] { m_window.SetProgress(c.percent); });
        Deliver();
        EXPECT_EQ(m_counter.count - before, c.posts);
        EXPECT_EQ(Step(), c.step);
    }
}

TEST_F(ProgressWidgetTest, AutoHideAtExactlyOneHundred)
{
    // With auto-hide on, only a delivered step of exactly 100 hides the window; 99.5 truncates to
    // 99 and keeps it shown.
    m_window.SetAutoHide(true);
    StartAt(10);
    RunOnWorker([this] { m_window.SetProgress(99.5f); });
    Deliver();
    EXPECT_TRUE(m_window.isVisible());
    RunOnWorker([this] { m_window.SetProgress(100); });
    Deliver();
    EXPECT_FALSE(m_window.isVisible());

    m_window.SetAutoHide(false);
    StartAt(10);
    // With auto-hide off, a step of 100 leaves the window shown.
    m_window.SetProgress(100);
    EXPECT_TRUE(m_window.isVisible());
}

// Once cancelled, the window drops the caption, progress, cancel-enable and reset changes, but
// still takes the label and the hide.
TEST_F(ProgressWidgetTest, ACancelledWindowTakesOnlyLabelsAndTheHide)
{
    StartAt(50);
    Button()->click();
    ASSERT_TRUE(m_window.IsCancelled());
    RunOnWorker([this] {
        m_window.SetCaption("Other");
        m_window.SetProgress(70);
        m_window.EnableCancel(false);
        m_window.Reset();
        m_window.SetLabel("Cancelling...");
    });
    Deliver();
    EXPECT_EQ(m_window.windowTitle(), QStringLiteral("Work in progress..."));
    EXPECT_EQ(Step(), 50);
    EXPECT_TRUE(Button()->isEnabled());
    EXPECT_TRUE(m_window.IsCancelled()) << "the reset was dropped";
    EXPECT_EQ(Label(), QStringLiteral("Cancelling..."));
    RunOnWorker([this] { m_window.Show(false); });
    Deliver();
    EXPECT_FALSE(m_window.isVisible());
}

TEST_F(ProgressWidgetTest, ResetReturnsToIdle)
{
    StartAt(60);
    m_window.EnableCancel(false);
    m_window.SetButtonText("OK");
    m_window.SetAcknowledgeMode(true);
    RunOnWorker([this] { m_window.Reset(); });
    Deliver();
    // The reset label differs from the "Please wait..." the window starts with.
    EXPECT_EQ(Label(), QStringLiteral("Work in Progress"));
    EXPECT_EQ(Step(), 0);
    EXPECT_EQ(Button()->text(), QStringLiteral("Cancel"));
    EXPECT_TRUE(Button()->isEnabled());
    // Acknowledge mode is off again: the button cancels.
    Button()->click();
    EXPECT_TRUE(m_window.IsCancelled());
}

// Each step is tried with the button, with Escape and with a close. Below 99 these cancel and
// leave the window shown; at 99 they cancel and hide it; at 100 they hide it without a cancel. A
// close hides the window at every step.
TEST(ProgressWidgetCancelTest, ButtonEscapeOrCloseDependsOnTheStep)
{
    const struct
    {
        float percent;
        bool cancelled;
        bool visible;
    } cases[] = {{50, true, true}, {98.9f, true, true}, {99, true, false}, {100, false, false}};
    for (const auto& c : cases) {
        for (int way = 0; way < 3; ++way) {
            SCOPED_TRACE(testing::Message() << c.percent << " way " << way);
            QWidget parent;
            CProgressWidget window(&parent, false);
            window.Show(true);
            window.SetProgress(c.percent);
            QCoreApplication::sendPostedEvents(&window);
            ASSERT_TRUE(window.isVisible());
            if (way == 0) {
                window.findChild<QPushButton*>()->click();
            } else if (way == 1) {
                QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
                QApplication::sendEvent(&window, &escape);
            } else {
                // close() returns true only when the close event was accepted.
                EXPECT_TRUE(window.close()) << "the close is accepted";
            }
            EXPECT_EQ(window.IsCancelled(), c.cancelled);
            if (way < 2)
                EXPECT_EQ(window.isVisible(), c.visible);
            else
                EXPECT_FALSE(window.isVisible());
        }
    }
}

// Return or Enter does nothing in the middle of a job, hides the window at step 99, and in
// acknowledge mode hides it at any step without cancelling.
TEST_F(ProgressWidgetTest, EnterHidesOnlyAtTheEndOrAnAcknowledgement)
{
    StartAt(50);
    PressKey(Qt::Key_Return);
    EXPECT_TRUE(m_window.isVisible());
    EXPECT_FALSE(m_window.IsCancelled());
    m_window.SetProgress(99);
    PressKey(Qt::Key_Enter);
    EXPECT_FALSE(m_window.isVisible());

    StartAt(40);
    m_window.EnableCancel(false);
    m_window.SetAcknowledgeMode(true);
    PressKey(Qt::Key_Return);
    EXPECT_FALSE(m_window.isVisible());
    EXPECT_FALSE(m_window.IsCancelled());
}

TEST_F(ProgressWidgetTest, ReturnOnTheFocusedCancelButtonDoesNotCancelTheJob)
{
    StartAt(42);
    Button()->setFocus();
    for (const int key : {Qt::Key_Return, Qt::Key_Enter}) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(Button(), &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
        QApplication::sendEvent(Button(), &release);
    }
    EXPECT_FALSE(m_window.IsCancelled());
    EXPECT_TRUE(m_window.isVisible());
    // The button is neither default nor auto-default, so Return on it does not click it and cannot
    // cancel the job.
    EXPECT_FALSE(Button()->isDefault());
    EXPECT_FALSE(Button()->autoDefault());
    // At the end of the job the same key, which reaches the window, hides it.
    m_window.SetProgress(99);
    Deliver();
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(Button(), &press);
    EXPECT_FALSE(m_window.isVisible());
}

TEST_F(ProgressWidgetTest, AcknowledgeOnlyDismisses)
{
    StartAt(40);
    m_window.EnableCancel(false);
    m_window.SetButtonText("OK");
    m_window.SetAcknowledgeMode(true);
    // EnableCancel(false) disables the button; cancelPressed is therefore called directly below.
    EXPECT_FALSE(Button()->isEnabled()) << "a disabled cancel disables the button";
    m_window.cancelPressed();
    EXPECT_FALSE(m_window.isVisible());
    EXPECT_FALSE(m_window.IsCancelled());
}

TEST_F(ProgressWidgetTest, TheLongestEndTextsAreShownWhole)
{
    StartAt(100);
    QLabel& label = *m_window.findChild<QLabel*>();
    for (const char* text : {"Communications error.  Check connection with mixer.",
                             "Directory reply counter unmatched error",
                             "Delete project completed\nCould not delete: Alpha, Beta"}) {
        m_window.SetLabel(text);
        Deliver();
        const QRect area = label.contentsRect();
        const QFontMetrics metrics(label.font());
        const QString shown = QString::fromLatin1(text);
        // A text fits either through word wrap or because its single line is no wider than the
        // label's contents.
        EXPECT_TRUE(label.wordWrap() || metrics.horizontalAdvance(shown) <= area.width()) << text;
        // The bound is measured at the label's width with a tall 1000-pixel area, so the height is
        // that of the wrapped text.
        EXPECT_LE(metrics.boundingRect(QRect(0, 0, area.width(), 1000), Qt::TextWordWrap, shown).height(),
                  area.height())
            << text;
    }
}

// A text too long for the fixed window shows with its names shortened and
// its cause whole, within the label's room as the layout gives it; the tool
// tips hold the whole text, and a text that fits shows as it is.
TEST_F(ProgressWidgetTest, ALongNameIsShortenedSoTheCauseShowsAndTheToolTipHoldsTheWholeText)
{
    StartAt(100);
    QLabel& label = *m_window.findChild<QLabel*>();
    // The name is 5 + 247 = 252 characters; with ".opi" it is the 256 that the cause names.
    const std::string name = "Bravo" + std::string(247, 'o');
    const std::string cause = "\" is too long for a file name: 256 bytes, at most 255.";
    const std::string tail = "\": the 2 projects after it were not backed up.";
    const std::string backupAllEnd =
        "Can not write data into file!\n\"" + name + ".opi" + cause + "\nStopped at \"" + name + tail;
    for (const std::string& text : {backupAllEnd, "Copying " + name, std::string("Backup Project completed.")}) {
        SCOPED_TRACE(text.substr(0, 40));
        const QString whole = QString::fromStdString(text);
        m_window.SetLabel(text);
        Deliver();
        // Activating the layout settles the label's geometry before it is measured.
        m_window.layout()->activate();
        // labelText and both tool tips keep the whole text, while the label shows the shortened
        // one.
        EXPECT_EQ(m_window.labelText(), whole);
        EXPECT_EQ(label.toolTip(), whole);
        EXPECT_EQ(m_window.toolTip(), whole);
        const QString shown = label.text();
        const QRect area = label.contentsRect();
        const QRect drawn = QFontMetrics(label.font()).boundingRect(QRect(0, 0, area.width(), 10000),
                                                                    Qt::TextWordWrap, shown);
        EXPECT_LE(drawn.height(), area.height()) << shown.toStdString();
        EXPECT_LE(drawn.width(), area.width()) << shown.toStdString();
        // Only the 25-character completion text is this short, and it must show unchanged.
        if (text.size() < 40) {
            EXPECT_EQ(shown, whole);
            continue;
        }
        // U+2026 is the ellipsis that marks where a name was shortened; the first 13 characters
        // must be kept.
        EXPECT_TRUE(shown.contains(QChar(0x2026)));
        EXPECT_TRUE(shown.startsWith(whole.left(13)));
        if (text == backupAllEnd) {
            // The end of the first name, the whole cause and the start of the second name must all
            // show.
            EXPECT_TRUE(shown.contains(QString::fromStdString("oo.opi" + cause + "\nStopped at \"Bravo")));
            EXPECT_TRUE(shown.endsWith(QString::fromStdString("oo" + tail)));
        }

        // The same text again posts nothing: it is the whole text that is
        // compared, not the shortened one shown.
        const int before = m_counter.count;
        RunOnWorker([&] { m_window.SetLabel(text); });
        Deliver();
        EXPECT_EQ(m_counter.count, before);
    }
    // After a reset the tool tip follows the reset label.
    m_window.Reset();
    Deliver();
    EXPECT_EQ(label.toolTip(), QStringLiteral("Work in Progress"));
}

// The tip shown over the status line holds the whole text on the screen,
// its long name broken where it must be, its blanks and lines kept.
TEST_F(ProgressWidgetTest, TheTipOverTheStatusLineShowsTheWholeTextWithinTheScreen)
{
    StartAt(100);
    // The 400-character run has no blank at which word wrap could break it, so the tip must break
    // it to fit the screen.
    const std::string text = "Communications error.  Check\nStopped at \"" + std::string(400, 'o') + "\": the end.";
    m_window.SetLabel(text);
    Deliver();
    QLabel& label = *m_window.findChild<QLabel*>();
    // A ToolTip help event sent to the label makes it show its tip.
    QHelpEvent help(QEvent::ToolTip, QPoint(5, 5), label.mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(&label, &help);
    const QLabel* tip = nullptr;
    // The visible tip is found as the top-level widget whose class inherits QTipLabel.
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->inherits("QTipLabel") && widget->isVisible())
            tip = qobject_cast<const QLabel*>(widget);
    ASSERT_TRUE(tip);
    // Zero-width spaces, U+200B, mark where the long run may break; removed, the tip must equal
    // the whole text.
    EXPECT_EQ(QString(tip->text()).remove(QChar(0x200B)), QString::fromStdString(text));
    EXPECT_LE(tip->width(), label.screen()->geometry().width());
    QToolTip::hideText();
}

TEST_F(ProgressWidgetTest, SameLabelPostsNothingButSetLabelTextDoes)
{
    // Set on the test thread and delivered by the worker's call below, so the repeat is compared
    // against it.
    m_window.SetLabel("Deleting");
    const int before = m_counter.count;
    RunOnWorker([this] { m_window.SetLabel("Deleting"); });
    Deliver();
    EXPECT_EQ(m_counter.count, before);
    // setLabelText posts even for the text already shown.
    RunOnWorker([this] { m_window.setLabelText("Deleting"); });
    Deliver();
    EXPECT_EQ(m_counter.count, before + 1);
    EXPECT_EQ(Label(), QStringLiteral("Deleting"));
}

namespace
{
// Counts the firmware-done events that reach the application object.
class FirmwareDoneCounter : public QObject
{
public:
    int count = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Only a firmware-done project event on the application object with the name
        // FirmwareUpdateDone is counted.
        const auto* project = dynamic_cast<CProjectEvent*>(event);
        if (watched == qApp && project && project->GetKind() == CProjectEvent::kFirmwareUpdateDone &&
            project->Name() == QStringLiteral("FirmwareUpdateDone"))
            ++count;
        return false;
    }
};
} // namespace

// In no-wait mode the window refuses to close and is not cancelled. A delivered step of 100 hides
// it once; after a second Show, 100 leaves it shown, and one firmware-done event reaches the
// application.
TEST(ProgressWidgetNoWaitTest, RefusesToCloseAndFinishesOnce)
{
    FirmwareDoneCounter done;
    qApp->installEventFilter(&done);
    QWidget parent;
    CProgressWidget window(&parent, true);
    window.Show(true);
    window.SetProgress(20);
    QCoreApplication::sendPostedEvents(&window);
    ASSERT_TRUE(window.isVisible());
    EXPECT_EQ(window.findChild<QProgressBar*>()->value(), 20) << "updates wait for the event loop";

    EXPECT_FALSE(window.close());
    EXPECT_TRUE(window.isVisible());
    EXPECT_FALSE(window.IsCancelled());

    window.SetProgress(100);
    QCoreApplication::sendPostedEvents(&window);
    EXPECT_FALSE(window.isVisible());
    window.Show(true);
    window.SetProgress(100);
    QCoreApplication::sendPostedEvents(&window);
    EXPECT_TRUE(window.isVisible()) << "the end of the update is announced only once";
    // The done event is posted to the application, so it is delivered separately from the window's
    // events.
    QCoreApplication::sendPostedEvents(qApp);
    EXPECT_EQ(done.count, 1);
    qApp->removeEventFilter(&done);
}

TEST_F(ProgressWidgetTest, AJobReportsThroughTheProgressInterface)
{
    CProgress& progress = m_window;
    StartAt(40);
    RunOnWorker([&progress] {
        // The part maps its 0 to 100 into 40 to 100 of the whole, so its 50 becomes 40 + 0.5 × 60
        // = 70.
        CSubProgress part(&progress, 40, 100, CSubProgress::kJobFlags);
        part.SetProgress(50);
        part.SetLabel("Second half");
    });
    Deliver();
    EXPECT_EQ(Step(), 70);
    EXPECT_EQ(Label(), QStringLiteral("Second half"));
}

// A fast transfer reports every packet long before the window is drawn
// again: each step is posted once, and the labels and steps not delivered
// yet are folded into one, so the window keeps up and shows the last of them.
TEST_F(ProgressWidgetTest, AFloodOfReportsPostsEachStepOnceAndFoldsWhatWaits)
{
    StartAt(0);
    const int before = m_counter.count;
    RunOnWorker([this] {
        // Each of the 20 000 packets sets a label that changes every 10 packets and a percentage
        // of packet / 200, about 0 to 99.995, so 100 steps. With nothing delivered meanwhile, one
        // waiting label and one waiting step take every later change.
        for (int packet = 0; packet < 20'000; ++packet) {
            m_window.SetLabel("Copying take " + std::to_string(packet / 10));
            m_window.SetProgress(float(packet) / 200.0f);
        }
        m_window.SetProgress(100);
        m_window.SetLabel("Backup Project completed.");
    });
    Deliver();
    // One label and one percentage waited when the flood ended.
    EXPECT_EQ(m_counter.count - before, 2);
    EXPECT_EQ(Step(), 100);
    EXPECT_EQ(Label(), QStringLiteral("Backup Project completed."));

    // Delivered, the next change posts again.
    RunOnWorker([this] { m_window.SetLabel("Again"); });
    Deliver();
    // After delivery the next label change posts again, so the total since the start becomes 3.
    EXPECT_EQ(m_counter.count - before, 3);
    EXPECT_EQ(Label(), QStringLiteral("Again"));
}

// A reset or a hide between two changes keeps its place: nothing posted
// after it is folded into a change posted before it.
TEST_F(ProgressWidgetTest, ChangesAfterAResetAreNotFoldedIntoOnesBeforeIt)
{
    StartAt(0);
    RunOnWorker([this] {
        m_window.SetProgress(50);
        m_window.SetLabel("Copying");
        m_window.Reset();
        m_window.SetProgress(20);
        // This label equals the one before the reset, yet it must still show after delivery, where
        // the reset would otherwise have left its own label.
        m_window.SetLabel("Copying");
    });
    Deliver();
    EXPECT_EQ(Step(), 20);
    EXPECT_EQ(Label(), QStringLiteral("Copying"));
}

// Each start opens the window centred over the window it belongs to, where
// that window is then, not at the screen's corner.
TEST_F(ProgressWidgetTest, EachStartCentresTheWindowOverItsOwner)
{
    // Two owner rectangles of different size and position check that the window follows where its
    // owner is on each start.
    for (const QRect& owner : {QRect(200, 100, 800, 600), QRect(50, 300, 913, 331)}) {
        m_parent.setGeometry(owner);
        RunOnWorker([this] { m_window.Show(true); });
        Deliver();
        ASSERT_TRUE(m_window.isVisible());
        // Within the few pixels a window frame may take.
        const QPoint centre = m_window.frameGeometry().center();
        EXPECT_LE((centre - owner.center()).manhattanLength(), 6) << centre.x() << "," << centre.y();
        // Hidden again so that the next Show is a new start.
        m_window.hide();
    }
}

// A short job hides its window before the window system has shown it. The
// activation the window was to get on showing must not make it, hidden, the
// active window, which would take every key from the window it opened over;
// the next job's window still shows.
TEST(ProgressWidgetActivationTest, AWindowHiddenBeforeItWasShownIsNotLeftActive)
{
    QWidget owner;
    owner.setGeometry(100, 100, 400, 300);
    owner.show();
    owner.activateWindow();
    // The owner gets up to 200 rounds of 10 ms to become the active window.
    for (int i = 0; i < 200 && QApplication::activeWindow() != &owner; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    ASSERT_EQ(QApplication::activeWindow(), &owner);

    CProgressWidget progress(&owner, false);
    progress.Show(true);
    QCoreApplication::sendPostedEvents(&progress);
    ASSERT_TRUE(progress.isVisible());
    // Hidden straight after being shown, possibly before the window system has shown it.
    progress.Show(false);
    QCoreApplication::sendPostedEvents(&progress);
    ASSERT_FALSE(progress.isVisible());
    // Lets any activation still pending for the hidden window arrive before the check.
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_NE(QApplication::activeWindow(), &progress);

    progress.Show(true);
    progress.SetLabel("Copying");
    QCoreApplication::sendPostedEvents(&progress);
    EXPECT_TRUE(progress.isVisible());
    // Waits up to 200 rounds of 10 ms for the second job's window to be exposed.
    for (int i = 0; i < 200 && !(progress.windowHandle() && progress.windowHandle()->isExposed()); ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    ASSERT_TRUE(progress.windowHandle());
    EXPECT_TRUE(progress.windowHandle()->isExposed());
    EXPECT_EQ(progress.findChild<QLabel*>()->text(), QStringLiteral("Copying"));
}
