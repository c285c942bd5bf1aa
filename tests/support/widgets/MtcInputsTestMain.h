#pragma once

// The body of main() for widget test binaries whose windows use the
// process-wide MIDI manager: the settings store lives in a folder of this run
// only, and the manager lists two loopback inputs with nothing behind them,
// "MTC A" and "MTC B", never ALSA's devices. Returns the tests' result.
int RunTestsWithMtcInputs(int argc, char* argv[]);
