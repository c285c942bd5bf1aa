/*
 * Checks CMidiParser by feeding canned byte streams and turning what it reports into one line of
 * text per stream through TextSink. ParseInPieces feeds a stream to a single parser and sink in
 * the pieces that cut offsets mark out. The split tests use this to require that any division of
 * the bytes gives the same text as the whole stream. A last test checks that Reset drops both
 * running status and an unfinished system-exclusive message.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "platform/midi/CMidiParser.h"

namespace {

// Writes what the parser reports as text: "90 3C 40" for a short message,
// "[F0 41 F7]" for a complete system-exclusive message, "[F0 41]!" for one cut short.
class TextSink : public CMidiParser::CSink
{
public:
    // The message is packed low byte first: status in bits 0-7, then the data bytes. The byte
    // count follows from the status: F4 and above give 1; C0, D0, F1 and F3 give 2; all others, F2
    // included, give 3. So 0x00403C90 prints as "90 3C 40".
    void OnShortMessage(std::uint32_t message) override
    {
        const int status = message & 0xFF;
        const int length = status >= 0xF4 ? 1 : (status & 0xF0) == 0xC0 || (status & 0xF0) == 0xD0
                                                      || status == 0xF1 || status == 0xF3
                                                  ? 2
                                                  : 3;
        std::string text;
        for (int i = 0; i < length; ++i)
            text += (i ? " " : "") + Hex((message >> (8 * i)) & 0xFF);
        Add(text);
    }
    // One system-exclusive message may come in several calls, so the bytes collect here until
    // OnSysExEnd.
    void OnSysExData(const std::uint8_t* bytes, std::size_t length) override
    {
        m_sysex.insert(m_sysex.end(), bytes, bytes + length);
    }
    // The collected bytes are cleared so the next message starts empty. The "!" marks a message
    // the parser reports as not complete, as in "[F0 01 02]!".
    void OnSysExEnd(bool complete) override
    {
        std::string text = "[";
        for (std::size_t i = 0; i < m_sysex.size(); ++i)
            text += (i ? " " : "") + Hex(m_sysex[i]);
        m_sysex.clear();
        Add(text + (complete ? "]" : "]!"));
    }
    std::string Text() const { return m_text; }

private:
    // Masking to one byte means two digits and the terminator always fit the four-char buffer.
    static std::string Hex(unsigned value)
    {
        char buffer[4];
        std::snprintf(buffer, sizeof buffer, "%02X", value & 0xFF);
        return buffer;
    }
    // " | " separates messages in the order the parser reports them.
    void Add(const std::string& item) { m_text += (m_text.empty() ? "" : " | ") + item; }

    std::vector<std::uint8_t> m_sysex;
    std::string m_text;
};

// The cuts must be ascending offsets inside the stream, and the same parser carries its state
// across pieces. A 7-byte stream with cuts {3} is fed as 3 bytes, then 4. With no cuts it goes in
// as one call.
std::string ParseInPieces(const std::vector<std::uint8_t>& stream, const std::vector<std::size_t>& cuts)
{
    CMidiParser parser;
    TextSink sink;
    std::size_t from = 0;
    for (std::size_t cut : cuts) {
        parser.Feed(stream.data() + from, cut - from, sink);
        from = cut;
    }
    parser.Feed(stream.data() + from, stream.size() - from, sink);
    return sink.Text();
}

struct Case
{
    const char* what;
    std::vector<std::uint8_t> stream;
    const char* expected;
};

// Stray data bytes, a lone F7, and data after a system common or system-exclusive message all
// produce nothing.
const Case kCases[] = {
    {"running status expands, velocity 0 stays a note on",
     {0x90, 0x3C, 0x40, 0x3C, 0x00, 0x3E, 0x7F}, "90 3C 40 | 90 3C 00 | 90 3E 7F"},
    {"one-byte channel messages under running status",
     {0xC5, 0x01, 0x02, 0xD0, 0x10}, "C5 01 | C5 02 | D0 10"},
    {"real time inside a system-exclusive message comes out at once",
     {0xF0, 0x41, 0xF8, 0x10, 0xFE, 0x42, 0xF7}, "F8 | FE | [F0 41 10 42 F7]"},
    {"real time inside a channel message keeps the message and running status",
     {0x90, 0xF8, 0x3C, 0x40, 0xFA, 0x3D, 0x41}, "F8 | 90 3C 40 | FA | 90 3D 41"},
    {"system common messages and the end of running status",
     {0x90, 0x3C, 0x40, 0xF1, 0x23, 0x3C, 0x40, 0xF2, 0x01, 0x02, 0xF3, 0x05, 0xF6},
     "90 3C 40 | F1 23 | F2 01 02 | F3 05 | F6"},
    {"a status byte cuts a system-exclusive message short",
     {0xF0, 0x01, 0x02, 0x90, 0x3C, 0x40}, "[F0 01 02]! | 90 3C 40"},
    {"a new start cuts the previous message short",
     {0xF0, 0x01, 0xF0, 0x02, 0xF7}, "[F0 01]! | [F0 02 F7]"},
    {"a lone end and stray data bytes are no message",
     {0x12, 0x34, 0xF7, 0x56, 0xB3, 0x07, 0x64}, "B3 07 64"},
    {"system exclusive ends running status",
     {0x90, 0x3C, 0x40, 0xF0, 0x7E, 0xF7, 0x3C, 0x40}, "90 3C 40 | [F0 7E F7]"},
};

} // namespace

TEST(CMidiParser, CannedStreamsWhole)
{
    for (const Case& c : kCases)
        EXPECT_EQ(ParseInPieces(c.stream, {}), c.expected) << c.what;
}

// ALSA hands the bytes over in pieces of any size: every split must give the same result.
TEST(CMidiParser, CannedStreamsSplitAnywhere)
{
    // A fixed seed gives the same random splits on every run.
    std::mt19937 random(7);
    for (const Case& c : kCases) {
        // Each single split point is tried in turn, so every byte boundary is once the end of a
        // piece.
        for (std::size_t cut = 1; cut < c.stream.size(); ++cut)
            EXPECT_EQ(ParseInPieces(c.stream, {cut}), c.expected) << c.what << ", cut at " << cut;
        std::vector<std::size_t> everyByte;
        for (std::size_t i = 1; i < c.stream.size(); ++i)
            everyByte.push_back(i);
        EXPECT_EQ(ParseInPieces(c.stream, everyByte), c.expected) << c.what << ", byte by byte";
        // Twenty random sets of cuts, each boundary chosen about one time in three.
        for (int round = 0; round < 20; ++round) {
            std::vector<std::size_t> cuts;
            for (std::size_t i = 1; i < c.stream.size(); ++i)
                if (random() % 3 == 0)
                    cuts.push_back(i);
            EXPECT_EQ(ParseInPieces(c.stream, cuts), c.expected) << c.what;
        }
    }
}

TEST(CMidiParser, ResetForgetsRunningStatusAndMessageInProgress)
{
    CMidiParser parser;
    TextSink sink;
    // Leaves the parser inside a system-exclusive message, with running status 90 set.
    const std::uint8_t first[] = {0x90, 0x3C, 0x40, 0xF0, 0x01};
    parser.Feed(first, sizeof first, sink);
    EXPECT_TRUE(parser.IsInSysEx());
    parser.Reset();
    EXPECT_FALSE(parser.IsInSysEx());
    // After Reset, 02, F7 and the bare 3C 40 must all be dropped, and only the full 80 message
    // comes out.
    const std::uint8_t second[] = {0x02, 0xF7, 0x3C, 0x40, 0x80, 0x3C, 0x00};
    parser.Feed(second, sizeof second, sink);
    EXPECT_EQ(sink.Text(), "90 3C 40 | 80 3C 00");
}
