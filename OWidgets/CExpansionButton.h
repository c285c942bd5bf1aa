#pragma once

#include <QCheckBox>

namespace NOrvant
{
// A check box drawn as a triangle (open when checked, closed when not)
// followed by its text in small bold dark grey: the header button of an
// expandable section. It takes no focus.
class CExpansionButton : public QCheckBox
{
public:
    explicit CExpansionButton(const QString& text, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void SetupLook();

    QPixmap m_openImage;
    QPixmap m_closedImage;
};
} // namespace NOrvant
