/*
 * Checks the version messages against an emulated console: the exact bytes BuildVersionRequest
 * writes, every field ParseVersionReply reads back, the sizes and header bytes IsVersionReply
 * accepts, and replies whose length bytes reach past their end. Replies come from
 * CEmulatedConsole, and the tests change single bytes of them to see which checks they trip.
 */
#include <gtest/gtest.h>

#include "link/FrameCodec.h"
#include "link/VersionMessages.h"
#include "tests/support/EmulatedConsole.h"

namespace {

// Builds a reply from a default emulated console for the given program, carrying the token 0x37;
// each call builds a fresh copy that a test may alter.
Bytes Reply(std::uint8_t program = kProgramMain)
{
    return CEmulatedConsole().VersionReply(program, 0x37);
}

} // namespace

TEST(VersionRequest, Layout)
{
    std::uint8_t out[kVersionRequestLength + 1];
    // A guard byte past the request's length: finding 0xEE still there proves the builder wrote no
    // more than the 12 bytes it reports.
    out[kVersionRequestLength] = 0xEE;
    EXPECT_EQ(BuildVersionRequest(kAskSearch, 0x37, out), 12);
    EXPECT_EQ(Bytes(out, out + 13), (Bytes{0xF0, 0x4E, 0x7F, 0x20, 0x00, 0x7F, 0x00, 0x00, 0x00, 0x03, 0x38, 0xF7, 0xEE}));
}

TEST(VersionReply, ParsesEveryField)
{
    // The console name ends in a byte above 0x7F and the version number has every bit set, so the
    // parse must hand both back unchanged.
    CEmulatedConsoleConfig config = CEmulatedConsoleConfig::VR4400("Room \xE9");
    config.bootLoaderVersionText = "0.99b";
    config.bootLoaderVersionNumber = 0xFFFFFFFF;
    const Bytes bytes = CEmulatedConsole(config).VersionReply(kProgramBootLoader, 0x12345678);
    ASSERT_TRUE(IsVersionReply(bytes.data(), static_cast<int>(bytes.size())));
    const auto reply = ParseVersionReply(bytes.data(), static_cast<int>(bytes.size()));
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->program, kProgramBootLoader);
    EXPECT_EQ(reply->token, 0x12345678);
    EXPECT_EQ(reply->modelId, kModelIdVR4400);
    EXPECT_EQ(reply->modelName, "VR-4400");
    EXPECT_EQ(reply->idTag, config.idTag);
    EXPECT_EQ(reply->versionNumber, 0xFFFFFFFFu);
    EXPECT_EQ(reply->versionText, "0.99b");
    EXPECT_EQ(reply->consoleName, "Room \xE9");
}

TEST(VersionReply, RecognitionLimits)
{
    // The smallest reply accepted, 31 bytes: a 16-byte head whose last byte is a zero length,
    // twelve zero bytes, zero lengths for T and N, then F7.
    Bytes minimal{0xF0, 0x4E, 0x00, 0x20, 0x01, 0x00, 0, 0, 0, 0, 0, 0x07, 0x01, 0x00, 0x06, 0x00};
    minimal.insert(minimal.end(), 12, 0x00); // tag and version
    minimal.push_back(0x00);                 // T
    minimal.push_back(0x00);                 // N
    minimal.push_back(0xF7);
    ASSERT_EQ(minimal.size(), 31u);
    EXPECT_TRUE(IsVersionReply(minimal.data(), 31));
    const auto empty = ParseVersionReply(minimal.data(), 31);
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->modelName, "");
    EXPECT_EQ(empty->consoleName, "");

    // Dropping the first byte and putting F0 back gives a 30-byte message, one below the smallest
    // accepted.
    Bytes shorter(minimal.begin() + 1, minimal.end());
    shorter[0] = 0xF0;
    EXPECT_FALSE(IsVersionReply(shorter.data(), 30));

    Bytes longest = Reply();
    // Zeros go in before the final F7 until the reply is 412 bytes, the largest accepted; one more
    // zero makes 413, which is refused.
    longest.insert(longest.end() - 1, 412 - longest.size(), 0x00);
    EXPECT_TRUE(IsVersionReply(longest.data(), 412));
    longest.insert(longest.end() - 1, 0x00);
    EXPECT_FALSE(IsVersionReply(longest.data(), 413));

    const struct {
        std::size_t at;
        std::uint8_t value;
    } breaks[] = {{0, 0xF1}, {1, 0x41}, {3, 0x21}, {4, 0x00}, {5, 2}, {11, 0x08}, {12, 0x02}, {13, 0x01}, {14, 0x05}};
    for (const auto& b : breaks) {
        Bytes r = Reply();
        r[b.at] = b.value;
        EXPECT_FALSE(IsVersionReply(r.data(), static_cast<int>(r.size()))) << b.at;
    }
    Bytes noEnd = Reply();
    noEnd.back() = 0x00;
    EXPECT_FALSE(IsVersionReply(noEnd.data(), static_cast<int>(noEnd.size())));
    Bytes otherDevice = Reply();
    otherDevice[2] = 0x55;
    EXPECT_TRUE(IsVersionReply(otherDevice.data(), static_cast<int>(otherDevice.size())));
}

TEST(VersionReply, FieldsThatDoNotFitAreRefused)
{
    const Bytes good = Reply();
    const int n = static_cast<int>(good.size());
    // L, T and N are the three length bytes: L at offset 15, T at 28 + L and N at 29 + L + T, each
    // placed after the field counted by the one before it.
    const int L = good[15];
    const int T = good[28 + L];
    const int nameWidthAt = 29 + L + T;

    // Each length byte in turn claims more than the message holds.
    for (const int at : {15, 28 + L, nameWidthAt}) {
        Bytes r = good;
        r[static_cast<std::size_t>(at)] = static_cast<std::uint8_t>(r[static_cast<std::size_t>(at)] + 40);
        EXPECT_FALSE(ParseVersionReply(r.data(), n)) << at;
    }
    // A console name one byte longer than what stands before the F7.
    Bytes r = good;
    // With F7 at n - 1 and the name starting at nameWidthAt + 1, a length of n - nameWidthAt runs
    // onto the F7; one less ends just before it and is accepted.
    r[static_cast<std::size_t>(nameWidthAt)] = static_cast<std::uint8_t>(n - nameWidthAt);
    EXPECT_FALSE(ParseVersionReply(r.data(), n));
    r[static_cast<std::size_t>(nameWidthAt)] = static_cast<std::uint8_t>(n - nameWidthAt - 1);
    EXPECT_TRUE(ParseVersionReply(r.data(), n));

    // Truncated replies, F7 kept. (Only the console name's final zero may go:
    // its text is the N-1 bytes before it.)
    for (int cut = 31; cut < n - 1; ++cut) {
        // The first cut - 1 bytes of the good reply plus F7 make a message of cut bytes, so cut =
        // 31 keeps 30 bytes; the loop stops at n - 2 because a cut of n - 1 loses only the name's
        // final zero and is accepted.
        Bytes truncated(good.begin(), good.begin() + cut - 1);
        truncated.push_back(0xF7);
        EXPECT_FALSE(ParseVersionReply(truncated.data(), cut)) << cut;
    }
}
