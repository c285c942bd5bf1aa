#include "tests/Brevint/application/ApplicationFixture.h"
#include "tests/support/TestHome.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

// No application object here: each case builds the program's own, as the
// entry function does.
int main(int argc, char* argv[])
{
    QTemporaryDir home;
    if (!UseTemporaryHome(home))
        return 1;
    testing::InitGoogleTest(&argc, argv);
    CApplicationFixture::SetArguments(argc, argv);
    return RUN_ALL_TESTS();
}
