#pragma once

#include <cstdint>
#include <string>

#include "link/IdTag.h"
#include "link/VersionMessages.h"

// One console: its MIDI devices, what it is and what it runs. Texts are the
// Latin-1 bytes the console sent.
class CMixerRecord
{
public:
    int inputDevice = -1;
    int outputDevice = -1;
    std::string modelName;
    std::string mixerName;
    std::string mainVersionText = "N/A";
    std::uint32_t mainVersionNumber = 0;
    std::string bootLoaderVersionText = "N/A";
    std::uint32_t bootLoaderVersionNumber = 0;
    // The console runs its main program (it answered the search with it).
    bool ready = false;
    tModelId modelId{};
    tIdTag idTag{};

    // Model name, ": ", console name.
    std::u16string DisplayName() const;
};
