/*
 * Runs this binary's tests through RunTestsWithMtcInputs, passing the command line unchanged.
 */
#include "tests/support/widgets/MtcInputsTestMain.h"

int main(int argc, char* argv[])
{
    return RunTestsWithMtcInputs(argc, argv);
}
