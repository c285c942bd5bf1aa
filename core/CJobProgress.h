#pragma once

#include "core/CProgress.h"

// What a console job asks of the window that shows its progress, beyond the
// plain progress calls: the card jobs, the firmware update and the screen shot
// report through it. The application's progress window implements it; tests
// use the recording progress.
class CJobProgress : public CProgress
{
public:
    // Hide the window when the percentage reaches exactly 100
    // (the "/window/hideprog" preference).
    virtual void SetAutoHide(bool autoHide) = 0;
    // The window shows a final message: its button or a close only dismisses it.
    virtual void SetAcknowledgeMode(bool acknowledge) = 0;
};
