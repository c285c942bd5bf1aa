#include "Brevint/app/StartupResources.h"
#include "Brevint/common/CBVTStyle.h"
#include "tests/support/TwoConsoles.h"

#include <QApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// A folder of this run only holds the settings, the runtime folder and the
// loopback sockets of two emulated consoles; Qt and the MIDI manager read
// these variables once, so they are set before either exists. The windows
// draw as the program's start-up sets them up: its resources, style and
// font substitutions.
int main(int argc, char* argv[])
{
    QTemporaryDir home;
    if (!home.isValid() || !TwoConsoles::PrepareProcess(home.path().toStdString()))
        return 1;
    InstallProgramResources();
    QApplication app(argc, argv);
    QApplication::setStyle(new CBVTStyle);
    InstallFontSubstitutions();
    testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    TwoConsoles::Stop();
    return result;
}
