/*
 * Tests writing, reading, selective reading and in-place updating of RIFF chunk trees over an
 * in-memory file, checking exact bytes and storage errors. TreeChunk gives a container whose
 * children come from factories, and Values binds typed chunks to its own fields so that a read
 * fills them. Write opens a CRIFFFile for writing on a MemoryStorageFile, runs a body and returns
 * the bytes. ReadOne and ReadTree read hand-made files built with the RIFFBytes helpers.
 * HandMadeTree is the exact expected form of the tree that Values writes, so the round trip,
 * malformed-file and updater tests all start from it.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/CBoolChunk.h"
#include "core/CRIFFFile.h"
#include "core/CRIFFReader.h"
#include "core/CRIFFSelectiveReader.h"
#include "core/CRIFFUpdater.h"
#include "core/CRIFFWriter.h"
#include "core/CRawDataChunk.h"
#include "core/CStorageError.h"
#include "core/CUInt32Chunk.h"
#include "core/CUInt8Chunk.h"
#include "core/CWStringChunk.h"
#include "tests/support/MemoryStorageFile.h"
#include "tests/support/RIFFBytes.h"

using namespace RIFFBytes;

namespace {

// Form type given to every CRIFFFile here; the hand-made files all use "test" to match it.
constexpr RIFFId kTest = MakeRIFFId("test");

// A container whose children are made by factories: in writing order, and by
// id when reading. It records the ids it was offered while reading.
class TreeChunk : public CRIFFChunk
{
public:
    using Factory = std::function<std::unique_ptr<CRIFFChunk>()>;

    explicit TreeChunk(RIFFId id = MakeRIFFId("root")) : CRIFFChunk(id) {}

    // The id array must be four characters plus the terminating NUL. The order of Add calls is the
    // writing order, because CreateChild picks by index when writing. Returns *this so calls
    // chain.
    TreeChunk& Add(const char (&id)[5], Factory factory)
    {
        m_children.push_back({MakeRIFFId(id), std::move(factory)});
        return *this;
    }

    // Ids passed to CreateChild while reading, in arrival order, including ids with no matching
    // child. It holds only this level; a nested TreeChunk keeps its own list.
    std::vector<RIFFId> offered;

    ChunkKind Kind() const override { return kContainerChunk; }
    std::size_t ChildCount() const override { return m_children.size(); }
    RIFFId ChildId(std::size_t index) const override { return m_children[index].id; }
    // When writing, the id is ignored and index picks the child. When reading, the first child
    // with an equal id is made, so duplicate Add ids would shadow later ones.
    std::unique_ptr<CRIFFChunk> CreateChild(RIFFId id, std::size_t index, bool reading) override
    {
        if (!reading)
            return m_children[index].factory();
        offered.push_back(id);
        for (const Child& child : m_children)
            if (child.id == id)
                return child.factory();
        // An unknown id yields no child; the reader test shows such a chunk being skipped rather
        // than failing the read.
        return nullptr;
    }

private:
    struct Child
    {
        RIFFId id;
        Factory factory;
    };
    std::vector<Child> m_children;
};

// The values a small tree is written from and read into.
struct Values
{
    // The lambdas in Tree capture this and the chunks they make refer to these fields, so a Values
    // must stay alive and in place while its tree is used.
    std::uint8_t raw[3] = {'x', 'y', 'z'};
    std::uint32_t number = 0x12345678;
    std::u16string text = u"AB";
    bool flag = true;

    // "abcd" (3 raw bytes), "ctnr" { "u32 ", "str " }, "flag".
    std::unique_ptr<TreeChunk> Tree()
    {
        auto root = std::make_unique<TreeChunk>();
        root->Add("abcd", [this] { return std::make_unique<CRawDataChunk>(MakeRIFFId("abcd"), raw, 3); });
        // A fresh inner TreeChunk is built on each call, so the tests cannot see its offered list.
        root->Add("ctnr", [this] {
            auto inner = std::make_unique<TreeChunk>(MakeRIFFId("ctnr"));
            inner->Add("u32 ", [this] { return std::make_unique<CUInt32Chunk>(MakeRIFFId("u32 "), number); });
            inner->Add("str ", [this] { return std::make_unique<CWStringChunk>(MakeRIFFId("str "), text); });
            return inner;
        });
        root->Add("flag", [this] { return std::make_unique<CBoolChunk>(MakeRIFFId("flag"), flag); });
        return root;
    }
};

// Little-endian form of Values{}.Tree(): 0x12345678 is stored as 78 56 34 12, u"AB" as UTF-16LE A
// 0 B 0, and a true flag as the single byte 1.
Bytes HandMadeTree()
{
    return File("test", Concat({Chunk("abcd", {'x', 'y', 'z'}),
                                Chunk("ctnr", Concat({Chunk("u32 ", {0x78, 0x56, 0x34, 0x12}),
                                                      Chunk("str ", {'A', 0, 'B', 0})})),
                                Chunk("flag", {1})}));
}

Bytes Write(std::function<void(CRIFFFile&)> body, bool bigEndian = false)
{
    // Starts non-empty so a passing test also shows that the writer truncates the file.
    MemoryStorageFile file({0xEE, 0xEE}); // leftovers the writer must cut away
    {
        // The scope destroys the stream before Bytes is read, so nothing it does on destruction is
        // missed.
        CRIFFFile stream(file, kTest, true, bigEndian);
        body(stream);
        stream.Close();
    }
    return file.Bytes();
}

template <typename Chunk>
Bytes WriteOne(Chunk chunk)
{
    return Write([&](CRIFFFile& stream) {
        stream.BeginChunk(chunk.Id());
        // WriteOne takes the chunk by value so tests can pass temporaries; only WriteData is
        // exercised, between a header and an EndChunk with padding.
        chunk.WriteData(stream);
        stream.EndChunk(true);
    });
}

// Reads the hand-made file's single chunk into chunk; returns what follows.
void ReadOne(const Bytes& payload, CRIFFChunk& chunk)
{
    // The payload sits in an "item" chunk followed by a "next" chunk, so the final check shows
    // that Ascend moved past whatever ReadData left unread, including any pad byte.
    MemoryStorageFile file(File("test", Concat({Chunk("item", payload), Chunk("next", {7})})));
    CRIFFFile stream(file, kTest, false, false);
    RIFFId id;
    std::uint32_t size;
    // ASSERT in a void helper returns from the helper only; the calling test carries on.
    ASSERT_TRUE(stream.ReadChunkHeader(id, size));
    chunk.ReadData(stream, size);
    stream.Ascend();
    ASSERT_TRUE(stream.ReadChunkHeader(id, size));
    EXPECT_EQ(id, MakeRIFFId("next")) << "the rest of the payload is skipped with the chunk";
}

} // namespace

TEST(RIFF, WritesOneOddChunkWithItsPadByte)
{
    const Bytes written = Write([](CRIFFFile& stream) {
        stream.BeginChunk(MakeRIFFId("abcd"));
        stream.WritePayload("\x01\x02\x03", 3);
        stream.EndChunk(true);
    });
    // Outer size 16 = 4 form type + 8 chunk header + 3 payload + 1 pad. The chunk's own size stays
    // 3, and the pad byte is 0.
    const Bytes expected = {'R', 'I', 'F', 'F', 16, 0, 0, 0, 't', 'e', 's', 't',
                            'a', 'b', 'c', 'd', 3,  0, 0, 0, 1,   2,   3,   0};
    EXPECT_EQ(written, expected);

    const Bytes big = Write(
        [](CRIFFFile& stream) {
            stream.BeginChunk(MakeRIFFId("abcd"));
            stream.WritePayload("\x01\x02\x03", 3);
            stream.EndChunk(true);
        },
        true);
    // Big-endian output uses FORM instead of RIFF and writes both sizes most significant byte
    // first: 0 0 0 16 and 0 0 0 3.
    const Bytes expectedBig = {'F', 'O', 'R', 'M', 0, 0, 0, 16, 't', 'e', 's', 't',
                               'a', 'b', 'c', 'd', 0, 0, 0, 3,  1,   2,   3,   0};
    EXPECT_EQ(big, expectedBig);
}

TEST(RIFF, RoundTripThroughWriterAndReaderMatchesAHandMadeFile)
{
    Values source;
    const Bytes written = Write([&](CRIFFFile& stream) {
        CRIFFWriter(stream).Visit(*source.Tree());
    });
    EXPECT_EQ(written, HandMadeTree());

    Values target;
    // Zeroed first, so each later check proves that the value came from the file.
    target.raw[0] = target.raw[1] = target.raw[2] = 0;
    target.number = 0;
    target.text.clear();
    target.flag = false;
    MemoryStorageFile file(written);
    CRIFFFile stream(file, kTest, false, false);
    auto tree = target.Tree();
    CRIFFReader(stream).Visit(*tree);
    EXPECT_EQ(std::string(target.raw, target.raw + 3), "xyz");
    EXPECT_EQ(target.number, 0x12345678u);
    EXPECT_EQ(target.text, u"AB");
    EXPECT_TRUE(target.flag);
    // Only top-level ids appear; "u32 " and "str " went to the inner TreeChunk.
    EXPECT_EQ(tree->offered, (std::vector<RIFFId>{MakeRIFFId("abcd"), MakeRIFFId("ctnr"), MakeRIFFId("flag")}));
}

TEST(RIFF, ReaderSkipsUnknownChunksAndWhatIsLeftOfAPayload)
{
    Values target;
    target.number = 0;
    // Traced: "zzzz" has no child and is skipped; "u32 " reads its first four bytes as 1 and skips
    // the 9s; the empty unknown "what" is skipped; "flag" holds 2, which reads as false. Top level
    // offered zzzz, ctnr and flag, hence 3.
    const Bytes bytes = File("test", Concat({Chunk("zzzz", {1, 2, 3, 4, 5}),
                                             Chunk("ctnr", Concat({Chunk("u32 ", {1, 0, 0, 0, 9, 9, 9, 9}),
                                                                   Chunk("what", {})})),
                                             Chunk("flag", {2})}));
    MemoryStorageFile file(bytes);
    CRIFFFile stream(file, kTest, false, false);
    auto tree = target.Tree();
    CRIFFReader(stream).Visit(*tree);
    EXPECT_EQ(target.number, 1u) << "the first 4 of 8 bytes";
    EXPECT_FALSE(target.flag) << "only a first byte of 1 is true";
    EXPECT_EQ(tree->offered.size(), 3u);
}

TEST(RIFF, OpeningChecksTheOuterChunk)
{
    // The stream is built and destroyed inside the lambda; every check in the constructor runs
    // when it is opened.
    auto open = [](const Bytes& bytes, bool bigEndian, RIFFId form) {
        MemoryStorageFile file(bytes);
        CRIFFFile stream(file, form, false, bigEndian);
    };
    const Bytes good = File("test", {});
    EXPECT_NO_THROW(open(good, false, kTest));
    EXPECT_NO_THROW(open(good, false, 0)) << "form type 0 is not checked";
    EXPECT_THROW(open(good, true, kTest), CStorageBadRIFF) << "a RIFF file read as big-endian";
    EXPECT_THROW(open(good, false, MakeRIFFId("ofi1")), CStorageBadFormType);
    EXPECT_THROW(open({}, false, kTest), CStorageBadRIFF);
    // A LIST outer chunk is refused even with the right form type.
    EXPECT_THROW(open(Chunk("LIST", Id("test")), false, kTest), CStorageBadRIFF);
    // Outer size 2 cannot hold the 4-byte form type.
    EXPECT_THROW(open(Concat({Id("RIFF"), LittleEndian32(2), {'t', 'e'}}), false, kTest), CStorageBadRIFF) << "no room for the form type";
    Bytes big = Concat({Id("FORM"), BigEndian32(4), Id("test")});
    EXPECT_NO_THROW(open(big, true, kTest));
}

TEST(RIFF, TypedChunksWriteTheirPayloads)
{
    std::u16string text = u"AB";
    // A declared length of 8 characters writes 16 bytes: 4 for "AB" and 12 zero bytes of fill.
    EXPECT_EQ(WriteOne(CWStringChunk(MakeRIFFId("str "), text, 8)),
              File("test", Chunk("str ", Concat({{'A', 0, 'B', 0}, Bytes(12, 0)}))));
    EXPECT_EQ(WriteOne(CWStringChunk(MakeRIFFId("str "), text, 1)), File("test", Chunk("str ", {})))
        << "a text longer than its declared length writes nothing";
    const std::u16string constant = u"\u00e9";
    // WriteOnly with length 0 writes exactly the text's UTF-16LE units, with no fill: E9 00.
    EXPECT_EQ(WriteOne(CWStringChunk(MakeRIFFId("str "), constant, 0, CWStringChunk::WriteOnly{})),
              File("test", Chunk("str ", {0xE9, 0})));

    std::uint8_t byte = 0xAB;
    EXPECT_EQ(WriteOne(CUInt8Chunk(MakeRIFFId("byte"), byte)), File("test", Chunk("byte", {0xAB})));
    bool no = false;
    EXPECT_EQ(WriteOne(CBoolChunk(MakeRIFFId("bool"), no)), File("test", Chunk("bool", {0})));

    std::uint8_t buffer[3] = {0x10, 0x20, 0x30};
    std::size_t count = 0;
    // Each byte is XORed with the key as it is written: 0x10 ^ 0x0F = 0x1F, and so on; count
    // receives the 3 bytes written.
    EXPECT_EQ(WriteOne(CRawDataChunk(MakeRIFFId("raw "), buffer, 3, 0x0F, &count)),
              File("test", Chunk("raw ", {0x1F, 0x2F, 0x3F})));
    EXPECT_EQ(count, 3u);
    EXPECT_EQ(buffer[0], 0x10) << "the caller's buffer is unchanged after a write";
    EXPECT_EQ(buffer[2], 0x30);
}

TEST(RIFF, TypedChunksReadTheirPayloads)
{
    std::u16string text = u"old";
    CWStringChunk string(MakeRIFFId("item"), text);
    // Nine bytes: "Hi" ends at the NUL pair, and "xy" after it is dropped.
    ReadOne({'H', 0, 'i', 0, 0, 0, 'x', 0, 'y'}, string);
    EXPECT_EQ(text, u"Hi") << "up to the first NUL";
    ReadOne({'O', 0, 'K', 0, '!'}, string);
    EXPECT_EQ(text, u"OK") << "an odd last byte is ignored";
    const std::u16string constant = u"keep";
    CWStringChunk writeOnly(MakeRIFFId("item"), constant, 0, CWStringChunk::WriteOnly{});
    ReadOne({'x', 0}, writeOnly);
    EXPECT_EQ(constant, u"keep");

    std::uint32_t number = 77;
    CUInt32Chunk u32(MakeRIFFId("item"), number);
    ReadOne({1, 2}, u32);
    EXPECT_EQ(number, 77u) << "a payload shorter than the value leaves it as it was";
    ReadOne({1, 2, 3, 4, 5, 6, 7, 8}, u32);
    // Only the first four of eight bytes count, read little-endian: 01 02 03 04 gives 0x04030201.
    EXPECT_EQ(number, 0x04030201u);

    std::uint8_t buffer[4] = {};
    std::size_t count = 99;
    // Key 0 leaves bytes unchanged; count is set to the number of bytes stored.
    CRawDataChunk plain(MakeRIFFId("item"), buffer, 4, 0, &count);
    ReadOne({0x10, 0x20}, plain);
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(buffer[0], 0x10);
    CRawDataChunk keyed(MakeRIFFId("item"), buffer, 4, 0xFF, &count);
    // Six bytes into capacity 4: only 0x10 to 0x40 are kept, XORed with 0xFF, so 0x10 becomes 0xEF
    // and 0x40 becomes 0xBF.
    ReadOne({0x10, 0x20, 0x30, 0x40, 0x50, 0x60}, keyed);
    EXPECT_EQ(count, 4u) << "never more than the capacity";
    EXPECT_EQ(buffer[0], 0xEF);
    EXPECT_EQ(buffer[3], 0xBF);
}

TEST(RIFF, StreamRefusesUnbalancedNesting)
{
    MemoryStorageFile file;
    // Opening for writing begins the outer chunk, so a single EndChunk closes it.
    CRIFFFile stream(file, kTest, true, false);
    stream.EndChunk(true); // the outer chunk
    EXPECT_THROW(stream.EndChunk(true), CStorageNestingErr);
    EXPECT_THROW(stream.Ascend(), CStorageNestingErr);
    // From depth 0, kMaxNestingDepth chunks may be open at once; the next BeginChunk throws.
    for (std::size_t depth = 0; depth < CRIFFBase::kMaxNestingDepth; ++depth)
        stream.BeginChunk(MakeRIFFId("deep"));
    EXPECT_THROW(stream.BeginChunk(MakeRIFFId("deep")), CStorageNestingErr);
}

namespace {

// A container that is its own child at every level.
class EndlessChunk : public CRIFFChunk
{
public:
    EndlessChunk() : CRIFFChunk(MakeRIFFId("nest")) {}
    ChunkKind Kind() const override { return kContainerChunk; }
    // Accepts any id at any level, so only the reader's depth limit stops a deep file.
    std::unique_ptr<CRIFFChunk> CreateChild(RIFFId, std::size_t, bool) override
    {
        return std::make_unique<EndlessChunk>();
    }
};

Bytes Nested(int depth)
{
    Bytes inner;
    // Each pass wraps the previous bytes: depth 2 gives nest{nest{}}, and depth 0 gives an empty
    // form.
    for (int i = 0; i < depth; ++i)
        inner = Chunk("nest", inner);
    return File("test", inner);
}

void ReadTree(const Bytes& bytes, CRIFFChunk& root)
{
    MemoryStorageFile file(bytes);
    CRIFFFile stream(file, kTest, false, false);
    CRIFFReader(stream).Visit(root);
}

} // namespace

TEST(RIFF, MalformedFilesGiveAStorageError)
{
    const Bytes base = HandMadeTree();
    struct Case
    {
        const char* what;
        Bytes bytes;
    };
    // Each case breaks one bound: a header cut after 6 bytes; size 5 with 4 bytes present; sizes
    // where adding the header or the pad wraps 32 bits; an odd payload with no pad at the end;
    // outer sizes past the file or wrapping; and a child larger than its container while the file
    // itself still has bytes after it.
    const std::vector<Case> cases = {
        {"ends inside a chunk header", File("test", {'a', 'b', 'c', 'd', 3, 0})},
        {"child one byte past its parent", File("test", ChunkWithSize("abcd", 5, {1, 2, 3, 4}))},
        {"size near 4 GiB", File("test", ChunkWithSize("abcd", 0xFFFFFFF8u, {1, 2, 3, 4}))},
        {"size that wraps 32 bits", File("test", ChunkWithSize("abcd", 0xFFFFFFFFu, {}))},
        {"odd size without its pad byte at the end", File("test", ChunkWithSize("abcd", 3, {1, 2, 3}))},
        {"outer size past the file", Concat({Id("RIFF"), LittleEndian32(100), Id("test")})},
        {"outer size near 4 GiB", Concat({Id("RIFF"), LittleEndian32(0xFFFFFFFCu), Id("test")})},
        {"inner chunk past its container",
         File("test", Concat({Chunk("ctnr", ChunkWithSize("u32 ", 12, {1, 2, 3, 4, 5, 6, 7, 8})),
                              Chunk("flag", {1, 2, 3, 4, 5, 6, 7, 8})}))},
    };
    for (const Case& c : cases) {
        Values target;
        auto tree = target.Tree();
        try {
            ReadTree(c.bytes, *tree);
            ADD_FAILURE() << c.what << ": read without error";
        } catch (const CBaseError& error) {
            // Caught through the base, so a wrong storage error type still reports as a failure
            // with its text.
            EXPECT_EQ(error.Text(), "Storage: RIFF File has illegal format") << c.what;
        }
    }
    // Every cut of a good file fails cleanly.
    for (std::size_t length = 0; length < base.size(); ++length) {
        Values target;
        auto tree = target.Tree();
        EXPECT_THROW(ReadTree(Bytes(base.begin(), base.begin() + length), *tree), CStorageBadRIFF)
            << "cut at " << length;
    }
}

TEST(RIFF, NestingTooDeepIsRefusedNotFollowed)
{
    EndlessChunk root;
    // With the outer RIFF chunk as one level, kMaxNestingDepth - 1 inner levels are read and one
    // more is refused. The 5000 case must fail the same way instead of recursing all the way down.
    EXPECT_NO_THROW(ReadTree(Nested(CRIFFBase::kMaxNestingDepth - 1), root));
    EXPECT_THROW(ReadTree(Nested(CRIFFBase::kMaxNestingDepth), root), CStorageNestingErr);
    EXPECT_THROW(ReadTree(Nested(5000), root), CStorageNestingErr);
}

TEST(RIFF, SelectiveReaderReadsOnlyTheChosenOccurrence)
{
    const Bytes bytes = File("test", Concat({Chunk("u32 ", {1, 0, 0, 0}), Chunk("flag", {1}),
                                             Chunk("u32 ", {2, 0, 0, 0}), Chunk("u32 ", {3, 0, 0, 0})}));
    std::uint32_t number = 0;
    bool flag = false;
    TreeChunk root;
    root.Add("u32 ", [&] { return std::make_unique<CUInt32Chunk>(MakeRIFFId("u32 "), number); });
    root.Add("flag", [&] { return std::make_unique<CBoolChunk>(MakeRIFFId("flag"), flag); });
    MemoryStorageFile file(bytes);
    CRIFFFile stream(file, kTest, false, false);
    // Occurrence 1 counts from 0, so the second "u32 " chunk, holding 2, is read. The "flag"
    // between occurrences is not read.
    CRIFFSelectiveReader(stream, MakeRIFFId("u32 "), 1).Visit(root);
    EXPECT_EQ(number, 2u);
    EXPECT_FALSE(flag);
    RIFFId id;
    std::uint32_t size;
    ASSERT_TRUE(stream.ReadChunkHeader(id, size));
    // The stream is left just after the chosen chunk, so the next header is the third "u32 ".
    EXPECT_EQ(id, MakeRIFFId("u32 ")) << "it stops right after the chosen chunk";
}

TEST(RIFF, UpdaterOverwritesPayloadsInPlace)
{
    Values values;
    MemoryStorageFile file(HandMadeTree());
    {
        // The scope ends the stream before the file bytes are checked.
        CRIFFFile stream(file, kTest, false, false);
        auto tree = values.Tree();
        const std::uint8_t replacement[] = {0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF};
        // Six replacement bytes offered for a 4-byte payload; only the first four are written.
        CRIFFUpdater(stream, MakeRIFFId("u32 "), replacement, sizeof replacement).Visit(*tree);
    }
    Bytes expected = HandMadeTree();
    const Bytes number = {0x78, 0x56, 0x34, 0x12};
    // Expected bytes are made by finding the little-endian 0x12345678 in the hand-made tree and
    // overwriting it with AA BB CC DD.
    const auto at = std::search(expected.begin(), expected.end(), number.begin(), number.end());
    ASSERT_NE(at, expected.end());
    std::copy_n(Bytes{0xAA, 0xBB, 0xCC, 0xDD}.begin(), 4, at);
    EXPECT_EQ(file.Bytes(), expected) << "never more than the payload holds";
}
