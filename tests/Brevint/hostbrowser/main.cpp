#include "Brevint/CBVTStyle.h"
#include "Brevint/StartupResources.h"
#include "tests/support/TestHome.h"

#include <QApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// The browser reads the settings and the home folder: both belong to this run.
int main(int argc, char* argv[])
{
    QTemporaryDir home;
    if (!UseTemporaryHome(home))
        return 1;
    InstallProgramResources();
    QApplication app(argc, argv);
    QApplication::setStyle(new CBVTStyle);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
