#pragma once

// A restored archive stream unpacked as its bytes arrive, in pieces of any
// size: each member's data go straight into its file, sized once from the
// member's header, so the console holds the archive about once however
// large it is. What is no file's data (the members' heads and padding, the
// end blocks and whatever follows them) is kept as it came, so that the
// stream can be put together again byte for byte. The stream is sound when
// every header passes its check, every member's data and padding came
// whole, the members name one project, and a zero block and one more block
// end it. The thread that owns the console uses it.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/EmulatedCardFileSender.h"

using Bytes = std::vector<std::uint8_t>;

// One piece of a restored archive: bytes kept as they came, or (file >= 0)
// the data of the project's file of that index.
struct CEmulatedArchivePiece
{
    Bytes bytes;
    int file = -1;
};

// The one project a sound archive holds, its files in the archive's order.
struct CEmulatedUnpackedProject
{
    std::string name;
    std::vector<CEmulatedCardFile> files;
    std::vector<CEmulatedArchivePiece> pieces;
};

class CEmulatedArchiveUnpacker
{
public:
    // The next bytes of the stream.
    void Take(const std::uint8_t* bytes, std::size_t count);
    // At the end of the stream: its project, none when the stream is no
    // sound archive. The unpacker is spent.
    std::optional<CEmulatedUnpackedProject> Finish();

private:
    enum class EPart { kHead, kData, kPadding, kLastBlock, kTail, kBroken };

    // Takes from [bytes, bytes + count) what the current part wants; how many bytes.
    std::size_t TakeHead(const std::uint8_t* bytes, std::size_t count);
    std::size_t TakeData(const std::uint8_t* bytes, std::size_t count);
    std::size_t TakeKept(const std::uint8_t* bytes, std::size_t count);
    // The head is whole: the member it opens, or the end of the members.
    void OpenMember();
    // The stream is no sound archive: nothing more is taken, nothing kept.
    void Refuse();
    void Keep(const std::uint8_t* bytes, std::size_t count);

    EPart m_part = EPart::kHead;
    Bytes m_head; // the current member's head as far as it came
    std::size_t m_left = 0; // bytes of the current part still to come (kData, kPadding, kLastBlock)
    std::size_t m_padding = 0; // of the current member, after its data
    int m_file = -1; // the current member's file; none (-1) for the project's own folder
    CEmulatedUnpackedProject m_project;
};

// The archive the pieces make with these files: each part in order, or all in one piece.
void ForEachArchivePart(const std::vector<CEmulatedArchivePiece>& pieces, const std::vector<CEmulatedCardFile>& files,
                        const std::function<void(const Bytes&)>& part);
Bytes JoinArchive(const std::vector<CEmulatedArchivePiece>& pieces, const std::vector<CEmulatedCardFile>& files);
