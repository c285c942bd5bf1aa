#pragma once

#include <map>
#include <mutex>

#include <QString>

// Why a download or upload ended with failed = true; kNone for one that
// succeeded or is not known.
enum class ETransferFailure {
    kNone,
    kFileNotFound,   // the card has no such file
    kConsoleBusy,    // not started: the console runs another job
    kLocalFile,      // the computer-side file could not be opened or read
    kTimeout,        // the console stopped answering
    kPacketMismatch, // a packet out of order
    kWriteFailed,    // the computer-side file could not be written
    kRefused,        // the console answered with an error status
    kOperationEnded, // the console ended the operation
    kConflict,       // two packets of one number with different bytes
    kIncomplete,     // the end came before the whole file
    kTooLarge,       // the file is larger than the download may take
};

// The failures of the single-file transfers, kept by command id for whoever
// asks after the commandFinished that ended one, and the user's text for
// each. Any thread.
class CTransferFailures
{
public:
    // Keeps a failure; kNone keeps nothing.
    void Record(int command, ETransferFailure failure);
    // kNone for a command that succeeded or is not known.
    ETransferFailure Of(int command) const;
    // The user's text for a failure; empty for kNone.
    static QString Text(ETransferFailure failure);

private:
    mutable std::mutex m_mutex;
    std::map<int, ETransferFailure> m_failures; // by command id
};
