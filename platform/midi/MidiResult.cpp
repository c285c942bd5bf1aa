/*
 * Maps a MIDI result number to its classic multimedia constant name, for the log.
 */
#include "platform/midi/MidiResult.h"

const char* GetMidiResultName(int result)
{
    switch (result) {
    case kMidiOk: return "MMSYSERR_NOERROR";
    case kMidiBadDeviceId: return "MMSYSERR_BADDEVICEID";
    case kMidiAllocated: return "MMSYSERR_ALLOCATED";
    case kMidiInvalidHandle: return "MMSYSERR_INVALHANDLE";
    case kMidiNoDriver: return "MMSYSERR_NODRIVER";
    case kMidiNoMemory: return "MMSYSERR_NOMEM";
    case kMidiInvalidParam: return "MMSYSERR_INVALPARAM";
    case kMidiUnprepared: return "MIDIERR_UNPREPARED";
    case kMidiStillPlaying: return "MIDIERR_STILLPLAYING";
    case kMidiNotReady: return "MIDIERR_NOTREADY";
    // kMidiError (1) and every unlisted number land here, so both read as the generic error.
    default: return "MMSYSERR_ERROR";
    }
}
