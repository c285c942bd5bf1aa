/*
 * Tests the memo editor dialog: its form layout, the dotted mark over the first sixteen positions,
 * typing, undo and pasting, the keys and buttons that close it, and the byte limit checked at OK.
 * MarkOf reads the mark from the editor's extra selections, which sit over the text and are not
 * part of the document. Tests that need a running event loop schedule their typing with a
 * zero-delay timer and then call exec. Each such lambda must end the dialog, or exec would not
 * return.
 */
#include "Brevint/cardlist/CEditMemoDialog.h"
#include "projects/CardMemo.h"

#include <QApplication>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QMimeData>
#include <QPushButton>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>
#include <QtTest/QTest>

#include "tests/support/RecordingPrompt.h"
#include "tests/support/widgets/MemoTextCases.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
// The defaults of -1 mean "no mark", matching what MarkOf returns when the editor has no extra
// selection.
struct Mark
{
    int start = -1;
    int end = -1;
};

// The one dotted mark of the memo; start -1 when there is none.
Mark MarkOf(const CEditMemoDialog& dialog)
{
    const QList<QTextEdit::ExtraSelection> marks = dialog.memoEdit->extraSelections();
    if (marks.isEmpty())
        return {};
    // EXPECT rather than ASSERT because the helper returns a value; a second selection is reported
    // but the first is still returned.
    EXPECT_EQ(marks.size(), 1);
    EXPECT_EQ(marks.front().format.underlineStyle(), QTextCharFormat::DotLine);
    return {marks.front().cursor.selectionStart(), marks.front().cursor.selectionEnd()};
}

class EditMemoDialogTest : public testing::Test
{
protected:
    QWidget m_parent;
    // Declared after m_parent, so it is destroyed first and the parent never deletes it a second
    // time as one of its children.
    CEditMemoDialog m_dialog{&m_parent};
};
} // namespace

