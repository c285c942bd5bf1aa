#pragma once

#include <QWidget>

// The firmware updater window: built once, hidden, by the main window.
class CFirmwareWindow : public QWidget
{
    Q_OBJECT

public:
    CFirmwareWindow(QWidget* parent, Qt::WindowFlags flags);

    // Shows the chosen firmware file and the console's versions.
    void updateFirmwareInfo();
    bool openFirmwareFile(const QString& path);
    void checkProgressCancelled();
    // The firmware window's own show, and its file-open dialog.
    virtual void show() { QWidget::show(); }
    void openFile() {}
};
