/*
 * Checks the main window as construction leaves it: its title, size limits and background, the
 * three-column layout of its central widget, the button column placed by geometry, the host
 * browser's start folder, and the hidden helper windows and event queue it owns. The fixture
 * clears the application's stored settings before each test, so every window starts from defaults
 * unless a test writes a setting itself. Columns and Button walk the layout tree and the widget
 * children, so tests reach columns and buttons without accessors on the window. Only the last test
 * shows the window, to check that nothing of the button column is clipped at the smallest size.
 */
#include "Brevint/cardlist/CCFListView.h"
#include "Brevint/firmware/CFirmwareWindow.h"
#include "Brevint/browser/CHostListWidget.h"
#include "Brevint/mainwindow/CMainWindow.h"
#include "Brevint/mainwindow/CMixerInfoBox.h"
#include "Brevint/preferences/CPreferenceWindow.h"
#include "Brevint/common/CProgressWidget.h"
#include "Brevint/routing/CRoutingScreen.h"
#include "Brevint/app/CSettings.h"
#include "Brevint/timecode/CTimecodeWindow.h"
#include "Brevint/mainwindow/MainWidget.h"
#include "link/CDiagnosticsReceiver.h"
#include "core/CBlockingEventQueue.h"
#include "core/CEventQueueList.h"

#include <QDir>
#include <QTemporaryDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <set>

namespace
{
class MainWindowTest : public testing::Test
{
protected:
    // Opens the store under the same organisation and application keys that CSettings uses and
    // clears it. The sync then writes the empty store out before any window reads it, so a folder
    // stored by one test cannot change the start folder of the next.
    void SetUp() override
    {
        QSettings raw(QString::fromLatin1(CSettings::kOrganisation), QString::fromLatin1(CSettings::kApplication));
        raw.clear();
        raw.sync();
    }
};

// The three column layouts, left to right, inside the row of the outer layout.
std::vector<QLayout*> Columns(const CMainWindow& window)
{
    std::vector<QLayout*> columns;
    QLayout* outer = window.centralWidget()->layout();
    // An empty result means the outer layout is not a single nested row, and
    // ThreeColumnsWithTheirWidgets then fails on its size assertion.
    if (!outer || outer->count() != 1 || !outer->itemAt(0)->layout())
        return columns;
    QLayout* row = outer->itemAt(0)->layout();
    // Each item of the row is expected to be a layout; an item that is a widget or a spacer gives
    // a null entry, since itemAt(i)->layout() is null for those.
    for (int i = 0; i < row->count(); ++i)
        columns.push_back(row->itemAt(i)->layout());
    return columns;
}

// findChildren searches every descendant, not only direct children. The match is on the exact
// text, mnemonic ampersands included. The first match is returned, or null if none matches.
QPushButton* Button(const QWidget& column, const char* text)
{
    for (QPushButton* button : column.findChildren<QPushButton*>())
        if (button->text() == QLatin1String(text))
            return button;
    return nullptr;
}
} // namespace

TEST_F(MainWindowTest, WindowTitleSizesAndBackground)
{
    CMainWindow window;
    EXPECT_EQ(window.windowTitle(), QStringLiteral("ORVANT Deskhand"));
    // 912 wide; as high as the layout needs, the button column's 330 and more.
    EXPECT_EQ(window.minimumSize().width(), 912);
    // 2 * 15 adds the outer layout's top and bottom margins of 15 each, so 360 is the lowest
    // acceptable height.
    EXPECT_GE(window.minimumSize().height(), 330 + 2 * 15);
    EXPECT_EQ(window.maximumSize(), QSize(1200, 1000));
    EXPECT_FALSE(window.isVisible());
    EXPECT_FALSE(window.windowIcon().isNull());
    // MainWidget() returns this window, so code that reaches the main window through it gets the
    // one just built.
    EXPECT_EQ(MainWidget(), &window);
    // Before createMixerWindows runs there is no current mixer (-1), no menu and no meter bridges.
    EXPECT_EQ(window.currentMixer(), -1);
    EXPECT_EQ(window.menu(), nullptr);
    EXPECT_TRUE(window.meterBridges().empty());
    // The background texture is checked in all three colour groups, so the image stays when the
    // window is inactive or disabled.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        EXPECT_EQ(window.palette().brush(group, window.backgroundRole()).texture().size(), QSize(456, 263));
}

