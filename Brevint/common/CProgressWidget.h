#pragma once

#include "core/CJobProgress.h"

#include <QByteArray>
#include <QEvent>
#include <QString>
#include <QWidget>

#include <atomic>
#include <mutex>
#include <optional>

class QHelpEvent;
class QLabel;
class QProgressBar;
class QPushButton;

// One change of the progress window, posted to the window itself so that its
// widgets change only on the user-interface thread.
class CProgressUpdateEvent : public QEvent
{
public:
    enum ECode
    {
        kCaption = 0,
        kLabel = 1,
        kUnused = 2,
        kProgress = 3,
        kReset = 4,
        kEnableCancel = 5,
        kShow = 6,
        kButtonText = 7,
    };
    static constexpr int kBaseType = 1000;

    CProgressUpdateEvent(ECode code, QByteArray text = {}, float percent = 0.0f, bool flag = false);

    ECode Code() const { return ECode(type() - kBaseType); }
    const QByteArray& Text() const { return m_text; }
    float Percent() const { return m_percent; }
    bool Flag() const { return m_flag; }
    // A newer change of the same kind, folded into this one while it waits.
    void SetText(const QByteArray& text) { m_text = text; }
    void SetPercent(float percent) { m_percent = percent; }

private:
    QByteArray m_text;
    float m_percent;
    bool m_flag;
};

// The progress window: caption, status line, percentage bar and one button
// (Cancel, or OK at the end of a job). Its progress operations may be called
// from any thread; each posts its change to the window.
//
// The window's size is fixed: a status line too long for it is shown with
// its names shortened in the middle (ShortenNamesToFit), so the sentence and
// its cause stay in view; the whole text is the tool tip of the window and
// of its status line.
class CProgressWidget : public QWidget, public CJobProgress
{
    Q_OBJECT

public:
    // noWait: never pump events after a call, refuse to close, and announce
    // the end of a firmware update at 100 %.
    CProgressWidget(QWidget* parent, bool noWait);
    ~CProgressWidget() override;

    void Reset() override;
    void Show(bool show) override;
    void SetCaption(const std::string& text) override;
    void SetProgress(float percent) override;
    void SetLabel(const std::string& text) override;
    void SetButtonText(const std::string& text) override;
    void EnableCancel(bool enable) override;
    bool IsCancelled() override;
    void setVisible(bool visible) override;

    // Posts the label even when it equals the one shown.
    void setLabelText(const std::string& text);
    // The status line as the job gave it; the label may show it shortened.
    QString labelText() const { return m_fullLabel; }
    // Hide the window when the percentage reaches exactly 100.
    void SetAutoHide(bool autoHide) override { m_autoHide = autoHide; }
    // The window shows a final message: the button or a close only dismisses it.
    void SetAcknowledgeMode(bool acknowledge) override { m_acknowledge = acknowledge; }

public slots:
    void cancelPressed();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void customEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Post(CProgressUpdateEvent* event);
    // A label or percentage: folded into the one of its kind still waiting
    // for delivery, else posted. Called with m_postMutex held.
    void PostLatest(CProgressUpdateEvent::ECode code, const QByteArray& text, float percent);
    // Forgets what was posted, so that the next change posts whatever it is.
    void ForgetPosted();
    void Pump();
    void HideWindow();
    bool OnOwnThread() const;
    void Apply(const CProgressUpdateEvent& update);
    void PostFirmwareUpdateDone();
    // The status line: kept whole, shown as far as the label has room.
    void SetStatusLine(const QString& text);
    void FitStatusLine();
    // The lines the label has when the bar and the button rows take no more
    // than they must.
    int LabelLines() const;
    // The whole status line as a tip that wraps even a name wider than the
    // screen.
    void ShowWholeTextTip(const QHelpEvent& help, QWidget* over);

    QPushButton* m_cancelButton;
    QProgressBar* m_bar;
    QLabel* m_label;
    QWidget* m_barRow;
    QWidget* m_buttonRow;
    QString m_fullLabel;
    std::atomic<bool> m_autoHide{false};
    std::atomic<bool> m_acknowledge{false};
    std::atomic<bool> m_cancelEnabled{true};
    std::atomic<bool> m_cancelled{false};
    const bool m_noWait;
    std::atomic<bool> m_completionPosted{false};
    // What the callers posted last: each change of step or label is posted
    // once, whether or not the window has shown it yet. A job reports far
    // faster than the window can be drawn.
    std::mutex m_postMutex;
    int m_postedStep = 0;                  // -1: none known
    std::optional<QByteArray> m_postedLabel;
    // The label and percentage changes posted and not yet delivered.
    CProgressUpdateEvent* m_waitingLabel = nullptr;
    CProgressUpdateEvent* m_waitingProgress = nullptr;
};
