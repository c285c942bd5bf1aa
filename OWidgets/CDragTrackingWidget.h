#pragma once

#include <QWidget>

// A widget that records mouse drags: the buttons held (with the keyboard
// modifiers of the last move), the global position of the last press and the
// offset of the last move from it. Subclasses read the drag as one signed
// distance.
class CDragTrackingWidget : public QWidget
{
public:
    CDragTrackingWidget(QWidget* parent = nullptr, const char* name = nullptr,
                        Qt::WindowFlags flags = {});

    // The length of the last drag. When it went at least as far vertically as
    // horizontally, its sign follows the vertical motion (upPositive: upward or
    // no vertical motion is positive; otherwise downward is positive); else it
    // is negative for a leftward drag.
    double DragDistance(bool upPositive) const;
    // The same, scaled by the fine factor while the fine modifier is held.
    double ScaledDragDistance(bool upPositive) const;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    int m_heldState = 0;
    int m_fineModifier = Qt::ShiftModifier;
    int m_pressX = 0;
    int m_pressY = 0;
    int m_dragX = 0;
    int m_dragY = 0;
    float m_fineFactor = 0.1f;
};
