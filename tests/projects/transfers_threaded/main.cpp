#include <QCoreApplication>

#include <gtest/gtest.h>

// The manager's console records are QObjects with timers on this thread, and
// the test runs its events while it waits.
int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
