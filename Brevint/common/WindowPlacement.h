#pragma once

class QPoint;
class QWidget;

// Puts a top-level window's frame, title bar included, at the point: the
// place QWidget::pos() reads back, so a position saved from pos() brings the
// window back where it was, under a window manager and without one.
//
// Qt does this by itself with QWidget::move while the window has no native
// window yet, and once a window manager has framed it. A native window made
// before its first show (a transient child shown first, such as the main
// window's splash screen, makes its parent's) has no frame Qt knows of yet:
// move alone then places its client area at the point and the window manager
// hangs the title bar above it. Give the window its size before placing it.
void MoveFrameTo(QWidget& window, const QPoint& framePosition);
