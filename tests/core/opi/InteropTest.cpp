/*
 * Checks that tar archives pass both ways between this code and GNU tar and Python's tarfile, each
 * run through RunTool in a temporary folder. Our archives are built raw with the OpiTestArchive
 * helpers and edited through CStorageOPIFile::ReplaceMember before a tool lists or extracts them.
 * Archives a tool writes are read here with ReadFirstHeader and FindMember, edited, and handed
 * back to the tool. Each test first asserts that its tool is installed, so a missing tool fails
 * the test rather than letting it pass. Names stay Latin-1 bytes throughout, and tarfile is opened
 * with that encoding to match.
 */
#include <gtest/gtest.h>

#include <QDate>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <optional>
#include <string>
#include <vector>

#include "core/CStorageOPIFile.h"
#include "core/CTarHeader.h"
#include "tests/core/opi/OpiTestArchive.h"

using namespace opitest;

// Archives written here are read by GNU tar and Python's tarfile, and theirs
// (ustar) are read here, both ways round.

namespace {

// A member's expected path and content.
struct ExpectedFile
{
    std::string path;   // Latin-1
    QByteArray data;
};

// 110 characters. The file inside it takes 155, past the 100 of a name field, yet split at its
// last "/" into a 110-character prefix and a 44-character name, it still fits one ustar header.
const std::string LongFolder = "MYSONG/ORVANT_VR-2200/bank001/" + std::string(80, 'S');
const std::string LongFile = LongFolder + "/" + std::string(40, 'F') + ".WAV";

// Maps each byte to the character of the same code, so a Latin-1 name passes into a QString and
// back unchanged.
QString Latin1(const std::string& text)
{
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

class InteropTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Every path below lives in this folder.
        ASSERT_TRUE(m_dir.isValid());
    }

    QString Path(const QString& name) const { return m_dir.filePath(name); }

    // Opens the archive afresh each time and reads the found member's size straight after
    // FindMember, which leaves the file at the member's data; a member not found gives nullopt.
    std::optional<QByteArray> Find(const QString& archive, const QString& name)
    {
        CStorageOPIFile file(archive);
        EXPECT_TRUE(file.OpenReadOnly());
        std::uint64_t size = 0;
        if (!file.FindMember(name, &size))
            return std::nullopt;
        return file.read(static_cast<qint64>(size));
    }

    // An archive as the backup writes it, then edited as the archive list does.
    std::vector<ExpectedFile> WriteOurArchive(const QString& archive)
    {
        // The café name holds one Latin-1 byte, and LongFile fits only through the ustar prefix;
        // MakeHeader would throw otherwise.
        const std::vector<ExpectedFile> files{
            {"MYSONG/A.DAT", Pattern(512, 'a')},
            {"MYSONG/memo.txt", "Memo written by Deskhand"},
            {"MYSONG/B.DAT", Pattern(1025, 'b')},
            {"MYSONG/EMPTY.DAT", {}},
            {"MYSONG/caf\xE9.txt", "latin-1 name"},
            {LongFile, Pattern(3000, 'l')},
        };
        // A folder member first, with type '5' and size 0, then each file, then two zero blocks
        // ending the archive.
        QByteArray bytes = Member(MakeHeader("MYSONG/", 0, '5'), {});
        for (const ExpectedFile& f : files)
            bytes += Member(f.path, f.data);
        WriteAll(archive, bytes + ZeroBlocks(2));

        CStorageOPIFile file(archive);
        // The doubled "/" is the archive list's join of "MYSONG/" with "/memo.txt". It must
        // replace the memo in place, since the expected list keeps one memo in its second slot.
        file.ReplaceMember("MYSONG//memo.txt", Pattern(2048, 'm'));
        // A path not yet in the archive is added after every other member, matching its place at
        // the end of the expected list.
        file.ReplaceMember("MYSONG/ADDED.TXT", "added by a rewrite");
        std::vector<ExpectedFile> expected = files;
        expected[1].data = Pattern(2048, 'm');
        expected.push_back({"MYSONG/ADDED.TXT", "added by a rewrite"});
        return expected;
    }

