#pragma once

#include "core/CRIFFBase.h"
#include "core/CStorageFile.h"

// A chunk stream over a storage file, opened at construction (which reads and
// checks the outer header, or starts writing one) and closed at destruction.
class CRIFFFile : public CRIFFBase
{
public:
    // formType 0 neither reads nor checks the form type of a file read.
    CRIFFFile(CStorageFile& file, RIFFId formType, bool writing, bool bigEndian);
    // Closes the stream; call Close first to see its errors.
    ~CRIFFFile() override;

protected:
    std::int64_t Read(void* buffer, std::size_t count) override;
    std::int64_t Write(const void* buffer, std::size_t count) override;
    std::int64_t WriteFill(std::uint8_t value, std::size_t count) override;
    std::int64_t Seek(std::int64_t position, int origin) override;
    int GetSize(std::uint64_t& size) override;
    int SetSize(std::uint64_t size) override;

private:
    CStorageFile& m_file;
};
