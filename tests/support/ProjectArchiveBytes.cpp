/*
 * Builds tar archive bytes for tests: each member is a header from CTarMemberHead followed by its
 * data, padded to the block size, and the archive ends with two zero blocks.
 */
#include "tests/support/ProjectArchiveBytes.h"

#include "core/CTarHeader.h"
#include "core/CTarMemberHead.h"

std::string ProjectFolderPath(const std::string& project, const std::string& prefix)
{
    return prefix + "/ORVANT_VR-2200/bank001/" + project;
}

Bytes ProjectArchive(const std::string& project, const std::vector<CArchiveMember>& members,
                     const std::string& prefix)
{
    Bytes archive;
    for (const CArchiveMember& member : members) {
        CTarMemberHead head;
        head.header.SetSize(member.data.size());
        head.header.SetMTime(1767225600);
        head.SetPath(ProjectFolderPath(project, prefix) + "/" + member.path);
        archive.insert(archive.end(), head.bytes.begin(), head.bytes.end());
        archive.insert(archive.end(), member.data.begin(), member.data.end());
        // Rounds up to a whole block: with 512-byte blocks, 1212 bytes become 1536.
        archive.resize((archive.size() + CTarHeader::kBlockSize - 1) / CTarHeader::kBlockSize * CTarHeader::kBlockSize, 0);
    }
    archive.resize(archive.size() + 2 * CTarHeader::kBlockSize, 0);
    return archive;
}

Bytes PatternBytes(std::size_t count, std::uint8_t seed)
{
    Bytes bytes(count);
    for (std::size_t i = 0; i < count; ++i)
        bytes[i] = static_cast<std::uint8_t>((i * 31 + i / 512 + seed) & 0xFF);
    return bytes;
}
