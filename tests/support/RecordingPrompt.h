#pragma once

#include <deque>
#include <mutex>
#include <vector>

#include <QString>
#include <QStringList>

#include "core/CPrompt.h"

// A CPrompt that records every request and answers from a script, so tests
// drive confirmations without a modal loop. Safe from any thread.
//
// When its script is empty, a message box answers its default button (else
// its first), the list dialog answers 0 (Cancel) and the file dialogs answer
// an empty text (cancelled).
class RecordingPrompt : public CPrompt
{
public:
    enum class EKind { kAsk, kConfirmList, kOpenFile, kSaveFile, kFolder, kWarn };

    struct CRequest
    {
        EKind kind = EKind::kAsk;
        CMessage message;          // kAsk, kWarn
        QString caption;           // the dialogs
        QString text;              // the list dialog's question; the file dialogs' folder or path
        QString filter;            // file dialogs
        QStringList lines;         // the list dialog
        bool okIsDefault = false;  // the list dialog
    };

    EButton Ask(const CMessage& message) override;
    int ConfirmList(const QString& caption, const QString& question, const QStringList& lines,
                    bool okIsDefault) override;
    QString OpenFileName(const QString& caption, const QString& folder, const QString& filter) override;
    QString SaveFileName(const QString& caption, const QString& path, const QString& filter) override;
    QString ExistingFolder(const QString& caption, const QString& folder) override;
    void Warn(const CMessage& message) override;

    // The next answers, in order, of each kind of request.
    void AnswerAsk(EButton button);
    void AnswerConfirmList(int result);
    void AnswerFileName(const QString& path); // every file and folder dialog

    std::vector<CRequest> Requests() const;
    std::vector<CRequest> RequestsOf(EKind kind) const;
    void Clear();

private:
    void Record(CRequest request);

    mutable std::mutex m_mutex;
    std::vector<CRequest> m_requests;
    std::deque<EButton> m_askAnswers;
    std::deque<int> m_listAnswers;
    std::deque<QString> m_fileAnswers;
};
