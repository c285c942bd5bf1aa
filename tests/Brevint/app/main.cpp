/*
 * Runs every test case under one QApplication, inside a temporary home folder kept for the whole
 * run.
 */
#include "tests/support/TestHome.h"

#include <QApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

int main(int argc, char* argv[])
{
    QTemporaryDir home;
    if (!UseTemporaryHome(home))
        return 1;
    QApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
