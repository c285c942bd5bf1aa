#include "Brevint/cardlist/CEditMemoDialog.h"

#include "Brevint/common/CWidgetPrompt.h"
#include "projects/CardMemo.h"

#include <QKeyEvent>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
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

CEditMemoDialog::~CEditMemoDialog() = default;

void CEditMemoDialog::SetPrompt(CPrompt* prompt, const QString& title)
{
    m_prompt = prompt;
    m_title = title;
}

CPrompt& CEditMemoDialog::prompt()
{
    if (m_prompt)
        return *m_prompt;
    if (!m_ownPrompt)
        m_ownPrompt = std::make_unique<CWidgetPrompt>();
    return *m_ownPrompt;
}

// Nothing leaves the dialog that the memo would not keep as it is: the user
// is told why and changes the text still in the editor.
void CEditMemoDialog::accept()
{
    const QString refusal = CardMemo::Refusal(MemoText());
    if (!refusal.isEmpty()) {
        prompt().Tell(CPrompt::EIcon::kWarning, m_title, refusal);
        memoEdit->setFocus();
        return;
    }
    QDialog::accept();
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

// The text as typed: toPlainText would give a no-break space back as a plain
// one. The editor's own line and paragraph breaks are line feeds.
QString CEditMemoDialog::MemoText() const
{
    QString text = memoEdit->document()->toRawText();
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    text.replace(QChar::LineSeparator, QLatin1Char('\n'));
    return text;
}

// The mark is an extra selection, not a change of the document: it stays out
// of the undo history and never fires textChanged again.
void CEditMemoDialog::HilightLCDVisibleText()
{
    QTextCursor visible(memoEdit->document());
    visible.movePosition(QTextCursor::Start);
    // A line break counts as one position; the move stops at the end of the text.
    for (int i = 0; i < kLCDVisibleCharacters; ++i)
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
