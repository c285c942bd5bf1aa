// The emulated console behind its socket is one console over every
// connection: what the first connection changed the second one meets. It
// lists and sends what it holds, and takes a large archive holding it about
// once.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include <QTemporaryDir>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "core/COFIImageLayout.h"
#include "core/CTarHeader.h"
#include "link/FrameCodec.h"
#include "link/VersionMessages.h"
#include "tests/support/CountingAllocator.h"
#include "tests/support/EmulatedConsoleServer.h"
#include "tests/support/HostCardFrame.h"
#include "tests/support/ProjectArchiveBytes.h"

namespace {

// The bound of every wait, for the sanitizer builds on a loaded machine.
constexpr auto kBound = std::chrono::seconds(30);

// The program's end of the socket: raw bytes out, whole system-exclusive
// messages in.
class CHostSocket
{
public:
    explicit CHostSocket(const std::string& path)
    {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        if (path.size() >= sizeof(address.sun_path))
            return;
        path.copy(address.sun_path, path.size());
        m_fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        if (m_fd >= 0 && ::connect(m_fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
            ::close(m_fd);
            m_fd = -1;
        }
    }
    ~CHostSocket()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    CHostSocket(const CHostSocket&) = delete;
    CHostSocket& operator=(const CHostSocket&) = delete;

    bool IsConnected() const { return m_fd >= 0; }
    bool Send(const Bytes& bytes)
    {
        return ::send(m_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
    }

    // The next message that `wanted` takes, the others before it passed over;
    // nothing once the bound has passed.
    std::optional<Bytes> WaitFor(const std::function<bool(const Bytes&)>& wanted)
    {
        const auto deadline = std::chrono::steady_clock::now() + kBound;
        while (std::chrono::steady_clock::now() < deadline) {
            while (std::optional<Bytes> message = NextMessage())
                if (wanted(*message))
                    return message;
            pollfd fd{m_fd, POLLIN, 0};
            if (::poll(&fd, 1, 20) <= 0)
                continue;
            std::uint8_t buffer[4096];
            const ssize_t n = ::recv(m_fd, buffer, sizeof buffer, 0);
            if (n <= 0)
                return std::nullopt;
            m_pending.insert(m_pending.end(), buffer, buffer + n);
        }
        return std::nullopt;
    }

private:
    std::optional<Bytes> NextMessage()
    {
        const auto start = std::find(m_pending.begin(), m_pending.end(), FrameByte::kSysExStart);
        const auto end = std::find(start, m_pending.end(), FrameByte::kSysExEnd);
        if (end == m_pending.end())
            return std::nullopt;
        Bytes message(start, end + 1);
        m_pending.erase(m_pending.begin(), end + 1);
        return message;
    }

    int m_fd = -1;
    Bytes m_pending;
};

Bytes WithChecksum(Bytes frame)
{
    StoreFrameChecksum(frame.data(), static_cast<int>(frame.size()));
    return frame;
}

Bytes Value32(std::uint32_t value)
{
    Bytes out(5);
    EncodeValue32(value, out.data());
    return out;
}

void Append(Bytes& to, const Bytes& bytes) { to.insert(to.end(), bytes.begin(), bytes.end()); }

Bytes RenameRequest(const std::string& from, const std::string& to)
{
    Bytes f{0xF0, 0x4E, 0x7F, 0x21, 0x00, 0x15, 0x00, 0x00};
    Append(f, Bytes(from.begin(), from.end()));
    f.push_back(0);
    Append(f, Bytes(to.begin(), to.end()));
    f.push_back(0);
    Append(f, {0x00, 0xF7});
    return WithChecksum(f);
}

Bytes ProjectEntryRequest(std::uint32_t index)
{
    Bytes f{0xF0, 0x4E, 0x7F, 0x21, 0x00, 0x04, 0x00, 0x00};
    Append(f, Value32(index));
    Append(f, {0x00, 0xF7});
    return WithChecksum(f);
}

Bytes VersionRequest(std::uint8_t what)
{
    Bytes f(kVersionRequestLength);
    BuildVersionRequest(what, 0x21, f.data());
    return f;
}

// The firmware transfer of a small main program, frame by frame: start,
// one data packet, burn, finish.
Bytes FirmwareStart(std::uint32_t size, std::uint32_t buildNumber, const std::string& versionText)
{
    Bytes f{0xF0, 0x4E, 0x7F, 0x20, 0x02};
    Append(f, Value32(0x4000));
    Append(f, Value32(size));
    Append(f, Value32(buildNumber));
    f.push_back(static_cast<std::uint8_t>(versionText.size() + 1));
    Append(f, Bytes(versionText.begin(), versionText.end()));
    Append(f, {0x00, 0xF7});
    return f;
}

Bytes FirmwarePacket(std::uint8_t number, const Bytes& data)
{
    Bytes packed(static_cast<std::size_t>(Packed7BitSize(static_cast<int>(data.size()))));
    packed.resize(static_cast<std::size_t>(Pack7Bit(data.data(), packed.data(), static_cast<int>(data.size()))));
    Bytes f{0xF0, 0x4E, 0x7F, 0x20, 0x05, number};
    Append(f, Value32(static_cast<std::uint32_t>(packed.size())));
    Append(f, packed);
    Append(f, {0x00, 0xF7});
    return WithChecksum(f);
}

Bytes FirmwareBurn(const Bytes& image)
{
    Bytes f{0xF0, 0x4E, 0x7F, 0x20, 0x08, 0, 0, 0, 0xF7};
    EncodeValue16(COFIImageLayout::UpdateCrc16(0, image.data(), image.size()), f.data() + 5);
    return f;
}

const Bytes kFirmwareFinish{0xF0, 0x4E, 0x7F, 0x20, 0x0B, 0xF7};

bool IsCardReply(const Bytes& m, std::uint8_t letter)
{
    return m.size() > 8 && m[3] == 0x21 && m[4] == 0x00 && m[5] == letter;
}
bool IsFirmwareReply(const Bytes& m, std::uint8_t command) { return m.size() > 5 && m[3] == 0x20 && m[4] == command; }

Bytes WithPath(Bytes body, const std::string& path)
{
    Append(body, Bytes(path.begin(), path.end()));
    body.push_back(0);
    return body;
}

// A data packet 'T' of the host: sequence, number, packed length, packed data.
Bytes DataPacket(std::uint8_t sequence, std::uint8_t number, const std::uint8_t* data, std::size_t count)
{
    Bytes packed(static_cast<std::size_t>(Packed7BitSize(static_cast<int>(count))));
    packed.resize(static_cast<std::size_t>(Pack7Bit(data, packed.data(), static_cast<int>(count))));
    Bytes body{sequence, number};
    Append(body, Value32(static_cast<std::uint32_t>(packed.size())));
    Append(body, packed);
    return HostCardFrame(0x54, body);
}

// The host's side of the card transfers, frame by frame over the socket.
class CCardHost
{
public:
    static constexpr std::uint8_t kSequence = 0x05;
    static constexpr std::size_t kPacketBytes = 256;

    explicit CCardHost(const std::string& path) : m_socket(path) {}
    bool IsConnected() const { return m_socket.IsConnected(); }

    // The console's status to the last frame sent: its packet number and code.
    std::optional<std::pair<int, int>> Status(const Bytes& frame)
    {
        if (!m_socket.Send(frame))
            return std::nullopt;
        const std::optional<Bytes> status = m_socket.WaitFor([](const Bytes& m) { return IsCardReply(m, 'S'); });
        if (!status)
            return std::nullopt;
        return std::pair<int, int>{(*status)[7], (*status)[8]};
    }
    // 'T' packets of `bytes` (each acknowledged by number), `beforeEnd`, then
    // 'U'; true when every one was acknowledged.
    bool SendPackets(const Bytes& bytes, const std::function<void()>& beforeEnd = {})
    {
        std::uint8_t number = 0;
        for (std::size_t at = 0; at < bytes.size(); at += kPacketBytes, number = (number + 1) % 128) {
            const std::size_t count = std::min(kPacketBytes, bytes.size() - at);
            if (Status(DataPacket(kSequence, number, bytes.data() + at, count)) != std::pair<int, int>{number, 0})
                return false;
        }
        if (beforeEnd)
            beforeEnd();
        return Status(HostCardFrame(0x55, {kSequence, number})) == std::pair<int, int>{number, 0};
    }
    // A single-file upload: the write request, the receive request, the packets.
    bool Upload(const std::string& cardPath, const Bytes& bytes)
    {
        if (Status(HostCardFrame(0x13, WithPath({kSequence, 0x00, 1, 0}, cardPath))) != std::pair<int, int>{0, 0})
            return false;
        if (!Ready())
            return false;
        return SendPackets(bytes);
    }
    // A restore in a transfer session: the archive as it is.
    bool Restore(const Bytes& archive, const std::function<void()>& beforeEnd = {})
    {
        if (Status(HostCardFrame(0x14, {1})) != std::pair<int, int>{0, 0} || !Ready())
            return false;
        return SendPackets(archive, beforeEnd);
    }
    // The listing text of a card folder, its parts put together.
    std::optional<std::string> Listing(const std::string& cardFolder)
    {
        if (!m_socket.Send(HostCardFrame(0x10, WithPath({kSequence, 0x00}, cardFolder))))
            return std::nullopt;
        std::string text;
        while (const std::optional<Bytes> part =
                   m_socket.WaitFor([](const Bytes& m) { return IsCardReply(m, 'P') || IsCardReply(m, 'Q'); })) {
            if ((*part)[5] == 'Q')
                return text;
            text.append(part->begin() + 8, part->end() - 2);
        }
        return std::nullopt;
    }
    // A card file read: the member the console sends, every packet acknowledged.
    std::optional<Bytes> Download(const std::string& cardPath)
    {
        if (!m_socket.Send(HostCardFrame(0x11, WithPath({kSequence, 0x00}, cardPath))))
            return std::nullopt;
        Bytes member;
        while (const std::optional<Bytes> reply =
                   m_socket.WaitFor([](const Bytes& m) { return IsCardReply(m, 'T') || IsCardReply(m, 'U'); })) {
            const std::uint8_t number = (*reply)[7];
            if ((*reply)[5] == 'T') {
                const int length = static_cast<int>(DecodeValue32(reply->data() + 8));
                Bytes data(static_cast<std::size_t>(Unpacked7BitSize(length)));
                data.resize(static_cast<std::size_t>(Unpack7Bit(reply->data() + 13, data.data(), length)));
                Append(member, data);
            }
            if (!m_socket.Send(HostCardFrame(0x53, {kSequence, number, 0, 0})))
                return std::nullopt;
            if ((*reply)[5] == 'U')
                return member;
        }
        return std::nullopt;
    }

private:
    bool Ready()
    {
        return m_socket.Send(HostCardFrame(0x12, {kSequence, 0x00}))
               && m_socket.WaitFor([](const Bytes& m) { return IsCardReply(m, 'R'); });
    }

    CHostSocket m_socket;
};

std::string EntryName(const Bytes& entry)
{
    // The 32-bit value, six date and time bytes and the lock flag, then the name.
    std::string name;
    for (std::size_t i = 18; i + 2 < entry.size() && entry[i] != 0; ++i)
        name.push_back(static_cast<char>(entry[i]));
    return name;
}

} // namespace

TEST(EmulatedConsoleServer, RenameAndFirmwareUpdateOfOneConnectionAreMetByTheNext)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    CEmulatedConsoleConfig config;
    config.projects = {{"MIX"}};
    CEmulatedConsoleServer server(folder.filePath(QStringLiteral("VR-2200")).toStdString(), config);
    ASSERT_TRUE(server.IsListening());
    server.Start();
    const Bytes image{1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    {
        CHostSocket first(server.Path());
        ASSERT_TRUE(first.IsConnected());
        ASSERT_TRUE(first.Send(RenameRequest("MIX", "SONG")));
        const std::optional<Bytes> renamed = first.WaitFor([](const Bytes& m) { return IsCardReply(m, 'S'); });
        ASSERT_TRUE(renamed);
        EXPECT_EQ((*renamed)[8], 0) << "renamed";

        ASSERT_TRUE(first.Send(FirmwareStart(static_cast<std::uint32_t>(image.size()), 0x00010033, "1.51")));
        ASSERT_TRUE(first.WaitFor([](const Bytes& m) { return IsFirmwareReply(m, 0x04); })) << "no ready";
        ASSERT_TRUE(first.Send(FirmwarePacket(0, image)));
        ASSERT_TRUE(first.WaitFor([](const Bytes& m) { return IsFirmwareReply(m, 0x06); })) << "no acknowledge";
        ASSERT_TRUE(first.Send(FirmwareBurn(image)));
        const auto burnt = [](const Bytes& m) { return IsFirmwareReply(m, 0x09) && m.size() > 6 && m[5] == 100; };
        ASSERT_TRUE(first.WaitFor(burnt)) << "the burn did not reach 100 %";
        ASSERT_TRUE(first.Send(kFirmwareFinish));
    } // the program ends: the connection closes

    CHostSocket second(server.Path());
    ASSERT_TRUE(second.IsConnected());
    ASSERT_TRUE(second.Send(ProjectEntryRequest(0)));
    const std::optional<Bytes> entry =
        second.WaitFor([](const Bytes& m) { return IsCardReply(m, 'D') || IsCardReply(m, 'S'); });
    ASSERT_TRUE(entry);
    ASSERT_EQ((*entry)[5], 'D');
    EXPECT_EQ(EntryName(*entry), "SONG");

    ASSERT_TRUE(second.Send(VersionRequest(kAskMainVersion)));
    const std::optional<Bytes> version =
        second.WaitFor([](const Bytes& m) { return IsVersionReply(m.data(), static_cast<int>(m.size())); });
    ASSERT_TRUE(version) << "the main program answers again after the finish";
    const std::optional<CVersionReply> reply = ParseVersionReply(version->data(), static_cast<int>(version->size()));
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->program, kProgramMain);
    EXPECT_EQ(reply->versionText, "1.51");
    EXPECT_EQ(reply->versionNumber, 0x00010033u);

