/*
 * Builds a fixed-size modal dialog that shows a question above a one-column list of the given
 * names, with OK and Cancel buttons below. The constructor builds the whole layout and chooses the
 * default button. It then sizes the window to its size hint and centres it over the main widget,
 * so the caller only runs exec(). OK accepts and Cancel rejects.
 */
#include "Brevint/cardlist/CDeleteDialog.h"

#include "Brevint/mainwindow/MainWidget.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTreeWidget>
#include <QVBoxLayout>

CDeleteDialog::CDeleteDialog(QWidget* parent, const QString& title, const QString& question,
                             const QStringList& names, bool okIsDefault)
    : QDialog(parent)
    , m_mainLayout(new QVBoxLayout(this))
    , m_label(new QLabel(question, this))
    , m_list(new QTreeWidget(this))
    , m_okButton(new QPushButton(QStringLiteral("&OK"), this))
    , m_cancelButton(new QPushButton(QStringLiteral("&Cancel"), this))
{
    m_label->setMinimumHeight(13);

    m_list->setMinimumHeight(180);
    m_list->setColumnCount(1);
    m_list->setHeaderLabels({QStringLiteral("Project Name")});
    m_list->setColumnWidth(0, 350);
    // Wide enough for the whole column, with room for a vertical scroll bar.
    m_list->setMinimumWidth(350 + 2 * m_list->frameWidth() + m_list->verticalScrollBar()->sizeHint().width());
    // The rows are for display only: no selection, no focus and no expand marks. Keyboard focus
    // stays on the buttons, so Return reaches the default one.
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->header()->setStretchLastSection(true);
    m_list->setSortingEnabled(false);
    m_list->setRootIsDecorated(false);
    m_list->setFocusPolicy(Qt::NoFocus);
    for (const QString& name : names) {
        auto* row = new QTreeWidgetItem(m_list, {name});
        // Enabled only: the row can be neither selected nor edited.
        row->setFlags(Qt::ItemIsEnabled);
    }

    m_mainLayout->setObjectName(QStringLiteral("MainLayout"));
    m_mainLayout->setContentsMargins(10, 10, 10, 10);
    m_mainLayout->setSpacing(10);
    m_mainLayout->addWidget(m_label);
    m_mainLayout->addWidget(m_list);

    m_okButton->setFixedSize(80, 30);
    m_cancelButton->setFixedSize(80, 30);
    connect(m_okButton, &QPushButton::clicked, this, &CDeleteDialog::okButtonPressed);
    connect(m_cancelButton, &QPushButton::clicked, this, &CDeleteDialog::cancelButtonPressed);
    // When okIsDefault is false, Return and the initial focus go to Cancel, so Return alone does
    // not confirm.
    QPushButton* defaultButton = okIsDefault ? m_okButton : m_cancelButton;
    defaultButton->setDefault(true);
    defaultButton->setFocus();

    auto* buttonLayout = new QHBoxLayout;
    buttonLayout->setObjectName(QStringLiteral("ButtonLayout"));
    buttonLayout->addSpacing(35);
    buttonLayout->addWidget(m_okButton);
    buttonLayout->addSpacing(10);
    buttonLayout->addWidget(m_cancelButton);
    buttonLayout->addSpacing(35);
    m_mainLayout->addLayout(buttonLayout);

    setModal(true);
    setWindowTitle(title);
    // The size hint is taken only after every widget and layout is added, so this line must stay
    // after the layouts are built.
    setFixedSize(sizeHint());
    // Centring comes after the size is fixed, so it uses the final size.
    CentreOverMainWidget(*this);
}

void CDeleteDialog::okButtonPressed() { accept(); }

void CDeleteDialog::cancelButtonPressed() { reject(); }
