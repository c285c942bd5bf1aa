#pragma once

// Results of the MIDI driver calls. The numbers and names follow the classic
// multimedia MIDI results, because the layer above turns failures into these
// names for the log.
enum MidiResult : int
{
    kMidiOk = 0,
    kMidiError = 1,
    kMidiBadDeviceId = 2,
    kMidiAllocated = 4,
    kMidiInvalidHandle = 5,
    kMidiNoDriver = 6,
    kMidiNoMemory = 7,
    kMidiInvalidParam = 11,
    kMidiUnprepared = 64,
    kMidiStillPlaying = 65,
    kMidiNotReady = 67,
};

// "MMSYSERR_INVALHANDLE" and so on; "MMSYSERR_ERROR" for a number not listed.
const char* GetMidiResultName(int result);
