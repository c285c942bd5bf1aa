#include "Brevint/cardlist/CEditMemoDialog.h"

#include "Brevint/common/CWidgetPrompt.h"
#include "projects/CardMemo.h"

#include <QKeyEvent>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

#include <algorithm>

namespace
{
// The line end most of the text's line breaks use (CR LF, LF or a lone CR, as
// the editor reads each as one break); on a tie the first break's; LF when
// the text has none.
QString LineEndOf(const QString& text)
{
    const QString ends[] = {QStringLiteral("\r\n"), QStringLiteral("\n"), QStringLiteral("\r")};
    int counts[3] = {0, 0, 0};
    int first = -1;
    for (qsizetype i = 0; i < text.size(); ++i) {
        int kind = -1;
        if (text.at(i) == QLatin1Char('\r'))
            kind = i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n') ? 0 : 2;
        else if (text.at(i) == QLatin1Char('\n'))
            kind = 1;
        if (kind < 0)
            continue;
        if (kind == 0)
            ++i;
        ++counts[kind];
        if (first < 0)
            first = kind;
    }
    if (first < 0)
        return ends[1];
    int most = first;
    for (int kind = 0; kind < 3; ++kind)
        if (counts[kind] > counts[most])
            most = kind;
    return ends[most];
}
} // namespace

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

// Nothing leaves the dialog that the memo would not keep as it is, and the
// dialog never closes on a text that was not saved: the user is told why and
// has the text still in the editor.
void CEditMemoDialog::accept()
{
    // A memo left as it was is neither judged nor saved: it stays the bytes
    // it was, which StoredMemoText need not give back (one LF among CR LFs).
    if (!IsMemoChanged()) {
        QDialog::accept();
        return;
    }
    // Judged as it would be stored: a CR LF is two bytes of the memo.
    const QString stored = StoredMemoText();
    QString refusal = CardMemo::Refusal(stored);
    if (refusal.isEmpty() && m_save)
        refusal = m_save(stored);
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
    m_shownText = MemoText();
    m_lineEnd = LineEndOf(text);
}

// Against what the editor made of the memo, not the memo itself: the editor
// reads every kind of line end as one break.
bool CEditMemoDialog::IsMemoChanged() const { return MemoText() != m_shownText; }

QString CEditMemoDialog::StoredMemoText() const
{
    QString text = MemoText();
    if (m_lineEnd != QLatin1String("\n"))
        text.replace(QLatin1Char('\n'), m_lineEnd);
    return text;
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
