/*
 * Decodes MIDI time code into a running time held in this unit's own fields. Each quarter-frame
 * data byte fills one piece of m_assembled, and the neighbour of the last piece sets the
 * direction. Once a whole run of eight pieces has been seen in order, every eighth piece copies
 * the assembled label, moved on to the current frame, into the running time. In between, and
 * whenever the pieces come out of order, the running time moves by a quarter frame per message. A
 * full-frame message sets the running time at once and makes the quarter-frame decoding start a
 * new run.
 */
#include "timecode/CMTCTimeUnit.h"

#include <array>
#include <algorithm>

namespace
{
constexpr int kForward = 1;
constexpr int kBackward = -1;
constexpr int kLastRunCount = 7;
constexpr std::size_t kFullFrameLength = 10;
constexpr std::array<std::uint8_t, 5> kFullFrameHeader{0xF0, 0x7F, 0x7F, 0x01, 0x01};
constexpr std::uint8_t kEndOfExclusive = 0xF7;

// Even pieces carry bits 0-3 of a field, odd pieces the bits above.
std::int16_t WithLowNibble(std::int16_t field, int nibble)
{
    // Example: field 0x15 with nibble 3 becomes 0x13.
    return static_cast<std::int16_t>((field & ~0x0F) | nibble);
}

std::int16_t WithHighBits(std::int16_t field, int bits)
{
    // Keeps the low nibble and puts `bits` above it, so the two pieces of a field can arrive in
    // either order.
    return static_cast<std::int16_t>((field & 0x0F) | (bits << 4));
}
}

std::uint8_t MTCRateToRateCode(int rateBits)
{
    switch (rateBits)
    {
    case 0: return TimeCodeRate::k24;
    case 1: return TimeCodeRate::k25;
    case 2: return TimeCodeRate::k2997Drop;
    case 3: return TimeCodeRate::k30;
    default: return TimeCodeRate::kKeep;
    }
}

CMTCTimeUnit::CMTCTimeUnit() = default;

void CMTCTimeUnit::Lock() const
{
    m_lock.Lock();
}

void CMTCTimeUnit::Unlock() const
{
    m_lock.Unlock();
}

void CMTCTimeUnit::WritePiece(int piece, std::uint8_t data)
{
    const int nibble = data & 0x0F;
    SFields& f = m_assembled.m_fields;
    switch (piece)
    {
    case 0:
        f.frames = WithLowNibble(f.frames, nibble);
        // Subframes are cleared here because quarter-frame messages carry none.
        f.subframes = 0;
        break;
    case 1: f.frames = WithHighBits(f.frames, data & 0x01); break;
    case 2: f.seconds = WithLowNibble(f.seconds, nibble); break;
    case 3: f.seconds = WithHighBits(f.seconds, data & 0x03); break;
    case 4: f.minutes = WithLowNibble(f.minutes, nibble); break;
    case 5: f.minutes = WithHighBits(f.minutes, data & 0x03); break;
    case 6: f.hours = WithLowNibble(f.hours, nibble); break;
    default:
        f.hours = WithHighBits(f.hours, data & 0x01);
        f.negative = 0;
        // The rate bits sit above the hours bit, in bits 1-2 of the data byte.
        f.rate = MTCRateToRateCode((data >> 1) & 0x03);
        break;
    }
}

void CMTCTimeUnit::DecodeQuarterFrame(std::uint8_t data)
{
    // Bits 4-6 of the data byte give the piece number, 0 to 7.
    const int piece = (data >> 4) & 0x07;
    WritePiece(piece, data);

    // The first piece only starts the sequence.
    if (m_lastPiece == kNoPiece)
    {
        m_lastPiece = static_cast<std::uint8_t>(piece);
        return;
    }

    // The pieces wrap modulo 8, so 7 followed by 0 still counts as forward.
    if (piece == ((m_lastPiece + 1) & 7))
    {
        if (m_direction != kForward)
        {
            m_direction = kForward;
            // The run is only counted from piece 0 (forward) or piece 7 (backward). Until the
            // expected piece comes round, every message only steps the running time.
            m_expectedPiece = 0;
            m_runCount = 0;
        }
    }
    else if (piece == ((m_lastPiece - 1) & 7))
    {
        if (m_direction != kBackward)
        {
            m_direction = kBackward;
            m_expectedPiece = 7;
            m_runCount = 0;
        }
    }
    else
    {
        // A broken sequence: wait for two neighbouring pieces again.
        m_direction = 0;
        m_runCount = 0;
        m_lastPiece = static_cast<std::uint8_t>(piece);
        return;
    }

    // A completed frame has already set the running time through SetFrom, so it is not stepped as
    // well.
    if (piece == m_expectedPiece && AdvanceRun(piece))
    {
        m_lastPiece = static_cast<std::uint8_t>(piece);
        return;
    }
    StepRunningTime();
    m_lastPiece = static_cast<std::uint8_t>(piece);
}

bool CMTCTimeUnit::AdvanceRun(int piece)
{
    bool completed = false;
    // Forward from piece 0, pieces 0 to 6 raise the count to 7, so the first frame is taken on the
    // piece 7 that follows. After that the count stays at 7, and each later piece 7 (or piece 0
    // backward) completes a frame.
    if (m_runCount < kLastRunCount)
    {
        ++m_runCount;
    }
    else if ((m_direction == kForward && piece == 7) || (m_direction == kBackward && piece == 0))
    {
        // Forward, the eighth piece arrives while the frame after next is
        // current (1.75 frames on); backward, a quarter frame before.
        const std::uint8_t rate = m_assembled.m_fields.rate;
        if (m_direction == kForward)
        {
            m_step = CTimeCodeTimeUnit(rate, 0, 0, 0, 1, 75, false);
            m_assembled.Add(m_step);
        }
        else
        {
            m_step = CTimeCodeTimeUnit(rate, 0, 0, 0, 0, 25, false);
            m_assembled.Subtract(m_step);
        }
        SetFrom(m_assembled);
        completed = true;
    }
    m_expectedPiece = static_cast<std::uint8_t>((m_expectedPiece + m_direction) & 7);
    return completed;
}

void CMTCTimeUnit::StepRunningTime()
{
    // 25 subframes are a quarter of a frame. The step uses the running time's rate, which may
    // differ from the assembled rate.
    m_step = CTimeCodeTimeUnit(Rate(), 0, 0, 0, 0, 25, false);
    if (m_direction == kForward)
        Add(m_step);
    else
        Subtract(m_step);
}

bool CMTCTimeUnit::DecodeFullFrame(const std::uint8_t* bytes, std::size_t length)
{
    if (bytes == nullptr || length != kFullFrameLength
        || !std::equal(kFullFrameHeader.begin(), kFullFrameHeader.end(), bytes)
        || bytes[kFullFrameLength - 1] != kEndOfExclusive)
        return false;

    // The rate bits of the hours byte are not used: the rate stays.
    Set(bytes[5] & 0x1F, bytes[6], bytes[7], bytes[8], 0, false, TimeCodeRate::kKeep);
    // m_lastPiece is kept, so the next quarter frame is still compared with the piece before the
    // full frame.
    m_direction = 0;
    m_runCount = 0;
    return true;
}
