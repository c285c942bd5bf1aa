#pragma once

#include "Brevint/cardlist/CEditMemoDialog.h"
#include "projects/CardMemo.h"
#include "tests/support/widgets/ModalDialogAnswer.h"

#include <QByteArray>
#include <QString>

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

// Answers the memo editor while it lives: types the text and presses OK,
// then keeps whether the editor stayed open and the text it held, and
// cancels it when it did stay.
class CMemoTypedAnswer
{
public:
    explicit CMemoTypedAnswer(QString typed)
        : m_answer([this, typed](CEditMemoDialog& dialog) {
            dialog.SetMemoText(typed);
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
