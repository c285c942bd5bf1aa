#pragma once

#include "Brevint/cardlist/Ui_EditMemoDialog.h"

#include <QDialog>
#include <QString>

#include <functional>
#include <memory>
#include <utility>

class CPrompt;

// Edits a project's memo. The console's display shows only the memo's first
// characters; the dialog underlines them with a dotted line as the user types.
// exec() answers Accepted (OK, Ctrl+Return) or Rejected (Cancel, Escape, closing).
// OK takes only a text a mixer's memo keeps as it is (projects/CardMemo.h);
// for any other the dialog says why and stays open with the text. A memo
// left as it was closes with OK unjudged: it keeps the bytes it came with.
// User-interface thread; the caller owns the dialog.
class CEditMemoDialog : public QDialog, public Ui::EditMemoDialog
{
    Q_OBJECT

public:
    // Characters of a memo the console's display shows.
    static constexpr int kLCDVisibleCharacters = 16;

    explicit CEditMemoDialog(QWidget* parent);
    ~CEditMemoDialog() override;

    // Where a refused OK is told, under that title; not owned. Without one
    // the dialog shows a box of its own.
    void SetPrompt(CPrompt* prompt, const QString& title);
    // Run at OK with a changed text that a mixer's memo keeps, before the
    // dialog closes: an empty answer closes it; any other is told (under the
    // prompt's title) and the dialog stays open with the text.
    void SetSave(std::function<QString(const QString& memo)> save) { m_save = std::move(save); }

    // Replaces the text and puts the cursor at its end. The text is the memo
    // as stored: its line ends (LF, CR LF or CR) are kept for StoredMemoText.
    void SetMemoText(const QString& text);
    // The text in the editor, each line break a line feed.
    QString MemoText() const;
    // The text differs from the one SetMemoText put in.
    bool IsMemoChanged() const;
    // The text as the memo stores it: every line break the line end the
    // memo given to SetMemoText used (the one most of its breaks use; on a
    // tie its first break's), or a line feed for a memo that had none.
    QString StoredMemoText() const;

public slots:
    void HilightLCDVisibleText();
    void accept() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    CPrompt& prompt();

    // The editor's text right after SetMemoText, and the memo's line end.
    QString m_shownText;
    QString m_lineEnd = QStringLiteral("\n");
    CPrompt* m_prompt = nullptr;
    std::unique_ptr<CPrompt> m_ownPrompt;
    QString m_title = QStringLiteral("Edit Memo");
    std::function<QString(const QString&)> m_save;
};
