/*
 * Keeps the console token a meter bridge belongs to; its show and hide only forward to QWidget.
 */
#include "Brevint/CMeterBridgeWindow.h"

CMeterBridgeWindow::CMeterBridgeWindow(QWidget* parent, tToken token, Qt::WindowFlags flags)
    : QWidget(parent, flags)
    , m_token(token)
{
    setObjectName(QStringLiteral("Meter Bridge"));
}

void CMeterBridgeWindow::show() { QWidget::show(); }

void CMeterBridgeWindow::hide() { QWidget::hide(); }
