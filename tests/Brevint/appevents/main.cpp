#include "Brevint/app/CBVTParmFactory.h"
#include "core/CParmRegistry.h"
#include "tests/Brevint/appevents/ApplicationArguments.h"
#include "tests/support/TwoConsoles.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

// Each case builds the program's application object as the entry function
// builds it, but does not start it, over the loopback sockets of two emulated
// consoles in a folder of this run only (with the settings and the runtime
// folder).
int main(int argc, char* argv[])
{
    QTemporaryDir home;
    if (!home.isValid() || !TwoConsoles::PrepareProcess(home.path().toStdString()))
        return 1;
    GetParmRegistry().InstallFactory(std::make_unique<CBVTParmFactory>());
    testing::InitGoogleTest(&argc, argv);
    SetApplicationArguments(argc, argv);
    const int result = RUN_ALL_TESTS();
    TwoConsoles::Stop();
    return result;
}