    server.Stop();
    EXPECT_EQ(server.ConnectionCount(), 2);
    ASSERT_EQ(server.LastCard().projects.size(), 1u);
    EXPECT_EQ(server.LastCard().projects[0].name, "SONG");
    EXPECT_EQ(server.Flashed().versionText, "1.51");
}

namespace {

const std::string kMemoPath = "/ORVANT_VR-2200/bank001/SONG1/memo.txt";
constexpr std::uint32_t kWriteTime = 1797000000; // 2026-12-11 14:40:00 UTC

CEmulatedConsoleConfig SongCard()
{
    CEmulatedConsoleConfig config;
    CEmulatedProject song{"SONG1"};
    CEmulatedCardFile memo;
    memo.path = "memo.txt";
    memo.data = {'s', 'h', 'o', 'r', 't'};
    song.files = {memo};
    config.projects = {song};
    config.cardClock = kWriteTime;
    return config;
}

// The listing's line for a file, as the backup reads its size and date.
std::string ListedFile(const std::string& name, const std::string& date, std::size_t size)
{
    return "<name>" + name + "</name><date>" + date + "</date><size>" + std::to_string(size) + "</size>";
}

// What a card read of the memo gives: its header's size and time, its data.
void ExpectMemberOf(const Bytes& member, const Bytes& data)
{
    ASSERT_GE(member.size(), 512u);
    const CTarHeader header(std::span<const char, 512>(reinterpret_cast<const char*>(member.data()), 512));
    EXPECT_EQ(header.GetSize(), data.size());
    EXPECT_EQ(header.GetMTime(), kWriteTime);
    EXPECT_EQ(Bytes(member.begin() + 512, member.end()), data);
}

} // namespace

// A memo written with another length is listed and read with its new size,
// date and bytes on the same connection and on the next: a backup, which
// reads as many bytes as the listing says, gets the whole file.
TEST(EmulatedConsoleServer, UploadedFileIsListedAndSentAsWrittenOnEveryConnection)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    CEmulatedConsoleServer server(folder.filePath(QStringLiteral("VR-2200")).toStdString(), SongCard());
    ASSERT_TRUE(server.IsListening());
    server.Start();
    const std::string projectFolder = "/ORVANT_VR-2200/bank001/SONG1";
    const std::string memoText = "A memo that is longer than the one before.";
    const Bytes memo(memoText.begin(), memoText.end());
    const std::string newEntry = ListedFile("memo.txt", "2026/12/11 14:40:00", memo.size());
    {
        CCardHost first(server.Path());
        ASSERT_TRUE(first.IsConnected());
        const std::optional<std::string> before = first.Listing(projectFolder);
        ASSERT_TRUE(before);
        EXPECT_NE(before->find(ListedFile("memo.txt", "2026/01/01 00:00:00", 5)), std::string::npos) << *before;
        ASSERT_TRUE(first.Upload(kMemoPath, memo));

        const std::optional<std::string> listed = first.Listing(projectFolder);
        ASSERT_TRUE(listed);
        EXPECT_NE(listed->find(newEntry), std::string::npos) << *listed;
        const std::optional<Bytes> read = first.Download(kMemoPath);
        ASSERT_TRUE(read);
        ExpectMemberOf(*read, memo);
    } // the program ends

