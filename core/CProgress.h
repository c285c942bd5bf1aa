#pragma once

#include <cstdint>
#include <string>

// How a long operation reports its progress, without knowing the window that
// shows it. Texts are narrow (Latin-1). Implementations are called from worker
// threads (the event-queue thread) and must hand the updates on safely.
class CProgress
{
public:
    virtual ~CProgress() = default;

    // Back to idle: Show(false), SetCaption(" "), SetProgress(0), SetLabel(" "),
    // EnableCancel(false), in that order, through the virtual operations. The
    // button text is left as it is.
    virtual void Reset();
    virtual void Show(bool visible) = 0;
    virtual void SetCaption(const std::string& caption) = 0;
    // Percent, 0 to 100.
    virtual void SetProgress(float percent) = 0;
    virtual void SetLabel(const std::string& label) = 0;
    virtual void SetButtonText(const std::string& text) = 0;
    virtual void EnableCancel(bool enabled) = 0;
    // True once the user has cancelled.
    virtual bool IsCancelled() = 0;
};

// Lets one part of a job report as if it were a whole job: forwards only the
// calls its flags select, and maps its percentage onto minimum..maximum of the
// target. The target must outlive it.
class CSubProgress : public CProgress
{
public:
    static constexpr std::uint32_t kCaption = 0x1;
    static constexpr std::uint32_t kProgress = 0x2;
    static constexpr std::uint32_t kLabel = 0x4; // label and button text
    static constexpr std::uint32_t kReset = 0x10000;
    static constexpr std::uint32_t kShow = 0x20000;
    static constexpr std::uint32_t kEnableCancel = 0x40000;
    static constexpr std::uint32_t kIsCancelled = 0x80000;
    // What the card jobs forward: progress, label, button text, show,
    // enable-cancel and cancelled; not caption and reset.
    static constexpr std::uint32_t kJobFlags = kProgress | kLabel | kShow | kEnableCancel | kIsCancelled;

    // The flags are the two arguments ORed. A span (maximum - minimum) not above
    // 0 clears the progress flag.
    CSubProgress(CProgress* target, float minimum, float maximum, std::uint32_t flags,
                 std::uint32_t moreFlags = 0);

    void Reset() override;
    void Show(bool visible) override;
    void SetCaption(const std::string& caption) override;
    // Forwards minimum + percent x span x 0.01.
    void SetProgress(float percent) override;
    void SetLabel(const std::string& label) override;
    void SetButtonText(const std::string& text) override;
    void EnableCancel(bool enabled) override;
    // False without the cancelled flag, whatever the target says.
    bool IsCancelled() override;

    std::uint32_t GetFlags() const { return m_flags; }

private:
    bool Forwards(std::uint32_t flag) const { return m_target && (m_flags & flag) != 0; }

    CProgress* m_target;
    float m_minimum;
    float m_span;
    std::uint32_t m_flags;
};
