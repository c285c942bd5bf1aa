#include "Brevint/CFirmwareWindow.h"

CFirmwareWindow::CFirmwareWindow(QWidget* parent, Qt::WindowFlags flags)
    : QWidget(parent, flags)
{
    setObjectName(QStringLiteral("Firmware Updater"));
}

void CFirmwareWindow::updateFirmwareInfo() {}
