/*
 * Tests the storage layer on the local file system: error texts, file opening by creation and
 * access flags, refusal of non-regular files, reads, writes, seeks, sizes, WriteFill chunking,
 * folder operations, non-replacing renames and path normalising by MakeLongPath. StorageTest gives
 * each test a fresh temporary folder and a storage from CreateStorage. Storage calls take UTF-16
 * paths from Path, while checks go round the storage through std::filesystem and std streams on
 * Native paths, so a fault in the storage cannot hide itself. ErrorText turns a thrown CBaseError
 * into its text, checking that GetText and what() agree.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "core/CStorage.h"
#include "core/CStorageError.h"
#include "core/CWinStorage.h"
#include "core/CWinStorageFile.h"
#include "core/RegularFile.h"
#include "tests/support/FifoWatch.h"

namespace {

using Flags = CWinStorageFile;

class StorageTest : public ::testing::Test
{
protected:
    // Builds the UTF-16 path form that the storage calls take.
    std::u16string Path(const std::string& name) const
    {
        return (m_dir.path() + "/" + QString::fromStdString(name)).toStdU16String();
    }
    // Same location as Path, for std streams and std::filesystem checks that do not go through the
    // storage.
    std::filesystem::path Native(const std::string& name) const
    {
        return std::filesystem::path(m_dir.path().toStdString()) / name;
    }
    void WriteText(const std::string& name, const std::string& text) const
    {
        // The temporary stream creates or truncates the file and closes at the end of the
        // statement; binary mode keeps the text byte for byte.
        std::ofstream(Native(name), std::ios::binary) << text;
    }
    std::string ReadText(const std::string& name) const
    {
        std::ifstream in(Native(name), std::ios::binary);
        // A missing file reads as an empty string.
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    // Declared before m_storage, so the storage is destroyed first and the folder is removed last.
    QTemporaryDir m_dir;
    std::unique_ptr<CStorage> m_storage = CreateStorage();
};

// The text an error gives when caught through its base.
template <typename Operation>
std::string ErrorText(Operation operation)
{
    try {
        operation();
    } catch (const CBaseError& error) {
        // Preset so the check shows that GetText replaces the text rather than appending to it.
        std::string text = "left over";
        error.GetText(text);
        EXPECT_EQ(text, error.what());
        return text;
    }
    // Reached only when nothing was thrown, so a test expecting an error text fails visibly.
    return "no error";
}

} // namespace

TEST(CBaseError, KeepsEachFamilysTextWhenCaughtThroughTheBase)
{
    EXPECT_EQ(ErrorText([] { throw CBaseError(); }), "Unexpected error occurred!");
    EXPECT_EQ(ErrorText([] { throw CStorageError(); }), "Storage: Unexpected error occurred!");
    // Each subclass is thrown by value and caught as CBaseError, so the text must not be sliced
    // back to the base's.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {ErrorText([] { throw CStorageDirCreateError(); }), "Storage: Error creating directory"},
        {ErrorText([] { throw CStorageDeleteFileError(); }), "Storage: Delete file failed"},
        {ErrorText([] { throw CStorageRenameFileError(); }), "Storage: Rename file failed"},
        {ErrorText([] { throw CStorageRemoveDirectoryError(); }), "Storage: Remove directory failed"},
        {ErrorText([] { throw CStorageRenameDirectoryError(); }), "Storage: Rename directory failed"},
        {ErrorText([] { throw CStorageCurrentDirectoryError(); }),
         "Storage: Unable To Obtain Current Directory"},
        {ErrorText([] { throw CStorageFileCreateError(); }), "Storage: Error creating file"},
        {ErrorText([] { throw CStorageFileOpenError(); }), "Storage: Error opening file"},
    };
    for (const auto& [actual, expected] : cases)
        EXPECT_EQ(actual, expected);
}

TEST_F(StorageTest, OpeningFollowsTheCreationFlags)
{
    // Flags 0 opens an existing file for reading; a missing file is an open error, not a create
    // error.
    EXPECT_THROW(m_storage->OpenFile(Path("missing"), 0), CStorageFileOpenError);
    EXPECT_EQ(ErrorText([&] { m_storage->OpenFile(Path("missing"), 0); }),
              "Storage: Error opening file");
    // Truncating is only for existing files: a missing one is neither created nor opened.
    EXPECT_THROW(m_storage->OpenFile(Path("missing"), Flags::kTruncateExisting | Flags::kWriteOnly),
                 CStorageFileOpenError);
    EXPECT_FALSE(m_storage->Exists(Path("missing")));

    // Open always creates a missing file and keeps an existing one.
    m_storage->OpenFile(Path("made"), Flags::kOpenAlways | Flags::kWriteOnly);
    EXPECT_TRUE(m_storage->Exists(Path("made")));
    WriteText("kept", "content");
    m_storage->OpenFile(Path("kept"), Flags::kOpenAlways | Flags::kReadWrite);
    EXPECT_EQ(ReadText("kept"), "content");

    // Create new refuses an existing file; truncate empties one.
    EXPECT_THROW(m_storage->OpenFile(Path("kept"), Flags::kCreateNew | Flags::kWriteOnly),
                 CStorageFileOpenError);
    m_storage->OpenFile(Path("new"), Flags::kCreateNew | Flags::kWriteOnly);
    EXPECT_TRUE(m_storage->Exists(Path("new")));
    m_storage->OpenFile(Path("kept"), Flags::kTruncateExisting | Flags::kWriteOnly);
    EXPECT_EQ(ReadText("kept"), "");
}

TEST_F(StorageTest, RefusedOpensLeaveFilesAlone)
{
    WriteText("data", "content");
    // Truncating needs write access: a read-only open must not empty the file.
    EXPECT_THROW(m_storage->OpenFile(Path("data"), Flags::kTruncateExisting), CStorageFileOpenError);
    EXPECT_EQ(ReadText("data"), "content");
    // A folder is not a file, and open always in a missing folder is a create error.
    EXPECT_THROW(m_storage->OpenFile(m_dir.path().toStdU16String(), 0), CStorageFileOpenError);
    // A missing parent folder with open-always throws the create error, unlike the open errors
    // above.
    EXPECT_THROW(m_storage->OpenFile(Path("no/such/file"), Flags::kOpenAlways | Flags::kWriteOnly),
                 CStorageFileCreateError);
    // A NUL inside a path would cut it short: refused, not shortened.
    std::u16string withNul = Path("data");
    withNul += u'\0';
    withNul += u"x";
    EXPECT_THROW(m_storage->OpenFile(withNul, 0), CStorageFileOpenError);
    // A lone high surrogate cannot be converted, so the path is refused rather than altered.
    EXPECT_THROW(m_storage->OpenFile(Path("data") + u"\xD800", 0), CStorageFileOpenError);
}

// A FIFO with no writer would hold a reader's open for ever: every open of
// one, for reading or writing, fails at once, as does the open of a link to it.
TEST_F(StorageTest, OnlyRegularFilesAreOpened)
{
    const CFifoWatch fifo(QString::fromStdString(Native("pipe.ofi").string()));
    ASSERT_TRUE(fifo.Made());
    // A link to the FIFO is checked too, so the test rejects links by what they point to, not by
    // the link's own type.
    std::filesystem::create_symlink(Native("pipe.ofi"), Native("link.ofi"));
    for (const char* name : {"pipe.ofi", "link.ofi"}) {
        SCOPED_TRACE(name);
        EXPECT_THROW(m_storage->OpenFile(Path(name), 0), CStorageFileOpenError);
        EXPECT_THROW(m_storage->OpenFile(Path(name), Flags::kWriteOnly), CStorageFileOpenError);
        QFile file;
        EXPECT_FALSE(OpenRegularFile(file, QString::fromStdU16String(Path(name))));
        EXPECT_FALSE(file.isOpen());
    }
    EXPECT_EQ(fifo.Released(), 0) << "an open was held by the FIFO";
    // A character device is not a regular file, so the descriptor open returns -1.
    EXPECT_EQ(OpenRegularFileDescriptor("/dev/null"), -1);

    WriteText("data", "content");
    std::filesystem::create_symlink(Native("data"), Native("to-data"));
    for (const char* name : {"data", "to-data"}) {
        SCOPED_TRACE(name);
        QFile file;
        // A link to a regular file opens and reads the target's content.
        ASSERT_TRUE(OpenRegularFile(file, QString::fromStdU16String(Path(name))));
        EXPECT_EQ(file.readAll(), "content");
    }
}

TEST_F(StorageTest, ReadsWritesSeeksAndSizes)
{
    auto file = m_storage->OpenFile(Path("f"), Flags::kOpenAlways | Flags::kReadWrite);
    EXPECT_TRUE(file->IsOpenedForWrite());
    EXPECT_TRUE(file->IsOpenedForReadWrite());
    // Write and Read return byte counts, and -1 on failure.
    EXPECT_EQ(file->Write("0123456789", 10), 10);
    EXPECT_EQ(file->Tell(), 10);
    std::uint64_t size = 99;
    // GetSize returns 0 on success and fills its out parameter.
    EXPECT_EQ(file->GetSize(size), 0);
    EXPECT_EQ(size, 10u);

    EXPECT_EQ(file->Seek(2, CStorageFile::kFromStart), 2);
    EXPECT_EQ(file->Seek(3, CStorageFile::kFromCurrent), 5);
    // Seek returns the new position: 2, then 2 + 3 = 5, then 10 - 1 = 9.
    EXPECT_EQ(file->Seek(-1, CStorageFile::kFromEnd), 9);
    EXPECT_EQ(file->Seek(4, 7), 4) << "an unknown origin counts from the start";
    char buffer[16] = {};
    // Sixteen asked from position 4 of 10 gives 6 bytes; a second read at the end gives 0.
    EXPECT_EQ(file->Read(buffer, sizeof buffer), 6);
    EXPECT_EQ(std::string(buffer, 6), "456789");
    EXPECT_EQ(file->Read(buffer, sizeof buffer), 0);
    // A negative target position fails with -1.
    EXPECT_EQ(file->Seek(-1, CStorageFile::kFromStart), -1);
    EXPECT_EQ(file->Flush(), 0);
    EXPECT_GT(file->GetFileTime(), 116444736000000000ULL) << "after 1970 in 100-ns units from 1601";
    // CloseFile takes ownership; the bytes are on disk after it.
    m_storage->CloseFile(std::move(file));
    EXPECT_EQ(ReadText("f"), "0123456789");
}

TEST_F(StorageTest, AccessFlagsAndAppend)
{
    WriteText("f", "abc");
    auto reader = m_storage->OpenFile(Path("f"), 0);
    EXPECT_FALSE(reader->IsOpenedForWrite());
    EXPECT_FALSE(reader->IsOpenedForReadWrite());
    // A read-only handle refuses writes with -1.
    EXPECT_EQ(reader->Write("x", 1), -1);

    auto writer = m_storage->OpenFile(Path("f"), Flags::kWriteOnly | Flags::kAppend);
    EXPECT_TRUE(writer->IsOpenedForWrite());
    EXPECT_FALSE(writer->IsOpenedForReadWrite());
    char byte;
    EXPECT_EQ(writer->Read(&byte, 1), -1);
    // An append handle starts at the end, at 3, and refuses reads.
    EXPECT_EQ(writer->Tell(), 3);
    EXPECT_EQ(writer->Write("de", 2), 2);
    // Resetting the pointer closes the file before its content is checked.
    writer.reset();
    EXPECT_EQ(ReadText("f"), "abcde");
}

TEST_F(StorageTest, SetSizeCutsAndKeepsThePositionInside)
{
    auto file = m_storage->OpenFile(Path("f"), Flags::kOpenAlways | Flags::kReadWrite);
    EXPECT_EQ(file->WriteFill(0x41, 100), 100);
    file->Seek(50, CStorageFile::kFromStart);
    // SetSize returns 1 on success; cutting to 10 pulls position 50 back to the new end.
    EXPECT_EQ(file->SetSize(10), 1);
    EXPECT_EQ(file->Tell(), 10);
    std::uint64_t size = 0;
    file->GetSize(size);
    EXPECT_EQ(size, 10u);
    file->Seek(4, CStorageFile::kFromStart);
    EXPECT_EQ(file->SetSize(20), 1) << "growing keeps the position";
    EXPECT_EQ(file->Tell(), 4);

    auto reader = m_storage->OpenFile(Path("f"), 0);
    // Failure here is 0, not -1 as for Read and Write.
    EXPECT_EQ(reader->SetSize(0), 0) << "a read-only file cannot be cut";
}

namespace {

// Records each piece WriteFill hands to Write.
class RecordingFile : public CStorageFile
{
public:
    // Sizes of each Write call, in order.
    std::vector<std::size_t> pieces;
    std::vector<std::uint8_t> bytes;
    // Number of Write calls allowed before Write returns -1; the default never fails.
    std::size_t failAfter = SIZE_MAX;

    std::int64_t Read(void*, std::size_t) override { return -1; }
    std::int64_t Write(const void* buffer, std::size_t count) override
    {
        if (pieces.size() >= failAfter)
            return -1;
        pieces.push_back(count);
        const auto* b = static_cast<const std::uint8_t*>(buffer);
        bytes.insert(bytes.end(), b, b + count);
        return static_cast<std::int64_t>(count);
    }
    std::int64_t Seek(std::int64_t, int) override { return -1; }
    std::int64_t Tell() override { return -1; }
    int GetSize(std::uint64_t& size) override { size = 0; return -1; }
    int SetSize(std::uint64_t) override { return 0; }
    bool IsOpenedForReadWrite() const override { return false; }
    bool IsOpenedForWrite() const override { return true; }
    std::uint64_t GetFileTime() override { return 0; }
    int Flush() override { return 0; }
};

} // namespace

TEST(CStorageFile, WriteFillWritesInPiecesOfAtMost256Bytes)
{
    RecordingFile file;
    EXPECT_EQ(file.WriteFill(0xFF, 600), 600);
    // 600 = 256 + 256 + 88.
    EXPECT_EQ(file.pieces, (std::vector<std::size_t>{256, 256, 88}));
    EXPECT_EQ(file.bytes, std::vector<std::uint8_t>(600, 0xFF));
    RecordingFile empty;
    // Zero bytes makes no Write call at all.
    EXPECT_EQ(empty.WriteFill(0xFF, 0), 0);
    EXPECT_TRUE(empty.pieces.empty());
    // A failed piece is not reported as bytes written.
    RecordingFile failing;
    failing.failAfter = 1;
    // The first piece of 256 succeeds and the second fails, so the result is -1, not 256.
    EXPECT_EQ(failing.WriteFill(0, 600), -1);
}

TEST_F(StorageTest, FolderOperations)
{
    m_storage->CreateDirectory(Path("sub"));
    EXPECT_TRUE(std::filesystem::is_directory(Native("sub")));
    // Creating an existing folder fails, and so does a folder whose parent is missing; no parents
    // are made.
    EXPECT_THROW(m_storage->CreateDirectory(Path("sub")), CStorageDirCreateError);
    EXPECT_THROW(m_storage->CreateDirectory(Path("none/sub")), CStorageDirCreateError);

    m_storage->RenameDirectory(Path("sub"), Path("moved"));
    EXPECT_FALSE(m_storage->Exists(Path("sub")));
    EXPECT_TRUE(m_storage->Exists(Path("moved")));
    EXPECT_THROW(m_storage->RenameDirectory(Path("sub"), Path("other")), CStorageRenameDirectoryError);

    WriteText("moved/inside", "x");
    // A folder with content is not removed, and DeleteFile does not remove folders.
    EXPECT_THROW(m_storage->RemoveDirectory(Path("moved")), CStorageRemoveDirectoryError);
    EXPECT_THROW(m_storage->DeleteFile(Path("moved")), CStorageDeleteFileError);
    m_storage->DeleteFile(Path("moved/inside"));
    m_storage->RemoveDirectory(Path("moved"));
    EXPECT_FALSE(m_storage->Exists(Path("moved")));
    // Removing or deleting what is already gone is an error, not a no-op.
    EXPECT_THROW(m_storage->RemoveDirectory(Path("moved")), CStorageRemoveDirectoryError);
    EXPECT_THROW(m_storage->DeleteFile(Path("moved/inside")), CStorageDeleteFileError);
}

TEST_F(StorageTest, RenamesNeverReplaceAnExistingTarget)
{
    WriteText("a", "first");
    WriteText("b", "second");
    // Both files keep their content after the refused rename.
    EXPECT_THROW(m_storage->RenameFile(Path("a"), Path("b")), CStorageRenameFileError);
    EXPECT_EQ(ReadText("a"), "first");
    EXPECT_EQ(ReadText("b"), "second");

    m_storage->CreateDirectory(Path("d1"));
    m_storage->CreateDirectory(Path("d2"));
    EXPECT_THROW(m_storage->RenameDirectory(Path("d1"), Path("d2")), CStorageRenameDirectoryError);
    // A folder rename is refused onto an existing folder and onto an existing file.
    EXPECT_THROW(m_storage->RenameDirectory(Path("d1"), Path("b")), CStorageRenameDirectoryError);
    EXPECT_TRUE(m_storage->Exists(Path("d1")));

    m_storage->RenameFile(Path("a"), Path("c"));
    EXPECT_FALSE(m_storage->Exists(Path("a")));
    EXPECT_EQ(ReadText("c"), "first");
    // The source "a" no longer exists after its rename to "c".
    EXPECT_THROW(m_storage->RenameFile(Path("a"), Path("e")), CStorageRenameFileError);
}

TEST(MakeLongPath, MakesRelativePathsAbsoluteAndFoldsDotDot)
{
    const std::filesystem::path current = std::filesystem::current_path();
    // A relative path is joined to the process's current folder.
    EXPECT_EQ(MakeLongPath(u"fw/image.ofi"), current / "fw/image.ofi");
    // "." and ".." are folded and repeated slashes are collapsed; ".." at the root stays at the
    // root.
    EXPECT_EQ(MakeLongPath(u"/data/fw/../image.ofi"), std::filesystem::path("/data/image.ofi"));
    EXPECT_EQ(MakeLongPath(u"/data/./fw//a/../../b"), std::filesystem::path("/data/b"));
    EXPECT_EQ(MakeLongPath(u"/../x"), std::filesystem::path("/x"));
    // UTF-16 input becomes a UTF-8 native path.
    EXPECT_EQ(MakeLongPath(u"/data/\u00e9t\u00e9.ofi"), std::filesystem::path("/data/\xc3\xa9t\xc3\xa9.ofi"));
}

TEST_F(StorageTest, RelativePathsAreTakenAgainstTheCurrentFolder)
{
    const std::filesystem::path before = std::filesystem::current_path();
    // Changes the current folder for the whole process; it is restored at the end, since EXPECT
    // failures do not stop the test.
    std::filesystem::current_path(m_dir.path().toStdString());
    WriteText("rel", "here");
    EXPECT_TRUE(m_storage->Exists(u"rel"));
    // There is no folder "sub", yet the path is found, so ".." is folded before the file is looked
    // up.
    EXPECT_TRUE(m_storage->Exists(u"sub/../rel"));
    std::filesystem::current_path(before);
}
