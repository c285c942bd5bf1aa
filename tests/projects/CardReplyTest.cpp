/*
 * Tests CCardReply, a reader over a console reply frame laid out as F0 4E 10 21 00, a letter at
 * offset 5, data from offset 6, then a checksum and F7. Field reads never reach past the data into
 * the letter or the checksum, and anything out of range reads as 0 or empty. Its shape and its
 * 7-bit XOR checksum are checked separately. The status-text tests check how the backup and
 * restore jobs word each CardStatus code.
 */
#include <gtest/gtest.h>

#include "link/FrameCodec.h"
#include "projects/CCardReply.h"
#include "projects/CardStatus.h"
#include "tests/support/EmulatedConsole.h"

namespace {

// F0 4E 10 21 00 letter data... cs F7 with a good checksum.
Bytes Reply(std::uint8_t letter, const Bytes& data) { return CEmulatedConsole().CardReply(letter, data); }

// The length is passed as an int, so test frames stay small.
CCardReply Read(const Bytes& frame) { return CCardReply(frame.data(), static_cast<int>(frame.size())); }

} // namespace

TEST(CardReply, FieldsAreReadOnlyWithinTheData)
{
    // 'C' with its 5-byte count, then the same reply cut short by one byte.
    Bytes full = Reply('C', {0x00, 0x00, 0x00, 0x4E, 0x10});
    // Offset 6 is the first data byte, so the 5-byte count fills offsets 6 to 10.
    EXPECT_EQ(Read(full).Value32(6), DecodeValue32(full.data() + 6));
    EXPECT_NE(Read(full).Value32(6), 0u);

    // Four data bytes fill only offsets 6 to 9, so a 5-byte field at 6 no longer fits, yet the
    // frame's shape is still valid.
    const Bytes cut = Reply('C', {0x00, 0x00, 0x00, 0x4E});
    const CCardReply reply = Read(cut);
    EXPECT_TRUE(reply.IsWellFormed());
    EXPECT_FALSE(reply.Has(6, 5));
    EXPECT_EQ(reply.Value32(6), 0u) << "a field that does not fit is absent";
    EXPECT_EQ(reply.Byte(9), 0x4E);
    // Offset 10 now holds the checksum and 11 the F7, so neither reads as data.
    EXPECT_EQ(reply.Byte(10), 0) << "the checksum is not data";
    EXPECT_EQ(reply.Byte(5), 0) << "nor is the letter";
    EXPECT_EQ(reply.Byte(-1), 0);
}

TEST(CardReply, TextStopsAtZeroAtItsLengthAndAtTheDataEnd)
{
    const Bytes named = Reply('E', {'M', 'I', 'X', '1', 0, 'Z'});
    EXPECT_EQ(Read(named).Text(6, 255), "MIX1");
    EXPECT_EQ(Read(named).Text(6, 2), "MI");
    const Bytes unended = Reply('E', {'A', 'B', 'C'});
    EXPECT_EQ(Read(unended).Text(6, 255), "ABC");
    const Bytes empty = Reply('E', {});
    EXPECT_EQ(Read(empty).Text(6, 255), "");
    // An empty reply is 8 bytes: five of header, the letter, the checksum and F7.
    EXPECT_EQ(Read(empty).Length(), 8);
}

TEST(CardReply, ShapeAndChecksum)
{
    struct CCase
    {
        const char* what;
        Bytes frame;
        bool wellFormed;
        bool checksumOk;
    };
    Bytes badChecksum = Reply('B', {0, 1});
    // The checksum is the second-to-last byte, so flipping its low bit breaks only the sum and
    // leaves the shape intact.
    badChecksum[badChecksum.size() - 2] ^= 0x01;
    // The checksum is the XOR masked to 7 bits: with a stray byte of 0x80 or
    // above in the data, the full XOR would have bit 7 set.
    Bytes highBit{0xF0, 0x4E, 0x10, 0x21, 0x00, 'O', 0x81, 0x00, 0xF7};
    const std::uint8_t fullXor = 0x4E ^ 0x10 ^ 0x21 ^ 0x00 ^ 'O' ^ 0x81;
    // The XOR runs from 0x4E through the data, leaving out F0: 0x4E^0x10^0x21^0x00^0x4F^0x81 =
    // 0xB1, masked to 0x31.
    highBit[7] = fullXor & 0x7F;
    Bytes unmasked = highBit;
    unmasked[7] = fullXor;
    const CCase cases[] = {
        {"good", Reply('B', {0, 1}), true, true},
        {"seven bytes", Bytes{0xF0, 0x4E, 0x10, 0x21, 0x00, 'A', 0xF7}, false, false},
        {"wrong group", Bytes{0xF0, 0x4E, 0x10, 0x20, 0x00, 'A', 0x00, 0xF7}, false, true},
        {"wrong sub-group", Bytes{0xF0, 0x4E, 0x10, 0x21, 0x01, 'A', 0x00, 0xF7}, false, true},
        {"bad checksum", badChecksum, true, false},
        {"seven-bit checksum", highBit, true, true},
        {"eight-bit checksum", unmasked, true, false},
    };
    for (const CCase& c : cases) {
        EXPECT_EQ(Read(c.frame).IsWellFormed(), c.wellFormed) << c.what;
        // The checksum is only checked on well-formed frames, so the checksumOk of the malformed
        // cases is never compared.
        if (c.wellFormed) {
            EXPECT_EQ(Read(c.frame).HasValidChecksum(), c.checksumOk) << c.what;
        }
    }
}

TEST(CardStatus, TextsAsTheJobsShowThem)
{
    EXPECT_EQ(BackupStatusText(CardStatus::kResend), "Backup error: NAK from mixer");
    EXPECT_EQ(BackupStatusText(CardStatus::kUnexpectedMessage), "Received enexpected message");
    EXPECT_EQ(BackupStatusText(CardStatus::kFatal), "Backup error: Game over!!");
    EXPECT_EQ(BackupStatusText(CardStatus::kNoError), "");
    EXPECT_EQ(BackupStatusText(CardStatus::kBusy), "");
    // A code outside the known set, such as 13 or one made from byte 0xFF, gets the generic
    // unknown text.
    EXPECT_EQ(BackupStatusText(13), "Backup error: unknown error!!");
    EXPECT_EQ(BackupStatusText(CardStatus::FromByte(0xFF)), "Backup error: unknown error!!");
    EXPECT_EQ(RestoreStatusText(CardStatus::kMediaFull), "Restore error: Media full!");
    EXPECT_EQ(RestoreStatusText(CardStatus::kReceiveTimeout), "Restore error: RCV timeout");
    // These restore codes mean the restore goes on, so they show no text.
    for (const int goesOn : {0, 1, 2, 4})
        EXPECT_EQ(RestoreStatusText(goesOn), "") << goesOn;
    EXPECT_EQ(RestoreStatusText(-3), "Unknown error occured.");
    EXPECT_FALSE(CardStatus::IsKnown(CardStatus::FromByte(0x80)));
    EXPECT_TRUE(CardStatus::IsKnown(127));
}
