// The emulated_console program as a run starts it: where it listens, what
// it leaves behind, the options it refuses before it listens at all, and a
// card it was given as the program's own card jobs read it.

#include <gtest/gtest.h>

#include <QByteArray>
#include <QElapsedTimer>
#include <QStringList>
#include <QTemporaryDir>

#include "link/VersionMessages.h"
#include "projects/CProjectManager.h"
#include "tests/projects/GnuTarCheck.h"
#include "tests/projects/ThreadedCardRead.h"
#include "tests/support/RecordingProjectHost.h"
#include "tests/support/SocketConsoleLink.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <memory>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Bounds for a loaded machine and the sanitizer builds; a run that passes
// waits far less.
constexpr int kStartMilliseconds = 30'000;
constexpr int kEndMilliseconds = 30'000;

const char* const kSocketName = "VR-2200 A";

// One emulated_console process on a socket in a folder, its output and
// errors read through pipes. It is forked plainly rather than started by
// QProcess, whose child shares this process's memory until it runs the
// program: that confuses ThreadSanitizer's view of this thread once a case
// runs the program's own console link here.
class CConsoleProgram
{
public:
    CConsoleProgram(const QString& folder, const QStringList& options)
    {
        std::vector<std::string> arguments{EMULATED_CONSOLE_PROGRAM, "--folder", folder.toStdString(), "--name",
                                           kSocketName};
        for (const QString& option : options)
            arguments.push_back(option.toStdString());
        std::vector<char*> argv;
        for (std::string& argument : arguments)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        int out[2];
        int errors[2];
        if (::pipe2(out, O_CLOEXEC) != 0)
            return;
        if (::pipe2(errors, O_CLOEXEC) != 0) {
            ::close(out[0]);
            ::close(out[1]);
            return;
        }
        m_pid = ::fork();
        if (m_pid == 0) {
            // Only what may follow a fork in a process with threads.
            ::dup2(out[1], STDOUT_FILENO);
            ::dup2(errors[1], STDERR_FILENO);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        ::close(out[1]);
        ::close(errors[1]);
        m_out = out[0];
        m_errors = errors[0];
    }
    ~CConsoleProgram()
    {
        if (m_pid > 0 && !m_ended) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, &m_status, 0);
        }
        for (const int pipe : {m_out, m_errors})
            if (pipe >= 0)
                ::close(pipe);
    }
    CConsoleProgram(const CConsoleProgram&) = delete;
    CConsoleProgram& operator=(const CConsoleProgram&) = delete;

    // True once it says it listens; false when it ended or did not say so in time.
    bool WaitUntilListening()
    {
        QElapsedTimer waited;
        waited.start();
        while (!m_output.contains("listening on ")) {
            const int left = kStartMilliseconds - static_cast<int>(waited.elapsed());
            if (left <= 0 || (m_out < 0 && m_errors < 0) || m_pid <= 0)
                return false;
            ReadPipes(left);
        }
        return true;
    }
    // Ends it as a session does, by SIGTERM; true when it ended in time and well.
    bool End()
    {
        if (m_pid <= 0 || (!m_ended && ::kill(m_pid, SIGTERM) != 0))
            return false;
        return WaitForEnd(kEndMilliseconds) && WIFEXITED(m_status) && WEXITSTATUS(m_status) == 0;
    }
    // True when it ended by itself in time.
    bool WaitUntilEnded() { return WaitForEnd(kStartMilliseconds); }
    int ExitCode() const { return m_ended && WIFEXITED(m_status) ? WEXITSTATUS(m_status) : -1; }
    // All it wrote to its errors, and to its output, so far.
    QByteArray Errors()
    {
        ReadPipes(0);
        return m_errorText;
    }
    QByteArray Output()
    {
        ReadPipes(0);
        return m_output;
    }