TEST_F(MainWindowTest, ThreeColumnsWithTheirWidgets)
{
    CMainWindow window;
    QLayout* outer = window.centralWidget()->layout();
    ASSERT_NE(outer, nullptr);
    // These 15 pixel margins are the ones the minimum-height check in the first test adds to the
    // column height.
    EXPECT_EQ(outer->contentsMargins(), QMargins(15, 15, 15, 15));
    EXPECT_EQ(outer->spacing(), 0);
    const std::vector<QLayout*> columns = Columns(window);
    ASSERT_EQ(columns.size(), 3u);
    for (QLayout* column : columns)
        ASSERT_NE(qobject_cast<QVBoxLayout*>(column), nullptr);

    // Left column from top to bottom: the mixer information box, then the card list.
    ASSERT_EQ(columns[0]->count(), 2);
    EXPECT_EQ(columns[0]->itemAt(0)->widget(), window.mixerInfoBox());
    EXPECT_EQ(columns[0]->itemAt(1)->widget(), window.cardList());
    ASSERT_EQ(columns[1]->count(), 1);
    // The middle column is one plain widget whose children are placed by fixed geometry rather
    // than by a layout; see ButtonColumnIsPlacedAbsolutely.
    QWidget* buttonColumn = columns[1]->itemAt(0)->widget();
    ASSERT_NE(buttonColumn, nullptr);
    // Fixed at 130 wide, the column may grow in height from 330 to 1000, which is also the
    // window's maximum height.
    EXPECT_EQ(buttonColumn->minimumSize(), QSize(130, 330));
    EXPECT_EQ(buttonColumn->maximumSize(), QSize(130, 1000));
    ASSERT_EQ(columns[2]->count(), 1);
    EXPECT_EQ(columns[2]->itemAt(0)->widget(), window.hostBrowser());
    // The layouts must have reparented every column widget to the central widget, none left as a
    // direct child of the window.
    for (QWidget* child : {static_cast<QWidget*>(window.mixerInfoBox()), static_cast<QWidget*>(window.cardList()), buttonColumn,
                           static_cast<QWidget*>(window.hostBrowser())})
        EXPECT_EQ(child->parentWidget(), window.centralWidget());
}

TEST_F(MainWindowTest, InformationBoxAndCardList)
{
    CMainWindow window;
    EXPECT_EQ(window.mixerInfoBox()->title(), QStringLiteral("Mixer information"));
    const QFont font = window.mixerInfoBox()->font();
    EXPECT_EQ(font.family(), QStringLiteral("Arial"));
    EXPECT_EQ(font.pointSize(), 8);
    EXPECT_TRUE(font.bold());

    CCFListView* list = window.cardList();
    EXPECT_EQ(list->minimumSize(), QSize(270, 100));
    EXPECT_EQ(list->maximumSize(), QSize(320, 1100));
}

TEST_F(MainWindowTest, ButtonColumnIsPlacedAbsolutely)
{
    CMainWindow window;
    const QWidget* column = Columns(window)[1]->itemAt(0)->widget();
    // findChildren lists the labels in creation order, so the first label is the 100 by 15 strip
    // at the top and the second the 128 by 128 image just below it at y 15.
    const QList<QLabel*> labels = column->findChildren<QLabel*>();
    ASSERT_EQ(labels.size(), 2);
    EXPECT_EQ(labels[0]->geometry(), QRect(10, 0, 100, 15));
    EXPECT_EQ(labels[1]->geometry(), QRect(0, 15, 128, 128));

    const struct
    {
        const char* text;
        QRect geometry;
    } buttons[] = {{"Backup", {0, 150, 130, 38}}, {"Restore", {0, 213, 130, 38}}, {"Backup All", {0, 276, 130, 38}}};
    for (const auto& b : buttons) {
        // SCOPED_TRACE tags any failure inside the loop with the text of the button being checked.
        SCOPED_TRACE(b.text);
        QPushButton* button = Button(*column, b.text);
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->geometry(), b.geometry);
        EXPECT_FALSE(button->icon().isNull());
    }
}

