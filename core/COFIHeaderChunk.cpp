/*
 * Maps each of the twenty header fields to a typed data chunk bound by reference to the matching
 * COFIHeaderInfo member. ChildId fixes the order in which the fields are written. CreateChild
 * chooses the chunk by id alone, so fields read in any order still land in the right member, and
 * ids outside the table get no chunk.
 */
#include "core/COFIHeaderChunk.h"

#include <array>

#include "core/CBoolChunk.h"
#include "core/CUInt32Chunk.h"
#include "core/CUInt8Chunk.h"
#include "core/CWStringChunk.h"

namespace {

// The fields in the order they are written.
constexpr std::array<RIFFId, 20> kFieldIds = {
    MakeRIFFId("vers"), MakeRIFFId("cbra"), MakeRIFFId("year"), MakeRIFFId("mnth"), MakeRIFFId("mday"),
    MakeRIFFId("hour"), MakeRIFFId("minu"), MakeRIFFId("secd"), MakeRIFFId("tnam"), MakeRIFFId("smid"),
    MakeRIFFId("fcms"), MakeRIFFId("fcls"), MakeRIFFId("fmcm"), MakeRIFFId("fmcl"), MakeRIFFId("osb#"),
    MakeRIFFId("osvn"), MakeRIFFId("imct"), MakeRIFFId("inbl"), MakeRIFFId("blvn"), MakeRIFFId("fblr"),
};

// Builds a chunk of the given type over a field of the header. The chunk type has to match the
// member's width, for example CUInt8Chunk for uint8_t.
template <typename Chunk, typename Field>
std::unique_ptr<CRIFFChunk> Over(RIFFId id, Field& field)
{
    return std::make_unique<Chunk>(id, field);
}

} // namespace

COFIHeaderChunk::COFIHeaderChunk(COFIHeaderInfo& header) : CRIFFChunk(kId), m_header(header) {}

std::size_t COFIHeaderChunk::ChildCount() const
{
    return kFieldIds.size();
}

// Indexes past the table yield kPlaceholderId rather than reading out of bounds.
RIFFId COFIHeaderChunk::ChildId(std::size_t index) const
{
    return index < kFieldIds.size() ? kFieldIds[index] : kPlaceholderId;
}

// The index and the reading flag are ignored, so reading and writing use the same chunk types. The
// case labels compile only because MakeRIFFId is constexpr.
std::unique_ptr<CRIFFChunk> COFIHeaderChunk::CreateChild(RIFFId id, std::size_t, bool)
{
    COFIHeaderInfo& h = m_header;
    switch (id) {
    case MakeRIFFId("vers"): return Over<CUInt32Chunk>(id, h.version);
    case MakeRIFFId("cbra"): return Over<CUInt32Chunk>(id, h.compatibility);
    case MakeRIFFId("year"): return Over<CUInt32Chunk>(id, h.year);
    case MakeRIFFId("mnth"): return Over<CUInt8Chunk>(id, h.month);
    case MakeRIFFId("mday"): return Over<CUInt8Chunk>(id, h.day);
    case MakeRIFFId("hour"): return Over<CUInt8Chunk>(id, h.hour);
    case MakeRIFFId("minu"): return Over<CUInt8Chunk>(id, h.minute);
    case MakeRIFFId("secd"): return Over<CUInt8Chunk>(id, h.second);
    case MakeRIFFId("tnam"): return Over<CWStringChunk>(id, h.targetName);
    case MakeRIFFId("smid"): return Over<CUInt8Chunk>(id, h.manufacturerId);
    case MakeRIFFId("fcms"): return Over<CUInt8Chunk>(id, h.familyCodeHigh);
    case MakeRIFFId("fcls"): return Over<CUInt8Chunk>(id, h.familyCodeLow);
    case MakeRIFFId("fmcm"): return Over<CUInt8Chunk>(id, h.memberCodeHigh);
    case MakeRIFFId("fmcl"): return Over<CUInt8Chunk>(id, h.memberCodeLow);
    case MakeRIFFId("osb#"): return Over<CUInt32Chunk>(id, h.buildNumber);
    case MakeRIFFId("osvn"): return Over<CWStringChunk>(id, h.mainVersion);
    case MakeRIFFId("imct"): return Over<CUInt32Chunk>(id, h.imageCount);
    case MakeRIFFId("inbl"): return Over<CBoolChunk>(id, h.includesBootLoader);
    case MakeRIFFId("blvn"): return Over<CWStringChunk>(id, h.bootLoaderVersion);
    case MakeRIFFId("fblr"): return Over<CBoolChunk>(id, h.forceBootLoaderUpdate);
    // An id not in the table gets no chunk, so a "head" carrying unknown fields still reads.
    default: return nullptr;
    }
}
