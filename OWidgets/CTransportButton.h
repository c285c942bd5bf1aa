#pragma once

#include <QAbstractButton>
#include <QPixmap>

// One image button of the transport bar: "<name>.png" normally,
// "<name>Active.png" while checked or held down, fixed to the image's size.
// A checked button stays checked when it is clicked.
class CTransportButton : public QAbstractButton
{
public:
    CTransportButton(QWidget* parent, const QString& name, bool checkable);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QPixmap m_normal;
    QPixmap m_lit;
};
