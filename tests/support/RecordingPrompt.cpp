/*
 * Answers each prompt request from a script. Every request is first recorded under one mutex. It
 * is then answered from the matching queue of scripted answers, or from a fallback when that queue
 * is empty. Ask and ConfirmList each have their own queue. The three file and folder dialogs share
 * one queue, so answers given with AnswerFileName are used in call order across them. Clear
 * empties both the record and every queue.
 */
#include "tests/support/RecordingPrompt.h"

namespace {

// Moves the oldest answer into `answer`. On an empty queue it leaves `answer` untouched and
// returns false, so callers keep their preset fallback.
template <class T>
bool TakeFront(std::deque<T>& answers, T& answer)
{
    if (answers.empty())
        return false;
    answer = answers.front();
    answers.pop_front();
    return true;
}

} // namespace

// Called only while the public method already holds m_mutex; it takes no lock itself.
void RecordingPrompt::Record(CRequest request) { m_requests.push_back(std::move(request)); }

CPrompt::EButton RecordingPrompt::Ask(const CMessage& message)
{
    std::lock_guard hold(m_mutex);
    CRequest request;
    request.kind = EKind::kAsk;
    request.message = message;
    Record(request);
    // A scripted answer wins, then the message's default button, then its first button, then
    // kNone. E.g. buttons {Yes, No}, no default and nothing scripted gives Yes.
    EButton answer = EButton::kNone;
    if (TakeFront(m_askAnswers, answer))
        return answer;
    if (message.defaultButton != EButton::kNone)
        return message.defaultButton;
    return message.buttons.empty() ? EButton::kNone : message.buttons.front();
}

int RecordingPrompt::ConfirmList(const QString& caption, const QString& question, const QStringList& lines,
                                 bool okIsDefault)
{
    std::lock_guard hold(m_mutex);
    CRequest request;
    request.kind = EKind::kConfirmList;
    request.caption = caption;
    request.text = question;
    request.lines = lines;
    request.okIsDefault = okIsDefault;
    Record(request);
    // Stays 0 when nothing is scripted.
    int answer = 0;
    TakeFront(m_listAnswers, answer);
    return answer;
}

QString RecordingPrompt::OpenFileName(const QString& caption, const QString& folder, const QString& filter)
{
    std::lock_guard hold(m_mutex);
    // Fields in aggregate order: kind, message, caption, text (here the folder), filter, lines,
    // okIsDefault.
    Record({EKind::kOpenFile, {}, caption, folder, filter, {}, false});
    // Stays empty when no file answer is queued.
    QString answer;
    TakeFront(m_fileAnswers, answer);
    return answer;
}

QString RecordingPrompt::SaveFileName(const QString& caption, const QString& path, const QString& filter)
{
    std::lock_guard hold(m_mutex);
    // Here text holds the suggested path rather than a folder.
    Record({EKind::kSaveFile, {}, caption, path, filter, {}, false});
    QString answer;
    TakeFront(m_fileAnswers, answer);
    return answer;
}

QString RecordingPrompt::ExistingFolder(const QString& caption, const QString& folder)
{
    std::lock_guard hold(m_mutex);
    Record({EKind::kFolder, {}, caption, folder, {}, {}, false});
    QString answer;
    TakeFront(m_fileAnswers, answer);
    return answer;
}

void RecordingPrompt::Warn(const CMessage& message)
{
    std::lock_guard hold(m_mutex);
    CRequest request;
    request.kind = EKind::kWarn;
    request.message = message;
    // Warn is only recorded and takes nothing from any queue.
    Record(request);
}

void RecordingPrompt::AnswerAsk(EButton button)
{
    std::lock_guard hold(m_mutex);
    m_askAnswers.push_back(button);
}

void RecordingPrompt::AnswerConfirmList(int result)
{
    std::lock_guard hold(m_mutex);
    m_listAnswers.push_back(result);
}

void RecordingPrompt::AnswerFileName(const QString& path)
{
    std::lock_guard hold(m_mutex);
    m_fileAnswers.push_back(path);
}

std::vector<RecordingPrompt::CRequest> RecordingPrompt::Requests() const
{
    std::lock_guard hold(m_mutex);
    return m_requests;
}

std::vector<RecordingPrompt::CRequest> RecordingPrompt::RequestsOf(EKind kind) const
{
    std::lock_guard hold(m_mutex);
    std::vector<CRequest> matching;
    for (const CRequest& request : m_requests)
        if (request.kind == kind)
            matching.push_back(request);
    return matching;
}

// Unused scripted answers are dropped too, so a leftover answer cannot reach the next case.
void RecordingPrompt::Clear()
{
    std::lock_guard hold(m_mutex);
    m_requests.clear();
    m_askAnswers.clear();
    m_listAnswers.clear();
    m_fileAnswers.clear();
}
