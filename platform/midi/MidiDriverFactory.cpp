/*
 * Picks the program's MIDI driver from the environment: a threaded loopback over sockets in the
 * named folder, else ALSA.
 */
#include "platform/midi/MidiDriverFactory.h"

#include <cstdlib>

#include "platform/midi/CAlsaMidiDriver.h"
#include "platform/midi/CLoopbackMidiDriver.h"

std::shared_ptr<CMidiDriver> CreateDefaultMidiDriver()
{
    const char* folder = std::getenv("BREVINT_MIDI_LOOPBACK");
    // An empty value counts as unset.
    if (folder && *folder) {
        auto loopback = std::make_shared<CLoopbackMidiDriver>(CLoopbackMidiDriver::Mode::kThreaded);
        loopback->SetSocketFolder(folder);
        return loopback;
    }
    return std::make_shared<CAlsaMidiDriver>();
}
