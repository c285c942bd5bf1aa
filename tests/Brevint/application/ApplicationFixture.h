#pragma once

#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/EmulatedConsoleServer.h"

class CApplication;

// Runs the program's application object in this process against emulated
// consoles behind loopback sockets, on its real timers. Each case starts from
// what a new process of the program would find, so the cases may run one
// after another in one process.
class CApplicationFixture : public testing::Test
{
public:
    static void SetArguments(int argc, char** argv);

protected:
    void SetUp() override;
    void TearDown() override;

    CEmulatedConsoleServer& AddConsole(const std::string& socketName, CEmulatedConsoleConfig config = {});
    // A console whose card holds one project of one file, "song.prj", of
    // `bytes` bytes of `fill`.
    static CEmulatedConsoleConfig OneProjectCard(const std::string& project, std::size_t bytes, std::uint8_t fill);
    // One more command-line argument for the application, after the
    // process's own; before Application.
    void AddArgument(const std::string& argument);
    // The application as the entry function makes it (started by Run).
    CApplication& Application();
    // Starts the application and runs its event loop until `done` holds
    // (checked every 20 ms from inside the loop) or 30 s have passed, then
    // quits the loop. True when `done` held; `ownQuit` tells whether the loop
    // ended by that quit and not by the program itself.
    bool Run(const std::function<bool()>& done);
    // Run, pressing Backup All (as its button does) once the main window shows
    // the card's projects; `done` is checked only after that.
    bool RunBackupAll(const std::function<bool()>& done);
    bool QuitByTest() const { return m_quitByTest; }
    int ExitCode() const { return m_exitCode; }
    // Destroys the application, as main's return does.
    void EndApplication();

private:
    void StartAsANewProcessWould();

    static int s_argc;
    static char** s_argv;
    static int s_applicationsMade;

    // The process's arguments and the case's own; the application keeps
    // references to the count and the list.
    std::vector<std::string> m_extraArguments;
    std::vector<char*> m_argv;
    int m_argc = 0;
    QTemporaryDir m_folder;
    std::vector<std::unique_ptr<CEmulatedConsoleServer>> m_consoles;
    std::unique_ptr<CApplication> m_application;
    bool m_quitByTest = false;
    int m_exitCode = -1;
};
