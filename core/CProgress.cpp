/*
 * Progress reporting is split between an abstract sink, whose Reset is built on its own virtual
 * operations, and a forwarding adapter. The adapter passes on only the calls its flags select and
 * rescales percentages into a sub-range of its target.
 */
#include "core/CProgress.h"

void CProgress::Reset()
{
    Show(false);
    SetCaption(" ");
    SetProgress(0.0f);
    SetLabel(" ");
    EnableCancel(false);
}

CSubProgress::CSubProgress(CProgress* target, float minimum, float maximum, std::uint32_t flags,
                           std::uint32_t moreFlags)
    : m_target(target), m_minimum(minimum), m_span(maximum - minimum), m_flags(flags | moreFlags)
{
    // Written as a negated comparison so that a NaN span also clears the progress flag.
    if (!(m_span > 0.0f))
        m_flags &= ~kProgress;
}

void CSubProgress::Reset()
{
    if (Forwards(kReset))
        m_target->Reset();
}

void CSubProgress::Show(bool visible)
{
    if (Forwards(kShow))
        m_target->Show(visible);
}

void CSubProgress::SetCaption(const std::string& caption)
{
    if (Forwards(kCaption))
        m_target->SetCaption(caption);
}

void CSubProgress::SetProgress(float percent)
{
    // With minimum 20 and maximum 60 the span is 40, so 50 % becomes 20 + 50 x 40 x 0.01 = 40 % on
    // the target.
    if (Forwards(kProgress))
        m_target->SetProgress(m_minimum + percent * m_span * 0.01f);
}

void CSubProgress::SetLabel(const std::string& label)
{
    if (Forwards(kLabel))
        m_target->SetLabel(label);
}

void CSubProgress::SetButtonText(const std::string& text)
{
    // The button text shares the label flag.
    if (Forwards(kLabel))
        m_target->SetButtonText(text);
}

void CSubProgress::EnableCancel(bool enabled)
{
    if (Forwards(kEnableCancel))
        m_target->EnableCancel(enabled);
}

bool CSubProgress::IsCancelled()
{
    return Forwards(kIsCancelled) && m_target->IsCancelled();
}
