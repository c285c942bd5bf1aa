#pragma once

// Project archives as the console writes them, for tests: a ustar member per
// file under the project's folder (behind a long-name member where the path
// needs one), the data padded to whole blocks, and two zero blocks at the end.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

using Bytes = std::vector<std::uint8_t>;

struct CArchiveMember
{
    std::string path; // relative to the project's folder
    Bytes data;
};

// The folder the members go under: "/ORVANT_VR-2200/bank001/" + project.
std::string ProjectFolderPath(const std::string& project, const std::string& prefix = {});

// The archive of `members` under the folder (a "Master/" prefix or the like
// goes in front of every path).
Bytes ProjectArchive(const std::string& project, const std::vector<CArchiveMember>& members,
                     const std::string& prefix = {});

// `count` bytes that differ from block to block.
Bytes PatternBytes(std::size_t count, std::uint8_t seed = 1);
