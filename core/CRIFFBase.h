#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/CBaseError.h"

// A chunk id: four characters in file order, read as a little-endian number.
using RIFFId = std::uint32_t;

constexpr RIFFId MakeRIFFId(const char (&text)[5])
{
    return static_cast<RIFFId>(static_cast<std::uint8_t>(text[0]))
           | static_cast<RIFFId>(static_cast<std::uint8_t>(text[1])) << 8
           | static_cast<RIFFId>(static_cast<std::uint8_t>(text[2])) << 16
           | static_cast<RIFFId>(static_cast<std::uint8_t>(text[3])) << 24;
}

// Errors of the chunk streams; their texts start with "Storage".
class CStorageBadRIFF : public CBaseError
{
public:
    CStorageBadRIFF();
};

class CStorageBadFormType : public CBaseError
{
public:
    CStorageBadFormType();
};

class CStorageNestingErr : public CBaseError
{
public:
    CStorageNestingErr();
};

// A stream of nested chunks in the RIFF layout (little-endian sizes, outer id
// "RIFF") or its big-endian twin (outer id "FORM"). Payload values are always
// little-endian; only the chunk sizes are swapped.
//
// Reading never goes past the chunk being read: every size is checked in
// 64-bit arithmetic against its parent before anything is read.
class CRIFFBase
{
public:
    // Deeper files are refused rather than followed down the stack.
    static constexpr std::size_t kMaxNestingDepth = 32;
    static constexpr RIFFId kRIFFId = MakeRIFFId("RIFF");
    static constexpr RIFFId kFORMId = MakeRIFFId("FORM");

    virtual ~CRIFFBase();
    CRIFFBase(const CRIFFBase&) = delete;
    CRIFFBase& operator=(const CRIFFBase&) = delete;

    // Writing: starts a chunk with a zero size to be patched by EndChunk.
    void BeginChunk(RIFFId id);
    // Writing: ends the innermost chunk, pads it to an even length and, when
    // patch is set, writes its size into its header.
    void EndChunk(bool patch);
    // Reading: the next chunk of the current level, entered; false at the end
    // of the level. Throws CStorageBadRIFF for a header or chunk (with its pad
    // byte) that does not fit in its parent.
    bool ReadChunkHeader(RIFFId& id, std::uint32_t& size);
    // Reading: leaves the chunk entered last, skipping what was not read.
    void Ascend();

    // Reads at most count bytes of the current chunk's payload; the count read.
    std::size_t ReadPayload(void* buffer, std::size_t count);
    // Writing fails with a CStorageError when the file takes fewer bytes.
    void WritePayload(const void* buffer, std::size_t count);
    void WritePayloadFill(std::uint8_t value, std::size_t count);

    // Ends the outer chunk of a written file and cuts the file there. Called
    // by the destructor of the concrete stream when not called before.
    void Close();

    std::uint64_t Position() const { return m_position; }
    RIFFId FormType() const { return m_formType; }
    bool IsWriting() const { return m_writing; }
    bool IsBigEndian() const { return m_bigEndian; }

protected:
    CRIFFBase(RIFFId formType, bool writing, bool bigEndian);
    // Called by the concrete stream's constructor once its file is ready.
    void Open();
    bool IsClosed() const { return m_closed; }

    // Raw I/O on the underlying file.
    virtual std::int64_t Read(void* buffer, std::size_t count) = 0;
    virtual std::int64_t Write(const void* buffer, std::size_t count) = 0;
    virtual std::int64_t WriteFill(std::uint8_t value, std::size_t count) = 0;
    virtual std::int64_t Seek(std::int64_t position, int origin) = 0;
    virtual int GetSize(std::uint64_t& size) = 0;
    virtual int SetSize(std::uint64_t size) = 0;

private:
    struct Level
    {
        // Reading: where the chunk ends with its pad byte, and its parent's end.
        // Writing: where the chunk's payload starts.
        std::uint64_t first;
        std::uint64_t parentEnd;
    };

    void OpenForWriting();
    void OpenForReading();
    void SeekTo(std::uint64_t position);
    void WriteSize(std::uint64_t size);

    std::vector<Level> m_levels;
    std::uint64_t m_position = 0;
    std::uint64_t m_end = 0;
    RIFFId m_formType;
    bool m_writing;
    bool m_bigEndian;
    bool m_closed = false;
};
