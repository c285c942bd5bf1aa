// Restores of an archive that another program changes while it is sent, on
// the restore job's fixture (see RestoreFixture.h).

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

#include <QFile>

#include "projects/CRestoreJob.h"
#include "tests/projects/RestoreFixture.h"

// The archive is cut short while it is sent: the console says busy at the
// fourth packet, the file is cut meanwhile (past what a read may have taken
// ahead, where a packet begins or inside one), and the acknowledgement
// follows 50 ms later. The restore fails as soon as a read comes short, the
// half-restored project is deleted and the console told as for any failure;
// nothing of the cut packet is sent, and the archive is never ended as if it
// were whole.
class RestoreOfACutArchive : public Restore, public testing::WithParamInterface<qint64>
{
protected:
    static constexpr qint64 kSentWhole = 160; // packets before the cut
};

TEST_P(RestoreOfACutArchive, FailsAtOnce)
{
    Console().FileReceiver().SetFaults({{EFault::kStatusInstead, 4, 2, 50'000}});
    const QString path = Write("B.opi", ProjectArchive("B", {{"song.dat", PatternBytes(64 * 1024)}}));
    projects.Host().prompt.AnswerAsk(CPrompt::EButton::kOk);
    Manager().RestoreProjects(Token(), {path});
    projects.Pump();
    ASSERT_EQ(Sent(0x54).size(), 4u);
    ASSERT_TRUE(QFile::resize(path, kSentWhole * CRestoreJob::kPacketBytes + GetParam()));
    projects.AdvanceMilliseconds(60);

    EXPECT_EQ(Window().Label(), "Can not read data from file! The archive is shorter than when it was checked.");
    EXPECT_TRUE(Window().IsAcknowledgeMode());
    EXPECT_EQ(Sent(0x54).size(), static_cast<std::size_t>(kSentWhole));
    const std::vector<std::string> commands = Commands();
    // The card is read again afterwards, as after any restore.
    const std::vector<std::string> restore(commands.begin(),
                                           commands.begin() + std::min<std::ptrdiff_t>(5, std::ssize(commands)));
    EXPECT_EQ(restore, (std::vector<std::string>{"mode 1", "restore", "delete B", "mode 0", "status 11"}));
    const auto isEnd = [](const std::string& command) { return command.starts_with("end"); };
    EXPECT_TRUE(std::none_of(commands.begin(), commands.end(), isEnd)) << "a cut archive is never ended";
    EXPECT_FALSE(HasProject("B"));
    EXPECT_EQ(projects.Host().MeterStreamCalls().back(), true);
    EXPECT_EQ(Data().State(), 0) << "no deadline is waited out";
    EXPECT_FALSE(Data().IsBusy());
}

INSTANTIATE_TEST_SUITE_P(Cuts, RestoreOfACutArchive, testing::Values(0, 100),
                         [](const testing::TestParamInfo<qint64>& info) {
                             return info.param ? std::string("InsideAPacket") : std::string("WhereAPacketBegins");
                         });

// The archive grows while it is sent (another program appends to it): the
// console says busy at the fourth packet, the file grows meanwhile by less
// than a packet or by several, and the acknowledgement follows 50 ms later.
// Exactly the bytes that were checked are sent, in the packets they make,
// and the archive is ended there: nothing of what came after the check.
constexpr std::size_t kPacket = CRestoreJob::kPacketBytes;

class RestoreOfAGrownArchive : public Restore, public testing::WithParamInterface<std::size_t>
{
};

TEST_P(RestoreOfAGrownArchive, SendsOnlyTheCheckedBytes)
{
    Console().FileReceiver().SetFaults({{EFault::kStatusInstead, 4, 2, 50'000}});
    const Bytes checked = ProjectArchive("B", {{"song.dat", PatternBytes(64 * 1024)}});
    const QString path = Write("B.opi", checked);
    projects.Host().prompt.AnswerAsk(CPrompt::EButton::kOk);
    Manager().RestoreProjects(Token(), {path});
    projects.Pump();
    ASSERT_EQ(Sent(0x54).size(), 4u);
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Append));
        const Bytes more = PatternBytes(GetParam(), 5);
        ASSERT_EQ(file.write(reinterpret_cast<const char*>(more.data()), static_cast<qint64>(more.size())),
                  static_cast<qint64>(more.size()));
    }
    projects.AdvanceMilliseconds(60);
    projects.AdvanceMilliseconds(2'000);

    EXPECT_EQ(Window().Label(), "Restore Project completed.");
    const std::size_t packets = (checked.size() + kPacket - 1) / kPacket;
    EXPECT_EQ(Sent(0x54).size(), packets);
    ASSERT_EQ(Sent(0x55).size(), 1u);
    EXPECT_EQ(Sent(0x55)[0][7], packets % 128);
    ASSERT_EQ(Console().RestoredArchives().count("B"), 1u);
    EXPECT_EQ(Console().RestoredArchives().at("B"), checked) << "the stream is the checked archive, byte for byte";
    EXPECT_EQ(Data().State(), 0);
    EXPECT_FALSE(Data().IsBusy());
}

INSTANTIATE_TEST_SUITE_P(Growths, RestoreOfAGrownArchive, testing::Values(std::size_t{100}, 5 * kPacket + 7),
                         [](const testing::TestParamInfo<std::size_t>& info) {
                             return info.param < kPacket ? std::string("InsideAPacket")
                                                                           : std::string("BySeveralPackets");
                         });
