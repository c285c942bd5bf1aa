#pragma once

#include <memory>

#include "platform/midi/CMidiDriver.h"

// The driver the program runs on: the loopback over the sockets of the folder
// named by BREVINT_MIDI_LOOPBACK when that is set and not empty, else ALSA.
std::shared_ptr<CMidiDriver> CreateDefaultMidiDriver();
