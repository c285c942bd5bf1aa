// The unmodified program against emulated consoles behind loopback sockets,
// offscreen, as a user would start it. The program keeps its own time (its
// 1.5 s search passes and 270 ms active sensing run on real timers), so each
// case lets it run through its search once and then looks at what the
// consoles received. Times are only checked never to be early.

#include "Brevint/app/StartupResources.h"
#include "link/FrameCodec.h"
#include "link/VersionMessages.h"
#include "tests/support/EmulatedConsoleServer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// Long enough after the second search for its pass to end and a few
// active-sensing bytes to follow.
constexpr std::uint64_t kAfterSearchMicroseconds = 2'500'000;
constexpr std::uint64_t kSearchPassMicroseconds = 1'500'000;
constexpr std::uint64_t kActiveSenseMicroseconds = 270'000;
// Qt's coarse timers may fire up to 5 % early.
constexpr double kTimerTolerance = 0.95;

using CReceived = CEmulatedConsoleServer::CReceived;

bool IsSearchRequest(const Bytes& m)
{
    return m.size() == static_cast<std::size_t>(kVersionRequestLength) && m[3] == FrameByte::kGroupSystem &&
           m[4] == 0x00 && m[5] == kAskSearch;
}

bool IsCardInfoRequest(const Bytes& m, std::uint8_t part)
{
    return m.size() > 7 && m[3] == FrameByte::kGroupConsole && m[4] == 0x00 && m[5] == 0x02 && m[6] == part;
}

bool IsActiveSense(const Bytes& m)
{
    return m.size() == 1 && m[0] == 0xFE;
}

template <class Test>
std::vector<std::uint64_t> TimesOf(const std::vector<CReceived>& received, Test test)
{
    std::vector<std::uint64_t> times;
    for (const CReceived& r : received)
        if (test(r.message))
            times.push_back(r.timeMicroseconds);
    return times;
}

