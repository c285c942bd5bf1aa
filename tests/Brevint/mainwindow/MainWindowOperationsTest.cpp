/*
 * These tests drive CMainWindow through quitting, its flags and stored settings, window geometry,
 * the about box, screen-shot naming and saving, and MTC input events. Raw() reads the same
 * settings store the window writes, and SetUp empties it. BoxAnswerer answers modal message boxes
 * from a timer and records their texts and default buttons. RunQuit runs the application's event
 * loop so that the program's own exit ends it, and reports kStayed when the window chose not to
 * exit. RecordingPrompt is set on the window to queue file names and button answers and to record
 * each request.
 */
#include "Brevint/mainwindow/CMainWindow.h"
#include "Brevint/preferences/CPreferenceWindow.h"
#include "Brevint/app/CSettings.h"
#include "Brevint/timecode/CTimecodeWindow.h"
#include "Brevint/common/CProgressWidget.h"
#include "core/CParmRegistry.h"
#include "link/CScreenShotReceiver.h"
#include "link/CProjectEvent.h"
#include "link/ConsoleParameters.h"
#include "tests/support/RecordingPrompt.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QApplication>
#include <QGuiApplication>
#include <QMessageBox>
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace
{
// This exit code differs from 0, the program's own quit, and from -99, the guard timeout, so the
// three outcomes can be told apart.
constexpr int kStayed = 7;

// Static, so every call returns one object. sync() on each call writes out its own changes and
// reloads what the window's settings objects wrote.
QSettings& Raw()
{
    static QSettings raw(QStringLiteral("orvant.example"), QStringLiteral("ORVANT Deskhand"));
    raw.sync();
    return raw;
}

// Answers every modal message box that opens, by Escape or by a button,
// and keeps their texts.
class BoxAnswerer
{
public:
    // Polls every 5 ms because a modal box runs its own event loop, in which this timer still
    // fires. m_last keeps a box from being answered twice while it closes. The text and default
    // button are taken before the answer is given.
    explicit BoxAnswerer(std::function<void(QMessageBox&)> answer)
        : m_answer(std::move(answer))
    {
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()); box && box != m_last) {
                m_last = box;
                m_texts.push_back(box->text());
                m_defaults.push_back(box->defaultButton() ? box->standardButton(box->defaultButton())
                                                          : QMessageBox::NoButton);
                m_answer(*box);
            }
        });
        m_timer.start();
    }

    static void Escape(QMessageBox& box) { QTest::keyClick(&box, Qt::Key_Escape); }
    static void Yes(QMessageBox& box) { box.button(QMessageBox::Yes)->click(); }

    const std::vector<QString>& Texts() const { return m_texts; }
    const std::vector<QMessageBox::StandardButton>& Defaults() const { return m_defaults; }

private:
    std::function<void(QMessageBox&)> m_answer;
    QTimer m_timer;
    QMessageBox* m_last = nullptr;
    std::vector<QString> m_texts;
    std::vector<QMessageBox::StandardButton> m_defaults;
};

// Runs `quit` inside the application's event loop, which the program's own
// exit ends; kStayed when the program chose to stay.
int RunQuit(CMainWindow& window, const std::function<void()>& quit)
{
    // The zero-delay timer runs quit() only after exec() has started, so QCoreApplication::exit
    // can end that loop. The lambdas capture by reference, which works because exec() returns
    // before RunQuit does.
    QTimer::singleShot(0, [&] {
        quit();
        if (!window.isExiting())
            QCoreApplication::exit(kStayed);
    });
    QTimer guard;
    guard.setSingleShot(true);
    // After 20 s a box that nobody answers or a quit that never finishes ends the loop with -99
    // instead of hanging the test.
    QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(-99); });
    guard.start(20'000);
    return QApplication::exec();
}

class MainWindowOperations : public testing::Test
{
protected:
    void SetUp() override
    {
        Raw().clear();
        Raw().sync();
    }
};
} // namespace

