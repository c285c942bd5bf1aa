#pragma once

#include <cstddef>
#include <cstdint>

#include "timecode/CTimeCodeTimeUnit.h"
#include "core/CPortingLock.h"

// The rate code for the rate bits of MIDI time code (0 = 24, 1 = 25,
// 2 = 30 drop-frame, 3 = 30 frames); kKeep for anything else.
std::uint8_t MTCRateToRateCode(int rateBits);

// Decodes incoming MIDI time code into a running time. The running time is
// this unit's own fields, under a re-entrant lock, so another thread may read
// it at any moment; the decoder's state belongs to the decoding thread alone.
class CMTCTimeUnit : public CTimeCodeTimeUnit
{
public:
    CMTCTimeUnit();
    CMTCTimeUnit(const CMTCTimeUnit&) = delete;
    CMTCTimeUnit& operator=(const CMTCTimeUnit&) = delete;

    // The data byte of one quarter-frame message (status F1).
    void DecodeQuarterFrame(std::uint8_t data);
    // A full-frame message F0 7F 7F 01 01 hh mm ss ff F7: true when the bytes
    // are exactly that and the running time was set from them.
    bool DecodeFullFrame(const std::uint8_t* bytes, std::size_t length);

protected:
    void Lock() const override;
    void Unlock() const override;

private:
    static constexpr std::uint8_t kNoPiece = 255;

    void WritePiece(int piece, std::uint8_t data);
    // Moves the run on by one piece; true when it completed a frame.
    bool AdvanceRun(int piece);
    void StepRunningTime();

    CTimeCodeTimeUnit m_assembled;
    CTimeCodeTimeUnit m_step;
    std::uint8_t m_lastPiece = kNoPiece;
    int m_direction = 0;
    std::uint8_t m_expectedPiece = kNoPiece;
    int m_runCount = 0;
    mutable CPortingLock m_lock{0, "MTCTimeUnit"};
};
