#pragma once

class QDialog;
class QDialogButtonBox;
class QTextEdit;
class QVBoxLayout;

// The memo editor's form, written the way a generated form would be: the
// dialog owns the widgets, the form only keeps pointers to them.
class Ui_EditMemoDialog
{
public:
    QVBoxLayout* vboxLayout = nullptr;
    QTextEdit* memoEdit = nullptr;
    QDialogButtonBox* buttonBox = nullptr;

    void setupUi(QDialog* EditMemoDialog);
    void retranslateUi(QDialog* EditMemoDialog);
};

namespace Ui
{
class EditMemoDialog : public Ui_EditMemoDialog
{
};
} // namespace Ui