    CCardHost second(server.Path());
    ASSERT_TRUE(second.IsConnected());
    const std::optional<std::string> listed = second.Listing(projectFolder);
    ASSERT_TRUE(listed);
    EXPECT_NE(listed->find(newEntry), std::string::npos) << *listed;
    EXPECT_EQ(listed->find("<name>memo.txt</name>"), listed->rfind("<name>memo.txt</name>")) << "listed once";
    const std::optional<Bytes> read = second.Download(kMemoPath);
    ASSERT_TRUE(read);
    ExpectMemberOf(*read, memo);
    server.Stop();
}

// A large archive is restored with every packet answered while the console
// holds about one copy of it: the member's data go straight into the
// project's file, sized once from the member's header, and nothing it keeps
// grows with the stream.
TEST(EmulatedConsoleServer, LargeRestoreIsHeldAboutOnce)
{
    // Just past a power of two, where a buffer grown by doubling is at its largest.
    constexpr std::size_t kMemberSize = (std::size_t{8} << 20) + 4096;
    const Bytes archive = ProjectArchive("BIG", {{"take.wav", PatternBytes(kMemberSize)}});
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    CEmulatedConsoleServer server(folder.filePath(QStringLiteral("VR-2200")).toStdString(), {});
    // The record's share is held apart from the archive's.
    server.KeepRecordOf(std::size_t{256} << 10);
    ASSERT_TRUE(server.IsListening());
    server.Start();
    CCardHost host(server.Path());
    ASSERT_TRUE(host.IsConnected());

    ResetAllocationPeaks();
    const std::size_t before = HeldBytes();
    std::size_t largestWhileReceiving = 0;
    ASSERT_TRUE(host.Restore(archive, [&] { largestWhileReceiving = LargestAllocation(); }));
    const std::size_t peak = PeakHeldBytes() - before;
    EXPECT_LE(largestWhileReceiving, kMemberSize) << "a buffer larger than the member's data";
    EXPECT_LT(static_cast<double>(peak), 1.5 * static_cast<double>(archive.size()))
        << peak << " bytes held at most for an archive of " << archive.size();

    server.Stop();
    const auto restored = server.RestoredArchives();
    ASSERT_EQ(restored.count("BIG"), 1u);
    EXPECT_TRUE(restored.at("BIG") == archive);
    const CEmulatedConsoleConfig card = server.LastCard();
    ASSERT_EQ(card.projects.size(), 1u);
    ASSERT_EQ(card.projects[0].files.size(), 1u);
    EXPECT_EQ(card.projects[0].files[0].data.size(), kMemberSize);
}

