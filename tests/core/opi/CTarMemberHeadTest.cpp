/*
 * Tests CTarMemberHead, which turns a member's path into the bytes that come before its data and
 * reads such heads back from a span or a QIODevice. A head is either one ustar header, or a GNU
 * long-name header, the path in blocks of its own and then the member's header. Made and ReadBack
 * build a head and read one back from a string. The three tests check, in turn, where the
 * long-name form is chosen and that every head reads back whole, what Read and HeadSize report on
 * short, zero and damaged bytes, and that KeepHead, fed a member in packets, keeps exactly the
 * head.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include <QBuffer>

#include "core/CTarMemberHead.h"

namespace {

// Tar's block size, 512 bytes; every head is a whole number of these blocks.
constexpr std::size_t kBlock = CTarHeader::kBlockSize;

// Size 5 and mtime 0 are fixed so the head can match, byte for byte, a plain header set the same
// way; a refused path fails the test and names the path.
CTarMemberHead Made(const std::string& path)
{
    CTarMemberHead head;
    head.header.SetSize(5);
    head.header.SetMTime(0);
    EXPECT_TRUE(head.SetPath(path)) << path;
    return head;
}

CTarMemberHead ReadBack(const std::string& bytes) { return CTarMemberHead::Read(std::span<const char>(bytes)); }

} // namespace

// A path the header's fields hold is written there alone, exactly as the
// header's own SetPath writes it; any other goes behind a long-name member.
TEST(CTarMemberHead, TheLongNameOnlyWhereTheHeaderCannotHoldThePath)
{
    // 24 characters with both slashes. Folder plus 131 characters plus "/memo.txt" puts 155
    // characters before the last "/", which fills the ustar prefix exactly, while 132 characters
    // pass it. With 77 characters plus "/", the split falls at the folder's own "/", leaving a
    // 78-character name.
    const std::string folder = "/ORVANT_VR-2200/bank001/";
    const struct
    {
        std::string path;
        // Whether the path needs a long-name member in front of its header.
        bool longName;
    } cases[] = {
        {"MYSONG/memo.txt", false},
        {std::string(100, 'n'), false},
        {folder + std::string(77, 'N') + "/", false},  // prefix and name
        {folder + std::string(131, 'N') + "/memo.txt", false},
        {std::string(101, 'n'), true},                // no "/" to split at
        {folder + std::string(100, 'N') + "/", true},  // the folder's name and "/" pass the name field
        {folder + std::string(132, 'N') + "/memo.txt", true},
        {folder + std::string(255, 'N') + "/" + std::string(259, 'N'), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.size());
        const CTarMemberHead head = Made(c.path);
        EXPECT_EQ(head.path, c.path);
        // A head longer than one block is the long-name form; this is an ASSERT because the else
        // branch reads a header out of the first block.
        ASSERT_EQ(head.bytes.size() > kBlock, c.longName);
        if (!c.longName) {
            CTarHeader plain;
            plain.SetSize(5);
            plain.SetMTime(0);
            // The same header built directly, with its checksum updated, must equal the whole
            // head.
            ASSERT_TRUE(plain.SetPath(c.path));
            plain.UpdateChecksum();
            EXPECT_EQ(head.bytes, std::string(plain.GetBlock().data(), kBlock));
        } else {
            const CTarHeader longName(std::span<const char, kBlock>(head.bytes.data(), kBlock));
            EXPECT_TRUE(longName.IsValid());
            EXPECT_EQ(longName.GetTypeFlag(), 'L');
            EXPECT_EQ(longName.GetPath(), "././@LongLink");
            // The long name's size counts the path and one terminating NUL.
            EXPECT_EQ(longName.GetSize(), c.path.size() + 1);
            // Long-name header, the name rounded up to whole blocks, then the member's own header.
            // For example, the last case's 540-byte name takes two blocks, so the head is four
            // blocks, 2048 bytes.
            EXPECT_EQ(head.bytes.size(), kBlock + (c.path.size() + 1 + kBlock - 1) / kBlock * kBlock + kBlock);
            // The member's own header keeps only the first 100 characters, what its name field
            // holds.
            EXPECT_EQ(head.header.GetPath(), c.path.substr(0, 100));
        }
        EXPECT_TRUE(head.header.IsValid());
        // A block of data after the head shows that reading stops at the head's end.
        const CTarMemberHead read = ReadBack(head.bytes + std::string(kBlock, 'd'));
        EXPECT_EQ(read.kind, CTarMemberHead::EKind::kMember);
        EXPECT_EQ(read.path, c.path);
        EXPECT_EQ(read.bytes, head.bytes);
        EXPECT_EQ(CTarMemberHead::HeadSize(head.bytes), head.bytes.size());

        QBuffer device;
        device.setData(QByteArray::fromStdString(head.bytes + std::string(kBlock, 'd')));
        ASSERT_TRUE(device.open(QIODevice::ReadOnly));
        // Reading from a device consumes exactly the head, leaving the device at the member's
        // data.
        EXPECT_EQ(CTarMemberHead::Read(device).path, c.path);
        EXPECT_EQ(device.pos(), static_cast<qint64>(head.bytes.size()));
    }
    // A path of kMaxLongName characters, one holding a NUL and an empty one are each refused, and
    // each refusal leaves path and bytes as they were.
    CTarMemberHead refused = Made("kept");
    EXPECT_FALSE(refused.SetPath(std::string(CTarMemberHead::kMaxLongName, 'x')));
    EXPECT_FALSE(refused.SetPath(std::string("a\0b", 3)));
    EXPECT_FALSE(refused.SetPath(""));
    EXPECT_EQ(refused.path, "kept");
    EXPECT_EQ(ReadBack(refused.bytes).path, "kept");
}

// What a reader is told of a head that is not whole or not sound.
TEST(CTarMemberHead, ShortAndDamagedHeads)
{
    using EKind = CTarMemberHead::EKind;
    // 601 bytes of name with its NUL take two blocks, so the head is the long-name header, two
    // name blocks and the header: four blocks.
    const std::string head = Made(std::string(600, 'n')).bytes; // a long name of two blocks
    ASSERT_EQ(head.size(), 4 * kBlock);
    std::string longer = head;
    std::string emptyName = head;
    // Zeroing both name blocks leaves the long name empty.
    std::memset(emptyName.data() + kBlock, 0, 2 * kBlock);
    // A long-name header and its name followed by a whole second long-name head, so a second long
    // name stands where the real header should be.
    std::string twoLongNames = head.substr(0, 3 * kBlock) + head;

    // With nothing read, the reader asks for one block, enough to see the first header.
    EXPECT_EQ(ReadBack("").kind, EKind::kNeedMore);
    EXPECT_EQ(ReadBack("").size, kBlock);
    EXPECT_EQ(CTarMemberHead::HeadSize({}), kBlock);
    // Once the long-name header is present, its size gives the whole head, so every cut, even one
    // byte short, asks for all four blocks.
    for (const std::size_t cut : {kBlock, 2 * kBlock, 4 * kBlock - 1}) {
        const CTarMemberHead part = ReadBack(head.substr(0, cut));
        EXPECT_EQ(part.kind, EKind::kNeedMore) << cut;
        EXPECT_EQ(part.size, 4 * kBlock) << cut;
        EXPECT_EQ(CTarMemberHead::HeadSize(head.substr(0, cut)), 4 * kBlock) << cut;
    }
    // A lone zero block is the archive's end, not damage.
    EXPECT_EQ(ReadBack(std::string(kBlock, '\0')).kind, EKind::kEnd);
    // A zero block where the header after a long name should be is damage, not the end.
    EXPECT_EQ(ReadBack(head.substr(0, 3 * kBlock) + std::string(kBlock, '\0')).kind, EKind::kDamaged);
    EXPECT_EQ(ReadBack(emptyName).kind, EKind::kDamaged);
    EXPECT_EQ(ReadBack(twoLongNames).kind, EKind::kDamaged);
    longer[0] ^= 1; // the long-name header's checksum no longer matches
    EXPECT_EQ(ReadBack(longer).kind, EKind::kDamaged);

    // A size past the bound is never read, nor asked for.
    CTarHeader huge(std::span<const char, kBlock>(head.data(), kBlock));
    huge.SetSize(CTarMemberHead::kMaxLongName + 1);
    huge.UpdateChecksum();
    const std::string hugeHead(huge.GetBlock().data(), kBlock);
    EXPECT_EQ(ReadBack(hugeHead).kind, EKind::kDamaged);
    EXPECT_EQ(CTarMemberHead::HeadSize(hugeHead), kBlock);
}

// A member taken in packets of any size keeps exactly its head, and what is
// still wanted at each packet is what HeadSize tells of the bytes kept.
TEST(CTarMemberHead, KeepHeadTakesTheHeadWholeAndNoMore)
{
    // A head whose first header fails its checksum is kept only as that one block.
    std::string damaged = Made(std::string(600, 'n')).bytes;
    damaged[0] ^= 1;
    const struct
    {
        const char* name;
        std::string member;
        std::size_t head;
    } cases[] = {
        {"Short", Made("MYSONG/song.prj").bytes + std::string(3000, 'd'), kBlock},
        {"LongName", Made(std::string(600, 'n')).bytes + std::string(3000, 'd'), 4 * kBlock},
        {"DamagedLongName", damaged + std::string(3000, 'd'), kBlock},
        {"ZeroBlock", std::string(2 * kBlock, '\0'), kBlock},
    };
    for (const auto& c : cases) {
        // One byte, a size that does not divide a block, exactly a block, and more than a whole
        // head at once.
        for (const std::size_t packet : {std::size_t{1}, std::size_t{224}, kBlock, std::size_t{4096}}) {
            SCOPED_TRACE(std::string(c.name) + " in packets of " + std::to_string(packet));
            std::vector<char> kept;
            for (std::size_t at = 0; at < c.member.size(); at += packet) {
                // The last packet may be shorter than the others.
                const std::span<const char> next(c.member.data() + at, std::min(packet, c.member.size() - at));
                CTarMemberHead::KeepHead(kept, next);
                const std::size_t size = CTarMemberHead::HeadSize(kept);
                // After each packet, what is still wanted is the head's known size less what is
                // kept, never below zero.
                ASSERT_EQ(CTarMemberHead::HeadStillWanted(kept), size > kept.size() ? size - kept.size() : 0);
            }
            // Whatever the packet size, the bytes after the head, whether the 'd' data or the
            // second zero block, are never kept.
            EXPECT_EQ(std::string(kept.begin(), kept.end()), c.member.substr(0, c.head));
        }
    }
}