private:
    // Takes what the pipes hold, waiting up to `milliseconds` for something;
    // false when nothing came.
    bool ReadPipes(int milliseconds)
    {
        pollfd fds[] = {{m_out, POLLIN, 0}, {m_errors, POLLIN, 0}};
        if (::poll(fds, 2, milliseconds) <= 0)
            return false;
        int* pipes[] = {&m_out, &m_errors};
        QByteArray* texts[] = {&m_output, &m_errorText};
        for (int i = 0; i < 2; ++i) {
            if (*pipes[i] < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            char buffer[4096];
            const ssize_t n = ::read(*pipes[i], buffer, sizeof buffer);
            if (n > 0) {
                texts[i]->append(buffer, n);
            } else if (n == 0 || errno != EINTR) {
                ::close(*pipes[i]);
                *pipes[i] = -1;
            }
        }
        return true;
    }
    // Reads its output until it has ended; false when it has not in time.
    bool WaitForEnd(int milliseconds)
    {
        QElapsedTimer waited;
        waited.start();
        while (!m_ended && m_pid > 0) {
            if (::waitpid(m_pid, &m_status, WNOHANG) == m_pid) {
                m_ended = true;
                break;
            }
            const int left = milliseconds - static_cast<int>(waited.elapsed());
            if (left <= 0)
                return false;
            // Closed pipes: a short pause before the next look, within the bound.
            ReadPipes(std::min(left, 20));
        }
        // What it wrote before it ended, up to the pipes' ends.
        while (m_ended && (m_out >= 0 || m_errors >= 0) && ReadPipes(kEndMilliseconds)) {
        }
        return m_ended;
    }

    pid_t m_pid = -1;
    int m_out = -1;
    int m_errors = -1;
    int m_status = 0;
    bool m_ended = false;
    QByteArray m_output;
    QByteArray m_errorText;
};

