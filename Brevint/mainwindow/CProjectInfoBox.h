#pragma once

#include <QGroupBox>

class QLabel;
class QLineEdit;

// A box with a project's name, a line of details and its memo. No window of
// the program shows it yet.
class CProjectInfoBox : public QGroupBox
{
    Q_OBJECT

public:
    explicit CProjectInfoBox(QWidget* parent);

    // The name line reads "Name:" followed by the name.
    void setName(const QString& name);

    QLabel* nameLabel() const { return m_nameLabel; }
    QLabel* detailLabel() const { return m_detailLabel; }
    QLabel* memoCaption() const { return m_memoCaption; }
    QLineEdit* memoField() const { return m_memoField; }

private:
    QLabel* m_nameLabel;
    QLabel* m_detailLabel;
    QLabel* m_memoCaption;
    QLineEdit* m_memoField;
};
