#pragma once

#include <QWidget>

class CMainWindow;

// The preferences window of the main window: built once, hidden.
class CPreferenceWindow : public QWidget
{
    Q_OBJECT

public:
    CPreferenceWindow(CMainWindow* mainWindow, Qt::WindowFlags flags);

private:
    CMainWindow* m_mainWindow;
};
