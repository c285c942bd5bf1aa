#pragma once

#include "Brevint/cardlist/Ui_EditMemoDialog.h"

#include <QDialog>
#include <QString>

#include <memory>

class CPrompt;

// Edits a project's memo. The console's display shows only the memo's first
// characters; the dialog underlines them with a dotted line as the user types.
// exec() answers Accepted (OK, Ctrl+Return) or Rejected (Cancel, Escape, closing).
// OK takes only a text a mixer's memo keeps as it is (projects/CardMemo.h);
// for any other the dialog says why and stays open with the text.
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

    // Replaces the text and puts the cursor at its end.
    void SetMemoText(const QString& text);
    QString MemoText() const;

public slots:
    void HilightLCDVisibleText();
    void accept() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    CPrompt& prompt();

    CPrompt* m_prompt = nullptr;
    std::unique_ptr<CPrompt> m_ownPrompt;
    QString m_title = QStringLiteral("Edit Memo");
};
