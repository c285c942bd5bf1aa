/*
 * Advances and returns the sequence; 0x7E wraps to 0.
 */
#include "link/CMixerLink.h"

std::uint8_t CMixerLink::NextSequence()
{
    sequence = Following(sequence);
    return sequence;
}