    QTemporaryDir m_dir;
};

} // namespace

TEST_F(InteropTest, GnuTarListsAndExtractsOurArchives)
{
    ASSERT_TRUE(ToolInstalled("tar", "tar"));
    const QString archive = Path("MYSONG.opi");
    const std::vector<ExpectedFile> expected = WriteOurArchive(archive);

    // A verbose listing shows mode, owner, size, date and name for each member, in archive order.
    const ToolResult listing = RunTool("tar", {"-tvf", archive}, m_dir.path());
    ASSERT_EQ(listing.exitCode, 0) << listing.err.toStdString();
    EXPECT_TRUE(listing.err.isEmpty()) << listing.err.toStdString();
    const QStringList lines = QString::fromLatin1(listing.out).split('\n', Qt::SkipEmptyParts);
    // One line per file plus the folder, so the edits neither dropped nor doubled a member.
    ASSERT_EQ(lines.size(), static_cast<qsizetype>(expected.size() + 1)) << listing.out.toStdString();
    // "-rw-rw-rw-  VR-2200/ ORVANT 5 2026-01-01 00:00 MYSONG/memo.txt"
    const QRegularExpression line(R"(^(\S+)\s+(.+?)\s+(\d+)\s+(\d{4}-\d\d-\d\d) \d\d:\d\d (.*)$)");
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QRegularExpressionMatch m = line.match(lines[i]);
        ASSERT_TRUE(m.hasMatch()) << lines[i].toStdString();
        // The folder comes first and shows as a directory.
        if (i == 0) {
            EXPECT_EQ(m.captured(5), "MYSONG/");
            EXPECT_TRUE(m.captured(1).startsWith('d'));
            continue;
        }
        const ExpectedFile& f = expected[static_cast<std::size_t>(i - 1)];
        // GNU tar shows the Latin-1 byte 0xE9 as the octal escape \351.
        const QString shownName = f.path == "MYSONG/caf\xE9.txt" ? QString("MYSONG/caf\\351.txt") : Latin1(f.path);
        EXPECT_EQ(m.captured(5), shownName);
        EXPECT_EQ(m.captured(3).toLongLong(), f.data.size()) << f.path;
        // Files were written with mode 0666 by MakeHeader.
        EXPECT_EQ(m.captured(1), "-rw-rw-rw-") << f.path;
        if (f.path == "MYSONG/memo.txt" || f.path == "MYSONG/ADDED.TXT") {
            // Rewritten members carry the current time in all eleven digits.
            const QDate shown = QDate::fromString(m.captured(4), Qt::ISODate);
            // A day either way allows for a run across midnight.
            EXPECT_LE(std::abs(shown.daysTo(QDate::currentDate())), 1) << m.captured(4).toStdString();
        }
    }

    ASSERT_TRUE(QDir(m_dir.path()).mkdir("out"));
    // The Latin-1 name is no valid UTF-8 file name, so it comes through a pipe.
    const ToolResult extract =
        RunTool("tar", {"--no-same-owner", "--exclude=MYSONG/caf*", "-xf", archive, "-C", "out"}, m_dir.path());
    ASSERT_EQ(extract.exitCode, 0) << extract.err.toStdString();
    for (const ExpectedFile& f : expected) {
        if (f.path == "MYSONG/caf\xE9.txt") {
            // -O writes the member to standard output, so the Latin-1 name never becomes a file
            // name.
            const ToolResult piped = RunTool("tar", {"-xOf", archive, "--wildcards", "MYSONG/caf*"}, m_dir.path());
            EXPECT_EQ(piped.out, f.data);
            continue;
        }
        // Every other file must come out byte for byte.
        EXPECT_EQ(ReadAll(Path("out/" + Latin1(f.path))), f.data) << f.path;
    }
}

