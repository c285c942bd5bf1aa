/*
 * Tests the project confirmation dialog: its question, its list of project names kept in the given
 * order, its fixed size, which button Enter triggers, how OK, Cancel, Escape and closing set the
 * result, and where it is placed over the main widget. Every dialog is built on the fixture's
 * parent widget. The fixture's TearDown clears the main widget after every test.
 */
#include "Brevint/cardlist/CDeleteDialog.h"
#include "Brevint/mainwindow/MainWidget.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <memory>

namespace
{
// Matches the exact label, mnemonic ampersand included, and returns nullptr when no button has
// that text; the tests call the result directly, so a renamed label crashes rather than fails.
QPushButton* Button(QDialog& dialog, const QString& text)
{
    for (QPushButton* button : dialog.findChildren<QPushButton*>())
        if (button->text() == text)
            return button;
    return nullptr;
}

// Sends only a key press, with no release, and delivers it synchronously, so the dialog has
// reacted by the time this returns.
void PressKey(QWidget& widget, int key)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(&widget, &press);
}

class DeleteDialogTest : public testing::Test
{
protected:
    // The centring test registers a widget that lives only on its stack; clearing the registration
    // after each test keeps later tests from seeing a destroyed widget.
    void TearDown() override { SetMainWidget(nullptr); }

    QWidget m_parent;
};
} // namespace

TEST_F(DeleteDialogTest, ShowsTheQuestionAndTheNamesInTheirOrder)
{
    // The names are not in sorted order, so the loop below proves the list keeps the caller's
    // order rather than sorting.
    const QStringList names = {QStringLiteral("Song B"), QStringLiteral("Song A"), QStringLiteral("Live 2026")};
    CDeleteDialog dialog(&m_parent, QStringLiteral("Delete?"),
                         QStringLiteral("Are you sure you want to delete these projects?"), names, false);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Delete?"));
    EXPECT_TRUE(dialog.isModal());
    ASSERT_NE(dialog.findChild<QLabel*>(), nullptr);
    EXPECT_EQ(dialog.findChild<QLabel*>()->text(), QStringLiteral("Are you sure you want to delete these projects?"));

    auto* list = dialog.findChild<QTreeWidget*>();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->headerItem()->text(0), QStringLiteral("Project Name"));
    EXPECT_EQ(list->columnCount(), 1);
    EXPECT_EQ(list->selectionMode(), QAbstractItemView::NoSelection);
    ASSERT_EQ(list->topLevelItemCount(), 3);
    for (int i = 0; i < names.size(); ++i) {
        EXPECT_EQ(list->topLevelItem(i)->text(0), names[i]);
        // Each row is also made unselectable on top of the list's NoSelection mode, so neither the
        // mouse nor the keyboard can mark a row.
        EXPECT_FALSE(list->topLevelItem(i)->flags() & Qt::ItemIsSelectable);
    }
    EXPECT_GE(list->minimumHeight(), 180);
    EXPECT_NE(dialog.findChild<QLayout*>(QStringLiteral("MainLayout")), nullptr);
    EXPECT_NE(dialog.findChild<QLayout*>(QStringLiteral("ButtonLayout")), nullptr);
    EXPECT_EQ(Button(dialog, QStringLiteral("&OK"))->size(), QSize(80, 30));
    EXPECT_EQ(Button(dialog, QStringLiteral("&Cancel"))->size(), QSize(80, 30));
}

TEST_F(DeleteDialogTest, HasAFixedSizeEqualToItsSizeHint)
{
    CDeleteDialog dialog(&m_parent, QStringLiteral("Restore?"), QStringLiteral("Restore these?"), {}, true);
    // Equal minimum and maximum sizes mean the user cannot resize the dialog; an empty list is
    // used here.
    EXPECT_EQ(dialog.minimumSize(), dialog.maximumSize());
    EXPECT_EQ(dialog.size(), dialog.sizeHint());
}

TEST_F(DeleteDialogTest, EnterAnswersWithTheDefaultButton)
{
    struct
    {
        bool okIsDefault;
        int expected;
    } cases[] = {{false, QDialog::Rejected}, {true, QDialog::Accepted}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.okIsDefault);
        for (int key : {int(Qt::Key_Return), int(Qt::Key_Enter)}) {
            CDeleteDialog dialog(&m_parent, QStringLiteral("Backup?"), QStringLiteral("Back up?"),
                                 {QStringLiteral("One")}, c.okIsDefault);
            EXPECT_EQ(Button(dialog, QStringLiteral("&OK"))->isDefault(), c.okIsDefault);
            EXPECT_EQ(Button(dialog, QStringLiteral("&Cancel"))->isDefault(), !c.okIsDefault);
            dialog.open();
            // Sets a value that is neither Accepted nor Rejected, so a result of Rejected (0) can
            // only come from the key press.
            dialog.setResult(-1);
            PressKey(dialog, key);
            EXPECT_EQ(dialog.result(), c.expected);
            EXPECT_FALSE(dialog.isVisible());
        }
    }
}

TEST_F(DeleteDialogTest, ButtonsEscapeAndClosingAnswer)
{
    const QStringList none; // an empty list still gives working buttons
    {
        CDeleteDialog dialog(&m_parent, QStringLiteral("Delete?"), QStringLiteral("Sure?"), none, false);
        dialog.open();
        Button(dialog, QStringLiteral("&OK"))->click();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(dialog.findChild<QTreeWidget*>()->topLevelItemCount(), 0);
    }
    {
        CDeleteDialog dialog(&m_parent, QStringLiteral("Delete?"), QStringLiteral("Sure?"), none, true);
        dialog.open();
        Button(dialog, QStringLiteral("&Cancel"))->click();
        EXPECT_EQ(dialog.result(), QDialog::Rejected);
    }
    {
        CDeleteDialog dialog(&m_parent, QStringLiteral("Delete?"), QStringLiteral("Sure?"), none, true);
        dialog.open();
        dialog.setResult(-1);
        PressKey(dialog, Qt::Key_Escape);
        EXPECT_EQ(dialog.result(), QDialog::Rejected);
    }
    {
        CDeleteDialog dialog(&m_parent, QStringLiteral("Delete?"), QStringLiteral("Sure?"), none, true);
        dialog.open();
        dialog.setResult(-1);
        // Closing goes through the close event, and the dialog answers it as a rejection; the -1
        // set just before rules out a stale result.
        dialog.close();
        EXPECT_EQ(dialog.result(), QDialog::Rejected);
    }
}

TEST_F(DeleteDialogTest, IsCentredOverTheMainWidget)
{
    QWidget main;
    // The odd sizes make halving round down, so the expected position catches an off-by-one: 801 /
    // 2 is 400, giving x = 101 + 400 - width / 2.
    main.setGeometry(101, 203, 801, 603);
    SetMainWidget(&main);
    CDeleteDialog dialog(&m_parent, QStringLiteral("Delete?"), QStringLiteral("Sure?"), {QStringLiteral("x")}, false);
    EXPECT_EQ(dialog.x(), main.x() + main.width() / 2 - dialog.width() / 2);
    EXPECT_EQ(dialog.y(), main.y() + main.height() / 2 - dialog.height() / 2);
}
