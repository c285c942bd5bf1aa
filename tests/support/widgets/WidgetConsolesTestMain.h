#pragma once

// The body of main() for widget test binaries over CWidgetConsoles: the
// settings store and the temporary folder belong to this run, and the
// process-wide link runs over emulated consoles behind manual loopback
// pairs. Returns the tests' result.
int RunTestsOverWidgetConsoles(int argc, char* argv[]);
