/*
 * Checks the startup window shown when no mixer is found: its texts, fixed size, the ports-in-use
 * hint and the size it grows to, the about toggle, the readme link, and that quitting or closing
 * ends the program. A recorder object stands in for the desktop's file handler so opened addresses
 * can be checked. Quitting is checked by running the real event loop under a ten-second guard.
 * CUrlLabel is checked on its own for kept markup and for opening nothing without an address.
 */
#include "Brevint/app/CStartupWindow.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QStandardPaths>
#include <QMouseEvent>
#include <QTimer>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

// Stands in for the desktop: records the addresses it is asked to open.
class CUrlRecorder : public QObject
{
    Q_OBJECT
public:
    // Each address asked for, in order.
    QList<QUrl> opened;
public slots:
    // Registered by the name "open" through setUrlHandler, so it must stay a slot with this name.
    void open(const QUrl& url) { opened.append(url); }
};

// Sends only a left-button press at the widget's centre, with no release.
void Press(QWidget* widget)
{
    const QPointF at(widget->width() / 2.0, widget->height() / 2.0);
    QMouseEvent press(QEvent::MouseButtonPress, at, widget->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
}

// The text of every QLabel found below the window.
QStringList LabelTexts(const QWidget& window)
{
    QStringList texts;
    for (const QLabel* label : window.findChildren<QLabel*>())
        texts.append(label->text());
    return texts;
}

// Runs the event loop until the program is asked to quit; a loop that is
// never asked to end gives up with 99, so a fault fails instead of hanging.
int RunUntilQuit(const std::function<void()>& action)
{
    // A zero timer fires from inside exec, so the action runs once the loop is running.
    QTimer::singleShot(0, action);
    QTimer guard;
    guard.setSingleShot(true);
    // After ten seconds the loop exits with 99, which no passing test expects.
    QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(99); });
    guard.start(10'000);
    // The code the program was asked to quit with.
    return QCoreApplication::exec();
}

class StartupWindowTest : public testing::Test
{
protected:
    // The parent is never shown; the startup window is a dialog over it.
    QWidget mainWindow;
    CStartupWindow window{&mainWindow, Qt::Dialog};
};

TEST_F(StartupWindowTest, ShowsTheUsbHintByDefault)
{
    EXPECT_EQ(window.objectName(), QStringLiteral("Startup"));
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Connection error"));
    EXPECT_TRUE(window.isHidden());
    const QStringList texts = LabelTexts(window);
    EXPECT_TRUE(texts.contains(QStringLiteral("No compatible mixer was found.")));
    EXPECT_TRUE(texts.contains(QStringLiteral("Please check USB connection with mixer.")));
    EXPECT_TRUE(texts.contains(QStringLiteral("Click the following link for more info:")));
    EXPECT_TRUE(texts.contains(QStringLiteral("<a href=\"#\">Readme.rtf</a>")));
    EXPECT_TRUE(texts.contains(QStringLiteral("BVT Version: 1.50\nBuild: 77107")));
    EXPECT_EQ(window.hintText(), CStartupWindow::UsbHintText());

    auto* quit = window.findChild<QPushButton*>();
    ASSERT_NE(quit, nullptr);
    EXPECT_EQ(quit->text(), QStringLiteral("Quit"));
    EXPECT_TRUE(quit->isDefault());
    // Equal minimum and maximum sizes mean the user cannot resize the window.
    EXPECT_EQ(window.minimumSize(), window.maximumSize());
}

TEST_F(StartupWindowTest, PortsInUseHintTakesTwoLinesAndTheWindowGrows)
{
    const QSize before = window.size();
    // The ports hint takes two lines, so the window must grow to exactly its new size hint.
    window.showPortsInUseHint();
    EXPECT_EQ(window.hintText(),
              QStringLiteral("There are MIDI ports already in use on this system.\n"
                             "Please check that the first USB-MIDI port for the mixer is not being held by another app."));
    EXPECT_GT(window.height(), before.height());
    EXPECT_GE(window.width(), before.width());
    EXPECT_EQ(window.size(), window.sizeHint());
}

