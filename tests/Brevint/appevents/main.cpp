#include "Brevint/app/CApplication.h"
#include "Brevint/app/CBVTParmFactory.h"
#include "core/CParmRegistry.h"
#include "tests/support/TwoConsoles.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

// The program's application object, built as the entry function builds it
// but not started, over the loopback sockets of two emulated consoles in a
// folder of this run only (with the settings and the runtime folder).
int main(int argc, char* argv[])
{
    QTemporaryDir home;
    if (!home.isValid() || !TwoConsoles::PrepareProcess(home.path().toStdString()))
        return 1;
    GetParmRegistry().InstallFactory(std::make_unique<CBVTParmFactory>());
    int result = 0;
    {
        CApplication app(argc, argv);
        // The tests quit the event loop many times; the link stays up.
        QObject::disconnect(&app, &QCoreApplication::aboutToQuit, &app, nullptr);
        testing::InitGoogleTest(&argc, argv);
        result = RUN_ALL_TESTS();
    }
    TwoConsoles::Stop();
    return result;
}