// Each case opens exactly one box with No as its default. Escape gives kStayed and Yes gives 0,
// for both the menu quit and the window close.
TEST_F(MainWindowOperations, QuitAsksOnceWhenConfirmationIsOn)
{
    const struct
    {
        const char* how;
        void (*answer)(QMessageBox&);
        int exitCode;
    } cases[] = {
        {"menu", BoxAnswerer::Escape, kStayed},
        {"menu", BoxAnswerer::Yes, 0},
        {"close", BoxAnswerer::Escape, kStayed},
        {"close", BoxAnswerer::Yes, 0},
    };
    for (const auto& c : cases) {
        CMainWindow window;
        // setDirectQuit(false) turns confirmation on; its opposite, noQuitConfirmation(), starts
        // out true.
        window.setDirectQuit(false);
        window.show();
        BoxAnswerer answerer(c.answer);
        const bool menu = std::string(c.how) == "menu";
        const int code = RunQuit(window, [&] {
            if (menu)
                window.quitRequested();
            else
                window.close();
        });
        EXPECT_EQ(code, c.exitCode) << c.how;
        ASSERT_EQ(answerer.Texts().size(), 1u) << c.how;
        EXPECT_EQ(answerer.Texts()[0], QStringLiteral("Do you want to quit Brevint?"));
        EXPECT_EQ(answerer.Defaults()[0], QMessageBox::No);
        // A refused close leaves the window; the quit itself hides the windows later.
        if (!menu) {
            EXPECT_EQ(window.isVisible(), c.exitCode == kStayed);
        }
        // Saved before asking, whatever the answer.
        EXPECT_TRUE(Raw().contains(QStringLiteral("/window/savesize"))) << c.how;
        // Cleared so that the next case's check of "/window/savesize" sees only its own save.
        Raw().clear();
        window.hide();
    }
}

// A default window quits with 0 and asks nothing. While the firmware-busy query returns true, the
// menu and the close both stay with no box, whatever the confirmation flag, and confirmQuit()
// returns nonzero.
TEST_F(MainWindowOperations, NoQuestionWithoutConfirmationAndNothingWhileFirmwareIsBusy)
{
    {
        CMainWindow window;
        BoxAnswerer answerer(BoxAnswerer::Escape);
        EXPECT_EQ(RunQuit(window, [&] { window.quitRequested(); }), 0);
        EXPECT_TRUE(answerer.Texts().empty());
    }
    for (const bool noConfirmation : {true, false}) {
        CMainWindow window;
        window.setDirectQuit(noConfirmation);
        window.setFirmwareBusyQuery([] { return true; });
        window.show();
        BoxAnswerer answerer(BoxAnswerer::Yes);
        EXPECT_EQ(RunQuit(window, [&] { window.quitRequested(); }), kStayed);
        EXPECT_EQ(RunQuit(window, [&] { window.close(); }), kStayed);
        EXPECT_TRUE(answerer.Texts().empty());
        EXPECT_TRUE(window.isVisible());
        EXPECT_NE(window.confirmQuit(), 0);
        window.hide();
    }
}

// A shown timecode window without a parent does not stop an accepted close from quitting with 0.
// hideAllWindows() then hides it.
TEST_F(MainWindowOperations, AcceptedCloseQuitsWhileAParentlessWindowIsShown)
{
    CMainWindow window;
    window.show();
    window.timecodeWindow()->show();
    EXPECT_EQ(RunQuit(window, [&] { window.close(); }), 0);
    window.hideAllWindows();
    EXPECT_FALSE(window.timecodeWindow()->isVisible());
}

