#include "Brevint/cardlist/CEditMemoDialog.h"

#include <QKeyEvent>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextEdit>

CEditMemoDialog::CEditMemoDialog(QWidget* parent)
    : QDialog(parent)
{
    setupUi(this);
    connect(memoEdit, &QTextEdit::textChanged, this, &CEditMemoDialog::HilightLCDVisibleText);
    // Tab moves on to the buttons, as in every other dialog: a memo has no
    // use for a tab. Return keeps its line break; Ctrl+Return accepts.
    memoEdit->setTabChangesFocus(true);
    memoEdit->installEventFilter(this);
}

bool CEditMemoDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == memoEdit && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<const QKeyEvent*>(event);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
            (key->modifiers() & ~Qt::KeypadModifier) == Qt::ControlModifier) {
            accept();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void CEditMemoDialog::SetMemoText(const QString& text)
{
    memoEdit->setPlainText(text);
    memoEdit->moveCursor(QTextCursor::End, QTextCursor::MoveAnchor);
}

QString CEditMemoDialog::MemoText() const
{
    return memoEdit->toPlainText();
}

// The mark is an extra selection, not a change of the document: it stays out
// of the undo history and never fires textChanged again.
void CEditMemoDialog::HilightLCDVisibleText()
{
    QTextCursor visible(memoEdit->document());
    visible.movePosition(QTextCursor::Start);
    // A line break counts as one position; the move stops at the end of the text.
    for (int i = 0; i < LCDVisibleCharacters; ++i)
        if (!visible.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor))
            break;

    QList<QTextEdit::ExtraSelection> marks;
    if (visible.hasSelection()) {
        QTextEdit::ExtraSelection mark;
        mark.cursor = visible;
        mark.format.setUnderlineStyle(QTextCharFormat::DotLine);
        marks.append(mark);
    }
    memoEdit->setExtraSelections(marks);
}
