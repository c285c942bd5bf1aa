#pragma once

// The body of main() for widget test binaries that draw as the program does:
// the settings store lives in a folder of this run only, and the program's
// own resources, style and font substitutions are installed the way its
// start-up installs them. Returns the tests' result.
int RunTestsWithProgramLook(int argc, char* argv[]);