// Skip, hide-progress and direct-quit are written at once under "brconf", "hideprog" and
// "quitcong". Save-size and splash only tick their boxes. Saving then writes "savesize" but no
// position, because save-size is off, and never writes "splash".
TEST_F(MainWindowOperations, FlagSettersStoreAtOnceOrOnSaving)
{
    CMainWindow window;
    EXPECT_TRUE(window.noQuitConfirmation());
    window.setSkipConf(true);
    window.setAutoProgressClose(true);
    window.setDirectQuit(false);
    window.setSaveSize(false);
    window.setSplash(true);
    EXPECT_EQ(Raw().value(QStringLiteral("/window/brconf")).toBool(), true);
    EXPECT_EQ(Raw().value(QStringLiteral("/window/hideprog")).toBool(), true);
    EXPECT_EQ(Raw().value(QStringLiteral("/window/quitcong")).toBool(), false);
    EXPECT_FALSE(Raw().contains(QStringLiteral("/window/savesize")));
    EXPECT_FALSE(Raw().contains(QStringLiteral("/window/splash")));
    const CPreferenceWindow& preferences = *window.preferenceWindow();
    EXPECT_TRUE(preferences.skipBox()->isChecked());
    EXPECT_TRUE(preferences.hideBox()->isChecked());
    EXPECT_FALSE(preferences.quitBox()->isChecked());
    EXPECT_FALSE(preferences.saveBox()->isChecked());
    EXPECT_TRUE(preferences.splashBox()->isChecked());

    window.saveSettings();
    EXPECT_EQ(Raw().value(QStringLiteral("/window/savesize")).toBool(), false);
    EXPECT_FALSE(Raw().contains(QStringLiteral("/window/posx")));
    EXPECT_FALSE(Raw().contains(QStringLiteral("/window/splash")));
}

// With save-size on, saving and then loading restores the positions, sizes, big mode and two meter
// parameters. With "savesize" false, loading moves the window to the primary screen's available
// top-left and keeps the size it was built with.
TEST_F(MainWindowOperations, GeometryRoundTripWithSaveSizeAndTopLeftWithout)
{
    {
        CMainWindow window;
        window.setSaveSize(true);
        window.move(40, 60);
        window.resize(1000, 700);
        window.timecodeWindow()->move(300, 310);
        window.timecodeWindow()->SetBigSize(QSize(500, 200));
        window.timecodeWindow()->SetDisplayMode(true);
        GetParmRegistry().GetParm(kParmMeterDecayRate)->SetInt(CIndex(0), 120);
        GetParmRegistry().GetParm(kParmPeakHoldTime)->SetDouble(CIndex(0), 1.5);
        window.saveSettings();
    }
    EXPECT_EQ(Raw().value(QStringLiteral("/window/width")).toInt(), 1000);
    EXPECT_EQ(Raw().value(QStringLiteral("/meter/decayrate")).toInt(), 120);
    // Changed after saving, so loadSettings() has to bring back 120 and 1.5 from the store for the
    // checks below to pass.
    GetParmRegistry().GetParm(kParmMeterDecayRate)->SetInt(CIndex(0), 90);
    GetParmRegistry().GetParm(kParmPeakHoldTime)->SetDouble(CIndex(0), 3.0);
    {
        CMainWindow window;
        window.loadSettings();
        EXPECT_TRUE(window.saveSize());
        EXPECT_EQ(window.pos(), QPoint(40, 60));
        EXPECT_EQ(window.size(), QSize(1000, 700));
        EXPECT_EQ(window.timecodeWindow()->pos(), QPoint(300, 310));
        EXPECT_EQ(window.timecodeWindow()->BigSize(), QSize(500, 200));
        EXPECT_TRUE(window.timecodeWindow()->IsBigMode());
        EXPECT_EQ(GetParmRegistry().GetParm(kParmMeterDecayRate)->GetInt(CIndex(0)), 120);
        EXPECT_DOUBLE_EQ(GetParmRegistry().GetParm(kParmPeakHoldTime)->GetDouble(CIndex(0)), 1.5);
    }
    Raw().setValue(QStringLiteral("/window/savesize"), false);
    Raw().sync();
    {
        CMainWindow window;
        const QSize built = window.size();
        window.loadSettings();
        EXPECT_FALSE(window.saveSize());
        EXPECT_EQ(window.pos(), QGuiApplication::primaryScreen()->availableGeometry().topLeft());
        EXPECT_EQ(window.size(), built);
    }
}