TEST_F(InteropTest, WeReadAndEditGnuTarUstarArchives)
{
    ASSERT_TRUE(ToolInstalled("tar", "tar"));
    const std::vector<ExpectedFile> files{
        {"MYSONG/memo.txt", "Memo written by tar\n"},
        {"MYSONG/SONG.DAT", Pattern(1025, 's')},
        {"MYSONG/ONE.DAT", Pattern(512, 'o')},
        {"MYSONG/EMPTY.DAT", {}},
        {LongFile, Pattern(5000, 'l')},
    };
    QDir dir(m_dir.path());
    // Creates MYSONG and every level down to LongFolder, so each file has its folder.
    ASSERT_TRUE(dir.mkpath(Latin1(LongFolder)));
    for (const ExpectedFile& f : files)
        WriteAll(Path(Latin1(f.path)), f.data);
    const QString archive = Path("MYSONG.opi");
    // ustar has no long-name members, so LongFile's 155 characters must go through the prefix
    // field.
    const ToolResult create = RunTool("tar", {"--format=ustar", "-cf", archive, "MYSONG"}, m_dir.path());
    ASSERT_EQ(create.exitCode, 0) << create.err.toStdString();

    CStorageOPIFile first(archive);
    ASSERT_TRUE(first.OpenReadOnly());
    // tar writes the top folder before its contents, so the first header is the project folder.
    const QString project = first.ReadFirstHeader();
    EXPECT_EQ(project, "MYSONG/");
    first.Close();
    for (const ExpectedFile& f : files) {
        const std::optional<QByteArray> found = Find(archive, Latin1(f.path));
        // EMPTY.DAT comes back as absent: FindMember answers false for that empty member.
        EXPECT_EQ(found, f.data.isEmpty() ? std::nullopt : std::optional<QByteArray>(f.data)) << f.path;
    }
    // A bare "memo.txt" finds MYSONG/memo.txt.
    EXPECT_EQ(Find(archive, "memo.txt"), files[0].data);

    // As the archive list edits a memo: the first member's path plus "/memo.txt".
    CStorageOPIFile edit(archive);
    ASSERT_TRUE(edit.OpenReadOnly());
    // project ends in "/", so this asks for "MYSONG//memo.txt", which must still hit the existing
    // memo.
    edit.ReplaceMember(project + "/memo.txt", "Edited memo");
    EXPECT_EQ(Find(archive, "memo.txt"), QByteArray("Edited memo"));

    const ToolResult listing = RunTool("tar", {"-tf", archive}, m_dir.path());
    ASSERT_EQ(listing.exitCode, 0) << listing.err.toStdString();
    // Nine names means the edit replaced the memo rather than adding a second one.
    EXPECT_EQ(listing.out.count('\n'), 9) << listing.out.toStdString(); // four folders, five files
    EXPECT_EQ(listing.out.count("memo.txt"), 1);
    ASSERT_TRUE(dir.mkdir("out"));
    const ToolResult extract = RunTool("tar", {"--no-same-owner", "-xf", archive, "-C", "out"}, m_dir.path());
    ASSERT_EQ(extract.exitCode, 0) << extract.err.toStdString();
    // The rewrite left every other member's data intact.
    EXPECT_EQ(ReadAll(Path("out/MYSONG/memo.txt")), "Edited memo");
    for (std::size_t i = 1; i < files.size(); ++i)
        EXPECT_EQ(ReadAll(Path("out/" + Latin1(files[i].path))), files[i].data) << files[i].path;
}

