/*
 * Keeps the last failure per transfer command id under one mutex, so Record and Of may run on
 * different threads, and maps each failure to the text shown to the user.
 */
#include "projects/CTransferFailures.h"
#include "projects/CardStatus.h"

void CTransferFailures::Record(int command, ETransferFailure failure)
{
    // A kNone result leaves an earlier failure of the same command id in place; a second failure
    // of one id replaces the first.
    if (failure == ETransferFailure::kNone)
        return;
    std::lock_guard hold(m_mutex);
    m_failures[command] = failure;
}

ETransferFailure CTransferFailures::Of(int command) const
{
    std::lock_guard hold(m_mutex);
    const auto found = m_failures.find(command);
    // An id never recorded reads as kNone, the same as a success.
    return found == m_failures.end() ? ETransferFailure::kNone : found->second;
}

QString CTransferFailures::Text(ETransferFailure failure)
{
    switch (failure) {
    case ETransferFailure::kNone: return {};
    case ETransferFailure::kFileNotFound: return QStringLiteral("File not found");
    case ETransferFailure::kConsoleBusy: return QStringLiteral("The mixer is busy with another job.");
    case ETransferFailure::kLocalFile: return QStringLiteral("Can not open the file on the computer.");
    // kTimeout and kConflict share the communications error text, so the user sees one message for
    // both.
    case ETransferFailure::kTimeout: return QString::fromLatin1(kCommunicationsErrorText);
    case ETransferFailure::kPacketMismatch: return QStringLiteral("Packet number error");
    case ETransferFailure::kWriteFailed: return QStringLiteral("Can not write data into file!");
    case ETransferFailure::kRefused: return QStringLiteral("The mixer refused the transfer.");
    case ETransferFailure::kOperationEnded: return QStringLiteral("The mixer ended the operation.");
    case ETransferFailure::kConflict: return QString::fromLatin1(kCommunicationsErrorText);
    case ETransferFailure::kIncomplete: return QStringLiteral("The file from the mixer is incomplete.");
    case ETransferFailure::kTooLarge: return QStringLiteral("The file on the mixer is larger than can be read.");
    }
    // Reached only for a value outside the enumerators; it gives the same empty text as kNone.
    return {};
}
