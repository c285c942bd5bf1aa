/*
 * Reads and writes RIFF-style chunked files on top of an abstract storage file, keeping its own
 * byte position. A stack of levels tracks open chunks. When writing, each entry holds where a
 * chunk's payload began, so EndChunk can go back and patch its size. When reading, each entry
 * holds where the parent resumes and where the parent's region ends, so Ascend can skip the rest
 * of a chunk and its pad byte. Open must come first; Close ends the outermost chunk and truncates
 * the file to what was written.
 */
#include "core/CRIFFBase.h"

#include <algorithm>
#include <limits>

#include "core/CStorageError.h"
#include "core/CStorageFile.h"

namespace {

constexpr const char* kPrefix = "Storage";
// A chunk header is a four-byte id followed by a four-byte size.
constexpr std::uint64_t kHeaderSize = 8;

std::uint32_t LittleEndian32(const std::uint8_t* bytes)
{
    // Bytes 01 02 03 04 give 0x04030201.
    return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8
           | static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

std::uint32_t BigEndian32(const std::uint8_t* bytes)
{
    // Bytes 01 02 03 04 give 0x01020304.
    return static_cast<std::uint32_t>(bytes[3]) | static_cast<std::uint32_t>(bytes[2]) << 8
           | static_cast<std::uint32_t>(bytes[1]) << 16 | static_cast<std::uint32_t>(bytes[0]) << 24;
}

void PutLittleEndian32(std::uint32_t value, std::uint8_t* bytes)
{
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

} // namespace

CStorageBadRIFF::CStorageBadRIFF() : CBaseError(kPrefix, ": RIFF File has illegal format") {}
CStorageBadFormType::CStorageBadFormType() : CBaseError(kPrefix, ": RIFF File has incorrect form type") {}
CStorageNestingErr::CStorageNestingErr() : CBaseError(kPrefix, ": Illegal chunk nesting level") {}

CRIFFBase::CRIFFBase(RIFFId formType, bool writing, bool bigEndian)
    : m_formType(formType), m_writing(writing), m_bigEndian(bigEndian)
{
}

CRIFFBase::~CRIFFBase() = default;

void CRIFFBase::Open()
{
    m_position = 0;
    SeekTo(0);
    if (m_writing)
        OpenForWriting();
    else
        OpenForReading();
}

void CRIFFBase::OpenForWriting()
{
    // The file is truncated to zero before the outer chunk is written, so no tail of an older,
    // longer file survives.
    if (SetSize(0) != 1)
        throw CStorageError();
    // The outer chunk stays open on the level stack until Close patches its size.
    BeginChunk(m_bigEndian ? kFORMId : kRIFFId);
    std::uint8_t form[4];
    // The form type is stored in the same little-endian byte order it is compared in when reading.
    PutLittleEndian32(m_formType, form);
    WritePayload(form, sizeof form);
}

void CRIFFBase::OpenForReading()
{
    std::uint64_t fileSize = 0;
    if (GetSize(fileSize) != 0)
        throw CStorageBadRIFF();
    m_end = fileSize;
    RIFFId id = 0;
    std::uint32_t size = 0;
    // ReadChunkHeader pushes a level for the outer chunk and narrows m_end to its payload, so
    // later reads stay inside it.
    if (!ReadChunkHeader(id, size) || id != (m_bigEndian ? kFORMId : kRIFFId))
        throw CStorageBadRIFF();
    // A form type of 0 skips the check and leaves the four form bytes unread, to be taken as
    // payload.
    if (m_formType == 0)
        return;
    std::uint8_t form[4];
    if (ReadPayload(form, sizeof form) != sizeof form)
        throw CStorageBadRIFF();
    if (LittleEndian32(form) != m_formType)
        throw CStorageBadFormType();
}

void CRIFFBase::Close()
{
    if (m_closed)
        return;
    // Set before the work, so a second Close does nothing even if the first one threw.
    m_closed = true;
    if (!m_writing)
        return;
    EndChunk(true);
    // Truncates to the position after the patched outer chunk, which drops anything beyond it.
    if (SetSize(m_position) != 1)
        throw CStorageError();
}

void CRIFFBase::BeginChunk(RIFFId id)
{
    if (m_levels.size() >= kMaxNestingDepth)
        throw CStorageNestingErr();
    // The size bytes stay zero until EndChunk patches them.
    std::uint8_t header[8] = {};
    PutLittleEndian32(id, header);
    WritePayload(header, sizeof header);
    // The recorded start is the payload's first byte, just past the header.
    m_levels.push_back({m_position, 0});
}

void CRIFFBase::EndChunk(bool patch)
{
    if (m_levels.empty())
        throw CStorageNestingErr();
    const std::uint64_t start = m_levels.back().first;
    m_levels.pop_back();
    // The size counts payload bytes only and is taken before the pad byte is added: a payload from
    // 12 to 17 has size 5, and position becomes 18.
    const std::uint64_t size = m_position - start;
    if (size > std::numeric_limits<std::uint32_t>::max())
        throw CStorageBadRIFF();
    if (m_position % 2 != 0)
        WritePayloadFill(0, 1);
    if (!patch)
        return;
    const std::uint64_t end = m_position;
    // The size field sits in the four bytes just before the payload start.
    SeekTo(start - 4);
    WriteSize(size);
    SeekTo(end);
}

void CRIFFBase::WriteSize(std::uint64_t size)
{
    std::uint8_t bytes[4];
    for (int i = 0; i < 4; ++i)
        bytes[m_bigEndian ? 3 - i : i] = static_cast<std::uint8_t>(size >> (8 * i));
    if (Write(bytes, sizeof bytes) != static_cast<std::int64_t>(sizeof bytes))
        throw CStorageError();
}

bool CRIFFBase::ReadChunkHeader(RIFFId& id, std::uint32_t& size)
{
    // False marks the normal end of the current region, with nothing consumed.
    if (m_position >= m_end)
        return false;
    if (m_end - m_position < kHeaderSize)
        throw CStorageBadRIFF();
    std::uint8_t header[kHeaderSize];
    const std::int64_t got = Read(header, sizeof header);
    // The position follows whatever was read, even on a short read, so it keeps matching the file.
    if (got > 0)
        m_position += static_cast<std::uint64_t>(got);
    if (got != static_cast<std::int64_t>(sizeof header))
        throw CStorageBadRIFF();
    id = LittleEndian32(header);
    // The id is read in file byte order in both modes; only the size follows the file's
    // endianness.
    size = m_bigEndian ? BigEndian32(header + 4) : LittleEndian32(header + 4);
    const std::uint64_t payloadEnd = m_position + size;
    // An odd size is followed by one pad byte: at position 28 with size 5 the payload ends at 33
    // and the next chunk starts at 34.
    const std::uint64_t after = payloadEnd + (size % 2);
    if (after > m_end)
        throw CStorageBadRIFF();
    if (m_levels.size() >= kMaxNestingDepth)
        throw CStorageNestingErr();
    // The level keeps where the parent continues and the parent's end; m_end then narrows to this
    // payload.
    m_levels.push_back({after, m_end});
    m_end = payloadEnd;
    return true;
}

void CRIFFBase::Ascend()
{
    if (m_levels.empty())
        throw CStorageNestingErr();
    const Level level = m_levels.back();
    m_levels.pop_back();
    // Seeking past whatever is left of the payload and its pad byte lets a caller ascend without
    // reading the chunk to its end.
    SeekTo(level.first);
    m_end = level.parentEnd;
}

std::size_t CRIFFBase::ReadPayload(void* buffer, std::size_t count)
{
    if (!m_writing) {
        // Reads are clamped to the current chunk, so a caller cannot run into the next chunk.
        // Writes are not clamped.
        const std::uint64_t left = m_end > m_position ? m_end - m_position : 0;
        count = static_cast<std::size_t>(std::min<std::uint64_t>(count, left));
    }
    if (count == 0)
        return 0;
    const std::int64_t got = Read(buffer, count);
    // An error and end of file both report 0 bytes, and the position stays put.
    if (got <= 0)
        return 0;
    m_position += static_cast<std::uint64_t>(got);
    return static_cast<std::size_t>(got);
}

void CRIFFBase::WritePayload(const void* buffer, std::size_t count)
{
    if (count == 0)
        return;
    const std::int64_t written = Write(buffer, count);
    // Partial writes still move the position before the error is thrown, so it matches the file.
    if (written > 0)
        m_position += static_cast<std::uint64_t>(written);
    if (written != static_cast<std::int64_t>(count))
        throw CStorageError();
}

void CRIFFBase::WritePayloadFill(std::uint8_t value, std::size_t count)
{
    if (count == 0)
        return;
    const std::int64_t written = WriteFill(value, count);
    if (written > 0)
        m_position += static_cast<std::uint64_t>(written);
    if (written != static_cast<std::int64_t>(count))
        throw CStorageError();
}

void CRIFFBase::SeekTo(std::uint64_t position)
{
    // Positions above the signed maximum are rejected before the cast. A seek that lands anywhere
    // other than the target counts as a malformed file.
    if (position > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())
        || Seek(static_cast<std::int64_t>(position), CStorageFile::kFromStart)
               != static_cast<std::int64_t>(position))
        throw CStorageBadRIFF();
    m_position = position;
}