TEST_F(InteropTest, PythonTarfileReadsOurArchives)
{
    ASSERT_TRUE(ToolInstalled("python3", "python3"));
    const QString archive = Path("MYSONG.opi");
    const std::vector<ExpectedFile> expected = WriteOurArchive(archive);
    // For each member, the script prints the name, the size, the data as hex (empty for anything
    // not a file) and whether it is a folder, all as one JSON array. Latin-1 decoding gives names
    // the same characters Latin1 produces here.
    const char* script = R"(
import json, sys, tarfile
out = []
with tarfile.open(sys.argv[1], encoding="latin-1") as archive:
    for m in archive.getmembers():
        data = archive.extractfile(m).read() if m.isfile() else b""
        out.append([m.name, m.size, data.hex(), m.isdir()])
print(json.dumps(out))
)";
    const ToolResult result = RunTool("python3", {"-c", script, archive}, m_dir.path());
    ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
    const QJsonArray members = QJsonDocument::fromJson(result.out).array();
    // The folder plus each file, the added one included.
    ASSERT_EQ(members.size(), static_cast<qsizetype>(expected.size() + 1)) << result.out.toStdString();
    // tarfile gives the folder's name without the trailing "/" the header holds.
    EXPECT_EQ(members[0].toArray()[0].toString(), "MYSONG");
    EXPECT_TRUE(members[0].toArray()[3].toBool());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const QJsonArray m = members[static_cast<qsizetype>(i + 1)].toArray();
        EXPECT_EQ(m[0].toString(), Latin1(expected[i].path));
        EXPECT_EQ(m[1].toInteger(), expected[i].data.size());
        // Hex carries every byte through the JSON text unchanged.
        EXPECT_EQ(QByteArray::fromHex(m[2].toString().toLatin1()), expected[i].data) << expected[i].path;
    }
}

TEST_F(InteropTest, WeReadAndEditPythonTarfileArchives)
{
    ASSERT_TRUE(ToolInstalled("python3", "python3"));
    const QString archive = Path("MYSONG.opi");
    // Python stores the unsigned checksum, which differs from the signed one
    // for the Latin-1 name.
    const char* writer = R"(
import io, sys, tarfile
with tarfile.open(sys.argv[1], "w", format=tarfile.USTAR_FORMAT, encoding="latin-1") as archive:
    folder = tarfile.TarInfo("MYSONG")
    folder.type = tarfile.DIRTYPE
    archive.addfile(folder)
    for name, data in [("MYSONG/caf\u00e9.txt", b"latin"),
                       ("MYSONG/" + "L" * 120 + "/deep.dat", bytes(range(256)) * 5),
                       ("MYSONG/memo.txt", b"python memo")]:
        info = tarfile.TarInfo(name)
        info.size = len(data)
        info.mtime = 1797000000
        archive.addfile(info, io.BytesIO(data))
)";
    const ToolResult written = RunTool("python3", {"-c", writer, archive}, m_dir.path());
    ASSERT_EQ(written.exitCode, 0) << written.err.toStdString();

    CStorageOPIFile first(archive);
    ASSERT_TRUE(first.OpenReadOnly());
    EXPECT_EQ(first.ReadFirstHeader(), "MYSONG/");
    first.Close();
    // The é in this UTF-8 source becomes the same character that byte 0xE9 gives under Latin1, so
    // the lookup must match the archive's Latin-1 name.
    EXPECT_EQ(Find(archive, QString::fromUtf8("MYSONG/café.txt")), QByteArray("latin"));
    // The same 1280 bytes as Python's bytes(range(256)) * 5.
    QByteArray deep;
    for (int i = 0; i < 5; ++i)
        for (int b = 0; b < 256; ++b)
            deep += static_cast<char>(b);
    EXPECT_EQ(Find(archive, "MYSONG/" + QString(120, 'L') + "/deep.dat"), deep);
    EXPECT_EQ(Find(archive, "memo.txt"), QByteArray("python memo"));

    CStorageOPIFile edit(archive);
    edit.ReplaceMember("MYSONG/memo.txt", "edited");
    // Prints every member's name in order, then the memo's content with no newline after it.
    const char* reader = R"(
import sys, tarfile
with tarfile.open(sys.argv[1], encoding="latin-1") as archive:
    print(",".join(m.name for m in archive.getmembers()))
    sys.stdout.write(archive.extractfile("MYSONG/memo.txt").read().decode())
)";
    const ToolResult read = RunTool("python3", {"-c", reader, archive}, m_dir.path());
    ASSERT_EQ(read.exitCode, 0) << read.err.toStdString();
    // The memo keeps its last place, appears once, and holds the new text.
    EXPECT_EQ(QString::fromUtf8(read.out),
              QString::fromUtf8("MYSONG,MYSONG/café.txt,MYSONG/") + QString(120, 'L') + "/deep.dat,MYSONG/memo.txt\nedited");
}

