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
