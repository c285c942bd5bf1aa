/*
 * Builds the time-code window under a fixed object name; its show and hide only call QWidget's.
 */
#include "Brevint/CTimecodeWindow.h"

CTimecodeWindow::CTimecodeWindow(QWidget* parent, Qt::WindowFlags flags)
    : QWidget(parent, flags)
{
    setObjectName(QStringLiteral("TimecodeWindow"));
}

void CTimecodeWindow::show() { QWidget::show(); }

void CTimecodeWindow::hide() { QWidget::hide(); }

void CTimecodeWindow::SetTargetMixer(tToken token) { m_targetToken = token; }