TEST_F(MainWindowTest, HostBrowserStartFolder)
{
    {
        // Scoped, so this window is destroyed before the stored folder is written below.
        CMainWindow window;
        // With no stored folder the browser opens at the home folder, with a trailing slash.
        EXPECT_EQ(window.hostBrowser()->currentDir(), QDir::homePath() + QStringLiteral("/"));
        EXPECT_EQ(window.hostBrowser()->minimumSize(), QSize(320, 200));
        EXPECT_EQ(window.hostBrowser()->maximumSize(), QSize(820, 1000));
    }
    // A real temporary folder, so the browser is given a folder that exists; it is removed when
    // the test ends.
    QTemporaryDir stored;
    const QString folder = stored.path() + QStringLiteral("/");
    CSettings().SetLastFolder(folder);
    // A fresh window reads the stored folder when it is built, so the new setting applies at once.
    EXPECT_EQ(CMainWindow().hostBrowser()->currentDir(), folder);
    // A stored empty text reaches the panel unchanged, which shows the home folder for it.
    CSettings().SetLastFolder(QString(""));
    const CMainWindow window;
    ASSERT_EQ(window.hostBrowser()->history().size(), 1);
    // isNull and isEmpty tell a missing value apart from the stored empty text; only the current
    // folder falls back to home.
    EXPECT_FALSE(window.hostBrowser()->history().front().isNull());
    EXPECT_TRUE(window.hostBrowser()->history().front().isEmpty());
    EXPECT_EQ(window.hostBrowser()->currentDir(), QDir::homePath() + QStringLiteral("/"));
}

TEST_F(MainWindowTest, SplashLabelWaitsHidden)
{
    CMainWindow window;
    QLabel* splash = window.splashLabel();
    ASSERT_NE(splash, nullptr);
    EXPECT_FALSE(splash->isVisible());
    EXPECT_TRUE(splash->windowFlags() & Qt::SplashScreen);
    // The label is sized exactly to its 348 by 169 pixmap and is not shown by building the window.
    EXPECT_EQ(splash->pixmap().size(), QSize(348, 169));
    EXPECT_EQ(splash->size(), QSize(348, 169));
}

TEST_F(MainWindowTest, SharedWindowsAreBuiltHidden)
{
    CMainWindow window;
    CFirmwareWindow* firmware = window.firmwareWindow();
    ASSERT_NE(firmware, nullptr);
    EXPECT_EQ(firmware->objectName(), QStringLiteral("Firmware Updater"));
    EXPECT_EQ(firmware->windowTitle(), QStringLiteral("BVT: Firmware Updater"));
    EXPECT_EQ(firmware->windowModality(), Qt::WindowModal);
    EXPECT_EQ(firmware->windowType(), Qt::Dialog);
    // Its window modality blocks only the window it belongs to.
    EXPECT_EQ(firmware->parentWidget(), &window);
    // The firmware window starts at 150, 150.
    EXPECT_EQ(firmware->pos(), QPoint(150, 150));

    CPreferenceWindow* preferences = window.preferenceWindow();
    ASSERT_NE(preferences, nullptr);
    EXPECT_EQ(preferences->objectName(), QStringLiteral("Setting/Preference"));
    EXPECT_EQ(preferences->windowTitle(), QStringLiteral("BVT: Preferences"));
    EXPECT_EQ(preferences->windowModality(), Qt::WindowModal);
    EXPECT_EQ(preferences->windowType(), Qt::Dialog);
    EXPECT_EQ(preferences->parentWidget(), &window);

    ASSERT_NE(window.progressWidget(), nullptr);
    EXPECT_EQ(window.progressWidget()->parentWidget(), &window);
    // Each kind of card job has a window of its own; screen shots keep the main one.
    using EJob = CProjectHost::EJobWindow;
    EXPECT_EQ(window.jobProgressWidget(EJob::kScreenShot), window.progressWidget());
    // The set starts with the main progress window, so a job window equal to it, or one shared by
    // two jobs, makes insert return false.
    std::set<const CProgressWidget*> jobWindows{window.progressWidget()};
    for (const EJob job : {EJob::kBackup, EJob::kRestore, EJob::kDelete}) {
        const CProgressWidget* own = window.jobProgressWidget(job);
        ASSERT_NE(own, nullptr);
        EXPECT_EQ(own->parentWidget(), &window);
        EXPECT_TRUE(jobWindows.insert(own).second) << "a window shared by two kinds of job";
        EXPECT_FALSE(own->isVisible());
    }

    ASSERT_NE(window.timecodeWindow(), nullptr);
    EXPECT_EQ(window.timecodeWindow()->objectName(), QStringLiteral("TimecodeWindow"));
    EXPECT_EQ(window.timecodeWindow()->windowTitle(), QStringLiteral("Timecode/Transport"));
    ASSERT_NE(window.routingScreen(), nullptr);
    EXPECT_EQ(window.routingScreen()->windowTitle(), QStringLiteral("VR-2200 Routing"));
    // The routing screen has no parent, so it is a separate top-level window, and Qt's
    // parent-child ownership does not delete it with the main window.
    EXPECT_EQ(window.routingScreen()->parentWidget(), nullptr);

    // Showing the main window must not show any of the helper windows built with it.
    window.show();
    for (QWidget* hidden : {static_cast<QWidget*>(firmware), static_cast<QWidget*>(preferences),
                            static_cast<QWidget*>(window.progressWidget()),
                            static_cast<QWidget*>(window.timecodeWindow()),
                            static_cast<QWidget*>(window.routingScreen())})
        EXPECT_FALSE(hidden->isVisible()) << hidden->windowTitle().toStdString();
}

