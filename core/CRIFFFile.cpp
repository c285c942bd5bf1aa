/*
 * Adapts a CStorageFile to the chunk stream: each raw I/O hook forwards unchanged to the
 * referenced file, which must outlive the stream, while opening and closing happen at construction
 * and destruction.
 */
#include "core/CRIFFFile.h"

CRIFFFile::CRIFFFile(CStorageFile& file, RIFFId formType, bool writing, bool bigEndian)
    : CRIFFBase(formType, writing, bigEndian), m_file(file)
{
    // Open runs here, not in the base constructor, because it goes through the virtual I/O hooks,
    // which reach this class only once its own constructor is running.
    Open();
}

CRIFFFile::~CRIFFFile()
{
    try {
        // An exception leaving a destructor would end the program, so errors from Close are
        // swallowed here.
        Close();
    } catch (const CBaseError&) {
        // Nobody is left to tell; a caller who cares closes first.
    }
}

std::int64_t CRIFFFile::Read(void* buffer, std::size_t count)
{
    return m_file.Read(buffer, count);
}

std::int64_t CRIFFFile::Write(const void* buffer, std::size_t count)
{
    return m_file.Write(buffer, count);
}

std::int64_t CRIFFFile::WriteFill(std::uint8_t value, std::size_t count)
{
    return m_file.WriteFill(value, count);
}

std::int64_t CRIFFFile::Seek(std::int64_t position, int origin)
{
    return m_file.Seek(position, origin);
}

int CRIFFFile::GetSize(std::uint64_t& size)
{
    return m_file.GetSize(size);
}

int CRIFFFile::SetSize(std::uint64_t size)
{
    return m_file.SetSize(size);
}
