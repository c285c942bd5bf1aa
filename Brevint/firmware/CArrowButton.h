#pragma once

#include <QAbstractButton>
#include <QPixmap>

class QLabel;

// The small "More Info" expander: an arrow that points down while checked
// and right while not, with its caption beside it. A click toggles it.
class CArrowButton : public QAbstractButton
{
    Q_OBJECT

public:
    static constexpr int kCaptionWidth = 80;

    explicit CArrowButton(QWidget* parent);

    bool isOpened() const { return isChecked(); }
    QLabel* caption() const { return m_caption; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap m_opened;
    QPixmap m_closed;
    QLabel* m_caption;
};
