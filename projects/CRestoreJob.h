#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include <QFile>
#include <QString>
#include <QStringList>

#include "projects/CCardJob.h"

class CCardReply;
class CJobProgress;
class CProjectManager;
class CProjectManagerData;

// Sends OPI archives from the computer to a console's card, one after the
// other in one transfer session: TransferMode::kStart; per archive a restore
// request (HostCommand::kRestore), the console's 'R', the archive in 'T'
// packets of up to 256 bytes each acknowledged by number, and 'U'; the
// console then unpacks it and says so with notice 'A'
// kNoticeRestoreStepDone; TransferMode::kDone at the end.
//
// Before anything of an archive is sent, and before the card project it
// replaces is deleted, the archive is read through to its end blocks; when
// its member paths name another project (or carry a "Master/" or "Slave/"
// prefix) a rewritten copy is made in a scratch file (one without a name,
// where the temporary folder allows, so a killed restore leaves nothing) and
// sent instead. An archive that fails sends nothing and leaves the card as it
// was. A failure or an abort deletes on the card only a project whose restore
// had begun ('R' came) and was not sent whole.
//
// One job per console record; every caller holds the record's lock. Start
// runs on the user-interface thread, the replies and time-outs on the
// event-queue thread, Cancel polling on the user-interface thread.
class CRestoreJob : public CCardJob
{
public:
    enum EState : int
    {
        kIdle = 0,
        kAwaitingMode = 1,   // TransferMode::kStart sent; its status is its ack
        kSending = 4,        // data packets of an archive
        kRequested = 5,      // restore request sent, 'R' awaited
        kLastSent = 6,       // the last archive's 'U' sent
        kDeleting = 7,       // a card project deleted before it is overwritten
        kAwaitingConsole = 8 // an archive sent; the console's 'A' kNoticeRestoreStepDone starts the next
    };

    static constexpr int kPacketBytes = 256;

    CRestoreJob(CProjectManager& manager, CProjectManagerData& data);
    ~CRestoreJob();

    int State() const { return m_state; }
    bool IsRunning() const { return m_state != kIdle; }

    // Enters the record's state kRestore (busy) and asks for TransferMode::kStart.
    void Start(const QStringList& paths, const QStringList& namesToOverwrite);

    // CCardJob, while it runs in the record's state kRestore: 'R', 'S', 'T'
    // and the console's notices of a restore step and of its cancel (whose
    // end of the operation is left to the manager). Also a status in kDelete
    // while the job waits for one of its own (CDeleteJob hands it on).
    bool OnReply(const CCardReply& reply) override;
    // CardStatus::kReceiveTimeout, then Abort.
    void OnDeadline() override;
    void EndOperation() override;
    // The progress window reports Cancel: Abort, and the console idle.
    void PollCancel() override;
    // The first status after the restore's run has ended reads the card again.
    bool OnLateReply(const CCardReply& reply) override;

private:
    // A status reply (or a 'T', which the console's status layout shares) in
    // the record's state kRestore, or the status of its own delete in kDelete.
    void OnStatus(const CCardReply& reply);
    // 'R' in the record's state kRestore.
    void OnReady(const CCardReply& reply);
    // Notice 'A' kNoticeRestoreStepDone in the record's state kRestore.
    void OnStepDone();
    // Cancel, a time-out or the console's cancel: Fail, and CardStatus::kCancelled.
    void Abort(const std::string& message);
    // Every failure: the message, the console's mode and the meter streams
    // given back, the project whose restore had begun deleted.
    void Fail(const std::string& message);
    CJobProgress* Progress() const;
    void OnModeAck(int code);
    void OnPacketStatus(int packet, int code);
    void OnDeleteReply(int code);
    void RestoreProject();
    // Reads the archive through and makes the copy when one is needed;
    // false (the job failed) when the archive is no sound one.
    bool PrepareArchive(const QString& path, const QString& name);
    void RequestRestore();
    void OpenArchive();
    // The next packet of the archive, exactly up to the size checked; the
    // end of data after it.
    void SendNextPacket();
    void SendEndOfData();
    // The archive cannot be read as it was checked: Abort, and the console
    // back to idle at once.
    void AbortSending(const std::string& message);
    // Both the 'U''s status and the console's notice have come.
    void ArchiveDone();
    void Complete();
    void CloseArchive();
    void DeleteOnMixer(const QString& name);
    // Asks the console to delete the current archive's project when its
    // restore had begun and was not sent whole; true when it asked.
    bool DeleteHalfRestored();
    void UpdateProgress(float percent, const std::string& label);
    void SendStatus(std::uint8_t packet, int code, const char* text);
    void ArmDeadline(std::uint64_t milliseconds);
    std::string WithUnrestoredNames(const std::string& message) const;

    CProjectManager& m_manager;
    CProjectManagerData& m_data;

    int m_state = kIdle;
    std::string m_label;
    std::string m_lastLabel;
    float m_percent = 0;
    float m_lastPercent = -1;
    QStringList m_paths;            // still to send; the first is the current one
    QStringList m_namesToOverwrite; // card projects to delete first, in restore order
    QStringList m_removed;          // deleted for an overwrite, not restored yet
    int m_archivesAtStart = 0;
    QString m_name;                 // of the current archive
    QFile m_archive;                // the user's archive, read side
    std::unique_ptr<QFile> m_copy;  // its rewritten copy, when needed (a scratch file)
    QIODevice* m_source = nullptr;  // what is sent: the archive or the copy
    qint64 m_archiveSize = 0;
    int m_packetsSent = 0;
    qint64 m_bytesSent = 0;         // of the current archive
    std::uint8_t m_packet = 0;
    // One packet packed: a head byte before every seven data bytes.
    // The packet read; the communicator packs it into the frame.
    std::array<std::uint8_t, kPacketBytes> m_read{};
    // Of the current archive, set as it is opened: the percentage before its
    // first packet and the share of each packet.
    float m_archiveStartPercent = 0;
    float m_packetPercent = 0;
    std::uint32_t m_readyValue = 0;
    bool m_ready = false;      // 'R' came for the current archive
    bool m_endSent = false;    // its 'U' has gone
    bool m_endAcked = false;   // the 'U''s status came
    bool m_stepDone = false;   // the console's notice came
    int m_resends = 0;
};
