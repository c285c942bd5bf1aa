#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

namespace NOrvant
{
// The colour of the meter captions, the same throughout the widget library.
QColor MeterCaptionColour();

// The caption over a group of meters ("1 - 8", "L R"): the text centred in a
// fixed-size strip one font line high, with a rule on each side of it when
// there is room.
class CMeterLabel : public QWidget
{
public:
    // Text: the numbers first + 1 and first + count joined by " - ". A width of
    // -1 takes the parent's current width.
    CMeterLabel(QWidget* parent, int count, int first, int width, const QColor& colour);

    const QString& Text() const { return m_text; }
    // Replaces the text and lays it out again.
    void SetText(const QString& text);
    // Places the text and its side rules for the current text and width.
    void LayoutText();

    int TextLeft() const { return m_textLeft; }
    int TextRight() const { return m_textRight; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
    int m_textWidth = 0;
    int m_halfHeight = 0; // y of the side rules
    int m_textLeft = 0;
    int m_textRight = 0;
    QColor m_colour;
};
} // namespace NOrvant
