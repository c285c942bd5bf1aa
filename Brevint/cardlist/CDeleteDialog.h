#pragma once

#include <QDialog>
#include <QStringList>

class QHBoxLayout;
class QLabel;
class QPushButton;
class QTreeWidget;
class QVBoxLayout;

// The modal list-and-confirm dialog for operations on several projects at
// once. exec() answers Accepted (OK) or Rejected (Cancel, Escape, closing).
class CDeleteDialog : public QDialog
{
    Q_OBJECT

public:
    CDeleteDialog(QWidget* parent, const QString& title, const QString& question, const QStringList& names,
                  bool okIsDefault);

public slots:
    void okButtonPressed();
    void cancelButtonPressed();

private:
    QVBoxLayout* m_mainLayout;
    QLabel* m_label;
    QTreeWidget* m_list;
    QPushButton* m_okButton;
    QPushButton* m_cancelButton;
};