class EndToEnd : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        for (const char* folder : {"home", "config", "runtime", "midi"})
            ASSERT_TRUE(QDir(m_dir.path()).mkpath(QLatin1String(folder)));
        QFile::setPermissions(Folder("runtime"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }

    QString Folder(const char* name) const { return m_dir.path() + QLatin1Char('/') + QLatin1String(name); }

    CEmulatedConsoleServer& AddConsole(const std::string& socketName, CEmulatedConsoleConfig config = {},
                                       std::vector<CFaultRule> faults = {})
    {
        m_consoles.push_back(std::make_unique<CEmulatedConsoleServer>(
            Folder("midi").toStdString() + "/" + socketName, std::move(config), std::move(faults)));
        EXPECT_TRUE(m_consoles.back()->IsListening());
        m_consoles.back()->Start();
        return *m_consoles.back();
    }

    QProcessEnvironment Environment() const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), Folder("home"));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), Folder("config"));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), Folder("runtime"));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("BREVINT_MIDI_LOOPBACK"), Folder("midi"));
        return environment;
    }

    static QString Program()
    {
        return QCoreApplication::applicationDirPath() + QStringLiteral("/../Brevint/brevint");
    }

    // Runs the program until `done` holds (checked every 100 ms) or it ends
    // by itself, at most `limit`; true when it was still running then (and
    // was stopped). A loaded machine only makes the run longer. It is stopped
    // as a session ends it, by SIGTERM, which it takes as a quit through its
    // event loop.
    bool RunProgram(const std::function<bool()>& done, int limit = 30'000)
    {
        QProcess program;
        program.setProcessEnvironment(Environment());
        program.start(Program(), {});
        EXPECT_TRUE(program.waitForStarted(10'000));
        bool ended = false;
        for (int waited = 0; waited < limit && !ended && !done(); waited += 100)
            ended = program.waitForFinished(100);
        if (!ended) {
            program.terminate();
            if (!program.waitForFinished(kQuitLimitMilliseconds))
                program.kill();
            program.waitForFinished(5'000);
        }
        m_exitCode = program.exitCode();
        m_crashed = program.exitStatus() != QProcess::NormalExit;
        m_errors = QString::fromLocal8Bit(program.readAllStandardError());
        for (auto& console : m_consoles)
            console->Stop();
        return !ended;
    }

    // Done once the console had both searches and `afterMicroseconds` more.
    static std::function<bool()> AfterSearch(const CEmulatedConsoleServer& console, std::uint64_t afterMicroseconds)
    {
        return [&console, afterMicroseconds] {
            const auto searches = TimesOf(console.Received(), IsSearchRequest);
            return searches.size() >= 2 &&
                   CEmulatedConsoleServer::NowMicroseconds() >= searches[1] + afterMicroseconds;
        };
    }

    // Whether the last run ended through the program's own event loop: exit
    // code 0, not ended by a signal, nothing written to the error output but
    // the offscreen platform's notices of window calls it cannot do (a
    // desktop's platform takes them).
    void ExpectCleanQuit() const
    {
        EXPECT_FALSE(m_crashed);
        EXPECT_EQ(m_exitCode, 0);
        QStringList errors = m_errors.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        errors.removeIf([](const QString& line) {
            return line.startsWith(QStringLiteral("This plugin does not support "));
        });
        EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
    }

    // The quit joins every thread; a sanitizer build may take a while.
    static constexpr int kQuitLimitMilliseconds = 20'000;

    QTemporaryDir m_dir;
    std::vector<std::unique_ptr<CEmulatedConsoleServer>> m_consoles;
    int m_exitCode = -1;
    bool m_crashed = true;
    QString m_errors;
};

TEST_F(EndToEnd, OneConsoleIsSearchedTwiceFoundAskedForItsCardAndSensed)
{
    CEmulatedConsoleServer& console = AddConsole("VR-2200 A");
    // Enough sensing bytes for their count to tell the period.
    constexpr std::size_t kSensedBytes = 8;
    const auto searched = AfterSearch(console, kAfterSearchMicroseconds);
    ASSERT_TRUE(RunProgram([&] { return searched() && TimesOf(console.Received(), IsActiveSense).size() >= kSensedBytes; }));
    const std::vector<CReceived> received = console.Received();

    const auto searches = TimesOf(received, IsSearchRequest);
    ASSERT_EQ(searches.size(), 2u);
    EXPECT_GE(searches[1] - searches[0], kSearchPassMicroseconds * kTimerTolerance);

    const auto cardInfo = TimesOf(received, [](const Bytes& m) { return IsCardInfoRequest(m, 0); });
    ASSERT_GE(cardInfo.size(), 1u);
    EXPECT_GT(cardInfo.front(), searches[1]);

    const auto sensing = TimesOf(received, IsActiveSense);
    ASSERT_GE(sensing.size(), kSensedBytes);
    EXPECT_GT(sensing.front(), searches[1]);
    // Never more often than every 270 ms. The console sees each byte after
    // the timer's and the socket's delays, which a loaded machine makes
    // longer by varying amounts, so a single gap says nothing: a late first
    // byte and a punctual last can bring one byte more into the span at
    // either end, no more.
    const double span = double(sensing.back() - sensing.front());
    EXPECT_LE(double(sensing.size()), span / (kActiveSenseMicroseconds * kTimerTolerance) + 3);
    EXPECT_EQ(console.BadFrameCount(), 0);
    ExpectCleanQuit();
}

TEST_F(EndToEnd, OldFirmwareWarnsAndTheProgramStaysUpUntilItQuitsCleanly)
{
    CEmulatedConsoleConfig config;
    config.mainVersionText = "1.49";
    config.mainVersionNumber = 0x00010031;
    CEmulatedConsoleServer& console = AddConsole("VR-2200 A", config);
    // Well after the warning came up, the program still senses the console.
    ASSERT_TRUE(RunProgram(AfterSearch(console, 2 * kAfterSearchMicroseconds)));
    const std::vector<CReceived> received = console.Received();
    const auto searches = TimesOf(received, IsSearchRequest);
    ASSERT_EQ(searches.size(), 2u);
    const auto sensing = TimesOf(received, IsActiveSense);
    ASSERT_FALSE(sensing.empty());
    EXPECT_GT(sensing.back(), searches[1] + kAfterSearchMicroseconds);
    ExpectCleanQuit();
}

TEST_F(EndToEnd, ActiveSensingReachesOnlyTheFirstOfTwoConsoles)
{
    CEmulatedConsoleServer& first = AddConsole("VR-2200 A");
    CEmulatedConsoleServer& second = AddConsole("VR-4400 B", CEmulatedConsoleConfig::VR4400());
    // Until both were asked for their cards and the first was sensed twice:
    // a loaded machine only makes that later. Sensing that went to both
    // would have reached the second by then too.
    const auto askedForCard = [](const CEmulatedConsoleServer& console) {
        return !TimesOf(console.Received(), [](const Bytes& m) { return IsCardInfoRequest(m, 0); }).empty();
    };
    ASSERT_TRUE(RunProgram([&] {
        return askedForCard(first) && askedForCard(second) && TimesOf(first.Received(), IsActiveSense).size() >= 2;
    }));
    for (CEmulatedConsoleServer* console : {&first, &second}) {
        const std::vector<CReceived> received = console->Received();
        EXPECT_EQ(TimesOf(received, IsSearchRequest).size(), 2u) << console->Path();
        EXPECT_GE(TimesOf(received, [](const Bytes& m) { return IsCardInfoRequest(m, 0); }).size(), 1u)
            << console->Path();
    }
    EXPECT_GE(TimesOf(first.Received(), IsActiveSense).size(), 2u);
    EXPECT_TRUE(TimesOf(second.Received(), IsActiveSense).empty());
}

TEST_F(EndToEnd, ConsoleAnsweringOnlyTheFirstSearchIsNotFound)
{
    // The first search brings two version replies (the search's and the
    // other program's that the registry then asks for); from the third on,
    // which answers the second search, the console is silent.
    CFaultRule silentAfterFirstSearch;
    silentAfterFirstSearch.kind = CFaultRule::EKind::kSilent;
    silentAfterFirstSearch.reply = kVersionReplyKey;
    silentAfterFirstSearch.nth = 3;
    CEmulatedConsoleServer& late = AddConsole("VR-2200 A", {}, {silentAfterFirstSearch});
    ASSERT_TRUE(RunProgram(AfterSearch(late, kAfterSearchMicroseconds)));
    const std::vector<CReceived> received = late.Received();
    EXPECT_EQ(TimesOf(received, IsSearchRequest).size(), 2u);
    EXPECT_TRUE(TimesOf(received, [](const Bytes& m) { return IsCardInfoRequest(m, 0); }).empty());
    EXPECT_TRUE(TimesOf(received, IsActiveSense).empty());
}

TEST_F(EndToEnd, WithDebuggingFileNoVersionRequestIsSent)
{
    QFile marker(Folder("home") + QStringLiteral("/debugging.txt"));
    ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
    marker.close();
    CEmulatedConsoleServer& console = AddConsole("VR-2200 A");
    // Nothing is sent to wait for: the program runs past both passes.
    const std::uint64_t start = CEmulatedConsoleServer::NowMicroseconds();
    ASSERT_TRUE(RunProgram([start] { return CEmulatedConsoleServer::NowMicroseconds() > start + 5'000'000; }));
    EXPECT_EQ(console.ConnectionCount(), 1);
    EXPECT_TRUE(console.Received().empty());
    ExpectCleanQuit();
}

TEST_F(EndToEnd, SecondCopyExitsAtOnceWithoutOpeningAPort)
{
    // This process holds the lock in the program's runtime folder.
    qputenv("XDG_RUNTIME_DIR", Folder("runtime").toLocal8Bit());
    CSingleInstance first;
    ASSERT_TRUE(first.IsFirst());
    CEmulatedConsoleServer& console = AddConsole("VR-2200 A");
    EXPECT_FALSE(RunProgram([] { return false; }));
    EXPECT_EQ(m_exitCode, 0);
    EXPECT_EQ(console.ConnectionCount(), 0);
}

TEST_F(EndToEnd, ConsoleClockRequestAndDiagnosticsAreAnswered)
{
    // Well after the program has handled its search and opened the console's ports.
    CEmulatedConsoleConfig config;
    config.clock.dateTimeRequestAfterSearchMicroseconds = 3'000'000;
    config.clock.diagnosticsAfterSearchMicroseconds = 3'500'000;
    CEmulatedConsoleServer& console = AddConsole("VR-2200 A", config);
    const auto isClock = [](std::uint8_t command) {
        return [command](const Bytes& m) {
            return m.size() > 6 && m[1] == FrameByte::kManufacturer && m[3] == FrameByte::kGroupConsole &&
                   m[4] == FrameByte::kSubGroupStream && m[5] == command;
        };
    };
    ASSERT_TRUE(RunProgram([&] {
        const std::vector<CReceived> received = console.Received();
        return !TimesOf(received, isClock(0x00)).empty() && !TimesOf(received, isClock(0x31)).empty();
    }));

    std::vector<Bytes> setDateTime;
    std::vector<Bytes> stamps;
    std::vector<Bytes> echoes;
    for (const CReceived& r : console.Received()) {
        if (isClock(0x00)(r.message))
            setDateTime.push_back(r.message);
        else if (isClock(0x04)(r.message))
            stamps.push_back(r.message);
        else if (isClock(0x31)(r.message) && stamps.size() == 1)
            echoes.push_back(r.message); // only after the time stamp
    }
    ASSERT_EQ(setDateTime.size(), 1u);
    const Bytes& set = setDateTime[0];
    ASSERT_EQ(set.size(), 19u);
    EXPECT_EQ(set[2], 0x7F);
    EXPECT_TRUE(HasValidFrameChecksum(set.data(), 19));
    EXPECT_GE(set[6], 5);
    EXPECT_TRUE(set[7] >= 1 && set[7] <= 12 && set[8] >= 1 && set[8] <= 31 && set[9] <= 23);
    EXPECT_EQ(Bytes(set.begin() + 12, set.begin() + 17), (Bytes{'P', 'S', 'T', 0, 0}));

    ASSERT_EQ(stamps.size(), 1u);
    EXPECT_EQ(stamps[0].size(), 15u);
    EXPECT_TRUE(HasValidFrameChecksum(stamps[0].data(), 15));
    Bytes echo = DiagnosticsMessage(config.clock.diagnosticsData);
    echo[5] = 0x31;
    StoreFrameChecksum(echo.data(), static_cast<int>(echo.size()));
    EXPECT_EQ(echoes, std::vector<Bytes>{echo});
    EXPECT_EQ(console.BadFrameCount(), 0);
}

// The splash preference lives in the main window while the program runs and
// is stored as it quits: a first run stores the default, a later one keeps
// what it read.
TEST_F(EndToEnd, SplashPreferenceSurvivesARestart)
{
    const QString stored = Folder("config") + QStringLiteral("/orvant.example/ORVANT Deskhand.conf");
    const auto splash = [&stored] { return QSettings(stored, QSettings::IniFormat).value("window/splash"); };
    for (const bool kept : {true, false}) {
        SCOPED_TRACE(kept);
        if (!kept)
            QSettings(stored, QSettings::IniFormat).setValue("window/splash", false);
        m_consoles.clear();
        CEmulatedConsoleServer& console = AddConsole("VR-2200 A");
        ASSERT_TRUE(RunProgram(AfterSearch(console, kAfterSearchMicroseconds)));
        ExpectCleanQuit();
        ASSERT_TRUE(splash().isValid());
        EXPECT_EQ(splash().toBool(), kept);
    }
}

bool IsCardCommand(const Bytes& m, std::uint8_t command)
{
    return m.size() > 7 && m[0] == 0xF0 && m[3] == FrameByte::kGroupConsole && m[4] == 0x00 && m[5] == command;
}

TEST_F(EndToEnd, CardIsReadOnceAfterTheSearch)
{
    CEmulatedConsoleConfig config;
    config.projects = {{"SONG A"}, {"SONG B"}};
    config.currentProject = "SONG B";
    CEmulatedConsoleServer& console = AddConsole("VR-2200 A", config);
    const auto nameAsked = [&console] {
        const auto asked = TimesOf(console.Received(), [](const Bytes& m) { return IsCardCommand(m, 0x05); });
        return !asked.empty() && CEmulatedConsoleServer::NowMicroseconds() > asked.front() + 1'000'000;
    };
    ASSERT_TRUE(RunProgram(nameAsked));
    const std::vector<CReceived> received = console.Received();
    for (const std::uint8_t part : {0, 1, 2})
        EXPECT_EQ(TimesOf(received, [part](const Bytes& m) { return IsCardInfoRequest(m, part); }).size(), 1u)
            << "part " << int(part);
    EXPECT_EQ(TimesOf(received, [](const Bytes& m) { return IsCardCommand(m, 0x03); }).size(), 1u);
    EXPECT_EQ(TimesOf(received, [](const Bytes& m) { return IsCardCommand(m, 0x04); }).size(), 2u);
    EXPECT_EQ(TimesOf(received, [](const Bytes& m) { return IsCardCommand(m, 0x05); }).size(), 1u);
    EXPECT_TRUE(TimesOf(received, [](const Bytes& m) { return IsCardCommand(m, 0x53); }).empty());
    EXPECT_EQ(console.BadFrameCount(), 0);
}

TEST_F(EndToEnd, ConsoleSilentAfterPartZeroIsGivenUpAndTheProgramRunsOn)
{
    CFaultRule silentAfterPartZero;
    silentAfterPartZero.kind = CFaultRule::EKind::kSilent;
    silentAfterPartZero.reply = 'B';
    silentAfterPartZero.nth = 2;
    CEmulatedConsoleServer& console = AddConsole("VR-2200 A", {}, {silentAfterPartZero});
    // Done once the console was told "Timeout" and active sensing went on after it.
    const auto givenUp = [&console] {
        const std::vector<CReceived> received = console.Received();
        const auto status = TimesOf(received, [](const Bytes& m) { return IsCardCommand(m, 0x53); });
        const auto sensing = TimesOf(received, IsActiveSense);
        return !status.empty() && !sensing.empty() && sensing.back() > status.front();
    };
    ASSERT_TRUE(RunProgram(givenUp, 60'000)) << "the program ended by itself";
    const std::vector<CReceived> received = console.Received();
    std::vector<Bytes> status;
    std::vector<Bytes> modes;
    for (const CReceived& r : received) {
        if (IsCardCommand(r.message, 0x53))
            status.push_back(r.message);
        if (IsCardCommand(r.message, 0x14))
            modes.push_back(r.message);
    }
    ASSERT_EQ(status.size(), 1u);
    EXPECT_EQ(status[0][8], 8);
    EXPECT_EQ(std::string(status[0].begin() + 10, status[0].begin() + 10 + status[0][9]), "Timeout");
    ASSERT_EQ(modes.size(), 1u);
    EXPECT_EQ(modes[0][6], 0);
    // The search's request, then one reload on each of two deadlines.
    EXPECT_EQ(TimesOf(received, [](const Bytes& m) { return IsCardInfoRequest(m, 0); }).size(), 3u);
    EXPECT_EQ(console.BadFrameCount(), 0);
}

TEST_F(EndToEnd, ListChangedNoticeReloadsTheProjectList)
{
    CEmulatedConsoleConfig config;
    config.projects = {{"SONG A"}, {"SONG B"}};
    config.currentProject = "SONG A";
    config.announceListChangeOnce = true;
    CEmulatedConsoleServer& console = AddConsole("VR-2200 A", config);
    const auto askedTwice = [&console] {
        const auto asked = TimesOf(console.Received(), [](const Bytes& m) { return IsCardCommand(m, 0x05); });
        return asked.size() >= 2 && CEmulatedConsoleServer::NowMicroseconds() > asked[1] + 1'000'000;
    };
    ASSERT_TRUE(RunProgram(askedTwice));
    const std::vector<CReceived> received = console.Received();
    // The card once; the list again (count, both entries, current name).
    EXPECT_EQ(TimesOf(received, [](const Bytes& m) { return IsCardInfoRequest(m, 0); }).size(), 1u);
    EXPECT_EQ(TimesOf(received, [](const Bytes& m) { return IsCardCommand(m, 0x03); }).size(), 2u);
    EXPECT_EQ(TimesOf(received, [](const Bytes& m) { return IsCardCommand(m, 0x04); }).size(), 4u);
    EXPECT_EQ(TimesOf(received, [](const Bytes& m) { return IsCardCommand(m, 0x05); }).size(), 2u);
    EXPECT_EQ(console.BadFrameCount(), 0);
}

} // namespace
