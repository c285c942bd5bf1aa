#pragma once

#include <cstdio>
#include <exception>

// Runs `call`, catching whatever it throws and writing it to the error output
// with `where`: an exception must not end a MIDI thread (std::terminate) nor
// leave the caller's state half updated. True when nothing was thrown.
template <class Call>
bool CallLoggingExceptions(const char* where, Call&& call) noexcept
{
    try {
        call();
        return true;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s: exception: %s\n", where, error.what());
    } catch (...) {
        std::fprintf(stderr, "%s: unknown exception\n", where);
    }
    return false;
}
