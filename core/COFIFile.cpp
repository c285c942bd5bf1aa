/*
 * Reads an OFI file by visiting a COFIChunk root with CRIFFReader, which fills the shared COFIData
 * in place. The version test follows the read because the header fields come from the file.
 * ReadImage then rejects malformed blocks before any checksum is computed, and
 * UpdateBlockChecksums either verifies or refreshes the stored checksums.
 */
#include "core/COFIFile.h"

#include "core/COFIChunk.h"
#include "core/COFIError.h"
#include "core/CRIFFReader.h"

COFIFile::COFIFile(CStorageFile& file, COFIData& data) : CRIFFFile(file, kFormType, false, false), m_data(data) {}

void COFIFile::ReadHeaderOnly()
{
    COFIChunk root(m_data, true);
    CRIFFReader(*this).Visit(root);
    CheckVersion(m_data.header);
}

void COFIFile::ReadImage(bool verify)
{
    COFIChunk root(m_data, false);
    CRIFFReader(*this).Visit(root);
    CheckVersion(m_data.header);
    // Well-formedness is checked first, so that a verifying pass sums exactly storedSize bytes of
    // data per block.
    for (const COFIImage& image : m_data.images)
        for (const COFIMemoryBlock& block : image.blocks)
            if (!block.IsWellFormed())
                throw COFIBadMemoryBlock();
    if (verify)
        UpdateBlockChecksums(true);
}

void COFIFile::UpdateBlockChecksums(bool verify)
{
    UpdateBlockChecksums(m_data, verify);
}

// Throws at the first mismatching block. A verifying pass writes nothing, while a storing pass
// overwrites every block's checksum.
void COFIFile::UpdateBlockChecksums(COFIData& data, bool verify)
{
    for (COFIImage& image : data.images) {
        for (COFIMemoryBlock& block : image.blocks) {
            const std::uint32_t sum = block.ComputeChecksum();
            if (!verify)
                block.checksum = sum;
            else if (sum != block.checksum)
                throw COFICheckSumMismatch();
        }
    }
}

void COFIFile::CheckVersion(const COFIHeaderInfo& header)
{
    if (header.version == 0 || header.compatibility > 1)
        throw COFIIncompatibleVersion();
}
