/*
 * Keeps a combo box of the registry's consoles in step with a parallel token vector, item i
 * holding m_tokens[i], and remembers the last chosen or set token across refills.
 */
#include "Brevint/mainwindow/CMixerPopup.h"

#include "link/CMixerRegistry.h"

#include <algorithm>

CMixerPopup::CMixerPopup(QWidget* parent)
    : CMixerPopup(parent, GetMixerRegistry())
{
}

CMixerPopup::CMixerPopup(QWidget* parent, const CMixerRegistry& registry)
    : QComboBox(parent)
    , m_registry(registry)
{
    connect(this, &QComboBox::activated, this, &CMixerPopup::EmitTokenSignal);
}

void CMixerPopup::RefillMixerList()
{
    clear();
    m_tokens.clear();
    for (const tToken token : m_registry.GetMixerTokens()) {
        addItem(QString::fromStdU16String(m_registry.DisplayNameOf(token)));
        m_tokens.push_back(token);
    }
    // The remembered token keeps its item while present: with tokens 5, 7, 9 and 7 current, index
    // 1; with 7 gone, index 0; with no consoles, -1.
    const auto current = std::find(m_tokens.begin(), m_tokens.end(), m_currentToken);
    setCurrentIndex(current == m_tokens.end() ? (m_tokens.empty() ? -1 : 0)
                                              : static_cast<int>(current - m_tokens.begin()));
}

void CMixerPopup::SetCurrentMixer(tToken token)
{
    const auto item = std::find(m_tokens.begin(), m_tokens.end(), token);
    if (item == m_tokens.end())
        return;
    setCurrentIndex(static_cast<int>(item - m_tokens.begin()));
    m_currentToken = token;
}

void CMixerPopup::EmitTokenSignal(int index)
{
    if (index < 0 || index >= static_cast<int>(m_tokens.size()))
        return;
    // Stored before emitting, so receivers see the new token through CurrentToken.
    m_currentToken = m_tokens[static_cast<std::size_t>(index)];
    emit MixerSelected(m_currentToken);
}
