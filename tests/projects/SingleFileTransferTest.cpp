// Single-file download and upload against replies fed as the console would
// send them, on the fake clock: the exact frames, the local file, and one
// commandFinished for every way a transfer ends.

#include <gtest/gtest.h>

#include <QDir>
#include <functional>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "link/CMixerRegistry.h"
#include "link/CVRCommunicator.h"
#include "link/FrameCodec.h"
#include "projects/CDownloadJob.h"
#include "projects/CProjectManager.h"
#include "projects/CProjectManagerData.h"
#include "projects/CUploadJob.h"
#include "projects/CardTiming.h"
#include "tests/projects/OneConsoleFixture.h"

namespace {

// Long enough for every time-out a transfer answers by asking again, and
// the one that ends it.
constexpr std::uint64_t kPastTheLastTimeout =
    (CardTiming::kMaxTransferTimeouts + 2) * CardTiming::kReplyDeadlineMilliseconds;

struct CFinished
{
    int command;
    bool failed;
    bool operator==(const CFinished&) const = default;
};

Bytes Pattern(int size)
{
    Bytes bytes(static_cast<std::size_t>(size));
    for (int i = 0; i < size; ++i)
        bytes[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i * 7 + 200);
    return bytes;
}

// The tar member the console sends for a file of that many pattern bytes.
Bytes Member(int size)
{
    CEmulatedCardFile file;
    file.data = Pattern(size);
    return CEmulatedCardFileSender::TarMember("SONG A/memo.txt", file);
}

QByteArray AsArray(const Bytes& bytes) { return QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size())); }

// Host status frame: byte 7 the packet, byte 8 the code, then the text.
struct CHostStatus
{
    int packet;
    int code;
    std::string text;
    bool operator==(const CHostStatus&) const = default;
};

class SingleFileTransfer : public OneConsoleFixture
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        CEmulatedConsoleConfig config;
        config.projects = {{"SONG A"}};
        StartWith(config);
        // These tests play the console's side of an upload themselves.
        Console().UploadSettings().receives = false;
        projects.ReadCard(0);
        ASSERT_EQ(Data().State(), CProjectManagerData::kIdle);
        Console().ClearLog();
        QObject::connect(&Manager(), &CProjectManager::commandFinished,
                         [this](int command, bool failed) { finished.push_back({command, failed}); });
    }

    // The download tests feed the console's side by hand: its own answers to
    // the file request (status 3 for these paths) are kept out.
    void FeedDownloadsByHand()
    {
        CFaultRule rule;
        rule.kind = CFaultRule::EKind::kDrop;
        rule.reply = 'S';
        rule.nth = 0;
        Console().AddFault(rule);
    }
    QString Local(const QString& name) const { return m_dir.filePath(name); }
    // The console's data packet of these bytes; `cut` bytes fewer than its
    // length field says.
    Bytes DataPacket(std::uint8_t packet, const Bytes& bytes, int cut = 0)
    {
        Bytes packed(static_cast<std::size_t>(Packed7BitSize(static_cast<int>(bytes.size()))));
        const int length = bytes.empty() ? 0 : Pack7Bit(bytes.data(), packed.data(), static_cast<int>(bytes.size()));
        packed.resize(static_cast<std::size_t>(length - cut));
        Bytes data{Sequence(), packet, 0, 0, 0, 0, 0};
        EncodeValue32(static_cast<std::uint32_t>(length), data.data() + 2);
        data.insert(data.end(), packed.begin(), packed.end());
        return Console().CardReply('T', data);
    }
    Bytes EndOfData(std::uint8_t packet) { return Console().CardReply('U', {Sequence(), packet}); }
    Bytes Status(std::uint8_t packet, std::int8_t code) { return Console().StatusReply(Sequence(), packet, code); }
    Bytes Ready() { return Console().CardReply('R', {Sequence()}); }
    std::vector<CHostStatus> HostStatuses()
    {
        std::vector<CHostStatus> statuses;
        for (const Bytes& frame : Sent(HostCommand::kStatus))
            statuses.push_back({frame[7], frame[8],
                                std::string(frame.begin() + 10, frame.begin() + 10 + frame[9])});
        return statuses;
    }
    // The bytes of the data packets the host sent, unpacked, in order.
    Bytes UploadedBytes()
    {
        Bytes all;
        for (const Bytes& frame : Sent(HostCommand::kDataPacket)) {
            const int length = static_cast<int>(DecodeValue32(frame.data() + 8));
            Bytes bytes(static_cast<std::size_t>(Unpacked7BitSize(length)));
            bytes.resize(static_cast<std::size_t>(Unpack7Bit(frame.data() + 13, bytes.data(), length)));
            all.insert(all.end(), bytes.begin(), bytes.end());
        }
        return all;
    }
    void ExpectIdle()
    {
        EXPECT_EQ(Data().State(), CProjectManagerData::kIdle);
        EXPECT_FALSE(Data().IsBusy());
        const CDownloadJob* download = Data().FindJob<CDownloadJob>();
        const CUploadJob* upload = Data().FindJob<CUploadJob>();
        EXPECT_FALSE(download && download->File().isOpen());
        EXPECT_FALSE(upload && upload->File().isOpen());
    }

    QTemporaryDir m_dir;
    std::vector<CFinished> finished;
};

void WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

} // namespace

// ---- download ----

TEST_F(SingleFileTransfer, DownloadWritesEachPacketOverALongerFileAndAcksItsNumber)
{
    FeedDownloadsByHand();
    WriteFile(Local("memo.txt"), QByteArray(2000, 'x'));
    const Bytes data = Member(88);
    const int id = Manager().DownloadFile(Token(), "SONG A/memo.txt", Local("memo.txt"));
    projects.Pump();
    ASSERT_EQ(Sent(HostCommand::kFileDownload).size(), 1u);
    EXPECT_EQ(Data().State(), CProjectManagerData::kDownload);

    Feed(DataPacket(0, Bytes(data.begin(), data.begin() + 256)));
    Feed(DataPacket(1, Bytes(data.begin() + 256, data.begin() + 512)));
    Feed(DataPacket(2, Bytes(data.begin() + 512, data.end())));
    EXPECT_TRUE(finished.empty());
    Feed(EndOfData(3));

    const std::vector<CHostStatus> acks = {
        {0, 0, "no error"}, {1, 0, "no error"}, {2, 0, "no error"}, {3, 0, "no error"}};
    EXPECT_EQ(HostStatuses(), acks);
    EXPECT_EQ(ReadFile(Local("memo.txt")), AsArray(data));
    EXPECT_EQ(finished, (std::vector<CFinished>{{id, false}}));
    ExpectIdle();

    // The next transfer has the next id; an end with no member before it is
    // no file, and the download fails.
    const int next = Manager().DownloadFile(Token(), "SONG A/memo.txt", Local("memo.txt"));
    EXPECT_EQ(next, id + 1);
    Feed(EndOfData(0));
    EXPECT_EQ(finished.back(), (CFinished{next, true}));
    EXPECT_EQ(Manager().TransferFailureOf(next), ETransferFailure::kIncomplete);
}

TEST_F(SingleFileTransfer, ShortPacketIsAskedForAgainAndItsResendWrittenOnce)
{
    FeedDownloadsByHand();
    const Bytes data = Member(100);
    Manager().DownloadFile(Token(), "SONG A/memo.txt", Local("memo.txt"));
    Feed(DataPacket(0, data, 1));
    Feed(DataPacket(0, data));
    // A repeat of a packet already written (its ack was lost) is acked, not written.
    Feed(DataPacket(0, data));
    Feed(EndOfData(1));
    const std::vector<CHostStatus> statuses = {
        {0, 1, "short packet"}, {0, 0, "no error"}, {0, 0, "no error"}, {1, 0, "no error"}};
    EXPECT_EQ(HostStatuses(), statuses);
    EXPECT_EQ(ReadFile(Local("memo.txt")), AsArray(data));
    ASSERT_EQ(finished.size(), 1u);
    EXPECT_FALSE(finished[0].failed);
}

