/*
 * Names the firmware updater window; its info update and cancel check do nothing, and opening a
 * file reports false.
 */
#include "Brevint/CFirmwareWindow.h"

CFirmwareWindow::CFirmwareWindow(QWidget* parent, Qt::WindowFlags flags)
    : QWidget(parent, flags)
{
    setObjectName(QStringLiteral("Firmware Updater"));
}

void CFirmwareWindow::updateFirmwareInfo() {}

bool CFirmwareWindow::openFirmwareFile(const QString&) { return false; }

void CFirmwareWindow::checkProgressCancelled() {}
