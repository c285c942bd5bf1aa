/*
 * Runs the real application in this process against emulated console servers whose sockets sit in
 * a per-case temporary folder, named to the MIDI layer through BREVINT_MIDI_LOOPBACK. SetUp resets
 * what an earlier case left, and the application is made lazily by Application from the process's
 * arguments plus any added ones. Run starts it and polls a predicate every 20 ms from inside its
 * event loop, quitting the loop itself when the predicate holds or after 30 s, and records who
 * quit and the exit code. TearDown destroys the application before stopping the consoles it talks
 * to.
 */
#include "tests/Brevint/application/ApplicationFixture.h"

#include "Brevint/app/CApplication.h"
#include "Brevint/app/CSettings.h"
#include "Brevint/app/StartupResources.h"
#include "Brevint/cardlist/CCFListView.h"
#include "Brevint/mainwindow/CMainWindow.h"
#include "link/CMidiManager.h"
#include "link/CMixerRegistry.h"

#include <QElapsedTimer>
#include <QSettings>
#include <QTimer>

int CApplicationFixture::s_argc = 0;
char** CApplicationFixture::s_argv = nullptr;
// Counts applications made in this process, so only the second and later ones renumber the
// registry's port tokens.
int CApplicationFixture::s_applicationsMade = 0;

void CApplicationFixture::SetArguments(int argc, char** argv)
{
    s_argc = argc;
    s_argv = argv;
}

void CApplicationFixture::SetUp()
{
    ASSERT_TRUE(m_folder.isValid());
    StartAsANewProcessWould();
    // Set before Application builds the application, which must find the consoles' sockets in this
    // case's folder.
    qputenv("BREVINT_MIDI_LOOPBACK", m_folder.path().toLocal8Bit());
}

// What an earlier case's application left in this process: the MIDI manager
// its quit retired for good, and the settings it stored at quit.
void CApplicationFixture::StartAsANewProcessWould()
{
    UnretireMidiManager();
    QSettings settings(QString::fromLatin1(CSettings::kOrganisation), QString::fromLatin1(CSettings::kApplication));
    // Empties the store the program reads at start, so each case begins with no saved settings.
    settings.clear();
}

void CApplicationFixture::TearDown()
{
    // The application goes first, while the consoles it is connected to are still serving.
    EndApplication();
    for (auto& console : m_consoles)
        console->Stop();
    qunsetenv("BREVINT_MIDI_LOOPBACK");
}

CEmulatedConsoleConfig CApplicationFixture::OneProjectCard(const std::string& project, std::size_t bytes,
                                                           std::uint8_t fill)
{
    CEmulatedProject card{project};
    CEmulatedCardFile file;
    file.path = "song.prj";
    // For example bytes 5000 and fill 0x5A give a song.prj of 5000 bytes, each 0x5A.
    file.data.assign(bytes, fill);
    card.files.push_back(file);
    CEmulatedConsoleConfig config;
    config.projects = {card};
    return config;
}

CEmulatedConsoleServer& CApplicationFixture::AddConsole(const std::string& socketName, CEmulatedConsoleConfig config)
{
    m_consoles.push_back(
        std::make_unique<CEmulatedConsoleServer>(m_folder.path().toStdString() + "/" + socketName, std::move(config)));
    // EXPECT rather than ASSERT so a reference can still be returned; the case goes on and reports
    // the failure.
    EXPECT_TRUE(m_consoles.back()->IsListening());
    m_consoles.back()->Start();
    return *m_consoles.back();
}

void CApplicationFixture::AddArgument(const std::string& argument)
{
    m_extraArguments.push_back(argument);
}

CApplication& CApplicationFixture::Application()
{
    if (!m_application) {
        // The process-wide registry numbered the ports an earlier case's
        // manager had; a new process numbers this case's, as it makes it.
        if (s_applicationsMade++ > 0)
            GetMixerRegistry().AssignPortTokens();
        InstallProgramResources();
        m_argv.assign(s_argv, s_argv + s_argc);
        // The pointers come from the strings in m_extraArguments, which stay put as long as
        // nothing is added after this point.
        for (std::string& argument : m_extraArguments)
            m_argv.push_back(argument.data());
        // The count excludes the trailing null: one process argument plus one added gives m_argc 2
        // and a list of 3 entries.
        m_argc = static_cast<int>(m_argv.size());
        m_argv.push_back(nullptr);
        m_application = std::make_unique<CApplication>(m_argc, m_argv.data());
        InstallFontSubstitutions();
    }
    return *m_application;
}

bool CApplicationFixture::RunBackupAll(const std::function<bool()>& done)
{
    CMainWindow& window = *Application().mainWindow();
    bool backupStarted = false;
    // The backup is pressed once, when the window is visible and its first card row has children;
    // until then, and on that call, the predicate reports false.
    return Run([&] {
        if (backupStarted)
            return done();
        const QTreeWidgetItem* card = window.cardList()->topLevelItem(0);
        if (!window.isVisible() || !card || card->childCount() == 0)
            return false;
        window.backupAllProject();
        backupStarted = true;
        return false;
    });
}

bool CApplicationFixture::Run(const std::function<bool()>& done)
{
    CApplication& application = Application();
    application.startApplication();
    bool held = false;
    QElapsedTimer elapsed;
    elapsed.start();
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        held = done();
        // Deadline of 30 s measured from the start of polling; on timeout held stays false while
        // the test still ends the loop.
        if (held || elapsed.elapsed() > 30'000) {
            // Set before quitting, so an exec that returns with this still false was ended by the
            // program itself.
            m_quitByTest = true;
            poll.stop();
            QCoreApplication::exit(0);
        }
    });
    poll.start(20);
    // The loop blocks here until the poll or the program quits it; its return value is what
    // ExitCode reports.
    m_exitCode = application.exec();
    return held;
}

void CApplicationFixture::EndApplication()
{
    m_application.reset();
}
