#include <QCoreApplication>

#include <gtest/gtest.h>

// The manager's console records are QObjects with timers, and it posts its
// results as Qt events: a Qt application must exist for them.
int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
