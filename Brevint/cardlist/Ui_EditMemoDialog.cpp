/*
 * Builds the memo editor's form on a given dialog: a vertical layout with a plain-text editor
 * above an OK/Cancel button box, wired to the dialog's accept and reject. setupUi must run before
 * any of the form's pointers is used. retranslateUi sets the window title.
 */
#include "Brevint/cardlist/Ui_EditMemoDialog.h"

#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QMetaObject>
#include <QTextEdit>
#include <QVBoxLayout>

void Ui_EditMemoDialog::setupUi(QDialog* EditMemoDialog)
{
    if (EditMemoDialog->objectName().isEmpty())
        EditMemoDialog->setObjectName("EditMemoDialog");

    vboxLayout = new QVBoxLayout(EditMemoDialog);
    vboxLayout->setSpacing(6);
    vboxLayout->setContentsMargins(9, 9, 9, 9);
    vboxLayout->setObjectName("vboxLayout");

    memoEdit = new QTextEdit(EditMemoDialog);
    memoEdit->setObjectName("memoEdit");
    // Pasted rich text is taken as plain text.
    memoEdit->setAcceptRichText(false);
    vboxLayout->addWidget(memoEdit);

    buttonBox = new QDialogButtonBox(EditMemoDialog);
    buttonBox->setObjectName("buttonBox");
    buttonBox->setOrientation(Qt::Horizontal);
    buttonBox->setStandardButtons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    vboxLayout->addWidget(buttonBox);

    // The dialog starts at 396 by 212, or larger if its contents' minimum size needs more.
    EditMemoDialog->resize(QSize(396, 212).expandedTo(EditMemoDialog->minimumSizeHint()));
    retranslateUi(EditMemoDialog);

    // accept is virtual, so a dialog that overrides it gets the OK click through its own version.
    QObject::connect(buttonBox, &QDialogButtonBox::accepted, EditMemoDialog, &QDialog::accept);
    QObject::connect(buttonBox, &QDialogButtonBox::rejected, EditMemoDialog, &QDialog::reject);
    QMetaObject::connectSlotsByName(EditMemoDialog);
}

void Ui_EditMemoDialog::retranslateUi(QDialog* EditMemoDialog)
{
    EditMemoDialog->setWindowTitle(QCoreApplication::translate("EditMemoDialog", "Edit Project Memo"));
}