// A position stored on a screen the desktop no longer has opens the window
// where it opens by default; one on the screen is kept.
TEST_F(MainWindowOperations, AStoredPositionOffEveryScreenIsReplacedByTheDefault)
{
    const QPoint corner = QGuiApplication::primaryScreen()->availableGeometry().topLeft();
    const struct
    {
        QPoint stored;
        QPoint opened;
    } cases[] = {{{5000, 5000}, corner}, {{-3000, 40}, corner}, {{40, 60}, {40, 60}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored.x());
        // Positions are read only when "savesize" is true, as the previous test shows.
        Raw().setValue(QStringLiteral("/window/savesize"), true);
        Raw().setValue(QStringLiteral("/window/posx"), c.stored.x());
        Raw().setValue(QStringLiteral("/window/posy"), c.stored.y());
        Raw().setValue(QStringLiteral("/window/tcposx"), c.stored.x());
        Raw().setValue(QStringLiteral("/window/tcposy"), c.stored.y());
        Raw().sync();
        CMainWindow window;
        window.loadSettings();
        EXPECT_EQ(window.pos(), c.opened);
        EXPECT_EQ(window.timecodeWindow()->pos(), c.opened);
    }
}

TEST_F(MainWindowOperations, LoadingReadsTheConfirmationFlagsAndTicksTheBoxes)
{
    Raw().setValue(QStringLiteral("/window/brconf"), true);
    Raw().setValue(QStringLiteral("/window/quitcong"), false);
    Raw().setValue(QStringLiteral("/window/hideprog"), true);
    Raw().sync();
    CMainWindow window;
    window.loadSettings();
    EXPECT_TRUE(window.skipConfirmation());
    EXPECT_FALSE(window.noQuitConfirmation());
    EXPECT_TRUE(window.hideProgress());
    EXPECT_TRUE(window.preferenceWindow()->skipBox()->isChecked());
    EXPECT_FALSE(window.preferenceWindow()->quitBox()->isChecked());
    EXPECT_TRUE(window.preferenceWindow()->hideBox()->isChecked());
}

// Each call to displayAboutBox() makes a new non-modal box parented to the window, with one
// button, an icon and the version and build text. Both boxes are closed at the end.
TEST_F(MainWindowOperations, AboutBoxIsNonModalWithVersionAndBuild)
{
    CMainWindow window;
    window.displayAboutBox();
    QMessageBox* box = window.aboutBox();
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->isVisible());
    EXPECT_FALSE(box->isModal());
    EXPECT_EQ(box->windowTitle(), QStringLiteral("About BVT"));
    EXPECT_EQ(box->parentWidget(), &window);
    EXPECT_TRUE(box->text().endsWith(QStringLiteral("Version: 1.50\nBuild: 77107")));
    EXPECT_EQ(box->buttons().size(), 1);
    EXPECT_FALSE(box->iconPixmap().isNull());
    window.displayAboutBox();
    EXPECT_NE(window.aboutBox(), box);
    box->close();
    window.aboutBox()->close();
}

// ".png" is added unless the name already ends in it in any case. For example "shot" becomes
// "shot.png" and "a.png.txt" becomes "a.png.txt.png", while "/x/.png" is kept as it is. In the
// window part no file name is queued, so the dialog is cancelled and no capture is started.
TEST_F(MainWindowOperations, ScreenShotNames)
{
    const struct
    {
        const char* typed;
        const char* saved;
    } cases[] = {{"shot", "shot.png"},       {"SHOT.PNG", "SHOT.PNG"}, {"a.png.txt", "a.png.txt.png"},
                 {"/x/b.Png", "/x/b.Png"}, {"png", "png.png"},       {"/x/.png", "/x/.png"}};
    for (const auto& c : cases)
        EXPECT_EQ(CMainWindow::ScreenShotFileName(QString::fromLatin1(c.typed)), QString::fromLatin1(c.saved));

    CMainWindow window;
    RecordingPrompt prompt;
    window.setPrompt(&prompt);
    window.takeScreenShot();
    const auto asked = prompt.RequestsOf(RecordingPrompt::EKind::kSaveFile);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_TRUE(asked[0].caption.startsWith(QStringLiteral("Screen shot: ")));
    EXPECT_EQ(asked[0].text, window.hostFolder());
    EXPECT_EQ(asked[0].filter, QStringLiteral("PNG Files (*png)"));
    // Cancelled: no capture was started.
    EXPECT_EQ(window.screenShotReceiver(), nullptr);
}