TEST_F(SingleFileTransfer, DownloadFailuresEndFailedWithTheConsoleIdle)
{
    FeedDownloadsByHand();
    // Card file missing.
    int id = Manager().DownloadFile(Token(), "SONG A/none.txt", Local("a"));
    Feed(Status(0, 3));
    EXPECT_EQ(finished.back(), (CFinished{id, true}));
    ExpectIdle();

    // The local disk is full.
    if (QFile::exists("/dev/full")) {
        Console().ClearLog();
        id = Manager().DownloadFile(Token(), "SONG A/memo.txt", "/dev/full");
        Feed(DataPacket(0, Pattern(20)));
        EXPECT_EQ(HostStatuses(), (std::vector<CHostStatus>{{0, 5, "Can't write data"}}));
        EXPECT_EQ(finished.back(), (CFinished{id, true}));
        ExpectIdle();
    }

    // Silence after the first packet: four requests for it again, then "Timeout".
    Console().ClearLog();
    id = Manager().DownloadFile(Token(), "SONG A/memo.txt", Local("b"));
    Feed(DataPacket(0, Pattern(20)));
    projects.AdvanceMilliseconds(kPastTheLastTimeout);
    const std::vector<CHostStatus> statuses = {{0, 0, "no error"}, {0, 1, "no error"}, {0, 1, "no error"},
                                               {0, 1, "no error"}, {0, 1, "no error"}, {0, 8, "Timeout"}};
    EXPECT_EQ(HostStatuses(), statuses);
    EXPECT_EQ(finished.back(), (CFinished{id, true}));
    ExpectIdle();

    // A local file that cannot be opened: nothing is sent, the result comes later.
    Console().ClearLog();
    const std::size_t before = finished.size();
    id = Manager().DownloadFile(Token(), "SONG A/memo.txt", Local("no/such/folder/memo.txt"));
    EXPECT_EQ(finished.size(), before) << "delivered after the call returned";
    projects.Pump();
    EXPECT_EQ(finished.back(), (CFinished{id, true}));
    EXPECT_TRUE(Console().Log().empty());
}

