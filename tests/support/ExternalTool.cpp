/*
 * Finds and runs external programs for tests. RunTool looks the program up on the search path and
 * builds the argument and environment arrays before forking. The child moves into the folder,
 * sends standard output and error to two temporary files, and execs. The parent waits within a
 * 120-second bound and then reads both files back into the result.
 */
#include "tests/support/ExternalTool.h"

#include <QByteArrayList>
#include <QFile>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryFile>

#include <chrono>
#include <csignal>
#include <thread>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr auto kToolBound = std::chrono::seconds(120);

// Pointers into the texts for exec, null-terminated.
std::vector<char*> Pointers(QByteArrayList& texts)
{
    std::vector<char*> pointers;
    for (QByteArray& text : texts)
        pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

// Waits for the child within the bound; kills it when the bound passes.
int WaitForChild(pid_t child)
{
    const auto end = std::chrono::steady_clock::now() + kToolBound;
    int status = 0;
    // Polls every 2 ms instead of blocking so the bound can be kept; a child killed at the bound
    // is reaped before returning.
    while (waitpid(child, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > end) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // A child ended by a signal reports -1, as does one that ran past the bound.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace

bool HasTool(const QString& program)
{
    return !QStandardPaths::findExecutable(program).isEmpty();
}

testing::AssertionResult ToolInstalled(const QString& program, const QString& package)
{
    if (HasTool(program))
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << program.toStdString() << " is not installed: install the Debian package "
                                       << package.toStdString() << " (scripts/install-deps does)";
}

// A plain fork and exec rather than QProcess: QProcess starts its child with a
// raw clone the thread sanitizer does not see, which then reports races in
// test binaries that also run threads.
ToolResult RunTool(const QString& program, const QStringList& arguments, const QString& folder)
{
    ToolResult result;
    const QString executable = QStandardPaths::findExecutable(program);
    QTemporaryFile out;
    QTemporaryFile err;
    if (executable.isEmpty() || !out.open() || !err.open())
        return result;

    QByteArrayList argumentTexts{QFile::encodeName(executable)};
    for (const QString& argument : arguments)
        argumentTexts << QFile::encodeName(argument);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // These replace the values in the test's own environment, so tool output does not depend on
    // the machine's zone or locale.
    environment.insert("TZ", "UTC");
    environment.insert("LC_ALL", "C");
    QByteArrayList environmentTexts;
    for (const QString& entry : environment.toStringList())
        environmentTexts << entry.toLocal8Bit();
    const QByteArray path = QFile::encodeName(executable);
    const QByteArray directory = QFile::encodeName(folder);
    std::vector<char*> argv = Pointers(argumentTexts);
    // Built before fork so the child needs no allocation.
    std::vector<char*> envp = Pointers(environmentTexts);

    const pid_t child = fork();
    if (child < 0)
        return result;
    if (child == 0) {
        // Only async-signal-safe calls between fork and exec.
        if (chdir(directory.constData()) != 0 || dup2(out.handle(), STDOUT_FILENO) < 0
            || dup2(err.handle(), STDERR_FILENO) < 0)
            _exit(127);
        execve(path.constData(), argv.data(), envp.data());
        // 127 means the child could not change folder, redirect or exec; started is still true
        // then, because the fork succeeded.
        _exit(127);
    }
    result.started = true;
    result.exitCode = WaitForChild(child);
    out.seek(0);
    err.seek(0);
    result.out = out.readAll();
    result.err = err.readAll();
    return result;
}
