/*
 * Turns each MIDI callback into one MIDI-class event with id 0 and broadcasts it to the event
 * queues. Every event carries the message kind and a record. For channel, system-common and
 * real-time messages the record is made by ForBytes from the device, time, channel or status byte
 * and up to two data bytes. For system-exclusive messages, port notices and port closures it is
 * made by ForValue from a single value. Only system-exclusive events also carry the message bytes,
 * as a third parameter. The trailing int argument of each callback is not used.
 */
#include "link/CMIDIEventConsumer.h"

#include "core/CEvent.h"
#include "core/CEventQueueList.h"

CMIDIEventConsumer::CMIDIEventConsumer() : CMidiConsumer(u"MIDIEventConsumer") {}

void CMIDIEventConsumer::Broadcast(int kind, const CMidiMessageRecord& record, const std::uint8_t* bytes,
                                   std::uint32_t length)
{
    // The kind and record become the first two parameters of every event, whatever the message.
    const CEventParameter kindParameter = CEventParameter::Of(kEventParmMidiKind, kind);
    const CEventParameter recordParameter = CEventParameter::Of(kEventParmMidiRecord, record);
    // The event keeps its own copy of the bytes: the buffer goes back to the driver at once.
    CRefHandle<CEvent> event = bytes
        ? MakeEvent(kEventClassMidi, 0, kindParameter, recordParameter,
                    CEventParameter(kEventParmMidiBytes, static_cast<int>(length), bytes))
        : MakeEvent(kEventClassMidi, 0, kindParameter, recordParameter);
    // When MakeEvent yields no event, the message is dropped without a trace.
    if (event)
        GetEventQueueList().BroadcastEvent(event);
}

void CMIDIEventConsumer::OnNoteOn(int device, std::uint8_t channel, std::uint8_t data1, std::uint8_t data2,
                                  std::uint64_t time, int)
{
    Broadcast(kMidiNoteOn, CMidiMessageRecord::ForBytes(device, time, channel, data1, data2));
}

void CMIDIEventConsumer::OnNoteOff(int device, std::uint8_t channel, std::uint8_t data1, std::uint8_t data2,
                                   std::uint64_t time, int)
{
    Broadcast(kMidiNoteOff, CMidiMessageRecord::ForBytes(device, time, channel, data1, data2));
}

void CMIDIEventConsumer::OnPolyPressure(int device, std::uint8_t channel, std::uint8_t data1, std::uint8_t data2,
                                        std::uint64_t time, int)
{
    Broadcast(kMidiPolyPressure, CMidiMessageRecord::ForBytes(device, time, channel, data1, data2));
}

void CMIDIEventConsumer::OnControlChange(int device, std::uint8_t channel, std::uint8_t data1, std::uint8_t data2,
                                         std::uint64_t time, int)
{
    Broadcast(kMidiControlChange, CMidiMessageRecord::ForBytes(device, time, channel, data1, data2));
}

void CMIDIEventConsumer::OnProgramChange(int device, std::uint8_t channel, std::uint8_t data1, std::uint64_t time,
                                         int)
{
    // Program change has one data byte, so the record's second data byte is 0; channel pressure
    // below does the same.
    Broadcast(kMidiProgramChange, CMidiMessageRecord::ForBytes(device, time, channel, data1, 0));
}

void CMIDIEventConsumer::OnChannelPressure(int device, std::uint8_t channel, std::uint8_t data1,
                                           std::uint64_t time, int)
{
    Broadcast(kMidiChannelPressure, CMidiMessageRecord::ForBytes(device, time, channel, data1, 0));
}

void CMIDIEventConsumer::OnPitchBend(int device, std::uint8_t channel, std::uint8_t data1, std::uint8_t data2,
                                     std::uint64_t time, int)
{
    Broadcast(kMidiPitchBend, CMidiMessageRecord::ForBytes(device, time, channel, data1, data2));
}

void CMIDIEventConsumer::OnSysEx(int device, const std::uint8_t* bytes, std::uint32_t length, std::uint64_t time)
{
    // The record holds the byte count, cast to int32, in place of data bytes; the same length also
    // sizes the bytes parameter built in Broadcast.
    Broadcast(kMidiSystemExclusive, CMidiMessageRecord::ForValue(device, time, static_cast<std::int32_t>(length)),
              bytes, length);
}

void CMIDIEventConsumer::OnSystemCommon(int device, std::uint8_t status, std::uint8_t data1, std::uint8_t data2,
                                        std::uint64_t time, int)
{
    Broadcast(kMidiSystemCommon, CMidiMessageRecord::ForBytes(device, time, status, data1, data2));
}

void CMIDIEventConsumer::OnRealTime(int device, std::uint8_t status, std::uint64_t time)
{
    // Real-time messages are a status byte alone, so both data bytes are 0.
    Broadcast(kMidiRealTime, CMidiMessageRecord::ForBytes(device, time, status, 0, 0));
}

void CMIDIEventConsumer::OnPortNotice(int device, int value)
{
    // Port notices and closures carry no timestamp; the record's time is 0 and its value is the
    // notice value or the direction.
    Broadcast(kMidiPortNotice, CMidiMessageRecord::ForValue(device, 0, value));
}

void CMIDIEventConsumer::OnPortClosed(int device, int direction)
{
    Broadcast(kMidiPortClosed, CMidiMessageRecord::ForValue(device, 0, direction));
}
