#pragma once

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <utility>

// Answers the first modal dialog of type Dialog that is active while this
// object lives: it looks every few milliseconds on the event loop (the
// dialog's own, once it runs), so it neither answers too early nor outlives
// the case. Declare it before the call that runs the dialog.
template <class Dialog>
class CModalDialogAnswer
{
public:
    explicit CModalDialogAnswer(std::function<void(Dialog&)> answer)
        : m_answer(std::move(answer))
    {
        QObject::connect(&m_poll, &QTimer::timeout, [this] {
            auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            m_poll.stop();
            m_answered = true;
            m_answer(*dialog);
        });
        m_poll.start(kPollMilliseconds);
    }
    CModalDialogAnswer(const CModalDialogAnswer&) = delete;
    CModalDialogAnswer& operator=(const CModalDialogAnswer&) = delete;

    bool Answered() const { return m_answered; }

private:
    static constexpr int kPollMilliseconds = 5;

    QTimer m_poll;
    std::function<void(Dialog&)> m_answer;
    bool m_answered = false;
};
