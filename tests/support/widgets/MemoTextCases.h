#pragma once

#include "Brevint/cardlist/CEditMemoDialog.h"
#include "projects/CardMemo.h"
#include "tests/support/widgets/ModalDialogAnswer.h"

#include <QByteArray>
#include <QString>
#include <QTextEdit>

#include <vector>

// Memos typed into the memo editor, with what a mixer's memo keeps of them:
// the 8-bit bytes written, or the refusal the editor gives at OK.
struct CMemoTextCase
{
    const char* name;
    QString typed;
    QByteArray stored; // when accepted
    QString refusal;   // empty when accepted
};

inline std::vector<CMemoTextCase> MemoTextCases()
{
    const QString again = QStringLiteral("\nChange the memo, then press OK again.");
    const qint64 most = CardMemo::kMaxBytes;
    // Every printable 8-bit character, the no-break space (0xA0) among them.
    QString printable;
    QByteArray printableBytes;
    for (int c = 0x20; c <= 0xFF; ++c)
        if (c < 0x7F || c >= 0xA0) {
            printable += QChar(c);
            printableBytes += static_cast<char>(c);
        }
    return {
        {"Accents", QString::fromUtf8("Donn\xC3\xA9" "es \xC3\xA9t\xC3\xA9\nPrix \xC2\xBD\xC2\xA0" "ok"),
         QByteArray("Donn\xE9" "es \xE9t\xE9\nPrix \xBD\xA0" "ok"), {}},
        {"EveryPrintable8BitCharacter", printable, printableBytes, {}},
        {"EuroAndDash", QString::fromUtf8("Prix 5 \xE2\x82\xAC \xE2\x80\x93 ok"), {},
         QStringLiteral("The memo has characters that a mixer can not hold: \"\u20AC\" (U+20AC), \"\u2013\" (U+2013).")
             + again},
        {"ExactlyTheLimit", QString(most, QLatin1Char('m')), QByteArray(most, 'm'), {}},
        {"OneCharacterPastTheLimit", QString(most + 1, QLatin1Char('m')), {},
         QStringLiteral("The memo is longer than a mixer can hold: 65537 characters, at most 65536.") + again},
    };
}

// Puts the text in the memo editor in place of what it holds, as the user
// would by selecting everything and typing.
inline void TypeMemo(CEditMemoDialog& dialog, const QString& text)
{
    dialog.memoEdit->selectAll();
    dialog.memoEdit->insertPlainText(text);
}

// A stored memo opened in the editor and closed with OK, left as it was
// (nothing appended) or with a line typed at its end, and what the memo is
// afterwards: unchanged bytes are never written again, and an edited memo
// keeps its line ends.
struct CMemoLineEndCase
{
    const char* name;
    QByteArray before;
    QString appended; // empty: OK without a change
    QByteArray after; // empty: the memo is not written at all
};

// A stored memo of the limit to the byte whose breaks are CR LF but one LF:
// written again with CR LF throughout it would be a byte too long.
inline QByteArray MixedMemoAtTheLimit()
{
    const QByteArray half = QByteArray("a\r\n").repeated(static_cast<qsizetype>((CardMemo::kMaxBytes - 4) / 6));
    return half + "b\n" + half + "zz";
}

inline std::vector<CMemoLineEndCase> MemoLineEndCases()
{
    return {
        {"UnchangedCrLf", "Take 3\r\nvocals\r\n", {}, {}},
        {"UnchangedWithTrailingBlanks", "Take 3  ", {}, {}},
        {"UnchangedMixedAtTheLimit", MixedMemoAtTheLimit(), {}, {}},
        {"EditedCrLf", "Take 3\r\nvocals", QStringLiteral("\nbass"), "Take 3\r\nvocals\r\nbass"},
        {"EditedLf", "Take 3\nvocals", QStringLiteral("\nbass"), "Take 3\nvocals\nbass"},
        {"EditedLoneCr", "Take 3\rvocals", QStringLiteral("\nbass"), "Take 3\rvocals\rbass"},
        // A mixed memo takes the line end most of its breaks use, the first
        // break's on a tie.
        {"EditedMostlyCrLf", "a\r\nb\nc\r\nd", QStringLiteral("\ne"), "a\r\nb\r\nc\r\nd\r\ne"},
        {"EditedTieTakesTheFirst", "a\nb\r\nc", QStringLiteral("\nd"), "a\nb\nc\nd"},
        {"EditedTieOpeningWithCrLf", "a\r\nb\nc", QStringLiteral("\nd"), "a\r\nb\r\nc\r\nd"},
        {"EditedTieOpeningWithLoneCr", "a\rb\nc\r\nd", QStringLiteral("\ne"), "a\rb\rc\rd\re"},
        {"EditedWithoutBreaksBefore", "Take 3", QStringLiteral("\nbass"), "Take 3\nbass"},
    };
}

// Answers the memo editor while it lives: appends the case's text at the end
// (where the editor opens with its cursor) and presses OK, then keeps
// whether the editor stayed open, and cancels it when it did stay.
class CMemoLineEndAnswer
{
public:
    explicit CMemoLineEndAnswer(const CMemoLineEndCase& c)
        : m_answer([this, appended = c.appended](CEditMemoDialog& dialog) {
            dialog.memoEdit->insertPlainText(appended);
            dialog.accept();
            keptOpen = dialog.isVisible();
            if (keptOpen)
                dialog.reject();
        })
    {
    }
    bool Answered() const { return m_answer.Answered(); }

    bool keptOpen = false;

private:
    CModalDialogAnswer<CEditMemoDialog> m_answer;
};

// Answers the memo editor while it lives: types the text and presses OK,
// then keeps whether the editor stayed open and the text it held, and
// cancels it when it did stay.
class CMemoTypedAnswer
{
public:
    explicit CMemoTypedAnswer(QString typed)
        : m_answer([this, typed](CEditMemoDialog& dialog) {
            TypeMemo(dialog, typed);
            dialog.accept();
            keptOpen = dialog.isVisible();
            kept = dialog.MemoText();
            if (keptOpen)
                dialog.reject();
        })
    {
    }

    bool keptOpen = false;
    QString kept;

private:
    CModalDialogAnswer<CEditMemoDialog> m_answer;
};

// Memo sizes at the limit a mixer holds and one past it, with whether the
// editor opens on such a memo.
struct CMemoSizeCase
{
    qint64 size;
    bool opens;
};

inline std::vector<CMemoSizeCase> MemoSizeCases()
{
    return {{CardMemo::kMaxBytes, true}, {CardMemo::kMaxBytes + 1, false}};
}
