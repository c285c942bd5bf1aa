#pragma once

#include <cstdint>

#include <QEvent>
#include <QString>

#include "link/MixerToken.h"

class QObject;

// A result carried from a worker thread to the user-interface thread: a Qt
// event of type 1000 plus its kind, with a value, a text that serves as a
// label, and the console it concerns (a console token, -1 for none).
class CProjectEvent : public QEvent
{
public:
    static constexpr int kBaseType = 1000;

    enum Kind : int
    {
        kFirmwareUpdateDone = 7,     // "FirmwareUpdateDone"
        kCardInfoDone = 11,          // "GotAllCFInfo" or "Error out"
        kProjectUpdateRequest = 12,  // "Project Update Request"
        kArchiveListChanged = 13,    // "Backupdone" or "Item renamed"
        kMtcPortChanged = 14,        // "MTCPortChanged"
        kMtcInput = 15,              // "StopMTCInput" (0), "StartMTCInput" / "RestartMTCInput" (1)
        kFirmwareResendRequest = 16, // "kFirmwareResendReq"
        kPollingChange = 18,         // "PollingChangeEvent": 200 busy, 1000 idle
    };

    CProjectEvent(int kind, const QString& text, int value = 0, tToken token = kNoToken);

    static QEvent::Type TypeOf(int kind) { return static_cast<QEvent::Type>(kBaseType + kind); }

    int GetKind() const { return m_kind; }
    int GetValue() const { return m_value; }
    void SetValue(int value) { m_value = value; }
    tToken GetToken() const { return m_token; }
    void SetToken(tToken token) { m_token = token; }
    // A copy of the text.
    QString Name() const { return m_text; }

private:
    int m_kind;
    int m_value;
    QString m_text;
    tToken m_token;
};

// Posting to the user-interface thread: Qt takes the event and delivers it
// there. Safe from any thread.
//
// To the application object (the Qt application instance); dropped when there is none.
void PostToApplication(QEvent* event);
// To the main widget: the program's main window names itself when it is
// built and clears the name when it goes (worker code knows no widgets);
// dropped when none is named.
void SetMainWidgetReceiver(QObject* receiver);
QObject* MainWidgetReceiver();
void PostToMainWidget(QEvent* event);