class EmulatedConsoleProgram : public testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_folder.isValid()); }

    QString Folder() const { return m_folder.path(); }
    std::string SocketPath() const { return (m_folder.path() + "/" + kSocketName).toStdString(); }

    bool SocketExists() const
    {
        struct stat file{};
        return ::lstat(SocketPath().c_str(), &file) == 0 && S_ISSOCK(file.st_mode);
    }
    // Whether a console accepts a connection on the socket.
    bool Answers() const
    {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const std::string path = SocketPath();
        path.copy(address.sun_path, sizeof(address.sun_path) - 1);
        const int probe = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const bool connected = ::connect(probe, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
        ::close(probe);
        return connected;
    }
    // Connects as the program does and asks for the version: true once the
    // whole reply has come.
    bool AnswersAVersionRequest() const
    {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        SocketPath().copy(address.sun_path, sizeof(address.sun_path) - 1);
        const int connection = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        std::uint8_t request[kVersionRequestLength];
        const int length = BuildVersionRequest(kAskSearch, 0x37, request);
        bool answered = ::connect(connection, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0
                        && ::send(connection, request, static_cast<std::size_t>(length), MSG_NOSIGNAL) == length;
        QElapsedTimer waited;
        waited.start();
        std::uint8_t byte = 0;
        for (bool ended = false; answered && !ended;) {
            pollfd fd{connection, POLLIN, 0};
            const int left = kStartMilliseconds - static_cast<int>(waited.elapsed());
            answered = left > 0 && ::poll(&fd, 1, left) > 0 && ::recv(connection, &byte, 1, 0) == 1;
            ended = byte == 0xF7;
        }
        ::close(connection);
        return answered;
    }
    // A socket as a console that was killed leaves it: bound, then closed.
    void LeaveStaleSocket() const
    {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        SocketPath().copy(address.sun_path, sizeof(address.sun_path) - 1);
        const int socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        ASSERT_EQ(::bind(socket, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
        ::close(socket);
    }

private:
    QTemporaryDir m_folder;
};

} // namespace

TEST_F(EmulatedConsoleProgram, RefusesToStartOnASocketAnotherConsoleListensOn)
{
    CConsoleProgram first(Folder(), {"--project", "Song 1"});
    ASSERT_TRUE(first.WaitUntilListening());

    CConsoleProgram second(Folder(), {"--project", "Song 2"});
    ASSERT_TRUE(second.WaitUntilEnded()) << "the second console started over the first";
    EXPECT_NE(second.ExitCode(), 0);
    EXPECT_TRUE(second.Errors().contains(QByteArray("another console listens on ") + SocketPath().c_str()));

    EXPECT_TRUE(Answers()) << "the first console lost its socket";
    ASSERT_TRUE(first.End());
    EXPECT_FALSE(SocketExists());
}

// The second console's look at the socket is no connection of the program:
// the first counts only the one connection made here. The connections are
// served in the order they came, so the probe's was taken before this one
// was answered.
TEST_F(EmulatedConsoleProgram, CountsNoConnectionForAnotherConsolesLookAtItsSocket)
{
    CConsoleProgram first(Folder(), {});
    ASSERT_TRUE(first.WaitUntilListening());
    CConsoleProgram second(Folder(), {});
    ASSERT_TRUE(second.WaitUntilEnded());
    ASSERT_EQ(second.ExitCode(), 1);

    ASSERT_TRUE(AnswersAVersionRequest());
    ASSERT_TRUE(first.End());
    EXPECT_TRUE(first.Output().contains("\n1 connections, 1 messages received, 0 bad frames\n"))
        << first.Output().toStdString();
}

TEST_F(EmulatedConsoleProgram, ReplacesASocketThatNobodyListensOn)
{
    LeaveStaleSocket();
    CConsoleProgram console(Folder(), {});
    ASSERT_TRUE(console.WaitUntilListening());
    EXPECT_TRUE(Answers());
    ASSERT_TRUE(console.End());
    EXPECT_FALSE(SocketExists());
}

// The first console's socket was removed while it ran and another console
// started there: the first one's end leaves the other's socket alone.
TEST_F(EmulatedConsoleProgram, RemovesOnlyTheSocketItMade)
{
    auto first = std::make_unique<CConsoleProgram>(Folder(), QStringList{});
    ASSERT_TRUE(first->WaitUntilListening());
    ASSERT_EQ(::unlink(SocketPath().c_str()), 0);
    CConsoleProgram second(Folder(), {});
    ASSERT_TRUE(second.WaitUntilListening());

    ASSERT_TRUE(first->End());
    first.reset();
    EXPECT_TRUE(SocketExists());
    EXPECT_TRUE(Answers());
    ASSERT_TRUE(second.End());
    EXPECT_FALSE(SocketExists());
}

// Names and version texts go as they are into the console's system-exclusive
// replies, whose data bytes are 7-bit: one with a byte of 0x80 or above
// (here each non-ASCII letter, in UTF-8) is refused before the console
// listens. A memo travels packed and may hold any letter.
TEST_F(EmulatedConsoleProgram, RefusesANameThatAConsoleCanNotSend)
{
    const struct
    {
        QStringList options;
        QString refused; // the text the error names
    } cases[] = {
        {{"--project", "Café"}, "Café"},
        {{"--locked-project", "Master \u0080"}, "Master \u0080"},
        {{"--project", "A", "--current-project", "Été"}, "Été"},
        {{"--project", "A", "--project-file", "ñ.prj=10"}, "ñ.prj"},
        {{"--mixer-name", "Salle ÿ"}, "Salle ÿ"},
        {{"--version", "1.50β"}, "1.50β"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options.join(' ').toStdString());
        CConsoleProgram console(Folder(), c.options);
        ASSERT_TRUE(console.WaitUntilEnded()) << "the console started";
        EXPECT_NE(console.ExitCode(), 0);
        const QString errors = QString::fromUtf8(console.Errors());
        EXPECT_TRUE(errors.contains("\"" + c.refused + "\"")) << errors.toStdString();
        EXPECT_TRUE(errors.contains("0x80")) << errors.toStdString();
        EXPECT_FALSE(SocketExists());
    }

    CConsoleProgram memo(Folder(), {"--project", "Song 1", "--memo", "Prix 5 € – été"});
    EXPECT_TRUE(memo.WaitUntilListening());
}

// A file given inside folders is on the card inside them: the folders are
// listed, and a backup by the program's own card jobs holds the file in its
// folder with all its bytes, as GNU tar reads the archive.
TEST_F(EmulatedConsoleProgram, AProjectFileInAFolderIsBackedUpInsideIt)
{
    CConsoleProgram console(Folder(), {"--project", "SONG", "--project-file", "Audio/Takes/T01.wav=1000",
                                       "--project-file", "Audio/T02.wav=600", "--project-file", "SONG.prj=300"});
    ASSERT_TRUE(console.WaitUntilListening());
    // Outlives the event-queue thread, the last to call into it.
    static RecordingProjectHost host;
    QTemporaryDir archives;
    ASSERT_TRUE(archives.isValid());
    {
        const std::unique_ptr<CSocketConsoleLink> link = CSocketConsoleLink::OverFolder(Folder(), 1);
        ASSERT_TRUE(link->Start());
        CProjectManager& manager = link->StartProjectManager(host);
        const tToken token = FindConsoleAndReadCard(manager, 1);
        ASSERT_NE(token, kNoToken);
        host.prompt.AnswerAsk(CPrompt::EButton::kOk);
        manager.BackupProjects(token, {"SONG"}, archives.path() + "/");
        RecordingProgress& progress = host.Progress(CProjectHost::EJobWindow::kBackup);
        EXPECT_TRUE(CSocketConsoleLink::WaitFor([&] { return progress.Label() == "Backup Project completed."; }))
            << progress.Label();
    }
    ASSERT_TRUE(console.End());

    CEmulatedProject card;
    card.name = "SONG";
    for (const char* folder : {"Audio", "Audio/Takes"}) {
        CEmulatedCardFile entry;
        entry.path = folder;
        entry.directory = true;
        card.files.push_back(entry);
    }
    card.files.push_back(PatternCardFile("Audio/Takes/T01.wav", 1000));
    card.files.push_back(PatternCardFile("Audio/T02.wav", 600));
    card.files.push_back(PatternCardFile("SONG.prj", 300));
    QTemporaryDir scratch;
    ASSERT_TRUE(scratch.isValid());
    ExpectGnuTarReadsTheCard(archives.filePath("SONG.opi"), card, scratch.path());
}

// A file the card could not hold where it is given is refused at the start,
// saying which and why; the folders a path passes through are not.
TEST_F(EmulatedConsoleProgram, RefusesAProjectFileTheCardCanNotHold)
{
    const struct
    {
        QStringList files; // the values of --project-file, in order
        QString refused;   // what the error says
    } cases[] = {
        {{"/T01.wav=10"}, "\"/T01.wav\" of the project \"A\" has an empty part"},
        {{"Audio//T01.wav=10"}, "\"Audio//T01.wav\" of the project \"A\" has an empty part"},
        {{"Audio/=10"}, "\"Audio/\" of the project \"A\" has an empty part"},
        {{"../T01.wav=10"}, "\"../T01.wav\" of the project \"A\" has a part \".\" or \"..\""},
        {{"Audio/./T01.wav=10"}, "has a part \".\" or \"..\""},
        {{"Audio/<b>.wav=10"}, "holds a character a card listing can not carry"},
        {{"Audio\\T01.wav=10"}, "holds a character a card listing can not carry"},
        {{"T01.wav=10", "T01.wav=20"}, "\"T01.wav\" of the project \"A\" is on the card already"},
        {{"Audio/T01.wav=10", "Audio=20"}, "\"Audio\" of the project \"A\" is on the card already"},
        {{"Audio=10", "Audio/T01.wav=20"}, "goes under \"Audio\", which is a file"},
        {{"T01.wav=ten"}, "--project-file \"T01.wav=ten\" is no PATH=SIZE"},
        {{"T01.wav="}, "--project-file \"T01.wav=\" is no PATH=SIZE"},
    };
    for (const auto& c : cases) {
        QStringList options{"--project", "A"};
        for (const QString& file : c.files)
            options << "--project-file" << file;
        SCOPED_TRACE(options.join(' ').toStdString());
        CConsoleProgram console(Folder(), options);
        ASSERT_TRUE(console.WaitUntilEnded()) << "the console started";
        EXPECT_EQ(console.ExitCode(), 2);
        const QString errors = QString::fromUtf8(console.Errors());
        EXPECT_TRUE(errors.contains(c.refused)) << errors.toStdString();
        EXPECT_FALSE(SocketExists());
    }

    CConsoleProgram folders(Folder(), {"--project", "A", "--project-file", "Audio/Takes/T01.wav=10",
                                       "--project-file", "Audio/T02.wav=10", "--memo", "Takes in Audio"});
    EXPECT_TRUE(folders.WaitUntilListening());
}
