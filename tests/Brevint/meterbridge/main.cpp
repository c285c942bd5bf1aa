/*
 * Runs this binary's tests through RunTestsWithProgramLook, passing the command line unchanged.
 */
#include "tests/support/widgets/ProgramLookTestMain.h"

int main(int argc, char* argv[])
{
    return RunTestsWithProgramLook(argc, argv);
}
