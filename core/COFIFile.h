#pragma once

#include "core/COFIData.h"
#include "core/CRIFFFile.h"

// An OFI firmware image file opened for reading (little-endian RIFF of form
// "ofi1") and the data it fills. Chunk-stream and storage errors pass
// through; a failed read leaves the partly filled data to the caller.
class COFIFile : public CRIFFFile
{
public:
    static constexpr RIFFId kFormType = MakeRIFFId("ofi1");

    // Throws CStorageBadRIFF or CStorageBadFormType for a file that is not one.
    COFIFile(CStorageFile& file, COFIData& data);

    // Reads the header and skips the body unread; then the version test.
    void ReadHeaderOnly();
    // Reads everything, then the version test and the check of every block
    // (COFIBadMemoryBlock); with verify, every block checksum too.
    void ReadImage(bool verify);
    // With verify, throws COFICheckSumMismatch for a block whose checksum
    // differs; without, stores each block's checksum.
    void UpdateBlockChecksums(bool verify);

    static void UpdateBlockChecksums(COFIData& data, bool verify);
    // Throws COFIIncompatibleVersion for "vers" 0 or "cbra" above 1.
    static void CheckVersion(const COFIHeaderInfo& header);

private:
    COFIData& m_data;
};