TEST_F(EditMemoDialogTest, FormHasItsNamesTitleSizeAndButtons)
{
    EXPECT_EQ(m_dialog.objectName(), QStringLiteral("EditMemoDialog"));
    EXPECT_EQ(m_dialog.windowTitle(), QStringLiteral("Edit Project Memo"));
    EXPECT_GE(m_dialog.width(), 396);
    EXPECT_GE(m_dialog.height(), 212);
    EXPECT_EQ(m_dialog.parentWidget(), &m_parent);

    ASSERT_EQ(m_dialog.layout(), m_dialog.vboxLayout);
    EXPECT_EQ(m_dialog.vboxLayout->objectName(), QStringLiteral("vboxLayout"));
    EXPECT_EQ(m_dialog.vboxLayout->spacing(), 6);
    EXPECT_EQ(m_dialog.vboxLayout->contentsMargins(), QMargins(9, 9, 9, 9));
    ASSERT_EQ(m_dialog.vboxLayout->count(), 2);
    EXPECT_EQ(m_dialog.vboxLayout->itemAt(0)->widget(), m_dialog.memoEdit);
    EXPECT_EQ(m_dialog.vboxLayout->itemAt(1)->widget(), m_dialog.buttonBox);

    EXPECT_EQ(m_dialog.memoEdit->objectName(), QStringLiteral("memoEdit"));
    EXPECT_FALSE(m_dialog.memoEdit->acceptRichText());
    EXPECT_EQ(m_dialog.buttonBox->objectName(), QStringLiteral("buttonBox"));
    EXPECT_EQ(m_dialog.buttonBox->orientation(), Qt::Horizontal);
    EXPECT_EQ(m_dialog.buttonBox->standardButtons(), QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
}

TEST_F(EditMemoDialogTest, MarksTheFirstSixteenPositions)
{
    struct Case
    {
        QString text;
        Mark mark;
    };
    // From the top: an empty memo gets no mark; a short one is marked whole; seventeen characters
    // are cut to sixteen; a line break counts as a position; fifteen characters are marked whole.
    const Case cases[] = {
        {QString(), {}},
        {QStringLiteral("Hello"), {0, 5}},
        {QStringLiteral("0123456789abcdefg"), {0, 16}},
        // The line break is one of the sixteen.
        {QStringLiteral("ab\ncdefghijklmnopqrs"), {0, 16}},
        {QStringLiteral("0123456789abcde"), {0, 15}},
    };
    for (const Case& c : cases) {
        m_dialog.SetMemoText(c.text);
        const Mark mark = MarkOf(m_dialog);
        EXPECT_EQ(mark.start, c.mark.start) << c.text.toStdString();
        EXPECT_EQ(mark.end, c.mark.end) << c.text.toStdString();
        EXPECT_EQ(m_dialog.MemoText(), c.text);
        // After setting the text, the cursor sits at the end with nothing selected, whatever the
        // mark covers.
        EXPECT_EQ(m_dialog.memoEdit->textCursor().position(), c.text.size());
        EXPECT_FALSE(m_dialog.memoEdit->textCursor().hasSelection());
    }
}

TEST_F(EditMemoDialogTest, TypingMovesTheMarkKeepsTheCursorAndCanBeUndone)
{
    m_dialog.SetMemoText(QStringLiteral("0123456789abcdef"));
    EXPECT_EQ(MarkOf(m_dialog).end, 16);
    // Typed while the dialog runs, as the user would.
    QTimer::singleShot(0, &m_dialog, [this] {
        QTest::keyClicks(m_dialog.memoEdit, QStringLiteral("g"));
        EXPECT_EQ(m_dialog.MemoText(), QStringLiteral("0123456789abcdefg"));
        EXPECT_EQ(MarkOf(m_dialog).end, 16);
        EXPECT_EQ(m_dialog.memoEdit->textCursor().position(), 17);

        // Deleting at the start keeps the mark over the first sixteen.
        QTextCursor cursor = m_dialog.memoEdit->textCursor();
        cursor.setPosition(2);
        m_dialog.memoEdit->setTextCursor(cursor);
        // Two backspaces from position 2 remove "01". That leaves "23456789abcdefg", fifteen
        // characters, so the mark shrinks to end at 15 and the cursor ends at 0.
        QTest::keyClick(m_dialog.memoEdit, Qt::Key_Backspace);
        QTest::keyClick(m_dialog.memoEdit, Qt::Key_Backspace);
        EXPECT_EQ(m_dialog.MemoText(), QStringLiteral("23456789abcdefg"));
        EXPECT_EQ(MarkOf(m_dialog).end, 15);
        EXPECT_EQ(m_dialog.memoEdit->textCursor().position(), 0);
        EXPECT_FALSE(m_dialog.memoEdit->textCursor().hasSelection());

        // The mark is not in the document, so undo takes back only the typing.
        QTest::keyClick(m_dialog.memoEdit, Qt::Key_Z, Qt::ControlModifier);
        QTest::keyClick(m_dialog.memoEdit, Qt::Key_Z, Qt::ControlModifier);
        QTest::keyClick(m_dialog.memoEdit, Qt::Key_Z, Qt::ControlModifier);
        // Three undos take back the two backspaces and the typed "g"; the mark follows the
        // restored text back to 16.
        EXPECT_EQ(m_dialog.MemoText(), QStringLiteral("0123456789abcdef"));
        EXPECT_EQ(MarkOf(m_dialog).end, 16);
        m_dialog.reject();
    });
    m_dialog.exec();
}

TEST_F(EditMemoDialogTest, PastedRichTextArrivesPlain)
{
    m_dialog.SetMemoText(QString());
    // The clipboard takes ownership of the mime data. Both HTML and plain text are offered, so the
    // result shows which of the two the editor chose.
    auto* rich = new QMimeData;
    rich->setHtml(QStringLiteral("<b>Bold</b> <span style=\"color:red\">red</span>"));
    rich->setText(QStringLiteral("Bold red"));
    QApplication::clipboard()->setMimeData(rich);
    m_dialog.memoEdit->paste();

    EXPECT_EQ(m_dialog.MemoText(), QStringLiteral("Bold red"));
    // The bold weight and the red colour of the HTML must not reach the document.
    EXPECT_FALSE(m_dialog.memoEdit->toHtml().contains(QStringLiteral("font-weight:700")));
    EXPECT_FALSE(m_dialog.memoEdit->toHtml().contains(QStringLiteral("#ff0000")));
    // The eight pasted characters are all under the mark.
    EXPECT_EQ(MarkOf(m_dialog).end, 8);
}

TEST_F(EditMemoDialogTest, OkAcceptsCancelAndEscapeReject)
{
    enum Answer
    {
        kOk,
        kCancel,
        kEscape
    };
    const std::pair<Answer, int> cases[] = {
        {kOk, QDialog::Accepted}, {kCancel, QDialog::Rejected}, {kEscape, QDialog::Rejected}};
    // A new dialog for each case. The typed text stays readable after the dialog closes, whichever
    // way it was closed.
    for (const auto& [answer, result] : cases) {
        CEditMemoDialog dialog(&m_parent);
        dialog.SetMemoText(QStringLiteral("Take 3 vocals"));
        QTimer::singleShot(0, &dialog, [&dialog, answer] {
            QTest::keyClicks(dialog.memoEdit, QStringLiteral(" ok"));
            if (answer == kOk)
                dialog.buttonBox->button(QDialogButtonBox::Ok)->click();
            else if (answer == kCancel)
                dialog.buttonBox->button(QDialogButtonBox::Cancel)->click();
            else
                QTest::keyClick(&dialog, Qt::Key_Escape);
        });
        EXPECT_EQ(dialog.exec(), result);
        EXPECT_EQ(dialog.MemoText(), QStringLiteral("Take 3 vocals ok"));
    }
}

// Keys typed in the memo: Tab moves on to the buttons instead of entering a
// tab, Return breaks the line, and Ctrl+Return accepts with the text typed.
TEST_F(EditMemoDialogTest, TabMovesOnAndCtrlReturnAccepts)
{
    CEditMemoDialog dialog(&m_parent);
    dialog.SetMemoText(QStringLiteral("Take 3"));
    QTimer::singleShot(0, &dialog, [&dialog] {
        dialog.memoEdit->setFocus();
        QTest::keyClick(dialog.memoEdit, Qt::Key_Return);
        QTest::keyClicks(dialog.memoEdit, QStringLiteral("vocals"));
        // Tab moves focus away instead of inserting a tab. Focus is then put back so that
        // Ctrl+Return reaches the editor.
        QTest::keyClick(dialog.memoEdit, Qt::Key_Tab);
        EXPECT_FALSE(dialog.memoEdit->hasFocus());
        dialog.memoEdit->setFocus();
        QTest::keyClick(dialog.memoEdit, Qt::Key_Return, Qt::ControlModifier);
    });
    // The plain Return earlier broke the line, while Ctrl+Return closed the dialog with Accepted,
    // giving "Take 3\nvocals".
    EXPECT_EQ(dialog.exec(), QDialog::Accepted);
    EXPECT_EQ(dialog.MemoText(), QStringLiteral("Take 3\nvocals"));
}

// Typing and taking it back again leaves the memo unchanged; a memo of CR LF
// lines is judged at OK as it would be stored, two bytes for each break.
TEST_F(EditMemoDialogTest, ChangesAndTheLimitCountTheMemoAsStored)
{
    m_dialog.SetMemoText(QStringLiteral("Take 3\r\nvocals"));
    // Setting text does not count as a change; typing "!" and erasing it brings the content back
    // to equal, so the changed state compares text rather than tracking edits.
    EXPECT_FALSE(m_dialog.IsMemoChanged());
    QTest::keyClicks(m_dialog.memoEdit, QStringLiteral("!"));
    EXPECT_TRUE(m_dialog.IsMemoChanged());
    QTest::keyClick(m_dialog.memoEdit, Qt::Key_Backspace);
    EXPECT_FALSE(m_dialog.IsMemoChanged());

    RecordingPrompt prompt;
    m_dialog.SetPrompt(&prompt, QStringLiteral("Edit Memo"));
    // 65,535 bytes stored, 43,690 characters in the editor.
    m_dialog.SetMemoText(QStringLiteral("a\r\n").repeated(CardMemo::kMaxBytes / 3));
    const struct
    {
        const char* typed;
        bool refused;
    } cases[] = {{"b", false}, {"c", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        prompt.Clear();
        // Resetting to Rejected before each accept means a refused OK leaves Rejected, not the
        // Accepted left over from the case before.
        m_dialog.setResult(QDialog::Rejected);
        m_dialog.memoEdit->insertPlainText(QString::fromLatin1(c.typed));
        m_dialog.accept();
        EXPECT_EQ(m_dialog.result(), c.refused ? QDialog::Rejected : QDialog::Accepted);
        EXPECT_EQ(prompt.Requests().size(), c.refused ? 1u : 0u);
    }
    // Only the refused "c" asked the user anything, since the prompt was cleared before each case.
    ASSERT_EQ(prompt.Requests().size(), 1u);
    EXPECT_EQ(prompt.Requests()[0].message.text,
              QStringLiteral("The memo is longer than a mixer can hold: 65537 characters, at most 65536.\n"
                             "Change the memo, then press OK again."));
}

// A memo left as it was closes with OK unjudged and unsaved, even one that
// would be a byte too long written again with one line end throughout; once
// changed it is judged as it would be stored.
TEST_F(EditMemoDialogTest, AnUnchangedMemoIsNeitherJudgedNorSaved)
{
    RecordingPrompt prompt;
    m_dialog.SetPrompt(&prompt, QStringLiteral("Edit Memo"));
    int saves = 0;
    // The counter shows whether OK ever reaches the save callback.
    m_dialog.SetSave([&saves](const QString&) {
        ++saves;
        return QString();
    });
    // The memo is loaded once, and the three edits below build on one another.
    m_dialog.SetMemoText(QString::fromLatin1(MixedMemoAtTheLimit()));
    const struct
    {
        const char* name;
        std::function<void()> edit;
        bool refused;
    } cases[] = {
        {"unchanged", [] {}, false},
        {"one character typed", [this] { m_dialog.memoEdit->insertPlainText(QStringLiteral("!")); }, true},
        {"and taken back", [this] { QTest::keyClick(m_dialog.memoEdit, Qt::Key_Backspace); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        prompt.Clear();
        m_dialog.setResult(QDialog::Rejected);
        // The cases build on one another: the second types "!", and the third erases it, returning
        // the memo to its loaded text.
        c.edit();
        m_dialog.accept();
        EXPECT_EQ(m_dialog.result(), c.refused ? QDialog::Rejected : QDialog::Accepted);
        // ASSERT, so the message below is read only when there is one.
        ASSERT_EQ(prompt.Requests().size(), c.refused ? 1u : 0u);
        if (c.refused) {
            EXPECT_EQ(prompt.Requests()[0].message.text,
                      QStringLiteral("The memo is longer than a mixer can hold: 65538 characters, at most 65536.\n"
                                     "Change the memo, then press OK again."));
        }
    }
    // Neither the unchanged OKs nor the refused one reach the save callback.
    EXPECT_EQ(saves, 0);
}
