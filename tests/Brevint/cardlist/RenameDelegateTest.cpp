/*
 * Tests the rename delegate on a two-column tree widget. The fixture builds a shown tree with a
 * root and one child row that allows renaming. Each test starts a rename on that row, finds the
 * QLineEdit the delegate puts in the viewport and drives it with simulated keys. Commits are
 * observed through a QSignalSpy on itemRenamed, whose three arguments are the item, the column and
 * the new text. Press flushes queued and deferred-delete events after each key, so the commit and
 * the removal of the closed editor are both done before the next check.
 */
#include "Brevint/cardlist/CCFListViewItem.h"
#include "Brevint/cardlist/CRenameDelegate.h"

#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace
{
// A shown list with one renamable row under a root and the rename delegate.
class RenameDelegateTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_list.setColumnCount(2);
        // With no edit triggers, clicks and focus changes made by the tests cannot open an editor
        // on their own, so only startRename opens one.
        m_list.setEditTriggers(QAbstractItemView::NoEditTriggers);
        m_delegate = new CRenameDelegate(&m_list);
        m_root = new CCFListViewItem(&m_list);
        m_root->setText(0, QStringLiteral("VR-2200 [VRCARD]"));
        m_row = new CCFListViewItem(m_root);
        m_row->setText(0, QStringLiteral("Session"));
        m_row->setRenameEnabled(true);
        // Expanding and showing the list gives the child row a place in the viewport, which is
        // where Editor looks for the line edit.
        m_list.expandAll();
        m_list.show();
    }

    // The delegate commits a Return queued.
    static void Press(QLineEdit* editor, Qt::Key key)
    {
        QTest::keyClick(editor, key);
        // Runs the queued commit, so the spy and the row text are up to date when Press returns.
        QCoreApplication::processEvents();
        // A closed editor is deleted later; the next lookup must not find it.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Returns the first line edit under the viewport, or null when no rename editor is open.
    QLineEdit* Editor() const { return m_list.viewport()->findChild<QLineEdit*>(); }

    QLineEdit* StartRename()
    {
        m_row->startRename(0);
        QLineEdit* editor = Editor();
        // The editor gets focus so that typed keys reach it and a later focus change away from it
        // can be tested.
        if (editor)
            editor->setFocus();
        return editor;
    }

    QTreeWidget m_list;
    CRenameDelegate* m_delegate = nullptr;
    CCFListViewItem* m_root = nullptr;
    CCFListViewItem* m_row = nullptr;
};
} // namespace

TEST_F(RenameDelegateTest, EditorAdmitsOneOrMoreCharactersOutsideTheReservedOnes)
{
    QLineEdit* editor = StartRename();
    ASSERT_NE(editor, nullptr);
    const QValidator* validator = editor->validator();
    ASSERT_NE(validator, nullptr);
    const struct
    {
        const char* text;
        bool acceptable;
    } cases[] = {
        {"Live 2007", true},   {"a", true},         {"caf\xe9", true},  {"", false},
        {"a\\b", false},       {"a/b", false},     {"a:b", false},    {"a*b", false},
        {"a?b", false},        {"a\"b", false},    {"a<b", false},    {"a>b", false},
        {"a|b", false},        {"  ", true},       {"..", true},
    };
    // Each text is validated whole with the cursor at 0; any result other than Acceptable, such as
    // Intermediate, counts as rejected. So the empty text and every text holding one of the nine
    // reserved characters must be rejected, while blanks or dots alone pass.
    for (const auto& c : cases) {
        // fromLatin1 turns the byte above 127 in the third case into a single non-ASCII character
        // instead of invalid UTF-8.
        QString text = QString::fromLatin1(c.text);
        int position = 0;
        EXPECT_EQ(validator->validate(text, position) == QValidator::Acceptable, c.acceptable) << c.text;
    }
}

TEST_F(RenameDelegateTest, TypedReservedCharactersNeverReachTheEditor)
{
    QLineEdit* editor = StartRename();
    ASSERT_NE(editor, nullptr);
    editor->clear();
    // Each reserved character is typed as its own key and refused by the validator, so only the A
    // and the B around them remain.
    QTest::keyClicks(editor, QStringLiteral("A\\/:*?\"<>|B"));
    EXPECT_EQ(editor->text(), QStringLiteral("AB"));
}

TEST_F(RenameDelegateTest, ReturnCommitsTheTextAndReportsItOnce)
{
    QSignalSpy renamed(m_delegate, &CRenameDelegate::itemRenamed);
    QLineEdit* editor = StartRename();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->text(), QStringLiteral("Session"));
    editor->selectAll();
    QTest::keyClicks(editor, QStringLiteral("Take 2"));
    Press(editor, Qt::Key_Return);

    // Exactly one report, so the commit must not also be reported again when the editor closes.
    ASSERT_EQ(renamed.count(), 1);
    EXPECT_EQ(renamed[0][0].value<QTreeWidgetItem*>(), m_row);
    EXPECT_EQ(renamed[0][1].toInt(), 0);
    EXPECT_EQ(renamed[0][2].toString(), QStringLiteral("Take 2"));
    EXPECT_EQ(m_row->text(0), QStringLiteral("Take 2"));
}

TEST_F(RenameDelegateTest, UnchangedTextIsReportedToo)
{
    QSignalSpy renamed(m_delegate, &CRenameDelegate::itemRenamed);
    QLineEdit* editor = StartRename();
    ASSERT_NE(editor, nullptr);
    // Return with the text untouched still commits and reports the old name.
    Press(editor, Qt::Key_Return);
    ASSERT_EQ(renamed.count(), 1);
    EXPECT_EQ(renamed[0][2].toString(), QStringLiteral("Session"));
}

TEST_F(RenameDelegateTest, EscapeAndAnEmptyTextReportNothingAndKeepTheName)
{
    QSignalSpy renamed(m_delegate, &CRenameDelegate::itemRenamed);
    QLineEdit* editor = StartRename();
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    QTest::keyClicks(editor, QStringLiteral("Other"));
    Press(editor, Qt::Key_Escape);
    EXPECT_EQ(renamed.count(), 0);
    EXPECT_EQ(m_row->text(0), QStringLiteral("Session"));

    editor = StartRename();
    ASSERT_NE(editor, nullptr);
    editor->clear();
    // An empty text is not Acceptable, so this Return must not commit it.
    Press(editor, Qt::Key_Return);
    // Leaving the edit by moving the focus away does not commit it either.
    m_list.setFocus();
    m_list.closePersistentEditor(m_row, 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(renamed.count(), 0);
    EXPECT_EQ(m_row->text(0), QStringLiteral("Session"));
}

TEST_F(RenameDelegateTest, OnlyRowsWithRenamingEnabledOpenAnEditor)
{
    // The root never had renaming enabled, and the row has it turned off below; neither may open
    // an editor.
    m_root->startRename(0);
    EXPECT_EQ(Editor(), nullptr);
    m_row->setRenameEnabled(false);
    m_row->startRename(0);
    EXPECT_EQ(Editor(), nullptr);
}
