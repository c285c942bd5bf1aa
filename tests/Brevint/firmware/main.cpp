#include "Brevint/CBVTParmFactory.h"
#include "Brevint/CBVTStyle.h"
#include "core/CParmRegistry.h"
#include "link/CMidiManager.h"
#include "platform/midi/CLoopbackMidiDriver.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// The settings store lives in a folder of this run only, and the process-wide
// MIDI manager that the main window's own windows use lists two loopback
// inputs with nothing behind them, "MTC A" and "MTC B", never ALSA's devices.
int main(int argc, char* argv[])
{
    QTemporaryDir home;
    if (!home.isValid())
        return 1;
    qputenv("HOME", home.path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/config")).toLocal8Bit());
    qputenv("XDG_RUNTIME_DIR", (home.path() + QStringLiteral("/runtime")).toLocal8Bit());
    QDir(home.path()).mkpath(QStringLiteral("runtime"));
    QFile::setPermissions(home.path() + QStringLiteral("/runtime"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");

    auto driver = std::make_shared<CLoopbackMidiDriver>(CLoopbackMidiDriver::Mode::kManual);
    driver->AddDevicePair("MTC A");
    driver->AddDevicePair("MTC B");
    InstallMidiDriver(driver);

    GetParmRegistry().InstallFactory(std::make_unique<CBVTParmFactory>());
    QApplication app(argc, argv);
    QApplication::setStyle(new CBVTStyle);
    testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    DeleteMidiManager();
    return result;
}
