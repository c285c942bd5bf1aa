#include <QCoreApplication>

#include <gtest/gtest.h>

// The program under test runs in processes of its own; this one only starts
// them and plays the consoles.
int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
