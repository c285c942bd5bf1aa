#pragma once

#include "link/MixerToken.h"

#include <QGroupBox>

#include <vector>

class CMainWindow;
class QComboBox;
class QLabel;
class QMessageBox;
class QPushButton;

// The "Mixer information" box of the main window's left column: a status
// line naming the connected console and a list of the consoles, one item per
// console in token order, whose choice switches the card project list.
class CMixerInfoBox : public QGroupBox
{
    Q_OBJECT

public:
    CMixerInfoBox(QWidget* parent, CMainWindow* mainWindow);

    // Places and connects the label, the console list and the hidden
    // "More info" button, then refreshConnectionStatus.
    void setupMixerInfoBox();
    // The status line from the registry's search state; the console list
    // rebuilt when the number of consoles changed.
    void refreshConnectionStatus();
    // Nothing calls it.
    void setStatusText(const QString& text);

    QLabel* statusLabel() const { return m_statusLabel; }
    QComboBox* consoleList() const { return m_consoleList; }
    QPushButton* moreInfoButton() const { return m_moreInfoButton; }
    QMessageBox* cardBox() const { return m_cardBox; }
    const std::vector<tToken>& tokens() const { return m_tokens; }

public slots:
    void newItemSelected(int index);
    void buttonClicked();

private:
    CMainWindow* m_mainWindow;
    QLabel* m_statusLabel = nullptr;
    QComboBox* m_consoleList = nullptr;
    QPushButton* m_moreInfoButton = nullptr;
    QMessageBox* m_cardBox = nullptr;
    std::vector<tToken> m_tokens;
};