// A download with a limit ends at the packet that shows the file larger than
// the limit, as its header lists it or as its data come, and the local file
// never holds more than the header and the limit.
TEST_F(SingleFileTransfer, DownloadPastItsLimitEndsWhereItShowsAndKeepsNoMore)
{
    FeedDownloadsByHand();
    constexpr int kLimit = 600;
    constexpr int kPacket = 224;
    // A member whose header lists `listed` bytes, followed by `sent` bytes.
    const auto member = [](int listed, int sent) {
        Bytes bytes = CEmulatedCardFileSender::TarHeader("SONG A/memo.txt", CEmulatedCardFile{}, std::size_t(listed));
        const Bytes data = Pattern(sent);
        bytes.insert(bytes.end(), data.begin(), data.end());
        return bytes;
    };
    const struct
    {
        const char* name;
        Bytes member;
        bool refused;
        int lastPacket; // the one refused, or the end's number
    } cases[] = {
        {"AtTheLimit", member(kLimit, kLimit), false, 5},
        {"ListedPastTheLimit", member(kLimit + 1, kLimit + 1), true, 2},
        {"SentPastTheLimit", member(10, 4000), true, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Console().ClearLog();
        const int id = Manager().DownloadFile(Token(), "SONG A/memo.txt", Local("memo.txt"), kLimit);
        std::uint8_t packet = 0;
        for (std::size_t at = 0; at < c.member.size() && Data().State() == CProjectManagerData::kDownload;
             at += kPacket, ++packet)
            Feed(DataPacket(packet, Bytes(c.member.begin() + std::ptrdiff_t(at),
                                          c.member.begin() + std::ptrdiff_t(std::min(at + kPacket, c.member.size())))));
        if (!c.refused)
            Feed(EndOfData(packet));
        ASSERT_FALSE(HostStatuses().empty());
        EXPECT_EQ(HostStatuses().back(),
                  c.refused ? (CHostStatus{c.lastPacket, 11, "Abort"}) : (CHostStatus{c.lastPacket, 0, "no error"}));
        EXPECT_EQ(finished.back(), (CFinished{id, c.refused}));
        EXPECT_EQ(Manager().TransferFailureOf(id),
                  c.refused ? ETransferFailure::kTooLarge : ETransferFailure::kNone);
        EXPECT_LE(QFileInfo(Local("memo.txt")).size(), 512 + kLimit);
        if (!c.refused) {
            EXPECT_EQ(ReadFile(Local("memo.txt")), AsArray(c.member));
        }
        ExpectIdle();
    }
}

TEST_F(SingleFileTransfer, TransfersStartOnlyFromAnIdleConsole)
{
    WriteFile(Local("memo.txt"), "kept");
    Data().ChangeState(CProjectManagerData::kRename);
    const int download = Manager().DownloadFile(Token(), "SONG A/memo.txt", Local("memo.txt"));
    const int upload = Manager().UploadFile(Token(), "SONG A/memo.txt", Local("memo.txt"));
    EXPECT_EQ(upload, download + 1);
    projects.Pump();
    EXPECT_EQ(finished, (std::vector<CFinished>{{download, true}, {upload, true}}));
    EXPECT_TRUE(Console().Log().empty());
    EXPECT_EQ(Data().State(), CProjectManagerData::kRename);
    EXPECT_EQ(ReadFile(Local("memo.txt")), QByteArray("kept"));
}

// ---- upload ----

TEST_F(SingleFileTransfer, UploadSendsPacketsOfTwoHundredFiftySixBytesThenTheEnd)
{
    const Bytes data = Pattern(300);
    WriteFile(Local("memo.txt"), AsArray(data));
    const int id = Manager().UploadFile(Token(), "SONG A/memo.txt", Local("memo.txt"));
    projects.Pump(); // the console's 'S' 0 to the 0x13

    const std::vector<Bytes> request = Sent(HostCommand::kFileUpload);
    ASSERT_EQ(request.size(), 1u);
    const std::string path = "SONG A/memo.txt";
    EXPECT_EQ(request[0][8], 0x01);
    EXPECT_EQ(request[0][9], 0x00);
    EXPECT_EQ(std::string(request[0].begin() + 10, request[0].begin() + 10 + long(path.size())), path);
    const std::vector<Bytes> receive = Sent(HostCommand::kRestore);
    ASSERT_EQ(receive.size(), 1u);
    EXPECT_NE(receive[0][6], request[0][6]);
    EXPECT_EQ(receive[0][6], Sequence());
    EXPECT_EQ(Data().State(), CProjectManagerData::kUploadSending);

    Feed(Ready());
    Feed(Status(0, 0));
    Feed(Status(1, 0));
    EXPECT_EQ(Data().State(), CProjectManagerData::kUploadEnd);
    EXPECT_TRUE(finished.empty());
    Feed(Status(2, 0));

    const std::vector<Bytes> packets = Sent(HostCommand::kDataPacket);
    ASSERT_EQ(packets.size(), 2u);
    EXPECT_EQ(packets[0][7], 0);
    EXPECT_EQ(packets[0].size(), 308u);
    EXPECT_EQ(packets[1][7], 1);
    EXPECT_EQ(packets[1].size(), 66u);
    const std::vector<Bytes> end = Sent(HostCommand::kEndOfData);
    ASSERT_EQ(end.size(), 1u);
    EXPECT_EQ(end[0][7], 2);
    EXPECT_EQ(UploadedBytes(), data);
    EXPECT_EQ(finished, (std::vector<CFinished>{{id, false}}));
    ExpectIdle();
}

TEST_F(SingleFileTransfer, EmptyFileIsUploadedAsTheEndAlone)
{
    WriteFile(Local("memo.txt"), QByteArray());
    const int id = Manager().UploadFile(Token(), "SONG A/memo.txt", Local("memo.txt"));
    projects.Pump();
    Feed(Ready());
    Feed(Ready()); // a repeated 'R' starts nothing again
    EXPECT_TRUE(Sent(HostCommand::kDataPacket).empty());
    ASSERT_EQ(Sent(HostCommand::kEndOfData).size(), 1u);
    EXPECT_EQ(Sent(HostCommand::kEndOfData)[0][7], 0);
    Feed(Status(0, 0));
    EXPECT_EQ(finished, (std::vector<CFinished>{{id, false}}));
    ExpectIdle();
}

TEST_F(SingleFileTransfer, UploadFailuresEndFailedWithTheConsoleIdle)
{
    WriteFile(Local("memo.txt"), AsArray(Pattern(300)));
    struct Case
    {
        const char* name;
        std::function<void()> run;
        std::vector<CHostStatus> statuses;
    };
    const auto start = [this] {
        Manager().UploadFile(Token(), "SONG A/memo.txt", Local("memo.txt"));
        projects.Pump();
    };
    const Case cases[] = {
        {"ack of the wrong packet", [&] { start(); Feed(Ready()); Feed(Status(1, 0)); },
         {{0, 4, "Packet num unmatched"}}},
        {"ack of the wrong end", [&] { start(); Feed(Ready()); Feed(Status(0, 0)); Feed(Status(1, 0));
                                       Feed(Status(1, 0)); },
         {{2, 4, "Packet num unmatched"}}},
        {"error while sending", [&] { start(); Feed(Ready()); Feed(Status(0, 7)); }, {}},
        {"error at the end", [&] { start(); Feed(Ready()); Feed(Status(0, 0)); Feed(Status(1, 0));
                                   Feed(Status(2, 5)); }, {}},
        {"refused request", [&] { Console().AddFault({CFaultRule::EKind::kBusy, 'S', 1}); start(); }, {}},
        {"no 'R'", [&] { start(); projects.AdvanceMilliseconds(kPastTheLastTimeout); }, {{0, 8, "Timeout"}}},
        {"no ack", [&] { start(); Feed(Ready()); projects.AdvanceMilliseconds(kPastTheLastTimeout); },
         {{0, 8, "Timeout"}}},
        {"silent console", [&] { Console().AddFault({CFaultRule::EKind::kSilent, kAnyReply, 1}); start();
                                 projects.AdvanceMilliseconds(kPastTheLastTimeout); }, {{0, 8, "Timeout"}}},
    };
    int expected = Manager().UploadFile(Token(), "SONG A/none", Local("none")) + 1;
    projects.Pump();
    for (const Case& c : cases) {
        Console().ClearLog();
        finished.clear();
        c.run();
        EXPECT_EQ(HostStatuses(), c.statuses) << c.name;
        EXPECT_EQ(finished, (std::vector<CFinished>{{expected++, true}})) << c.name;
        ExpectIdle();
    }
}

TEST_F(SingleFileTransfer, UploadResendsOnNakWaitsOnBusyAndMissingLocalFileSendsNothing)
{
    WriteFile(Local("memo.txt"), AsArray(Pattern(10)));
    Manager().UploadFile(Token(), "SONG A/memo.txt", Local("memo.txt"));
    projects.Pump();
    Feed(Ready());
    Feed(Status(0, 1));
    ASSERT_EQ(Sent(HostCommand::kDataPacket).size(), 2u);
    EXPECT_EQ(Sent(HostCommand::kDataPacket)[1], Sent(HostCommand::kDataPacket)[0]);
    Feed(Status(0, 2));
    projects.AdvanceMilliseconds(CardTiming::kBusyDeadlineMilliseconds - CProjectHarness::kTickMilliseconds);
    EXPECT_EQ(Sent(HostCommand::kDataPacket).size(), 2u) << "busy waits 5 s";
    Feed(Status(0, 0));
    Feed(Status(1, 0));
    EXPECT_EQ(UploadedBytes().size(), 20u); // the packet and its resend
    ASSERT_EQ(finished.size(), 1u);
    EXPECT_FALSE(finished[0].failed);

    Console().ClearLog();
    const int id = Manager().UploadFile(Token(), "SONG A/memo.txt", Local("missing.txt"));
    projects.Pump();
    EXPECT_TRUE(Console().Log().empty());
    EXPECT_EQ(finished.back(), (CFinished{id, true}));
}

// ---- downloads in a row ----

// A memo downloaded twice in a row, every packet 20 ms late, with the
// console's copy of the first download's end of data ('U', numbered after
// its six packets, with the same sequence byte) landing during the second
// after 0 to 6 of its packets. Only the end after the sixth packet may end
// it: the second file is the card's member, whole.
class MemoDownloadsInARow : public OneConsoleFixture, public testing::WithParamInterface<int>
{
protected:
    static constexpr const char* kMemo = "/ORVANT_VR-2200/bank001/A/memo.txt";

    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        CEmulatedCardFile memo;
        memo.path = "memo.txt";
        memo.data = Pattern(700);
        CEmulatedConsoleConfig config;
        config.projects = {{"A"}};
        config.projects[0].files = {memo};
        StartWith(config);
        projects.ReadCard(0);
        projects.AdvanceMilliseconds(500);
        ASSERT_EQ(Data().State(), CProjectManagerData::kIdle);
        QObject::connect(&Manager(), &CProjectManager::commandFinished,
                         [this](int command, bool failed) { finished.push_back({command, failed}); });
    }
    // One download, run in millisecond steps to its end (bounded).
    CFinished Download(const QString& local)
    {
        const int id = Manager().DownloadFile(Token(), kMemo, local);
        projects.Pump();
        for (int i = 0; i < 5000 && (finished.empty() || finished.back().command != id); ++i) {
            projects.Link().AdvanceMilliseconds(1);
            projects.Pump();
        }
        return finished.empty() ? CFinished{-1, true} : finished.back();
    }
    QByteArray CardMember()
    {
        return AsArray(CEmulatedCardFileSender::TarMember(kMemo, Console().Config().projects[0].files[0]));
    }

    QTemporaryDir m_dir;
    std::vector<CFinished> finished;
};

