/*
 * Runs the widget tests under the program's own look: a temporary home, the program's resources
 * installed before the application object, then its style and font substitutions, returning the
 * tests' result.
 */
#include "tests/support/widgets/ProgramLookTestMain.h"

#include "Brevint/app/StartupResources.h"
#include "Brevint/common/CBVTStyle.h"
#include "tests/support/TestHome.h"

#include <QApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

int RunTestsWithProgramLook(int argc, char* argv[])
{
    QTemporaryDir home;
    if (!UseTemporaryHome(home))
        return 1;
    // The program's own start-up, before anything creates a parameter.
    InstallProgramResources();
    QApplication app(argc, argv);
    QApplication::setStyle(new CBVTStyle);
    InstallFontSubstitutions();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
