/*
 * Checks CTimecodeDisplay. In normal mode it paints the timecode panel with the time as white
 * centred HH:MM:SS:FF text, leaving out subframes; with no unit it shows the program clock. Big
 * mode draws red text on black, sized to the widget's limiting dimension. A poll timer repaints
 * only when the shown text changes, and a left click toggles the mode and emits
 * DisplayModeChanged. It also checks CDragTrackingWidget's signed drag distance and its Shift
 * scaling.
 */
#include "OWidgets/CTimecodeDisplay.h"
#include "WidgetImages.h"

#include "tests/support/FakeClock.h"

#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using NOrvant::CTimecodeDisplay;

namespace
{
// What the display shows in normal mode for a text: the panel with the text
// in white, centred.
QImage NormalReference(const CTimecodeDisplay& display, const QString& text)
{
    // The reference uses the display's own font and palette, so only the layout and the text
    // decide whether the images match.
    QImage image = ImageOver(QStringLiteral("timecode.png"), display.palette().color(QPalette::Window));
    QPainter painter(&image);
    painter.setFont(display.font());
    painter.setPen(Qt::white);
    painter.drawText(image.rect(), Qt::AlignCenter, text);
    return image;
}

QImage Grab(CTimecodeDisplay& display) { return Comparable(display.grab().toImage()); }

TEST(TimecodeDisplayTest, NormalModeShowsThePanelWithTheTimeWithoutSubframes)
{
    CTimeCodeTimeUnit unit(TimeCodeRate::k30, 1, 2, 3, 4, 57, false);
    CTimecodeDisplay display(nullptr, &unit);
    // Before the first paint the time counts as changed. Painting records the shown text, which is
    // why the flag is false after the grab.
    EXPECT_TRUE(display.IsTimeChanged());
    const QImage shown = Grab(display);
    EXPECT_EQ(shown.size(), QSize(186, 36));
    // Subframes 57 are dropped from the text.
    EXPECT_EQ(shown, NormalReference(display, QStringLiteral("01:02:03:04")));
    EXPECT_NE(shown, NormalReference(display, QStringLiteral("01:02:03:05")));
    // What was painted is what the next poll compares with.
    EXPECT_FALSE(display.IsTimeChanged());
}

TEST(TimecodeDisplayTest, WithoutUnitShowsTheProgramClock)
{
    // The clock counts microseconds: 3,661,500,000 is 1 h 1 min 1 s and half a second, and at 30
    // frames per second half a second is frame 15.
    FakeClock clock(3'661'500'000);
    CTimecodeDisplay display(nullptr, nullptr);
    EXPECT_EQ(Grab(display), NormalReference(display, QStringLiteral("01:01:01:15")));
    EXPECT_TRUE(display.IsTimeChanged());
    // One day of labels later the clock shows the same.
    clock.Advance(24ull * 3600 * 1'000'000);
    EXPECT_EQ(Grab(display), NormalReference(display, QStringLiteral("01:01:01:15")));
}

// The bounding box of every pixel that is not black, checking that all of
// them are pure red shades.
QRect RedInk(const QImage& image)
{
    // A default QRect is empty, and uniting one-pixel rectangles into it grows it to the bounding
    // box of the red pixels.
    QRect ink;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            EXPECT_EQ(qGreen(pixel), 0) << x << "," << y;
            EXPECT_EQ(qBlue(pixel), 0) << x << "," << y;
            if (qRed(pixel) != 0)
                ink |= QRect(x, y, 1, 1);
        }
    return ink;
}

TEST(TimecodeDisplayTest, BigModeIsRedOnBlackAndFillsTheLimitingDimension)
{
    CTimeCodeTimeUnit unit(TimeCodeRate::k30, 12, 34, 56, 7, 0, false);
    CTimecodeDisplay display(nullptr, &unit);
    display.SetBigMode(true);

    // Wide: the height limits.
    display.resize(900, 120);
    QRect ink = RedInk(Grab(display));
    ASSERT_FALSE(ink.isEmpty());
    // In 900 × 120 the height limits the text: its ink is more than half the height but under nine
    // tenths of the width, centred near x = 450.
    EXPECT_GT(ink.height(), 120 / 2);
    EXPECT_LT(ink.width(), 900 * 9 / 10);
    EXPECT_NEAR(ink.center().x(), 450, 30);

    // Tall: the width limits; the text and one more digit span it.
    display.resize(300, 400);
    ink = RedInk(Grab(display));
    ASSERT_FALSE(ink.isEmpty());
    // In 300 × 400 the width limits the text: the ink spans more than 80% of the width without
    // touching either edge, and stays under half the height, centred near (150, 200).
    EXPECT_GT(ink.width(), 300 * 8 / 10);
    EXPECT_GT(ink.left(), 0);
    EXPECT_LT(ink.right(), 300 - 1);
    EXPECT_LT(ink.height(), 400 / 2);
    EXPECT_NEAR(ink.center().x(), 150, 30);
    EXPECT_NEAR(ink.center().y(), 200, 30);
}

// Counts the paints of the display and the ticks of its poll.
class PaintCounter : public QObject
{
public:
    int paints = 0;
    int ticks = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        else if (event->type() == QEvent::Timer)
            ++ticks;
        // Returning false lets every event still reach the display; the filter only counts.
        return false;
    }
};

