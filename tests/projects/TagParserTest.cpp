// The listing's tag parser and the file list the backup reads from it.

#include <gtest/gtest.h>

#include "projects/CBackupJob.h"
#include "projects/CTagParser.h"
#include "tests/projects/OneConsoleFixture.h"

namespace {

using Records = std::vector<std::tuple<int, std::string, std::string>>;

Records Parse(const std::string& text)
{
    CTagParser parser(text);
    parser.Parse();
    Records records;
    for (std::size_t i = 0; i < parser.Count(); ++i) {
        const CTagRecord r = parser.Record(i);
        records.emplace_back(r.Kind(), r.Tag(), r.Value());
    }
    return records;
}

} // namespace

TEST(TagParser, RecordsOfTagTexts)
{
    const struct
    {
        std::string text;
        Records records;
    } cases[] = {
        {"<a>1</a><b>2</b>", {{0, "a", "1"}, {0, "b", "2"}}},
        {"<size>5</size> <directory><name>S</name></directory>",
         {{0, "size", "5"}, {1, "directory", ""}, {0, "name", "S"}, {1, "/directory", ""}}},
        {"<a>1</a><b>2", {{0, "a", "1"}}}, // unclosed: what was read stands
        {"<a>1</a><b", {{0, "a", "1"}}},   // "<" without ">" ends the parse
        {"", {}},
        {"no tags", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Parse(c.text), c.records) << c.text;

    CTagParser parser("<a>1</a>");
    parser.Parse();
    EXPECT_EQ(parser.Record(1).Tag(), "InValid");
    EXPECT_EQ(parser.Record(1).Value(), "InValid");
}

class Listing : public OneConsoleFixture
{
protected:
    void SetUp() override
    {
        StartWith({});
        job = std::make_unique<CBackupJob>(Manager(), Data());
    }
    void Walk(const std::vector<std::string>& listings)
    {
        job->SetRequestedPath("/F/bank001/P");
        for (const std::string& listing : listings) {
            job->SetListingText({});
            job->AppendListingText(listing);
            job->ParseDirectoryListing();
        }
    }
    std::unique_ptr<CBackupJob> job;
};

TEST_F(Listing, ProjectFolderFilesFoldersThenSubFolderContentsThenProjectFileLast)
{
    const std::string top = "<dir>/F/bank001</dir><name>P</name><date>d</date><size>0</size>"
                            "<name>X</name><date>d1</date><size>12</size>"
                            "<name>Y.prj</name><date>d2</date><size>1000</size>"
                            "<directory><name>S</name><date>d3</date><size>0</size>"
                            "<name>.</name><date>d</date><size>0</size></directory>";
    Walk({top});
    job->SetListingText({});
    const std::string sub = "<dir>/F/bank001/P</dir><name>S</name><date>d3</date><size>0</size>"
                            "<name>Z</name><date>d4</date><size>abc</size>";
    job->AppendListingText(sub);
    job->ParseDirectoryListing();
    std::vector<std::string> names;
    for (const CProjectDirEntry& e : job->Entries())
        names.push_back(e.name);
    EXPECT_EQ(names, (std::vector<std::string>{"/F/bank001/P", "/F/bank001/P/X", "/F/bank001/P/S", "/F/bank001/P/.",
                                               "/F/bank001/P/S/Z"}));
    EXPECT_TRUE(job->Entries()[0].directory);
    EXPECT_FALSE(job->Entries()[1].directory);
    EXPECT_TRUE(job->Entries()[2].directory);
    EXPECT_EQ(job->EntrySize(1), 12u + 512u);
    EXPECT_EQ(job->EntrySize(4), 512u); // not a number: 0 bytes
    EXPECT_EQ(job->EntrySize(99), 0u);
    EXPECT_EQ(job->EntryName(99), "Invalid");
}

namespace {

const std::string kTopFolder = "/ORVANT_VR-2200/bank001";

// A listing as the console sends it: the folder (its path made of `depth`
// names before the first "size", each 9 bytes and a "/"), then `files` files.
std::string GrowingListing(int depth, int files)
{
    std::string text = "<dir>" + kTopFolder + "</dir>";
    for (int i = 0; i < depth; ++i)
        text += "<name>F" + std::to_string(10'000'000 + i) + "</name>";
    text += "<date>2026/01/01 00:00:00</date><size>0</size>";
    for (int i = 0; i < files; ++i)
        text += "<name>T" + std::to_string(i) + ".wav</name><date>2026/01/01 00:00:00</date><size>"
                + std::to_string(1000 + i) + "</size>";
    return text;
}

std::size_t EntryBytes(const std::vector<CProjectDirEntry>& entries)
{
    std::size_t bytes = 0;
    for (const CProjectDirEntry& e : entries)
        bytes += e.name.size() + e.date.size() + e.size.size();
    return bytes;
}

} // namespace

// The entries cost a few times the listing's bytes, however long it grows:
// with a deep folder (a path of 243 bytes, near the longest a card path can
// be) before realistic files, and before bare sizes, each the shortest entry
// a listing can give, with the deep path and the folder's date.
TEST_F(Listing, EntriesStayWithinASmallMultipleOfTheListing)
{
    for (const int files : {100, 1'000, 10'000, 100'000}) {
        SCOPED_TRACE(files);
        job = std::make_unique<CBackupJob>(Manager(), Data());
        job->SetListingText(GrowingListing(22, files));
        ASSERT_EQ(job->ParseDirectoryListing(), CBackupJob::EListing::kRead);
        ASSERT_EQ(job->Entries().size(), static_cast<std::size_t>(files));
        EXPECT_EQ(job->Entries()[0].name.size(), 250u); // the folder, "/" and "T0.wav"
        EXPECT_LE(EntryBytes(job->Entries()), 8 * GrowingListing(22, files).size());

        std::string bare = GrowingListing(22, 0);
        for (int i = 0; i < files; ++i)
            bare += "<size></size>";
        job = std::make_unique<CBackupJob>(Manager(), Data());
        job->SetListingText(bare);
        ASSERT_EQ(job->ParseDirectoryListing(), CBackupJob::EListing::kRead);
        EXPECT_EQ(job->Entries().size(), static_cast<std::size_t>(files));
        EXPECT_LE(EntryBytes(job->Entries()), 21 * bare.size());
    }
}

// Names that would make a path longer than any card path, and a date given
// once for a great many entries, store nothing.
TEST_F(Listing, OverLongPathsAndRepeatedValuesStoreNothing)
{
    const struct
    {
        const char* name;
        std::string text;
        CBackupJob::EListing result;
    } cases[] = {
        // Every name before the first size deepens the folder.
        {"DeepFolder", GrowingListing(60, 100), CBackupJob::EListing::kPathTooLong},
        {"LongDir", "<dir>/" + std::string(600, 'd') + "</dir><name>P</name><size>0</size>",
         CBackupJob::EListing::kPathTooLong},
        {"LongFileName", GrowingListing(1, 3) + "<name>" + std::string(600, 'n') + "</name><size>1</size>",
         CBackupJob::EListing::kPathTooLong},
        {"RepeatedDate", GrowingListing(1, 1) + "<date>" + std::string(10'000, '1') + "</date>"
                             + [] { std::string s; for (int i = 0; i < 1000; ++i) s += "<size></size>"; return s; }(),
         CBackupJob::EListing::kTooLarge},
        // The longest path a card can have (what a request carries) is still read.
        {"LongestPath", "<dir>/" + std::string(496, 'd') + "</dir><name>P</name><size>0</size><name>X</name><size>1</size>",
         CBackupJob::EListing::kRead},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        job = std::make_unique<CBackupJob>(Manager(), Data());
        job->SetListingText(c.text);
        EXPECT_EQ(job->ParseDirectoryListing(), c.result);
        EXPECT_EQ(job->Entries().empty(), c.result != CBackupJob::EListing::kRead);
    }
}
