#pragma once

// Puts an emulated console at the far end of a loopback device pair: the raw
// bytes the host sends are parsed into messages for the console, and the
// console's replies go back to the host as raw bytes when they are due.

#include <cstdint>
#include <memory>
#include <mutex>

#include "platform/midi/CMidiParser.h"
#include "tests/support/EmulatedConsole.h"

class CLoopbackMidiPair;

class CEmulatedConsolePort : private CMidiParser::CSink
{
public:
    CEmulatedConsolePort(std::shared_ptr<CLoopbackMidiPair> pair, CEmulatedConsoleConfig config = {});
    ~CEmulatedConsolePort();
    CEmulatedConsolePort(const CEmulatedConsolePort&) = delete;
    CEmulatedConsolePort& operator=(const CEmulatedConsolePort&) = delete;

    // Sends every reply due at `now` towards the host; a console that has
    // vanished takes its device pair with it. Returns true when anything moved.
    bool Flush(std::uint64_t now);

    // Not for use while threaded traffic flows.
    CEmulatedConsole& Console() { return m_console; }
    CLoopbackMidiPair& Pair() { return *m_pair; }

private:
    void OnBytes(const std::uint8_t* bytes, std::size_t length);
    void OnShortMessage(std::uint32_t message) override;
    void OnSysExData(const std::uint8_t* bytes, std::size_t length) override;
    void OnSysExEnd(bool complete) override;

    std::shared_ptr<CLoopbackMidiPair> m_pair;
    std::mutex m_mutex;
    CEmulatedConsole m_console;
    CMidiParser m_parser;
    Bytes m_message;
    bool m_vanishReported = false;
};