TEST_F(StartupWindowTest, AboutTogglesTheVersionAndRefitsTheWindow)
{
    window.show();
    const QSize shown = window.size();
    // The first request shrinks the window; the second brings back exactly the size it was shown
    // with.
    window.aboutRequested();
    EXPECT_LT(window.height(), shown.height());
    window.aboutRequested();
    EXPECT_EQ(window.size(), shown);
    window.hide();
}

TEST_F(StartupWindowTest, ReadmeLinkOpensTheFileBesideTheProgram)
{
    CUrlRecorder recorder;
    // File addresses go to the recorder; the handler is unset before the assertions, so a failure
    // cannot leave it installed.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &recorder, "open");
    auto* link = window.findChild<CUrlLabel*>(QStringLiteral("ReadmeLink"));
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->address(), QStringLiteral("file://") + QCoreApplication::applicationDirPath() + QStringLiteral("/Readme.rtf"));
    window.show();
    Press(link);
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    window.hide();
    ASSERT_EQ(recorder.opened.size(), 1);
    // A single press opens the readme once, as a local file address.
    EXPECT_EQ(recorder.opened.front(), QUrl::fromLocalFile(QCoreApplication::applicationDirPath() + QStringLiteral("/Readme.rtf")));
}

TEST(UrlLabelTest, KeepsMarkupAndOpensNothingWithoutAnAddress)
{
    // Markup is kept as given, and the cursor is a pointing hand.
    CUrlLabel marked(QStringLiteral("<b>bold</b>"));
    EXPECT_EQ(marked.text(), QStringLiteral("<b>bold</b>"));
    EXPECT_EQ(marked.cursor().shape(), Qt::PointingHandCursor);

    CUrlRecorder recorder;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &recorder, "open");
    CUrlLabel plain(QStringLiteral("a & b"));
    // Plain text is wrapped in a link to "#", with its "&" left as it is.
    EXPECT_EQ(plain.text(), QStringLiteral("<a href=\"#\">a & b</a>"));
    plain.show();
    Press(&plain);
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    // A label without an address opens nothing when pressed.
    EXPECT_TRUE(recorder.opened.isEmpty());
}

// The settings file under the config location, in the organisation folder the application's
// settings use.
QString SettingsFile()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/orvant.example/ORVANT Deskhand.conf");
}

TEST_F(StartupWindowTest, QuitEndsTheProgramWithZeroAndStoresNothing)
{
    // Removed first, so a file present after quitting would mean quitting wrote settings.
    QFile::remove(SettingsFile());
    window.show();
    auto* quit = window.findChild<QPushButton*>();
    ASSERT_NE(quit, nullptr);
    // Clicking Quit ends the loop with code 0.
    EXPECT_EQ(RunUntilQuit([quit] { quit->click(); }), 0);
    EXPECT_FALSE(QFile::exists(SettingsFile()));
}

TEST_F(StartupWindowTest, ClosingByTheTitleBarEndsTheProgram)
{
    // The window's parent stays hidden, so without its own quit nothing
    // would be left on screen and the program would keep running.
    window.show();
    // Closing through the title bar also ends the loop with 0 and leaves the window hidden.
    EXPECT_EQ(RunUntilQuit([this] { window.close(); }), 0);
    EXPECT_TRUE(window.isHidden());
}

TEST_F(StartupWindowTest, OfflineHidesItselfAndHandsOver)
{
    int handed = 0;
    // The handler counts its calls: asking for offline must hide the window and call it once.
    window.setOfflineHandler([&handed] { ++handed; });
    window.show();
    window.offlineRequested();
    EXPECT_TRUE(window.isHidden());
    EXPECT_EQ(handed, 1);
}

} // namespace

#include "StartupWindowTest.moc"