// Paths no ustar header holds, both ways round: GNU tar's long names are
// read and edited here, and a memo added here under such a path is read by
// GNU tar and Python's tarfile.
TEST_F(InteropTest, LongNamesBothWays)
{
    ASSERT_TRUE(ToolInstalled("tar", "tar"));
    ASSERT_TRUE(ToolInstalled("python3", "python3"));
    // 223 characters. Its last part alone, 200 characters plus "/", passes the 100-character name
    // field, so only GNU long-name members hold it.
    const std::string folder = "ORVANT_VR-2200/bank001/" + std::string(200, 'P');
    QDir dir(m_dir.path());
    ASSERT_TRUE(dir.mkpath(Latin1(folder + "/Audio")));
    WriteAll(Path(Latin1(folder + "/Audio/T01.wav")), Pattern(1500, 'w'));
    const QString archive = Path("LONG.opi");
    // GNU format writes long-name members for these paths; the folder is named first so its member
    // leads the archive.
    const ToolResult create =
        RunTool("tar", {"--format=gnu", "-cf", archive, Latin1(folder), Latin1(folder + "/Audio")}, m_dir.path());
    ASSERT_EQ(create.exitCode, 0) << create.err.toStdString();

    CStorageOPIFile first(archive);
    ASSERT_TRUE(first.OpenReadOnly());
    const QString project = first.ReadFirstHeader();
    // The first path comes back whole from its long-name member, with a folder's trailing "/".
    EXPECT_EQ(project.toStdString(), folder + "/");
    first.Close();
    EXPECT_EQ(Find(archive, Latin1(folder + "/Audio/T01.wav")), Pattern(1500, 'w'));
    // No memo exists yet, so the edit below has to add one.
    EXPECT_EQ(Find(archive, "memo.txt"), std::nullopt);

    // As the archive list writes a first memo: the first member's path plus "memo.txt".
    CStorageOPIFile edit(archive);
    ASSERT_TRUE(edit.OpenReadOnly());
    // project already ends in "/". The memo's 232-character path has a 223-character folder part,
    // past the 155 of the prefix, so the added memo needs a long-name member of its own.
    edit.ReplaceMember(project + "memo.txt", "Memo of a long name");
    EXPECT_EQ(Find(archive, "memo.txt"), QByteArray("Memo of a long name"));

    const ToolResult listing = RunTool("tar", {"-tf", archive}, m_dir.path());
    ASSERT_EQ(listing.exitCode, 0) << listing.err.toStdString();
    // tar reads the added long-name member without any warning.
    EXPECT_TRUE(listing.err.isEmpty()) << listing.err.toStdString();
    EXPECT_TRUE(listing.out.contains(QByteArray::fromStdString(folder + "/memo.txt\n"))) << listing.out.toStdString();
    ASSERT_TRUE(dir.mkdir("out"));
    const ToolResult extract = RunTool("tar", {"--no-same-owner", "-xf", archive, "-C", "out"}, m_dir.path());
    ASSERT_EQ(extract.exitCode, 0) << extract.err.toStdString();
    EXPECT_EQ(ReadAll(Path("out/" + Latin1(folder + "/memo.txt"))), "Memo of a long name");
    EXPECT_EQ(ReadAll(Path("out/" + Latin1(folder + "/Audio/T01.wav"))), Pattern(1500, 'w'));

    const char* reader = R"(
import sys, tarfile
with tarfile.open(sys.argv[1], encoding="latin-1") as archive:
    sys.stdout.write(archive.extractfile(sys.argv[2]).read().decode())
)";
    // The path goes in as an argument, so the script needs no long literal.
    const ToolResult read = RunTool("python3", {"-c", reader, archive, Latin1(folder + "/memo.txt")}, m_dir.path());
    ASSERT_EQ(read.exitCode, 0) << read.err.toStdString();
    EXPECT_EQ(read.out, "Memo of a long name");
}
