#pragma once

#include "core/CJobProgress.h"

#include <QByteArray>
#include <QEvent>
#include <QString>
#include <QWidget>

#include <atomic>
#include <mutex>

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

private:
    QByteArray m_text;
    float m_percent;
    bool m_flag;
};

// The progress window: caption, status line, percentage bar and one button
// (Cancel, or OK at the end of a job). Its progress operations may be called
// from any thread; each posts its change to the window.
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

    // Posts the label even when it equals the one shown.
    void setLabelText(const std::string& text);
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

private:
    void Post(CProgressUpdateEvent* event);
    void Pump();
    void HideWindow();
    bool OnOwnThread() const;
    void Apply(const CProgressUpdateEvent& update);
    void PostFirmwareUpdateDone();

    QPushButton* m_cancelButton;
    QProgressBar* m_bar;
    QLabel* m_label;
    std::atomic<bool> m_autoHide{false};
    std::atomic<bool> m_acknowledge{false};
    std::atomic<bool> m_cancelEnabled{true};
    std::atomic<bool> m_cancelled{false};
    const bool m_noWait;
    std::atomic<bool> m_completionPosted{false};
    // What the widgets show, for callers on other threads: the bar's step and
    // the label's text as of the last delivered update.
    std::atomic<int> m_shownStep{0};
    mutable std::mutex m_labelMutex;
    QByteArray m_shownLabel;
};