TEST_P(MemoDownloadsInARow, ALateEndOfTheFirstNeverEndsTheSecond)
{
    Console().AddFault({CFaultRule::EKind::kDelay, 'T', 0, 20'000});
    Console().AddFault({CFaultRule::EKind::kLateCopy, 'U', 1, static_cast<std::uint64_t>(GetParam()) * 1000});
    const CFinished first = Download(m_dir.filePath("first.txt"));
    ASSERT_FALSE(first.failed);
    const CFinished second = Download(m_dir.filePath("second.txt"));
    ASSERT_EQ(second.command, first.command + 1);
    EXPECT_FALSE(second.failed) << CTransferFailures::Text(Manager().TransferFailureOf(second.command)).toStdString();
    QFile file(m_dir.filePath("second.txt"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), CardMember());
    // The late end was dropped unanswered; the real one was acknowledged.
    for (int i = 0; i < 300; ++i) {
        projects.Link().AdvanceMilliseconds(1);
        projects.Pump();
    }
    EXPECT_EQ(finished.size(), 2u);
    EXPECT_EQ(Data().State(), CProjectManagerData::kIdle);
}

// The copy lands 1 ms after the second download's request (no packet yet),
// then after each of its packets, the sixth last (the end it would give is
// then the right one).
INSTANTIATE_TEST_SUITE_P(Delays, MemoDownloadsInARow, testing::Values(1, 30, 50, 70, 90, 110, 130),
                         [](const testing::TestParamInfo<int>& info) { return std::to_string(info.param) + "ms"; });