TEST_F(MainWindowTest, OwnsTheOneEventQueueTickingTenTimesASecond)
{
    {
        CMainWindow window;
        ASSERT_NE(window.eventQueue(), nullptr);
        // The queue is found by this id both in the global list below and by the diagnostics
        // receiver.
        EXPECT_EQ(window.eventQueue()->GetId(), 0xF00000F7u);
        EXPECT_EQ(window.eventQueue()->GetTimerRate(), 10);
        // 1000000 / 10 = 100000, so the tick interval is counted in millionths of a second.
        EXPECT_EQ(window.eventQueue()->GetTickInterval(), 100000u);
        // The global queue list returns the window's own queue for the id, so other code can find
        // it by id alone.
        EXPECT_EQ(GetEventQueueList().FindQueue(0xF00000F7), window.eventQueue());
    }
    EXPECT_EQ(GetEventQueueList().FindQueue(0xF00000F7), nullptr) << "the queue and its thread end with the window";
}

TEST_F(MainWindowTest, DiagnosticsReceiverListensOnTheEventQueue)
{
    CMainWindow window;
    ASSERT_NE(window.diagnosticsReceiver(), nullptr);
    // The receiver uses the same queue id as the window's queue and is registered on that queue
    // for MIDI events.
    EXPECT_EQ(window.diagnosticsReceiver()->GetQueueId(), 0xF00000F7u);
    EXPECT_TRUE(window.diagnosticsReceiver()->IsRegistered(window.eventQueue(), kEventClassMidi));
}

// At its smallest, with its menu bar, the window still shows every button of
// the column whole.
TEST_F(MainWindowTest, AtItsMinimumSizeEveryButtonIsShownWhole)
{
    CMainWindow window;
    // The menu bar exists only after createMixerWindows, and its height comes out of the room left
    // for the central widget, which is what this test measures.
    window.createMixerWindows();
    ASSERT_NE(window.menuBar(), nullptr);
    window.resize(window.minimumSize());
    window.show();
    // Geometries are only final once the window is exposed, so the checks wait for that.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const QRect shown = window.centralWidget()->geometry();
    for (const char* text : {"Backup", "Restore", "Backup All"}) {
        const QPushButton* button = Button(window, text);
        ASSERT_NE(button, nullptr) << text;
        // mapTo gives the button's origin in window coordinates, the same frame as the central
        // widget's geometry, so the two rectangles can be compared directly.
        const QRect rect(button->mapTo(&window, QPoint(0, 0)), button->size());
        EXPECT_TRUE(shown.contains(rect)) << text << " at " << rect.y() << "+" << rect.height() << " in "
                                          << shown.y() << "+" << shown.height();
    }
}