TEST(TimecodeDisplayTest, RepaintsOnlyWhenTheShownTimeChanges)
{
    CTimeCodeTimeUnit unit(TimeCodeRate::k30, 1, 2, 3, 4, 0, false);
    CTimecodeDisplay display(nullptr, &unit);
    PaintCounter counter;
    display.installEventFilter(&counter);
    display.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&display));
    // Waits for the first paint and for the display to record what it painted, so later counts
    // start from a settled display.
    ASSERT_TRUE(QTest::qWaitFor([&] { return counter.paints > 0 && !display.IsTimeChanged(); }, 5000));

    // Subframes alone: several polls go by without a paint.
    const int paints = counter.paints;
    // Only the subframes change, so the shown text is the same; kKeep leaves the rate as it was.
    unit.Set(1, 2, 3, 4, 90, false, TimeCodeRate::kKeep);
    const int ticks = counter.ticks;
    // Four poll ticks with no new paint show that an unchanged text is not repainted.
    ASSERT_TRUE(QTest::qWaitFor([&] { return counter.ticks >= ticks + 4; }, 5000));
    EXPECT_EQ(counter.paints, paints);

    // A frame: painted at the next poll.
    unit.Set(1, 2, 3, 5, 0, false, TimeCodeRate::kKeep);
    EXPECT_TRUE(QTest::qWaitFor([&] { return counter.paints > paints; }, 5000));
    EXPECT_FALSE(display.IsTimeChanged());
}

TEST(TimecodeDisplayTest, LeftClickSwitchesTheModeRightClickDoesNothing)
{
    CTimecodeDisplay display(nullptr, nullptr);
    display.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&display));
    QSignalSpy changed(&display, &CTimecodeDisplay::DisplayModeChanged);

    QTest::mouseClick(&display, Qt::RightButton);
    EXPECT_EQ(changed.count(), 0);
    EXPECT_FALSE(display.IsBigMode());

    QTest::mouseClick(&display, Qt::LeftButton);
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.at(0).at(0).toBool(), true);
    EXPECT_TRUE(display.IsBigMode());
    // Big mode lifts the maximum size to the Qt limit of 16777215 so the widget can be resized
    // freely; leaving it restores the fixed 186 × 36.
    EXPECT_EQ(display.maximumSize(), QSize(16777215, 16777215));
    display.resize(400, 100);
    EXPECT_EQ(display.size(), QSize(400, 100));

    QTest::mouseClick(&display, Qt::LeftButton);
    ASSERT_EQ(changed.count(), 2);
    EXPECT_EQ(changed.at(1).at(0).toBool(), false);
    EXPECT_EQ(display.size(), QSize(186, 36));
}

// A widget of the drag tracker alone, to drive its mouse handling.
class DragTracker : public CDragTrackingWidget
{
public:
    void Send(QEvent::Type type, QPoint global, Qt::MouseButton button, Qt::MouseButtons buttons,
              Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        // Each event is built at local (0, 0), so only the global position varies between events.
        QMouseEvent event(type, QPointF(0, 0), QPointF(global), button, buttons, modifiers);
        QCoreApplication::sendEvent(this, &event);
    }
};

TEST(DragTrackingWidgetTest, DragDistanceSignFollowsTheLongerMotion)
{
    struct Case
    {
        int dx, dy;
        double upPositive, downPositive;
    };
    // The magnitude is the straight-line distance, and the sign follows the longer axis. Vertical
    // motion counts up or down as asked, while rightward motion is positive and leftward negative
    // either way. In (5, 5) both axes are equal and the motion counts as down: √50 ≈ 7.07.
    const Case cases[] = {
        {0, -10, 10, -10}, // up
        {0, 10, -10, 10},  // down
        {3, -4, 5, -5},    // mostly up
        {-4, 3, -5, -5},   // mostly left
        {4, 3, 5, 5},      // mostly right
        {5, 5, -7.0710678, 7.0710678},
    };
    DragTracker tracker;
    const QPoint press(100, 200);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dx << "," << c.dy);
        tracker.Send(QEvent::MouseButtonPress, press, Qt::LeftButton, Qt::LeftButton);
        tracker.Send(QEvent::MouseMove, press + QPoint(c.dx, c.dy), Qt::NoButton, Qt::LeftButton);
        EXPECT_NEAR(tracker.DragDistance(true), c.upPositive, 1e-6);
        EXPECT_NEAR(tracker.DragDistance(false), c.downPositive, 1e-6);
        // Without Shift the scaled distance equals the plain one.
        EXPECT_NEAR(tracker.ScaledDragDistance(true), c.upPositive, 1e-6);
        tracker.Send(QEvent::MouseButtonRelease, press + QPoint(c.dx, c.dy), Qt::LeftButton, Qt::NoButton);
    }
    // With Shift held the drag is fine.
    tracker.Send(QEvent::MouseButtonPress, press, Qt::LeftButton, Qt::LeftButton);
    tracker.Send(QEvent::MouseMove, press + QPoint(0, -10), Qt::NoButton, Qt::LeftButton, Qt::ShiftModifier);
    // Holding Shift scales the 10-pixel drag by 0.1, giving 1.0.
    EXPECT_NEAR(tracker.ScaledDragDistance(true), 1.0, 1e-6);
}
} // namespace
