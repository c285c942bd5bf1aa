#pragma once

#include "Brevint/cardlist/Ui_EditMemoDialog.h"

#include <QDialog>
#include <QString>

// Edits a project's memo. The console's display shows only the memo's first
// characters; the dialog underlines them with a dotted line as the user types.
// exec() answers Accepted (OK, Ctrl+Return) or Rejected (Cancel, Escape, closing).
class CEditMemoDialog : public QDialog, public Ui::EditMemoDialog
{
    Q_OBJECT

public:
    // Characters of a memo the console's display shows.
    static constexpr int LCDVisibleCharacters = 16;
    // Bytes of the longest memo a mixer holds; a longer one is no mixer's.
    static constexpr qint64 kMaxMemoBytes = 64 * 1024;

    explicit CEditMemoDialog(QWidget* parent);

    // Replaces the text and puts the cursor at its end.
    void SetMemoText(const QString& text);
    QString MemoText() const;

public slots:
    void HilightLCDVisibleText();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
