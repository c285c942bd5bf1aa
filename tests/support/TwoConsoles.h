#pragma once

#include "link/MixerToken.h"

#include <string>
#include <vector>

// Two emulated consoles behind loopback sockets, a VR-2200 "Studio A" and a
// VR-4400 "Studio B", that the registry of this process enters as found
// consoles on demand, without running a search.
namespace TwoConsoles
{
// Points HOME, the settings, the runtime folder and the loopback folder at
// `home`, serves both consoles there, and picks the offscreen platform unless
// another is named. Before the application and the MIDI manager exist: both
// read these variables once.
bool PrepareProcess(const std::string& home);
void Serve(const std::string& folder);
void Stop();
// Enters both consoles into the registry (state online); their tokens in
// token order.
std::vector<tToken> Register();
// Forgets them again (state not done).
void Forget();
} // namespace TwoConsoles
