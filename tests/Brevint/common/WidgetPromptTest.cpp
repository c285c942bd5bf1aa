// The real boxes behind the prompt interface, answered by key presses.

#include "Brevint/common/CWidgetPrompt.h"
#include "Brevint/mainwindow/MainWidget.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Once the modal box is up, presses the key on it (the box is looked for
// until it shows, so a slow start only waits longer).
void PressWhenShown(int key)
{
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, [poll, key] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal)
            return;
        poll->stop();
        poll->deleteLater();
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(modal->focusWidget() ? modal->focusWidget() : modal, &press);
    });
    poll->start(10);
}

CPrompt::CMessage YesOrCancel()
{
    CPrompt::CMessage message;
    message.title = "Backup current project";
    message.text = "Attempting to copy current project. Copy version from CF?";
    message.buttons = {CPrompt::EButton::kYes, CPrompt::EButton::kCancel};
    message.defaultButton = CPrompt::EButton::kYes;
    message.escapeButton = CPrompt::EButton::kCancel;
    return message;
}

class WidgetPrompt : public testing::Test
{
protected:
    void SetUp() override { SetMainWidget(&m_main); }
    void TearDown() override { SetMainWidget(nullptr); }

    QWidget m_main;
    CWidgetPrompt m_prompt;
};

} // namespace

TEST_F(WidgetPrompt, ReturnPressesTheDefaultAndEscapeTheEscapeButton)
{
    PressWhenShown(Qt::Key_Return);
    EXPECT_EQ(m_prompt.Ask(YesOrCancel()), CPrompt::EButton::kYes);
    PressWhenShown(Qt::Key_Escape);
    EXPECT_EQ(m_prompt.Ask(YesOrCancel()), CPrompt::EButton::kCancel);

    CPrompt::CMessage cancelFirst = YesOrCancel();
    cancelFirst.defaultButton = CPrompt::EButton::kCancel;
    PressWhenShown(Qt::Key_Return);
    EXPECT_EQ(m_prompt.Ask(cancelFirst), CPrompt::EButton::kCancel);
}

TEST_F(WidgetPrompt, EscapeOnAnOkOnlyBoxAnswersOk)
{
    PressWhenShown(Qt::Key_Escape);
    EXPECT_EQ(m_prompt.Tell(CPrompt::EIcon::kCritical, "Restore project", "There is no CF in mixer"),
              CPrompt::EButton::kOk);
}

TEST_F(WidgetPrompt, ListDialogAnswersOneForOk)
{
    const QStringList lines{"Backup", "     SONG", "to /tmp/"};
    PressWhenShown(Qt::Key_Return);
    EXPECT_EQ(m_prompt.ConfirmList("Backup?", "Are you sure you want to backup these projects?", lines, true), 1);
    PressWhenShown(Qt::Key_Escape);
    EXPECT_EQ(m_prompt.ConfirmList("Backup?", "Are you sure you want to backup these projects?", lines, true), 0);
}

TEST_F(WidgetPrompt, WarningIsModelessAndReturnsAtOnce)
{
    CPrompt::CMessage message;
    message.title = "Warning";
    message.text = "<p>Please update";
    message.richText = true;
    m_prompt.Warn(message);
    QMessageBox* shown = nullptr;
    for (QMessageBox* box : m_main.findChildren<QMessageBox*>())
        shown = box;
    ASSERT_NE(shown, nullptr);
    EXPECT_TRUE(shown->isVisible());
    EXPECT_FALSE(shown->isModal());
    EXPECT_EQ(shown->windowTitle(), "Warning");
    EXPECT_EQ(shown->textFormat(), Qt::RichText);
    shown->close();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(m_main.findChildren<QMessageBox*>().isEmpty()) << "it deletes itself when closed";
}

// A file name longer than any line of a box can hold (an archive's name
// may take 255 bytes) is shown whole, broken over lines, and the cause
// after it too: no line of the box runs out of it. Shorter words, and the
// box's text as such, stay as they were.
TEST_F(WidgetPrompt, ANameNoLineCanHoldIsBrokenOverLinesAndShownWhole)
{
    const QString name = QStringLiteral("Pax") + QString(244, u'p') + QStringLiteral("Tail.opi");
    CPrompt::CMessage message;
    message.icon = CPrompt::EIcon::kCritical;
    message.title = QStringLiteral("Restore project");
    message.text = QStringLiteral("illegal OPI header\n\"%1\": a pax extended header.\nNothing was restored.").arg(name);
    m_prompt.Warn(message);
    QMessageBox* box = nullptr;
    for (QMessageBox* shown : m_main.findChildren<QMessageBox*>())
        box = shown;
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(box));
    const auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    ASSERT_NE(label, nullptr);

    QString shown = label->text();
    shown.remove(QChar(0x200B));
    EXPECT_EQ(shown, message.text) << "every character stays, in its place";
    const QRect room = label->contentsRect();
    const QRect needed = label->fontMetrics().boundingRect(room, Qt::TextWordWrap, label->text());
    EXPECT_LE(needed.width(), room.width()) << "a line runs out of the box";
    EXPECT_LE(needed.height(), room.height()) << "lines are cut off at the bottom";
    EXPECT_LE(box->width(), box->screen()->availableGeometry().width());
    box->close();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    CPrompt::CMessage plain;
    plain.text = QStringLiteral("Overwrite\n     /tmp/archives/Song 1.opi\nand Backup");
    m_prompt.Warn(plain);
    box = nullptr;
    for (QMessageBox* made : m_main.findChildren<QMessageBox*>())
        box = made;
    ASSERT_NE(box, nullptr);
    label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), plain.text) << "a word a line holds is left as it is";
    box->close();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// While a window-modal window (the firmware window, the preferences, a
// progress window) is shown over the main widget, a box owned by the main
// widget would take no key: the boxes then have none, and Return reaches
// them as the window system delivers it.
TEST_F(WidgetPrompt, BoxesRaisedWhileAWindowModalWindowIsShownTakeReturn)
{
    m_main.show();
    QWidget modal(&m_main, Qt::Dialog);
    modal.setWindowModality(Qt::WindowModal);
    modal.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&modal));

    CPrompt::CMessage warning;
    warning.title = QStringLiteral("Warning");
    warning.text = QStringLiteral("Modeless");
    m_prompt.Warn(warning);
    QMessageBox* box = nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* shown = qobject_cast<QMessageBox*>(widget); shown && shown->text() == warning.text)
            box = shown;
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->parentWidget(), nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(box));
    QTest::keyClick(box->windowHandle(), Qt::Key_Return);
    EXPECT_FALSE(box->isVisible());

    // A modal question: asked and answered while the window stays open.
    QWidget* asked = nullptr;
    QTimer::singleShot(0, [&] {
        (void)QTest::qWaitFor([] { return qobject_cast<QMessageBox*>(QApplication::activeModalWidget()) != nullptr; });
        asked = QApplication::activeModalWidget();
        if (!asked)
            return;
        (void)QTest::qWaitForWindowExposed(asked);
        QTest::keyClick(asked->windowHandle(), Qt::Key_Return);
    });
    // Should Return not arrive, the box is closed (Cancel) instead of hanging.
    QTimer giveUp;
    giveUp.setSingleShot(true);
    QObject::connect(&giveUp, &QTimer::timeout, [] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
            box->reject();
    });
    giveUp.start(20'000);
    EXPECT_EQ(m_prompt.Ask(YesOrCancel()), CPrompt::EButton::kYes);
    ASSERT_NE(asked, nullptr);
    EXPECT_TRUE(modal.isVisible());
}
