/*
 * Exercises CStorageOPIFile on tar-format archives. ReadFirstHeader names the project from the
 * first member. FindMember walks the headers to a member whose path ends in the given name's whole
 * components and leaves the file at that member's data. ReplaceMember rewrites the archive with
 * one member replaced, added or removed. The fixture builds archives in a temporary folder with
 * the opitest helpers, runs the class on them, and checks the result with ListMembers, a separate
 * strict walk over the blocks. Damaged or refused input must throw CStorageOPIFileException with a
 * specific Reason and leave the archive's bytes untouched.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "core/CStorageOPIFile.h"
#include "core/CTarHeader.h"
#include "core/CTarMemberHead.h"
#include "core/PortingTime.h"
#include "tests/core/opi/OpiTestArchive.h"
#include "tests/support/FifoWatch.h"

using namespace opitest;

namespace {

// One member as ListMembers found it: the path its header reports, its data without padding, and
// the header itself so tests can check raw fields.
struct ListedMember
{
    std::string path;
    QByteArray data;
    CTarHeader header;
};

// An independent walk over an archive's blocks, strict about the layout:
// every member padded to whole blocks, then nothing but zero blocks.
std::vector<ListedMember> ListMembers(const QByteArray& archive)
{
    std::vector<ListedMember> members;
    qsizetype at = 0;
    // A well-formed archive is a whole number of 512-byte blocks; a short tail is recorded as a
    // failure, but the walk still reads every whole block.
    EXPECT_EQ(archive.size() % 512, 0);
    while (at + 512 <= archive.size()) {
        CTarHeader::Block block;
        std::memcpy(block.data(), archive.constData() + at, 512);
        const CTarHeader header(block);
        // The first all-zero block ends the member list; the checks after the loop require that
        // everything from there on is zero.
        if (header.IsZeroBlock())
            break;
        EXPECT_TRUE(header.IsValid()) << "at " << at;
        // A size that does not parse counts as zero, so a damaged header still moves the walk on
        // by one block after the failure is recorded. Example: size 700 pads to 1024, so the next
        // header starts 1536 bytes later.
        const auto size = static_cast<qsizetype>(header.GetSize().value_or(0));
        const qsizetype padded = (size + 511) / 512 * 512;
        members.push_back({header.GetPath(), archive.mid(at + 512, size), header});
        // Padding after the data must be zeros, e.g. the 511 bytes that follow a 1025-byte member.
        EXPECT_EQ(archive.mid(at + 512 + size, padded - size), QByteArray(padded - size, '\0'));
        at += 512 + padded;
    }
    // Two or more trailing blocks are accepted, as long as every one of them is zero.
    EXPECT_GE(archive.size() - at, 1024) << "two zero blocks end the archive";
    EXPECT_EQ(archive.mid(at), QByteArray(archive.size() - at, '\0'));
    return members;
}

// Only the paths, in archive order, so a test can compare member order in one expectation.
std::vector<std::string> PathsOf(const std::vector<ListedMember>& members)
{
    std::vector<std::string> paths;
    for (const ListedMember& m : members)
        paths.push_back(m.path);
    return paths;
}

// Writes raw text into the 12-byte size field at offset 124 of an empty member's header, then
// recomputes the checksum so that only the size is bad. sizeField must hold at least 12 bytes.
CTarHeader WithSizeField(const std::string& path, const std::string& sizeField)
{
    CTarHeader::Block block = MakeHeader(path, 0).GetBlock();
    std::memcpy(block.data() + 124, sizeField.data(), 12);
    CTarHeader header(block);
    header.UpdateChecksum();
    return header;
}

// Each test gets its own temporary folder holding one archive, MYSONG.opi; every helper reads or
// writes that path.
class CStorageOPIFileTest : public ::testing::Test
{
protected:
    QString ArchivePath() const { return m_dir.filePath("MYSONG.opi"); }
    void WriteArchive(const QByteArray& bytes) { WriteAll(ArchivePath(), bytes); }
    QByteArray Archive() const { return ReadAll(ArchivePath()); }

    // A backup as the console sends it: the project folder first, a member
    // of exactly one block, the memo, then a member needing a partial block.
    QByteArray BackupArchive() const
    {
        // The memo sits between two data members, so a rewrite must copy members both before and
        // after it.
        return Member(MakeHeader("MYSONG/", 0, '5'), {}) + Member("MYSONG/A.DAT", Pattern(512, 'a'))
               + Member("MYSONG/memo.txt", "Hello") + Member("MYSONG/B.DAT", Pattern(1025, 'b'))
               + ZeroBlocks(2);
    }

    // Runs the replacement through a fresh object opened read-only. It then checks that
    // ReplaceMember closed the file itself and left no other entry in the folder, and returns the
    // bytes now on disk.
    QByteArray Replace(const QString& name, const QByteArray& data)
    {
        CStorageOPIFile file(ArchivePath());
        EXPECT_TRUE(file.OpenReadOnly());
        file.ReplaceMember(name, data);
        EXPECT_FALSE(file.isOpen());
        EXPECT_EQ(FolderEntries(m_dir.path()), QStringList{"MYSONG.opi"}) << "nothing left beside it";
        return Archive();
    }

    // A fresh object per call, so the search always starts at the beginning of the file. The data
    // is read from where FindMember leaves the file, bounded by the size it reports; a miss gives
    // nullopt.
    std::optional<QByteArray> Find(const QString& name)
    {
        CStorageOPIFile file(ArchivePath());
        EXPECT_TRUE(file.OpenReadOnly());
        std::uint64_t size = 0;
        if (!file.FindMember(name, &size))
            return std::nullopt;
        return file.read(static_cast<qint64>(size));
    }

    QTemporaryDir m_dir;
};

} // namespace

TEST(CStorageOPIFileException, HasTheFixedText)
{
    // what() gives the same fixed text whether or not a reason is passed; the reason is kept apart
    // in Reason().
    const CStorageOPIFileException error("cannot seek in the archive");
    EXPECT_STREQ(error.what(), "CStorageOPIFile had an error.");
    EXPECT_STREQ(error.Reason(), "cannot seek in the archive");
    try {
        throw CStorageOPIFileException();
    } catch (const std::exception& caught) {
        EXPECT_STREQ(caught.what(), "CStorageOPIFile had an error.");
    }
}

TEST_F(CStorageOPIFileTest, ReadFirstHeaderNamesTheProject)
{
    // The folder path holds a Latin-1 byte, which ReadFirstHeader must return as the matching
    // Unicode character.
    WriteArchive(Member(MakeHeader("/ORVANT_VR-2200/bank001/CAF\xC9", 0, '5'), {}) + ZeroBlocks(2));
    CStorageOPIFile file(ArchivePath());
    ASSERT_TRUE(file.OpenReadOnly());
    // Seeking away first shows that ReadFirstHeader reads from the start of the file, not from the
    // current position, and leaves the file just past the first header block.
    file.seek(700);
    EXPECT_EQ(file.ReadFirstHeader(), QString::fromUtf8("/ORVANT_VR-2200/bank001/CAFÉ"));
    EXPECT_EQ(file.pos(), 512);
}

TEST_F(CStorageOPIFileTest, ReadFirstHeaderThrowsOnEmptyShortOrDamagedFiles)
{
    QByteArray damaged = BackupArchive();
    // Changing a byte in the first header's name field breaks its checksum.
    damaged[3] = 'X';
    // An empty file, a file shorter than one block, a file holding only end blocks, and a file
    // whose first header is damaged must all throw.
    for (const QByteArray& bytes : {QByteArray(), QByteArray(100, 'x'), ZeroBlocks(2), damaged}) {
        WriteArchive(bytes);
        CStorageOPIFile file(ArchivePath());
        ASSERT_TRUE(file.OpenReadOnly());
        EXPECT_THROW(file.ReadFirstHeader(), CStorageOPIFileException) << bytes.size();
    }
    // An object that was never opened also throws, rather than returning an empty name.
    CStorageOPIFile closed(ArchivePath());
    EXPECT_THROW(closed.ReadFirstHeader(), CStorageOPIFileException);
}

TEST_F(CStorageOPIFileTest, FindMemberHitsAndMisses)
{
    // Besides the plain hits, the archive holds a zero-size member that also matches, a look-alike
    // name that shares the suffix, and a member after the end blocks that must stay unseen.
    WriteArchive(Member(MakeHeader("MYSONG/", 0, '5'), {}) + Member("MYSONG/A.DAT", Pattern(1024, 'a'))
                 + Member("MYSONG/B.DAT", Pattern(1025, 'b')) + Member("MYSONG/OLD/memo.txt", {})
                 + Member("MYSONG/xmemo.txt", "not it") + Member("MYSONG/memo.txt", "Hello")
                 + ZeroBlocks(2) + Member("MYSONG/AFTER.END", "lost"));
    // The hits show that leading slashes, doubled slashes, a leading "./" and a trailing slash are
    // ignored in the name, while case and component boundaries are not.
    const std::pair<QString, std::optional<QByteArray>> cases[] = {
        {"memo.txt", "Hello"},
        {"MYSONG/memo.txt", "Hello"},
        {"/MYSONG//memo.txt", "Hello"},
        {"./MYSONG/memo.txt/", "Hello"},
        {"B.DAT", Pattern(1025, 'b')},
        {"A.DAT", Pattern(1024, 'a')},
        {"xmemo.txt", "not it"},
        {"MEMO.TXT", std::nullopt},      // case-sensitive
        {"emo.txt", std::nullopt},       // whole path components only
        {"OTHER/memo.txt", std::nullopt},
        {"OLD/memo.txt", std::nullopt},  // empty members are passed over
        {"MYSONG", std::nullopt},
        {"AFTER.END", std::nullopt},     // beyond the end blocks
        {"", std::nullopt},
        {QString::fromUtf8("mémo€.txt"), std::nullopt},
    };
    // Each name runs through a fresh object, so one case cannot leave the file position set for
    // the next.
    for (const auto& [name, expected] : cases)
        EXPECT_EQ(Find(name), expected) << name.toStdString();
}

TEST_F(CStorageOPIFileTest, FindMemberLeavesTheFileAtTheDataAndGoesOnFromThere)
{
    // Two members end in memo.txt; the second one's 1500 bytes fill three blocks.
    const QByteArray first = Member("P/A/memo.txt", "first") + Member("P/B/memo.txt", Pattern(1500, 'm'));
    WriteArchive(first + ZeroBlocks(2));
    CStorageOPIFile file(ArchivePath());
    ASSERT_TRUE(file.OpenReadOnly());
    std::uint64_t size = 0;
    ASSERT_TRUE(file.FindMember("memo.txt", &size));
    EXPECT_EQ(size, 5u);
    // The first hit leaves the file at its data, just after its 512-byte header.
    EXPECT_EQ(file.pos(), 512);
    // Seeking to the second header makes the search start there, so it finds the second memo.
    file.seek(1024);
    ASSERT_TRUE(file.FindMember("memo.txt"));
    EXPECT_EQ(file.read(1500), Pattern(1500, 'm'));
    // Starting at the end blocks, nothing is found: they stop the search.
    file.seek(first.size());
    EXPECT_FALSE(file.FindMember("memo.txt", &size));
    // At end of file the search also misses, and it does not throw.
    file.seek(first.size() + 1024);
    EXPECT_FALSE(file.FindMember("memo.txt", &size)) << "end of file";
}

TEST_F(CStorageOPIFileTest, FindMemberReadsArchivesWithoutEndBlocks)
{
    // With no zero blocks at all, the walk runs to the end of the file; a miss there is not
    // treated as damage.
    WriteArchive(Member("P/A", "a") + Member("P/memo.txt", "m"));
    EXPECT_EQ(Find("memo.txt"), QByteArray("m"));
    EXPECT_EQ(Find("none"), std::nullopt);
}

TEST_F(CStorageOPIFileTest, ReplaceMemberWritesPaddedMembersAndTwoEndBlocks)
{
    // Replacing in an empty file adds the member as the only one.
    WriteArchive({});
    const QByteArray data = Pattern(700, 'x');
    const std::int64_t before = GetTimeSeconds();
    const QByteArray archive = Replace("MYSONG/memo.txt", data);
    // One header, 700 bytes padded to 1024, then two zero end blocks: 512 + 1024 + 1024 bytes.
    ASSERT_EQ(archive.size(), 512 + 1024 + 1024);
    EXPECT_EQ(archive.mid(512, 700), data);
    // Every byte from 1212, just past the data, is zero: the 324 bytes of padding and both end
    // blocks.
    EXPECT_EQ(archive.mid(1212), QByteArray(archive.size() - 1212, '\0'));

    const std::vector<ListedMember> members = ListMembers(archive);
    ASSERT_EQ(members.size(), 1u);
    const CTarHeader& header = members[0].header;
    EXPECT_EQ(header.GetPath(), "MYSONG/memo.txt");
    // A new member gets mode 666 in the blank-padded octal form.
    EXPECT_EQ(std::string(header.GetBlock().data() + 100, 8), std::string("   666 \0", 8));
    // The user-name field matches the one a default CTarHeader holds.
    EXPECT_EQ(std::string(header.GetBlock().data() + 265, 8), " VR-2200");
    // The modification time is the current time, bracketed by readings taken before and after the
    // call.
    EXPECT_GE(static_cast<std::int64_t>(header.GetMTime().value_or(0)), before);
    EXPECT_LE(static_cast<std::int64_t>(header.GetMTime().value_or(0)), GetTimeSeconds());
}

TEST_F(CStorageOPIFileTest, ReplaceMemberGrowsShrinksAddsAndRemoves)
{
    // The order of BackupArchive's members, which a replacement must keep.
    const std::vector<std::string> backupOrder{"MYSONG/", "MYSONG/A.DAT", "MYSONG/memo.txt", "MYSONG/B.DAT"};
    struct Case
    {
        const char* what;
        QString name;
        QByteArray data;
        std::vector<std::string> order;
    };
    // Each case starts from a fresh backup. Replacements change the size across block boundaries,
    // and a name with a doubled slash must hit the stored path. A new name is appended after the
    // last member. Empty data removes the member, or changes nothing when the member is absent.
    const Case cases[] = {
        {"grow", "MYSONG/memo.txt", Pattern(1500, 'g'), backupOrder},
        {"shrink", "MYSONG/memo.txt", "!", backupOrder},
        {"exactly one block", "MYSONG/memo.txt", Pattern(512, 'e'), backupOrder},
        {"exactly two blocks", "MYSONG/memo.txt", Pattern(1024, 'e'), backupOrder},
        {"as the list names it", "MYSONG//memo.txt", "from the list", backupOrder},
        {"replace the one-block member", "MYSONG/A.DAT", Pattern(513, 'r'), backupOrder},
        {"add", "MYSONG/NEW.TXT", "new", {"MYSONG/", "MYSONG/A.DAT", "MYSONG/memo.txt", "MYSONG/B.DAT",
                                             "MYSONG/NEW.TXT"}},
        {"remove", "MYSONG/memo.txt", {}, {"MYSONG/", "MYSONG/A.DAT", "MYSONG/B.DAT"}},
        {"remove what is not there", "MYSONG/NONE", {}, backupOrder},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteArchive(BackupArchive());
        const std::vector<ListedMember> members = ListMembers(Replace(c.name, c.data));
        EXPECT_EQ(PathsOf(members), c.order);
        for (const ListedMember& m : members) {
            // A.DAT and B.DAT, the members on either side of the memo, must keep their bytes
            // unless A.DAT is the one being replaced.
            if (m.path == "MYSONG/A.DAT" && c.name != "MYSONG/A.DAT") {
                EXPECT_EQ(m.data, Pattern(512, 'a'));
            }
            if (m.path == "MYSONG/B.DAT") {
                EXPECT_EQ(m.data, Pattern(1025, 'b'));
            }
        }
        // Empty data means removal, so the name must then be missing.
        EXPECT_EQ(Find(c.name), c.data.isEmpty() ? std::nullopt : std::optional<QByteArray>(c.data));
        if (c.name.endsWith("memo.txt")) {
            // The short name must reach the same member as the full one.
            EXPECT_EQ(Find("memo.txt"), c.data.isEmpty() ? std::nullopt : std::optional<QByteArray>(c.data));
        }
    }
}

TEST_F(CStorageOPIFileTest, ReplacedMemberKeepsItsHeaderButNewSizeAndTime)
{
    CTarHeader old = MakeHeader("/ORVANT_VR-2200/bank001/MYSONG/memo.txt", 3);
    old.SetMode(1); // 0444, as a console might store it
    old.UpdateChecksum();
    WriteArchive(Member(old, "old") + ZeroBlocks(2));
    // The name differs from the stored path by a doubled slash, and the stored spelling is the one
    // kept.
    const std::vector<ListedMember> members =
        ListMembers(Replace("/ORVANT_VR-2200/bank001/MYSONG//memo.txt", "new memo"));
    ASSERT_EQ(members.size(), 1u);
    EXPECT_EQ(members[0].path, "/ORVANT_VR-2200/bank001/MYSONG/memo.txt");
    EXPECT_EQ(members[0].data, "new memo");
    // The mode from the old header survives the rewrite.
    EXPECT_EQ(std::string(members[0].header.GetBlock().data() + 100, 8), std::string("   444 \0", 8));
    EXPECT_GT(members[0].header.GetMTime().value_or(0), 0u);
}

TEST_F(CStorageOPIFileTest, ReplaceMemberAgreesWithFindMember)
{
    // Whatever member FindMember picks for a name is the one ReplaceMember
    // rewrites, so an edited memo is what the next reader finds.
    const QByteArray archive = Member(MakeHeader("P/", 0, '5'), {}) + Member("P/memo.txt", {})
                               + Member("P/SUB/memo.txt", "sub memo") + Member("P/memo.txt", "main memo")
                               + ZeroBlocks(2);
    // For "memo.txt", FindMember passes over the empty P/memo.txt and picks P/SUB/memo.txt. For
    // "P/memo.txt" it passes the same empty member, and SUB/memo.txt does not match, so it reaches
    // "main memo". Replace must edit exactly that pick.
    for (const QString name : {"memo.txt", "P/memo.txt", "/P//memo.txt", "SUB/memo.txt"}) {
        SCOPED_TRACE(name.toStdString());
        WriteArchive(archive);
        const std::optional<QByteArray> found = Find(name);
        ASSERT_TRUE(found);
        // The member count before the rewrite, to show the member was replaced in place.
        const std::size_t count = ListMembers(archive).size();
        const std::vector<ListedMember> members = ListMembers(Replace(name, "edited"));
        EXPECT_EQ(members.size(), count) << "replaced in place, nothing added";
        EXPECT_EQ(Find(name), QByteArray("edited"));
        int edited = 0;
        // Exactly one member holds the new data, so no second copy was appended.
        for (const ListedMember& m : members)
            edited += m.data == "edited";
        EXPECT_EQ(edited, 1);
    }
}

TEST_F(CStorageOPIFileTest, ReplaceMemberFillsAnEmptyMemoInPlace)
{
    WriteArchive(Member(MakeHeader("P/", 0, '5'), {}) + Member("P/memo.txt", {}) + Member("P/A", "a")
                 + ZeroBlocks(2));
    // FindMember passes over empty members, yet ReplaceMember must fill the empty memo where it
    // stands rather than append a new one.
    const std::vector<ListedMember> members = ListMembers(Replace("P/memo.txt", "now written"));
    EXPECT_EQ(PathsOf(members), (std::vector<std::string>{"P/", "P/memo.txt", "P/A"}));
    EXPECT_EQ(members[1].data, "now written");
}

TEST_F(CStorageOPIFileTest, ReplaceMemberOpensAClosedArchiveAndTakesOldExtraZeroBlocks)
{
    // An earlier rewrite left a whole zero block after a 512-byte last member.
    WriteArchive(Member("P/A", "a") + Member("P/memo.txt", Pattern(512, 'm')) + ZeroBlocks(3));
    // The object is never opened; ReplaceMember opens the archive itself.
    CStorageOPIFile file(ArchivePath());
    // The three trailing zero blocks are taken as the end, not as data after it, and the new
    // member is appended before two fresh end blocks.
    file.ReplaceMember("P/B", "b");
    EXPECT_EQ(PathsOf(ListMembers(Archive())), (std::vector<std::string>{"P/A", "P/memo.txt", "P/B"}));
}

TEST_F(CStorageOPIFileTest, ArchivesWithAWholeZeroBlockAfterALastFullBlockMemoAreReadAndRewritten)
{
    // The older writer's form: a memo of a multiple of 512 bytes, last, then
    // a whole zero block of padding before the two end blocks.
    const QByteArray memo = Pattern(1024, 'm');
    const QByteArray older = Member(MakeHeader("P/", 0, '5'), {}) + Member("P/A.DAT", Pattern(700, 'a'))
                             + Member("P/memo.txt", memo) + ZeroBlocks(3);
    WriteArchive(older);
    {
        CStorageOPIFile file(ArchivePath());
        ASSERT_TRUE(file.OpenReadOnly());
        EXPECT_EQ(file.ReadFirstHeader(), QStringLiteral("P/"));
    }
    EXPECT_EQ(Find("memo.txt"), memo);
    EXPECT_EQ(Find("A.DAT"), Pattern(700, 'a'));
    EXPECT_EQ(Find("B.DAT"), std::nullopt) << "the padding block ends the search";

    // Replaced by one of the same size: the standard form, no extra block.
    const QByteArray again = Pattern(1024, 'n');
    // The memo is replaced by new data of the same size.
    const QByteArray rewritten = Replace("memo.txt", again);
    EXPECT_TRUE(rewritten.startsWith(older.left(512 + 512 + 1024))) << "the members before it are copied as they were";
    EXPECT_TRUE(rewritten.endsWith(again + ZeroBlocks(2)));
    const std::vector<ListedMember> members = ListMembers(rewritten);
    EXPECT_EQ(PathsOf(members), (std::vector<std::string>{"P/", "P/A.DAT", "P/memo.txt"}));
    EXPECT_EQ(members[2].data, again);
    // Folder header, A.DAT's header with 1024 padded bytes, the memo's header and data, and two
    // end blocks: 4608 bytes, one block less than the 5120 before.
    EXPECT_EQ(rewritten.size(), 512 + (512 + 1024) + (512 + 1024) + 2 * 512);
}

TEST_F(CStorageOPIFileTest, LongPathsUseThePrefixOrALongNameMember)
{
    // A 113-byte folder plus a 64-byte file name: too long for the 100-byte name field, but it
    // splits at the last slash into prefix and name.
    const std::string folder = "ORVANT_VR-2200/bank001/" + std::string(90, 'S');
    const std::string longPath = folder + "/" + std::string(60, 'F') + ".WAV"; // 178 bytes
    WriteArchive(BackupArchive());
    const std::vector<ListedMember> members = ListMembers(Replace(QString::fromStdString(longPath), "wave"));
    // The new member is appended after the four backup members.
    ASSERT_EQ(members.size(), 5u);
    EXPECT_EQ(members.back().path, longPath);
    // The folder part lands in the prefix field at offset 345.
    EXPECT_EQ(std::string(members.back().header.GetBlock().data() + 345, folder.size()), folder);
    EXPECT_EQ(Find(QString::fromStdString(longPath)), QByteArray("wave"));

    struct Refusal
    {
        QString name;
        const char* reason;
    };
    // Each refused path must leave the archive's bytes and the folder's entries exactly as they
    // were.
    const Refusal refusals[] = {
        {QString(4096, 'x'), "member path is too long for a tar header"},
        {QString::fromUtf8("P/mémo€.txt"), "member path is not Latin-1 text"},
        {"", "member path is empty"},
        {"//./", "member path is empty"},
    };
    for (const Refusal& r : refusals) {
        const QByteArray before = Archive();
        CStorageOPIFile file(ArchivePath());
        ASSERT_TRUE(file.OpenReadOnly());
        try {
            file.ReplaceMember(r.name, "data");
            ADD_FAILURE() << "accepted " << r.name.toStdString();
        } catch (const CStorageOPIFileException& error) {
            EXPECT_STREQ(error.Reason(), r.reason);
        }
        EXPECT_EQ(Archive(), before);
        EXPECT_EQ(FolderEntries(m_dir.path()), QStringList{"MYSONG.opi"});
    }
}

// A path that neither the name field nor a split into prefix and name holds
// goes behind a GNU long-name member, and is found, replaced and removed
// under its whole path like any other; the members around it keep their bytes.
TEST_F(CStorageOPIFileTest, PathsNoHeaderHoldsGoBehindALongNameMember)
{
    // Two paths no plain header holds: 101 bytes with no slash to split at, and 216 bytes where
    // either split leaves a part too long.
    const std::string longPath = "MYSONG/" + std::string(200, 'L') + "/memo.txt";
    for (const std::string& path : {std::string(101, 'x'), longPath}) {
        SCOPED_TRACE(path.size());
        WriteArchive(BackupArchive());
        const QByteArray before = Archive();
        const std::vector<ListedMember> members = ListMembers(Replace(QString::fromStdString(path), "first"));
        ASSERT_EQ(members.size(), 6u);
        // The long-name member comes just before the member it names and carries the whole path,
        // ending in a NUL, as its data.
        const ListedMember& longName = members[4];
        EXPECT_EQ(longName.path, "././@LongLink");
        EXPECT_EQ(longName.header.GetTypeFlag(), 'L');
        EXPECT_EQ(longName.data, QByteArray::fromStdString(path) + '\0');
        // The header that follows keeps the first 100 bytes of the path in its own name field.
        EXPECT_EQ(members[5].path, path.substr(0, 100));
        EXPECT_EQ(members[5].data, "first");
        // Every byte before the old end blocks is unchanged; the two new members follow them.
        EXPECT_EQ(Archive().left(before.size() - 1024), before.left(before.size() - 1024));
        EXPECT_EQ(Find(QString::fromStdString(path)), QByteArray("first"));

        // Longer data still gives six members, so the long-name member is rewritten together with
        // its member, not duplicated.
        ListMembers(Replace(QString::fromStdString(path), "second, longer"));
        EXPECT_EQ(Find(QString::fromStdString(path)), QByteArray("second, longer"));
        EXPECT_EQ(ListMembers(Archive()).size(), 6u);
        // Removing the path removes both members and gives back the original bytes.
        EXPECT_EQ(Replace(QString::fromStdString(path), {}), before);
    }
}

// An archive whose first member has a long path names its project by it.
TEST_F(CStorageOPIFileTest, TheFirstHeaderOfALongPathIsItsLongName)
{
    const std::string folder = "/ORVANT_VR-2200/bank001/" + std::string(200, 'P') + "/";
    // A 225-byte folder path, which neither the name field nor a prefix split holds.
    CTarMemberHead head;
    head.header = MakeHeader("x", 0, '5');
    ASSERT_TRUE(head.SetPath(folder));
    CTarMemberHead memo;
    memo.header = MakeHeader("x", 4);
    ASSERT_TRUE(memo.SetPath(folder + "memo.txt"));
    // The memo's 4 data bytes are padded with 508 zeros to a whole block.
    WriteArchive(QByteArray::fromStdString(head.bytes + memo.bytes) + Pattern(4, 'm') + QByteArray(508, '\0')
                 + ZeroBlocks(2));
    CStorageOPIFile file(ArchivePath());
    ASSERT_TRUE(file.OpenReadOnly());
    // The project name is the whole long path, not the cut-down name field.
    EXPECT_EQ(file.ReadFirstHeader().toStdString(), folder);
    std::uint64_t size = 0;
    EXPECT_TRUE(file.FindMember("memo.txt", &size));
    EXPECT_EQ(size, 4u);

    // A long name cut short, or one no header follows, is damage.
    for (const QByteArray& damaged : {QByteArray::fromStdString(head.bytes).left(1024),
                                      QByteArray::fromStdString(head.bytes).left(1024) + ZeroBlocks(3)}) {
        WriteArchive(damaged);
        CStorageOPIFile broken(ArchivePath());
        ASSERT_TRUE(broken.OpenReadOnly());
        EXPECT_THROW(broken.ReadFirstHeader(), CStorageOPIFileException);
        // Rewinds, because the failed ReadFirstHeader may have moved the file.
        ASSERT_TRUE(broken.seek(0));
        EXPECT_THROW(broken.FindMember("memo.txt"), CStorageOPIFileException);
    }
}

TEST_F(CStorageOPIFileTest, HostileArchivesAreReportedAndLeftIntact)
{
    const QByteArray head = Member(MakeHeader("MYSONG/", 0, '5'), {}) + Member("MYSONG/A.DAT", Pattern(600, 'a'));
    const QByteArray memo = Member("MYSONG/memo.txt", "Hello");
    QByteArray badChecksum = Member("MYSONG/C.DAT", "c");
    // Changing the first name byte breaks the checksum.
    badChecksum[0] = 'X';
    // A size field in base-256 form, with the high bit set in its first byte, is refused as not
    // octal.
    QByteArray base256 = Member(WithSizeField("MYSONG/C.DAT", std::string("\x80\0\0\0\0\0\0\0\0\0\0\x01", 12)), {});
    struct Case
    {
        const char* what;
        QByteArray bytes;
        const char* reason;
    };
    // Each size is checked against the bytes the file really holds. Octal 2001 is 1025 bytes, so
    // three blocks, while only the memo's two blocks follow. Even with every data byte present,
    // missing padding counts as running past the end.
    const Case cases[] = {
        {"size far past the end", head + Member(WithSizeField("MYSONG/C.DAT", "77777777777 "), {}) + memo
                                      + ZeroBlocks(2), "member runs past the end of the archive"},
        {"twelve-digit size", head + Member(WithSizeField("MYSONG/C.DAT", "777777777777"), {}) + memo
                                  + ZeroBlocks(2), "member runs past the end of the archive"},
        {"size one block too far", head + Member(WithSizeField("MYSONG/C.DAT", "      2001 \0"), {}) + memo,
         "member runs past the end of the archive"},
        {"size not a number", head + Member(WithSizeField("MYSONG/C.DAT", "   12x     \0"), {}) + memo
                                  + ZeroBlocks(2), "member size is not an octal number"},
        {"base-256 size", head + base256 + memo + ZeroBlocks(2), "member size is not an octal number"},
        {"damaged header", head + badChecksum + memo + ZeroBlocks(2), "damaged member header"},
        {"data cut short", head + Member("MYSONG/C.DAT", Pattern(2000, 'c')).left(512 + 1000), "member runs past the end of the archive"},
        {"padding cut short", head + Member("MYSONG/C.DAT", Pattern(1000, 'c')).left(512 + 1000), "member runs past the end of the archive"},
        {"block cut short", head + QByteArray(100, 'x'), "the archive ends inside a block"},
    };
    // Both methods must fail with the same reason, and neither may change the file or leave
    // another entry in the folder.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteArchive(c.bytes);
        CStorageOPIFile file(ArchivePath());
        ASSERT_TRUE(file.OpenReadOnly());
        try {
            file.FindMember("memo.txt");
            ADD_FAILURE() << "FindMember did not report the damage";
        } catch (const CStorageOPIFileException& error) {
            EXPECT_STREQ(error.Reason(), c.reason);
        }
        try {
            file.ReplaceMember("MYSONG/memo.txt", "new memo");
            ADD_FAILURE() << "ReplaceMember did not report the damage";
        } catch (const CStorageOPIFileException& error) {
            EXPECT_STREQ(error.Reason(), c.reason);
        }
        EXPECT_EQ(Archive(), c.bytes);
        EXPECT_EQ(FolderEntries(m_dir.path()), QStringList{"MYSONG.opi"});
    }
}

TEST_F(CStorageOPIFileTest, ReplaceMemberRefusesToDropDataAfterTheEnd)
{
    // Two archives one after the other: a rewrite would lose the second.
    const QByteArray bytes = Member("P/A", "a") + ZeroBlocks(2) + Member("P/memo.txt", "m") + ZeroBlocks(2);
    WriteArchive(bytes);
    CStorageOPIFile file(ArchivePath());
    ASSERT_TRUE(file.OpenReadOnly());
    // FindMember stops at the first end blocks and never sees the second archive.
    EXPECT_FALSE(file.FindMember("memo.txt"));
    try {
        // ReplaceMember looks at what follows the end blocks and refuses, rather than drop it.
        file.ReplaceMember("P/memo.txt", "new");
        ADD_FAILURE() << "accepted";
    } catch (const CStorageOPIFileException& error) {
        EXPECT_STREQ(error.Reason(), "data follows the end of the archive");
    }
    EXPECT_EQ(Archive(), bytes);
}

TEST_F(CStorageOPIFileTest, ArchiveNotOpenForReadingIsReported)
{
    WriteArchive(BackupArchive());
    CStorageOPIFile file(ArchivePath());
    // Opened for writing only; both methods need to read, so both throw.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Append));
    EXPECT_THROW(file.FindMember("memo.txt"), CStorageOPIFileException);
    EXPECT_THROW(file.ReplaceMember("MYSONG/memo.txt", "x"), CStorageOPIFileException);
    file.Close();
    // Closing after the two failures leaves the file exactly as it was written.
    EXPECT_EQ(Archive(), BackupArchive());
}

// Only a regular file is opened: a FIFO would hold the reader until another
// program wrote to it, and a device may never end.
TEST_F(CStorageOPIFileTest, OnlyARegularFileIsOpened)
{
    const CFifoWatch fifo(m_dir.filePath("fifo.opi"));
    ASSERT_TRUE(fifo.Made());
    ASSERT_TRUE(QDir(m_dir.path()).mkdir("folder.opi"));
    // A FIFO, an endless device, a folder and a missing file: OpenReadOnly refuses each, and
    // ReplaceMember, which opens the file itself, throws.
    for (const QString& path : {m_dir.filePath("fifo.opi"), QStringLiteral("/dev/zero"), m_dir.filePath("folder.opi"),
                                m_dir.filePath("gone.opi")}) {
        SCOPED_TRACE(path.toStdString());
        CStorageOPIFile file(path);
        EXPECT_FALSE(file.OpenReadOnly());
        EXPECT_FALSE(file.isOpen());
        EXPECT_THROW(file.ReplaceMember("P/memo.txt", "new"), CStorageOPIFileException);
    }
    EXPECT_EQ(fifo.Released(), 0) << "a reader was held by the FIFO";
    // No regular file may have been written in the FIFO's place.
    EXPECT_EQ(QFileInfo(m_dir.filePath("fifo.opi")).isFile(), false) << "the FIFO was replaced";
}

TEST_F(CStorageOPIFileTest, ThinWrappers)
{
    CStorageOPIFile file;
    // SetFileName also takes a string_view.
    file.SetFileName(std::string_view("MYSONG.opi"));
    EXPECT_EQ(file.fileName(), "MYSONG.opi");
    // Points the object at the fixture's archive path, where no file exists yet.
    file.CloseAndSetFileName(ArchivePath());
    EXPECT_FALSE(file.Exists());
    ASSERT_TRUE(file.OpenWriteOnly());
    EXPECT_TRUE(file.Exists());
    // The view's whole length is written, embedded NUL included, so with "cd" five bytes reach the
    // file.
    EXPECT_TRUE(file.WriteString(std::string_view("\0ab", 3)));
    EXPECT_EQ(file.Write("cd", 2), 2);
    EXPECT_TRUE(file.Flush());
    file.Close();
    EXPECT_EQ(Archive(), QByteArray("\0abcd", 5));
    ASSERT_TRUE(file.OpenReadOnly());
    char buffer[8] = {};
    // Read returns the count actually read: 5 of the 8 asked for.
    EXPECT_EQ(file.Read(buffer, 8), 5);
    EXPECT_TRUE(file.Reset());
    EXPECT_EQ(file.pos(), 0);
    EXPECT_TRUE(file.Remove());
    EXPECT_FALSE(file.Exists());
}
