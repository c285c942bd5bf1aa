#include <QCoreApplication>

#include <gtest/gtest.h>

// The cases run the emulated console as a program of its own, and one of
// them the program's card jobs over it, whose project manager is a QObject
// with timers: a Qt application must exist for them.
int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
