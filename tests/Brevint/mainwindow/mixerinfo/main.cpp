/*
 * Runs these tests through the shared main that sets up widget consoles.
 */
#include "tests/support/widgets/WidgetConsolesTestMain.h"

int main(int argc, char* argv[])
{
    return RunTestsOverWidgetConsoles(argc, argv);
}
