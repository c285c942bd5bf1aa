/*
 * Sets up one widget test run: a temporary home for the settings store, a manual loopback MIDI
 * driver with two device pairs installed as the process-wide driver, and the program's parameter
 * factory, application and style. It then runs every test and deletes the MIDI manager before
 * returning the result.
 */
#include "tests/support/widgets/MtcInputsTestMain.h"

#include "Brevint/app/CBVTParmFactory.h"
#include "Brevint/common/CBVTStyle.h"
#include "core/CParmRegistry.h"
#include "link/CMidiManager.h"
#include "platform/midi/CLoopbackMidiDriver.h"
#include "tests/support/TestHome.h"

#include <QApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

int RunTestsWithMtcInputs(int argc, char* argv[])
{
    QTemporaryDir home;
    if (!UseTemporaryHome(home))
        return 1;

    auto driver = std::make_shared<CLoopbackMidiDriver>(CLoopbackMidiDriver::Mode::kManual);
    driver->AddDevicePair("MTC A");
    driver->AddDevicePair("MTC B");
    InstallMidiDriver(driver);

    GetParmRegistry().InstallFactory(std::make_unique<CBVTParmFactory>());
    QApplication app(argc, argv);
    QApplication::setStyle(new CBVTStyle);
    testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    // The manager is deleted while the application object still exists, since app is destroyed
    // only on return.
    DeleteMidiManager();
    return result;
}
