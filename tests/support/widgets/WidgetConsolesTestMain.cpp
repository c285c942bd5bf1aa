/*
 * Runs widget tests over CWidgetConsoles: a temporary home, TMPDIR pointing to a tmp folder inside
 * it, the parameter factory, the application and its style, then Install once before any test
 * builds a window.
 */
#include "tests/support/widgets/WidgetConsolesTestMain.h"

#include "Brevint/app/CBVTParmFactory.h"
#include "Brevint/common/CBVTStyle.h"
#include "core/CParmRegistry.h"
#include "tests/support/TestHome.h"
#include "tests/support/widgets/WidgetConsoles.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

int RunTestsOverWidgetConsoles(int argc, char* argv[])
{
    QTemporaryDir home;
    if (!UseTemporaryHome(home))
        return 1;
    qputenv("TMPDIR", (home.path() + QStringLiteral("/tmp")).toLocal8Bit());
    // The folder is created here because QTemporaryDir makes only the home itself.
    QDir(home.path()).mkpath(QStringLiteral("tmp"));
    GetParmRegistry().InstallFactory(std::make_unique<CBVTParmFactory>());
    QApplication app(argc, argv);
    QApplication::setStyle(new CBVTStyle);
    CWidgetConsoles::Install();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