// A console started with a large project file holds its content once: it is
// sized once, and the card goes to the server without a copy.
TEST(EmulatedConsoleServer, LargeProjectFileIsHeldOnce)
{
    // Just past a power of two, where a buffer grown by doubling is at its largest.
    constexpr std::size_t kSize = (std::size_t{16} << 20) + 4096;
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    ResetAllocationPeaks();
    const std::size_t before = HeldBytes();
    CEmulatedConsoleConfig card;
    card.projects.push_back({"BIG"});
    card.projects.back().files.push_back(PatternCardFile("take.wav", kSize));
    CEmulatedConsoleServer server(folder.filePath(QStringLiteral("VR-2200")).toStdString(), std::move(card));
    ASSERT_TRUE(server.IsListening());
    server.Start();
    CCardHost host(server.Path());
    ASSERT_TRUE(host.IsConnected());
    const std::optional<std::string> listed = host.Listing("/ORVANT_VR-2200/bank001/BIG");
    ASSERT_TRUE(listed);
    EXPECT_NE(listed->find("<size>" + std::to_string(kSize) + "</size>"), std::string::npos) << *listed;
    const std::size_t peak = PeakHeldBytes() - before;
    EXPECT_LT(static_cast<double>(peak), 1.5 * static_cast<double>(kSize))
        << peak << " bytes held at most for a file of " << kSize;
    server.Stop();
    EXPECT_EQ(server.LastCard().projects.at(0).files.at(0).data, PatternCardFile("take.wav", kSize).data);
}
