#include <QCoreApplication>

#include <gtest/gtest.h>

// The cases run the emulated console as a program of its own, through
// QProcess, which wants a Qt application.
int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