// The question about an existing file is asked about the file the picture
// goes to, ".png" added or not; No gives the dialog again with that file.
TEST_F(MainWindowOperations, ScreenShotAsksAboutReplacingTheFileItWrites)
{
    using EButton = CPrompt::EButton;
    const struct
    {
        const char* existing;
        std::vector<const char*> typed;
        std::vector<EButton> answers;
        std::vector<const char*> asked; // the files asked about
        const char* written;            // null: none
        // Set only in the dangling-link case; every other case creates an empty regular file.
        const char* danglingTo = nullptr; // the existing name is a link to nothing there
    } cases[] = {
        {"shot.png", {"shot"}, {EButton::kYes}, {"shot.png"}, "shot.png"},
        {"shot.png", {"shot.png"}, {EButton::kYes}, {"shot.png"}, "shot.png"},
        {"shot.png", {"shot"}, {EButton::kNo}, {"shot.png"}, nullptr},
        {"shot.png", {"shot", "other"}, {EButton::kNo}, {"shot.png"}, "other.png"},
        {"shot", {"shot"}, {}, {}, "shot.png"},
        {"a.png.txt", {"a.png.txt"}, {}, {}, "a.png.txt.png"},
        // A dangling link is a name taken all the same: writing would create
        // its target outside the folder.
        {"shot.png", {"shot"}, {EButton::kNo}, {"shot.png"}, nullptr, "../elsewhere/gone.png"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.existing) + " typed " + c.typed.back());
        QTemporaryDir folder;
        ASSERT_TRUE(folder.isValid());
        const QString place = folder.path() + QLatin1Char('/');
        if (c.danglingTo) {
            ASSERT_TRUE(QFile::link(QString::fromLatin1(c.danglingTo), place + QString::fromLatin1(c.existing)));
        } else {
            QFile existing(place + QString::fromLatin1(c.existing));
            ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
            existing.close();
        }
        CMainWindow window;
        RecordingPrompt prompt;
        window.setPrompt(&prompt);
        for (const char* typed : c.typed)
            prompt.AnswerFileName(place + QString::fromLatin1(typed));
        for (const EButton answer : c.answers)
            prompt.AnswerAsk(answer);

        // Returns the file to write, or an empty string when no name was accepted.
        const QString written = window.askScreenShotFile(QStringLiteral("Screen shot: A"));
        EXPECT_EQ(written, c.written ? place + QString::fromLatin1(c.written) : QString());
        const auto questions = prompt.RequestsOf(RecordingPrompt::EKind::kAsk);
        ASSERT_EQ(questions.size(), c.asked.size());
        for (std::size_t i = 0; i < questions.size(); ++i) {
            // The question names the file with ".png" already added, so typing "shot" asks about
            // "shot.png". No is both the default and the Escape button.
            EXPECT_EQ(questions[i].message.text,
                      QString::fromLatin1(c.asked[i]) + QStringLiteral(" already exists.\nDo you want to replace it?"));
            EXPECT_EQ(questions[i].message.defaultButton, EButton::kNo);
            EXPECT_EQ(questions[i].message.escapeButton, EButton::kNo);
        }
        // After a No the dialog opens again on the file refused.
        const auto dialogs = prompt.RequestsOf(RecordingPrompt::EKind::kSaveFile);
        // After a No the dialog reopens on "shot.png". If no second name is queued, it returns
        // empty. "other" is not there, so it gives "other.png" with no question.
        if (!c.answers.empty() && c.answers.back() == EButton::kNo) {
            ASSERT_EQ(dialogs.size(), 2u);
            EXPECT_EQ(dialogs[1].text, place + QStringLiteral("shot.png"));
        }
    }
}

