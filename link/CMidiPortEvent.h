#pragma once

#include <QEvent>

// A MIDI port that closed because its device went away, or an output that
// stalled, for the application object: type 1019, a first field that is
// always 0, the direction (0 input, 1 output, 2 output stalled: kPortInput,
// kPortOutput, kPortStalled) and the device index.
class CMidiPortEvent : public QEvent
{
public:
    static constexpr int kType = 1019;

    CMidiPortEvent(int first, int direction, int deviceIndex)
        : QEvent(static_cast<QEvent::Type>(kType)), m_first(first), m_direction(direction), m_deviceIndex(deviceIndex)
    {
    }

    int GetFirst() const { return m_first; }
    int GetDirection() const { return m_direction; }
    int GetDeviceIndex() const { return m_deviceIndex; }

private:
    int m_first;
    int m_direction;
    int m_deviceIndex;
};
