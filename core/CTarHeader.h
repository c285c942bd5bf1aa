#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

// One 512-byte member header of an OPI project archive, in the ustar layout.
// Text fields hold Latin-1 bytes: one byte, one character.
class CTarHeader
{
public:
    static constexpr std::size_t kBlockSize = 512;
    static constexpr std::size_t kNameWidth = 100;
    static constexpr std::size_t kPrefixWidth = 155;
    // The longest path the name and prefix fields can hold together.
    static constexpr std::size_t kMaxPathLength = kPrefixWidth + 1 + kNameWidth;
    // Where the member's type ('0' a file, '5' a folder, ...) stands.
    static constexpr std::size_t kTypeFlagOffset = 156;

    using Block = std::array<char, kBlockSize>;

    // A fresh header: zeros, then the template the console's own headers use.
    CTarHeader();
    // A header over a copy of a block read from an archive.
    explicit CTarHeader(std::span<const char, kBlockSize> block);

    // Copies up to 100 bytes into the name field; a longer text is refused
    // (false) and the field is left as it was.
    bool SetName(std::string_view name);
    // Joins base and path, turning "\" into "/"; refused unless the result
    // is shorter than 100 bytes.
    bool SetName(std::string_view base, std::string_view path);
    // Stores a whole path: in the name field when it fits, otherwise split at
    // a "/" into the prefix and name fields. A path that fits neither way
    // (or is empty, or holds a NUL) is refused and both fields stay as they were.
    bool SetPath(std::string_view path);
    // Whether a path is too long for the name and prefix fields together.
    static bool IsPathTooLong(std::string_view path);

    // Octal number fields. False when the value has too many digits for the
    // field; the field is then left as it was.
    bool SetSize(std::uint64_t bytes);
    bool SetMTime(std::uint64_t secondsSince1970);
    // 0444 when the low byte is 0xFF or bit 0 is set, else 0666; plus 0111
    // when bit 1 is set.
    void SetMode(unsigned flags);
    // The flags of a member everyone may read and write (0666), as every
    // member the host makes is given.
    static constexpr unsigned kReadWriteModeFlags = 164;

    // The checksum the header's bytes give, each byte taken as signed.
    int ComputeChecksum() const;
    void UpdateChecksum();
    // Whether the stored checksum matches the header's bytes. An all-zero
    // block (the end of an archive) is never valid.
    bool IsValid() const;
    bool IsZeroBlock() const;

    // The size field; empty when it holds no octal number.
    std::optional<std::uint64_t> GetSize() const;
    std::optional<std::uint64_t> GetMTime() const;
    // Prefix, "/" when the prefix is not empty, then the name.
    std::string GetPath() const;
    char GetTypeFlag() const;
    void SetTypeFlag(char type);
    const Block& GetBlock() const { return m_block; }

    // Writes value in octal into the field at offset: right-aligned digits,
    // a blank and the field's untouched last byte; a value needing one digit
    // more fills the field up to that last byte. False when it needs more.
    bool FormatOctal(std::uint64_t value, std::size_t offset, std::size_t width);
    // Blanks, octal digits, then only blanks and NULs up to the end of the field.
    std::optional<std::uint64_t> ParseOctal(std::size_t offset, std::size_t width) const;

private:
    int ComputeUnsignedChecksum() const;
    std::string_view Field(std::size_t offset, std::size_t width) const;
    void StoreField(std::size_t offset, std::size_t width, std::string_view text);

    Block m_block{};
};
