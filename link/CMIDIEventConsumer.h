#pragma once

#include "link/CMidiConsumer.h"
#include "link/CMidiMessageRecord.h"

// The system's one MIDI consumer: turns every message and port notice of the
// devices it is registered for into a MIDI event (class 3, id 0: parameter 400
// the kind, 401 the record, 402 the bytes of a system-exclusive message) and
// broadcasts it to every event queue. Nothing is filtered.
class CMIDIEventConsumer : public CMidiConsumer
{
public:
    CMIDIEventConsumer();

    void OnNoteOn(int device, std::uint8_t channel, std::uint8_t data1, std::uint8_t data2, std::uint64_t time,
                  int reserved) override;
    void OnNoteOff(int device, std::uint8_t channel, std::uint8_t data1, std::uint8_t data2, std::uint64_t time,
                   int reserved) override;
    void OnPolyPressure(int device, std::uint8_t channel, std::uint8_t data1, std::uint8_t data2,
                        std::uint64_t time, int reserved) override;
    void OnControlChange(int device, std::uint8_t channel, std::uint8_t data1, std::uint8_t data2,
                         std::uint64_t time, int reserved) override;
    void OnProgramChange(int device, std::uint8_t channel, std::uint8_t data1, std::uint64_t time,
                         int reserved) override;
    void OnChannelPressure(int device, std::uint8_t channel, std::uint8_t data1, std::uint64_t time,
                           int reserved) override;
    void OnPitchBend(int device, std::uint8_t channel, std::uint8_t data1, std::uint8_t data2, std::uint64_t time,
                     int reserved) override;
    void OnSysEx(int device, const std::uint8_t* bytes, std::uint32_t length, std::uint64_t time) override;
    void OnSystemCommon(int device, std::uint8_t status, std::uint8_t data1, std::uint8_t data2,
                        std::uint64_t time, int reserved) override;
    void OnRealTime(int device, std::uint8_t status, std::uint64_t time) override;
    void OnPortNotice(int device, int value) override;
    void OnPortClosed(int device, int direction) override;

private:
    static void Broadcast(int kind, const CMidiMessageRecord& record, const std::uint8_t* bytes = nullptr,
                          std::uint32_t length = 0);
};