// A screen shot whose file could never be kept is refused in the progress
// window with the reason under "Screen shot failed.": a name that passes
// 255 bytes once ".png" is added, with no question; a read-only file once
// the user said to replace it.
TEST_F(MainWindowOperations, AScreenShotFileThatCanNotBeKeptIsRefusedWithItsReason)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString place = folder.path() + QLatin1Char('/');
    // 252 characters plus ".png" makes 256 bytes, one more than the 255 allowed.
    const QString typedTooLong(252, QLatin1Char('s'));
    {
        QFile locked(place + QStringLiteral("locked.png"));
        ASSERT_TRUE(locked.open(QIODevice::WriteOnly));
        locked.write("kept");
    }
    ASSERT_TRUE(QFile::setPermissions(place + QStringLiteral("locked.png"),
                                      QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther));
    // A folder in the place of "shots.png" is the third failure.
    ASSERT_TRUE(QDir(place).mkdir(QStringLiteral("shots.png")));
    const struct
    {
        QString typed;
        bool asked;
        QString reason;
    } cases[] = {
        {typedTooLong, false,
         QStringLiteral("\"%1.png\" is too long for a file name: 256 bytes, at most 255.").arg(typedTooLong)},
        {QStringLiteral("locked"), true, QStringLiteral("\"locked.png\" is read-only.")},
        // A folder is not something to replace: no question about it.
        {QStringLiteral("shots"), false, QStringLiteral("A folder named \"shots.png\" is in the way.")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed.left(10).toStdString());
        CMainWindow window;
        RecordingPrompt prompt;
        window.setPrompt(&prompt);
        prompt.AnswerFileName(place + c.typed);
        // Yes is queued every time, but only "locked.png", an existing read-only file, draws a
        // question.
        prompt.AnswerAsk(CPrompt::EButton::kYes);
        window.takeScreenShot();
        // Delivers the progress widget's posted events so that its label shows the failure.
        QCoreApplication::sendPostedEvents(window.progressWidget());
        EXPECT_EQ(prompt.RequestsOf(RecordingPrompt::EKind::kAsk).size(), c.asked ? 1u : 0u);
        // The receiver exists but is idle, so the capture was refused rather than run.
        ASSERT_NE(window.screenShotReceiver(), nullptr);
        EXPECT_TRUE(window.screenShotReceiver()->IsIdle());
        EXPECT_TRUE(window.progressWidget()->isVisible());
        const QLabel* label = window.progressWidget()->findChild<QLabel*>();
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(window.progressWidget()->labelText(), QStringLiteral("Screen shot failed.\n") + c.reason);
        // A name too long for the window is shortened there, never the cause.
        EXPECT_TRUE(label->text().startsWith(QStringLiteral("Screen shot failed.\n")));
        // The shown label may shorten a long name, so only the text after the reason's last quote
        // is compared. For the long name that is "\" is too long for a file name: 256 bytes, at
        // most 255."
        EXPECT_TRUE(label->text().endsWith(c.reason.mid(c.reason.lastIndexOf(QLatin1Char('"')))))
            << label->text().toStdString();
        window.progressWidget()->hide();
    }
    // Nothing was written: "locked.png" still holds "kept", the folder lists only its two entries,
    // and "shots.png" stays empty.
    QFile locked(place + QStringLiteral("locked.png"));
    ASSERT_TRUE(locked.open(QIODevice::ReadOnly));
    EXPECT_EQ(locked.readAll(), QByteArray("kept"));
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              (QStringList{QStringLiteral("locked.png"), QStringLiteral("shots.png")}));
    EXPECT_TRUE(QDir(place + QStringLiteral("shots.png")).isEmpty());
}

// MTC input starts enabled. Each kMtcInput event sets the flag to its value != 0, so both 1 and 2
// enable it.
TEST_F(MainWindowOperations, MtcInputEventsSetTheTimecodeWindowsFlag)
{
    CMainWindow window;
    ASSERT_TRUE(window.timecodeWindow()->IsMtcInputEnabled());
    for (const int value : {0, 1, 0, 2}) {
        CProjectEvent event(CProjectEvent::kMtcInput, QStringLiteral("StartMTCInput"), value);
        QCoreApplication::sendEvent(&window, &event);
        EXPECT_EQ(window.timecodeWindow()->IsMtcInputEnabled(), value != 0);
    }
}
